/*
 * Works out the indentation for a new line and the line scans it rests on. lineTokens walks a line
 * with a Tokenizer, and a CommentFilter decides for each token whether it counts, is skipped
 * inside a block comment, or ends the scan at a line comment. scan bounds the cost on very long
 * lines by reading only their head and tail. autoIndentText copies the blanks of the cursor's
 * line, or for C-like types of the line where a ");" statement opened or of the line above a
 * label. It then adds a step or goes back to an outer level by the last token before the cursor;
 * Python adds a step only after a trailing ':', and other types only copy.
 */
#include "AutoIndent.h"

#include "Buffer.h"
#include "PairFinder.h"
#include "TextReader.h"
#include "Tokenizer.h"
#include "TypeSettings.h"

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The type's comment marks; each stays empty without settings, and an empty mark is never matched
// by CommentFilter.
struct CommentTexts
{
    QString line;
    QString blockBeg;
    QString blockEnd;

    explicit CommentTexts(const TypeSettings *settings)
    {
        if (settings) {
            line = settings->text(TypeSettings::Text::LineComment);
            blockBeg = settings->text(TypeSettings::Text::BlockCommentBeg);
            blockEnd = settings->text(TypeSettings::Text::BlockCommentEnd);
        }
    }
};

// What a line scan hands on from one token to the next.
enum class TokenUse { Count, Skip, Stop };

class CommentFilter
{
public:
    explicit CommentFilter(const TypeSettings *settings)
        : m_texts(settings)
    {
    }
    // Must see the tokens of a line in order, since the block state carries over. Inside a block
    // comment every token up to and including the closing mark is skipped, the opening mark is
    // skipped too, and a line comment mark ends the line.
    TokenUse use(const Tokenizer &t)
    {
        if (m_inBlock) {
            if (!m_texts.blockEnd.isEmpty() && t.is(m_texts.blockEnd))
                m_inBlock = false;
            return TokenUse::Skip;
        }
        if (!m_texts.line.isEmpty() && t.is(m_texts.line))
            return TokenUse::Stop;
        if (!m_texts.blockBeg.isEmpty() && t.is(m_texts.blockBeg)) {
            m_inBlock = true;
            return TokenUse::Skip;
        }
        return TokenUse::Count;
    }

private:
    CommentTexts m_texts;
    bool m_inBlock = false;
};

// The start of the next line, so the range includes the line break; on the last line it is the
// buffer size.
int nextLineStart(const Buffer &buffer, int line)
{
    if (line + 1 < buffer.lineTable().count())
        return static_cast<int>(buffer.lineStartPosition(line + 1));
    return static_cast<int>(buffer.size());
}

int lineStart(const Buffer &buffer, int line)
{
    return static_cast<int>(buffer.lineStartPosition(line));
}

// The results of lineTokens, with blanks being the width of the leading spaces and TABs.
struct LineScan
{
    QString first;
    QString last;
    QString beforeLast;
    int count = 0;
    int beforeLastPos = -1;
    int blanks = 0;
};

// A line longer than this (minified code) is read at its start and its end only: indentation looks at its
// blanks, its first and its last tokens, and Enter must not cost the length of the line.
constexpr int LongScan = 8192;
constexpr int ScanSpan = 2048;

LineScan scan(const TypeSettings *settings, const Buffer &buffer, int from, int to)
{
    LineScan s;
    if (to - from <= LongScan) {
        s.blanks = lineTokens(settings, buffer, from, to, s.first, s.last, s.beforeLast, s.count, s.beforeLastPos);
        return s;
    }
    // Example: a 10000-unit line at 0 with no leading blanks has its first token and blanks read
    // from [0, 2048). Its last tokens come from 7952, moved on by at most 256 units to a token
    // boundary, to its end. count adds both parts and misses the middle.
    const TextReader r(buffer);
    const int blanksEnd = static_cast<int>(r.findIf(from, to, [](char16_t c) { return !isBlank(c); }));
    LineScan tail;
    s.blanks = lineTokens(settings, buffer, from, std::min(to, blanksEnd + ScanSpan), s.first, s.last, s.beforeLast,
                          s.count, s.beforeLastPos);
    // The tail from after a blank or a statement end, so that its first token is a whole one.
    int t = std::max(blanksEnd + ScanSpan, to - ScanSpan);
    for (int i = 0; i < 256 && t < to; ++i, ++t) {
        const char16_t c = r.at(t - 1);
        if (isBlank(c) || c == u';' || c == u'{' || c == u'}')
            break;
    }
    lineTokens(settings, buffer, t, to, tail.first, tail.last, tail.beforeLast, tail.count, tail.beforeLastPos);
    // A tail holding only comments leaves the head's last tokens in place.
    if (!tail.last.isEmpty()) {
        s.last = tail.last;
        s.beforeLast = tail.beforeLast;
        s.beforeLastPos = tail.beforeLastPos;
    }
    s.count += tail.count;
    return s;
}

