/*
 * Expands an HTML abbreviation into text. In the abbreviation, '>' opens a level inside the last
 * sibling, '+' joins siblings, parentheses make groups, and each sibling is
 * name#id.class*count{text}[attributes]; there are also a few whole-level and whole-document
 * templates. AbbreviationExpander::expand builds one Expansion per call, which matches brackets,
 * parses the text with a work list into a tree of nodes held in flat vectors, measures every node
 * from the leaves up, and only then renders. The measure gives the exact output size, the cursor
 * line and column, and the copy count, so a result that is too large is refused before any text is
 * built. Each step reads what the step before left: m_match, then the node tree, then each node's
 * size, shown and block.
 */
#include "AbbreviationExpander.h"

#include <algorithm>
#include <vector>

namespace {

// Only '0' to '9', so the count parser can take each digit as its code minus '0'.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Names that, as a parent's first child, keep that parent inline rather than a block; compared in
// lower case, so "SPAN" counts too.
bool isInlineName(const QString &name)
{
    static const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("i"),
                                      QStringLiteral("u"), QStringLiteral("font"), QStringLiteral("span")};
    return names.contains(name.toLower());
}

// The index of the open bracket that matches the close bracket ending text; -1 when none.
qsizetype matchingOpen(const QString &text, QChar open, QChar close)
{
    // Walks back from the end, counting only this bracket kind: in "a{x{y}}" the two closes raise
    // the depth to 2, and the opens at 3 and 1 bring it back down, giving 1. Callers check that
    // text ends with close.
    int depth = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == close)
            ++depth;
        else if (text.at(i) == open && --depth == 0)
            return i;
    }
    return -1;
}

QString quotedValue(QString value)
{
    // An empty value, a lone quote or two quotes all give a pair of quotes; otherwise a missing
    // quote is added at either end, so abc and "abc both become "abc".
    if (value.isEmpty() || value == QLatin1String("\"") || value == QLatin1String("\"\""))
        return QStringLiteral("\"\"");
    if (!value.startsWith(QLatin1Char('"')))
        value.prepend(QLatin1Char('"'));
    if (value.size() < 2 || !value.endsWith(QLatin1Char('"')))
        value.append(QLatin1Char('"'));
    return value;
}

QString attributeList(const QString &list)
{
    QString out;
    // Items are split at spaces, so a value cannot hold one: "href=x title" gives ` href="x"
    // title=""`, a bare name getting an empty value.
    const QStringList items = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            out += QLatin1Char(' ') + item + QStringLiteral("=\"\"");
        else
            out += QLatin1Char(' ') + item.left(eq) + QLatin1Char('=') + quotedValue(item.mid(eq + 1));
    }
    return out;
}

// " id=..." and " class=..." for the parts after the name: a run of one kind shares one attribute.
QString idClassAttributes(const QString &parts)
{
    // parts starts at a '#' or '.', or is empty and gives nothing: ".x.y#z" gives ` class="x y"
    // id="z"`, while "#a.b#c" gives two id attributes, as only adjacent parts of one kind join.
    QString out;
    QChar kind;
    QString values;
    // kind stays null until the first part is read, so flush writes nothing when parts is empty.
    auto flush = [&] {
        if (!kind.isNull())
            out += (kind == u'#' ? QStringLiteral(" id=\"") : QStringLiteral(" class=\"")) + values
                   + QLatin1Char('"');
    };
    qsizetype i = 0;
    while (i < parts.size()) {
        const QChar k = parts.at(i);
        qsizetype j = i + 1;
        while (j < parts.size() && parts.at(j) != u'#' && parts.at(j) != u'.')
            ++j;
        const QString value = parts.mid(i + 1, j - i - 1);
        if (k == kind) {
            values += QLatin1Char(' ') + value;
        } else {
            flush();
            kind = k;
            values = value;
        }
        i = j;
    }
    flush();
    return out;
}

struct LevelTemplate
{
    const char *abbreviation;
    const char *text;
    int lines;
    int column;
};

const LevelTemplate levelTemplates[] = {
    {"ul+", "<ul>\n\t<li></li>\n</ul>", 1, 5},
    {"ol+", "<ol>\n\t<li></li>\n</ol>", 1, 5},
    {"dl+", "<dl>\n\t<dt></dt>\n\t<dd></dd>\n</dl>", 1, 5},
    {"table+", "<table>\n\t<tr>\n\t\t<td></td>\n\t</tr>\n</table>", 2, 6},
};

