/*
 * Turns the lines of a Buffer into HTML one line at a time. MarkdownConverter reads each line with
 * its break and picks its block kind: code, heading, list item, rule, underlined heading, quote or
 * paragraph text. It keeps the open lists, blockquote, code block and pending paragraph from line
 * to line. Text inside a block goes through InlineConverter, which copies plain runs and converts
 * emphasis, code spans, links, images and autolinks. InlineConverter finds each closing marker
 * with one NextFinder per needle, and each finder reuses its earlier searches as positions grow.
 */
#include "Markdown.h"

#include <algorithm>
#include <vector>

#include "Buffer.h"
#include "TextReader.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Copies s into out in runs between the characters &, <, > and ", and each of those becomes its
// entity; a run is flushed when one of them is met and once more at the end.
void appendEscaped(QString &out, QStringView s)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const char *entity = nullptr;
        switch (c) {
        case u'&': entity = "&amp;"; break;
        case u'<': entity = "&lt;"; break;
        case u'>': entity = "&gt;"; break;
        case u'"': entity = "&quot;"; break;
        default: continue;
        }
        out += s.sliced(run, i - run);
        out += QLatin1StringView(entity);
        run = i + 1;
    }
    out += s.sliced(run);
}

// The next occurrence of a needle in one line. The converter asks from positions that only grow, so a found
// place is reused until the position passes it, and a failed search is not repeated further on: a line full of
// openers without closers stays linear.
class NextFinder
{
public:
    NextFinder(QStringView text, QStringView needle)
        : m_text(text)
        , m_needle(needle)
    {
    }

    // A new search is made only when none was made yet, when p lies before the last search's
    // start, or when p has passed the place found. Otherwise the stored result still holds for p:
    // either a place at or after p, or a failed search that already covered everything from p on.
    // Example: needle "*" in "a*b*": from(0) finds 1, from(1) reuses 1, and from(2) searches again
    // and finds 3.
    qsizetype from(qsizetype p)
    {
        if (m_searchedFrom < 0 || p < m_searchedFrom || (m_found >= 0 && p > m_found)) {
            // A start beyond the end counts as not found.
            m_found = p <= m_text.size() ? m_text.indexOf(m_needle, p) : -1;
            m_searchedFrom = p;
        }
        return m_found;
    }

private:
    QStringView m_text;
    QStringView m_needle;
    // Where the last search started, -1 before any; m_found is its result, -1 when it failed.
    qsizetype m_searchedFrom = -1;
    qsizetype m_found = -1;
};

// "=(\d+)x(\d+)" exactly.
bool imageSize(QStringView piece, QStringView &width, QStringView &height)
{
    // The shortest match is "=1x1". Example: "=640x480" gives width "640" and height "480".
    if (piece.size() < 4 || piece[0] != u'=')
        return false;
    qsizetype i = 1;
    while (i < piece.size() && isDigit(piece[i]))
        ++i;
    if (i == 1 || i >= piece.size() || piece[i] != u'x')
        return false;
    const qsizetype x = i++;
    while (i < piece.size() && isDigit(piece[i]))
        ++i;
    // Characters after the second number, or no digits after the 'x', fail the match.
    if (i != piece.size() || i == x + 1)
        return false;
    width = piece.sliced(1, x - 1);
    height = piece.sliced(x + 1);
    return true;
}

class InlineConverter
{
public:
    // One NextFinder per closing needle, all over the same line, so that each keeps its own
    // growing search position.
    InlineConverter(QString &out, QStringView text)
        : m_out(out)
        , m_s(text)
        , m_strong(text, u"**")
        , m_star(text, u"*")
        , m_bracket(text, u"](")
        , m_paren(text, u")")
        , m_angle(text, u">")
        , m_tick(text, u"`")
    {
    }

