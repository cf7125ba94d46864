// The highlighted pair at the cursor on a real view, the jump and select commands, and fold ranges; a side that
// has no partner is never drawn, folded or jumped to.
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditViewPairs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void highlight_data();
    void highlight();
    void highlightIsPainted();
    void missingPartnerFoldsNothing();
    void missingPartnerDrawsNoBlock();
    void jumpAndSelect();
    void directiveWalk();
    void foldRange_data();
    void foldRange();
    void typedCloseBracketMarksPartner();
};

// Cursor on `at` in text, the pair recomputed as a cursor motion does.
static void placeAt(EditView *v, int at)
{
    v->textCursor()->setPosition(at);
    v->checkAssocParen();
}

void TestEditViewPairs::highlight_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("match");
    QTest::addColumn<int>("paren");
    QTest::addColumn<bool>("unmatched");

    QTest::newRow("open paren") << "CPP" << "f(a, b);\n" << 1 << 1 << 6 << false;
    QTest::newRow("close paren") << "CPP" << "f(a, b);\n" << 6 << 1 << 6 << false;
    QTest::newRow("paren in string skipped") << "CPP" << "f(\")\");\n" << 1 << 1 << 5 << false;
    QTest::newRow("braces aligned") << "CPP" << "f() {\n  x;\n}\n" << 4 << 4 << 11 << false;
    QTest::newRow("braces misaligned") << "CPP" << "  f() {\n  x;\n}\n" << 6 << 6 << 13 << true;
    QTest::newRow("missing close brace") << "CPP" << "{\n x\n" << 0 << 0 << -1 << true;
    QTest::newRow("missing open paren") << "CPP" << "a)\n" << 1 << -1 << 1 << false;
    QTest::newRow("directive") << "CPP" << "#if A\nx\n#else\ny\n#endif\n" << 0 << 0 << 8 << false;
    QTest::newRow("lone directive") << "CPP" << "#if A\nx\n" << 0 << -1 << -1 << false;
    QTest::newRow("html tag") << "HTML" << "<div><br/><p>x</div>\n" << 0 << 0 << 14 << false;
    QTest::newRow("plain letter") << "CPP" << "abc\n" << 1 << -1 << -1 << false;
}

void TestEditViewPairs::highlight()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(int, match);
    QFETCH(int, paren);
    QFETCH(bool, unmatched);
    Fixture f(text, type);
    EditView *v = f.view;
    placeAt(v, at);
    QCOMPARE(v->m_matchPos, match);
    QCOMPARE(v->m_parenPos, paren);
    QCOMPARE(v->m_unmatchedParen, unmatched);
    // A missing side has no view line either.
    QCOMPARE(v->m_matchViewLine, match < 0 ? -1 : v->docLineToViewLine(v->positionToLine(match)));
    QCOMPARE(v->m_parenViewLine, paren < 0 ? -1 : v->docLineToViewLine(v->positionToLine(paren)));
}

void TestEditViewPairs::highlightIsPainted()
{
    Fixture f(QStringLiteral("f(a)\n  {\n}\n"));
    EditView *v = f.view;
    const int h = v->lineHeight();
    auto row = [&](int line) { return QRect(0, f.lineTop(line), v->viewport()->width(), h); };
    const QColor matchBg = f.ts->color(C::MatchParenBG);

    placeAt(v, 1);
    QImage img = f.paint();
    // Both brackets of the call: left of the "a" and right of it.
    const int cell = f.adv(QStringLiteral("("));
    const int split = f.adv(QStringLiteral("f(")) + cell / 2;
    QVERIFY(countColor(img, QRect(0, f.lineTop(0), split, h), matchBg) > cell * h / 2);
    QVERIFY(countColor(img, QRect(split, f.lineTop(0), v->viewport()->width(), h), matchBg) > cell * h / 2);
    QCOMPARE(countColor(img, row(0), Qt::red), 0);

    // Braces indented differently are drawn unmatched.
    placeAt(v, v->lineStartPosition(1) + 2);
    QVERIFY(v->m_unmatchedParen);
    img = f.paint();
    QVERIFY(countColor(img, row(1), Qt::red) > 0);
    QVERIFY(countColor(img, row(2), Qt::red) > 0);
    QCOMPARE(countColor(img, row(0), matchBg), 0);
}

void TestEditViewPairs::missingPartnerFoldsNothing()
{
    Fixture f(QStringLiteral("{\n a\n b\n c\n"));
    EditView *v = f.view;
    placeAt(v, 0);
    QCOMPARE(v->m_parenPos, -1);
    QCOMPARE(v->m_parenViewLine, -1);
    // Folding, painting and a press on the fold column do nothing with the missing side.
    v->collapse();
    QCOMPARE(v->viewLineToDocLine(1), 1);
    f.paint();
    f.paintLineNumbers();
    QWidget *area = v->lineNumberArea();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() - 2, f.lineTop(0) + v->lineHeight() / 2));
    QCOMPARE(v->viewLineToDocLine(1), 1);
    // The jump stays where it is.
    placeAt(v, 0);
    v->jumpToAssocParen();
    QCOMPARE(v->cursorPosition(), 0);
}

