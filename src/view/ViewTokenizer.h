#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

#include "ViewTokenKind.h"

class Buffer;
class TypeSettings;

// Cuts a range of a text into display tokens and carries the comment, tag, script and PHP
// state from token to token. A short-lived value for one range: one view line, one document
// line, or one measured stretch. Reads either a Buffer (through its two halves, no copy) or a
// plain string, so that measuring a string needs no temporary buffer.
//
// Positions are indexes into the text read. Tokens are not begun at or after end; a word,
// string or URL may be read on up to limit (the end of the document line).
class ViewTokenizer
{
public:
    // A word, a number or a run of other characters longer than this is handed out in pieces of this many units
    // (a multiple of the width measure's piece length, so widths do not change): a walk can then stop and be
    // taken up again inside a run megabytes long, and no token copies it whole. The pieces after the first go on
    // as the same kind and are never keywords (m_tokenContinues).
    static constexpr int MaxToken = 4096;

    ViewTokenizer(TypeSettings *settings, Buffer *buffer, int start, int length, int limit);
    ViewTokenizer(TypeSettings *settings, QStringView text, int start, int length, int limit);

    // The next token; empty when the range is exhausted. Kind and flags describe it.
    QString nextToken();

    void setLineComment(const QString &s) { m_lineComment = s; }
    void setBlockComment(const QString &begin, const QString &end)
    {
        m_blockCommentBeg = begin;
        m_blockCommentEnd = end;
    }
    // The rest of a string cut at the end of the previous range, handed out first.
    void setPending(const QString &s)
    {
        m_pending = s;
        m_pendingPos = m_pos;
    }
    const QString &pending() const { return m_pending; }
    const QString &entitySource() const { return m_entitySource; }
    const QString &fullWord() const { return m_fullWord; }
    const QString &token() const { return m_token; }
    ViewTokenKind kind() const { return static_cast<ViewTokenKind>(m_kind); }

    static bool isUrlChar(QChar c);
    static int indexOfTabOrZenSpace(const QString &s);

    // State, read and set directly by the painter, the width measure and the line-flag pass.
    QString m_token;
    QString m_fullWord;
    int m_pos;
    int m_tokenStart;
    int m_pendingPos;
    int m_end;
    int m_limit;
    unsigned char m_kind = NoToken;
    bool m_inLineComment = false;
    bool m_inBlockComment = false;
    bool m_inPhp = false;
    bool m_tokenInComment = false;
    bool m_inTag = false;
    int m_tagDepth = 0;
    bool m_inScript = false;
    bool m_tokenInTag = false;
    bool m_lineEnded = false;
    // The token goes on with a word or number cut at MaxToken units before it.
    bool m_tokenContinues = false;
    bool m_expectTagName = false;
    bool m_keepEntities = false;
    TypeSettings *m_settings;
    Buffer *m_buffer;
    QString m_entitySource;
    QString m_tagName;
    QString m_pending;
    QString m_lineComment;
    QString m_blockCommentBeg;
    QString m_blockCommentEnd;

private:
    enum TypeKind : unsigned char { OtherType, CssType, CSharpType, PythonType, HtmlType };

    void init(int start, int length, int limit);
    // The unit at pos; 0 outside the text.
    char16_t at(int64_t pos) const
    {
        if (pos < 0 || pos >= m_size)
            return 0;
        return pos < m_firstLen ? m_first[pos] : m_second[pos - m_firstLen];
    }
    bool matchAt(int64_t pos, const QString &s) const;
    bool matchAtIgnoreCase(int64_t pos, const char *ascii) const;
    QString textOf(int64_t from, int64_t to) const;
    bool isWordChar(char16_t c) const;
    bool startsWord(char16_t c) const;
    bool readString(char16_t c, const QString &prevToken);
    bool readEntity();
    void readRun();

    // The text read, as two parts (a Buffer's halves, or a string and nothing).
    const char16_t *m_first = nullptr;
    const char16_t *m_second = nullptr;
    int64_t m_firstLen = 0;
    int64_t m_size = 0;
    bool m_htmlTag = false;
    TypeKind m_type = OtherType;
};
