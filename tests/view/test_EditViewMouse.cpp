// The mouse on a real view: clicks, word and box selection, the drag auto-scroll of the view's tick, the
// line-number area selecting lines and folding blocks, and web addresses opened only through the desktop.
#include <QDesktopServices>
#include <QSignalSpy>
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

class TestEditViewMouse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickPlacesCursorAndShiftExtends();
    void doubleClickSelectsWordAndDragsByWords();
    void altDragSelectsBox();
    void boxPressRightOfLineEnd();
    void dragPastBottomAutoScrolls();
    void lineNumberClickSelectsLine();
    void lineNumberClickOnLastLineWithoutBreak();
    void lineNumberDragSelectsLines();
    void lineNumberFoldsHoveredBlock();
    void lineNumberFoldsHighlightedPair();
    void doubleClickedUrlOpensOnlyWebAddresses();
    void mapPressAndDragScroll();
    void deletedBoxCharactersFly();
    void boxDragOverFoldedLines();
};

struct MouseFixture : Fixture
{
    using Fixture::Fixture;
    // The middle of the row of a document line, just right of the left edge of column col.
    QPoint at(int line, int col) const
    {
        const QString prefix = view->lineText(line).left(col);
        return QPoint(adv(prefix) + 1, lineTop(view->docLineToViewLine(line)) + view->lineHeight() / 2);
    }
    QPoint areaAt(int viewLine, bool foldColumn) const
    {
        QWidget *area = view->lineNumberArea();
        return QPoint(foldColumn ? area->width() - 2 : 2, lineTop(viewLine) + view->lineHeight() / 2);
    }
    // A move without a button, as a tracked hover sends it.
    void hover(QWidget *w, QPoint p) const
    {
        QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

static QString numberedLines(int n)
{
    QString t;
    for (int i = 0; i < n; ++i)
        t += QStringLiteral("line %1\n").arg(i);
    return t;
}

void TestEditViewMouse::clickPlacesCursorAndShiftExtends()
{
    MouseFixture f(QStringLiteral("hello world\nsecond line\n"));
    QWidget *vp = f.view->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, f.at(0, 3));
    QCOMPARE(f.view->cursorPosition(), 3);
    QVERIFY(!f.view->hasSelection());
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, f.at(1, 2));
    QCOMPARE(f.view->textCursor()->anchor(), 3);
    QCOMPARE(f.view->cursorPosition(), f.view->lineStartPosition(1) + 2);
    // A click below the text goes to its last line.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(2, vp->height() - 5));
    QCOMPARE(f.view->cursorLine(), 2);
}

void TestEditViewMouse::doubleClickSelectsWordAndDragsByWords()
{
    MouseFixture f(QStringLiteral("alpha beta gamma\n"));
    QWidget *vp = f.view->viewport();
    const QPoint beta = f.at(0, 7);
    QTest::mouseClick(vp, Qt::LeftButton, {}, beta);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, beta);
    QCOMPARE(f.view->selectedText(), QStringLiteral("beta"));
    // Dragging back selects from the end of the word to the start of the word under the mouse.
    QTest::mouseMove(vp, f.at(0, 2));
    QCOMPARE(f.view->textCursor()->anchor(), 10);
    QCOMPARE(f.view->cursorPosition(), 0);
    // And forward again, from the start of the word to the end of the one under the mouse.
    QTest::mouseMove(vp, f.at(0, 13));
    QCOMPARE(f.view->textCursor()->anchor(), 6);
    QCOMPARE(f.view->cursorPosition(), 16);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.at(0, 13));
    QCOMPARE(f.view->selectedText(), QStringLiteral("beta gamma"));
}

void TestEditViewMouse::altDragSelectsBox()
{
    MouseFixture f(QStringLiteral("abcdef\nabcdef\nabcdef\nabcdef\n"));
    QWidget *vp = f.view->viewport();
    QSignalSpy box(f.view, &EditView::boxSelectionModeChanged);
    QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, f.at(0, 1));
    QVERIFY(f.view->isBoxSelectionMode());
    QCOMPARE(box.count(), 1);
    // The drag goes on without Alt while the cursor is in box mode.
    QTest::mouseMove(vp, f.at(2, 3));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.at(2, 3));
    QCOMPARE(f.view->selectedText(), QStringLiteral("bcd\nbcd\nbcd\n"));
    // Shift+press moves only the cursor corner.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, f.at(3, 2));
    QCOMPARE(f.view->selectedText(), QStringLiteral("bc\nbc\nbc\nbc\n"));
}

