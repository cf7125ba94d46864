/*
 * Tests parseCppOutline and parseHtmlOutline by writing their items out through describe() as
 * "kind level line name" and comparing them with expected lists. outline() parses each text three
 * ways: from a Buffer, from a PieceSource that hands the text over in pieces of 1 and of 7 units,
 * and in pieces of 4096 with a CollectingSink taking items as they become final. The streamed
 * parses must give exactly the buffer's items; differences go to streamMismatches instead of
 * failing at once, and cleanup() reports and clears them after each test. The expectations give
 * C++ top-level items level 20, HTML head and body 21, headings 21 plus their number, and tables
 * 28 plus their depth, capped at 255.
 */
#include <QtTest>

#include "Buffer.h"
#include "OutlineParser.h"
#include "PieceSource.h"
#include "Tokenizer.h"

namespace {

// What the parse of a text read in pieces gave otherwise than from a buffer; checked after every test.
QStringList streamMismatches;

// "kind level line name" per item.
QStringList describe(const OutlineItems &items)
{
    QStringList out;
    for (const OutlineItem &it : items)
        out << QStringLiteral("%1 %2 %3 %4").arg(it.kind).arg(it.level).arg(it.line).arg(it.name);
    return out;
}

using Parse = void (*)(OutlineItems &, Tokenizer &, OutlineItemSink *);

// Collects what the parser hands over; take() moves the item out, leaving the caller's item
// moved-from.
struct CollectingSink : OutlineItemSink
{
    OutlineItems items;
    void take(OutlineItem &item) override { items.push_back(std::move(item)); }
};

// The items of the text in a buffer; the same text handed to the parser a few units at a time must give the same.
OutlineItems outline(const QString &text, Parse parse, const Tokenizer::Skip &skip)
{
    Buffer b;
    b.basicInsertText(0, text);
    // The tokenizer covers the whole buffer, 0 to its size, with the given skip rule.
    Tokenizer tk(&b, 0, b.size(), skip);
    OutlineItems items;
    parse(items, tk, nullptr);
    // A piece of 1 makes every unit a boundary, so tokens such as "//", "::" and "<!--" are split
    // at every place; 7 splits them at shifting offsets.
    for (const int64_t piece : {int64_t(1), int64_t(7)}) {
        PieceSource source(text, piece);
        Tokenizer streamed(source, skip);
        OutlineItems again;
        parse(again, streamed, nullptr);
        // Recorded rather than failed, so the buffer's items still get compared with the
        // expectations; cleanup() turns the record into a failure.
        if (again != items)
            streamMismatches << QStringLiteral("pieces of %1: %2").arg(piece).arg(text.left(60));
    }
    // Handed over as they become final, in the same order.
    PieceSource source(text, 4096);
    Tokenizer streamed(source, skip);
    OutlineItems left;
    CollectingSink sink;
    parse(left, streamed, &sink);
    // Any item left in the parser's own vector, or a sink list that differs in content or order,
    // counts as a mismatch.
    if (!left.empty() || sink.items != items)
        streamMismatches << QStringLiteral("handed over: %1").arg(text.left(60));
    return items;
}

OutlineItems cppOutline(const QString &text)
{
    return outline(text, parseCppOutline, Tokenizer::Skip{QStringLiteral("//"), true});
}

OutlineItems htmlOutline(const QString &text)
{
    return outline(text, parseHtmlOutline, Tokenizer::Skip{});
}

QString repeated(const char *s, int n)
{
    return QString::fromLatin1(s).repeated(n);
}

} // namespace

class TestOutlineParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // QtTest runs cleanup() after each test function and each data row, so a mismatch is
        // reported with the row that caused it; std::exchange empties the list so it is not
        // reported twice.
        const QStringList found = std::exchange(streamMismatches, {});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
    void cppFixture();
    void cppCases_data();
    void cppCases();
    void cppEndLines();
    void htmlFixture();
    void htmlCases_data();
    void htmlCases();
    void deepNestingDoesNotOverflow();
    void manyItemsHandedOverInOrder();
    void levelsStayInBounds();
};