    // breakAt: where two spaces before the line break stand, else -1.
    void run(qsizetype breakAt)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        qsizetype i = 0;
        while (i < n) {
            // At the break position the two trailing spaces are dropped and "<br />" ends the
            // line.
            if (i == breakAt) {
                m_out += QLatin1StringView("<br />");
                return;
            }
            qsizetype plain = i;
            // Plain text is copied unescaped, up to the next character that may start a marker or
            // up to the break.
            while (plain < n && !isMarker(s[plain].unicode()) && plain != breakAt)
                ++plain;
            if (plain > i) {
                m_out += s.sliced(i, plain - i);
                i = plain;
                continue;
            }
            // A marker that opens nothing is copied as one character, so i always grows.
            i = marker(i);
        }
    }

private:
    static bool isMarker(char16_t c)
    {
        return c == u'\\' || c == u'!' || c == u'*' || c == u'<' || c == u'[' || c == u'`';
    }

    // Converts what starts with the marker at i; the position after it.
    qsizetype marker(qsizetype i)
    {
        const QStringView s = m_s;
        const qsizetype n = s.size();
        const char16_t c = s[i].unicode();
        switch (c) {
        // The character after a backslash is copied as it is; a backslash at the end of the line
        // falls through and is copied itself.
        case u'\\':
            if (i + 1 < n) {
                m_out += s[i + 1];
                return i + 2;
            }
            break;
        case u'!':
            // alt is the text between "![" and "](", and the target is what lies between "](" and
            // the next ')'.
            if (i + 1 < n && s[i + 1] == u'[') {
                const auto [mid, close] = linkEnds(i + 2);
                if (close >= 0) {
                    image(s.sliced(i + 2, mid - i - 2), s.sliced(mid + 2, close - mid - 2));
                    return close + 1;
                }
            }
            break;
        case u'*':
            // A strong span needs at least one character inside, because the closing "**" is
            // looked for from i + 3, so "****" is no strong span. Example: in "**a**" the close is
            // found at 3, giving <strong>a</strong>, and conversion goes on at 5.
            if (i + 1 < n && s[i + 1] == u'*') {
                const qsizetype close = m_strong.from(i + 3);
                if (close >= 0) {
                    m_out += QLatin1StringView("<strong>");
                    // The content is copied without further inline conversion.
                    m_out += s.sliced(i + 2, close - i - 2);
                    m_out += QLatin1StringView("</strong>");
                    return close + 2;
                }
            }
            // With no strong close, one '*' pair gives emphasis, again with at least one character
            // inside.
            if (const qsizetype close = m_star.from(i + 2); close >= 0) {
                m_out += QLatin1StringView("<em>");
                m_out += s.sliced(i + 1, close - i - 1);
                m_out += QLatin1StringView("</em>");
                return close + 1;
            }
            break;
        case u'<':
            if (s.sliced(i + 1).startsWith(u"http://")) {
                if (const qsizetype close = m_angle.from(i + 1); close >= 0) {
                    const QStringView url = s.sliced(i + 1, close - i - 1);
                    m_out += QLatin1StringView("<a href=\"");
                    m_out += url;
                    m_out += QLatin1StringView("\">");
                    m_out += url;
                    m_out += QLatin1StringView("</a>");
                    return close + 1;
                }
            }
            break;
        case u'[': {
            const auto [mid, close] = linkEnds(i + 1);
            if (close >= 0) {
                link(s.sliced(i + 1, mid - i - 1), s.sliced(mid + 2, close - mid - 2));
                return close + 1;
            }
            break;
        }
        case u'`':
            // A code span's content is escaped, so any markup in it shows as text.
            if (const qsizetype close = m_tick.from(i + 1); close >= 0) {
                appendEscaped(m_out, s.sliced(i + 1, close - i - 1));
                return close + 1;
            }
            break;
        default:
            break;
        }
        // Every case that converts nothing falls to here.
        m_out += QChar(c);
        return i + 1;
    }

    // For "text](target)" from `from`: where "](" and the closing ')' stand; close is -1 when it does not close.
    std::pair<qsizetype, qsizetype> linkEnds(qsizetype from)
    {
        // The ')' is looked for only after "](", so a ')' in the text part does not close the
        // link.
        const qsizetype mid = m_bracket.from(from);
        return {mid, mid >= 0 ? m_paren.from(mid + 2) : -1};
    }

    void image(QStringView alt, QStringView target)
    {
        // The target splits at whitespace. The first piece is the source, a later quoted piece is
        // the title and a later "=WxH" piece is the size; any other piece is left out. Example:
        // ![logo](a.png "Logo" =32x16) gives <img src="a.png" alt="logo" title="Logo" width=32
        // height=16 />.
        std::vector<QStringView> pieces;
        qsizetype k = 0;
        while (k < target.size()) {
            while (k < target.size() && target[k].isSpace())
                ++k;
            const qsizetype start = k;
            while (k < target.size() && !target[k].isSpace())
                ++k;
            if (k > start)
                pieces.push_back(target.sliced(start, k - start));
        }
        m_out += QLatin1StringView("<img src=\"");
        if (!pieces.empty())
            m_out += pieces.front();
        m_out += QLatin1StringView("\" ");
        if (!alt.isEmpty()) {
            m_out += QLatin1StringView("alt=\"");
            m_out += alt;
            m_out += QLatin1StringView("\" ");
        }
        for (size_t p = 1; p < pieces.size(); ++p) {
            const QStringView piece = pieces[p];
            QStringView width;
            QStringView height;
            // Because pieces split at whitespace, a title is recognised only when it has no
            // blanks.
            if (piece.size() > 2 && piece.front() == u'"' && piece.back() == u'"') {
                m_out += QLatin1StringView("title=\"");
                m_out += piece.sliced(1, piece.size() - 2);
                m_out += QLatin1StringView("\" ");
            } else if (imageSize(piece, width, height)) {
                m_out += QLatin1StringView("width=");
                m_out += width;
                m_out += QLatin1StringView(" height=");
                m_out += height;
                m_out += QLatin1Char(' ');
            }
        }
        m_out += QLatin1StringView("/>");
    }

    void link(QStringView text, QStringView target)
    {
        const qsizetype space = target.indexOf(u" \"");
        m_out += QLatin1StringView("<a href=\"");
        // A title needs " \"" after at least one character of href and a closing quote. size >=
        // space + 3 keeps the quote that opens the title apart from the one that ends it. Example:
        // target / "Start" gives href "/" and title "Start"; a bare / " stays one href.
        if (space > 0 && target.endsWith(u'"') && target.size() >= space + 3) {
            m_out += target.first(space);
            m_out += QLatin1StringView("\" title=\"");
            m_out += target.sliced(space + 2, target.size() - space - 3);
        } else {
            m_out += target;
        }
        m_out += QLatin1StringView("\">");
        m_out += text;
        m_out += QLatin1StringView("</a>");
    }

    QString &m_out;
    QStringView m_s;
    NextFinder m_strong;
    NextFinder m_star;
    NextFinder m_bracket;
    NextFinder m_paren;
    NextFinder m_angle;
    NextFinder m_tick;
};