void TestEditViewMouse::boxPressRightOfLineEnd()
{
    MouseFixture f(QStringLiteral("ab\nabcdefgh\n"));
    QWidget *vp = f.view->viewport();
    const int x = f.adv(QStringLiteral("abcde")) + 2;
    QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, QPoint(x, f.at(0, 0).y()));
    QCOMPARE(f.view->textCursor()->boxLeft(), x);
    QCOMPARE(f.view->textCursor()->boxRight(), x);
    QCOMPARE(f.view->cursorPosition(), 2);
    QTest::mouseMove(vp, f.at(1, 2));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.at(1, 2));
    // The box runs from the character under the mouse to where the press was, past the short line's end.
    QCOMPARE(f.view->selectedText(), QStringLiteral("\ncdef\n"));
}

void TestEditViewMouse::dragPastBottomAutoScrolls()
{
    MouseFixture f(numberedLines(200));
    QWidget *vp = f.view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, f.at(1, 0));
    const QPoint below(10, vp->height() + 20);
    QTest::mouseMove(vp, below);
    const int line = f.view->cursorLine();
    const int top = f.view->firstVisibleViewLine();
    for (int i = 0; i < 5; ++i)
        f.view->onTimer();
    // One line per tick, and the view follows.
    QCOMPARE(f.view->cursorLine(), line + 5);
    QCOMPARE(f.view->firstVisibleViewLine(), top + 5);
    QCOMPARE(f.view->textCursor()->anchor(), f.view->lineStartPosition(1));
    // Above the text it goes back up.
    QTest::mouseMove(vp, QPoint(10, -10));
    const int upLine = f.view->cursorLine();
    f.view->onTimer();
    f.view->onTimer();
    QCOMPARE(f.view->cursorLine(), upLine - 2);
    // After the release the tick leaves the cursor alone.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, -10));
    const int released = f.view->cursorLine();
    f.view->onTimer();
    QCOMPARE(f.view->cursorLine(), released);
}

void TestEditViewMouse::lineNumberClickSelectsLine()
{
    MouseFixture f(QStringLiteral("a\nbb\nccc\n"));
    QSignalSpy messages(f.view, &EditView::showMessage);
    QTest::mouseClick(f.view->lineNumberArea(), Qt::LeftButton, {}, f.areaAt(1, false));
    QCOMPARE(f.view->selectedText(), QStringLiteral("bb\n"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("1 line selected."));
    QCOMPARE(messages.at(0).at(1).toInt(), 5000);
}

void TestEditViewMouse::lineNumberClickOnLastLineWithoutBreak()
{
    MouseFixture f(QStringLiteral("a\nlast"));
    QTest::mouseClick(f.view->lineNumberArea(), Qt::LeftButton, {}, f.areaAt(1, false));
    QCOMPARE(f.view->selectedText(), QStringLiteral("last"));
}

void TestEditViewMouse::lineNumberDragSelectsLines()
{
    MouseFixture f(numberedLines(20));
    QWidget *area = f.view->lineNumberArea();
    QSignalSpy messages(f.view, &EditView::showMessage);
    QTest::mousePress(area, Qt::LeftButton, {}, f.areaAt(10, false));
    QTest::mouseMove(area, f.areaAt(7, false));
    QTest::mouseRelease(area, Qt::LeftButton, {}, f.areaAt(7, false));
    QCOMPARE(f.view->textCursor()->anchor(), f.view->lineStartPosition(11));
    QCOMPARE(f.view->cursorPosition(), f.view->lineStartPosition(7));
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("4 lines selected."));
    QCOMPARE(messages.last().at(1).toInt(), 0);
    // Moving without a button only hovers.
    f.hover(area, f.areaAt(2, false));
    QCOMPARE(f.view->cursorPosition(), f.view->lineStartPosition(7));
}

void TestEditViewMouse::lineNumberFoldsHoveredBlock()
{
    MouseFixture f(QStringLiteral("void f() {\n  a;\n  b;\n}\nx\n"));
    QWidget *area = f.view->lineNumberArea();
    f.hover(area, f.areaAt(0, true));
    f.view->onTimer();
    QCOMPARE(f.view->m_foldHoverFirst, 0);
    QCOMPARE(f.view->m_foldHoverLast, 3);
    // Away from the fold column the hover ends at the next tick.
    f.hover(area, f.areaAt(0, false));
    f.view->onTimer();
    QCOMPARE(f.view->m_foldHoverFirst, -1);

    f.hover(area, f.areaAt(0, true));
    f.view->onTimer();
    QTest::mouseClick(area, Qt::LeftButton, {}, f.areaAt(0, true));
    QCOMPARE(f.view->viewLineToDocLine(1), 3);
    QCOMPARE(f.view->cursorPosition(), 0);
    // A press on the folded line opens it again.
    QTest::mouseClick(area, Qt::LeftButton, {}, f.areaAt(0, true));
    QCOMPARE(f.view->viewLineToDocLine(1), 1);
}

