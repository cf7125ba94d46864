// HTML bounded before a rich-text view lays it out: nesting of tables and of other elements, the layout work, and
// the one plain form of tags that makes the view read the nesting counted.
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <functional>

#include "HtmlLimit.h"
#include "TestSeeds.h"

namespace {

// Tables inside tables in a laid-out document.
int tableDepth(QTextFrame *frame)
{
    // Recurses through child frames; a child adds one level only when it is a table, so other
    // frames pass the count through unchanged.
    int deepest = 0;
    for (QTextFrame *child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child) + (qobject_cast<QTextTable *>(child) ? 1 : 0));
    return deepest;
}

int tableDepthOf(const QString &html)
{
    // The HTML is laid out in a fresh document each time, so only its own tables are counted.
    QTextDocument doc;
    doc.setHtml(html);
    return tableDepth(doc.rootFrame());
}

// A well-formed tree of elements, every one closed, and what the bounds make of it.
struct Node
{
    QString name; // empty: text
    QString text;
    QString attribute;
    std::vector<Node> children;
};

class TreeMaker
{
public:
    // m_random is declared before m_deepest, so it is seeded before the depth is drawn;
    // bounded(40, 110) gives a depth from 40 to 109.
    explicit TreeMaker(quint32 seed)
        : m_random(seed)
        , m_deepest(int(m_random.bounded(40, 110)))
    {
    }

    // Children of an element named parent: the first goes on down to a depth drawn for the seed (past both
    // bounds, mostly), the others stay shallow.
    std::vector<Node> children(const QString &parent, int level)
    {
        std::vector<Node> out;
        // One or two children until the drawn depth is reached, none from there on.
        const int count = level >= m_deepest ? 0 : int(m_random.bounded(1, 3));
        for (int i = 0; i < count; ++i) {
            Node n;
            if (parent == QLatin1String("table")) {
                n.name = QStringLiteral("tr");
            } else if (parent == QLatin1String("tr")) {
                n.name = QStringLiteral("td");
            } else if (parent == QLatin1String("ul")) {
                n.name = QStringLiteral("li");
            } else {
                // The empty name stands for text, and "table" is listed twice so tables are drawn
                // more often.
                static const char *const flow[] = {"", "div", "span", "b", "table", "table", "ul"};
                // The first child draws from index 1, so it is never text and the chain goes on
                // down; later children may be text.
                n.name = QString::fromLatin1(flow[m_random.bounded(int(i == 0 ? 1 : 0), int(std::size(flow)))]);
            }
            if (n.name.isEmpty()) {
                // Words are numbered so every text differs and a dropped or doubled word shows in
                // the comparison.
                n.text = QStringLiteral("w%1 ").arg(++m_words);
            } else {
                // One element in four gets a class from c0 to c99.
                if (m_random.bounded(4) == 0)
                    n.attribute = QStringLiteral("c%1").arg(m_random.bounded(100));
                // Only the first child recurses; the others get a single text child and stay one
                // level deep.
                if (i == 0)
                    n.children = children(n.name, level + 1);
                else
                    n.children.push_back(Node{QString(), QStringLiteral("w%1 ").arg(++m_words), QString(), {}});
            }
            out.push_back(std::move(n));
        }
        return out;
    }

    static QString html(const std::vector<Node> &nodes)
    {
        QString s;
        for (const Node &n : nodes) {
            if (n.name.isEmpty()) {
                s += n.text;
                continue;
            }
            // Names and CLASS are written in upper case with the value unquoted, while closing
            // tags are in lower case, so the comparison also checks that apply writes tags in
            // lower case with quoted values.
            s += QLatin1Char('<') + n.name.toUpper();
            if (!n.attribute.isEmpty())
                s += QStringLiteral(" CLASS=") + n.attribute;
            s += QLatin1Char('>') + html(n.children) + QStringLiteral("</") + n.name + QLatin1Char('>');
        }
        return s;
    }

