/*
 * Finds the partner of a bracket, of a conditional or region directive line, or of an HTML-style
 * tag in a Buffer. Each public entry point checks the position and builds a PairCache key from the
 * search kind, position and inputs. It returns the cached result when that still holds; otherwise
 * it runs the matching uncached scanner and stores the result. The backward scanners also report
 * the lowest line whose block-comment flag they read, so the cache can fingerprint that range.
 * Bracket scanners skip quoted strings and the comment markers of the file type, and with a reach
 * they stop early with PairBeyondReach; directive scans count nesting line by line; tag scans keep
 * a TagStack of open names.
 */
#include "PairFinder.h"

#include <QHash>
#include <atomic>
#include <vector>

#include "Buffer.h"
#include "LineFlag.h"
#include "PairCache.h"
#include "TextReader.h"
#include "Tokenizer.h"
#include "WorkCounter.h"
#include "TypeSettings.h"

namespace {

// The direction of the last directive jump, reused by #else and #elif lines, which set none
// themselves. Relaxed ordering is enough because no other data is published with it.
std::atomic<bool> directiveBackward{false};

// How far back a bounded search reads the line it starts in.
constexpr int LineReach = 16384;

// Each row is an opening unit and its closing unit; isOpenBracket and isCloseBracket scan the rows
// in order.
const char16_t bracketPairs[][2] = {
    {u'(', u')'},         {u'[', u']'},         {u'{', u'}'},         {0x2018, 0x2019}, {0x201C, 0x201D},
    {0x3008, 0x3009},     {0x300A, 0x300B},     {0x300C, 0x300D},     {0x300E, 0x300F}, {0x3010, 0x3011},
    {0x3014, 0x3015},     {0xFF08, 0xFF09},     {0xFF3B, 0xFF3D},     {0xFF5B, 0xFF5D},
};

bool isBlank(char16_t c)
{
    // Only space and tab count; line breaks are not blanks.
    return c == u' ' || c == u'\t';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Empty markers, as when settings is null, turn the matching comment handling off in the scanners.
struct Comments
{
    QString line;
    QString blockBeg;
    QString blockEnd;

    explicit Comments(const TypeSettings *settings)
    {
        if (settings) {
            line = settings->text(TypeSettings::Text::LineComment);
            blockBeg = settings->text(TypeSettings::Text::BlockCommentBeg);
            blockEnd = settings->text(TypeSettings::Text::BlockCommentEnd);
        }
    }
};

// The start of the line after `line` (its end, break included), or the text length.
int64_t nextLineStart(const Buffer &buffer, int line)
{
    // The last line has no line after it, so its end is the text length.
    if (line + 1 < buffer.lineTable().count())
        return buffer.lineStartPosition(line + 1);
    return buffer.size();
}

bool inBlockComment(const Buffer &buffer, int line)
{
    return buffer.lineFlags(line) & InBlockComment;
}

// Conditional lines.
enum class Directive { None, Open, Else, Close };

// The directive whose word starts at p (just after the "#"). The end of the text counts as a
// line break, so that an #endif on a last line without one is still seen.
Directive directiveAt(const TextReader &r, int64_t p)
{
    struct Word
    {
        const char16_t *word;
        bool breakFollows; // a line break may follow as well as a blank
        Directive kind;
    };
    static const Word words[] = {
        {u"if", false, Directive::Open},        {u"ifdef", false, Directive::Open},
        {u"ifndef", false, Directive::Open},    {u"region", true, Directive::Open},
        {u"else", true, Directive::Else},       {u"elif", false, Directive::Else},
        {u"endif", true, Directive::Close},     {u"endregion", true, Directive::Close},
    };
    // The words are tried in order, and each must be followed by a blank (or a break, where
    // allowed). For "#ifdef X", "if" matches but 'd' follows, so it is passed over, and "ifdef"
    // then matches with a blank after it. "elif" and the "if" forms need a blank, so a bare
    // "#elif" at the end of a line is not seen.
    for (const Word &w : words) {
        const QStringView word(w.word);
        if (!r.matches(p, word, r.length()))
            continue;
        const int64_t after = p + word.size();
        const char16_t c = r.at(after);
        if (isBlank(c) || (w.breakFollows && (c == u'\r' || c == u'\n' || after >= r.length())))
            return w.kind;
    }
    return Directive::None;
}

Directive directiveOfLine(const Buffer &buffer, const TextReader &r, int line)
{
    const int64_t start = buffer.lineStartPosition(line);
    // Only leading blanks may come before the '#'.
    const int64_t p = r.findIf(start, nextLineStart(buffer, line), [](char16_t c) { return !isBlank(c); });
    if (r.at(p) != u'#')
        return Directive::None;
    return directiveAt(r, p + 1);
}

// Skips a quoted string whose quote is at i; returns the position after its closing quote, or
// -1 when it does not close before limit or a line break.
int64_t skipString(const TextReader &r, int64_t i, int64_t limit)
{
    const char16_t quote = r.at(i);
    for (int64_t j = i + 1; j < limit;) {
        const char16_t d = r.at(j);
        // A backslash skips the unit after it, whatever it is, so an escaped quote does not close
        // the string. A jump past limit ends the loop with -1.
        if (d == u'\\') {
            j += 2;
        } else if (d == quote) {
            return j + 1;
        } else if (d == u'\r' || d == u'\n') {
            return -1;
        } else {
            ++j;
        }
    }
    return -1;
}

int findOpenParenUncached(const Comments &cm, const Buffer &buffer, int pos, char16_t close, char16_t open,
                          int &lowestLine, int reach)
{
    // With a reach nothing before lowest is read; a line cut there is read from lowest on, its state guessed.
    // The bracket's own line is read back a shorter way: a long line would cost its length on every key.
    const int64_t lowest = reach > 0 ? int64_t(pos) - reach : INT64_MIN;
    // For example, with reach 100000 and pos 200000, lowest is 100000 and lowestInLine is 200000 -
    // 16384 = 183616.
    const int64_t lowestInLine = reach > 0 ? int64_t(pos) - std::min(reach, LineReach) : INT64_MIN;
    const TextReader r(buffer);
    const int startLine = buffer.positionToLine(pos);
    // findFirstOf halts only at these units. Markers are entered by their first unit and then
    // checked in full with matches.
    TextReader::UnitSet stops;
    stops.add(open);
    stops.add(close);
    stops.add(u'"');
    stops.add(u'\'');
    if (!cm.line.isEmpty())
        stops.add(cm.line[0].unicode());
    if (!cm.blockBeg.isEmpty())
        stops.add(cm.blockBeg[0].unicode());

    // Brackets of one line in their order: position * 2, + 1 for an opening one. Reused per line.
    std::vector<int64_t> found;
    // Depth 1 stands for the bracket at pos. On the first line limit is pos, so that bracket
    // itself is not read again.
    int64_t depth = 1;
    for (int line = startLine; line >= 0; --line) {
        // The caller stores lowestLine..startLine as the range whose block-comment flags this
        // search read.
        lowestLine = line;
        const bool first = line == startLine;
        const int64_t limit = first ? pos : nextLineStart(buffer, line);
        const int64_t from = first ? lowestInLine : lowest;
        const bool cut = buffer.lineStartPosition(line) < from;
        // The window ends before this line does, so nothing more may be read.
        if (limit <= from)
            return PairBeyondReach;
        const int64_t lineStart = cut ? from : buffer.lineStartPosition(line);
        int64_t i = lineStart;
        // A cut line's start is unknown, so its flag is ignored and the text is read as code.
        if (!cut && inBlockComment(buffer, line) && !cm.blockEnd.isEmpty()) {
            // Only from the end of the comment on, the end marker itself included.
            i = r.indexOf(cm.blockEnd, lineStart, limit);
            // No end marker before limit means the whole line is comment; the scan goes on with
            // the line above.
            if (i < 0)
                continue;
        }
        // Brackets are collected forwards so that strings and comments are recognised, then walked
        // backwards below.
        found.clear();
        bool lineComment = false;
        WorkCounter::add(limit - i);
        while ((i = r.findFirstOf(i, limit, stops)) < limit) {
            const char16_t c = r.at(i);
            if (c == open || c == close) {
                // For example, '(' at 40 is stored as 81 and ')' at 45 as 90.
                found.push_back(i * 2 + (c == open ? 1 : 0));
                ++i;
            } else if (c == u'"' || c == u'\'') {
                // An unclosed string hides the rest of the line, but brackets found before it are
                // kept.
                i = skipString(r, i, limit);
                if (i < 0)
                    break;
            } else if (!cm.line.isEmpty() && r.matches(i, cm.line, limit)) {
                // In the first line the position lies in this comment: only brackets after
                // its start take part, and no earlier line is searched.
                if (!first)
                    break;
                // On earlier lines a line-comment marker ends the line, since the brackets after
                // it are commented out.
                if (!lineComment) {
                    lineComment = true;
                    // Brackets before the marker are dropped. A second marker on the same line
                    // does not clear them again.
                    found.clear();
                }
                i += cm.line.size();
            } else if (!cm.blockBeg.isEmpty() && r.matches(i, cm.blockBeg, limit)) {
                // A block comment on the line is skipped to its end marker. With no end before
                // limit, the rest of the line is dropped.
                i = r.indexOf(cm.blockEnd, i + cm.blockBeg.size(), limit);
                if (i < 0)
                    break;
            } else {
                ++i;
            }
        }
        // A close bracket deepens the walk and an open one lowers it; reaching 0 gives the
        // partner. In "(a(b)c)" with pos at index 6, found is [1, 5, 8]; walking back, 8 makes
        // depth 2, 5 makes 1 and 1 makes 0, so 0 is returned.
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            if (*it & 1) {
                if (--depth == 0)
                    return static_cast<int>(*it >> 1);
            } else {
                ++depth;
            }
        }
        // pos lies in a line comment and has no partner between the marker and pos, so earlier
        // lines are not searched.
        if (lineComment)
            return -1;
        if (cut)
            return PairBeyondReach;
    }
    return -1;
}

int findCloseParenUncached(const Comments &cm, const Buffer &buffer, int pos, char16_t open, char16_t close,
                           int reach)
{
    const TextReader r(buffer);
    const int line = buffer.positionToLine(pos);
    // With a reach the search stops reach units on, and the state at pos is read from at most reach units back.
    const int64_t length = reach > 0 ? std::min<int64_t>(r.length(), int64_t(pos) + reach) : r.length();
    const int64_t lineStart = buffer.lineStartPosition(line);
    // back only takes effect when reach > 0, because cut needs that as well.
    const int64_t back = std::min(reach, LineReach);
    const bool cut = reach > 0 && lineStart < int64_t(pos) - back;

    // The state at pos, from its line's start (quoted strings are not recognised here); on a long line from a
    // short way back only, the state there guessed.
    bool inBlock = !cut && inBlockComment(buffer, line) && !cm.blockEnd.isEmpty();
    bool inLineComment = false;
    for (int64_t i = cut ? int64_t(pos) - back : lineStart; i < pos;) {
        if (inBlock) {
            if (r.matches(i, cm.blockEnd, pos)) {
                inBlock = false;
                i += cm.blockEnd.size();
            } else {
                ++i;
            }
        } else if (r.matches(i, cm.line, pos)) {
            inLineComment = true;
            break;
        } else if (r.matches(i, cm.blockBeg, pos) && !cm.blockEnd.isEmpty()) {
            inBlock = true;
            i += cm.blockBeg.size();
        } else {
            ++i;
        }
    }
    const int64_t limit = inLineComment ? r.lineBreakFrom(pos, length) : length;
    // Inside a block comment only its end marker matters; outside it, only a block start.
    const QString &marker = inBlock ? cm.blockEnd : cm.blockBeg;

    TextReader::UnitSet stops;
    stops.add(open);
    stops.add(close);
    stops.add(u'"');
    stops.add(u'\'');
    if (!cm.line.isEmpty())
        stops.add(cm.line[0].unicode());
    if (!marker.isEmpty())
        stops.add(marker[0].unicode());

    int64_t depth = 1;
    int64_t i = pos + 1;
    const WorkCounter::Guard<int64_t> counted(i);
    // The units read to learn the state at pos are added to the work count.
    WorkCounter::add(cut ? back : pos - lineStart);
    while ((i = r.findFirstOf(i, limit, stops)) < limit) {
        const char16_t c = r.at(i);
        if (c == close) {
            // Depth 1 means this close bracket pairs with the bracket at pos.
            if (depth == 1)
                return static_cast<int>(i);
            --depth;
            ++i;
        } else if (c == open) {
            ++depth;
            ++i;
        } else if (c == u'"' || c == u'\'') {
            const int64_t after = skipString(r, i, limit);
            // An unclosed string hides the rest of its line.
            i = after >= 0 ? after : r.lineBreakFrom(i + 1, limit);
        } else if (r.matches(i, cm.line, limit)) {
            // A line comment hides the rest of its line.
            i = r.lineBreakFrom(i, limit);
        } else if (inBlock && r.matches(i, cm.blockEnd, limit)) {
            // The bracket stood in a block comment: the partner must be in the same comment.
            return -1;
        } else if (!inBlock && !cm.blockEnd.isEmpty() && r.matches(i, cm.blockBeg, limit)) {
            // The end marker is looked for up to length, not limit, so a block comment can span
            // lines.
            const int64_t e = r.indexOf(cm.blockEnd, i + cm.blockBeg.size(), length);
            if (e < 0)
                return length < r.length() ? PairBeyondReach : -1;
            i = e + 1;
        } else {
            ++i;
        }
    }
    // The window ended without a partner: beyond reach if it stopped before the text end,
    // otherwise none.
    return length < r.length() ? PairBeyondReach : -1;
}

int findDirectivePartnerUncached(const Buffer &buffer, int pos, int line, bool backward)
{
    const TextReader r(buffer);
    // Walking back, the roles of the opening and closing lines swap.
    const int step = backward ? -1 : 1;
    // Forward from #if, a nested #if deepens and #else, #elif or #endif at depth 0 is the partner.
    // Backward from #endif, a nested #endif deepens and #if, #else or #elif at depth 0 is the
    // partner.
    const Directive deeper = backward ? Directive::Close : Directive::Open;
    const Directive partner = backward ? Directive::Open : Directive::Close;
    const int last = buffer.lastLine();
    int64_t depth = 0;
    for (int ln = line + step; backward ? ln >= 0 : ln <= last; ln += step) {
        const Directive d = directiveOfLine(buffer, r, ln);
        if (d == deeper) {
            ++depth;
        } else if (d == Directive::Else || d == partner) {
            if (depth == 0)
                return static_cast<int>(buffer.lineStartPosition(ln));
            // An #else or #elif at depth leaves the depth as it is; only the partner kind closes a
            // level.
            if (d == partner)
                --depth;
        }
    }
    // No partner returns pos itself, which callers read as no partner.
    return pos;
}

// Open tag names, innermost last, with a count per name so that a name not on the stack
// costs nothing however deep the stack is.
class TagStack
{
public:
    void push(const QString &name)
    {
        m_names.push_back(name);
        // The counts let close() reject a name that is not open without scanning the stack.
        ++m_counts[name];
    }
    // Looks name up from the top. At the bottom: true (the partner). Higher: that entry and all
    // above it are dropped. Not there: nothing.
    bool close(const QString &name)
    {
        auto it = m_counts.find(name);
        if (it == m_counts.end() || *it == 0)
            return false;
        size_t i = m_names.size();
        // The loop always finds the name, because its count is above 0.
        while (m_names[--i] != name) {
        }
        // The bottom entry is the tag the search began from. With [div, p, span], close("p") pops
        // span and p and gives false; a later close("div") finds index 0 and gives true.
        if (i == 0)
            return true;
        while (m_names.size() > i) {
            --m_counts[m_names.back()];
            m_names.pop_back();
        }
        return false;
    }

private:
    std::vector<QString> m_names;
    QHash<QString, int64_t> m_counts;
};

enum class TagKind { None, Open, Close, Comment };

// The kind of what a "<" at lt starts.
TagKind tagKindAt(const TextReader &r, int64_t lt)
{
    // '<' with a letter after it opens a tag, "</" with a letter closes one, and "<!--" starts a
    // comment; anything else, such as "< " or "<=", is no tag.
    const char16_t c1 = r.at(lt + 1);
    if (isAsciiLetter(c1))
        return TagKind::Open;
    if (c1 == u'/' && isAsciiLetter(r.at(lt + 2)))
        return TagKind::Close;
    if (c1 == u'!' && r.at(lt + 2) == u'-' && r.at(lt + 3) == u'-')
        return TagKind::Comment;
    return TagKind::None;
}

// One tag read from a line by the tokenizer.
struct Tag
{
    int64_t pos = 0;
    QString name;
    bool closing = false;
    bool selfClosing = false;
};

// Reads the tag whose "<" is the tokenizer's current token (kind Open or Close) and leaves the
// tokenizer after it: after the name of a closing tag, after the ">" of an opening one (or at
// the end of the line when none follows).
Tag readTag(Tokenizer &t, TagKind kind)
{
    Tag tag;
    tag.pos = t.m_tokenStart;
    tag.closing = kind == TagKind::Close;
    if (tag.closing)
        t.nextToken(); // "/"
    tag.name = t.nextText();
    if (!tag.closing) {
        // Quoted attribute values are single tokens, so a ">" or a tag inside one does not count.
        t.m_recogniseStrings = true;
        bool slash = false;
        while (t.nextToken() != TokenKind::End) {
            // The first token starting with '>' ends the tag. The tag is self-closing only when
            // the token just before it was "/".
            if (t.m_tokenText.startsWith(u'>')) {
                tag.selfClosing = slash;
                break;
            }
            slash = t.is(u'/');
        }
        t.m_recogniseStrings = false;
    }
    return tag;
}

// Reads the tags of [from, limit) in order; comment state carried in and out. Tags that begin
// after `last` are not taken.
template <class Sink>
void readTags(const Buffer &buffer, const TextReader &r, int64_t from, int64_t limit, int64_t last,
              bool &inComment, Sink sink)
{
    static const QString commentEnd = QStringLiteral("-->");
    int64_t p = from;
    for (;;) {
        if (inComment) {
            // The comment may not end before limit; inComment then stays true, and the next call
            // goes on in it.
            const int64_t e = r.indexOf(commentEnd, p, limit);
            if (e < 0)
                return;
            inComment = false;
            p = e + commentEnd.size();
        }
        // Between tags quotes are plain text: an apostrophe in prose must not hide the tags after it.
        Tokenizer t(&buffer, p, limit);
        t.m_recogniseStrings = false;
        t.m_position = p;
        t.restart();
        for (; t.m_kind != TokenKind::End; t.nextToken()) {
            // Tags beginning after last are not taken; findOpenTag passes pos, so the closing tag
            // at pos is still read.
            if (t.m_tokenStart > last)
                return;
            if (!t.is(u'<'))
                continue;
            const TagKind kind = tagKindAt(r, t.m_tokenStart);
            if (kind == TagKind::Comment) {
                inComment = true;
                // The 4 skips "<!--". The outer loop then builds a new tokenizer after the
                // comment's end.
                p = t.m_tokenStart + 4;
                break;
            }
            if (kind == TagKind::None)
                continue;
            // The sink returns false to stop all reading.
            if (!sink(readTag(t, kind)))
                return;
        }
        // Only a comment start sends the loop round again.
        if (!inComment)
            return;
    }
}

bool findCloseTagUncached(const Buffer &buffer, int &pos)
{
    const TextReader r(buffer);
    // Only an opening tag at pos is searched from.
    if (r.at(pos) != u'<' || tagKindAt(r, pos) != TagKind::Open)
        return false;
    TagStack stack;
    bool started = false;
    bool done = false;
    int result = -1;
    bool inComment = false;
    const int first = buffer.positionToLine(pos);
    const int last = buffer.lastLine();
    for (int line = first; line <= last && !done; ++line) {
        // The first line is read from pos, so the first tag the sink sees is the one at pos.
        const int64_t from = line == first ? pos : buffer.lineStartPosition(line);
        readTags(buffer, r, from, nextLineStart(buffer, line), INT64_MAX, inComment, [&](const Tag &tag) {
            if (!started) {
                started = true;
                // A self-closing start tag has no partner.
                if (tag.selfClosing) {
                    done = true;
                    return false;
                }
                stack.push(tag.name);
            } else if (!tag.closing) {
                // Nested self-closing tags never need a partner, so they are not pushed.
                if (!tag.selfClosing)
                    stack.push(tag.name);
            } else if (stack.close(tag.name)) {
                result = static_cast<int>(tag.pos);
                done = true;
                return false;
            }
            return true;
        });
    }
    if (result < 0)
        return false;
    pos = result;
    return true;
}

bool findOpenTagUncached(const Buffer &buffer, int &pos, int &lowestLine)
{
    const TextReader r(buffer);
    if (r.at(pos) != u'<' || tagKindAt(r, pos) != TagKind::Close)
        return false;
    TagStack stack;
    std::vector<Tag> tags;
    const int first = buffer.positionToLine(pos);
    for (int line = first; line >= 0; --line) {
        lowestLine = line;
        tags.clear();
        // The comment state each line begins in comes from its block-comment flag; this is why
        // findOpenTag stores a flag range.
        bool inComment = inBlockComment(buffer, line);
        readTags(buffer, r, buffer.lineStartPosition(line), nextLineStart(buffer, line), pos, inComment,
                 [&tags](const Tag &tag) {
                     tags.push_back(tag);
                     return true;
                 });
        for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
            if (it->closing) {
                // The closing tag at pos is pushed first, so it sits at the bottom. In
                // "<a><b></a>", walking back from "</a>" pushes a; "<b>" is not on the stack, and
                // "<a>" closes index 0 and is the partner.
                stack.push(it->name);
            } else if (!it->selfClosing && stack.close(it->name)) {
                pos = static_cast<int>(it->pos);
                return true;
            }
        }
    }
    // The text start was reached without a partner.
    return false;
}

