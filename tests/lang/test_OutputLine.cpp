/*
 * Checks OutputLine::parse, which reads lines through a callback from a given index and returns
 * what that line points to: a file and line under a grep heading, a file-and-line form, a tag
 * line, a line of the current view, or nothing. Each data row holds the lines with the read one
 * marked by '@', plus the expected kind, file, line, name and address; parse() strips the mark and
 * compares every field. writtenFormsReadBack feeds the output of heading, hitPrefix and tagLine
 * back into parse, so the writer and the reader must keep agreeing on the format.
 */
#include <QtTest>

#include "OutputLine.h"

// Needed so that OutputLine::Kind can be a QTest data column and be fetched and compared.
Q_DECLARE_METATYPE(OutputLine::Kind)

class TestOutputLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // text: the lines; "@" marks the line read. The expected target is given as kind, file, line, name, address.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("viewLines");
        QTest::addColumn<OutputLine::Kind>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        using K = OutputLine::Kind;
        // The defaults are what a row with no target expects: empty file, name and address, and
        // line -1, as the None rows use.
        auto row = [](const char *tag, const char *text, bool viewLines, K kind, const char *file = "", int line = -1,
                      const char *name = "", const char *address = "") {
            QTest::newRow(tag) << QString::fromUtf8(text) << viewLines << kind << QString::fromUtf8(file) << line
                               << QString::fromUtf8(name) << QString::fromUtf8(address);
        };
        // A grep output block: the quoted path heading, then hits as a right-aligned number and a
        // colon; the marked hit is the second one under the same heading.
        const char *grep = "* grepping 'foo' at /src, *.cpp ...\n"
                           "\n"
                           "\"/src/a.cpp\":\n"
                           "    12:int foo;\n"
                           "@  1234:  foo(1);\n"
                           "\n"
                           "* grep finished, 2 line(s) matched.";
        // A hit under a heading gives the heading's file whether or not view lines are on.
        row("hit under heading", grep, true, K::File, "/src/a.cpp", 1234);
        row("hit in editor view", grep, false, K::File, "/src/a.cpp", 1234);
        // The marked line is itself a heading, so its own path is taken with no line, not the
        // heading above it.
        row("heading itself", "\"/src/a.cpp\":\n@\"/src/b.cpp\":\n    3:x", true, K::File, "/src/b.cpp", -1);
        row("hit at line 100000", "\"/big.log\":\n 99999:a\n@100000:b", true, K::File, "/big.log", 100000);
        // Wider than the six-column padding, the number fills the line start with no blanks, and
        // it ends at the first colon, so ': c' is not part of it.
        row("hit past a million", "\"/big.log\":\n999999:a\n@1234567:b: c", true, K::File, "/big.log", 1234567);
        row("hit at 100000 in a view", "\"/big.log\":\n@100000:b", false, K::File, "/big.log", 100000);
        // With viewLines set and no heading above, leading digits are a line of the view, stored
        // one less: 120 gives 119.
        row("digits with no heading jump in the view", "@120 lines", true, K::ViewLine, "", 119);
        row("digits after other text jump in the view", "\"/a\":\n    1:x\nsome text\n@42: y", true, K::ViewLine, "",
            41);
        row("digits in a view under an older heading", "\"/a\":\n    1:x\nsome text\n@42: y", false, K::File, "/a", 42);
        // Zero cannot be a one-based view line, and a number too large for int is refused; both
        // give None.
        row("zero is no view line", "@0 files", true, K::None);
        row("overflowing number", "@99999999999 bytes", true, K::None);
        // Only ASCII digits count: the superscript two is no line number, so the heading's file
        // opens with line -1.
        row("superscript digit is no number", "\"/a\":\n@\u00b2: x", true, K::File, "/a", -1);
        row("padded hit", "\"/a b/c.txt\":\n@     7:\tx", true, K::File, "/a b/c.txt", 7);
        // Lines under a heading that do not start with digits and a colon open the heading's file
        // with line -1.
        row("hit without colon opens the file", "\"/a\":\n    1:x\n@no colon here", true, K::File, "/a", -1);
        row("text before colon is no number", "\"/a\":\n@note: x", true, K::File, "/a", -1);
        row("colon first", "\"/a\":\n@:12", true, K::File, "/a", -1);
        // Text with no heading above and no view-line digits yields nothing.
        row("no heading above", "one\n@two: 3", true, K::None);
        row("empty line", "\"/a\":\n@", true, K::None);
        // The path runs from the first quote to the final quote and colon, so quotes inside it
        // stay part of it.
        row("path with quotes", "@\"/tmp/say \"hi\".txt\":", true, K::File, "/tmp/say \"hi\".txt", -1);
        row("hit under a path with quotes", "\"/tmp/a\"b\":\n@    5:x", false, K::File, "/tmp/a\"b", 5);
        row("path holding a line form", "\"/tmp/x\"(3):y\":\n@    5:x", false, K::File, "/tmp/x\"(3):y", 5);
        // A quoted path followed by a number in parentheses gives file and line from one line,
        // with or without a colon after the parenthesis.
        row("file and line", "@\"src/a.c\"(42): error", true, K::File, "src/a.c", 42);
        row("file and line, path with quotes", "@\"a\"b.c\"(7): warning", true, K::File, "a\"b.c", 7);
        row("quote then parenthesis without colon", "@\"a.c\"(9) x", true, K::File, "a.c", 9);
        row("quote line without second quote", "@\"abc", true, K::None);
        row("empty path", "@\"\":", true, K::None);
        row("hit under a file-and-line heading", "\"a.c\"(3):\n@    9:x", true, K::File, "a.c", 9);
        // After 'tag: ' come name, file and address split at tabs; the address is the rest of the
        // line, tabs included, and with only one tab there is no tag.
        row("tag line", "@tag: main\t/src/main.cpp\t/^int main()$/;\"", true, K::Tag, "/src/main.cpp", -1, "main",
            "/^int main()$/;\"");
        // A first field that starts with a quote is passed over, so name, file and address come
        // from the fields after it; with too few tabs for that, the line yields None.
        row("tag line with quoted first field", "@tag: \"x\tname\tfile.c\t12", true, K::Tag, "file.c", -1, "name",
            "12");
        row("tag address keeps its tabs", "@tag: n\tf\ta\tb", false, K::Tag, "f", -1, "n", "a\tb");
        row("tag line with one tab", "@tag: main\tfile.c", true, K::None);
        row("quoted tag line with two tabs", "@tag: \"x\tname\tfile.c", true, K::None);
        // Only the exact lower-case 'tag: ' prefix makes a tag line; otherwise the line is read as
        // text under the heading.
        row("tag is case-sensitive", "\"/a\":\n@Tag: x\ty\tz", true, K::File, "/a", -1);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, viewLines);
        QFETCH(OutputLine::Kind, kind);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, name);
        QFETCH(QString, address);

        // The '@' is removed so the parser sees the plain line, and that line's index is where the
        // parse starts.
        QStringList lines = text.split(QLatin1Char('\n'));
        int index = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QLatin1Char('@'))) {
                lines[i].remove(0, 1);
                index = i;
            }
        }
        QVERIFY(index >= 0);
        // Counts callback calls so the check below can bound how far the parser reads back.
        int reads = 0;
        const OutputLine target = OutputLine::parse(
            [&](int i) {
                ++reads;
                return lines.at(i);
            },
            index, viewLines);
        QCOMPARE(target.kind, kind);
        QCOMPARE(target.file, file);
        QCOMPARE(target.line, line);
        QCOMPARE(target.name, name);
        QCOMPARE(target.address, address);
        QVERIFY(reads <= 2 * lines.size()); // at most two walks up
    }

    // Lines read through a source that gives them with their breaks, as an editor view does.
    void lineBreaksAreIgnored()
    {
        // Each line ends with CR LF, as a view returns it; the parser must drop the break before
        // reading the path and the number.
        const QStringList lines = {QStringLiteral("\"/a b\":\r\n"), QStringLiteral("    4:x\r\n")};
        const OutputLine t = OutputLine::parse([&](int i) { return lines.at(i); }, 1, false);
        QCOMPARE(t.kind, OutputLine::Kind::File);
        QCOMPARE(t.file, QStringLiteral("/a b"));
        QCOMPARE(t.line, 4);
        // The same holds for a tag line: the trailing newline must not stay in the address.
        const OutputLine tag = OutputLine::parse([](int) { return QStringLiteral("tag: n\tf\t/^x$/\n"); }, 0, false);
        QCOMPARE(tag.address, QStringLiteral("/^x$/"));
    }

    // What grep writes reads back as the file and line it came from, whatever the path and however large the line.
    void writtenFormsReadBack()
    {
        const QStringList paths = {QStringLiteral("/plain/a.cpp"), QStringLiteral("/with blank/b c.h"),
                                   QStringLiteral("/q\"uote/\"x\".txt"), QStringLiteral("/paren/x\"(1):y"),
                                   QStringLiteral("/日本語/ファイル.txt")};
        // Numbers below, at and above the six-column padding width of hitPrefix.
        const int numbers[] = {1, 99999, 100000, 123456, 9999999};
        for (const QString &path : paths) {
            QString text = QStringLiteral("* grepping 'x' at /, *.* ...\n") + OutputLine::heading(path);
            for (int n : numbers)
                text += OutputLine::hitPrefix(n) + QStringLiteral("x: y\n");
            const QStringList lines = text.split(QLatin1Char('\n'));
            // The heading must produce a line of exactly quote, path, quote, colon; the five hits
            // follow it in the order of numbers.
            const int first = lines.indexOf(QLatin1Char('"') + path + QStringLiteral("\":")) + 1;
            QVERIFY(first > 0);
            for (int i = 0; i < 5; ++i) {
                for (bool viewLines : {true, false}) {
                    const OutputLine t = OutputLine::parse([&](int k) { return lines.at(k); }, first + i, viewLines);
                    QCOMPARE(t.kind, OutputLine::Kind::File);
                    QCOMPARE(t.file, path);
                    QCOMPARE(t.line, numbers[i]);
                }
            }
        }
        // hitPrefix right-aligns the number in six columns and adds a colon; wider numbers are
        // written in full.
        QCOMPARE(OutputLine::hitPrefix(7), QStringLiteral("     7:"));
        QCOMPARE(OutputLine::hitPrefix(1234567), QStringLiteral("1234567:"));
        const OutputLine tag = OutputLine::parse(
            [](int) { return OutputLine::tagLine(QStringLiteral("f"), QStringLiteral("/a b.c"), QStringLiteral("/^f$/")); },
            0, true);
        QCOMPARE(tag.kind, OutputLine::Kind::Tag);
        QCOMPARE(tag.file, QStringLiteral("/a b.c"));
    }
};

QTEST_APPLESS_MAIN(TestOutputLine)
#include "test_OutputLine.moc"