    // The reference: an element is written while fewer than MaxDepth written elements (and, for a table, fewer
    // than MaxTableDepth written tables) are open around it; rows and cells go with their table.
    static QString bounded(const std::vector<Node> &nodes, int depth, int tables, bool tableKept)
    {
        QString s;
        for (const Node &n : nodes) {
            if (n.name.isEmpty()) {
                s += n.text;
                continue;
            }
            const bool structure = n.name == QLatin1String("tr") || n.name == QLatin1String("td");
            bool keep = depth < HtmlLimit::MaxDepth;
            if (n.name == QLatin1String("table"))
                keep = keep && tables < HtmlLimit::MaxTableDepth;
            else if (structure)
                keep = keep && tableKept;
            const bool isTable = n.name == QLatin1String("table");
            // The children of a dropped element are still written, but at the same depth and table
            // count, so elements further down can take its place under the bound.
            const QString inner = bounded(n.children, depth + (keep ? 1 : 0), tables + (keep && isTable ? 1 : 0),
                                          isTable ? keep : tableKept);
            if (keep) {
                s += QLatin1Char('<') + n.name;
                if (!n.attribute.isEmpty())
                    s += QStringLiteral(" class=\"") + n.attribute + QLatin1Char('"');
                s += QLatin1Char('>') + inner + QStringLiteral("</") + n.name + QLatin1Char('>');
            } else {
                // A dropped cell leaves a space and a dropped row a line break, so the words of a
                // table stay apart.
                if (n.name == QLatin1String("td"))
                    s += QLatin1Char(' ');
                else if (n.name == QLatin1String("tr"))
                    s += QStringLiteral("<br />");
                s += inner;
            }
        }
        return s;
    }

private:
    QRandomGenerator m_random;
    int m_deepest;
    int m_words = 0;
};

QString nested(const char *open, const char *close, int n, const QString &inner = QStringLiteral("inner"))
{
    // nested("<b>", "</b>", 2) gives "<b><b>inner</b></b>".
    return QString::fromLatin1(open).repeated(n) + inner + QString::fromLatin1(close).repeated(n);
}

} // namespace