PairCache::Key cacheKey(const Buffer &buffer, PairCache::Search search, int pos)
{
    // open, close, the markers and arg keep their defaults, so tag and directive keys differ only
    // by search, pos and any arg set later.
    PairCache::Key key;
    key.buffer = &buffer;
    key.search = search;
    key.pos = pos;
    return key;
}

PairCache::Key parenKey(const Comments &cm, const Buffer &buffer, PairCache::Search search, int pos,
                        char16_t open, char16_t close)
{
    PairCache::Key key = cacheKey(buffer, search, pos);
    key.open = open;
    key.close = close;
    key.lineComment = cm.line;
    key.blockBeg = cm.blockBeg;
    key.blockEnd = cm.blockEnd;
    // The block-comment flag of the start line sets the state the search begins in.
    key.arg = static_cast<int>(buffer.lineFlags(buffer.positionToLine(pos)) & InBlockComment);
    return key;
}

} // namespace

bool lastDirectiveBackward()
{
    return directiveBackward.load(std::memory_order_relaxed);
}

void setLastDirectiveBackward(bool backward)
{
    directiveBackward.store(backward, std::memory_order_relaxed);
}

DirectiveDirection lastDirectiveDirection()
{
    // Turns the shared flag into the enum.
    return lastDirectiveBackward() ? DirectiveDirection::Backward : DirectiveDirection::Forward;
}

