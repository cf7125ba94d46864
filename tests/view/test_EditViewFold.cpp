// Folding keeps the highlighted pair on the right view lines; the screen-scrolling commands.
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

// Test slots run by QTEST_MAIN below; pairNeedsBothEndsOnTwoLines runs once for each row of its
// _data partner.
class TestEditViewFold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collapseBetweenBrackets();
    void pairBelowFoldFollows();
    void pairOnHeaderLineStays();
    void pairNeedsBothEndsOnTwoLines_data();
    void pairNeedsBothEndsOnTwoLines();
    void collapseSelectionWithinOneLine();
    void collapseSelection();
    void collapseAllFoldsNothing();
    void scrollTopCyclesTopCentreBottom();
    void scrollPlacesContinuationLine();
    void scrollByLine();
};

static QString lines(int n)
{
    QString t;
    for (int i = 0; i < n; ++i)
        t += QStringLiteral("line %1\n").arg(i);
    return t;
}

// What the pair finder of the later layer would set: an opening bracket and its partner.
static void setPair(EditView *v, int openPos, int closePos)
{
    // Both view lines come from positionToViewLine at the time of the call, so a fold made
    // afterwards has to move them itself.
    v->m_matchPos = openPos;
    v->m_matchViewLine = v->viewLineMgr()->positionToViewLine(openPos);
    v->m_parenPos = closePos;
    v->m_parenViewLine = v->viewLineMgr()->positionToViewLine(closePos);
}

void TestEditViewFold::collapseBetweenBrackets()
{
    Fixture f(QStringLiteral("f() {\na\nb\nc\nd\n}\nafter\n"));
    EditView *v = f.view;
    const int open = 4;
    const int close = v->lineStartPosition(5);
    setPair(v, open, close);
    v->textCursor()->setPosition(open);
    v->collapse();
    // The four lines between are hidden; the closing bracket's line shows under the opening one.
    QCOMPARE(v->viewLineToDocLine(0), 0);
    QCOMPARE(v->viewLineToDocLine(1), 5);
    QCOMPARE(v->viewLineToDocLine(2), 6);
    QCOMPARE(v->m_matchPos, -1);
    QCOMPARE(v->m_parenViewLine, -1);
    QCOMPARE(v->cursorPosition(), 0);
    v->expandViewLine(0);
    QCOMPARE(v->viewLineToDocLine(1), 1);
    QCOMPARE(v->viewLineToDocLine(5), 5);
}

void TestEditViewFold::pairBelowFoldFollows()
{
    Fixture f(lines(30));
    EditView *v = f.view;
    setPair(v, v->lineStartPosition(10), v->lineStartPosition(15));
    v->collapseViewLines(2, 5);
    QCOMPARE(v->m_matchViewLine, 7);
    QCOMPARE(v->m_parenViewLine, 12);
    QCOMPARE(v->viewLineToDocLine(v->m_matchViewLine), 10);
    v->expandViewLine(2);
    QCOMPARE(v->m_matchViewLine, 10);
    QCOMPARE(v->m_parenViewLine, 15);
}

void TestEditViewFold::pairOnHeaderLineStays()
{
    Fixture f(lines(30));
    EditView *v = f.view;
    // The pair starts on the fold's own line: folding and unfolding after it does not move it.
    setPair(v, v->lineStartPosition(2), v->lineStartPosition(20));
    // Only the partner lies below the fold and moves up by three, from 20 to 17; the opening end
    // on the header stays at 2.
    v->collapseViewLines(2, 5);
    QCOMPARE(v->m_matchViewLine, 2);
    QCOMPARE(v->m_parenViewLine, 17);
    v->expandViewLine(2);
    QCOMPARE(v->m_matchViewLine, 2);
    QCOMPARE(v->m_parenViewLine, 20);
}

void TestEditViewFold::pairNeedsBothEndsOnTwoLines_data()
{
    QTest::addColumn<int>("openLine");
    QTest::addColumn<int>("closeLine");
    QTest::addColumn<bool>("closeFound");
    // On one line, the closing end is three characters right of the opening one.
    QTest::newRow("one line") << 3 << 3 << true;
    QTest::newRow("adjacent lines") << 3 << 4 << true;
    QTest::newRow("partner missing") << 3 << 8 << false;
}