class MarkdownConverter
{
public:
    explicit MarkdownConverter(const Buffer &buffer)
        : m_buffer(buffer)
        , m_reader(buffer)
    {
    }

    QString run()
    {
        // Reserves about one and a half times the text's length, at most 1 << 29 units.
        m_out.reserve(static_cast<qsizetype>(std::min<int64_t>(m_reader.length() + m_reader.length() / 2, 1 << 29)));
        const int lines = m_buffer.lineCount();
        for (int line = 0; line < lines; ++line) {
            readLine(line, m_line, m_textLength);
            const QStringView text = QStringView(m_line).first(m_textLength);
            const QStringView brk = QStringView(m_line).sliced(m_textLength);
            // An empty line with a break emits nothing. It stops a list item from being continued
            // and makes the next text line open a paragraph. An empty last line, which has no
            // break, changes nothing.
            if (text.isEmpty()) {
                if (!brk.isEmpty()) {
                    m_paragraph = true;
                    m_itemEnd = -1;
                }
                continue;
            }
            qsizetype spaces = 0;
            while (spaces < text.size() && text[spaces] == u' ')
                ++spaces;
            // A tab first, or more than three leading spaces, makes a code line. The leading
            // spaces are dropped and the rest is escaped, while a leading tab stays. The line's
            // break is kept inside the <pre>, so code lines stay apart.
            if (text[0] == u'\t' || spaces > 3) {
                closeBlockquote();
                if (!m_inCode) {
                    closeLists();
                    m_out += QLatin1StringView("<pre><code>");
                    m_inCode = true;
                }
                appendEscaped(m_out, text.sliced(spaces));
                m_out += brk;
                continue;
            }
            // Any other non-empty line ends a code block.
            closeCode();
            // A '#' after the leading spaces makes a heading and a list marker makes an item. Any
            // other line may take the next line as its underline, so textLine returns the last
            // line it used and the loop goes on after it.
            if (spaces < text.size() && text[spaces] == u'#')
                heading(text, brk, spaces);
            else if (const qsizetype marker = listMarker(text, spaces))
                listItem(text, brk, spaces, marker);
            else
                line = textLine(line, text, brk, spaces);
        }
        closeLists();
        closeBlockquote();
        closeCode();
        return std::move(m_out);
    }

private:
    // One open list: its kind, set by its first item, and the indent of that item's marker.
    struct List
    {
        bool ordered;
        qsizetype indent;
    };

