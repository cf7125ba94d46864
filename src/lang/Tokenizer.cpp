/*
 * Splits text into identifier, number, string and symbol tokens, skipping blanks, line breaks and
 * the line and block comments it is set to skip, and counting lines as it goes. The text comes
 * either from a clamped Buffer range through a TextReader or from a TextSource read piecewise into
 * a sliding window by fetch, which drops only units before m_keepFrom. nextToken moves m_position
 * past one token; the skip and walk helpers move the same position and line count, so they can be
 * mixed with it between tokens. Every constructor scans the first token at once through restart.
 */
#include "Tokenizer.h"

#include "WorkCounter.h"

#include <QChar>
#include <utility>

#include "Buffer.h"
#include "TextSource.h"
#include "TypeSettings.h"

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Letters, digits and '_' below 256, looked up rather than classified per unit.
struct IdentifierTable
{
    // Filled once when identifierTable is built; units from 256 up are never identifier units, so
    // such a letter scans as a one-unit Symbol.
    bool units[256];
    IdentifierTable()
    {
        for (int c = 0; c < 256; ++c)
            units[c] = c == u'_' || QChar::isLetterOrNumber(char32_t(c));
    }
};

const IdentifierTable identifierTable;

bool isIdentifierUnit(char16_t c)
{
    return c < 256 && identifierTable.units[c];
}

// What a window over a source reads at least at a time.
constexpr int64_t WindowChunk = 32768;

} // namespace

Tokenizer::Tokenizer(const Buffer *buffer, int64_t begin, int64_t end, const TypeSettings *settings)
    : m_buffer(buffer)
    , m_typeSettings(settings)
    , m_reader(*buffer)
{
    // Nothing outside the text is scanned, so the range is clamped to it.
    m_position = std::max<int64_t>(begin, 0);
    // m_position is not clamped from above: a begin at or past end makes restart give End at once.
    m_end = std::min<int64_t>(end, m_reader.length());
    m_textLength = m_reader.length();
    restart();
}

Tokenizer::Tokenizer(const Buffer *buffer, int64_t begin, int64_t end, const Skip &skip)
    : m_skipBlockComments(skip.blockComments)
    , m_buffer(buffer)
    , m_typeSettings(nullptr)
    , m_lineComment(skip.lineComment)
    , m_reader(*buffer)
{
    m_position = std::max<int64_t>(begin, 0);
    m_end = std::min<int64_t>(end, m_reader.length());
    m_textLength = m_reader.length();
    restart();
}

// m_reader starts as an empty part, so the window holds nothing until fetch reads from the source.
Tokenizer::Tokenizer(TextSource &source, const Skip &skip)
    : m_position(0)
    , m_end(source.size())
    , m_skipBlockComments(skip.blockComments)
    , m_buffer(nullptr)
    , m_typeSettings(nullptr)
    , m_lineComment(skip.lineComment)
    , m_reader(nullptr, 0, 0)
    , m_source(&source)
    , m_textLength(source.size())
{
    restart();
}

bool Tokenizer::fetch(int64_t upTo) const
{
    int64_t windowEnd = m_windowStart + m_windowSize;
    // The window already reaches m_end: nothing is read and false comes back.
    if (windowEnd >= m_end)
        return false;
    // Units before m_keepFrom are dropped by shifting the rest to the front. Example: window [0,
    // 32768) with m_keepFrom 30000 keeps 2768 units, now at [30000, 32768).
    const int64_t keep = std::clamp(m_keepFrom, m_windowStart, windowEnd);
    if (keep > m_windowStart) {
        m_windowSize = windowEnd - keep;
        std::copy_n(m_window.get() + (keep - m_windowStart), m_windowSize, m_window.get());
        m_windowStart = keep;
    }
    bool more = false;
    do {
        // At least one chunk, or the whole distance to upTo when that is longer.
        const int64_t want = std::max(WindowChunk, upTo - windowEnd);
        if (m_windowSize + want > m_windowCapacity) {
            // Growing to at least twice the old capacity keeps the copies rare.
            const int64_t capacity = std::max(m_windowSize + want, 2 * m_windowCapacity);
            auto grown = std::make_unique_for_overwrite<char16_t[]>(size_t(capacity));
            std::copy_n(m_window.get(), m_windowSize, grown.get());
            m_window = std::move(grown);
            m_windowCapacity = capacity;
        }
        const int64_t got = m_source->read(m_window.get() + m_windowSize, want);
        if (got <= 0) {
            // The source gave out: the text ends here.
            m_end = windowEnd;
            break;
        }
        m_windowSize += got;
        windowEnd += got;
        more = true;
    } while (windowEnd < upTo && windowEnd < m_end);
    m_largestWindow = std::max(m_largestWindow, m_windowSize);
    // Rebuilt over the window so positions stay those of the whole text.
    m_reader = TextReader(m_window.get(), m_windowStart, windowEnd);
    // True when at least one unit was read.
    return more;
}

