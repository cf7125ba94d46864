// The pure parts of an ex line: ranges (every address form, ',' against ';', relative offsets, marks, patterns
// with their wrap), the split of name, bang and argument, the arguments of :s, :g, :mo and :co.
#include <QtTest>

#include "Buffer.h"
#include "ExRangeParser.h"

namespace {

// Ten lines; "foo" on lines 3, 6 and 9; mark a on line 3, mark b on line 7.
const QString tenLines = QStringLiteral("l1 alpha\nl2 beta\nl3 foo\nl4 gamma\nl5 delta\nl6 foo\nl7 eps\n"
                                        "l8 zeta\nl9 foo\nl10 end\n");

void fill(Buffer &b)
{
    b.insertText(0, tenLines);
    b.setMark(b.lineStartPosition(2) + 1, 'a');
    b.setMark(b.lineStartPosition(6) + 4, 'b');
}

// Builds the state parseExRange starts from: only the cursor line and the last line are set, and
// first and second keep their defaults until a parse succeeds. The default last of 10 bounds '$'
// and every address to the ten lines of tenLines.
ExRange rangeAt(int cursorLine, int last = 10)
{
    ExRange r;
    r.current = cursorLine;
    r.last = last;
    return r;
}

} // namespace

// Each slot ending in _data builds a table, and QtTest runs the matching slot once for every row,
// fetching the columns by name.
class TestExRangeParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ranges_data();
    void ranges();
    void withoutView();
    void patternWrapsAroundTheCursorLine_data();
    void patternWrapsAroundTheCursorLine();
    void patternMatchingEmptyText_data();
    void patternMatchingEmptyText();
    void command_data();
    void command();
    void substArgs_data();
    void substArgs();
    void globalArgs_data();
    void globalArgs();
    void dest_data();
    void dest();
};

