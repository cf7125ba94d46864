// Navigation on a real view: keeping the cursor in sight, screen and page moves (also at the end of a text without
// a final break), lines, marks, edited places, tags, definitions and the view switches.
#include <QScrollBar>
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

// Qt Test class run by QTEST_MAIN; each private slot is one test case on a real view built by
// NavFixture, and each slot ending in _data feeds rows to the slot of the same name without that
// suffix.
class TestEditViewNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makeCursorVisible_data();
    void makeCursorVisible();
    void shortDocumentNeverScrolls();
    void jumpToLineOpensFold();
    void pageUpOnFirstPage();
    void screenMovesClampToLastLine_data();
    void screenMovesClampToLastLine();
    void exposeTopAndBottom();
    void topMiddleBottom();
    void cycleTopCenterBottom();
    void marks();
    void editedPositions();
    void blankAndHeadingLines();
    void tags();
    void tagPattern();
    void definitionSeam();
    void lineBreakWinWidth();
    void wrappingScrollsBackToTheLeft();
    void wrappedCursorShownTheFirstTime_data();
    void wrappedCursorShownTheFirstTime();
    void expandOpensCursorLine();
    void adjustHorzScrollBar();
    void setSelectionLeavesBoxMode();
};

namespace {
QString numberedLines(int n, bool finalBreak = true)
{
    QString t;
    for (int i = 0; i < n; ++i) {
        t += QStringLiteral("line %1").arg(i);
        // The break is left out only after the last line, and only when finalBreak is false.
        if (finalBreak || i + 1 < n)
            t += QLatin1Char('\n');
    }
    return t;
}

// Fixture whose text uses line feeds as its new-line code, with the view's scroll bar updated once
// before any test sets or reads a scroll value.
struct NavFixture : Fixture
{
    explicit NavFixture(const QString &text)
        : Fixture(text)
    {
        doc->setNewLineCode(LF);
        view->updateScrollBar();
    }
    // The tests compare this value with line numbers, reading it as the view line at the top of
    // the screen.
    int scroll() const { return view->verticalScrollBar()->value(); }
    int line() const { return view->cursorLine(); }
    // Moves the cursor to the start of document line l, found through the view.
    void toLine(int l) { view->textCursor()->setPosition(view->lineStartPosition(l)); }
};
}

void TestEditViewNavigation::makeCursorVisible_data()
{
    // below counts lines under the last visible row; a negative value places the cursor that many
    // lines above the top row instead.
    QTest::addColumn<int>("below");
    QTest::addColumn<QString>("where");
    QTest::newRow("3 below: bottom line") << 3 << "bottom";
    QTest::newRow("10 below: a quarter down") << 10 << "quarter";
    QTest::newRow("above: top line") << -5 << "top";
}

void TestEditViewNavigation::makeCursorVisible()
{
    QFETCH(int, below);
    QFETCH(QString, where);
    NavFixture f(numberedLines(300));
    const int visible = f.view->visibleLines();
    f.view->verticalScrollBar()->setValue(100);
    // Example with 30 visible lines: below 3 gives 100 + 29 + 3 = 132, three lines past the bottom
    // row 129; below -5 gives 95.
    const int target = below > 0 ? 100 + visible - 1 + below : 100 + below;
    f.toLine(target);
    f.view->makeCursorVisible(false);
    // A few lines below, the cursor enters at the bottom row (132 - 30 + 1 = 103); far below
    // (below 10, target 139) it lands a quarter screen down (139 - 7 = 132); above, it becomes the
    // top line.
    if (where == QLatin1String("bottom"))
        QCOMPARE(f.scroll(), target - visible + 1);
    else if (where == QLatin1String("quarter"))
        QCOMPARE(f.scroll(), target - visible / 4);
    else
        QCOMPARE(f.scroll(), target);
}

void TestEditViewNavigation::shortDocumentNeverScrolls()
{
    // All five lines fit on the screen, so showing the cursor must leave the scroll at 0.
    NavFixture f(numberedLines(5));
    f.toLine(4);
    f.view->makeCursorVisible(true);
    QCOMPARE(f.scroll(), 0);
    // Scrolled by the wheel, a cursor above the screen brings the top back rather than a quarter.
    f.view->verticalScrollBar()->setValue(3);
    f.toLine(1);
    f.view->makeCursorVisible(true);
    QCOMPARE(f.scroll(), 0);
}

