/*
 * Tests memberDefinitionText, which reads a declaration inside a class and returns it as an
 * out-of-class definition with an empty body, moves position past the declaration and reports a
 * MemberDefinitionError. Each data row gives a text, the line to start on, the expected
 * definition, the line that position must reach and the expected error. definitions() checks all
 * three results, and consecutiveLines() calls the function repeatedly, letting each call's
 * position feed the next.
 */
#include <QtTest>

#include "Buffer.h"
#include "MemberDefinition.h"
#include "TestTypes.h"

// Lets the error enum be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(MemberDefinitionError)

class TestMemberDefinition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void definitions_data();
    void definitions();
    void consecutiveLines();

private:
    // Supplies the type looked up as "CPP" for definitions(); consecutiveLines() passes nullptr
    // instead.
    TestTypes m_types;
};

void TestMemberDefinition::definitions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<int>("nextLine");
    QTest::addColumn<MemberDefinitionError>("error");

    const auto none = MemberDefinitionError::None;
    const auto noClass = MemberDefinitionError::ClassNotFound;
    const auto notMember = MemberDefinitionError::NotMemberFunction;
    const QString head = QStringLiteral("class List {\npublic:\n");

    QTest::newRow("const member") << head + QStringLiteral("    int size() const;\n};\n") << 2
                                  << QStringLiteral("int List::size() const\n{\n}\n") << 3 << none;
    QTest::newRow("destructor") << head + QStringLiteral("    ~List();\n") << 2
                                << QStringLiteral("List::~List()\n{\n}\n") << 3 << none;
    QTest::newRow("virtual destructor") << head + QStringLiteral("    virtual ~List();\n") << 2
                                        << QStringLiteral("virtual List::~List()\n{\n}\n") << 3 << none;
    // Specifiers, the default argument, "= 0" and the trailing comment all stay; only the
    // semicolon goes.
    QTest::newRow("specifiers, defaults and a comment kept")
        << head + QStringLiteral("    virtual void add(int n = 0) = 0; // adds\n") << 2
        << QStringLiteral("virtual void List::add(int n = 0) = 0 // adds\n{\n}\n") << 3 << none;
    QTest::newRow("operator") << head + QStringLiteral("    bool operator==(const List &o) const;\n") << 2
                              << QStringLiteral("bool List::operator==(const List &o) const\n{\n}\n") << 3 << none;
    // Runs of tabs before the name become single spaces in the return part.
    QTest::newRow("tabs collapse in the return part") << head + QStringLiteral("\tstatic\t\tint\tcount();\n") << 2
                                                       << QStringLiteral("static int List::count()\n{\n}\n") << 3
                                                       << none;
    QTest::newRow("parameters over two lines")
        << head + QStringLiteral("    void put(int a,\n             int b);\nint x;\n") << 2
        << QStringLiteral("void List::put(int a,\n             int b)\n{\n}\n") << 4 << none;
    QTest::newRow("space before the parameters") << head + QStringLiteral("    void f (int);\n") << 2
                                                 << QStringLiteral("void List::f (int)\n{\n}\n") << 3 << none;
    // The text has only three lines, so nextLine 3 is past the last one and position is expected
    // at the buffer's end.
    QTest::newRow("last line without a break") << head + QStringLiteral("    void f();") << 2
                                               << QStringLiteral("void List::f()\n{\n}\n") << 3 << none;
    // The definition uses "\r\n", which definitions() chooses from the text itself.
    QTest::newRow("crlf document") << QStringLiteral("class L {\r\n  int f();\r\n") << 1
                                   << QStringLiteral("int L::f()\r\n{\r\n}\r\n") << 2 << none;
    // Class A is already closed, and the search takes B, the class nearest above the line.
    QTest::newRow("nearest class wins")
        << QStringLiteral("class A {\n};\nclass B : public A {\n    void f();\n") << 3
        << QStringLiteral("void B::f()\n{\n}\n") << 4 << none;
    // "class B;" has no body and is passed over, so the member belongs to A.
    QTest::newRow("forward declaration is passed")
        << QStringLiteral("class A {\nclass B;\n    void f();\n") << 2 << QStringLiteral("void A::f()\n{\n}\n") << 3
        << none;
    // A declaration whose semicolon is on a later line is rejected, and position stays where it
    // was.
    QTest::newRow("semicolon on the next line") << head + QStringLiteral("    void h()\n    ;\n") << 2 << QString()
                                                << 2 << notMember;
    QTest::newRow("blank line") << head + QStringLiteral("\n") << 2 << QString() << 2 << notMember;
    QTest::newRow("no function") << head + QStringLiteral("    int m_count;\n") << 2 << QString() << 2 << notMember;
    QTest::newRow("unclosed parameters") << head + QStringLiteral("    void f(int;\n") << 2 << QString() << 2
                                         << notMember;
    // Forty parameter lines are too many to follow, so the result is NotMemberFunction.
    QTest::newRow("parameters too long")
        << head + QStringLiteral("    void f(\n") + QStringLiteral("int,\n").repeated(40) + QStringLiteral(");\n")
        << 2 << QString() << 2 << notMember;
    // An indented class, a struct and no class above each give ClassNotFound.
    QTest::newRow("indented class is not found")
        << QStringLiteral("namespace n {\n  class List {\n    int f();\n") << 2 << QString() << 2 << noClass;
    QTest::newRow("struct is not a class") << QStringLiteral("struct S {\n    int f();\n") << 1 << QString() << 1
                                           << noClass;
    QTest::newRow("no class above") << QStringLiteral("int f();\n") << 0 << QString() << 0 << noClass;
}

void TestMemberDefinition::definitions()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, definition);
    QFETCH(int, nextLine);
    QFETCH(MemberDefinitionError, error);
    Buffer b;
    b.basicInsertText(0, text);
    const QString newLine = text.contains(QLatin1Char('\r')) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Starts one character into the line rather than at its start.
    const int start = static_cast<int>(b.lineStartPosition(line)) + 1;
    int position = start;
    MemberDefinitionError why = MemberDefinitionError::None;
    QCOMPARE(memberDefinitionText(b, m_types.get(QStringLiteral("CPP")), newLine, position, why), definition);
    QCOMPARE(why, error);
    // On success position is the start of nextLine, or the buffer's size when nextLine is past the
    // last line; on any error it must be unchanged.
    if (error == MemberDefinitionError::None)
        QCOMPARE(position, nextLine < b.lineCount() ? int(b.lineStartPosition(nextLine)) : int(b.size()));
    else
        QCOMPARE(position, start);
}

void TestMemberDefinition::consecutiveLines()
{
    Buffer b;
    b.basicInsertText(0, QStringLiteral("class V {\n  int a();\n  int b() const;\n  void c(int x);\n};\n"));
    int position = static_cast<int>(b.lineStartPosition(1));
    QString all;
    MemberDefinitionError why = MemberDefinitionError::None;
    while (position < b.lineStartPosition(4))
        all += memberDefinitionText(b, nullptr, QStringLiteral("\n"), position, why);
    QCOMPARE(why, MemberDefinitionError::None);
    QCOMPARE(all, QStringLiteral("int V::a()\n{\n}\nint V::b() const\n{\n}\nvoid V::c(int x)\n{\n}\n"));
}

QTEST_GUILESS_MAIN(TestMemberDefinition)
#include "test_MemberDefinition.moc"
