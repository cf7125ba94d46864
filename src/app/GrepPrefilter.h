#pragma once

#include <QByteArray>
#include <QString>

// Finds, in the raw bytes of a file, the places where a grep pattern can match, before anything is decoded.
//
// The bytes looked for are the pattern itself when it is a literal, else the longest run of ASCII characters that
// every match of the expression must hold. ASCII is one byte of the same value in UTF-8, Shift_JIS and EUC-JP, so
// in files of those encodings a match always lies over those bytes; a line without them holds no match.
// For a literal in UTF-8 or EUC-JP text a place found is a match itself (case folding and word ends are read from
// the bytes as TextSearch reads them from the text); everywhere else a place is only a candidate.
class GrepPrefilter
{
public:
    GrepPrefilter() = default;
    // flags: SearchFlag bits of the grep.
    GrepPrefilter(const QString &pattern, unsigned flags);

    // False when no bytes can be looked for (an expression without a required ASCII run, a pattern with
    // line breaks or unpaired surrogates): every line is a candidate then.
    bool isUsable() const { return !m_bytes.isEmpty(); }
    // The bytes are the whole pattern in UTF-8, so a place found in UTF-8 text is a match once word ends are
    // checked (matchesWordAt); in EUC-JP text too when the pattern is ASCII.
    bool isLiteral() const { return m_literal; }
    bool isAscii() const { return m_ascii; }
    bool ignoresCase() const { return m_foldCase; }
    bool wholeWord() const { return m_wholeWord; }
    const QByteArray &bytes() const { return m_bytes; }

    // The first place at or after from where the bytes lie wholly inside [0, n); -1 when none.
    qsizetype find(const char *data, qsizetype n, qsizetype from) const;

    // The bytes found at pos of data[0, n) stand as a whole word as TextSearch::findForward decides it: true when
    // whole words are not asked for. Only for literal patterns. unsure is set when that depends on a non-ASCII
    // character that would have to be decoded (a non-ASCII pattern end beside non-ASCII text).
    bool matchesWordAt(const char *data, qsizetype n, qsizetype pos, bool &unsure) const;

    // The longest run of ASCII characters that every match of the expression holds; empty when none is sure.
    static QString requiredLiteral(const QString &expression);

private:
    bool equalAt(const char *p) const;
    qsizetype findWide(const char *data, qsizetype last, qsizetype &i) const;

    QByteArray m_bytes;  // lower-cased when folding
    QByteArray m_fold;   // 0x20 where a byte is an ASCII letter and case is ignored, else 0
    bool m_foldCase = false;
    bool m_literal = false;
    bool m_ascii = false;
    bool m_wholeWord = false;
    // The two places of the pattern compared first, the rarest bytes in text.
    qsizetype m_first = 0;
    qsizetype m_second = 0;
};