void TestEditViewNavigation::jumpToLineOpensFold()
{
    NavFixture f(numberedLines(300));
    f.view->collapseViewLines(100, 150);
    QCOMPARE(f.view->viewLineToDocLine(101), 151);
    f.view->jumpToLine(120, false);
    QCOMPARE(f.line(), 120);
    QCOMPARE(f.view->viewLineToDocLine(f.view->textCursor()->viewLine()), 120);
    QCOMPARE(f.scroll(), 120 - f.view->pageLines() / 4);
    f.view->jumpToLine(5000, true);
    QCOMPARE(f.line(), 300);
}

void TestEditViewNavigation::pageUpOnFirstPage()
{
    NavFixture f(numberedLines(300));
    f.toLine(3);
    f.view->scrollUpPage(false);
    QCOMPARE(f.scroll(), 0);
    QCOMPARE(f.line(), 0);
    f.view->scrollDownPage(false);
    QCOMPARE(f.line(), f.view->pageLines());
    // Shift keeps the anchor.
    f.view->scrollDownPage(true);
    QCOMPARE(f.view->textCursor()->anchor(), f.view->lineStartPosition(f.view->pageLines()));
}

void TestEditViewNavigation::screenMovesClampToLastLine_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("finalBreak");
    // Six rows: each of the three downward moves, with and without a final break.
    for (bool finalBreak : {false, true}) {
        const char *suffix = finalBreak ? " with final break" : " without final break";
        for (const char *c : {"exposeBottom", "halfDown", "pageDown"})
            QTest::newRow(qPrintable(QString::fromLatin1(c) + QLatin1String(suffix))) << QString::fromLatin1(c)
                                                                                      << finalBreak;
    }
}

void TestEditViewNavigation::screenMovesClampToLastLine()
{
    QFETCH(QString, command);
    QFETCH(bool, finalBreak);
    NavFixture f(numberedLines(40, finalBreak));
    f.toLine(39);
    if (command == QLatin1String("exposeBottom"))
        f.view->exposeBottomOfScreen();
    else if (command == QLatin1String("halfDown"))
        f.view->scrollDownHalfPage();
    else
        f.view->scrollDownPage();
    // Each move must stop at the start of the last view line and never go past the text length.
    const int last = f.view->lastViewLine();
    QCOMPARE(last, finalBreak ? 40 : 39);
    QCOMPARE(f.view->textCursor()->viewLine(), last);
    QCOMPARE(f.view->cursorPosition(), f.view->viewLineStart(last));
    QVERIFY(f.view->cursorPosition() <= f.view->textLength());
}

void TestEditViewNavigation::exposeTopAndBottom()
{
    NavFixture f(numberedLines(100));
    f.view->verticalScrollBar()->setValue(20);
    f.toLine(30);
    // Exposing the top scrolls up one line and drags the cursor with it, 30 to 29; exposing the
    // bottom then undoes both.
    f.view->exposeTopOfScreen();
    QCOMPARE(f.scroll(), 19);
    QCOMPARE(f.line(), 29);
    f.view->exposeBottomOfScreen();
    QCOMPARE(f.scroll(), 20);
    QCOMPARE(f.line(), 30);
}

void TestEditViewNavigation::topMiddleBottom()
{
    NavFixture f(numberedLines(100));
    f.view->verticalScrollBar()->setValue(10);
    const int visible = f.view->visibleLines();
    f.view->jumpToTopOfScreen(false, 1);
    QCOMPARE(f.line(), 10);
    f.view->jumpToTopOfScreen(false, 3);
    QCOMPARE(f.line(), 12);
    // Middle is half the visible lines below the top and bottom is the last visible row; none of
    // these moves scrolls, which the final check confirms.
    f.view->jumpToMiddleOfScreen(false);
    QCOMPARE(f.line(), 10 + visible / 2);
    f.view->jumpToBottomOfScreen(false, 1);
    QCOMPARE(f.line(), 10 + visible - 1);
    QCOMPARE(f.scroll(), 10);
}

void TestEditViewNavigation::cycleTopCenterBottom()
{
    NavFixture f(numberedLines(100));
    f.view->verticalScrollBar()->setValue(10);
    const int visible = f.view->visibleLines();
    f.toLine(13);
    f.view->cycleTopCenterBottomOfScreen();
    QCOMPARE(f.line(), 10);
    f.view->cycleTopCenterBottomOfScreen();
    QCOMPARE(f.line(), 10 + visible / 2);
    f.view->cycleTopCenterBottomOfScreen();
    QCOMPARE(f.line(), 10 + visible - 1);
    f.view->cycleTopCenterBottomOfScreen();
    QCOMPARE(f.line(), 10);
}

