#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

#include <memory>

#include "TextReader.h"
#include "TokenKind.h"

class Buffer;
class TextSource;
class TypeSettings;

// Language-neutral scanner over a half-open range of a Buffer: identifiers, numbers, quoted
// strings and C-family operators (longest match), white space skipped and lines counted.
// Block comments get no treatment of their own: "/*" and "*/" come out as operators. Made on
// the stack of one operation; the text must not change while it lives. Reads the text in
// place; the only allocations are token texts, which reuse their storage when nobody keeps a copy.
// Over a TextSource it holds only a window of the text: the current token and what lies ahead of it as far as
// the scan has read; text before the current token's start is given up and must not be read again.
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
    // The whole text of the source, read as the scan needs it.
    Tokenizer(TextSource &source, const Skip &skip);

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
    // The same; returns the line's last unit before its break that is not a space or TAB (0 when none).
    char16_t skipLineReturningLast();
    // Past the next occurrence of marker, counting the line breaks passed; false (at the end) when there is none.
    bool skipPast(QStringView marker);

    // After a "(" or "{" was read: on to the matching close; false at the end of the range.
    // collectToCloseParen appends every token text read, the final ")" included.
    bool collectToCloseParen(QString &out);
    bool skipToCloseParen();
    bool skipToCloseBrace();

    // The unit at pos (at or after the current token's start); 0 past the text.
    char16_t charAt(int64_t pos) const { return at(pos); }
    // The most units the window over a source has held at once.
    int64_t largestWindow() const { return m_largestWindow; }

    // Read directly by callers; m_position may be moved forward over text a caller consumed.
    TokenKind m_kind = TokenKind::None;
    int m_line = 1;
    int m_tokenLine = 1;
    int m_tokenStart = 0;
    int64_t m_position;
    // Lowered to where the text ends when a source gives out early.
    mutable int64_t m_end;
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
    char16_t at(int64_t pos) const
    {
        if (pos >= m_reader.length() && m_source)
            fetch(pos + 1);
        return m_reader.at(pos);
    }
    // The unit at pos when it lies inside the range, else 0.
    char16_t inRange(int64_t pos) const { return pos < m_end ? at(pos) : 0; }
    // s lies at pos, wholly inside the range.
    bool matches(int64_t pos, QStringView s) const
    {
        if (pos + s.size() > m_reader.length() && m_source)
            fetch(pos + s.size());
        return m_reader.matches(pos, s, m_end);
    }
    // The first position from `from` on in the range whose unit satisfies pred, else the end of the range. Over a
    // source, dropPassed gives up the units passed as the window moves on (nothing will read them again).
    template <class Pred>
    int64_t findIf(int64_t from, Pred pred, bool dropPassed = false)
    {
        for (;;) {
            const int64_t p = m_reader.findIf(from, m_end, pred);
            if (!m_source || p < m_reader.length() || p >= m_end)
                return p;
            from = p;
            // The unit before stays: a caller may look at the last one passed.
            if (dropPassed)
                m_keepFrom = from - 1;
            if (!fetch(from + 1))
                return std::max(from, m_end);
        }
    }
    // Makes the window over the source reach upTo (or the end of the text), giving up what lies before
    // m_keepFrom; false when nothing more could be had.
    bool fetch(int64_t upTo) const;
    void scanSymbol(char16_t c);
    void setTokenText();

    mutable TextReader m_reader;
    // Over a source: the units [m_windowStart, m_windowStart + m_windowSize) of its text.
    TextSource *m_source = nullptr;
    mutable std::unique_ptr<char16_t[]> m_window;
    mutable int64_t m_windowSize = 0;
    mutable int64_t m_windowCapacity = 0;
    mutable int64_t m_windowStart = 0;
    mutable int64_t m_largestWindow = 0;
    // Text before it is not read again.
    int64_t m_keepFrom = 0;
    int64_t m_textLength = 0;
};