// The whole-document template an abbreviation names; empty when it names none.
QString documentTemplate(QStringView text, const QString &localeName)
{
    // Only the exact names html:5, html:4s and html:4t match; the two HTML 4 forms differ only in
    // doctype and share the http-equiv meta, while html:5 uses a charset meta.
    const bool five = text == QLatin1String("html:5");
    const bool strict = text == QLatin1String("html:4s");
    if (!five && !strict && text != QLatin1String("html:4t"))
        return QString();
    const QString rest =
        QStringLiteral("\n<html lang=\"") + ZenCoding::htmlLang(localeName) + QStringLiteral("\">\n<head>\n\t");
    const QString tail = QStringLiteral("\n\t<title></title>\n</head>\n<body>\n\t\n</body>\n</html>");
    const QString http = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
    if (five)
        return QStringLiteral("<!DOCTYPE HTML>") + rest + QStringLiteral("<meta charset=\"UTF-8\">") + tail;
    if (strict)
        return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                              "\"http://www.w3.org/TR/html4/strict.dtd\">")
               + rest + http + tail;
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                          "\"http://www.w3.org/TR/html4/loose.dtd\">")
           + rest + http + tail;
}

// Sizes held just above the bound once they pass it, so that no sum or product overflows.
constexpr int64_t SizeCap = int64_t(ZenCoding::MaxText) + 1;

// With both arguments at most SizeCap, the sum cannot overflow int64, and it is clamped back to
// SizeCap.
int64_t sizeSum(int64_t a, int64_t b)
{
    return std::min(a + b, SizeCap);
}

int64_t sizeProduct(int64_t a, int64_t b)
{
    // When b <= SizeCap / a the product is at most SizeCap; otherwise SizeCap is returned without
    // multiplying, so nothing overflows. A zero a gives 0.
    return (a == 0 || b <= SizeCap / a) ? std::min(a * b, SizeCap) : SizeCap;
}

// The units of 1, 2, ..., n written in decimal.
int64_t digitsUpTo(int64_t n)
{
    // Counts one block of numbers per digit length: n = 12 gives 9 one-digit numbers plus 3
    // two-digit ones, 9 + 6 = 15, the length of "123456789101112". n <= 0 gives 0.
    int64_t total = 0;
    int64_t low = 1;
    for (int digits = 1; low <= n; ++digits, low *= 10)
        total += (std::min(n, low * 10 - 1) - low + 1) * digits;
    return total;
}

// The size of an expansion before line breaks get the line's indent: units other than line breaks, line breaks,
// and the TABs that nested blocks put after them.
struct Measure
{
    int32_t units = 0;
    int32_t lineBreaks = 0;
    int32_t tabs = 0;

    // Tabs are left out, since they only ever come after line breaks.
    bool empty() const { return units == 0 && lineBreaks == 0; }
    void add(int64_t moreUnits, int64_t moreLineBreaks, int64_t moreTabs)
    {
        // Each field is clamped at SizeCap through sizeSum, so it fits int32 and stays above
        // MaxText once it has passed it.
        units = int32_t(sizeSum(units, moreUnits));
        lineBreaks = int32_t(sizeSum(lineBreaks, moreLineBreaks));
        tabs = int32_t(sizeSum(tabs, moreTabs));
    }
    void add(const Measure &m) { add(m.units, m.lineBreaks, m.tabs); }
};

// An HTML abbreviation expanded in three passes, none of them recursive and none copying text per level: the
// levels, siblings and groups become a tree (a work list of groups still to read); the sizes, cursor and first
// names are worked out from the leaves up, so that what is too large is refused before anything is written;
// then the text is written once, each copy of a repeated element read again from the tree.
class Expansion
{
public:
    using Refusal = ZenCoding::Refusal;

    // Keeps references to text and localeName, so the Expansion must not outlive them;
    // AbbreviationExpander::expand uses it only as a temporary.
    Expansion(const QString &text, const QString &localeName)
        : m_text(text)
        , m_localeName(localeName)
    {
    }