LineScan scanLine(const TypeSettings *settings, const Buffer &buffer, int line)
{
    return scan(settings, buffer, lineStart(buffer, line), nextLineStart(buffer, line));
}

// Only these type names get the statement, brace and label rules below.
bool isCLike(const QString &typeName)
{
    return typeName == QLatin1String("CPP") || typeName == QLatin1String("C#") || typeName == QLatin1String("JAVA")
        || typeName == QLatin1String("PHP");
}

} // namespace

bool isBlockStatement(const QString &word)
{
    return word == QLatin1String("do") || word == QLatin1String("else") || word == QLatin1String("if")
        || word == QLatin1String("for") || word == QLatin1String("switch") || word == QLatin1String("while");
}

// The token at start becomes first and last without going through the filter. A later token
// replaces a first that is empty or "}" before it is filtered. The result is the width of the
// blanks before start.
int lineTokens(const TypeSettings *settings, const Buffer &buffer, int from, int to, QString &first, QString &last,
               QString &beforeLast, int &count, int &beforeLastPos)
{
    const TextReader r(buffer);
    const int start = static_cast<int>(r.findIf(from, to, [](char16_t c) { return !isBlank(c); }));
    Tokenizer t(&buffer, start, to);
    first = t.text();
    last = first;
    beforeLast.clear();
    count = 1;
    // Starts as none on every scan, so that nothing from an earlier line is handed on.
    beforeLastPos = -1;
    // Trails the counted tokens by one, so that beforeLastPos can take it when a new last comes.
    int lastPos = t.m_tokenStart;
    CommentFilter comments(settings);
    while (t.nextToken() != TokenKind::End) {
        if (first.isEmpty() || first == QLatin1String("}"))
            first = t.m_tokenText;
        const TokenUse use = comments.use(t);
        if (use == TokenUse::Stop)
            break;
        if (use == TokenUse::Skip)
            continue;
        beforeLastPos = lastPos;
        lastPos = t.m_tokenStart;
        beforeLast = last;
        last = t.m_tokenText;
        ++count;
    }
    return std::max(start - from, 0);
}

// The same walk as lineTokens, keeping only the last counted token. lastPos starts at the first
// non-blank, so an empty range leaves it there.
QString lastTokenOfLine(const TypeSettings *settings, const Buffer &buffer, int from, int to, int &lastPos)
{
    const TextReader r(buffer);
    const int start = static_cast<int>(r.findIf(from, to, [](char16_t c) { return !isBlank(c); }));
    lastPos = start;
    Tokenizer t(&buffer, start, to);
    QString result = t.text();
    CommentFilter comments(settings);
    while (t.nextToken() != TokenKind::End) {
        const TokenUse use = comments.use(t);
        if (use == TokenUse::Stop)
            break;
        if (use == TokenUse::Skip)
            continue;
        result = t.m_tokenText;
        lastPos = t.m_tokenStart;
    }
    return result;
}

QString leadingBlanks(const Buffer &buffer, int line)
{
    const TextReader r(buffer);
    const int start = lineStart(buffer, line);
    const int64_t end = r.findIf(start, nextLineStart(buffer, line), [](char16_t c) { return !isBlank(c); });
    return getText(buffer, start, end - start);
}