// Columns: the cursor line, the ex text, whether parsing succeeds, the two resolved lines, and
// what remains of the text after the range. After a ',' a relative address counts from the first
// address ("3,+1" gives 3,4). After a ';' it counts from the cursor line ("3;+1" with the cursor
// on 5 gives 3,6). With three addresses only the last two survive.
void TestExRangeParser::ranges_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("rest");

    QTest::newRow("none") << 5 << "" << true << 5 << 5 << "";
    QTest::newRow("name only") << 5 << "d" << true << 5 << 5 << "d";
    QTest::newRow("number") << 5 << "3d" << true << 3 << 3 << "d";
    QTest::newRow("two numbers") << 5 << "3,5d" << true << 3 << 5 << "d";
    QTest::newRow("three: the last two count") << 5 << "1,2,3d" << true << 2 << 3 << "d";
    QTest::newRow("percent") << 5 << "%s/a/b/" << true << 1 << 10 << "s/a/b/";
    QTest::newRow("dot") << 5 << ".d" << true << 5 << 5 << "d";
    QTest::newRow("dollar") << 5 << "$d" << true << 10 << 10 << "d";
    QTest::newRow("dot to dollar") << 5 << ".,$d" << true << 5 << 10 << "d";
    QTest::newRow("semicolon keeps the base") << 5 << "3;+1d" << true << 3 << 6 << "d";
    QTest::newRow("comma moves the base") << 5 << "3,+1d" << true << 3 << 4 << "d";
    // A bare sign counts as one, and signs add up: ".++" is 5+1+1 = 7, ".+-" is 5+1-1 = 5.
    QTest::newRow("bare plus is one") << 5 << "+d" << true << 6 << 6 << "d";
    QTest::newRow("bare minus is one") << 5 << "-d" << true << 4 << 4 << "d";
    QTest::newRow("two bare plusses") << 5 << ".++d" << true << 7 << 7 << "d";
    QTest::newRow("plus minus") << 5 << ".+-d" << true << 5 << 5 << "d";
    QTest::newRow("plus number") << 5 << "+2d" << true << 7 << 7 << "d";
    // "-2" counts from the cursor, 5-2 = 3; after the comma "+2" counts from that 3, giving 5.
    QTest::newRow("minus and plus numbers") << 5 << "-2,+2d" << true << 3 << 5 << "d";
    QTest::newRow("dollar minus") << 5 << "$-1,$d" << true << 9 << 10 << "d";
    QTest::newRow("marks") << 5 << "'a,'bd" << true << 3 << 7 << "d";
    QTest::newRow("backquote mark") << 5 << "`b" << true << 7 << 7 << "";
    QTest::newRow("mark with offset") << 5 << "'a+1d" << true << 4 << 4 << "d";
    QTest::newRow("missing mark") << 5 << "'cd" << false << 0 << 0 << "";
    QTest::newRow("upper-case mark") << 5 << "'Ad" << false << 0 << 0 << "";
    QTest::newRow("mark at the end") << 5 << "'" << false << 0 << 0 << "";
    QTest::newRow("pattern forward") << 5 << "/foo/d" << true << 6 << 6 << "d";
    QTest::newRow("pattern with offset") << 5 << "/foo/+1d" << true << 7 << 7 << "d";
    // A pattern without its closing delimiter runs to the end of the text, so nothing is left for
    // the command.
    QTest::newRow("pattern without closing") << 5 << "/gamma" << true << 4 << 4 << "";
    QTest::newRow("pattern backward") << 5 << "?foo?d" << true << 3 << 3 << "d";
    QTest::newRow("escaped delimiter") << 5 << "/l10\\/*/" << true << 10 << 10 << "";
    QTest::newRow("pattern ; pattern") << 5 << "/foo/;/foo/d" << true << 6 << 6 << "d";
    // Patterns search from the cursor's line, whatever base ',' or ';' set.
    QTest::newRow("pattern , pattern") << 5 << "/foo/,/foo/d" << true << 6 << 6 << "d";
    QTest::newRow("number , pattern") << 5 << "2,/foo/d" << true << 2 << 6 << "d";
    QTest::newRow("number , pattern before it") << 2 << "5,/foo/d" << false << 0 << 0 << "";
    QTest::newRow("number , backward pattern") << 8 << "2,?foo?d" << true << 2 << 6 << "d";
    QTest::newRow("pattern not found") << 5 << "/zzz/d" << false << 0 << 0 << "";
    QTest::newRow("pattern does not compile") << 5 << "/(/d" << false << 0 << 0 << "";
    QTest::newRow("zero") << 5 << "0d" << false << 0 << 0 << "";
    QTest::newRow("past the last line") << 5 << "11" << false << 0 << 0 << "";
    QTest::newRow("minus before the first line") << 2 << "-2d" << false << 0 << 0 << "";
    QTest::newRow("reversed") << 5 << "5,3d" << false << 0 << 0 << "";
    // A comma with nothing after it repeats the first address; one with nothing before it uses the
    // cursor line.
    QTest::newRow("trailing comma") << 5 << "3,d" << true << 3 << 3 << "d";
    QTest::newRow("leading comma") << 5 << ",7d" << true << 5 << 7 << "d";
    // Blanks before the range are skipped, but the blank between the address and the name stays in
    // the rest.
    QTest::newRow("blanks before") << 5 << "  3 d" << true << 3 << 3 << " d";
    QTest::newRow("huge number") << 5 << "99999999999d" << false << 0 << 0 << "";
}

// On failure only the return value is checked, so the rows make no claim about what parseExRange
// leaves in r or cmd.
void TestExRangeParser::ranges()
{
    QFETCH(int, cursor);
    QFETCH(QString, cmd);
    QFETCH(bool, ok);
    Buffer b;
    fill(b);
    ExRange r = rangeAt(cursor);
    QCOMPARE(parseExRange(&b, r, cmd), ok);
    if (!ok)
        return;
    QTEST(r.first, "first");
    QTEST(r.second, "second");
    QTEST(cmd, "rest");
}

// With no buffer, a text without any address still succeeds and leaves the text untouched. Every
// address form fails, '$' included.
void TestExRangeParser::withoutView()
{
    // Without a text: no lines, no marks, no patterns.
    ExRange r;
    QString cmd = QStringLiteral("w");
    QVERIFY(parseExRange(nullptr, r, cmd));
    QCOMPARE(r.first, 0);
    QCOMPARE(cmd, QStringLiteral("w"));
    for (const char *c : {"3d", "'a", "/x/", "?x?", "$"}) {
        ExRange e;
        QString line = QString::fromLatin1(c);
        QVERIFY2(!parseExRange(nullptr, e, line), c);
    }
}

