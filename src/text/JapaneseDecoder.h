#pragma once

#include <QString>
#include <QTextCodec>

#include <cstdint>
#include <memory>
#include <optional>

#include "CharEncoding.h"

class TextCodec;

// Decodes a Shift_JIS or EUC-JP file that comes in pieces straight into the caller's units, in
// one pass that also finds the line breaks and counts the codes the codec writes back as other
// bytes. Its tables hold the codec's own answer for every one- and two-byte code (and every
// three-byte EUC-JP code), taken once, so the text is exactly what the codec makes of the file.
// Bytes the tables do not cover (bad bytes, a character cut by the end of a piece) go to the
// codec itself up to the next byte after which it holds nothing back.
class JapaneseDecoder
{
public:
    // Units a call may write beyond one per byte given (a character held back from the call before).
    static constexpr qint64 ExtraRoom = 16;

    // For a Shift_JIS or EUC-JP codec; nothing for any other.
    static std::optional<JapaneseDecoder> make(const TextCodec &codec);

    JapaneseDecoder(JapaneseDecoder &&) = default;
    JapaneseDecoder &operator=(JapaneseDecoder &&) = default;

    // Decodes the n bytes at s, which follow the bytes given before, into dst, which has room for
    // n + ExtraRoom units; returns the units written. The offsets of the CR and LF units among
    // them go to breakAt (room for as many), their number to breaks.
    qint64 decode(const char *s, qint64 n, char16_t *dst, int32_t *breakAt, qint64 &breaks);
    // After the last bytes: what the codec makes of a character cut off by the end (U+FFFD), or nothing.
    QString finish();

    // U+FFFD written for bytes the codec cannot read (a cut character at the end counts at least once).
    qint64 invalid() const { return m_invalid; }
    // Codes read without fault that the codec writes back as other bytes.
    qint64 twoWay() const { return m_twoWay; }

    struct Tables;

private:
    JapaneseDecoder(const Tables &tables, QTextCodec *codec);

    // Hands the bytes from s[from] on to the codec, up to and including the next byte after which
    // it holds nothing back (or to n); returns where that ends.
    qint64 toCodec(const char *s, qint64 from, qint64 n, char16_t *&dst, int32_t *&breakAt, const char16_t *first);
    // Counts the codes written back as others among bytes handed to the codec, carrying a character
    // cut by the end of a piece.
    void walk(const unsigned char *u, qint64 n);

    const Tables *m_tables;
    QTextCodec *m_codec;
    std::unique_ptr<QTextCodec::ConverterState> m_state;
    bool m_inCodec = false; // the codec may hold bytes back
    unsigned char m_walked[3] = {};
    int m_walkedHave = 0;
    int m_walkedNeed = 0;
    qint64 m_invalid = 0;
    qint64 m_twoWay = 0;
};