void TestOutlineParser::cppFixture()
{
    // The trailing comments number the lines from 1, as the line column of the expected items
    // does.
    const QString text = QStringLiteral(
        "#include <vector>\n"                                              // 1
        "// a line comment that isn't code\n"                              // 2
        "/* a block comment: it's (not) { code } */\n"                     // 3
        "namespace outer {\n"                                              // 4
        "namespace inner {\n"                                              // 5
        "int twice(int x) { return 2 * x; }\n"                             // 6
        "}\n"                                                              // 7
        "class A : public Base<std::vector<int>>, private B {\n"           // 8
        "public:\n"                                                        // 9
        "    A() : m_x(0), m_y(1) {}\n"                                    // 10
        "    virtual ~A() {}\n"                                            // 11
        "    int get() const { return m_x; }\n"                            // 12
        "    bool operator==(const A &o) const { return true; }\n"         // 13
        "    void declared(int);\n"                                        // 14
        "    struct Inner { void h() {} };\n"                              // 15
        "private:\n"                                                       // 16
        "    int m_x{0};\n"                                                // 17
        "    int m_y;\n"                                                   // 18
        "};\n"                                                             // 19
        "}\n"                                                              // 20
        "void A::f(int a, char *b)\n"                                      // 21
        "{\n"                                                              // 22
        "}\n"                                                              // 23
        "int B::h() { return 0; }\n"                                       // 24
        "void A::g() {}\n"                                                 // 25
        "static int helper(std::string s) { return 1; }\n"                 // 26
        "template <class T> T maxOf(T a, T b) { return a; }\n"             // 27
        "typedef struct { int a; } Point;\n"                               // 28
        "enum Color { Red, Green };\n"                                     // 29
        "class C { C() : m{1} {} void k() {} };\n"                         // 30
        "int prototype(int);\n"                                            // 31
        "int later(int)\n"                                                 // 32
        "{\n"                                                              // 33
        "}\n"                                                              // 34
        "A::~A() {}\n"                                                     // 35
        "A &A::operator+=(const A &o) { return *this; }\n");               // 36
    const QStringList expected = {
        QStringLiteral("4 20 4 outer"),
        QStringLiteral("4 21 5 inner"),
        QStringLiteral("3 22 6 twice(int x) : int "),
        QStringLiteral("2 21 8 A"),
        QStringLiteral("3 22 10 A()"),
        QStringLiteral("3 22 11 ~A() : virtual"),
        QStringLiteral("3 22 12 get() const : int"),
        QStringLiteral("3 21 13 operator==(const A&o) const : bool"),
        QStringLiteral("2 22 15 Inner"),
        QStringLiteral("3 23 15 h() : void"),
        QStringLiteral("3 20 21 A::f(int a, char*b) : void "),
        QStringLiteral("3 20 24 B::h() : int "),
        QStringLiteral("3 20 25 A::g() : void "),
        QStringLiteral("3 20 26 ~global::helper(std::string s) : static int "),
        QStringLiteral("3 20 27 ~global::maxOf(T a, T b) : T "),
        QStringLiteral("2 20 28 Point"),
        QStringLiteral("2 20 30 C"),
        QStringLiteral("3 21 30 k() : void"),
        QStringLiteral("3 20 32 ~global::later(int) : int "),
        QStringLiteral("3 20 35 A::~A()"),
        QStringLiteral("3 20 36 A::operator+=(const A&o) : A "),
    };
    QCOMPARE(describe(cppOutline(text)), expected);
}