void TestEditViewNavigation::marks()
{
    // Marks at 3 and 8; the bool argument lets a jump wrap round the text, and each call returns
    // whether the cursor moved.
    NavFixture f(QStringLiteral("0123456789abcdef"));
    f.view->setMark(3);
    f.view->setMark(8);
    f.view->textCursor()->setPosition(3);
    QVERIFY(f.view->jumpToNextMark(false));
    QCOMPARE(f.view->cursorPosition(), 8);
    // No mark lies after 8, so without wrapping the call fails and leaves the cursor; with
    // wrapping it returns to 3.
    QVERIFY(!f.view->jumpToNextMark(false));
    QCOMPARE(f.view->cursorPosition(), 8);
    QVERIFY(f.view->jumpToNextMark(true));
    QCOMPARE(f.view->cursorPosition(), 3);
    // From 3 no mark lies before it unless wrapping, which reaches 8.
    QVERIFY(!f.view->jumpToPrevMark(false));
    QVERIFY(f.view->jumpToPrevMark(true));
    QCOMPARE(f.view->cursorPosition(), 8);
    QVERIFY(f.view->jumpToPrevMark(false));
    QCOMPARE(f.view->cursorPosition(), 3);
}

void TestEditViewNavigation::editedPositions()
{
    // Each line is 5 characters with its break, so lines start at 0, 5 and 10 before any edit.
    NavFixture f(QStringLiteral("aaaa\nbbbb\ncccc\n"));
    f.view->textCursor()->setPosition(2);
    f.view->insertText(QStringLiteral("X"));
    f.view->textCursor()->setPosition(12);
    f.view->insertText(QStringLiteral("Y"));
    f.view->textCursor()->setPosition(0);
    // The last modified place is just after the Y, 13; the edit before it ends just after the X,
    // 3.
    f.view->jumpToLastModifiedPos();
    QCOMPARE(f.view->cursorPosition(), 13);
    f.view->jumpToPrevEditedPos();
    QCOMPARE(f.view->cursorPosition(), 3);
    f.view->jumpToNextEditedPos();
    QCOMPARE(f.view->cursorPosition(), 13);
}

void TestEditViewNavigation::blankAndHeadingLines()
{
    NavFixture f(QStringLiteral("int a;\n  x;\n\nint b;\n  y;\n\nint c;\n"));
    f.view->jumpToNextBlankLine();
    QCOMPARE(f.line(), 2);
    f.view->jumpToNextHeadingLine();
    QCOMPARE(f.line(), 3);
    f.view->jumpToPrevBlankLine();
    QCOMPARE(f.line(), 2);
    f.view->jumpToPrevHeadingLine();
    QCOMPARE(f.line(), 0);
}

void TestEditViewNavigation::tags()
{
    // The '<' characters sit at 0, 6 and 12; the cursor starts on the one at 0.
    NavFixture f(QStringLiteral("<a> x <b> y <c>"));
    // A search pattern is set up first; the tag jump must leave its length at 0.
    f.host.textSearch()->setup(QStringLiteral("x"), 0, 0);
    f.view->jumpToNextTag();
    // The "<" under the cursor is not the next one.
    QCOMPARE(f.view->cursorPosition(), 6);
    QCOMPARE(f.host.textSearch()->patternLength(), 0);
    f.view->jumpToNextTag();
    QCOMPARE(f.view->cursorPosition(), 12);
    // No tag follows 12, so a further jump leaves the cursor there.
    f.view->jumpToNextTag();
    QCOMPARE(f.view->cursorPosition(), 12);
    f.view->jumpToPrevTag();
    QCOMPARE(f.view->cursorPosition(), 6);
    // Tag jumps move the cursor without selecting.
    QVERIFY(!f.view->hasSelection());
}

void TestEditViewNavigation::tagPattern()
{
    NavFixture f(QStringLiteral("a\nint foo(int a)\nint bar(int foo)\n"));
    f.view->jumpToTagPattern(QStringLiteral("int bar("), QStringLiteral("foo"));
    QCOMPARE(f.view->cursorPosition(), f.view->lineStartPosition(2) + 12);
    // A pattern found nowhere leaves the cursor where it was.
    f.view->jumpToTagPattern(QStringLiteral("nothing"), QStringLiteral("foo"));
    QCOMPARE(f.view->cursorPosition(), f.view->lineStartPosition(2) + 12);
}

void TestEditViewNavigation::definitionSeam()
{
    // Position 6 is inside "9lives", which starts with a digit, and asks for no jump; 13 is inside
    // "_name".
    NavFixture f(QStringLiteral("call 9lives _name"));
    f.view->textCursor()->setPosition(6);
    f.view->jumpToDefinition();
    QVERIFY(f.host.tagJumps.isEmpty());
    f.view->textCursor()->setPosition(13);
    f.view->jumpToDefinition();
    // The host records each request as the word, "@" and the current directory.
    QCOMPARE(f.host.tagJumps, QStringList({QStringLiteral("_name@") + QDir::currentPath()}));
    // The view's own cursor does not move.
    QCOMPARE(f.view->cursorPosition(), 13);
}

