/*
 * Splits a range of a gap buffer or a plain string into display tokens, one per nextToken call,
 * and keeps comment, tag, script and PHP state in its members across calls. nextToken tries its
 * cases in a fixed order: the pending rest of a string, a cut word or number going on, comment
 * delimiters, words and URLs, numbers, line breaks, control units, tag and PHP marks, tag ends,
 * and lastly strings, entities and runs. readString, readEntity and readRun finish the last cases
 * by setting m_token, m_kind and m_pos. Strings, full words and URLs may read past the range end,
 * up to limit, as look-ahead.
 */
#include "ViewTokenizer.h"

#include "WorkCounter.h"

#include <algorithm>

#include "Buffer.h"
#include "TypeSettings.h"

namespace {
constexpr char16_t Tab = u'\t';
constexpr char16_t ZenSpace = 0x3000;
// How far a string or a full word may be read on past the token start.
constexpr int LookAhead = 256;

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}

ViewTokenizer::ViewTokenizer(TypeSettings *settings, Buffer *buffer, int start, int length, int limit)
    : m_settings(settings)
    , m_buffer(buffer)
{
    if (buffer) {
        // The tokenizer reads the gap store's two parts in place through these pointers.
        const GapBuffer &store = buffer->store();
        m_first = store.firstPart();
        m_firstLen = store.firstPartLength();
        m_second = store.secondPart();
        m_size = store.length();
    }
    init(start, length, limit);
}

ViewTokenizer::ViewTokenizer(TypeSettings *settings, QStringView text, int start, int length, int limit)
    : m_settings(settings)
    , m_buffer(nullptr)
{
    // The whole string is the first part.
    m_first = reinterpret_cast<const char16_t *>(text.utf16());
    m_firstLen = text.size();
    m_size = text.size();
    init(start, length, limit);
}

void ViewTokenizer::init(int start, int length, int limit)
{
    m_pos = m_tokenStart = m_pendingPos = start;
    // Ranges are kept inside the text so that a scan never runs on over missing units.
    const int64_t end = std::min<int64_t>(int64_t(start) + std::max(length, 0), m_size);
    m_end = static_cast<int>(std::max<int64_t>(end, start));
    // limit is only capped at the text size; look-ahead combines it with tokenStart + LookAhead.
    m_limit = static_cast<int>(std::min<int64_t>(limit, m_size));
    if (m_settings) {
        m_lineComment = m_settings->text(TypeSettings::Text::LineComment);
        m_blockCommentBeg = m_settings->text(TypeSettings::Text::BlockCommentBeg);
        m_blockCommentEnd = m_settings->text(TypeSettings::Text::BlockCommentEnd);
        m_htmlTag = m_settings->flag(TypeSettings::Flag::HTMLTag);
        const QString &type = m_settings->typeName();
        // Only these four type names change the word, string and entity rules.
        if (type == QLatin1String("CSS"))
            m_type = CssType;
        else if (type == QLatin1String("C#"))
            m_type = CSharpType;
        else if (type == QLatin1String("PYTHON"))
            m_type = PythonType;
        else if (type == QLatin1String("HTML"))
            m_type = HtmlType;
    }
}

bool ViewTokenizer::isUrlChar(QChar qc)
{
    return ::isUrlChar(qc.unicode());
}

int ViewTokenizer::indexOfTabOrZenSpace(const QString &s)
{
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == Tab || c == ZenSpace)
            return i;
    }
    return -1;
}

bool ViewTokenizer::matchAt(int64_t pos, const QString &s) const
{
    // An empty delimiter never matches, so a type without line or block comment strings never
    // enters a comment.
    if (s.isEmpty())
        return false;
    for (int i = 0; i < s.size(); ++i) {
        if (at(pos + i) != s[i].unicode())
            return false;
    }
    return true;
}

bool ViewTokenizer::matchAtIgnoreCase(int64_t pos, const char *ascii) const
{
    // Only the text side is folded to lower case, so ascii must already be lower case.
    for (int i = 0; ascii[i]; ++i) {
        char16_t c = at(pos + i);
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != static_cast<char16_t>(ascii[i]))
            return false;
    }
    return true;
}

QString ViewTokenizer::textOf(int64_t from, int64_t to) const
{
    QString s;
    if (to <= from)
        return s;
    // The range is filled through at(), which may cross the gap.
    s.resize(to - from);
    char16_t *d = reinterpret_cast<char16_t *>(s.data());
    for (int64_t p = from; p < to; ++p)
        *d++ = at(p);
    return s;
}

bool ViewTokenizer::isWordChar(char16_t c) const
{
    // In CSS a hyphen belongs to the word, so font-size is one token.
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || (c == u'-' && m_type == CssType);
}