void TestOutlineParser::cppCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("prototype only") << QStringLiteral("int f(int);\n") << QStringList();
    // A body on later lines is still found, and the item gets the line of the name.
    QTest::newRow("body on the next line") << QStringLiteral("int f(int)\n{\n}\n")
                                           << QStringList{QStringLiteral("3 20 1 ~global::f(int) : int ")};
    QTest::newRow("calls inside bodies are not listed")
        << QStringLiteral("void f() { g(); if (x) { h(); } }\n")
        << QStringList{QStringLiteral("3 20 1 ~global::f() : void ")};
    // if and while, with parenthesised conditions and braces, give no item.
    QTest::newRow("control words are no functions") << QStringLiteral("if (a) { }\nwhile (b) { }\n") << QStringList();
    QTest::newRow("nested namespaces")
        << QStringLiteral("namespace a { namespace b { namespace c { void f() {} } } }\nvoid g() {}\n")
        << QStringList{QStringLiteral("4 20 1 a"), QStringLiteral("4 21 1 b"), QStringLiteral("4 22 1 c"),
                       QStringLiteral("3 23 1 f() : void "), QStringLiteral("3 20 2 ~global::g() : void ")};
    // The unnamed namespace gives no item, and its function is listed as global at level 20.
    QTest::newRow("unnamed namespace belongs to the file")
        << QStringLiteral("namespace {\nint f() { return 0; }\n}\n")
        << QStringList{QStringLiteral("3 20 2 ~global::f() : int ")};
    QTest::newRow("template class")
        << QStringLiteral("template <typename T, class U>\nclass Box {\n    T get() const { return t; }\n};\n")
        << QStringList{QStringLiteral("2 20 2 Box"), QStringLiteral("3 21 3 get() const : T")};
    // Only a name directly before "::" qualifies; Box<T>:: does not.
    QTest::newRow("template member defined outside")
        << QStringLiteral("template <class T>\nT Box<T>::get() const { return t; }\n")
        << QStringList{QStringLiteral("3 20 2 ~global::get() const : T Box T ")};
    QTest::newRow("forward declaration") << QStringLiteral("class A;\nstruct B;\n") << QStringList();
    // EXPORT is passed over and the class is named Widget.
    QTest::newRow("export macro before the name")
        << QStringLiteral("class EXPORT Widget { };\n") << QStringList{QStringLiteral("2 20 1 Widget")};
    QTest::newRow("brace initialiser is not read")
        << QStringLiteral("class A { A() : m{0} {} };\n") << QStringList{QStringLiteral("2 20 1 A")};
    QTest::newRow("throw list") << QStringLiteral("void f() throw(int) {}\n")
                                << QStringList{QStringLiteral("3 20 1 ~global::f() : void ")};
    // Functions inside the extern "C" block stay at level 20, as at file scope.
    QTest::newRow("extern C block keeps its functions")
        << QStringLiteral("extern \"C\" {\nint f(void) { return 0; }\n}\nint g() { return 1; }\n")
        << QStringList{QStringLiteral("3 20 2 ~global::f(void) : int "),
                       QStringLiteral("3 20 4 ~global::g() : int ")};
    QTest::newRow("an enum does not end the file")
        << QStringLiteral("enum E { A, B };\nint f() { return 0; }\n")
        << QStringList{QStringLiteral("3 20 2 ~global::f() : int ")};
    QTest::newRow("a stray brace does not end the file")
        << QStringLiteral("}\nint f() { return 0; }\n") << QStringList{QStringLiteral("3 20 2 ~global::f() : int ")};
    QTest::newRow("statements end at semicolons and directives")
        << QStringLiteral("#define X 1\nint a;\nstatic const char *b;\nvoid f() {}\n")
        << QStringList{QStringLiteral("3 20 4 ~global::f() : void ")};
    // The backslash carries the directive onto the next line, so "{ x }" belongs to it and opens
    // no block.
    QTest::newRow("continued directive")
        << QStringLiteral("#define M(x) \\\n  { x }\nint f() { return 0; }\n")
        << QStringList{QStringLiteral("3 20 3 ~global::f() : int ")};
    // Apostrophes inside block comments do not start character literals that would swallow the
    // code after them.
    QTest::newRow("apostrophe in a block comment")
        << QStringLiteral("/* don't */\nint f() { return 0; }\n/* it's */ int g() { return 1; }\n")
        << QStringList{QStringLiteral("3 20 2 ~global::f() : int "), QStringLiteral("3 20 3 ~global::g() : int ")};
    // In the name, the space before "(*cb)" and the one after the inner comma go, while the
    // top-level ", int n" keeps its spaces.
    QTest::newRow("nested parameter lists")
        << QStringLiteral("void f(int (*cb)(int, int), int n) {}\n")
        << QStringList{QStringLiteral("3 20 1 ~global::f(int(*cb)(int,int), int n) : void ")};
    QTest::newRow("nested qualifier")
        << QStringLiteral("void A::B::f() {}\n") << QStringList{QStringLiteral("3 20 1 A::B::f() : void ")};
    QTest::newRow("member pointers in the type")
        << QStringLiteral("struct S {\n    const char *name() { return 0; }\n};\n")
        << QStringList{QStringLiteral("2 20 1 S"), QStringLiteral("3 21 2 name() : const char*")};
    // Each struct adds one level; f is a member of O, so it sits at 21.
    QTest::newRow("nested struct one level deeper")
        << QStringLiteral("struct O { struct I { struct J { }; }; void f() {} };\n")
        << QStringList{QStringLiteral("2 20 1 O"), QStringLiteral("2 21 1 I"), QStringLiteral("2 22 1 J"),
                       QStringLiteral("3 21 1 f() : void")};
    // An unclosed class still gives its own item and its member's.
    QTest::newRow("unclosed class") << QStringLiteral("class A {\n    void f() {}\n")
                                    << QStringList{QStringLiteral("2 20 1 A"), QStringLiteral("3 21 2 f() : void")};
    QTest::newRow("unclosed body") << QStringLiteral("void f() {\n    g();\n")
                                   << QStringList{QStringLiteral("3 20 1 ~global::f() : void ")};
    // Parameters with ": POSITION" and ": SV_Target" after the list give no item at all.
    QTest::newRow("HLSL entry point")
        << QStringLiteral("float4 main(float4 pos : POSITION) : SV_Target { return pos; }\n")
        << QStringList();
}