    // Every line break of the result is lineBreak, then indent, then the TABs of the blocks it stands in.
    QString expand(const QString &lineBreak, const QString &indent, int &lines, int &column, Refusal &refused)
    {
        // Outputs are reset first, so every early return leaves lines and column at 0.
        lines = 0;
        column = 0;
        refused = Refusal::None;
        // The length check comes before any parsing, bounding the vectors and stacks that follow.
        if (m_text.size() > ZenCoding::MaxAbbreviation) {
            refused = Refusal::TooLarge;
            return QString();
        }
        // m_match must be filled before parse, as splitOutside and isGroup read it.
        matchBrackets();
        const int root = parse();
        // measure runs only on a complete tree; after a refusal from parse the nodes are left
        // part-built.
        if (m_refusal == Refusal::None && root >= 0)
            measure(root);
        if (m_refusal != Refusal::None) {
            refused = m_refusal;
            return QString();
        }
        // An abbreviation with nothing to write, such as "" or "+", gives an empty result with no
        // refusal.
        if (root < 0 || m_nodes[size_t(root)].size.empty())
            return QString();
        const Node &r = m_nodes[size_t(root)];
        // Each line break is written as lineBreak plus indent plus its TABs, so the length is
        // units + lineBreaks × (lineBreak size + indent size) + tabs. For example, 20 units, 2
        // line breaks and 1 TAB, with "\n" and two spaces of indent, give 20 + 6 + 1 = 27.
        const int64_t total =
            sizeSum(sizeSum(r.size.units, sizeProduct(r.size.lineBreaks, lineBreak.size() + indent.size())),
                    r.size.tabs);
        // Copies are bounded apart from the text size, since render makes tasks for every copy of
        // every element.
        if (r.copies > ZenCoding::MaxCopies || total > ZenCoding::MaxText) {
            refused = Refusal::TooLarge;
            return QString();
        }
        // The cursor comes from the root's measure: line counts line breaks from the start, and on
        // later lines column counts units after the indent, TABs included.
        lines = int(r.line);
        column = int(r.column);
        // render reserves exactly total and asserts that it wrote that much.
        return render(root, lineBreak, indent, total);
    }

private:
    // A stretch of m_pool.
    struct Range
    {
        // Offsets rather than pointers, so a Range stays valid as m_pool grows.
        int from = 0;
        int size = 0;
    };

    // A level or document template.
    struct Literal
    {
        Range text;
        Range name;
        // The cursor place inside text: line breaks before it, then units after the last of them.
        int lines = 0;
        int column = 0;
    };

    // One element as written: its opening tag (the whole element for br, hr and img), its text and its closing tag.
    struct Element
    {
        enum Kind : uint8_t { Normal, Empty, Anchor, Image };
        // Empty is br and hr, Anchor the name "an", Image img; measureElement places the cursor
        // differently for each.
        Kind kind = Normal;
        bool pre = false;
        bool link = false; // an a element: the cursor goes inside its href quotes
        // At least 1; a written count of 0 becomes 1.
        int count = 1;
        Range name;
        Range open;
        Range body;
        Range close;
    };

    struct Node
    {
        // Template: a whole-document template; Append: a level template; Group: a parenthesised
        // abbreviation; Level: two or more siblings; Repeat: one element with its count.
        enum Kind : uint8_t { Template, Append, Group, Level, Repeat };
        Kind kind = Template;
        // Append: the content before the template; Group: its inside; Repeat: the children.
        int child = -1;
        // Group: what follows it on the level; Template and Append: the literal; Repeat: the element.
        int other = -1;
        // Level: its siblings, first to last, in m_siblings.
        int first = 0;
        int count = 0;

        // Worked out from the leaves up.
        Measure size;
        // The cursor place within the node's first copy, relative to the node's own start.
        int64_t line = 0;
        int64_t column = 0;
        int32_t copies = 1; // the largest product of counts down to a leaf
        Range firstName;
        // -1 means nothing is written; -2 stands for the node itself during measureNode until its
        // index is filled in.
        int shown = -1; // the node written for this one: itself, or the one node it only passes on
        // Set on a Repeat whose element puts its inside on lines of its own, with a TAB unless it
        // is pre.
        bool block = false;
    };

    struct Frame
    {
        // A half-open stretch of m_text.
        int from;
        int to;
        // The levels above this text, checked against MaxDepth.
        int depth;
        int group; // the group node this is the inside of; -1 for the whole text
    };

    static bool isOpen(QChar c) { return c == u'(' || c == u'[' || c == u'{'; }
    static bool isClose(QChar c) { return c == u')' || c == u']' || c == u'}'; }

    QStringView view(Range r) const { return QStringView(m_pool).mid(r.from, r.size); }

    // Appends text to m_pool and returns its offset and size.
    Range pooled(QStringView text)
    {
        Range r{int(m_pool.size()), int(text.size())};
        m_pool += text;
        return r;
    }

    // The closing bracket of every opening one (one count for all three kinds, as the levels are split); -1 for
    // those that never close.
    void matchBrackets()
    {
        m_match.assign(size_t(m_text.size()), -1);
        std::vector<int> open;
        // A close with no open left is ignored, and opens still on the stack at the end keep -1;
        // separators starts at 1 for the piece before any separator.
        size_t separators = 1;
        for (int i = 0; i < int(m_text.size()); ++i) {
            const QChar c = m_text.at(i);
            if (c == u'+' || c == u'>' || c == u'(')
                ++separators;
            if (isOpen(c)) {
                open.push_back(i);
            } else if (isClose(c) && !open.empty()) {
                m_match[size_t(open.back())] = i;
                open.pop_back();
            }
        }
        // Every node but a level stands for a sibling or a group; a level joins two siblings at least.
        m_nodes.reserve(std::min(2 * separators, size_t(m_text.size()) + 1));
    }