    // The line's text and its break into out; textLength: where the break starts.
    void readLine(int line, QString &out, qsizetype &textLength) const
    {
        // A line spans from its start to the next line's start, or to the end of the text for the
        // last line, so out holds the break too; trailing \n and \r are then counted off. Example:
        // "ab\r\n" gives out of size 4 and textLength 2.
        const int64_t start = m_buffer.lineStartPosition(line);
        const int64_t next = line + 1 < m_buffer.lineCount() ? m_buffer.lineStartPosition(line + 1) : m_reader.length();
        // A negative span is read as empty.
        const int64_t n = std::max<int64_t>(next - start, 0);
        out.resize(static_cast<qsizetype>(n));
        if (n > 0)
            m_reader.copy(start, n, reinterpret_cast<char16_t *>(out.data()));
        qsizetype end = out.size();
        while (end > 0 && (out[end - 1] == u'\n' || out[end - 1] == u'\r'))
            --end;
        textLength = end;
    }

    void heading(QStringView text, QStringView brk, qsizetype p)
    {
        qsizetype run = p;
        while (run < text.size() && text[run] == u'#')
            ++run;
        // The count of '#'s is capped at 64 before it becomes an int.
        const int n = int(std::min<qsizetype>(run - p, 64));
        closeBlockquote();
        closeLists();
        // A line of only '#'s becomes a heading that shows "#", at level n - 1 kept within 1 to 6:
        // "###" gives <h2>#</h2>, and "#" and "##" give <h1>. It ends with "\n" instead of the
        // line's own break.
        if (run == text.size()) {
            const QString level = QString::number(std::clamp(n - 1, 1, 6));
            m_out += QLatin1StringView("<h") + level + QLatin1StringView(">#</h") + level + QLatin1StringView(">\n");
            return;
        }
        qsizetype end = text.size();
        // Closing '#'s are dropped, but the space after the opening ones stays. Example: "## Title
        // ##" gives <h2> Title </h2>, and seven or more '#'s still give <h6>.
        while (end > run && text[end - 1] == u'#')
            --end;
        const QString level = QString::number(std::clamp(n, 1, 6));
        m_out += QLatin1StringView("<h") + level + QLatin1Char('>');
        InlineConverter(m_out, text.sliced(run, end - run)).run(-1);
        m_out += QLatin1StringView("</h") + level + QLatin1Char('>');
        m_out += brk;
    }