void TestEditViewMouse::lineNumberFoldsHighlightedPair()
{
    MouseFixture f(QStringLiteral("void f() {\n  a;\n  b;\n}\nx\n"));
    f.view->textCursor()->setPosition(9);
    f.view->checkAssocParen();
    QCOMPARE(f.view->m_parenViewLine, 3);
    QTest::mouseClick(f.view->lineNumberArea(), Qt::LeftButton, {}, f.areaAt(3, true));
    QCOMPARE(f.view->viewLineToDocLine(1), 3);
    QCOMPARE(f.view->cursorPosition(), 9);
    QCOMPARE(f.view->m_matchPos, -1);
}

void TestEditViewMouse::doubleClickedUrlOpensOnlyWebAddresses()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    MouseFixture f(QStringLiteral("see https://example.org/a?b=1 here\nftp://example.org/x\n"));
    QWidget *vp = f.view->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, f.at(0, 12));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, f.at(0, 12));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.at(0, 12));
    QCOMPARE(catcher.urls, QList<QUrl>({QUrl(QStringLiteral("https://example.org/a?b=1"))}));
    QVERIFY(!f.view->hasSelection());
    // Any other scheme is only a word.
    QTest::mouseClick(vp, Qt::LeftButton, {}, f.at(1, 1));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, f.at(1, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.at(1, 1));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(f.view->selectedText(), QStringLiteral("ftp"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestEditViewMouse::mapPressAndDragScroll()
{
    MouseFixture f(numberedLines(300));
    f.host.globalSettings()->setFlag(GlobalSettings::Flag::wholeMap, true);
    f.paint(); // builds the map
    QWidget *vp = f.view->viewport();
    QVERIFY(!f.doc->wholeMapPixmap().isNull());
    const int half = (vp->height() / f.view->lineHeight()) / 2;
    const int x = vp->width() - 5;
    // One map pixel per line here: the line under the mouse comes to the middle of the screen.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x, 200));
    QCOMPARE(f.view->firstVisibleViewLine(), 200 - half);
    QCOMPARE(f.view->cursorPosition(), 0);
    QTest::mouseMove(vp, QPoint(x, 100));
    QCOMPARE(f.view->firstVisibleViewLine(), 100 - half);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x, 100));
    // The tick does not drag the cursor for a map press.
    f.view->onTimer();
    QCOMPARE(f.view->cursorPosition(), 0);
}

void TestEditViewMouse::deletedBoxCharactersFly()
{
    MouseFixture f(QStringLiteral("ab cd\nab cd\n"));
    QWidget *vp = f.view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, f.at(0, 1));
    QTest::mouseMove(vp, f.at(1, 3));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.at(1, 3));
    QCOMPARE(f.view->selectedText(), QStringLiteral("b c\nb c\n"));
    QTest::keyClick(f.view, Qt::Key_Delete);
    QCOMPARE(f.view->allText(), QStringLiteral("ad\nad\n"));
    // Blanks do not fly; each row's characters start at their drawn x and the row's top.
    QCOMPARE(f.view->particles().size(), size_t(4));
    const DeletedChar &first = f.view->particles().front();
    QCOMPARE(first.ch, u'b');
    QCOMPARE(int(first.x), f.adv(QStringLiteral("a")));
    QCOMPARE(int(first.y), f.view->viewLineToY(0));
    QCOMPARE(int(f.view->particles().back().y), f.view->viewLineToY(1));
}

void TestEditViewMouse::boxDragOverFoldedLines()
{
    MouseFixture f(QStringLiteral("abcdef\n111111\n222222\nABCDEF\n"));
    EditView *v = f.view;
    v->collapseViewLines(0, 2);
    QCOMPARE(v->viewLineToDocLine(1), 3);
    QWidget *vp = v->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, f.at(0, 1));
    QTest::mouseMove(vp, f.at(3, 3));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.at(3, 3));
    // The corner is on the document line shown under the mouse, not on a hidden one.
    QCOMPARE(v->cursorPosition(), v->lineStartPosition(3) + 3);
    QCOMPARE(v->textCursor()->viewLine(), 1);
}

QTEST_MAIN(TestEditViewMouse)
#include "test_EditViewMouse.moc"