    // The places of sep in [from, to) outside brackets; a bracket that does not close inside hides the rest.
    void splitOutside(int from, int to, QChar sep, std::vector<Range> &parts) const
    {
        // Splitting "a>b{x>y}>c" on '>' gives "a", "b{x>y}" and "c", as the '>' inside the braces
        // is passed over by jumping to the matching close.
        parts.clear();
        int start = from;
        for (int i = from; i < to; ++i) {
            const QChar c = m_text.at(i);
            if (isOpen(c)) {
                const int m = m_match[size_t(i)];
                // An unmatched open, or one that closes past to, stops the search; everything
                // after it goes into the last part.
                if (m < 0 || m >= to)
                    break;
                i = m;
            } else if (c == sep) {
                parts.push_back({start, i - start});
                start = i + 1;
            }
        }
        // The last part is always added, so an empty stretch gives one empty part.
        parts.push_back({start, to - start});
    }

    // "(...)" whose first parenthesis closes at its end or not at all.
    bool isGroup(Range s) const
    {
        // In "(a)(b)" the first parenthesis closes at 2, so it is no group and is read as an
        // element; a first parenthesis that never closes still makes one.
        if (s.size < 2 || m_text.at(s.from) != u'(' || m_text.at(s.from + s.size - 1) != u')')
            return false;
        const int m = m_match[size_t(s.from)];
        return m < 0 || m >= s.from + s.size - 1;
    }

    // Returns the new index. push_back can move m_nodes, so callers index again after it rather
    // than hold a reference.
    int addNode(Node::Kind kind)
    {
        Node n;
        n.kind = kind;
        m_nodes.push_back(n);
        return int(m_nodes.size()) - 1;
    }

    int addLiteral(QStringView text, QStringView name, int lines, int column)
    {
        Literal l;
        l.text = pooled(text);
        l.name = pooled(name);
        l.lines = lines;
        l.column = column;
        m_literals.push_back(l);
        return int(m_literals.size()) - 1;
    }

    int parse()
    {
        // work is a stack, so the groups found in one frame are parsed later, and each fills in
        // its group node's child when it comes off.
        int root = -1;
        std::vector<Frame> work{{0, int(m_text.size()), 0, -1}};
        while (!work.empty()) {
            const Frame f = work.back();
            work.pop_back();
            const int content = parseWhole(f, work);
            // A refusal ends parsing at once, and the part-built tree is never measured.
            if (m_refusal != Refusal::None)
                return -1;
            if (f.group < 0)
                root = content;
            else
                m_nodes[size_t(f.group)].child = content;
        }
        return root;
    }

    // A whole abbreviation (the text, or the inside of a group): its levels from the innermost out. The groups
    // it holds go to work.
    int parseWhole(const Frame &f, std::vector<Frame> &work)
    {
        const QStringView whole = QStringView(m_text).mid(f.from, f.to - f.from);
        // Seven units is the longest document name, so longer text skips the comparison.
        if (whole.size() <= 7) {
            const QString doc = documentTemplate(whole, m_localeName);
            if (!doc.isEmpty()) {
                const int id = addNode(Node::Template);
                m_nodes[size_t(id)].other = addLiteral(doc, u"html", 7, 1);
                return id;
            }
        }
        std::vector<Range> levels;
        splitOutside(f.from, f.to, u'>', levels);
        // Depth counts levels down from the whole text, a group's inside starting one below the
        // group's own level; too many levels are refused before any node of this frame is made.
        if (int64_t(f.depth) + int64_t(levels.size()) > ZenCoding::MaxDepth) {
            m_refusal = Refusal::TooDeep;
            return -1;
        }
        int content = -1;
        // Levels go from last to first so that each level's last sibling can take the content
        // built so far: "div>p+ul>li" makes li first, then p and ul with li inside ul, then div
        // holding that level.
        for (int l = int(levels.size()) - 1; l >= 0; --l) {
            const Range level = levels[size_t(l)];
            const QStringView levelText = QStringView(m_text).mid(level.from, level.size);
            const LevelTemplate *templ = nullptr;
            // Checked before splitting on '+', as each template name itself ends in '+'.
            for (const LevelTemplate &t : levelTemplates) {
                if (levelText == QLatin1String(t.abbreviation))
                    templ = &t;
            }
            if (templ) {
                const int id = addNode(Node::Append);
                m_nodes[size_t(id)].child = content;
                // The name is the abbreviation without its '+', e.g. "ul", used as the first name
                // for the inline test.
                m_nodes[size_t(id)].other = addLiteral(QString::fromLatin1(templ->text), levelText.chopped(1),
                                                       templ->lines, templ->column);
                content = id;
                continue;
            }
            splitOutside(level.from, level.from + level.size, u'+', m_parts);
            // Trailing empty parts are skipped, so in "a+b+" the children go to b.
            int last = int(m_parts.size()) - 1;
            while (last >= 0 && m_parts[size_t(last)].size == 0)
                --last;
            m_ids.clear();
            for (int s = last; s >= 0; --s) {
                const Range sibling = m_parts[size_t(s)];
                // Empty middle parts, as in "a++b", are dropped.
                if (sibling.size == 0)
                    continue;
                const int children = s == last ? content : -1;
                int id;
                if (isGroup(sibling)) {
                    id = addNode(Node::Group);
                    // A group does not take the next level inside it: that level follows it on
                    // this level, so "(a)>b" writes a, a line break, then b.
                    m_nodes[size_t(id)].other = children;
                    work.push_back({sibling.from + 1, sibling.from + sibling.size - 1, f.depth + l + 1, id});
                } else {
                    id = addElement(QStringView(m_text).mid(sibling.from, sibling.size), children);
                    if (id < 0)
                        return -1;
                }
                // Ids are gathered last to first.
                m_ids.push_back(id);
            }
            if (m_ids.size() <= 1) {
                content = m_ids.empty() ? -1 : m_ids.front(); // an empty level drops what was inside it
                continue;
            }
            content = addNode(Node::Level);
            Node &n = m_nodes[size_t(content)];
            n.first = int(m_siblings.size());
            n.count = int(m_ids.size());
            // Stored reversed, so the level's siblings read first to last.
            m_siblings.insert(m_siblings.end(), m_ids.rbegin(), m_ids.rend());
        }
        return content;
    }