void TestEditViewPairs::missingPartnerDrawsNoBlock()
{
    Fixture f(QStringLiteral("a\nb\nc\n{\n x\n y\n z\n"));
    EditView *v = f.view;
    const int brace = v->lineStartPosition(3);
    placeAt(v, brace);
    QCOMPARE(v->m_parenViewLine, -1);
    // The fold column holds no block line, neither above the lone brace nor below it.
    const int w8 = f.adv(QStringLiteral("88"));
    const int h = v->lineHeight();
    const QRect above(v->lineNumberAreaWidth() - w8 / 2, f.lineTop(0) + 2, w8 / 2, 3 * h - 4);
    const QRect below(v->lineNumberAreaWidth() - w8 / 2, f.lineTop(4) + 2, w8 / 2, 2 * h - 4);
    const QColor lineNum = f.ts->color(C::LineNum);
    QImage img = f.paintLineNumbers();
    QCOMPARE(countColor(img, above, lineNum), 0);
    QCOMPARE(countColor(img, below, lineNum), 0);
    // With its partner there the block is drawn below the brace.
    v->insertTextAt(v->textLength(), QStringLiteral("}\n"));
    placeAt(v, brace);
    QVERIFY(v->m_parenPos > brace);
    img = f.paintLineNumbers();
    QCOMPARE(countColor(img, above, lineNum), 0);
    QVERIFY(countColor(img, below, lineNum) > 0);
}

void TestEditViewPairs::jumpAndSelect()
{
    Fixture f(QStringLiteral("x = f(b[1]);\ng(a,\n  b);\n"));
    EditView *v = f.view;
    // From the line start the first bracket of the line decides.
    placeAt(v, 0);
    v->jumpToAssocParen();
    QCOMPARE(v->cursorPosition(), 10);
    QCOMPARE(v->m_matchPos, 5);
    QCOMPARE(v->m_parenPos, 10);
    v->jumpToAssocParen();
    QCOMPARE(v->cursorPosition(), 5);

    // Selecting takes the partner in.
    v->selectToAssocParen();
    QCOMPARE(v->textCursor()->anchor(), 5);
    QCOMPARE(v->selectedText(), QStringLiteral("(b[1])"));

    // Across lines, both ways.
    const int open = v->lineStartPosition(1) + 1;
    const int close = v->lineStartPosition(2) + 3;
    placeAt(v, open);
    v->jumpToAssocParen();
    QCOMPARE(v->cursorPosition(), close);
    v->jumpToAssocParen();
    QCOMPARE(v->cursorPosition(), open);

    // Full-width brackets pair too, though only the ASCII ones are highlighted.
    Fixture g(QStringLiteral("a\uFF08b(c)\uFF09d\n"));
    placeAt(g.view, 1);
    QCOMPARE(g.view->m_matchPos, -1);
    g.view->jumpToAssocParen();
    QCOMPARE(g.view->cursorPosition(), 6);
    g.view->jumpToAssocParen();
    QCOMPARE(g.view->cursorPosition(), 1);
}

void TestEditViewPairs::directiveWalk()
{
    const QString text = QStringLiteral("#if A\n#ifndef B\nb\n#endif\na\n#else\nc\n#endif\n");
    Fixture f(text);
    EditView *v = f.view;
    auto lineOf = [&](int pos) { return v->positionToLine(pos); };
    placeAt(v, 0);
    v->jumpToAssocParen();
    QCOMPARE(lineOf(v->cursorPosition()), 5); // the inner block does not end the group
    v->jumpToAssocParen();
    QCOMPARE(lineOf(v->cursorPosition()), 7);
    v->jumpToAssocParen();
    QCOMPARE(lineOf(v->cursorPosition()), 5);
    v->jumpToAssocParen();
    QCOMPARE(lineOf(v->cursorPosition()), 0);
}

void TestEditViewPairs::foldRange_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("partner");

    QTest::newRow("brace at end") << "CPP" << "void f() {\n x;\n y;\n}\nz\n" << 0 << true << 3;
    QTest::newRow("brace comment after") << "CPP" << "void f() { // c\n x;\n}\n" << 0 << true << 2;
    QTest::newRow("brace first") << "CPP" << "f()\n{\n x;\n}\n" << 1 << true << 3;
    QTest::newRow("closing brace") << "CPP" << "f()\n{\n x;\n}\n" << 3 << true << 1;
    QTest::newRow("directive") << "CPP" << "#ifdef A\na\n#endif\n" << 0 << true << 2;
    QTest::newRow("unclosed brace") << "CPP" << "void f() {\n x;\n" << 0 << false << -1;
    QTest::newRow("plain line") << "CPP" << "x;\ny;\n" << 0 << false << -1;
    QTest::newRow("python block") << "PYTHON" << "def f():\n    a\n\n    b\nc\n" << 0 << true << 4;
    QTest::newRow("python to end") << "PYTHON" << "def f():\n    a\n    b" << 0 << true << 3;
    QTest::newRow("python no colon") << "PYTHON" << "a = 1\n    b\n" << 0 << false << -1;
}

void TestEditViewPairs::foldRange()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(bool, found);
    QFETCH(int, partner);
    Fixture f(text, type);
    int p = -1;
    QCOMPARE(f.view->foldRange(f.view->docLineToViewLine(line), p), found);
    if (found)
        QCOMPARE(p, partner);
}

void TestEditViewPairs::typedCloseBracketMarksPartner()
{
    Fixture f(QStringLiteral("f(a\n"));
    EditView *v = f.view;
    f.doc->setNewLineCode(LF);
    v->textCursor()->setPosition(3);
    QTest::keyClick(v, Qt::Key_ParenRight);
    QCOMPARE(v->allText(), QStringLiteral("f(a)\n"));
    QCOMPARE(v->m_parenPos, 3);
    QCOMPARE(v->m_matchPos, 1);
    QCOMPARE(v->m_matchViewLine, 0);
    // Without an opening bracket only the typed side is known, and it has no partner line.
    QTest::keyClick(v, Qt::Key_ParenRight);
    QCOMPARE(v->m_parenPos, 4);
    QCOMPARE(v->m_matchPos, -1);
    QCOMPARE(v->m_matchViewLine, -1);
}

QTEST_MAIN(TestEditViewPairs)
#include "test_EditViewPairs.moc"
