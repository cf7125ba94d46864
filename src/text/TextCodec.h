#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QTextCodec>

#include <memory>
#include <optional>

#include "CharEncoding.h"

// One of the toolkit's text codecs together with our id for it, so that callers test
// encoding() instead of comparing codec names. Copies are cheap; the codecs live for the
// whole program and may be used from any thread.
class TextCodec
{
public:
    // UTF-8, which always exists.
    TextCodec();

    // Nothing when the toolkit lacks the codec (or the value is not one of the five).
    static std::optional<TextCodec> forEncoding(CharEncoding encoding);
    // Any name or alias the toolkit knows, e.g. "Shift-JIS", "SJIS", "cp932", "utf8".
    static std::optional<TextCodec> forName(const QByteArray &name);
    static std::optional<TextCodec> forLocale();

    // Our name of one of the five ("UTF-8", "UTF-16LE", "UTF-16BE", "Shift_JIS", "EUC-JP");
    // "UTF-8" for any other value.
    static QByteArray nameOf(CharEncoding encoding);

    CharEncoding encoding() const { return m_encoding; }
    // nameOf(encoding()) for the five, the toolkit's name for any other codec.
    QByteArray name() const;
    bool isUtf16() const { return m_encoding == CharEncoding::Utf16LE || m_encoding == CharEncoding::Utf16BE; }

    // EF BB BF, FF FE or FE FF for the Unicode encodings, nothing for the others.
    QByteArray byteOrderMark() const;
    int byteOrderMarkLength() const;

    // Stateful converters for text that comes or goes in chunks. The decoder turns a
    // byte-order mark into U+FEFF like any other character (the loader skips the mark it
    // detected itself); the encoder writes no mark.
    std::unique_ptr<QTextDecoder> makeDecoder() const;
    std::unique_ptr<QTextEncoder> makeEncoder() const;

    // One-shot conversions of pieces below 2 GiB; files go through the converters above.
    QString decode(QByteArrayView bytes) const;
    // invalidChars receives the number of characters the encoding cannot represent;
    // they are written as the codec's substitute.
    QByteArray encode(QStringView text, qsizetype *invalidChars = nullptr) const;
    bool canEncode(QStringView text) const;

    // For toolkit classes that take a codec themselves.
    QTextCodec *qtCodec() const { return m_codec; }

    bool operator==(const TextCodec &other) const { return m_codec == other.m_codec; }

private:
    TextCodec(QTextCodec *codec, CharEncoding encoding) : m_codec(codec), m_encoding(encoding) {}
    // The same object for the five as forEncoding gives, so that == compares codecs.
    static std::optional<TextCodec> wrap(QTextCodec *codec);

    QTextCodec *m_codec;
    CharEncoding m_encoding;
};