bool ViewTokenizer::startsWord(char16_t c) const
{
    if (isAsciiLetter(c) || c == u'_')
        return true;
    // "#" and a CSS "-" start a word only when a letter follows; m_pos is already past c here.
    if (c == u'#' || (c == u'-' && m_type == CssType))
        return isAsciiLetter(at(m_pos));
    return false;
}

QString ViewTokenizer::nextToken()
{
    const WorkCounter::Guard<int> counted(m_pos);
    m_lineEnded = false;
    m_tokenContinues = false;
    // The previous token and kind are saved before anything overwrites them, because the cut-word
    // rule and the Python raw-string check use them.
    const QString prevToken = m_token;
    const unsigned char prevKind = m_kind;
    m_fullWord.clear();

    // 1. The rest of a cut string comes first.
    if (!m_pending.isEmpty()) {
        // Pending text is handed out in pieces: each TAB or ZenSpace alone, the runs between them
        // as string tokens, and nothing past m_end.
        m_tokenStart = m_pendingPos;
        if (m_pendingPos >= m_end) {
            m_token.clear();
            return m_token;
        }
        const char16_t c0 = m_pending[0].unicode();
        if (c0 == Tab || c0 == ZenSpace) {
            m_token = m_pending.left(1);
            m_pending.remove(0, 1);
            ++m_pendingPos;
            return m_token;
        }
        m_kind = StringToken;
        const int ix = indexOfTabOrZenSpace(m_pending);
        // The last piece moves m_pos to the end of the pending text, which is where readString
        // already left it, just past the closing quote.
        if (ix < 0 && int64_t(m_pendingPos) + m_pending.size() <= m_end) {
            m_token = m_pending;
            m_pos = m_pendingPos + static_cast<int>(m_pending.size());
            m_pending.clear();
            return m_token;
        }
        int n = ix < 0 ? static_cast<int>(m_pending.size()) : ix;
        // Example: pending text "ab", TAB, "cd" at 95 with m_end 97 gives "ab" and leaves
        // pendingPos at 97, where the next call returns the empty end token.
        n = std::min(n, m_end - m_pendingPos);
        m_token = m_pending.left(n);
        m_pending.remove(0, n);
        m_pendingPos += n;
        return m_token;
    }

    // 2.
    m_kind = NoToken;
    m_tokenStart = m_pos;
    if (m_pos >= m_end) {
        m_token.clear();
        return m_token;
    }
    // Recorded before delimiters change the state, so a closing delimiter still counts as inside
    // the comment.
    m_tokenInComment = m_inBlockComment || m_inLineComment;
    m_tokenInTag = m_inTag;

    // A word or number cut at MaxToken units goes on as what it was, whatever it goes on with.
    if (prevToken.size() == MaxToken && (prevKind == WordToken || prevKind == NumberToken)) {
        const auto goesOn = [this, prevKind](char16_t u) {
            // A number goes on over letters too, as the number rule reads it.
            return prevKind == WordToken ? isWordChar(u) : isAsciiDigit(u) || isAsciiLetter(u);
        };
        if (goesOn(at(m_pos))) {
            while (m_pos < m_end && m_pos - m_tokenStart < MaxToken && goesOn(at(m_pos)))
                ++m_pos;
            m_token = textOf(m_tokenStart, m_pos);
            m_kind = prevKind;
            m_tokenContinues = true;
            return m_token;
        }
    }

    // 3. Comment delimiters.
    if (m_inBlockComment) {
        // Inside a block comment only its end delimiter is a token of its own; inside a line
        // comment no delimiter is looked for.
        if (matchAt(m_pos, m_blockCommentEnd)) {
            m_token = m_blockCommentEnd;
            m_kind = CommentDelimToken;
            m_inBlockComment = false;
            m_pos += static_cast<int>(m_token.size());
            return m_token;
        }
    } else if (!m_inLineComment) {
        if (matchAt(m_pos, m_lineComment)) {
            m_token = m_lineComment;
            m_kind = CommentDelimToken;
            m_inLineComment = m_tokenInComment = true;
            m_pos += static_cast<int>(m_token.size());
            return m_token;
        }
        if (matchAt(m_pos, m_blockCommentBeg)) {
            m_token = m_blockCommentBeg;
            m_kind = CommentDelimToken;
            m_inBlockComment = m_tokenInComment = true;
            m_pos += static_cast<int>(m_token.size());
            return m_token;
        }
    }

    // 4.
    const char16_t c = at(m_pos++);
    // w bounds the look-ahead: at most LookAhead units from the token start and never past limit.
    const int w = std::min(m_tokenStart + LookAhead, m_limit);

    // 5. Words and URLs.
    if (startsWord(c)) {
        // The token stops at m_end or at MaxToken units, but the full word read on up to w is kept
        // for keyword lookup.
        while (m_pos < m_end && m_pos - m_tokenStart < MaxToken && isWordChar(at(m_pos)))
            ++m_pos;
        m_token = textOf(m_tokenStart, m_pos);
        int full = m_pos;
        while (full < w && isWordChar(at(full)))
            ++full;
        m_fullWord = full == m_pos ? m_token : textOf(m_tokenStart, full);
        // Only "http" or "https" followed by "://" starts a URL, which then runs on over URL
        // characters up to w, even past m_end.
        if ((m_token == QLatin1String("http") || m_token == QLatin1String("https"))
            && at(m_pos) == u':' && at(m_pos + 1) == u'/' && at(m_pos + 2) == u'/') {
            m_pos += 3;
            while (m_pos < w && isUrlChar(QChar(at(m_pos))))
                ++m_pos;
            m_token = textOf(m_tokenStart, m_pos);
            m_kind = UrlToken;
            return m_token;
        }
        m_kind = WordToken;
        // The first word after "<" names the tag, compared in lower case; a "script" tag switches
        // script mode on.
        if (m_inTag && m_expectTagName && m_tagName.isEmpty()) {
            m_tagName = m_token.toLower();
            m_inScript = m_tagName == QLatin1String("script");
        }
        return m_token;
    }

    // 6. Numbers.
    if (isAsciiDigit(c)) {
        // Letters go on a number, so 0x1F or 10px is one number token.
        while (m_pos < m_end && m_pos - m_tokenStart < MaxToken && (isAsciiDigit(at(m_pos)) || isAsciiLetter(at(m_pos))))
            ++m_pos;
        m_token = textOf(m_tokenStart, m_pos);
        m_kind = NumberToken;
        return m_token;
    }

    // 7. Line breaks, shown by a sign.
    if (c == u'\r' || c == u'\n') {
        m_kind = NewLineToken;
        m_lineEnded = true;
        // CR LF is one token of two units with one sign; a lone CR or LF gets a sign of its own.
        if (c == u'\r' && at(m_pos) == u'\n') {
            ++m_pos;
            m_token = QString(QChar(0x23CE));
        } else {
            m_token = QString(QChar(c == u'\r' ? 0x2190 : 0x2193));
        }
        return m_token;
    }

    // 8.
    if (c < 0x20 || c == ZenSpace) {
        // ZenSpace is a control token too; the walker gives it a type of its own.
        m_token = QString(QChar(c));
        m_kind = ControlToken;
        return m_token;
    }

    // 9. HTML tag marks and PHP parts.
    if (m_htmlTag) {
        if (c == u'<') {
            const char16_t n = at(m_pos);
            // "<" opens a tag only before a letter and outside line comments and script parts, so
            // a<b inside a script stays text.
            if (isAsciiLetter(n) && !m_inLineComment && !m_inScript) {
                // Each opening mark raises the depth that ">" lowers.
                ++m_tagDepth;
                m_tagName.clear();
                m_inTag = m_tokenInTag = m_expectTagName = true;
                m_kind = TagMarkToken;
                m_token = QStringLiteral("<");
                return m_token;
            }
            if (n == u'/') {
                ++m_pos;
                if (isAsciiLetter(at(m_pos))) {
                    ++m_tagDepth;
                    m_tagName.clear();
                    // A closing script tag ends script mode; m_expectTagName is false, so the name
                    // that follows does not set m_tagName.
                    if (m_inScript && matchAtIgnoreCase(m_pos, "script>"))
                        m_inScript = false;
                    m_inTag = m_tokenInTag = true;
                    m_expectTagName = false;
                    m_kind = TagMarkToken;
                    m_token = QStringLiteral("</");
                    return m_token;
                }
                // "</" before a non-letter starts a run that holds both units.
                readRun();
                return m_token;
            }
            if (n == u'?') {
                ++m_pos;
                m_inPhp = true;
                // The "<?" token keeps the kind NoToken.
                m_token = QStringLiteral("<?");
                return m_token;
            }
        } else if (c == u'?' && m_inPhp && at(m_pos) == u'>') {
            ++m_pos;
            m_inPhp = false;
            m_token = QStringLiteral("?>");
            return m_token;
        }
    }

    // 10. The end of a tag.
    if (c == u'>' && m_inTag) {
        // Nested "<" marks need as many ">" before the tag ends; an inner ">" only lowers the
        // depth and starts an ordinary run below.
        if (--m_tagDepth < 1) {
            m_tagDepth = 0;
            m_inTag = false;
            m_kind = TagMarkToken;
            m_token = QStringLiteral(">");
            return m_token;
        }
    }

    // 11. Strings, entities and runs of other characters.
    if (c == u'"' || c == u'\'' || (c == u'@' && m_type == CSharpType && at(m_pos) == u'"')) {
        if (readString(c, prevToken))
            return m_token;
        if (c == u'@')
            ++m_pos; // "@" and its quote begin the run together
        readRun();
        return m_token;
    }
    // Entities are read only in HTML, and only when they are not kept as source.
    if (c == u'&' && m_type == HtmlType && !m_keepEntities && readEntity())
        return m_token;
    readRun();
    return m_token;
}