void setLastDirectiveDirection(DirectiveDirection direction)
{
    setLastDirectiveBackward(direction == DirectiveDirection::Backward);
}

bool isOpenBracket(QChar c, QChar *close)
{
    // close may be null when only the test is wanted.
    for (const auto &pair : bracketPairs) {
        if (c.unicode() == pair[0]) {
            if (close)
                *close = QChar(pair[1]);
            return true;
        }
    }
    return false;
}

bool isCloseBracket(QChar c, QChar *open)
{
    for (const auto &pair : bracketPairs) {
        if (c.unicode() == pair[1]) {
            if (open)
                *open = QChar(pair[0]);
            return true;
        }
    }
    return false;
}

int findOpenParen(const TypeSettings *settings, const Buffer &buffer, int pos, QChar close, QChar open, int reach)
{
    // pos may equal the text length here, unlike in the forward searches.
    if (pos < 0 || pos > buffer.size())
        return -1;
    const Comments cm(settings);
    PairCache::Key key = parenKey(cm, buffer, PairCache::Search::OpenParen, pos, open.unicode(), close.unicode());
    // The reach goes above the low 8 bits that hold the start-line flag, and a negative reach
    // counts as 0. For example, with the flag clear and reach 3000, arg is 3000 * 256 = 768000.
    key.arg |= int64_t(std::max(reach, 0)) << 8;
    int result = -1;
    if (PairCache::instance().find(key, result))
        return result;
    int lowestLine = 0;
    result = findOpenParenUncached(cm, buffer, pos, close.unicode(), open.unicode(), lowestLine, reach);
    // The range lowestLine..start line covers every block-comment flag the search read.
    PairCache::instance().store(key, result, lowestLine, buffer.positionToLine(pos));
    return result;
}