void TestOutlineParser::cppCases()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(cppOutline(text)), expected);
}

void TestOutlineParser::cppEndLines()
{
    const OutlineItems items = cppOutline(QStringLiteral("class A {\n  void f()\n  {\n  }\n};\nint g()\n{\n}\n"));
    QCOMPARE(items.size(), size_t(3));
    QCOMPARE(items[0].endLine, 5u);
    QCOMPARE(items[1].endLine, 4u);
    QCOMPARE(items[1].nameLine, 0u);
    QCOMPARE(items[2].endLine, 8u);
    QCOMPARE(items[2].nameLine, 6u);
}

void TestOutlineParser::htmlFixture()
{
    const QString text = QStringLiteral(
        "<html>\n"                                                          // 1
        "<head><title>Don't</title></head>\n"                               // 2
        "<!-- <h1>commented out</h1> -->\n"                                 // 3
        "<body>\n"                                                          // 4
        "<h1>Main <b>title</b> here</h1>\n"                                 // 5
        "<p>It's a test</p>\n"                                              // 6
        "<h2>Two\n"                                                         // 7
        "lines</h2>\n"                                                      // 8
        "<table><tr><td><table></table></td></tr></table>\n"                // 9
        "<TABLE></TABLE>\n"                                                 // 10
        "<h3 class=\"x\">attributes</h3>\n"                                 // 11
        "<h7>no such level</h7>\n"                                          // 12
        "<H4 >spaced</H4>\n"                                                // 13
        "</body>\n"                                                         // 14
        "</html>\n"                                                         // 15
        "<h1>after the end</h1>\n");                                        // 16
    // Every item is kind 1. Heading names join their text without tags or spaces, so "Main
    // <b>title</b> here" gives "Maintitlehere"; the two-line h2 keeps only "Two". The h3 with an
    // attribute, the h7 and the h1 after </html> give nothing, while "<H4 >" counts, and tables in
    // upper case count too.
    const QStringList expected = {
        QStringLiteral("1 21 2 head"),  QStringLiteral("1 21 4 body"),   QStringLiteral("1 22 5 Maintitlehere"),
        QStringLiteral("1 23 7 Two"),   QStringLiteral("1 28 9 table"),  QStringLiteral("1 29 9 table"),
        QStringLiteral("1 28 10 TABLE"), QStringLiteral("1 25 13 spaced"),
    };
    QCOMPARE(describe(htmlOutline(text)), expected);
}