class TestHtmlLimit : public QObject
{
    Q_OBJECT

private slots:
    void tagsComeOutInOnePlainForm_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "<p>a <b>b</b></p>" << "<p>a <b>b</b></p>";
        QTest::newRow("names and attributes") << "<P CLASS=x Id='y'>a</P>" << "<p class=\"x\" id=\"y\">a</p>";
        QTest::newRow("unquoted picture") << "<img src=/dev/zero>" << "<img src=\"/dev/zero\">";
        QTest::newRow("quotes and brackets in values")
            << "<a title='say \"x > y\"' href=\"a<b\">t</a>" << "<a title=\"say &quot;x &gt; y&quot;\" href=\"a&lt;b\">t</a>";
        QTest::newRow("attribute without value") << "<input checked >" << "<input checked>";
        QTest::newRow("self-closing") << "<br/><hr /><img src=a.png/>" << "<br /><hr /><img src=\"a.png\" />";
        // A '<' that does not start a tag becomes &lt;, while '&' and '>' in text are left as they
        // are.
        QTest::newRow("no tag") << "a < b & c > d <3 x<" << "a &lt; b & c > d &lt;3 x&lt;";
        QTest::newRow("comment and declarations") << "<!DOCTYPE html><?xml x?><!-- <table> -->t<b>x</b>"
                                                  << "t<b>x</b>";
        QTest::newRow("comment to the end") << "a<!-- <table>" << "a";
        QTest::newRow("stray close") << "</b>x</table>" << "x";
        QTest::newRow("close tag with junk") << "<b>x</b junk>y" << "<b>x</b>y";
        // A quote that never closes makes the tag text, and every later '<' is escaped too.
        QTest::newRow("unterminated tag is text") << "a<img src=\"x><b>b</b>" << "a&lt;img src=\"x>&lt;b>b&lt;/b>";
        QTest::newRow("junk in a tag") << "<b \"=x @y>t</b>" << "<b x y>t</b>";
        QTest::newRow("entities stay") << "<p title=\"&amp;\">&lt;&#65;</p>" << "<p title=\"&amp;\">&lt;&#65;</p>";
    }

    void tagsComeOutInOnePlainForm()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(HtmlLimit::apply(html), expected);
    }

    void nestingIsBounded_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("divs");
        QTest::addColumn<bool>("cut");
        // Only eight tables are written, whatever the nesting depth.
        QTest::newRow("40 tables") << nested("<table><tr><td>", "</td></tr></table>", 40) << 8 << 0 << false;
        // Thousands of rows made line breaks deep inside the eighth table are more than the view may lay out.
        QTest::newRow("3000 tables") << nested("<table><tr><td>", "</td></tr></table>", 3000) << 8 << 0 << true;
        // Without rows the same nesting is not cut; the view gathers the cells itself, so the
        // laid-out depth is checked only as a maximum below.
        QTest::newRow("tables without rows") << nested("<table><td>", "</td></table>", 3000) << 8 << 0 << false;
        QTest::newRow("3000 divs") << nested("<div>", "</div>", 3000) << 0 << 64 << false;
        // The 64 divs written are not closed, as the check on "</div>" below shows.
        QTest::newRow("unclosed divs") << QString("<div>").repeated(3000) + "inner" << 0 << 64 << false;
        // Eight levels of four elements, then divs alone up to 64 elements.
        QTest::newRow("tables in divs") << nested("<div><table><tr><td>", "</td></tr></table></div>", 100) << 8 << 40
                                        << false;
    }

    void nestingIsBounded()
    {
        QFETCH(QString, html);
        QFETCH(int, tables);
        QFETCH(int, divs);
        QFETCH(bool, cut);
        const QString out = HtmlLimit::apply(html);
        QCOMPARE(int(out.count(QStringLiteral("<table>"))), tables);
        QCOMPARE(int(out.count(QStringLiteral("<div>"))), divs);
        // Closing divs are counted only where the input has them: unclosed divs stay unclosed.
        QCOMPARE(int(out.count(QStringLiteral("</div>"))), html.contains(QStringLiteral("</div>")) ? divs : 0);
        QCOMPARE(out.contains(QStringLiteral("Only the beginning")), cut);
        // The view reads the nesting as counted, and the content is all there.
        QTextDocument doc;
        doc.setHtml(out);
        // Cells without rows are gathered into one row by the view itself.
        if (html.contains(QStringLiteral("<tr>")))
            QCOMPARE(tableDepth(doc.rootFrame()), tables);
        else
            QVERIFY(tableDepth(doc.rootFrame()) <= tables);
        // When the text is cut, the innermost word is among what is left out.
        QCOMPARE(doc.toPlainText().contains(QStringLiteral("inner")), !cut);
    }

    // What the view's parser closes by itself closes here too: long documents of unclosed paragraphs, items,
    // cells and rows stay whole.
    void implicitClosesKeepLongDocumentsWhole_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        // 500 units are far past the 64 nested elements kept above, so output equal to input shows
        // that each opening tag ends the one before instead of nesting inside it.
        QTest::newRow("paragraphs") << "<p>x\n" << "" << "";
        QTest::newRow("items") << "<li>x" << "<ul>" << "</ul>";
        QTest::newRow("cells") << "<td>x" << "<table><tr>" << "</table>";
        QTest::newRow("rows") << "<tr><td>x" << "<table>" << "</table>";
        QTest::newRow("row groups") << "<tbody><tr><td>x" << "<table>" << "</table>";
        QTest::newRow("definitions") << "<dt>x<dd>y" << "<dl>" << "</dl>";
    }

    void implicitClosesKeepLongDocumentsWhole()
    {
        QFETCH(QString, unit);
        QFETCH(QString, open);
        QFETCH(QString, close);
        const QString html = open + unit.repeated(500) + close;
        QCOMPARE(HtmlLimit::apply(html), html);
    }

    void deepMarkdownStaysWhole()
    {
        // Nested lists, quotes and emphasis as the Markdown converter writes them.
        QString html;
        // Twenty levels of ul and li make 40 nested elements, under the 64 bound, so the text must
        // come back unchanged, line breaks and entity included.
        for (int i = 0; i < 20; ++i)
            html += QStringLiteral("<ul>\n<li><strong>x</strong>");
        for (int i = 0; i < 20; ++i)
            html += QStringLiteral("</li>\n</ul>\n");
        html += QStringLiteral("<blockquote>\n<p>q\n<p>r\n</blockquote>\n<pre><code>a &lt; b\n</code></pre>\n");
        QCOMPARE(HtmlLimit::apply(html), html);
    }

    void workIsBounded_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("mostUnits");
        // Rows are sized from MaxWork: the prose is five characters per four of MaxWork, and the
        // paragraphs one copy past it, so each must be cut.
        const int chars = int(HtmlLimit::MaxWork);
        // The 200 extra units leave room for the note appended after the cut.
        QTest::newRow("prose") << QString("word ").repeated(chars / 4) << chars + 200;
        QTest::newRow("one long text") << QString(chars + 10, QLatin1Char('a')) << chars + 200;
        QTest::newRow("paragraphs") << QString("<p>a</p>").repeated(chars / 8 + 1) << chars;
        // Each level of tables doubles the work of what it holds.
        QTest::newRow("deep content") << nested("<table><tr><td>", "</td></tr></table>", 8,
                                                QString("word ").repeated(100000))
                                      << 64 * 1024;
        QTest::newRow("wide cells") << nested("<table><tr><td>", "</td></tr></table>", 8,
                                              QString("<td>c</td>").repeated(100000))
                                    << 64 * 1024;
    }

    void workIsBounded()
    {
        QFETCH(QString, html);
        QFETCH(int, mostUnits);
        const QString out = HtmlLimit::apply(html);
        // On failure the message shows the size reached.
        QVERIFY2(out.size() <= mostUnits, qPrintable(QString::number(out.size())));
        QVERIFY(out.endsWith(QStringLiteral("<hr /><p><b>Only the beginning of this text is shown: the rest is too "
                                            "large for this view.</b></p>")));
        // What was open is closed before the note.
        QTextDocument doc;
        doc.setHtml(out);
        // The note must lie in the last block outside any open table or element, so what was open
        // has been closed before it.
        QVERIFY(doc.rootFrame()->lastCursorPosition().block().text().startsWith(QStringLiteral("Only the beginning")));
    }

    void boundedTreesMatchTheReference()
    {
        // With the default list of twelve seeds the checks at the end also require that both
        // bounds were reached.
        const QList<quint32> seeds = testSeeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        bool tablesLeftOut = false;
        bool othersLeftOut = false;
        for (const quint32 seed : seeds) {
            TreeMaker maker(seed);
            // Children of "body" are flow elements, and the first is never text, so each tree goes
            // deep.
            const std::vector<Node> tree = maker.children(QStringLiteral("body"), 0);
            const QString html = TreeMaker::html(tree);
            // The reference starts with nothing written around it and no kept table above.
            const QString expected = TreeMaker::bounded(tree, 0, 0, false);
            const QString out = HtmlLimit::apply(html);
            QVERIFY2(out == expected, qPrintable(QStringLiteral("seed %1").arg(seed)));
            QVERIFY(!out.contains(QStringLiteral("Only the beginning")));
            QVERIFY2(tableDepthOf(out) <= HtmlLimit::MaxTableDepth, qPrintable(QStringLiteral("seed %1").arg(seed)));
            // The input writes names in upper case and the output in lower case, so the counts
            // compare "<TABLE" with "<table".
            tablesLeftOut = tablesLeftOut || out.count(QStringLiteral("<table")) < html.count(QStringLiteral("<TABLE"));
            othersLeftOut = othersLeftOut || out.count(QStringLiteral("<div")) < html.count(QStringLiteral("<DIV"));
        }
        // The default seeds pass both bounds.
        if (seeds.size() > 1) {
            QVERIFY(tablesLeftOut);
            QVERIFY(othersLeftOut);
        }
    }
};

QTEST_MAIN(TestHtmlLimit)
#include "test_HtmlLimit.moc"
