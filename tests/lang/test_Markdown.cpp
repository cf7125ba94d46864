/*
 * Checks markdownToHtml against expected HTML, mostly through one data table whose rows pair a
 * markdown text with its exact output, grouped by headings, rules, paragraphs, lists, code,
 * blockquotes and inline markup. convert() loads each text into a fresh Buffer and converts the
 * whole buffer, so no row sees another row's state. Two further tests cover what the table cannot:
 * a buffer whose gap sits at every offset of one text, and very long lines of openers without
 * closers.
 */
#include <QtTest>

#include "Buffer.h"
#include "Markdown.h"

namespace {

// A new Buffer per call; the text goes in at position 0 as the buffer's only content.
QString convert(const QString &text)
{
    Buffer b;
    b.basicInsertText(0, text);
    return markdownToHtml(b);
}

} // namespace

class TestMarkdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversion_data();
    void conversion();
    void gapInsideTheText();
    void longLinesStayLinear();
};

void TestMarkdown::conversion_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    // Rows are given as UTF-8 literals and turned into QStrings for the two columns.
    auto row = [](const char *name, const char *md, const char *html) {
        QTest::newRow(name) << QString::fromUtf8(md) << QString::fromUtf8(html);
    };

    // Headings
    row("atx h1 keeps the space", "# Title\n", "<h1> Title</h1>\n");
    row("atx trailing hashes dropped", "## Sub ##\n", "<h2> Sub </h2>\n");
    row("atx without space", "###x\n", "<h3>x</h3>\n");
    // Nine hashes still give h6, and the text after the hashes is kept with its leading space.
    row("atx levels clamp at 6", "######### deep\n", "<h6> deep</h6>\n");
    row("hashes only clamp at 1", "#\n", "<h1>#</h1>\n");
    // In a line of hashes only, the last hash stays as text and the ones before it set the level,
    // raised to at least 1: "#" gives h1 with "#", and "###" gives h2 with "#".
    row("hashes only", "###\n", "<h2>#</h2>\n");
    row("atx converts inline", "# a *b*\n", "<h1> a <em>b</em></h1>\n");
    // The heading keeps its two trailing spaces with no break, and the next line opens a
    // paragraph.
    row("atx has no line-break handling", "# a  \nb\n", "<h1> a  </h1>\n<p>b\n");
    row("setext h1", "Title\n=====\n", "<h1>Title</h1>\n");
    row("setext h2", "Sub\n---\n", "<h2>Sub</h2>\n");
    row("setext with indented underline", "T\n  ==\n", "<h1>T</h1>\n");
    row("setext text unconverted", "*T*\n==\n", "<h1>*T*</h1>\n");
    row("setext underline at the end of the text", "T\n=", "<h1>T</h1>\n");
    row("blank line is no underline", "Para\n\nNext\n", "<p>Para\n<p>Next\n");
    // A line of spaces neither underlines nor ends the paragraph: it shows up as an empty line
    // inside it, unlike the empty line of the row above.
    row("spaces are no underline", "Para\n   \nNext\n", "<p>Para\n\nNext\n");
    row("mixed marks are no underline", "Para\n=-=\n", "<p>Para\n=-=\n");
    // Rules
    row("rule after blank line", "\n---\n", "<hr />\n");
    // "* - _" is read as an item with marker "* " and text "- _", not as a rule.
    row("rule of mixed marks", "* - _\n", "<ul>\n<li>- _</li>\n</ul>\n");
    row("rule with spaces", "_ _ _\n", "<hr />\n");
    row("rule of stars", "***\n", "<hr />\n");
    // Paragraphs and breaks
    row("paragraphs", "text\nmore\n\nnext\n", "<p>text\nmore\n<p>next\n");
    row("hard break", "line  \nnext\n", "<p>line<br />\nnext\n");
    // Of three spaces before the line end, one stays and the other two become the break.
    row("three spaces before the break", "a   \n", "<p>a <br />\n");
    row("no break at the end of the text", "a  ", "<p>a  ");
    row("crlf kept", "# T\r\ntext\r\n", "<h1> T</h1>\r\n<p>text\r\n");
    row("html passes", "<b>x</b> & y\n", "<p><b>x</b> & y\n");
    // Lists
    row("unordered", "* a\n+ b\n- c\n", "<ul>\n<li>a</li>\n<li>b</li>\n<li>c</li>\n</ul>\n");
    row("ordered keeps the space", "1. one\n22. two\n", "<ol>\n<li> one</li>\n<li> two</li>\n</ol>\n");
    row("nested and closed on a smaller indent", "- a\n  - b\n- c\n",
        "<ul>\n<li>a</li>\n<ul>\n<li>b</li>\n</ul>\n<li>c</li>\n</ul>\n");
    row("two levels closed at once", "- a\n  - b\n\ntext\n",
        "<ul>\n<li>a</li>\n<ul>\n<li>b</li>\n</ul>\n</ul>\n<p>text\n");
    // "    - c" at four spaces is read as code, which closes both open lists before the pre block
    // opens.
    row("code closes nested lists", "- a\n  - b\n    - c\n",
        "<ul>\n<li>a</li>\n<ul>\n<li>b</li>\n</ul>\n</ul>\n<pre><code>- c\n</code></pre>\n");
    row("deeper lists closed by a shallower item", "- a\n  - b\n   - c\n- d\n",
        "<ul>\n<li>a</li>\n<ul>\n<li>b</li>\n<ul>\n<li>c</li>\n</ul>\n</ul>\n<li>d</li>\n</ul>\n");
    row("other marker at the same indent stays", "1. one\n* two\n", "<ol>\n<li> one</li>\n<li>two</li>\n</ol>\n");
    // The second item, at indent 0, is shallower than the only open list (indent 2), so that list
    // closes and a new one opens.
    row("item less indented than every list", "  - a\n- b\n", "<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n");
    row("continuation stays in the item", "- a\ncont\n\nafter\n",
        "<ul>\n<li>a\ncont</li>\n</ul>\n<p>after\n");
    row("blank line ends the list", "- a\n\ntext\n", "<ul>\n<li>a</li>\n</ul>\n<p>text\n");
    row("marker needs a space", "-a\n*b*\n", "<p>-a\n<em>b</em>\n");
    row("item with inline", "- [x](y)  \n", "<ul>\n<li><a href=\"y\">x</a><br /></li>\n</ul>\n");
    // Code
    row("code loses every leading space", "      int x;\n    if (a < b && c)\ntext\n",
        "<pre><code>int x;\nif (a &lt; b &amp;&amp; c)\n</code></pre>\n<p>text\n");
    row("tab code keeps the tab", "\tcode\n", "<pre><code>\tcode\n</code></pre>\n");
    row("code closes lists", "- a\n    code\n", "<ul>\n<li>a</li>\n</ul>\n<pre><code>code\n</code></pre>\n");
    row("code at the end is closed", "    x", "<pre><code>x</code></pre>\n");
    row("blank lines inside code", "    a\n\n    b\n", "<pre><code>a\nb\n</code></pre>\n");
    // Blockquotes
    row("quote across blank lines", "> quoted\n\n> more\n# H\n",
        "<blockquote>\n<p>quoted\n<p>more\n</blockquote>\n<h1> H</h1>\n");
    row("quote closed at the end", "> q\n", "<blockquote>\n<p>q\n</blockquote>\n");
    row("quote closed by a list", "> q\n- a\n", "<blockquote>\n<p>q\n</blockquote>\n<ul>\n<li>a</li>\n</ul>\n");
    // Inline
    row("strong and em", "a **b** *c*\n", "<p>a <strong>b</strong> <em>c</em>\n");
    row("inside strong unconverted", "**a *b* c**\n", "<p><strong>a *b* c</strong>\n");
    row("stars alone are a rule", "****\n", "<hr />\n");
    row("unclosed stars", "**bold\n", "<p>**bold\n");
    // The first star stays as text and the em pairs the second star with the third, giving
    // "<em>*a</em>".
    row("star then em", "**a*\n", "<p><em>*a</em>\n");
    row("escape", "\\*not\\* \\\\\n", "<p>*not* \\\n");
    row("backslash at the end", "a\\\n", "<p>a\\\n");
    row("backticks escape", "`x<y & \"z\"`\n", "<p>x&lt;y &amp; &quot;z&quot;\n");
    row("unclosed backtick", "`x\n", "<p>`x\n");
    row("link", "[t](http://u)\n", "<p><a href=\"http://u\">t</a>\n");
    row("link with title", "[t](u \"ti\")\n", "<p><a href=\"u\" title=\"ti\">t</a>\n");
    row("link text unconverted", "[*t*](u)\n", "<p><a href=\"u\">*t*</a>\n");
    // With no closing quote, the space and the quote stay in the href.
    row("lone quote is no title", "[t](u \")\n", "<p><a href=\"u \"\">t</a>\n");
    row("unclosed link", "[t](u\n", "<p>[t](u\n");
    row("auto link", "<http://h/x>\n", "<p><a href=\"http://h/x\">http://h/x</a>\n");
    // This https form passes through unchanged, while the http form in the row above becomes a
    // link.
    row("other angle passes", "<https://h>\n", "<p><https://h>\n");
    row("image", "![alt](p.png \"T\" =10x20)\n",
        "<p><img src=\"p.png\" alt=\"alt\" title=\"T\" width=10 height=20 />\n");
    row("image without alt", "![](p.png)\n", "<p><img src=\"p.png\" />\n");
    // "=10" has no "x" and height, the title is empty and "x" stands alone, so only src and alt
    // are written.
    row("image pieces that do not fit", "![a](p.png =10 \"\" x)\n", "<p><img src=\"p.png\" alt=\"a\" />\n");
    row("unclosed image", "![a](b\n", "<p>![a](b\n");
    row("empty", "", "");
    // A text that is only a line break gives empty output, like the empty text.
    row("only a break", "\n", "");
}