    // name#id.class*count{text}[attributes], each part recognised only at the end of what is left.
    int addElement(QStringView text, int children)
    {
        // Suffixes come off the end in this order: attributes, text, count. So text must come
        // before attributes: "p[a]{t}" keeps "[a]" in the name.
        QString element = text.toString();
        QString attrs;
        if (element.endsWith(QLatin1Char(']'))) {
            const qsizetype open = matchingOpen(element, u'[', u']');
            if (open >= 0) {
                // "title=t" inside the brackets becomes ` title="t"`.
                attrs = attributeList(element.mid(open + 1, element.size() - open - 2));
                element.truncate(open);
            }
        }
        QString body;
        if (element.endsWith(QLatin1Char('}'))) {
            const qsizetype open = matchingOpen(element, u'{', u'}');
            if (open >= 0) {
                body = element.mid(open + 1, element.size() - open - 2);
                element.truncate(open);
            }
        }
        Element e;
        {
            // d steps back over trailing digits. A count needs at least one digit and some
            // character before the '*', so "li*3" counts 3 and "*3" does not.
            qsizetype d = element.size();
            while (d > 0 && isAsciiDigit(element.at(d - 1)))
                --d;
            if (d < element.size() && d > 1 && element.at(d - 1) == u'*') {
                int64_t count = 0;
                // Reading stops once the value passes MaxCopies, so a long run of digits cannot
                // overflow.
                for (qsizetype i = d; i < element.size() && count <= ZenCoding::MaxCopies; ++i)
                    count = count * 10 + (element.at(i).unicode() - u'0');
                if (count > ZenCoding::MaxCopies) {
                    m_refusal = Refusal::TooLarge;
                    return -1;
                }
                e.count = std::max(1, int(count));
                element.truncate(d - 1);
            }
        }
        qsizetype partsAt = 0;
        // The name runs up to the first '#' or '.'; "#x" has no name and becomes a div with id x.
        while (partsAt < element.size() && element.at(partsAt) != u'#' && element.at(partsAt) != u'.')
            ++partsAt;
        QString name = element.left(partsAt);
        if (name.isEmpty())
            name = QStringLiteral("div");
        else if (name == QLatin1String("bq"))
            name = QStringLiteral("blockquote");
        else if (name == QLatin1String("BQ"))
            name = QStringLiteral("BLOCKQUOTE");
        const QString lower = name.toLower();
        QString extra = idClassAttributes(element.mid(partsAt)) + attrs;

        e.name = pooled(name);
        if (lower == QLatin1String("br") || lower == QLatin1String("hr")) {
            e.kind = Element::Empty;
            // br and hr write their whole tag as open; any text given for them is dropped.
            e.open = pooled(QLatin1Char('<') + name + extra + QStringLiteral(" />"));
        } else if (lower == QLatin1String("an")) {
            e.kind = Element::Anchor;
            e.name = pooled(u"a");
            // `<a name="` is 9 units, the cursor column that measureElement sets inside the name
            // quotes.
            e.open = pooled(QStringLiteral("<a name=\"\"") + extra + QLatin1Char('>'));
            e.body = pooled(body);
            e.close = pooled(u"</a>");
        } else if (lower == QLatin1String("img")) {
            e.kind = Element::Image;
            // img also keeps no text; `<img src="` is 10 units, the cursor column set later.
            e.open = pooled(QStringLiteral("<img src=\"\" alt=\"\"") + extra + QStringLiteral(" />"));
        } else {
            e.link = lower == QLatin1String("a");
            if (e.link)
                extra += QStringLiteral(" href=\"\"");
            e.pre = lower == QLatin1String("pre");
            e.open = pooled(QLatin1Char('<') + name + extra + QLatin1Char('>'));
            e.body = pooled(body);
            e.close = pooled(QStringLiteral("</") + name + QLatin1Char('>'));
        }
        m_elements.push_back(e);
        const int id = addNode(Node::Repeat);
        m_nodes[size_t(id)].other = int(m_elements.size()) - 1;
        // br, hr and img take no children.
        m_nodes[size_t(id)].child = e.kind == Element::Empty || e.kind == Element::Image ? -1 : children;
        return id;
    }