bool ViewTokenizer::readString(char16_t c, const QString &prevToken)
{
    const bool verbatim = c == u'@';
    // For C# verbatim strings the scan starts after the quote that follows "@", and backslashes
    // are no escapes.
    int64_t p = m_pos + (verbatim ? 1 : 0);
    const char16_t quote = verbatim ? u'"' : c;
    // A Python string right after an "r" or "R" token is raw, so its backslashes do not escape.
    const bool escapes = !verbatim && !(m_type == PythonType && prevToken.toLower() == QLatin1String("r"));
    const int w = std::min(m_tokenStart + LookAhead, m_limit);
    int64_t close = -1;
    // The close is searched for up to w; reaching a line break or w without a quote means no
    // string, and the caller reads a run instead.
    while (p < w) {
        const char16_t u = at(p);
        if (u == u'\r' || u == u'\n')
            break;
        if (u == quote) {
            close = p;
            break;
        }
        // A backslash skips the unit after it, so an escaped quote does not close the string.
        if (u == u'\\' && escapes)
            ++p;
        ++p;
    }
    if (close < 0)
        return false;

    const int64_t stop = close + 1;
    m_kind = StringToken;
    // m_pos moves past the closing quote even when the token is cut; the cut-off rest waits in
    // m_pending for the next calls.
    m_pos = static_cast<int>(stop);
    int64_t cut = stop;
    // Example: a 10-unit string with a TAB at offset 4 gives a 4-unit token and 6 pending units
    // that begin with the TAB.
    for (int64_t q = m_tokenStart; q < stop; ++q) {
        const char16_t u = at(q);
        if (u == Tab || u == ZenSpace) {
            cut = q;
            break;
        }
    }
    // The token also stops at m_end, and the rest from there becomes pending.
    cut = std::min<int64_t>(cut, m_end);
    m_token = textOf(m_tokenStart, cut);
    if (cut < stop) {
        m_pending = textOf(cut, stop);
        m_pendingPos = static_cast<int>(cut);
    }
    return true;
}