int findCloseParen(const TypeSettings *settings, const Buffer &buffer, int pos, QChar open, QChar close, int reach)
{
    if (pos < 0 || pos >= buffer.size())
        return -1;
    const Comments cm(settings);
    PairCache::Key key = parenKey(cm, buffer, PairCache::Search::CloseParen, pos, open.unicode(), close.unicode());
    key.arg |= int64_t(std::max(reach, 0)) << 8;
    int result = -1;
    if (PairCache::instance().find(key, result))
        return result;
    result = findCloseParenUncached(cm, buffer, pos, open.unicode(), close.unicode(), reach);
    // No flag range is stored: the forward search reads only the start line's flag, and that is
    // already in the key's arg.
    PairCache::instance().store(key, result);
    return result;
}

int findDirectivePartner(const Buffer &buffer, int pos, int line, bool backward)
{
    PairCache::Key key = cacheKey(buffer, PairCache::Search::Directive, pos);
    key.arg = static_cast<int64_t>(line) * 2 + (backward ? 1 : 0);
    int result = pos;
    if (PairCache::instance().find(key, result))
        return result;
    result = findDirectivePartnerUncached(buffer, pos, line, backward);
    PairCache::instance().store(key, result);
    return result;
}

bool findCloseTag(const Buffer &buffer, int &pos)
{
    if (pos < 0 || pos >= buffer.size())
        return false;
    const PairCache::Key key = cacheKey(buffer, PairCache::Search::CloseTag, pos);
    int result = -1;
    if (!PairCache::instance().find(key, result)) {
        int p = pos;
        // A copy is passed so that pos changes only on success. A miss is stored as -1, so it is
        // cached too.
        result = findCloseTagUncached(buffer, p) ? p : -1;
        PairCache::instance().store(key, result);
    }
    if (result < 0)
        return false;
    pos = result;
    return true;
}