void TestEditViewNavigation::lineBreakWinWidth()
{
    NavFixture f(QString(400, QLatin1Char('x')) + QStringLiteral("\nend"));
    // Turning wrapping on drops the selection and keeps the cursor at its end, 350.
    f.view->setSelection(300, 350);
    f.view->setLineBreakWinWidth(true);
    QVERIFY(f.view->viewLineMgr()->lineBreak());
    QVERIFY(f.view->lastViewLine() > 1);
    QCOMPARE(f.view->cursorPosition(), 350);
    QVERIFY(!f.view->hasSelection());
    // With wrapping off again, the two document lines are two view lines, the last being 1.
    f.view->setLineBreakWinWidth(false);
    QCOMPARE(f.view->lastViewLine(), 1);
    QCOMPARE(f.view->cursorPosition(), 350);
}

// Wrapped rows fit the window: a sideways offset kept from before would hide their first columns.
void TestEditViewNavigation::wrappingScrollsBackToTheLeft()
{
    // Eleven-character words repeated past 600 characters, wider than the window, so the line
    // wraps into several rows.
    QString line;
    while (line.size() < 600)
        line += QStringLiteral("abcdefghij ");
    NavFixture f(line + QStringLiteral("\nend\n"));
    EditView *v = f.view;
    // Placing the cursor at 350 on the unwrapped line scrolls sideways to show it.
    v->setCursorPosition(350, false);
    QVERIFY(v->horizontalScrollBar()->value() > 0);
    v->setLineBreakWinWidth(true);
    QCOMPARE(v->horizontalScrollBar()->value(), 0);
    QCOMPARE(v->cursorPosition(), 350);
    const QImage img = f.paint();
    // Each of the first three wrapped rows needs ink within 4 pixels of the left edge, which a
    // leftover sideways offset would push out.
    for (int row = 0; row < 3; ++row) {
        const int ink = firstInkColumn(img, QRect(0, f.lineTop(row) + 2, 40, v->lineHeight() - 2), Qt::white);
        QVERIFY2(ink >= 0 && ink < 4, qPrintable(QStringLiteral("row %1 ink %2").arg(row).arg(ink)));
    }
}

namespace {
// 200 lines of 300 to 900 characters of words, with a word found nowhere else at the start of line 197.
QString longLines()
{
    QString t;
    for (int i = 0; i < 200; ++i) {
        // The remainder is 0 to 600, so lengths run from 300 to 900; i = 1 gives 300 + 7919 % 601
        // = 406.
        const int n = 300 + (i * 7919) % 601;
        QString line = QStringLiteral("line%1").arg(i);
        if (i == 197)
            line += QStringLiteral(" needle");
        // Words cycle through word0 to word96 until the length reaches n, so a line can end a few
        // characters past n.
        for (int w = 0; line.size() < n; ++w)
            line += QStringLiteral(" word%1").arg(w % 97);
        t += line + QLatin1Char('\n');
    }
    return t;
}

// The cursor's row lies on the screen, worked out with every line above it laid out as the screen shows it, and the
// window shows the cursor-line underline in that row and in no other.
void checkCursorShown(NavFixture &f, const QString &what)
{
    // Every QVERIFY and QCOMPARE here returns only from this helper, so callers check
    // QTest::currentTestFailed() after each call.
    EditView *v = f.view;
    // The paint the move asked for, as the window makes it.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The screen's first view line and how many whole rows fit in the viewport.
    const int first = v->firstVisibleViewLine();
    const int rows = v->viewport()->height() / v->lineHeight();
    const int pos = v->cursorPosition();
    ViewLineMgr *m = v->viewLineMgr();
    // Lines from the screen's first one down are laid out: the first one stays where it is.
    for (int vl = first; vl < m->size() && m->viewLineStartPosition(vl) <= pos; ++vl)
        m->ensureLaidOut(vl);
    // Found only after that layout, so the view-line number counts the wrapped rows above the
    // cursor as the screen shows them.
    const int row = m->positionToViewLine(pos);
    QVERIFY2(row >= first && row < first + rows,
             qPrintable(QStringLiteral("%1: cursor in view line %2, screen %3 to %4")
                            .arg(what).arg(row).arg(first).arg(first + rows - 1)));
    // The cursor's own record of its view line must agree with the computed one.
    QCOMPARE(v->textCursor()->viewLine(), row);
    const QImage img = shownViewport(v);
    const QColor underline(250, 100, 0);
    QList<int> drawn;
    // A pixel row counts as underline when more than half of it has that colour, and exactly one
    // such row may exist.
    for (int y = 0; y < img.height(); ++y) {
        if (countColor(img, QRect(0, y, img.width(), 1), underline) > img.width() / 2)
            drawn << y;
    }
    // Expected row: a 2-pixel margin, the row's offset, then 2 more plus the font's pixel size;
    // row - first = 3, line height 20 and font size 16 give 2 + 60 + 2 + 16 = 80.
    const int want = 2 + (row - first) * v->lineHeight() + 2 + v->fontPixelSize();
    QVERIFY2(drawn == QList<int>{want}, qPrintable(QStringLiteral("%1: underline at %2, cursor row's at %3")
                                                    .arg(what, QString::number(drawn.value(0, -1)))
                                                    .arg(want)));
}
} // namespace