void TestMarkdown::conversion()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(convert(markdown), html);
}

void TestMarkdown::gapInsideTheText()
{
    // The reader crosses the gap of the buffer in the middle of a line.
    const QString text = QStringLiteral("# Head\nsome **bold** text\n");
    // Inserting one extra character at split and deleting it again leaves the gap at split; split
    // runs from 0 to the text's size inclusive, so both ends, the middle of "**bold**" and every
    // other offset are tried with the same expected HTML.
    for (qsizetype split = 0; split <= text.size(); ++split) {
        Buffer b;
        b.basicInsertText(0, text.left(split) + QStringLiteral("#") + text.mid(split));
        b.basicDeleteText(split, 1);
        QCOMPARE(markdownToHtml(b), QStringLiteral("<h1> Head</h1>\n<p>some <strong>bold</strong> text\n"));
    }
}

void TestMarkdown::longLinesStayLinear()
{
    // Openers without closers: each search must not run to the line's end again.
    const int n = 400000;
    // Each unit is repeated 400,000 times on one line; only the opening <p> is checked, so a
    // search that rescans to the line end for each opener shows as quadratic run time rather than
    // as a wrong result.
    for (const char *unit : {"[", "![", "[a](", "`", "<http://", "**a", "a\\", "x *"}) {
        const QString line = QString::fromLatin1(unit).repeated(n);
        const QString html = convert(line + QStringLiteral("\n"));
        QVERIFY2(html.startsWith(QStringLiteral("<p>")), unit);
    }
    const QString closed = QStringLiteral("*a* ").repeated(n);
    // 400,000 closed pairs, with no trailing line break, must each become an em.
    QCOMPARE(convert(closed).count(QStringLiteral("<em>")), n);
}

QTEST_GUILESS_MAIN(TestMarkdown)
#include "test_Markdown.moc"