bool findOpenTag(const Buffer &buffer, int &pos)
{
    if (pos < 0 || pos >= buffer.size())
        return false;
    const PairCache::Key key = cacheKey(buffer, PairCache::Search::OpenTag, pos);
    int result = -1;
    if (!PairCache::instance().find(key, result)) {
        int p = pos;
        int lowestLine = 0;
        result = findOpenTagUncached(buffer, p, lowestLine) ? p : -1;
        // The backward tag search reads each visited line's flag, so that range is stored for
        // fingerprinting.
        PairCache::instance().store(key, result, lowestLine, buffer.positionToLine(pos));
    }
    if (result < 0)
        return false;
    pos = result;
    return true;
}

int findMatchingPair(const TypeSettings *settings, const Buffer &buffer, int pos, bool &isDirective)
{
    isDirective = false;
    // An out-of-range pos comes back unchanged, which means no partner.
    if (pos < 0 || pos >= buffer.size())
        return pos;
    const TextReader r(buffer);
    const int line = buffer.positionToLine(pos);
    const int64_t lineStart = buffer.lineStartPosition(line);
    const char16_t c = r.at(pos);

    // '#' only counts as a directive when nothing but spaces come before it on its line.
    if (c == u'#' && buffer.isSpaces(lineStart, pos)) {
        const Directive d = directiveAt(r, pos + 1);
        if (d != Directive::None) {
            isDirective = true;
            bool backward = lastDirectiveBackward();
            // #if forms and #region jump forward, #endif and #endregion jump backward. #else and
            // #elif keep the last direction, so pressing again on an #else reached from #if goes
            // on forward.
            if (d == Directive::Open || d == Directive::Close) {
                backward = d == Directive::Close;
                setLastDirectiveBackward(backward);
            }
            return findDirectivePartner(buffer, pos, line, backward);
        }
    }

    int from = pos;
    if (c == u'<') {
        int p = pos;
        const TagKind kind = tagKindAt(r, pos);
        if (kind == TagKind::Open && findCloseTag(buffer, p))
            return p;
        if (kind == TagKind::Close && findOpenTag(buffer, p))
            return p;
        from = p;
    }

    // Otherwise the first bracket from here to the line end is matched. In "f(x)" with pos on 'f',
    // the '(' at 1 is found and its partner 3 returned.
    const int64_t lineEnd = r.lineBreakFrom(from, r.length());
    for (int64_t p = from; p < lineEnd; ++p) {
        const QChar u(r.at(p));
        QChar partner;
        int result = -1;
        if (isOpenBracket(u, &partner))
            result = findCloseParen(settings, buffer, static_cast<int>(p), u, partner);
        else if (isCloseBracket(u, &partner))
            result = findOpenParen(settings, buffer, static_cast<int>(p), u, partner);
        else
            continue;
        // Only the first bracket on the line is tried; without a partner, pos comes back.
        return result >= 0 ? result : pos;
    }
    return pos;
}