    // The length of a list marker at p ("* ", "+ ", "- " or digits and "."), 0 when there is none.
    static qsizetype listMarker(QStringView text, qsizetype p)
    {
        // A marker needs a character after it. Example: "- a" gives 2, and "12. a" gives 3 (the
        // digits and the dot), so an ordered item's text starts with its space.
        if (p + 1 >= text.size())
            return 0;
        const QChar c = text[p];
        if ((c == u'*' || c == u'+' || c == u'-') && text[p + 1] == u' ')
            return 2;
        qsizetype q = p;
        while (q < text.size() && isDigit(text[q]))
            ++q;
        if (q > p && q + 1 < text.size() && text[q] == u'.' && text[q + 1] == u' ')
            return q + 1 - p;
        return 0;
    }

    void listItem(QStringView text, QStringView brk, qsizetype indent, qsizetype marker)
    {
        closeBlockquote();
        // Lists deeper than the item close first. Example: with lists at indents 0 and 4 open, an
        // item at 2 closes the list at 4 and then opens a new list at 2, since 0 < 2.
        if (!m_lists.empty() && m_lists.back().indent >= indent) {
            while (!m_lists.empty() && m_lists.back().indent > indent)
                closeList();
        }
        // A list opens for a deeper item, and for one less indented than every open list.
        if (m_lists.empty() || m_lists.back().indent < indent) {
            // The list's kind comes from the item that opens it.
            const bool ordered = isDigit(text[indent]);
            m_lists.push_back({ordered, indent});
            m_out += ordered ? QLatin1StringView("<ol>\n") : QLatin1StringView("<ul>\n");
        }
        m_out += QLatin1StringView("<li>");
        convertWithBreaks(text.sliced(indent + marker), brk);
        // m_itemEnd marks where "</li>" starts, so that a following plain line can take it off and
        // continue the item.
        m_itemEnd = m_out.size();
        m_out += QLatin1StringView("</li>");
        m_out += brk;
        // An item clears the pending paragraph, so no <p> opens again until a blank line.
        m_paragraph = false;
    }

    // Headings by underline, rules, quotes and paragraph text; the last line used (an underline is used too).
    int textLine(int line, QStringView text, QStringView brk, qsizetype p)
    {
        const QStringView rest = text.sliced(p);
        const bool rule = isRule(rest);
        // The next line is read only when this one is not a rule.
        const int underline = rule ? 0 : underlineLevel(line + 1);
        const bool quote = rest.startsWith(u"> ");
        if (!rule && !underline && !quote && m_itemEnd >= 0 && !m_lists.empty()) {
            // A line right under a list item continues the item.
            m_out.remove(m_itemEnd, 5);
            convertWithBreaks(rest, brk);
            m_itemEnd = m_out.size();
            m_out += QLatin1StringView("</li>");
            m_out += brk;
            return line;
        }
        // Any other line ends all lists, and with them any continuation.
        closeLists();
        if (rule) {
            closeBlockquote();
            m_out += QLatin1StringView("<hr />\n");
            return line;
        }
        // The heading text goes in without inline conversion, and the underline line itself adds
        // nothing, since returning line + 1 makes the caller skip it. Example: "Title" over "==="
        // gives <h1>Title</h1>.
        if (underline) {
            closeBlockquote();
            const QLatin1StringView tag = underline == 1 ? QLatin1StringView("h1") : QLatin1StringView("h2");
            m_out += QLatin1Char('<') + tag + QLatin1Char('>');
            m_out += rest;
            m_out += QLatin1StringView("</") + tag + QLatin1Char('>');
            m_out += brk;
            return line + 1;
        }
        QStringView body = rest;
        // A quote line opens the blockquote once. Later lines, quoted or not, stay in it until a
        // heading, list item, rule, underlined heading, code line or the end closes it.
        if (quote) {
            body = rest.sliced(2);
            if (!m_inBlockquote) {
                m_out += QLatin1StringView("<blockquote>\n");
                m_inBlockquote = true;
            }
        }
        // m_paragraph is set at the start and by blank lines, and cleared here and by list items.
        if (m_paragraph) {
            m_out += QLatin1StringView("<p>");
            m_paragraph = false;
        }
        convertWithBreaks(body, brk);
        m_out += brk;
        return line;
    }