void TestExRangeParser::patternWrapsAroundTheCursorLine_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<int>("line");
    // The cursor's own line is found only by wrapping round to it.
    QTest::newRow("from the last line") << 10 << "/foo/" << 3;
    QTest::newRow("own line skipped") << 3 << "/foo/" << 6;
    QTest::newRow("wraps to the top") << 9 << "/foo/" << 3;
    QTest::newRow("only match is own line") << 2 << "/beta/" << 2;
    QTest::newRow("backward wraps to the bottom") << 3 << "?foo?" << 9;
    QTest::newRow("backward own line last") << 4 << "?gamma?" << 4;
}

// Only the second line is checked. It is the one an address without a comma resolves to.
void TestExRangeParser::patternWrapsAroundTheCursorLine()
{
    QFETCH(int, cursor);
    QFETCH(QString, cmd);
    Buffer b;
    fill(b);
    ExRange r = rangeAt(cursor);
    QVERIFY(parseExRange(&b, r, cmd));
    QTEST(r.second, "line");
}

void TestExRangeParser::patternMatchingEmptyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<int>("line");
    const QString text = QStringLiteral("a\n\nb\n\nc");
    QTest::newRow("next empty line") << text << 1 << "/^$/" << 2;
    QTest::newRow("the one after") << text << 2 << "/^$/" << 4;
    QTest::newRow("round to the first") << text << 4 << "/^$/" << 2;
    QTest::newRow("backward") << text << 5 << "?^$?" << 4;
    QTest::newRow("backward round from the bottom") << text << 2 << "?^$?" << 4;
    // The last line has no break: the end of its text is found only by wrapping round to it.
    QTest::newRow("line end after the last line is the first") << text << 5 << "/$/" << 1;
    QTest::newRow("backward round to the very end") << text << 1 << "?$?" << 5;
    QTest::newRow("CR LF empty line") << QStringLiteral("a\r\n\r\nb") << 1 << "/^$/" << 2;
}

// The last line comes from the buffer, not from the default of 10, because these texts are
// shorter.
void TestExRangeParser::patternMatchingEmptyText()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, cmd);
    Buffer b;
    b.insertText(0, text);
    ExRange r = rangeAt(cursor, b.lineCount());
    QVERIFY(parseExRange(&b, r, cmd));
    QTEST(r.second, "line");
}

// The name is a run of letters, or a single other character such as '>'. A '!' right after it sets
// bang. One separating blank is dropped from the argument, but any other character, such as the
// delimiter of s or the '=' of an assignment, stays in it. With no name, a leading '!' still
// counts as bang.
void TestExRangeParser::command_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bang");
    QTest::addColumn<QString>("arg");
    QTest::newRow("plain") << "d" << "d" << false << "";
    QTest::newRow("argument") << "mo 3" << "mo" << false << "3";
    QTest::newRow("argument attached") << "mo3" << "mo" << false << "3";
    QTest::newRow("bang") << "q!" << "q" << true << "";
    QTest::newRow("bang and argument") << "e! x" << "e" << true << "x";
    QTest::newRow("shift") << ">" << ">" << false << "";
    QTest::newRow("substitute") << "s/a/b/g" << "s" << false << "/a/b/g";
    QTest::newRow("assignment") << "type=CPP" << "type" << false << "=CPP";
    QTest::newRow("blank first") << " w" << "w" << false << "";
    QTest::newRow("no name") << "!ls" << "" << true << "ls";
}

// bang starts false, so the rows expecting false also show that splitExCommand does not set it.
void TestExRangeParser::command()
{
    QFETCH(QString, rest);
    QString name;
    bool bang = false;
    QString arg;
    splitExCommand(rest, name, bang, arg);
    QTEST(name, "name");
    QTEST(bang, "bang");
    QTEST(arg, "arg");
}