ParenPair findParenPair(const TypeSettings *settings, const Buffer &buffer, int pos, bool htmlView, int reach)
{
    ParenPair pair;
    if (pos < 0 || pos >= buffer.size())
        return pair;
    const TextReader r(buffer);
    const char16_t c = r.at(pos);
    const int line = buffer.positionToLine(pos);
    const bool directive = c == u'#' && buffer.isSpaces(buffer.lineStartPosition(line), pos);
    // Tags are only looked at in an HTML view, and only a '<' followed by a letter, or by "/" and
    // a letter, counts.
    const bool tag = htmlView && c == u'<' && (isAsciiLetter(r.at(pos + 1)) || (r.at(pos + 1) == u'/' && isAsciiLetter(r.at(pos + 2))));
    if (directive || tag) {
        bool isDirective = false;
        const int partner = findMatchingPair(settings, buffer, pos, isDirective);
        // findMatchingPair returns pos for no partner, so the pair is then left empty.
        if (partner != pos) {
            pair.matchPos = pos;
            pair.parenPos = partner;
        }
        return pair;
    }

    static const char16_t opens[] = u"([{";
    static const char16_t closes[] = u")]}";
    // Only the ASCII brackets are paired here, unlike findMatchingPair, which uses the whole
    // table.
    for (int k = 0; k < 3; ++k) {
        if (c == opens[k]) {
            pair.matchPos = pos;
            pair.parenPos = findCloseParen(settings, buffer, pos, opens[k], closes[k], reach);
        } else if (c == closes[k]) {
            pair.parenPos = pos;
            pair.matchPos = findOpenParen(settings, buffer, pos, closes[k], opens[k], reach);
        } else {
            continue;
        }
        // Either side beyond reach yields an empty pair.
        if (pair.matchPos == PairBeyondReach || pair.parenPos == PairBeyondReach)
            return ParenPair();
        // A pair of braces counts as unmatched when the two lines' leading blanks differ in count
        // or in text. "    {" against "  }" gives 4 against 2, so it is unmatched; a tab against
        // four spaces differs in text.
        if (c == u'{' || c == u'}') {
            pair.unmatched = !pair.isComplete();
            if (!pair.unmatched) {
                const int a = buffer.positionToLine(pair.matchPos);
                const int b = buffer.positionToLine(pair.parenPos);
                const int64_t sa = buffer.lineStartPosition(a);
                const int64_t sb = buffer.lineStartPosition(b);
                const int64_t na = r.findIf(sa, nextLineStart(buffer, a), [](char16_t u) { return !isBlank(u); }) - sa;
                const int64_t nb = r.findIf(sb, nextLineStart(buffer, b), [](char16_t u) { return !isBlank(u); }) - sb;
                pair.unmatched = na != nb || getText(buffer, sa, na) != getText(buffer, sb, nb);
            }
        }
        break;
    }
    return pair;
}
