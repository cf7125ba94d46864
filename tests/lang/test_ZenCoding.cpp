/*
 * Checks ZenCoding's abbreviation expansion and its line edits, showing each result's cursor as a
 * '|' inserted into the text. expandWithCursor turns the returned cursor line and column into an
 * offset, and applied rebuilds the edited line from an Edit. The plain namespace restates the
 * abbreviation rules as direct recursion, and matchesThePlainExpansion compares it with the
 * expander on random abbreviations, both alone and on an indented CR LF line. Data-driven tests
 * cover fixed abbreviations, refusals at the size and depth bounds, the document language, HTML
 * line context, short statement commands per file type, and definition texts.
 */
#include <QtTest>

#include "ZenCoding.h"

namespace {

// Text with the cursor shown as '|' at offset cursor.
QString withCursor(const QString &text, int cursor)
{
    QString s = text;
    s.insert(cursor, QLatin1Char('|'));
    return s;
}

QString expandWithCursor(const QString &abbreviation, const QString &locale = QStringLiteral("en_US"))
{
    int lines = -1;
    int column = -1;
    const QString text = ZenCoding::expandAbbreviation(abbreviation, lines, column, locale);
    // (lines, column) as an offset: column counts from the start of the text's line `lines`.
    qsizetype at = 0;
    for (int l = 0; l < lines; ++l)
        at = text.indexOf(QLatin1Char('\n'), at) + 1;
    return withCursor(text, int(at + column));
}

ZenCoding::Line cppLine(const QString &text, const QString &type = QStringLiteral("CPP"))
{
    // Only the file type and text are set; the other Line fields keep their defaults, and the type
    // defaults to CPP.
    ZenCoding::Line line;
    line.typeName = type;
    line.text = text;
    return line;
}

// The line after the edit, with the cursor; "-" when nothing applied.
QString applied(const ZenCoding::Line &line)
{
    const ZenCoding::Edit e = ZenCoding::expandLine(line);
    if (!e.applied)
        return QStringLiteral("-");
    // The edit replaces everything from e.from to the end of the line with e.text; the cursor is
    // e.cursor units into that text, or the line end when cursorToLineEnd is set.
    QString out = line.text.left(e.from) + e.text;
    return withCursor(out, e.cursorToLineEnd ? int(out.size()) : e.from + e.cursor);
}

} // namespace

// The expansion as plain recursion over copied strings: slow and unbounded, but easy to check against the rules.
// The expander must give the same text and cursor for every small abbreviation.
namespace plain {

// One expansion: its text, the cursor as a line within that text plus a column from that line's
// start, and the name of its first element, which decides whether a parent puts it on lines of its
// own.
struct Expansion
{
    QString text;
    int line = 0;
    int column = 0;
    QString firstName;
    bool isEmpty() const { return text.isEmpty(); }
};

bool isInlineName(const QString &name)
{
    // Names are compared case-insensitively; a child whose first element has one of these names
    // stays on its parent's line, as in "p>a".
    static const QStringList names = {QStringLiteral("a"), QStringLiteral("b"),    QStringLiteral("i"),
                                      QStringLiteral("u"), QStringLiteral("font"), QStringLiteral("span")};
    return names.contains(name.toLower());
}

QStringList splitOutside(const QString &text, QChar sep)
{
    // Splits at sep only outside brackets; all three bracket kinds share one depth, and a closer
    // at depth 0 is ignored. Split at '+', "a+(b+c)+d" gives a, (b+c) and d, and "p+" gives p and
    // an empty part.
    QStringList parts;
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && depth > 0)
            --depth;
        else if (c == sep && depth == 0) {
            parts.append(text.mid(from, i - from));
            from = i + 1;
        }
    }
    parts.append(text.mid(from));
    return parts;
}

// "(...)" whose first parenthesis does not close before the last one.
bool isGroup(const QString &s)
{
    if (s.size() < 2 || !s.startsWith(QLatin1Char('(')) || !s.endsWith(QLatin1Char(')')))
        return false;
    // The last character is not scanned; any return to depth 0 before it means two groups, so
    // "(a)+(b)" is not one group.
    int depth = 0;
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && depth > 0 && --depth == 0)
            return false;
    }
    return true;
}