// A pair with nothing between its lines hides nothing, but Collapse still clears it and takes the cursor to the
// start of the upper line; a pair with a missing side does nothing at all.
void TestEditViewFold::pairNeedsBothEndsOnTwoLines()
{
    QFETCH(int, openLine);
    QFETCH(int, closeLine);
    QFETCH(bool, closeFound);
    Fixture f(lines(20));
    EditView *v = f.view;
    // On the same line the partner is three characters right of the line start; on another line it
    // is at that line's start.
    const int closePos = v->lineStartPosition(closeLine) + (openLine == closeLine ? 3 : 0);
    setPair(v, v->lineStartPosition(openLine), closePos);
    if (!closeFound)
        v->m_parenPos = -1;
    // The cursor on the closing end, inside its line.
    v->textCursor()->setPosition(closeFound ? closePos + 1 : v->lineStartPosition(openLine) + 1);
    const int at = v->cursorPosition();
    const int before = v->viewLineCount();
    v->collapse();
    // No lines between the ends, so the view line count is unchanged and the manager stays empty.
    QCOMPARE(v->viewLineCount(), before);
    QVERIFY(v->viewLineMgr()->isEmpty());
    if (closeFound) {
        QCOMPARE(v->m_matchPos, -1);
        QCOMPARE(v->m_parenPos, -1);
        QCOMPARE(v->m_matchViewLine, -1);
        QCOMPARE(v->m_parenViewLine, -1);
        QCOMPARE(v->cursorPosition(), v->lineStartPosition(openLine));
    } else {
        QCOMPARE(v->m_matchPos, v->lineStartPosition(openLine));
        QCOMPARE(v->cursorPosition(), at);
    }
}

void TestEditViewFold::collapseSelectionWithinOneLine()
{
    Fixture f(lines(10));
    EditView *v = f.view;
    v->textCursor()->setPosition(v->lineStartPosition(3) + 4);
    v->textCursor()->setPosition(v->lineStartPosition(3) + 1, true);
    // A selection on one line hides nothing; Collapse drops the selection and leaves the cursor at
    // offset 1.
    v->collapse();
    QCOMPARE(v->viewLineCount(), 10);
    QCOMPARE(v->cursorPosition(), v->lineStartPosition(3) + 1);
    QVERIFY(!v->hasSelection());
}

void TestEditViewFold::collapseSelection()
{
    Fixture f(lines(10));
    EditView *v = f.view;
    v->textCursor()->setPosition(v->lineStartPosition(6) + 2);
    v->textCursor()->setPosition(v->lineStartPosition(2) + 1, true);
    v->collapse();
    QCOMPARE(v->viewLineToDocLine(2), 2);
    QCOMPARE(v->viewLineToDocLine(3), 7);
    QCOMPARE(v->cursorPosition(), v->lineStartPosition(2) + 1);
}

void TestEditViewFold::collapseAllFoldsNothing()
{
    Fixture f(lines(10));
    EditView *v = f.view;
    v->textCursor()->setPosition(3);
    v->textCursor()->setPosition(30, true);
    // Plain lines with no brackets give nothing to fold, but the selection is still dropped.
    v->collapseAll();
    QVERIFY(!v->hasSelection());
    QCOMPARE(v->viewLineCount(), 10);
}

void TestEditViewFold::scrollTopCyclesTopCentreBottom()
{
    Fixture f(lines(200));
    EditView *v = f.view;
    f.paint();
    v->textCursor()->setPosition(v->lineStartPosition(100));
    // n is the number of view lines that fit on the screen.
    const int n = v->height() / v->lineHeight();
    // Each repeat moves the cursor's line from top to centre to bottom. With n = 20 the first
    // visible line goes 100, 90, 82, and the quarter command then gives 95.
    v->scrollCurTopOfScreen();
    QCOMPARE(v->firstVisibleViewLine(), 100);
    v->scrollCurTopOfScreen();
    QCOMPARE(v->firstVisibleViewLine(), 100 - n / 2);
    v->scrollCurTopOfScreen();
    QCOMPARE(v->firstVisibleViewLine(), 100 - n + 2);
    v->scrollCurQuarterOfScreen();
    QCOMPARE(v->firstVisibleViewLine(), 100 - n / 4);
    // Near the top the value stops at 0.
    v->textCursor()->setPosition(v->lineStartPosition(1));
    v->scrollCurBottomOfScreen();
    QCOMPARE(v->firstVisibleViewLine(), 0);
    QCOMPARE(v->cursorPosition(), v->lineStartPosition(1));
}

void TestEditViewFold::scrollPlacesContinuationLine()
{
    QString text = lines(40);
    text += QString(400, QLatin1Char('w')) + QStringLiteral("\n") + lines(40);
    Fixture f(text, QStringLiteral("CPP"), 12, QSize(300, 400));
    EditView *v = f.view;
    v->viewLineMgr()->setLineBreak(true);
    // Put the cursor deep in the long line, on one of its continuation view lines.
    const int pos = v->lineStartPosition(40) + 300;
    v->textCursor()->setPosition(pos);
    const int vl = v->textCursor()->viewLine();
    QVERIFY(!v->isFirstViewLine(vl));
    v->scrollCurTopOfScreen();
    QCOMPARE(v->firstVisibleViewLine(), vl);
}

void TestEditViewFold::scrollByLine()
{
    Fixture f(lines(100));
    EditView *v = f.view;
    f.paint();
    // Already at the top, scrolling up leaves the first visible line at 0.
    v->scrollUpLine();
    QCOMPARE(v->firstVisibleViewLine(), 0);
    v->scrollDownLine();
    v->scrollDownLine();
    QCOMPARE(v->firstVisibleViewLine(), 2);
    v->scrollUpLine();
    QCOMPARE(v->firstVisibleViewLine(), 1);
}

QTEST_MAIN(TestEditViewFold)
#include "test_EditViewFold.moc"