void Tokenizer::restart()
{
    m_ungetPending = false;
    if (m_position < m_end) {
        m_line = 1;
        m_kind = TokenKind::None;
        // The line comment is read from the settings again on each restart.
        if (m_typeSettings)
            m_lineComment = m_typeSettings->text(TypeSettings::Text::LineComment);
        nextToken();
    } else {
        m_kind = TokenKind::End;
        m_tokenStart = static_cast<int>(m_position);
        m_tokenText.resize(0);
    }
}

TokenKind Tokenizer::nextToken()
{
    const WorkCounter::Guard<int64_t> counted(m_position);
    if (m_kind == TokenKind::End)
        return TokenKind::End;
    // A token put back is handed out again as it stands, with its kind and text.
    if (m_ungetPending) {
        m_ungetPending = false;
        return m_kind;
    }
    // The old previous text's storage is reused for the new token when nobody holds a copy.
    std::swap(m_prevText, m_tokenText);

    for (;;) {
        // Set before every skip so a window refill keeps the unit where the skip starts.
        m_keepFrom = m_position;
        skipWhite();
        if (!m_lineComment.isEmpty() && matches(m_position, m_lineComment)) {
            skipLine();
            continue;
        }
        if (m_skipBlockComments && matches(m_position, u"/*")) {
            m_position += 2;
            skipPast(u"*/");
            continue;
        }
        break;
    }
    m_tokenLine = m_line;
    m_tokenStart = static_cast<int>(m_position);
    // Kept at the token start so setTokenText can still copy the whole token after the window
    // moves on.
    m_keepFrom = m_position;
    if (m_position >= m_end) {
        m_tokenText.resize(0);
        m_kind = TokenKind::End;
        return m_kind;
    }

    const char16_t c = at(m_position);
    if (c >= u'0' && c <= u'9') {
        m_kind = TokenKind::Number;
        // Digits then letters or digits: "0x1Fu" is one token, while "1.5" gives 1, '.' and 5.
        m_position = findIf(m_position + 1, [](char16_t u) { return !QChar::isLetterOrNumber(u); });
    } else if (isIdentifierUnit(c)) {
        m_kind = TokenKind::Identifier;
        m_position = findIf(m_position + 1, [](char16_t u) { return !isIdentifierUnit(u); });
    } else if ((c == u'"' || c == u'\'') && m_recogniseStrings) {
        m_kind = TokenKind::String;
        ++m_position;
        while (m_position < m_end) {
            // Only the same quote or a backslash stops the scan, so 'a\'b' is one token; an
            // unclosed quote runs to m_end, across line breaks.
            m_position = findIf(m_position, [c](char16_t u) { return u == c || u == u'\\'; });
            if (m_position >= m_end)
                break;
            if (at(m_position++) == c)
                break;
            if (m_position < m_end)
                ++m_position; // the unit after a backslash
        }
    } else {
        m_kind = TokenKind::Symbol;
        scanSymbol(c);
    }
    setTokenText();
    return m_kind;
}

void Tokenizer::scanSymbol(char16_t c)
{
    // Takes the longest operator of a fixed set. Example "a->*b" at '-': c1 is '>' and the next
    // unit '*', so n is 3; "<<=" likewise gives 3.
    const int64_t p = m_position;
    const char16_t c1 = inRange(p + 1);
    int64_t n = 1;
    switch (c) {
    case u'<':
    case u'>':
        if (c1 == c)
            n = inRange(p + 2) == u'=' ? 3 : 2;
        else if (c1 == u'=')
            n = 2;
        break;
    case u'!':
    case u'=':
    case u'%':
    case u'^':
        if (c1 == u'=')
            n = 2;
        break;
    case u'/':
        if (c1 == u'*' || c1 == u'/' || c1 == u'=')
            n = 2;
        break;
    case u'*':
        if (c1 == u'/' || c1 == u'=')
            n = 2;
        break;
    case u'-':
        if (c1 == u'>' && inRange(p + 2) == u'*')
            n = 3;
        else if (c1 == u'-' || c1 == u'=' || c1 == u'>')
            n = 2;
        break;
    case u'+':
        if (c1 == u'+' || c1 == u'=')
            n = 2;
        break;
    case u'&':
    case u'|':
        if (c1 == c || c1 == u'=')
            n = 2;
        break;
    case u':':
    case u'#':
        if (c1 == c)
            n = 2;
        break;
    case u'.':
        if (c1 == u'*')
            n = 2;
        else if (c1 == u'.' && inRange(p + 2) == u'.')
            n = 3;
        break;
    default:
        break;
    }
    m_position = p + n;
}