qsizetype matchingOpen(const QString &text, QChar open, QChar close)
{
    int depth = 0;
    // Scans from the end and returns the position of the opener that matches the final closer, or
    // -1 when unbalanced: "div[a][b]" with '[' and ']' gives 6.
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
    // An empty value, a lone quote or a doubled quote becomes an empty quoted value; otherwise a
    // missing quote is added at either end, so both d and "d become "d".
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
    // Spaces separate attributes even inside quotes, so c="d e= yields c="d" and e=""; an item
    // without '=' gets an empty value.
    for (const QString &item : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            out += QLatin1Char(' ') + item + QStringLiteral("=\"\"");
        else
            out += QLatin1Char(' ') + item.left(eq) + QLatin1Char('=') + quotedValue(item.mid(eq + 1));
    }
    return out;
}

QString idClassAttributes(const QString &parts)
{
    QString out;
    QChar kind;
    QString values;
    // flush writes the gathered run: '#' gives id, anything else gives class.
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
        // A run of the same kind joins its values with spaces, so ".a.b" gives class="a b"; a
        // change of kind starts a new attribute, so ".a#b.c" gives class, id, class.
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

// Declared ahead because groups inside a level are expanded through expandWhole, which calls
// expandLevels again.
Expansion expandWhole(const QString &text);

Expansion expandElement(QString element, const Expansion &children)
{
    QString attrs;
    // Brackets are taken only at the very end, then braces at the end of what is left, so
    // "div{x}[title=y]" gets both while "div[title=y]{x}" keeps the brackets in its name.
    if (element.endsWith(QLatin1Char(']'))) {
        const qsizetype open = matchingOpen(element, u'[', u']');
        if (open >= 0) {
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
    int count = 1;
    qsizetype d = element.size();
    while (d > 0 && element.at(d - 1) >= u'0' && element.at(d - 1) <= u'9')
        --d;
    // A count needs '*' after at least one character, with digits after it; a count of 0 becomes
    // 1, so "p*0" and "p" expand alike.
    if (d < element.size() && d > 1 && element.at(d - 1) == u'*') {
        count = std::max(1, element.mid(d).toInt());
        element.truncate(d - 1);
    }
    qsizetype partsAt = 0;
    while (partsAt < element.size() && element.at(partsAt) != u'#' && element.at(partsAt) != u'.')
        ++partsAt;
    QString name = element.left(partsAt);
    // The name runs to the first '#' or '.'; an empty name gives div, and only the exact spellings
    // bq and BQ are replaced.
    if (name.isEmpty())
        name = QStringLiteral("div");
    else if (name == QLatin1String("bq"))
        name = QStringLiteral("blockquote");
    else if (name == QLatin1String("BQ"))
        name = QStringLiteral("BLOCKQUOTE");
    const QString lower = name.toLower();
    QString extra = idClassAttributes(element.mid(partsAt)) + attrs;

    Expansion e;
    e.firstName = name;
    // br and hr close themselves and put the cursor after the tag; an and img put it inside their
    // first empty value, 9 and 10 units in.
    if (lower == QLatin1String("br") || lower == QLatin1String("hr")) {
        e.text = QLatin1Char('<') + name + extra + QStringLiteral(" />");
        e.column = int(e.text.size());
    } else if (lower == QLatin1String("an")) {
        e.firstName = QStringLiteral("a");
        e.text = QStringLiteral("<a name=\"\"") + extra + QLatin1Char('>') + body + children.text
                 + QStringLiteral("</a>");
        e.column = 9;
    } else if (lower == QLatin1String("img")) {
        e.text = QStringLiteral("<img src=\"\" alt=\"\"") + extra + QStringLiteral(" />");
        e.column = 10;
    } else {
        // href goes after any id, class and bracket attributes; with no children, the cursor is
        // moved back 2 units from after '>' to inside its quotes.
        if (lower == QLatin1String("a"))
            extra += QStringLiteral(" href=\"\"");
        const QString openTag = QLatin1Char('<') + name + extra + QLatin1Char('>');
        const QString closeTag = QStringLiteral("</") + name + QLatin1Char('>');
        const bool pre = lower == QLatin1String("pre");
        // pre, or a first child that is not inline, puts the content on lines of its own, indented
        // by one tab except under pre; each newline inside the content gets the tab too.
        if (pre || (!children.isEmpty() && !isInlineName(children.firstName))) {
            const QString tab = pre ? QString() : QStringLiteral("\t");
            QString inner = body + children.text;
            inner.replace(QLatin1Char('\n'), QLatin1Char('\n') + tab);
            e.text = openTag + QLatin1Char('\n') + tab + inner + QLatin1Char('\n') + closeTag;
            e.line = 1;
            e.column = int(tab.size());
            if (!children.isEmpty()) {
                e.line = children.line + 1;
                e.column = children.column + int(tab.size()) + (children.line == 0 ? int(body.size()) : 0);
            }
        } else {
            e.text = openTag + body + children.text + closeTag;
            // Without children the cursor sits right after the opening tag, before any body, as
            // "div{x}" expects.
            e.column = int(openTag.size());
            if (!children.isEmpty()) {
                e.line = children.line;
                // For "p>a" the child's column 9 plus the 3 units of "<p>" gives 12, inside href's
                // quotes.
                e.column = children.column + (children.line == 0 ? int(openTag.size() + body.size()) : 0);
            } else if (lower == QLatin1String("a")) {
                e.column -= 2;
            }
        }
    }
    // Copies are numbered from 1 and joined by newlines, and a single copy still has '$' replaced;
    // line and column stay those of the first copy.
    if (count > 1 || e.text.contains(QLatin1Char('$'))) {
        QStringList copies;
        for (int n = 1; n <= count; ++n) {
            QString copy = e.text;
            copy.replace(QLatin1Char('$'), QString::number(n));
            copies.append(copy);
        }
        e.text = copies.join(QLatin1Char('\n'));
    }
    return e;
}

Expansion expandLevels(const QString &text)
{
    // Whole-level shortcuts, each with its text and its cursor line and column.
    static const struct
    {
        const char *abbreviation;
        const char *text;
        int lines;
        int column;
    } templates[] = {
        {"ul+", "<ul>\n\t<li></li>\n</ul>", 1, 5},
        {"ol+", "<ol>\n\t<li></li>\n</ol>", 1, 5},
        {"dl+", "<dl>\n\t<dt></dt>\n\t<dd></dd>\n</dl>", 1, 5},
        {"table+", "<table>\n\t<tr>\n\t\t<td></td>\n\t</tr>\n</table>", 2, 6},
    };
    Expansion content;
    // Levels are expanded from the last to the first, so content always holds the expansion of
    // everything deeper.
    const QStringList levels = splitOutside(text, u'>');
    for (qsizetype l = levels.size() - 1; l >= 0; --l) {
        const QString &level = levels.at(l);
        bool templated = false;
        for (const auto &t : templates) {
            if (level == QLatin1String(t.abbreviation)) {
                // A template's text and cursor are added to content, which is empty, with line and
                // column 0, when nothing is deeper.
                content.text += QLatin1String(t.text);
                content.line += t.lines;
                content.column += t.column;
                content.firstName = level.left(level.size() - 1);
                templated = true;
                break;
            }
        }
        if (templated)
            continue;
        const QStringList siblings = splitOutside(level, u'+');
        // Trailing empty siblings from a final '+' are skipped, so deeper content goes to the last
        // non-empty sibling.
        qsizetype last = siblings.size() - 1;
        while (last >= 0 && siblings.at(last).isEmpty())
            --last;
        QStringList texts;
        Expansion levelResult;
        for (qsizetype s = last; s >= 0; --s) {
            const QString &sibling = siblings.at(s);
            if (sibling.isEmpty())
                continue;
            Expansion e;
            if (isGroup(sibling)) {
                e = expandWhole(sibling.mid(1, sibling.size() - 2));
                // A group is expanded on its own, and deeper content goes on the line after it
                // rather than inside it.
                if (s == last && !content.isEmpty())
                    e.text += QLatin1Char('\n') + content.text;
            } else {
                e = expandElement(sibling, s == last ? content : Expansion());
            }
            texts.prepend(e.text);
            // Siblings run backward, so levelResult ends as the first sibling's expansion: its
            // cursor and first name describe the level, and only the text is replaced by all
            // siblings joined. A level with no non-empty sibling gives an empty expansion and
            // drops the deeper content.
            levelResult = e;
        }
        levelResult.text = texts.join(QLatin1Char('\n'));
        content = levelResult;
    }
    return content;
}

Expansion expandWhole(const QString &text)
{
    // Document templates are taken from the expander itself; the model supplies only the first
    // name html, which is not inline.
    if (text == QLatin1String("html:5") || text == QLatin1String("html:4s") || text == QLatin1String("html:4t")) {
        Expansion doc;
        int lines = 0;
        int column = 0;
        doc.text = ZenCoding::expandAbbreviation(text, lines, column, QStringLiteral("en_US"));
        doc.line = lines;
        doc.column = column;
        doc.firstName = QStringLiteral("html");
        return doc;
    }
    return expandLevels(text);
}

} // namespace plain

class TestZenCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void abbreviations_data()
    {
        // Each expected text shows the cursor as '|'.
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *abbr, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(abbr) << QString::fromUtf8(expected);
        };
        row("element", "div", "<div>|</div>");
        row("child on its own line", "div>p", "<div>\n\t<p>|</p>\n</div>");
        row("levels", "div>ul>li", "<div>\n\t<ul>\n\t\t<li>|</li>\n\t</ul>\n</div>");
        row("multiplication", "ul>li*3", "<ul>\n\t<li>|</li>\n\t<li></li>\n\t<li></li>\n</ul>");
        row("numbered classes", "ul>li.item$*3",
            "<ul>\n\t<li class=\"item1\">|</li>\n\t<li class=\"item2\"></li>\n\t<li class=\"item3\"></li>\n</ul>");
        row("single copy numbers 1", "span$", "<span1>|</span1>");
        row("numbered names", "h$*2", "<h1>|</h1>\n<h2></h2>");
        row("inline child stays on the line", "p>a", "<p><a href=\"|\"></a></p>");
        row("a", "a", "<a href=\"|\"></a>");
        row("A", "A", "<A href=\"|\"></A>");
        row("siblings", "p+p", "<p>|</p>\n<p></p>");
        row("children go to the last sibling", "a+b>c", "<a href=\"|\"></a>\n<b>\n\t<c></c>\n</b>");
        // The group's own cursor leads, since the group is the first sibling.
        row("group", "(a>b)+c", "<a href=\"\"><b>|</b></a>\n<c></c>");
        row("repeated with inline child", "li*2>a", "<li><a href=\"|\"></a></li>\n<li><a href=\"\"></a></li>");
        row("pre", "pre", "<pre>\n|\n</pre>");
        row("pre children not indented", "pre>code", "<pre>\n<code>|</code>\n</pre>");
        row("id and classes", "div#main.a.b", "<div id=\"main\" class=\"a b\">|</div>");
        row("kind change starts a new attribute", "p.a#b.c", "<p class=\"a\" id=\"b\" class=\"c\">|</p>");
        row("no name is div", ".x", "<div class=\"x\">|</div>");
        row("text then attributes", "div{x}[title=y]", "<div title=\"y\">|x</div>");
        row("attributes then text keep the name", "div[title=y]{x}", "<div[title=y]>|x</div[title=y]>");
        row("attribute forms", "input[type=text checked a=\"b\" c=\"d e=]",
            "<input type=\"text\" checked=\"\" a=\"b\" c=\"d\" e=\"\">|</input>");
        row("br", "br", "<br />|");
        row("hr with class", "hr.x", "<hr class=\"x\" />|");
        row("an", "an{top}", "<a name=\"|\">top</a>");
        row("img", "img", "<img src=\"|\" alt=\"\" />");
        row("bq", "bq", "<blockquote>|</blockquote>");
        row("BQ", "BQ", "<BLOCKQUOTE>|</BLOCKQUOTE>");
        row("ul+", "ul+", "<ul>\n\t<li>|</li>\n</ul>");
        row("dl+", "dl+", "<dl>\n\t<dt>|</dt>\n\t<dd></dd>\n</dl>");
        row("table+", "table+", "<table>\n\t<tr>\n\t\t<td>|</td>\n\t</tr>\n</table>");
        row("level template inside", "div>ol+", "<div>\n\t<ol>\n\t\t<li>|</li>\n\t</ol>\n</div>");
        // The lang value comes from the en_US default that expandWithCursor passes.
        row("html:5", "html:5",
            "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n\t<meta charset=\"UTF-8\">\n\t<title></title>\n</head>\n"
            "<body>\n\t|\n</body>\n</html>");
        row("html:4s", "html:4s",
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
            "<html lang=\"en\">\n<head>\n\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
            "\t<title></title>\n</head>\n<body>\n\t|\n</body>\n</html>");
    }

    void abbreviations()
    {
        QFETCH(QString, abbreviation);
        QFETCH(QString, expected);
        QCOMPARE(expandWithCursor(abbreviation), expected);
    }

    // Counts, their product, the expanded text and the nesting are bounded: what would pass them is refused
    // at once, and nothing is inserted.
    void refusals_data()
    {
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<int>("refusal");
        // Refusals are stored as ints so the data column needs no enum type.
        const int large = int(ZenCoding::Refusal::TooLarge);
        const int deep = int(ZenCoding::Refusal::TooDeep);
        const auto row = [](const char *name, const QString &abbr, int refusal) {
            QTest::newRow(name) << abbr << refusal;
        };
        row("three million copies", QStringLiteral("p*3000000"), large);
        row("a typing slip", QStringLiteral("li*10000000"), large);
        // Counts at and beyond the int range are refused as TooLarge.
        row("the largest int", QStringLiteral("p*2147483647"), large);
        row("beyond any int", QStringLiteral("p*99999999999999999999999"), large);
        row("one copy too many", QStringLiteral("p*10001"), large);
        // 255 × 555 × 555 is about 78.5 million copies.
        row("nested counts multiply", QStringLiteral("ul>li*255>i*555>i*555"), large);
        // 101 × 100 = 10100 copies, just past the 10000 that largestExpansions accepts.
        row("product just over", QStringLiteral("ul*101>li*100"), large);
        // 200 × 60 = 12000 copies.
        row("a group repeated inside", QStringLiteral("div*200>(p*60)"), large);
        // 9000 copies of 2000 characters make about 18 million units of text.
        row("long copies", QStringLiteral("p{") + QString(2000, u'x') + QStringLiteral("}*9000"), large);
        // One such sibling is 100 copies of 100000 characters, 10 million units; repeated twice
        // with '+' they make 20 million.
        const QString tenMillion = QStringLiteral("p{") + QString(100000, u'x') + QStringLiteral("}*100+");
        row("siblings add up", tenMillion.repeated(2), large);
        // MaxAbbreviation / 2 + 1 pairs make an abbreviation longer than MaxAbbreviation.
        row("abbreviation too long", QStringLiteral("p+").repeated(ZenCoding::MaxAbbreviation / 2 + 1), large);
        // 100000 nested parentheses pass the depth bound, and so do MaxDepth levels of div plus p,
        // while largestExpansions shows that MaxDepth - 1 levels expand.
        row("deep groups", QString(100000, u'(') + QStringLiteral("p") + QString(100000, u')'), deep);
        row("deep levels", QStringLiteral("div>").repeated(ZenCoding::MaxDepth) + QStringLiteral("p"), deep);
    }

    void refusals()
    {
        QFETCH(QString, abbreviation);
        QFETCH(int, refusal);
        int lines = -1;
        int column = -1;
        ZenCoding::Refusal refused = ZenCoding::Refusal::None;
        // A refused abbreviation gives an empty text and reports the kind of refusal.
        QVERIFY(ZenCoding::expandAbbreviation(abbreviation, lines, column, QString(), &refused).isEmpty());
        QCOMPARE(int(refused), refusal);
        // The same abbreviation on a tab-indented HTML line with CR LF breaks must apply nothing
        // and report the same refusal.
        ZenCoding::Line line = cppLine(QStringLiteral("\t") + abbreviation, QStringLiteral("HTML"));
        line.lineBreak = QStringLiteral("\r\n");
        const ZenCoding::Edit edit = ZenCoding::expandLine(line);
        QVERIFY(!edit.applied);
        QVERIFY(edit.text.isEmpty());
        QCOMPARE(int(edit.refused), refusal);
    }

    // Up to the bounds everything expands, indents included.
    void largestExpansions()
    {
        int lines = 0;
        int column = 0;
        // Starting from TooDeep shows that the call writes None on success.
        ZenCoding::Refusal refused = ZenCoding::Refusal::TooDeep;
        QString text =
            ZenCoding::expandAbbreviation(QStringLiteral("ul>li.i$*10000"), lines, column, QString(), &refused);
        QCOMPARE(int(refused), int(ZenCoding::Refusal::None));
        // The <ul> line, 10000 items and </ul> make 10002 lines, so 10001 newlines.
        QCOMPARE(text.count(QLatin1Char('\n')), 10001);
        QVERIFY(text.endsWith(QStringLiteral("\n\t<li class=\"i10000\"></li>\n</ul>")));

        const int depth = ZenCoding::MaxDepth - 1;
        const QString nest = QStringLiteral("div>").repeated(depth) + QStringLiteral("p");
        text = ZenCoding::expandAbbreviation(nest, lines, column);
        // Each div adds a line before the p, so the cursor is on line depth, after depth tabs and
        // the 3 units of "<p>".
        QCOMPARE(lines, depth);
        QCOMPARE(column, depth + 3);
        const QStringList rows = text.split(QLatin1Char('\n'));
        // depth opening tags, the p line and depth closing tags.
        QCOMPARE(rows.size(), 2 * depth + 1);
        QCOMPARE(rows.at(depth), QString(depth, u'\t') + QStringLiteral("<p></p>"));
        QCOMPARE(rows.last(), QStringLiteral("</div>"));

        // Indent and line break of the line count against the bound too.
        const QString big = QStringLiteral("p*10000>i{") + QString(1600, u'x') + QLatin1Char('}');
        QVERIFY(!ZenCoding::expandAbbreviation(big, lines, column).isEmpty());
        // A 500-space indent added to each of the 10000 lines, about 5 million units more, is
        // still applied.
        ZenCoding::Line line = cppLine(QString(500, u' ') + QStringLiteral("div*10000"), QStringLiteral("HTML"));
        QVERIFY(ZenCoding::expandLine(line).applied);
        // A 2000-space indent plus a two-unit line break adds about 20 million units and is
        // refused.
        line.text = QString(2000, u' ') + QStringLiteral("div*10000");
        line.lineBreak = QStringLiteral("\r\n");
        QCOMPARE(int(ZenCoding::expandLine(line).refused), int(ZenCoding::Refusal::TooLarge));
    }

    // Random small abbreviations expand as the plain recursion does.
    void matchesThePlainExpansion()
    {
        // The pieces include stray brackets, bare operators, a count of 0 and templates, so many
        // abbreviations are malformed; the plain expansion still defines the expected result.
        static const char *const pieces[] = {
            "p",   "a",  "li",  "ul", "div", "br", "hr.x", "img", "an", "pre", "bq", "BQ", "span", "i", "B", "TD",
            ">",   ">",  ">",   "+",  "+",   "+",  "(",    "(",   ")",  ")",   "*2", "*3", "*0",   "*",  "$", "$$",
            ".c",  "#d", "{t}", "{x y}", "{$}", "[k=v]", "[k \"q\"]", "[", "]", "{", "}", "ul+", "table+", "dl+",
            "html:5", "x",
        };
        const int pieceCount = int(sizeof(pieces) / sizeof(pieces[0]));
        QRandomGenerator rng(3517);
        for (int round = 0; round < 30000; ++round) {
            QString abbreviation;
            // Each round joins 1 to 12 pieces, and the fixed seed repeats the same 30000 rounds.
            const int n = 1 + int(rng.bounded(12));
            for (int k = 0; k < n; ++k)
                abbreviation += QLatin1String(pieces[rng.bounded(pieceCount)]);
            const plain::Expansion expected = plain::expandWhole(abbreviation);
            int lines = -1;
            int column = -1;
            const QString text = ZenCoding::expandAbbreviation(abbreviation, lines, column, QStringLiteral("en_US"));
            // Texts are compared even when empty, so both sides must give nothing alike; the
            // cursor is checked only for non-empty text.
            QVERIFY2(text == expected.text, qPrintable(abbreviation));
            if (text.isEmpty())
                continue;
            QVERIFY2(lines == expected.line, qPrintable(abbreviation));
            QVERIFY2(column == expected.column, qPrintable(abbreviation));
            // On an indented line of a CR LF document, when the whole line is the abbreviation.
            ZenCoding::Line line = cppLine(QStringLiteral("  ") + abbreviation, QStringLiteral("HTML"));
            line.lineBreak = QStringLiteral("\r\n");
            line.localeName = QStringLiteral("en_US");
            const ZenCoding::Edit edit = ZenCoding::expandLine(line);
            // Only edits that take the line from offset 2, the whole abbreviation after the
            // indent, are checked further.
            if (!edit.applied || edit.from != 2)
                continue;
            QString indented = expected.text;
            // Every line break becomes the document's CR LF followed by the line's two-space
            // indent.
            indented.replace(QLatin1Char('\n'), QStringLiteral("\r\n  "));
            QVERIFY2(edit.text == indented, qPrintable(abbreviation));
            qsizetype at = 0;
            for (int l = 0; l < expected.line; ++l)
                at = indented.indexOf(QStringLiteral("\r\n"), at) + 2;
            // Walks to the cursor's line in the indented text; on lines after the first, the
            // column also moves past the two-space indent.
            const qsizetype cursor = at + expected.column + (expected.line > 0 ? 2 : 0);
            // The expected cursor is clamped to the end of the indented text.
            QVERIFY2(edit.cursor == std::min(cursor, indented.size()), qPrintable(abbreviation));
        }
    }

    void langFollowsTheLocale()
    {
        // The language is the part of the locale name before '_', or the whole name when there is
        // none.
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("ja_JP")), QStringLiteral("ja"));
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("de")), QStringLiteral("de"));
        // The C and POSIX locales name no language.
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("C")), QStringLiteral("en"));
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("POSIX")), QStringLiteral("en"));
        QCOMPARE(ZenCoding::htmlLang(QString()), QStringLiteral("en"));
        int lines = 0;
        int column = 0;
        // html:5 with locale C and html:4t with ja_JP show that the language reaches the document
        // templates.
        QVERIFY(ZenCoding::expandAbbreviation(QStringLiteral("html:5"), lines, column, QStringLiteral("C"))
                    .contains(QStringLiteral("<html lang=\"en\">")));
        QVERIFY(ZenCoding::expandAbbreviation(QStringLiteral("html:4t"), lines, column, QStringLiteral("ja_JP"))
                    .contains(QStringLiteral("<html lang=\"ja\">")));
    }

    void htmlLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("above");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *text, const char *above, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(above) << QString::fromUtf8(expected);
        };
        // text is the line being expanded and above is the line before it; expected is the line
        // after the edit with '|', or '-' when nothing applies.
        row("indented result", "\tul>li*3", "",
            "\t<ul>\n\t\t<li>|</li>\n\t\t<li></li>\n\t\t<li></li>\n\t</ul>");
        // After a tag or a space, only the trailing abbreviation is expanded and the rest of the
        // line is kept.
        row("after a tag", "<div>p", "", "<div><p>|</p>");
        row("after text and a space", "text <b>bold</b> p.x", "", "text <b>bold</b> <p class=\"x\">|</p>");
        row("braces may hold spaces", "x p{a b}", "", "x <p>|a b</p>");
        // A line ending in a row, table or item tag gets a cell, row or item appended, in the
        // tag's case; other tags get nothing.
        row("cell after a row", "<tr>", "", "<tr><td>|</td>");
        row("upper-case row", "<TR>", "", "<TR><TD>|</TD>");
        row("row after a table", "<table border=\"1\">", "", "<table border=\"1\"><tr>|</tr>");
        row("item after an item", "<li>x</li>", "", "<li>x</li><li>|</li>");
        row("other tag", "<p>", "", "-");
        row("no tag", "", "", "-");
        // A blank line below a list or table opening gets an item or row, with the blank line's
        // own indent.
        row("blank line after a list", "  ", "<ul>", "  <li>|</li>");
        row("blank line after a table", "", "<TABLE>", "<tr>|</tr>");
        row("blank line after something else", "", "<p>", "-");
        row("blank line after text", "", "text", "-");
    }

    void htmlLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, above);
        QFETCH(QString, expected);
        ZenCoding::Line line = cppLine(text, QStringLiteral("HTML"));
        line.above = above;
        // Definitions are never read in HTML.
        line.definitions << QStringLiteral("p\tNOT HTML");
        QCOMPARE(applied(line), expected);
    }

    void htmlBlankFirstLineDoesNothing()
    {
        ZenCoding::Line line = cppLine(QString(), QStringLiteral("HTML"));
        line.above = QStringLiteral("<ul>");
        // On the document's first line nothing applies even below <ul>; a blank CPP line below
        // <ul> does nothing either.
        line.firstLine = true;
        QVERIFY(!ZenCoding::expandLine(line).applied);
        line.firstLine = false;
        line.typeName = QStringLiteral("CPP");
        QVERIFY(!ZenCoding::expandLine(line).applied);
    }

    void lineBreakOfTheDocument()
    {
        ZenCoding::Line line = cppLine(QStringLiteral(" div>p"), QStringLiteral("HTML"));
        line.lineBreak = QStringLiteral("\r\n");
        // Both new lines start with the CR LF break and then the line's one-space indent.
        QCOMPARE(applied(line), QStringLiteral(" <div>\r\n \t<p>|</p>\r\n </div>"));
    }

    void statements_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *type, const char *line, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(type) << QString::fromUtf8(line) << QString::fromUtf8(expected);
        };
        // A lone "f" or "for" gives a counting loop with the cursor on the indented body line.
        row("f", "CPP", "f", "for (int i = 0; i < N; ++i) {\n\t|\n}");
        row("for indented", "CPP", "  for", "  for (int i = 0; i < N; ++i) {\n  \t|\n  }");
        // Arguments are the variable and then the end; two numbers or a trailing '-' count down
        // from the first, and a comparison sets both start and test.
        row("end only", "CPP", "f j 10", "for (int  j = 0; j < 10; ++j) {\n\t|\n}");
        row("numbers count down", "CPP", "f j 10 0", "for (int  j = 10; --j >= 0; ) {\n\t|\n}");
        row("minus counts down", "CPP", "f j N -", "for (int  j = N; --j >= 0; ) {\n\t|\n}");
        row("comparison", "CPP", "f k 1 <= n", "for (int  k = 1; k <= n; ++k) {\n\t|\n}");
        row("js", "JS", "f", "for (var i = 0; i < N; ++i) {\n\t|\n}");
        row("php", "PHP", "f", "for ($i = 0; $i < N; ++$i) {\n\t|\n}");
        row("php variable", "PHP", "f j 5", "for ( $j = 0; $j < 5; ++$j) {\n\t|\n}");
        // else and else if may follow a closing brace on the line; else if without a condition
        // tests true.
        row("else", "CPP", "} e", "} else {\n\t|\n}");
        row("else if", "JAVA", "ei x > 0", "else if (x > 0) {\n\t|\n}");
        row("brace else if true", "C#", "} ei", "} else if (true) {\n\t|\n}");
        row("return", "CPP", "  r", "  return;|");
        row("return value", "CPP", "r a + b", "return a + b;|");
        // After a condition the statement joins the line; after an open brace the brace is closed
        // too, and a block opened after one is closed at its end.
        row("after a condition", "CPP", "    if (x) r 0", "    if (x) return 0;|");
        row("after a brace", "CPP", "if (x) { r 0", "if (x) { return 0; }|");
        row("brace before a block", "CPP", "if (x) { f", "if (x) { for (int i = 0; i < N; ++i) {\n\t|\n} }");
        // Ruby takes a bound, a constant or a range; Python wraps the bound in range().
        row("ruby", "RUBY", "f", "for i in 1..N do\n\t|\nend");
        row("ruby bound", "RUBY", "  f x 10", "  for x in 1..10\n  \t|\nend");
        row("ruby constant", "RUBY", "f x MAX", "for x in 1..MAX\n\t|\nend");
        row("ruby range", "RUBY", "f x a..b", "for x in a..b\n\t|\nend");
        row("python", "PYTHON", "f", "for i in range(N):\n\t|");
        row("python bound", "PYTHON", "f k len(a)", "for k in range(len(a)):\n\t|");
        // HLSL, plain text and unknown commands give no edit.
        row("hlsl has none", "HLSL", "f", "-");
        row("text has none", "TXT", "f", "-");
        row("unknown command", "CPP", "x y", "-");
    }

    void statements()
    {
        QFETCH(QString, type);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(applied(cppLine(line, type)), expected);
    }

    void definitions_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *line, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(expected);
        };
        // Words after the key fill \{name\} groups in order; the last group takes every remaining
        // word, and a missing word falls back to the group's name.
        row("default", "hello", "Hello, world!|");
        row("last group takes every word", "hello big round world", "Hello, big round world!|");
        row("groups take one word each", "pair 1 2 3", "(1, 2 3)|");
        row("defaults for missing words", "pair 1", "(1, b)|");
        row("line break with the indent", "  blk", "  {\n  \t|\n  }");
        row("escapes", "esc", "a b\tc\\d|");
        row("cursor mark on an indented first line", "    mark", "    x|y");
        // Keys match case-sensitively, and a line starting with a space holds no key.
        row("keys compare exactly", "Hello", "-");
        row("comment lines hold no key", "nope", "-");
        // Within one text the first line for a key wins, and across texts the first text holding
        // the key wins; "r" has no definition and falls back to the statement.
        row("first definition wins", "twice", "first|");
        row("later file when the first lacks the key", "builtin", "from the second|");
        row("first file wins", "both", "user|");
        row("statement when no definition", "r", "return;|");
    }

    void definitions()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        ZenCoding::Line l = cppLine(line);
        // Each line is a key, a tab and a replacement; the CR of a CR LF ending is not part of the
        // replacement, as "both" giving "user" shows.
        l.definitions << QStringLiteral("\tuser definitions\n"
                                        "hello\tHello, \\{world\\}!\n"
                                        "pair\t(\\{a\\}, \\{b\\})\n"
                                        "blk\t{\\n\\t\\c\\n}\n"
                                        "esc\t  a\\sb\\tc\\\\d  \n"
                                        "mark\tx\\cy\n"
                                        " nope\tcomment\n"
                                        "no tab here\n"
                                        "twice\tfirst\n"
                                        "twice\tsecond\n"
                                        "both\tuser\r\n")
                      << QStringLiteral("builtin\tfrom the second\nboth\tbuilt in\n");
        QCOMPARE(applied(l), expected);
    }

    void definitionWithoutMarkGoesToLineEnd()
    {
        ZenCoding::Line l = cppLine(QStringLiteral("hello"));
        l.definitions << QStringLiteral("hello\tHello\n");
        // Without \c the edit asks for the cursor at the line end instead of at an offset.
        const ZenCoding::Edit e = ZenCoding::expandLine(l);
        QVERIFY(e.applied);
        QVERIFY(e.cursorToLineEnd);
        QCOMPARE(e.text, QStringLiteral("Hello"));
    }
};

QTEST_APPLESS_MAIN(TestZenCoding)
#include "test_ZenCoding.moc"