    void convertWithBreaks(QStringView part, QStringView brk)
    {
        const qsizetype n = part.size();
        // Two spaces that end a line with a break become "<br />", and breakAt n - 2 drops them.
        // Example: "a  " with "\n" gives "a<br />". The last line of the text has no break and
        // never gets one.
        const bool breakHere = !brk.isEmpty() && n >= 2 && part[n - 1] == u' ' && part[n - 2] == u' ';
        InlineConverter(m_out, part).run(breakHere ? n - 2 : -1);
    }

    // Only spaces and at least three of '*', '-' and '_'.
    static bool isRule(QStringView s)
    {
        // Marks of the three kinds count together, so "*-_" and "_ _ _" are rules while "**" and
        // an empty line are not.
        int marks = 0;
        for (QChar c : s) {
            if (c == u'*' || c == u'-' || c == u'_')
                ++marks;
            else if (c != u' ')
                return false;
        }
        return marks >= 3;
    }

    // 1 when the line is an '=' underline, 2 for a '-' one, else 0. An underline has at least one mark.
    int underlineLevel(int line)
    {
        if (line >= m_buffer.lineCount())
            return 0;
        // The next line goes into its own buffer so that the current line's views into m_line stay
        // valid.
        readLine(line, m_next, m_nextLength);
        const QStringView s = QStringView(m_next).first(m_nextLength);
        qsizetype i = 0;
        while (i < s.size() && s[i] == u' ')
            ++i;
        // A line of only spaces is no underline. Any character other than the one mark, spaces
        // after the marks included, also makes it none. Example: "===" gives 1 and "- x" gives 0.
        if (i == s.size())
            return 0;
        const QChar mark = s[i];
        if (mark != u'=' && mark != u'-')
            return 0;
        for (; i < s.size(); ++i) {
            if (s[i] != mark)
                return 0;
        }
        return mark == u'=' ? 1 : 2;
    }

    void closeList()
    {
        m_out += m_lists.back().ordered ? QLatin1StringView("</ol>\n") : QLatin1StringView("</ul>\n");
        m_lists.pop_back();
    }

    void closeLists()
    {
        while (!m_lists.empty())
            closeList();
        // Clearing m_itemEnd keeps a later line from continuing an item of a closed list.
        m_itemEnd = -1;
    }

    void closeBlockquote()
    {
        if (m_inBlockquote) {
            m_out += QLatin1StringView("</blockquote>\n");
            m_inBlockquote = false;
        }
    }

    void closeCode()
    {
        if (m_inCode) {
            m_out += QLatin1StringView("</code></pre>\n");
            m_inCode = false;
        }
    }

    const Buffer &m_buffer;
    TextReader m_reader;
    QString m_out;
    // Line buffers reused across lines: the current line and, for the underline test, the next
    // one. Each length is where that line's break starts.
    QString m_line;
    qsizetype m_textLength = 0;
    QString m_next;
    qsizetype m_nextLength = 0;
    // True when the next text line opens "<p>": at the start and after a blank line.
    bool m_paragraph = true;
    bool m_inCode = false;
    bool m_inBlockquote = false;
    std::vector<List> m_lists;
    // The position in m_out of the last item's "</li>" while a plain line may still continue that
    // item, else -1.
    qsizetype m_itemEnd = -1;
};

} // namespace

QString markdownToHtml(const Buffer &buffer)
{
    return MarkdownConverter(buffer).run();
}