void TestEditViewNavigation::wrappedCursorShownTheFirstTime_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("Ctrl+End") << "end";
    QTest::newRow("jump to a line") << "jump";
    QTest::newRow("search hit") << "find";
    QTest::newRow("Page Down") << "page down";
    QTest::newRow("Page Up from the end") << "page up";
}

// With wrapping at the window width, in a text whose lines below the screen were never laid out, every move that
// shows the cursor shows it at once, with the underline in its row.
void TestEditViewNavigation::wrappedCursorShownTheFirstTime()
{
    QFETCH(QString, move);
    NavFixture f(longLines());
    EditView *v = f.view;
    // Turns on the cursor-line underline that checkCursorShown looks for.
    f.ts->setFlag(F::LineCursor, true);
    // Focus lets the real key clicks below reach the view.
    QVERIFY(focusView(v));
    v->setLineBreakWinWidth(true);
    checkCursorShown(f, QStringLiteral("at the start"));
    // A failure inside the helper returns only from it, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    if (move == QLatin1String("end")) {
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v->cursorPosition(), v->textLength());
        checkCursorShown(f, move);
    } else if (move == QLatin1String("jump")) {
        v->jumpToLine(198, false);
        QCOMPARE(v->cursorLine(), 198);
        checkCursorShown(f, move);
    } else if (move == QLatin1String("find")) {
        QVERIFY(v->findForward(QStringLiteral("needle"), 0, false));
        QCOMPARE(v->cursorLine(), 197);
        checkCursorShown(f, move);
    } else if (move == QLatin1String("page down")) {
        // Six pages, checked after each, since each step reaches lines not laid out before.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(v, Qt::Key_PageDown);
            checkCursorShown(f, QStringLiteral("Page Down %1").arg(i + 1));
            if (QTest::currentTestFailed())
                return;
        }
    } else {
        // Page-up starts from the end of the text, reached with Ctrl+End.
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        checkCursorShown(f, QStringLiteral("Ctrl+End"));
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(v, Qt::Key_PageUp);
            checkCursorShown(f, QStringLiteral("Page Up %1").arg(i + 1));
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void TestEditViewNavigation::expandOpensCursorLine()
{
    NavFixture f(numberedLines(20));
    f.view->collapseViewLines(2, 8);
    f.toLine(2);
    f.view->expand();
    QCOMPARE(f.view->viewLineToDocLine(3), 3);
}

void TestEditViewNavigation::adjustHorzScrollBar()
{
    NavFixture f(numberedLines(10));
    f.view->adjustHorzScrollBar();
    // Short lines get the fixed range expected here; a 10000-character line must get at least its
    // own width.
    QCOMPARE(f.view->horzScrollRange(), 40960);
    NavFixture g(QString(10000, QLatin1Char('m')) + QStringLiteral("\nshort\n"));
    g.view->adjustHorzScrollBar();
    QVERIFY(g.view->horzScrollRange() >= g.adv(QString(10000, QLatin1Char('m'))));
}

void TestEditViewNavigation::setSelectionLeavesBoxMode()
{
    NavFixture f(QStringLiteral("abc\ndef\n"));
    // Box mode is on before the call; setSelection must turn it off and set anchor 1 and cursor 6.
    f.view->textCursor()->setBoxSelectionMode(true);
    f.view->setSelection(1, 6);
    QVERIFY(!f.view->isBoxSelectionMode());
    QCOMPARE(f.view->textCursor()->anchor(), 1);
    QCOMPARE(f.view->cursorPosition(), 6);
}

QTEST_MAIN(TestEditViewNavigation)
#include "test_EditViewNavigation.moc"