void TestOutlineParser::htmlCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Without a body, headings give no item.
    QTest::newRow("no body, no headings") << QStringLiteral("<h1>x</h1>\n") << QStringList();
    // The unclosed h2 still gives an item with the first line of its text, and the next heading is
    // read normally.
    QTest::newRow("unclosed heading")
        << QStringLiteral("<body>\n<h2>open\n<h3>next</h3>\n")
        << QStringList{QStringLiteral("1 21 1 body"), QStringLiteral("1 23 2 open"), QStringLiteral("1 24 3 next")};
    QTest::newRow("unclosed tag at the end") << QStringLiteral("<body><h1>x</h1><p")
                                             << QStringList{QStringLiteral("1 21 1 body"), QStringLiteral("1 22 1 x")};
    // After an unclosed head nothing else is listed.
    QTest::newRow("unclosed head hides the rest") << QStringLiteral("<head>\n<body><h1>x</h1>\n")
                                                  << QStringList{QStringLiteral("1 21 1 head")};
    // Tables that follow each other at the same depth share level 28.
    QTest::newRow("two tables in a row")
        << QStringLiteral("<body><table></table><table></table>")
        << QStringList{QStringLiteral("1 21 1 body"), QStringLiteral("1 28 1 table"), QStringLiteral("1 28 1 table")};
    // The h1 whose quoted attribute holds a '>' gives no item, and the h2 after it is still
    // listed.
    QTest::newRow("quotes inside tags still group")
        << QStringLiteral("<body><h1 title='a > b'>x</h1><h2>y</h2>")
        << QStringList{QStringLiteral("1 21 1 body"), QStringLiteral("1 23 1 y")};
    // The heading between </body> and a new <body> gives nothing, and the second body is listed
    // again at 21.
    QTest::newRow("body after body end")
        << QStringLiteral("<body></body><h1>x</h1><body><h2>y</h2>")
        << QStringList{QStringLiteral("1 21 1 body"), QStringLiteral("1 21 1 body"), QStringLiteral("1 23 1 y")};
}

void TestOutlineParser::htmlCases()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(htmlOutline(text)), expected);
}

