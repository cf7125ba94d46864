#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

#include "TextReader.h"
#include "TokenKind.h"

class Buffer;
class TypeSettings;

// Language-neutral scanner over a half-open range of a Buffer: identifiers, numbers, quoted
// strings and C-family operators (longest match), white space skipped and lines counted.
// Block comments get no treatment of their own: "/*" and "*/" come out as operators. Made on
// the stack of one operation; the text must not change while it lives. Reads the text in
// place; the only allocations are token texts, which reuse their storage when nobody keeps a copy.
class Tokenizer
{
public:
    // What to pass over like white space, for callers that cannot hand over a type record (a worker thread).
    struct Skip
    {
        QString lineComment;
        bool blockComments = false; // "/*" to "*/"
    };

    // With a type, its line comments are skipped like white space. Scans the first token.
    Tokenizer(const Buffer *buffer, int64_t begin, int64_t end, const TypeSettings *settings = nullptr);
    Tokenizer(const Buffer *buffer, int64_t begin, int64_t end, const Skip &skip);

    // From the current position: line 1, the type's comment text, the first token scanned.
    void restart();

    TokenKind nextToken();
    QString nextText()
    {
        nextToken();
        return m_tokenText;
    }
    QString text() const { return m_tokenText; }
    QString prevText() const { return m_prevText; }
    // The current token is exactly c, or exactly s (no copy).
    bool is(char16_t c) const { return m_tokenText.size() == 1 && m_tokenText.at(0).unicode() == c; }
    bool is(QStringView s) const { return QStringView(m_tokenText) == s; }
    TokenKind kind() const { return m_kind; }

    // The next nextToken() hands back the current token again.
    void ungetToken() { m_ungetPending = true; }

    // The first unit at or after the position that is not a space or TAB, and the one after it;
    // bounded by the text, not by the range (0 past the text). No advance.
    char16_t peekChar() const;
    char16_t peekCharAfter() const;
    // Over spaces and TABs within the range; the last unit read (0 when already at the end).
    char16_t skipBlanks();
    // The same over line breaks too, counting them.
    char16_t skipWhite();
    // Past the next line break (counted), or to the end of the range.
    void skipLine();
    // Past the next occurrence of marker, counting the line breaks passed; false (at the end) when there is none.
    bool skipPast(QStringView marker);

    // After a "(" or "{" was read: on to the matching close; false at the end of the range.
    // collectToCloseParen appends every token text read, the final ")" included.
    bool collectToCloseParen(QString &out);
    bool skipToCloseParen();
    bool skipToCloseBrace();

    // Read directly by callers; m_position may be moved forward over text a caller consumed.
    TokenKind m_kind = TokenKind::None;
    int m_line = 1;
    int m_tokenLine = 1;
    int m_tokenStart = 0;
    int64_t m_position;
    int64_t m_end;
    bool m_recogniseStrings = true;
    bool m_skipBlockComments = false;
    bool m_ungetPending = false;
    const Buffer *m_buffer;
    const TypeSettings *m_typeSettings;
    QString m_tokenText;
    QString m_prevText;
    QString m_lineComment;

private:
    bool walkToClose(char16_t open, char16_t close, QString *out);
    char16_t at(int64_t pos) const { return m_reader.at(pos); }
    // The unit at pos when it lies inside the range, else 0.
    char16_t inRange(int64_t pos) const { return pos < m_end ? m_reader.at(pos) : 0; }
    void scanSymbol(char16_t c);
    void setTokenText();

    TextReader m_reader;
};