QString autoIndentText(const TypeSettings *settings, const Buffer &buffer, int pos, const QString &newLine)
{
    const QString typeName = settings ? settings->typeName() : QString();
    const bool cLike = isCLike(typeName);
    const bool python = typeName == QLatin1String("PYTHON");
    // pos may equal the buffer size, for a new line after the last character.
    pos = std::clamp<int>(pos, 0, static_cast<int>(buffer.size()));

    QString r = newLine;
    int n = buffer.positionToLine(pos);
    int L = lineStart(buffer, n);
    int col = pos - L;
    LineScan s = scanLine(settings, buffer, n);

    if (cLike) {
        // A statement ending in ");" may have begun on an earlier line: indent as its first line.
        if (s.beforeLast == QLatin1String(")") && s.last == QLatin1String(";") && s.beforeLastPos >= 0) {
            const int open = findOpenParen(settings, buffer, s.beforeLastPos, u')', u'(');
            if (open >= 0) {
                // A cursor inside the blanks keeps its small column, so no indentation is copied
                // below. With 2 of 4 blanks before the cursor and 8 blanks on the opening line, 2
                // < 8.
                const bool inBlanks = col < s.blanks;
                n = buffer.positionToLine(open);
                L = lineStart(buffer, n);
                // The cursor is past that line's blanks unless it was inside its own.
                if (!inBlanks)
                    col = pos - L;
                s = scanLine(settings, buffer, n);
            }
        }
        // Below a label such as "public:" or "default:", indent as the line above it.
        while (n > 0 && s.first != QLatin1String("case") && s.last == QLatin1String(":") && s.count <= 3) {
            // col becomes the whole length of the line above, line break included, so that line's
            // blanks are copied. count ≤ 3 admits "public:" (2 tokens) and "public slots:" (3),
            // and a run of labels is climbed one line at a time.
            const int oldL = L;
            --n;
            L = lineStart(buffer, n);
            col = oldL - L;
            s = scanLine(settings, buffer, n);
        }
    }

    const int ind = s.blanks;
    // With the cursor inside the leading blanks nothing is copied: the blanks to its right move
    // down with the rest of the line.
    if (col >= ind)
        r += getText(buffer, L, ind);
    // One level deeper in the style of the line copied: spaces after spaces (a TAB there breaks Python), else a TAB.
    const QString step = ind > 0 && TextReader(buffer).at(L + ind - 1) == u' '
                             ? QString(std::max(1, settings ? settings->tabWidth() : 4), QLatin1Char(' '))
                             : QStringLiteral("\t");

    if (python) {
        // Only the text before the cursor on its own line counts, so Enter inside "if x:" before
        // the ':' adds no step.
        const LineScan head = scan(settings, buffer, lineStart(buffer, buffer.positionToLine(pos)), pos);
        if (head.last == QLatin1String(":"))
            r += step;
        return r;
    }
    if (!cLike)
        return r;

    const TextReader text(buffer);
    // Enter right before a '}' lines the new line up with the line holding its matching '{'. This
    // replaces the copied indentation.
    if (text.at(pos) == u'}') {
        const int open = findOpenParen(settings, buffer, pos, u'}', u'{');
        if (open >= 0)
            return newLine + leadingBlanks(buffer, buffer.positionToLine(open));
    }

    // Runs from L, which may be the line where a ");" statement opened or the line above a label,
    // up to the cursor.
    const LineScan before = scan(settings, buffer, L, pos);
    if (before.last == QLatin1String("{")) {
        r += step;
    } else if (before.last == QLatin1String(";")) {
        // Back to the head after its one-statement body; never deeper after a statement.
        if (n > 0) {
            // Example: after "if (x)", Enter at the end of "    foo();" takes the blanks of the
            // "if" line. When the line above ends in "{" or ";", the copied indentation stays.
            const LineScan above = scanLine(settings, buffer, n - 1);
            if (above.last != QLatin1String("{") && above.last != QLatin1String(";") && isBlockStatement(above.first))
                r = newLine + getText(buffer, lineStart(buffer, n - 1), above.blanks);
        }
    } else if (before.last == QLatin1String("}")) {
        // findOpenParen is given the place of the token before the '}'. Only a brace pair on this
        // one line below a block statement without its own '{' goes back: "if (x)" then "    {
        // foo(); }" returns to the "if" column.
        if (before.beforeLastPos >= 0) {
            const int open = findOpenParen(settings, buffer, before.beforeLastPos, u'}', u'{');
            if (open >= 0 && buffer.positionToLine(open) == n && n > 0) {
                const LineScan above = scanLine(settings, buffer, n - 1);
                if (above.last != QLatin1String("{") && isBlockStatement(above.first))
                    r = newLine + getText(buffer, lineStart(buffer, n - 1), above.blanks);
            }
        }
    } else {
        // Example: with "    if (x)" and the cursor at column 10, 10 ≥ 4 + 2 and "if" is a block
        // statement, so a step is added unless the next non-blank after the cursor is '{'. With
        // the cursor inside "if", nothing is added.
        const int64_t next = text.findIf(pos, text.length(), [](char16_t c) { return !isBlank(c); });
        if (col >= ind + before.first.size()
            && (isBlockStatement(before.first) || before.first == QLatin1String("case")) && text.at(next) != u'{')
            r += step;
    }
    return r;
}

int unindentWidth(const Buffer &buffer, int line, int tabWidth)
{
    const TextReader r(buffer);
    const int start = lineStart(buffer, line);
    if (r.at(start) == u'\t')
        return 1;
    int n = 0;
    while (n < tabWidth && r.at(start + n) == u' ')
        ++n;
    return n;
}

bool isAutoIndentOnly(const Buffer &buffer, int pos, int autoIndentPos, const QString &autoIndentText)
{
    // pos must be at a line break or at the buffer end. The line from its start to pos must be
    // exactly autoIndentText, checked first by length and then by content.
    if (autoIndentPos != pos || autoIndentText.isEmpty() || pos < 0 || pos > buffer.size())
        return false;
    const char16_t c = buffer.charAt(pos);
    if (pos < buffer.size() && c != u'\r' && c != u'\n')
        return false;
    const int start = lineStart(buffer, buffer.positionToLine(pos));
    return pos - start == autoIndentText.size() && buffer.isMatchedString(start, autoIndentText);
}