bool ViewTokenizer::readEntity()
{
    static const struct {
        const char *source;
        char16_t shown;
    } entities[] = {{"gt;", u'>'}, {"lt;", u'<'}, {"amp;", u'&'}, {"nbsp;", u' '}};
    // Each entity's name and ";" are matched at m_pos, just after "&"; the first full match wins,
    // and the source keeps the "&" for the walker's width.
    for (const auto &e : entities) {
        int i = 0;
        while (e.source[i] && at(m_pos + i) == static_cast<char16_t>(e.source[i]))
            ++i;
        // A partial match moves on to the next entity.
        if (e.source[i])
            continue;
        m_entitySource = textOf(m_tokenStart, m_pos + i);
        m_pos += i;
        m_token = QString(QChar(e.shown));
        m_kind = EntityToken;
        return true;
    }
    // On no match m_pos stays after "&", and nextToken reads a run that starts with it.
    return false;
}

void ViewTokenizer::readRun()
{
    // nextToken has always consumed at least one unit before calling here, so a run is never empty
    // even when its first look-ahead unit stops the loop; a run holds at most MaxToken units.
    m_kind = OtherToken;
    while (m_pos < m_end && m_pos - m_tokenStart < MaxToken) {
        const char16_t c = at(m_pos);
        // The run stops before any unit that another rule would take: control units, quotes, "@",
        // letters, digits and ZenSpace.
        if (c < 0x20 || c == u'"' || c == u'\'' || c == u'@' || isAsciiLetter(c) || isAsciiDigit(c)
            || c == ZenSpace)
            break;
        if (c == u'<' && m_htmlTag)
            break;
        if (c == u'&' && m_type == HtmlType && !m_keepEntities)
            break;
        // Leave "?>" to its own token, or a PHP part would never end after "; ?>".
        if (c == u'?' && m_inPhp && m_htmlTag && at(m_pos + 1) == u'>')
            break;
        // Inside a block comment only its end delimiter stops the run; outside one, a block start
        // or a line comment start stops it.
        if (m_inBlockComment) {
            if (matchAt(m_pos, m_blockCommentEnd))
                break;
        } else if (matchAt(m_pos, m_blockCommentBeg)) {
            break;
        }
        if (!m_inLineComment && matchAt(m_pos, m_lineComment))
            break;
        ++m_pos;
        // A ">" that closes a tag is kept as the last unit of the run.
        if (c == u'>' && m_inTag) {
            // This ">" closes the tag, so no nesting is left open either.
            m_inTag = false;
            m_tagDepth = 0;
            break;
        }
    }
    m_token = textOf(m_tokenStart, m_pos);
}