void Tokenizer::setTokenText()
{
    const int64_t n = m_position - m_tokenStart;
    // A scan may step over a unit it need not look at (the one after a backslash).
    if (m_position > m_reader.length() && m_source)
        fetch(m_position);
    // The text is the units from m_tokenStart to m_position, blanks and comments before it
    // excluded.
    m_tokenText.resize(static_cast<qsizetype>(n));
    if (n > 0)
        m_reader.copy(m_tokenStart, n, reinterpret_cast<char16_t *>(m_tokenText.data()));
}

char16_t Tokenizer::peekChar() const
{
    int64_t p = m_position;
    // Only spaces and tabs are passed, so at a line break that break is returned; nothing moves.
    while (isBlank(at(p)))
        ++p;
    return at(p);
}

char16_t Tokenizer::peekCharAfter() const
{
    int64_t p = m_position;
    while (isBlank(at(p)))
        ++p;
    // The unit after the next non-blank one; 0 once that lies at or past the text's end.
    return p < m_textLength ? at(p + 1) : 0;
}

// Stays on the line; gives the unit it stopped on, the last blank when it reaches m_end, or 0 when
// already there.
char16_t Tokenizer::skipBlanks()
{
    char16_t c = 0;
    while (m_position < m_end) {
        c = at(m_position);
        if (!isBlank(c))
            break;
        ++m_position;
    }
    return c;
}

// Gives the first unit that is not white, or at m_end the last white unit passed.
char16_t Tokenizer::skipWhite()
{
    char16_t c = 0;
    while (m_position < m_end) {
        c = at(m_position);
        if (isBlank(c)) {
            const int64_t next = findIf(m_position + 1, [](char16_t u) { return !isBlank(u); }, true);
            c = at(next - 1);
            m_position = next;
        } else if (c == u'\r') {
            ++m_position;
            ++m_line;
            // CR LF counts as one line, and a lone CR also counts as one.
            if (inRange(m_position) == u'\n') {
                c = u'\n';
                ++m_position;
            }
        } else if (c == u'\n') {
            ++m_position;
            ++m_line;
        } else {
            break;
        }
    }
    return c;
}

// Moves past the rest of the line and its break; at the text's end the line count is left as it
// was.
void Tokenizer::skipLine()
{
    m_position = findIf(m_position, [](char16_t c) { return c == u'\n' || c == u'\r'; }, true);
    if (m_position >= m_end)
        return;
    if (at(m_position++) == u'\r' && inRange(m_position) == u'\n')
        ++m_position;
    ++m_line;
}

char16_t Tokenizer::skipLineReturningLast()
{
    char16_t last = 0;
    m_position = findIf(
        m_position,
        [&last](char16_t c) {
            if (c == u'\n' || c == u'\r')
                return true;
            if (!isBlank(c))
                last = c;
            return false;
        },
        true);
    if (m_position < m_end) {
        if (at(m_position++) == u'\r' && inRange(m_position) == u'\n')
            ++m_position;
        ++m_line;
    }
    return last;
}

// True with m_position just past the marker; false with m_position at m_end. Line breaks passed on
// the way are counted; an empty marker is found at once without moving.
bool Tokenizer::skipPast(QStringView marker)
{
    if (marker.isEmpty())
        return true;
    const char16_t first = marker[0].unicode();
    while (m_position < m_end) {
        m_keepFrom = m_position;
        const int64_t p =
            findIf(m_position, [first](char16_t u) { return u == first || u == u'\r' || u == u'\n'; }, true);
        if (p >= m_end)
            break;
        // The window keeps the candidate's start while the marker is compared there.
        m_keepFrom = p;
        const char16_t c = at(p);
        if (c == first && matches(p, marker)) {
            m_position = p + marker.size();
            return true;
        }
        m_position = p + 1;
        if (c == u'\r') {
            ++m_line;
            if (inRange(m_position) == u'\n')
                ++m_position;
        } else if (c == u'\n') {
            ++m_line;
        }
    }
    m_position = m_end;
    return false;
}

// Takes the opening bracket as already read. Each token's text goes to out without blanks, the
// closing one included: after "(" of "f(a, (b))" out gets "a,(b))". False when the text ends
// first.
bool Tokenizer::walkToClose(char16_t open, char16_t close, QString *out)
{
    // A depth counter instead of recursion: any nesting depth is safe.
    int64_t depth = 1;
    while (nextToken() != TokenKind::End) {
        if (out)
            out->append(m_tokenText);
        if (is(close)) {
            if (--depth == 0)
                return true;
        } else if (is(open)) {
            ++depth;
        }
    }
    return false;
}

bool Tokenizer::collectToCloseParen(QString &out)
{
    return walkToClose(u'(', u')', &out);
}

bool Tokenizer::skipToCloseParen()
{
    return walkToClose(u'(', u')', nullptr);
}

bool Tokenizer::skipToCloseBrace()
{
    return walkToClose(u'{', u'}', nullptr);
}