void TestOutlineParser::deepNestingDoesNotOverflow()
{
    const int n = 100000;
    // Braces, parentheses and classes nested 100,000 deep: the walks keep their depth on the heap.
    OutlineItems items = cppOutline(QStringLiteral("void f() ") + repeated("{", n) + repeated("}", n)
                                    + QStringLiteral("\nvoid g() {}\n"));
    QCOMPARE(describe(items), (QStringList{QStringLiteral("3 20 1 ~global::f() : void "),
                                           QStringLiteral("3 20 2 ~global::g() : void ")}));

    items = cppOutline(QStringLiteral("void f(") + repeated("(", n) + repeated(")", n) + QStringLiteral(") {}\n"));
    QCOMPARE(items.size(), size_t(1));
    // The name is "~global::f(" (11 characters), n "(" and n ")", then ")" (1) and " : void " (8):
    // 2n + 20 characters.
    QCOMPARE(items[0].name.size(), 2 * n + 20);

    items = cppOutline(repeated("struct S {", n) + repeated("};", n));
    QCOMPARE(items.size(), size_t(n));
    QCOMPARE(items.back().endLine, 1u);
    QCOMPARE(int(items.back().level), 255);

    // Classes that are never closed still give one item each.
    items = cppOutline(repeated("class X {", n) + QStringLiteral("\n"));
    QCOMPARE(items.size(), size_t(n));

    // Bare braces around the function add no level, so f stays at 20.
    items = cppOutline(repeated("{", n) + QStringLiteral("int f() { return 0; }") + repeated("}", n));
    QCOMPARE(describe(items), QStringList{QStringLiteral("3 20 1 ~global::f() : int ")});

    // One body, n tables and the h1 make n + 2 items.
    items = htmlOutline(QStringLiteral("<body>") + repeated("<table>", n) + repeated("</table>", n)
                        + QStringLiteral("<h1>end</h1>"));
    QCOMPARE(items.size(), size_t(n + 2));
    QCOMPARE(items.back().name, QStringLiteral("end"));
}

// Thousands of items, classes among them that get their end and a typedef's name only when they close: handed over
// as they become final, they are the same as those of one parse kept whole (compared in outline()).
void TestOutlineParser::manyItemsHandedOverInOrder()
{
    QString text;
    // Each of the 1500 groups gives five items, C, f, the typedef struct T, a and C::g; Open and
    // its 2000 members add 2001.
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("class C%1 {\n    void f() {}\n};\ntypedef struct {\n    int a() { return 1; }\n} T%1;\n"
                               "void C%1::g() {}\n")
                    .arg(i);
    text += QStringLiteral("class Open {\n") + repeated("    int m() { return 0; }\n", 2000);
    const OutlineItems items = cppOutline(text);
    QCOMPARE(items.size(), size_t(1500 * 5 + 2001));
    QCOMPARE(items[2].name, QStringLiteral("T0"));
    QCOMPARE(items[2].endLine, 6u);
    QCOMPARE(items[1500 * 5].name, QStringLiteral("Open"));
}

void TestOutlineParser::levelsStayInBounds()
{
    const int n = 100000;
    // Namespaces nested past 255 stay at the highest level instead of wrapping round to 0.
    OutlineItems items = cppOutline(repeated("namespace n {", n) + QStringLiteral("void f() {}")
                                    + repeated("}", n) + QStringLiteral("\nvoid g() {}\n"));
    QCOMPARE(items.size(), size_t(n + 2));
    // Item i is the namespace at depth i, at level 20 + i up to 255.
    for (size_t i = 0; i < items.size() - 2; ++i)
        QCOMPARE(int(items[i].level), int(std::min<size_t>(20 + i, 255)));
    // items[n] is f, inside all n namespaces, also at 255; g after them is back at 20.
    QCOMPARE(int(items[n].level), 255);
    QCOMPARE(items.back().name, QStringLiteral("~global::g() : void "));
    QCOMPARE(int(items.back().level), 20);

    // Tables nested past 255 stay at 255; closing more tables than were opened does not go below 28.
    items = htmlOutline(QStringLiteral("<body>") + repeated("<table>", 300) + repeated("</table>", 600)
                        + QStringLiteral("<table>"));
    // The body, 300 tables and the final table make 302 items. items[228] is table 228, at 28 +
    // 227 = 255; items[300] is the innermost table, and the table opened after 600 closes is back
    // at 28.
    QCOMPARE(items.size(), size_t(302));
    QCOMPARE(int(items[1].level), 28);
    QCOMPARE(int(items[228].level), 255);
    QCOMPARE(int(items[300].level), 255);
    QCOMPARE(int(items.back().level), 28);
}

QTEST_GUILESS_MAIN(TestOutlineParser)
#include "test_OutlineParser.moc"
