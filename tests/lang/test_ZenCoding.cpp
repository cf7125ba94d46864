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
    QString out = line.text.left(e.from) + e.text;
    return withCursor(out, e.cursorToLineEnd ? int(out.size()) : e.from + e.cursor);
}

} // namespace

class TestZenCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void abbreviations_data()
    {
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

    void langFollowsTheLocale()
    {
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("ja_JP")), QStringLiteral("ja"));
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("de")), QStringLiteral("de"));
        // The C and POSIX locales name no language.
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("C")), QStringLiteral("en"));
        QCOMPARE(ZenCoding::htmlLang(QStringLiteral("POSIX")), QStringLiteral("en"));
        QCOMPARE(ZenCoding::htmlLang(QString()), QStringLiteral("en"));
        int lines = 0;
        int column = 0;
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
        row("indented result", "\tul>li*3", "",
            "\t<ul>\n\t\t<li>|</li>\n\t\t<li></li>\n\t\t<li></li>\n\t</ul>");
        row("after a tag", "<div>p", "", "<div><p>|</p>");
        row("after text and a space", "text <b>bold</b> p.x", "", "text <b>bold</b> <p class=\"x\">|</p>");
        row("braces may hold spaces", "x p{a b}", "", "x <p>|a b</p>");
        row("cell after a row", "<tr>", "", "<tr><td>|</td>");
        row("upper-case row", "<TR>", "", "<TR><TD>|</TD>");
        row("row after a table", "<table border=\"1\">", "", "<table border=\"1\"><tr>|</tr>");
        row("item after an item", "<li>x</li>", "", "<li>x</li><li>|</li>");
        row("other tag", "<p>", "", "-");
        row("no tag", "", "", "-");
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
        row("f", "CPP", "f", "for (int i = 0; i < N; ++i) {\n\t|\n}");
        row("for indented", "CPP", "  for", "  for (int i = 0; i < N; ++i) {\n  \t|\n  }");
        row("end only", "CPP", "f j 10", "for (int  j = 0; j < 10; ++j) {\n\t|\n}");
        row("numbers count down", "CPP", "f j 10 0", "for (int  j = 10; --j >= 0; ) {\n\t|\n}");
        row("minus counts down", "CPP", "f j N -", "for (int  j = N; --j >= 0; ) {\n\t|\n}");
        row("comparison", "CPP", "f k 1 <= n", "for (int  k = 1; k <= n; ++k) {\n\t|\n}");
        row("js", "JS", "f", "for (var i = 0; i < N; ++i) {\n\t|\n}");
        row("php", "PHP", "f", "for ($i = 0; $i < N; ++$i) {\n\t|\n}");
        row("php variable", "PHP", "f j 5", "for ( $j = 0; $j < 5; ++$j) {\n\t|\n}");
        row("else", "CPP", "} e", "} else {\n\t|\n}");
        row("else if", "JAVA", "ei x > 0", "else if (x > 0) {\n\t|\n}");
        row("brace else if true", "C#", "} ei", "} else if (true) {\n\t|\n}");
        row("return", "CPP", "  r", "  return;|");
        row("return value", "CPP", "r a + b", "return a + b;|");
        row("after a condition", "CPP", "    if (x) r 0", "    if (x) return 0;|");
        row("after a brace", "CPP", "if (x) { r 0", "if (x) { return 0; }|");
        row("brace before a block", "CPP", "if (x) { f", "if (x) { for (int i = 0; i < N; ++i) {\n\t|\n} }");
        row("ruby", "RUBY", "f", "for i in 1..N do\n\t|\nend");
        row("ruby bound", "RUBY", "  f x 10", "  for x in 1..10\n  \t|\nend");
        row("ruby constant", "RUBY", "f x MAX", "for x in 1..MAX\n\t|\nend");
        row("ruby range", "RUBY", "f x a..b", "for x in a..b\n\t|\nend");
        row("python", "PYTHON", "f", "for i in range(N):\n\t|");
        row("python bound", "PYTHON", "f k len(a)", "for k in range(len(a)):\n\t|");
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
        row("default", "hello", "Hello, world!|");
        row("last group takes every word", "hello big round world", "Hello, big round world!|");
        row("groups take one word each", "pair 1 2 3", "(1, 2 3)|");
        row("defaults for missing words", "pair 1", "(1, b)|");
        row("line break with the indent", "  blk", "  {\n  \t|\n  }");
        row("escapes", "esc", "a b\tc\\d|");
        row("cursor mark on an indented first line", "    mark", "    x|y");
        row("keys compare exactly", "Hello", "-");
        row("comment lines hold no key", "nope", "-");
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
        const ZenCoding::Edit e = ZenCoding::expandLine(l);
        QVERIFY(e.applied);
        QVERIFY(e.cursorToLineEnd);
        QCOMPARE(e.text, QStringLiteral("Hello"));
    }
};

QTEST_APPLESS_MAIN(TestZenCoding)
#include "test_ZenCoding.moc"