// The first character of the argument is the delimiter, whatever it is: with '#' a '/' is ordinary
// text. Escaped delimiters keep their backslash in both pattern and replacement. Missing parts
// come back empty, and only an empty argument fails.
void TestExRangeParser::substArgs_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("pat");
    QTest::addColumn<QString>("rep");
    QTest::addColumn<QString>("opt");
    QTest::newRow("all three") << "/a/b/g" << true << "a" << "b" << "g";
    QTest::newRow("no options") << "/a/b/" << true << "a" << "b" << "";
    QTest::newRow("no closing") << "/a/b" << true << "a" << "b" << "";
    QTest::newRow("pattern only") << "/a" << true << "a" << "" << "";
    QTest::newRow("empty pattern") << "//x/" << true << "" << "x" << "";
    QTest::newRow("other delimiter") << "#a/b#c#g" << true << "a/b" << "c" << "g";
    QTest::newRow("escaped delimiter") << "/a\\/b/c\\/d/" << true << "a\\/b" << "c\\/d" << "";
    QTest::newRow("back references") << "/(a)(b)/\\2\\1/" << true << "(a)(b)" << "\\2\\1" << "";
    QTest::newRow("empty") << "" << false << "" << "" << "";
}

// The outputs are compared even on the failing row, where all three stay empty.
void TestExRangeParser::substArgs()
{
    QFETCH(QString, arg);
    QString pat;
    QString rep;
    QString opt;
    QTEST(splitSubstArgs(arg, pat, rep, opt), "ok");
    QTEST(pat, "pat");
    QTEST(rep, "rep");
    QTEST(opt, "opt");
}

// After the closing delimiter the rest is the command, taken whole, slashes and all.
void TestExRangeParser::globalArgs_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("pat");
    QTest::addColumn<QString>("command");
    QTest::newRow("plain") << "/x/d" << true << "x" << "d";
    QTest::newRow("command with slashes") << "/x/s/a/b/" << true << "x" << "s/a/b/";
    QTest::newRow("escaped") << "/a\\/b/d" << true << "a\\/b" << "d";
    QTest::newRow("no closing") << "/x" << true << "x" << "";
    QTest::newRow("empty") << "" << false << "" << "";
}

void TestExRangeParser::globalArgs()
{
    QFETCH(QString, arg);
    QString pat;
    QString command;
    QTEST(splitGlobalArgs(arg, pat, command), "ok");
    QTEST(pat, "pat");
    QTEST(command, "command");
}

void TestExRangeParser::dest_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("dest");
    const int ok = int(ExDestResult::Ok);
    const int syntax = int(ExDestResult::SyntaxError);
    const int range = int(ExDestResult::OutOfRange);
    QTest::newRow("zero") << "0" << ok << 0;
    QTest::newRow("number") << "7" << ok << 7;
    QTest::newRow("blanks") << " 7 " << ok << 7;
    QTest::newRow("last") << "10" << ok << 10;
    QTest::newRow("past the last") << "11" << range << 0;
    QTest::newRow("dollar") << "$" << ok << 10;
    QTest::newRow("dot") << "." << ok << 5;
    QTest::newRow("dot plus") << ".+2" << ok << 7;
    QTest::newRow("mark") << "'b" << ok << 7;
    QTest::newRow("pattern") << "/foo/" << ok << 6;
    QTest::newRow("missing mark") << "'z" << range << 0;
    QTest::newRow("letters") << "x" << syntax << 0;
    QTest::newRow("number and letters") << "3x" << syntax << 0;
    QTest::newRow("empty") << "" << syntax << 0;
}

// dest is compared only when the result is Ok.
void TestExRangeParser::dest()
{
    QFETCH(QString, arg);
    Buffer b;
    fill(b);
    QFETCH(int, result);
    int dest = 0;
    QCOMPARE(int(parseExDest(&b, rangeAt(5), arg, dest)), result);
    if (result == int(ExDestResult::Ok))
        QTEST(dest, "dest");
}

// QTEST_GUILESS_MAIN builds a main that needs no GUI application. The .moc include is required
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestExRangeParser)
#include "test_ExRangeParser.moc"