    // Units, line breaks and '$' signs of a piece of text.
    struct PieceCount
    {
        int64_t units = 0;
        int64_t lineBreaks = 0;
        int64_t dollars = 0;
    };

    PieceCount count(Range r) const
    {
        PieceCount c;
        for (QChar ch : view(r)) {
            if (ch == u'\n')
                ++c.lineBreaks;
            else if (ch == u'$')
                ++c.dollars;
        }
        // '$' signs stay counted in units; measureElement adds only the extra digits of their
        // numbers.
        c.units = r.size - c.lineBreaks;
        return c;
    }

    // Children before parents, without recursion.
    void measure(int root)
    {
        // Each node is pushed twice: first to push its children, then, marked ready, to be
        // measured after all of them, since the stack pops the children first.
        std::vector<std::pair<int, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [id, ready] = stack.back();
            stack.pop_back();
            if (ready) {
                measureNode(m_nodes[size_t(id)]);
                continue;
            }
            stack.push_back({id, true});
            const Node &n = m_nodes[size_t(id)];
            const auto visit = [&stack](int child) {
                if (child >= 0)
                    stack.push_back({child, false});
            };
            switch (n.kind) {
            case Node::Template:
                break;
            case Node::Append:
            case Node::Repeat:
                visit(n.child);
                break;
            case Node::Group:
                visit(n.child);
                visit(n.other);
                break;
            case Node::Level:
                for (int i = 0; i < n.count; ++i)
                    visit(m_siblings[size_t(n.first + i)]);
                break;
            }
        }
    }

    // m_none stands for an absent child: empty size, copies 1, cursor at 0.
    const Node &nodeOrNone(int id) const { return id < 0 ? m_none : m_nodes[size_t(id)]; }

    void measureNode(Node &n)
    {
        switch (n.kind) {
        case Node::Template:
        case Node::Append: {
            // The content is written before the literal text, so their sizes add, and the
            // literal's cursor place is added to the content's.
            const Node &content = nodeOrNone(n.child);
            const Literal &l = m_literals[size_t(n.other)];
            const PieceCount c = count(l.text);
            n.size = content.size;
            n.size.add(c.units, c.lineBreaks, 0);
            n.line = content.line + l.lines;
            n.column = content.column + l.column;
            n.copies = content.copies;
            n.firstName = l.name;
            n.shown = -2; // itself
            break;
        }
        case Node::Group: {
            const Node &inside = nodeOrNone(n.child);
            // When what follows turns out empty, the group drops it, so no stray line break is
            // counted or written.
            if (n.other >= 0 && nodeOrNone(n.other).size.empty())
                n.other = -1; // nothing follows it after all
            n.size = inside.size;
            n.line = inside.line;
            n.column = inside.column;
            n.copies = inside.copies;
            n.firstName = inside.firstName;
            if (n.other < 0) {
                // With nothing after it, the group writes nothing itself and passes on what its
                // inside shows, so render goes straight to that node.
                n.shown = n.child < 0 ? -1 : inside.shown;
                break;
            }
            const Node &after = m_nodes[size_t(n.other)];
            // The group writes its inside, one line break, then what follows.
            n.size.add(0, 1, 0);
            n.size.add(after.size);
            n.copies = std::max(n.copies, after.copies);
            n.shown = -2;
            break;
        }
        case Node::Level: {
            const Node &first = m_nodes[size_t(m_siblings[size_t(n.first)])];
            n.line = first.line;
            n.column = first.column;
            n.firstName = first.firstName;
            // count - 1 line breaks join the siblings, and the cursor sits in the first sibling.
            n.size = Measure{0, n.count - 1, 0};
            n.copies = 1;
            for (int i = 0; i < n.count; ++i) {
                const Node &s = m_nodes[size_t(m_siblings[size_t(n.first + i)])];
                n.size.add(s.size);
                n.copies = std::max(n.copies, s.copies);
            }
            n.shown = n.count == 1 ? first.shown : -2;
            break;
        }
        case Node::Repeat:
            measureElement(n);
            break;
        }
        if (n.shown == -2)
            n.shown = int(&n - m_nodes.data());
    }

    void measureElement(Node &n)
    {
        const Element &e = m_elements[size_t(n.other)];
        const Node &children = nodeOrNone(n.child);
        // Children with an empty size count as none, both for the block test and for the cursor.
        const bool noChildren = children.size.empty();
        const PieceCount open = count(e.open);
        const PieceCount body = count(e.body);
        const PieceCount close = count(e.close);
        Measure one;
        // One copy: the three pieces of text plus the children.
        one.add(open.units + body.units + close.units, open.lineBreaks + body.lineBreaks + close.lineBreaks, 0);
        one.add(children.size);
        n.firstName = e.name;
        switch (e.kind) {
        case Element::Empty:
            // The cursor goes right after the whole tag.
            n.column = e.open.size;
            break;
        case Element::Image:
            n.column = 10;
            break;
        case Element::Anchor:
            n.column = 9;
            break;
        case Element::Normal:
            // pre is always a block; any other element is a block when it has children whose first
            // name is not inline. So "ul>li" makes a block, while "p>a" stays on one line.
            n.block = e.pre || (!noChildren && !isInlineName(view(children.firstName).toString()));
            if (n.block) {
                // pre gets its line breaks but no TAB.
                const int tab = e.pre ? 0 : 1;
                // A line break after the opening tag and one before the closing tag; every line break inside
                // gets the block's TAB.
                one.add(0, 2, sizeProduct(tab, sizeSum(sizeSum(1, body.lineBreaks), children.size.lineBreaks)));
                n.line = noChildren ? 1 : children.line + 1;
                n.column = noChildren ? tab : children.column + tab + (children.line == 0 ? e.body.size : 0);
            } else if (noChildren) {
                // Inline with no children: the cursor goes after the open tag, or inside the href
                // quotes for a, since `<a href="">` is 11 units and the cursor is at 9.
                n.column = e.open.size - (e.link ? 2 : 0);
            } else {
                n.line = children.line;
                // Inline with children: the child's place, moved past the open tag and the text
                // when it is on the first line.
                n.column = children.column + (children.line == 0 ? e.open.size + e.body.size : 0);
            }
            break;
        }
        // Copies joined by line breaks; each '$' becomes the copy's number.
        const int64_t copies = e.count;
        const int64_t dollars = open.dollars + body.dollars + close.dollars;
        n.size = Measure();
        // For "li*3", 9 units per copy give 27, plus 2 joining line breaks. A '$' numbered 1 to 3
        // adds digitsUpTo(3) - 3 = 0 units, and with *12 it adds 15 - 12 = 3. The cursor stays in
        // the first copy.
        n.size.add(sizeSum(sizeProduct(one.units, copies), sizeProduct(dollars, digitsUpTo(copies) - copies)),
                   sizeSum(sizeProduct(one.lineBreaks, copies), copies - 1), sizeProduct(one.tabs, copies));
        // Clamped at MaxCopies + 1, so the product stays in range and still fails the bound in
        // expand.
        n.copies = int32_t(std::min<int64_t>(copies * children.copies, int64_t(ZenCoding::MaxCopies) + 1));
        n.shown = -2;
    }

    QString render(int root, const QString &lineBreak, const QString &indent, int64_t total)
    {
        QString out;
        // Reserved to the measured size.
        out.reserve(qsizetype(total));
        int tabs = 0;
        QString tabText;
        const auto newLine = [&] {
            out += lineBreak;
            out += indent;
            // The TAB text is rebuilt at twice the needed length when too short, then cut to the
            // current depth.
            if (tabText.size() < tabs)
                tabText = QString(tabs * 2, u'\t');
            out += QStringView(tabText).left(tabs);
        };
        int numbered = -1;
        QString number;
        // Text with its line breaks indented and, for a copy (n > 0), its '$' signs numbered.
        const auto write = [&](Range r, int n) {
            const QStringView t = view(r);
            qsizetype from = 0;
            for (qsizetype i = 0; i < t.size(); ++i) {
                const QChar c = t.at(i);
                // Only line breaks, and '$' in a copy, break up the plain runs that are appended
                // whole.
                if (c != u'\n' && (c != u'$' || n <= 0))
                    continue;
                out += t.mid(from, i - from);
                from = i + 1;
                if (c == u'\n') {
                    newLine();
                } else {
                    // The number text is reused while the copy number stays the same.
                    if (numbered != n) {
                        numbered = n;
                        number = QString::number(n);
                    }
                    out += number;
                }
            }
            out += t.mid(from);
        };

        // Tasks run from a stack, so each case pushes its steps in reverse order.
        enum Op : uint8_t { Show, Copy, Open, Body, Close, Text, LineBreak, Indent, Outdent };
        struct Task
        {
            Op op;
            int node;
            int n;
        };
        std::vector<Task> tasks{{Show, root, 0}};
        while (!tasks.empty()) {
            const Task t = tasks.back();
            tasks.pop_back();
            switch (t.op) {
            case Show: {
                // Goes through shown, passing over groups that only pass on their inside; an empty
                // node writes nothing.
                const int id = t.node < 0 ? -1 : m_nodes[size_t(t.node)].shown;
                if (id < 0 || m_nodes[size_t(id)].size.empty())
                    break;
                const Node &n = m_nodes[size_t(id)];
                switch (n.kind) {
                case Node::Template:
                case Node::Append:
                    // Text is pushed first, so the content runs before the literal.
                    tasks.push_back({Text, id, 0});
                    tasks.push_back({Show, n.child, 0});
                    break;
                case Node::Group:
                    tasks.push_back({Show, n.other, 0});
                    tasks.push_back({LineBreak, 0, 0});
                    tasks.push_back({Show, n.child, 0});
                    break;
                case Node::Level:
                    // Pushed last to first, so the siblings come out in order with a line break
                    // between each two.
                    for (int i = n.count - 1; i >= 0; --i) {
                        tasks.push_back({Show, m_siblings[size_t(n.first + i)], 0});
                        if (i > 0)
                            tasks.push_back({LineBreak, 0, 0});
                    }
                    break;
                case Node::Repeat:
                    tasks.push_back({Copy, id, 1});
                    break;
                }
                break;
            }
            case Copy: {
                const Node &n = m_nodes[size_t(t.node)];
                const Element &e = m_elements[size_t(n.other)];
                // The next copy and its line break are pushed before this copy's steps, so they
                // run after them.
                if (t.n < e.count) {
                    tasks.push_back({Copy, t.node, t.n + 1});
                    tasks.push_back({LineBreak, 0, 0});
                }
                if (e.kind == Element::Empty || e.kind == Element::Image) {
                    tasks.push_back({Open, t.node, t.n});
                } else if (n.block) {
                    tasks.push_back({Close, t.node, t.n});
                    tasks.push_back({LineBreak, 0, 0});
                    tasks.push_back({Outdent, 0, e.pre ? 0 : 1});
                    tasks.push_back({Show, n.child, 0});
                    tasks.push_back({Body, t.node, t.n});
                    tasks.push_back({LineBreak, 0, 0});
                    tasks.push_back({Indent, 0, e.pre ? 0 : 1});
                    tasks.push_back({Open, t.node, t.n});
                } else {
                    tasks.push_back({Close, t.node, t.n});
                    tasks.push_back({Show, n.child, 0});
                    tasks.push_back({Body, t.node, t.n});
                    tasks.push_back({Open, t.node, t.n});
                }
                break;
            }
            case Open:
                write(m_elements[size_t(m_nodes[size_t(t.node)].other)].open, t.n);
                break;
            case Body:
                write(m_elements[size_t(m_nodes[size_t(t.node)].other)].body, t.n);
                break;
            case Close:
                write(m_elements[size_t(m_nodes[size_t(t.node)].other)].close, t.n);
                break;
            case Text:
                write(m_literals[size_t(m_nodes[size_t(t.node)].other)].text, 0);
                break;
            case LineBreak:
                newLine();
                break;
            case Indent:
                tabs += t.n;
                break;
            case Outdent:
                tabs -= t.n;
                break;
            }
        }
        // Measure and render must agree unit for unit.
        Q_ASSERT(out.size() == total);
        return out;
    }

    const QString &m_text;
    const QString &m_localeName;
    Refusal m_refusal = Refusal::None;
    std::vector<int> m_match;
    // Names and pieces of text of the tree.
    QString m_pool;
    std::vector<Node> m_nodes;
    std::vector<Element> m_elements;
    std::vector<Literal> m_literals;
    std::vector<int> m_siblings;
    // A default Node, read wherever a child id is -1.
    const Node m_none;
    // Scratch lists of parseWhole.
    std::vector<Range> m_parts;
    std::vector<int> m_ids;
};

} // namespace

QString AbbreviationExpander::expand(const QString &text, const QString &localeName, const QString &lineBreak,
                                     const QString &indent, int &lines, int &column, ZenCoding::Refusal &refused)
{
    // A fresh Expansion for each call, as its vectors and refusal belong to one text.
    return Expansion(text, localeName).expand(lineBreak, indent, lines, column, refused);
}
