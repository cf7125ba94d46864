// The indentation a new line gets in each kind of type, and shifting selected lines by one level.
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditViewIndent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newLineAndIndent_data();
    void newLineAndIndent();
    void indentSelectedLines();
    void unindentSelectedLines();
    void shiftKeepsSelectionWhenAsked();
    void autoIndentOnly();
};

void TestEditViewIndent::newLineAndIndent_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at"); // -1: the end of the first line
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("afterEnter"); // empty: the text with expected inserted at the cursor

    QTest::newRow("cpp if") << "CPP" << "    if (x)\n" << -1 << "\n        " << "";
    QTest::newRow("cpp if, brace after") << "CPP" << "    if (x){\n" << 10 << "\n    " << "";
    QTest::newRow("cpp call over two lines") << "CPP" << "    foo(a,\nb);\n" << 14 << "\n    " << "";
    QTest::newRow("cpp after body of if") << "CPP" << "  if (y)\n    x = 1;\n" << 19 << "\n  " << "";
    QTest::newRow("cpp before close brace") << "CPP" << "\tf() {\n\tx;}\n" << 10 << "\n\t" << "";
    QTest::newRow("cpp label") << "CPP" << "class A {\npublic:\n" << 17 << "\n" << "";
    QTest::newRow("cpp open brace") << "CPP" << "  f() {\n" << -1 << "\n      " << "";
    QTest::newRow("python colon") << "PYTHON" << "    def f():\n" << -1 << "\n        " << "";
    QTest::newRow("python before colon") << "PYTHON" << "    def f():\n" << 11 << "\n    " << "";
    QTest::newRow("js is not c-like here") << "JS" << "if (x) {\n" << -1 << "\n" << "";
    QTest::newRow("inside leading blanks") << "CPP" << "    x;\n" << 2 << "\n" << "  \nx;\n";
    QTest::newRow("plain text") << "Default" << "  abc\n" << -1 << "\n  " << "";
}

void TestEditViewIndent::newLineAndIndent()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(QString, expected);
    QFETCH(QString, afterEnter);
    Fixture f(text, type);
    f.doc->setNewLineCode(LF);
    EditView *v = f.view;
    v->textCursor()->setPosition(at < 0 ? v->lineTextEnd(0) : at);
    QCOMPARE(v->newLineAndIndent(), expected);
    // Enter inserts exactly that, in place of the blanks right of the cursor.
    const QString before = v->allText();
    const int pos = v->cursorPosition();
    QTest::keyClick(v, Qt::Key_Return);
    QCOMPARE(v->allText(), afterEnter.isEmpty() ? QString(before).insert(pos, expected) : afterEnter);
}

void TestEditViewIndent::indentSelectedLines()
{
    Fixture f(QStringLiteral("a\n  b\n\tc\nd\n"));
    EditView *v = f.view;
    // A selection from inside line 0 to the start of line 3 covers lines 0 to 2.
    v->textCursor()->setPosition(1);
    v->textCursor()->setPosition(v->lineStartPosition(3), true);
    QTest::keyClick(v, Qt::Key_Tab);
    QCOMPARE(v->allText(), QStringLiteral("\ta\n\t  b\n\t\tc\nd\n"));
    // The shifted lines are selected whole.
    QCOMPARE(v->selectedText(), QStringLiteral("\ta\n\t  b\n\t\tc\n"));
    // One undo step takes the whole shift back.
    v->buffer()->undo();
    QCOMPARE(v->allText(), QStringLiteral("a\n  b\n\tc\nd\n"));
}

void TestEditViewIndent::unindentSelectedLines()
{
    Fixture f(QStringLiteral("  b\n\t  c\n      d\ne\n"));
    EditView *v = f.view;
    f.ts->setNumber(TypeSettings::Number::TabWidth, 4);
    v->textCursor()->setPosition(0);
    v->textCursor()->setPosition(v->lineStartPosition(3) + 1, true);
    QTest::keyClick(v, Qt::Key_Backtab, Qt::ShiftModifier);
    // Two spaces go whole, a TAB goes alone, at most TabWidth spaces, and a line without blanks stays.
    QCOMPARE(v->allText(), QStringLiteral("b\n  c\n  d\ne\n"));
    QCOMPARE(v->selectedText(), QStringLiteral("b\n  c\n  d\ne\n"));
}

void TestEditViewIndent::shiftKeepsSelectionWhenAsked()
{
    Fixture f(QStringLiteral("a\nb\n"));
    EditView *v = f.view;
    v->textCursor()->setPosition(1);
    v->indentLines(0, 1, true);
    QCOMPARE(v->allText(), QStringLiteral("\ta\n\tb\n"));
    QVERIFY(!v->hasSelection());
    v->unindentLines(0, 0, true);
    QCOMPARE(v->allText(), QStringLiteral("a\n\tb\n"));
    // Lines outside the text are left alone.
    v->indentLines(5, 9, true);
    QCOMPARE(v->allText(), QStringLiteral("a\n\tb\n"));
}

void TestEditViewIndent::autoIndentOnly()
{
    Fixture f(QStringLiteral("  x"));
    f.doc->setNewLineCode(LF);
    EditView *v = f.view;
    v->textCursor()->setPosition(3);
    QVERIFY(!v->isAutoIndentOnly());
    QTest::keyClick(v, Qt::Key_Return);
    QCOMPARE(v->allText(), QStringLiteral("  x\n  "));
    QVERIFY(v->isAutoIndentOnly());
    QTest::keyClick(v, Qt::Key_Y);
    QVERIFY(!v->isAutoIndentOnly());
}

QTEST_MAIN(TestEditViewIndent)
#include "test_EditViewIndent.moc"
