// Copy, cut and paste through the real (offscreen) clipboard, box copies with their marker, box pastes into short
// lines, TABs and below the last line, the game view's refusal, and the context menu.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include "EditViewPopupMenu.h"
#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditViewClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test, so one test's clipboard content can never feed the next test's paste.
    void init() { QApplication::clipboard()->clear(); }

    void copyWithoutSelection_data();
    void copyWithoutSelection();
    void copySelectionKeepsCursor();
    void appendCopyTwice();
    void cutWholeLine();
    void cutSelectionAppending();
    void boxCopyRows();
    void boxPasteIntoShortLines();
    void boxPasteBelowLastLine();
    void boxRowBeyondLineEndIsEmpty();
    void boxCopyPasteWithTabs();
    void boxPasteOverBoxSelection();
    void boxPasteOntoFoldedLines();
    void markerFromAnotherProgram();
    void plainTextInBoxMode();
    void pasteReplacesSelection();
    void gameRefusesTenLines_data();
    void gameRefusesTenLines();
    void manyRowsAreOneUndoStep();
    void popupMenuReachesTheView();
};

namespace {
// Fixture with LF line breaks, so copied and pasted text compares against plain "\n" strings.
struct ClipFixture : Fixture
{
    explicit ClipFixture(const QString &text)
        : Fixture(text)
    {
        doc->setNewLineCode(LF);
    }
    QString text() const { return view->allText(); }
    // A box from (line, column) to (line2, column2), both cells included, in columns of the fixed-width font.
    void selectBox(int line, int column, int line2, int column2)
    {
        TextCursor *c = view->textCursor();
        // The column is added straight to the line's start position, so the start cell must exist
        // on that line. The cursor then moves down by the line difference and right by the column
        // difference, extending the box.
        c->setPosition(view->lineStartPosition(line) + column);
        c->setBoxSelectionMode(true);
        c->movePosition(MoveOp::Down, true, line2 - line);
        c->movePosition(MoveOp::Right, true, column2 - column);
    }
    static QString clip() { return QApplication::clipboard()->text(); }
    // A box copy differs from plain text only by the extra MIME format. Missing mime data counts
    // as unmarked.
    static bool boxMarked()
    {
        const QMimeData *d = QApplication::clipboard()->mimeData();
        return d && d->hasFormat(EditView::boxSelectFormat());
    }
};
}

void TestEditViewClipboard::copyWithoutSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("copied");
    // Without a selection the cursor's whole line is copied, with its break if it has one. The
    // empty line after a final break copies nothing, and the return is 0.
    QTest::newRow("middle line with its break") << "ab\ncd\nef" << 4 << "cd\n";
    QTest::newRow("last line without a break") << "ab\ncd" << 4 << "cd";
    QTest::newRow("empty last line copies nothing") << "ab\n" << 3 << "";
}

void TestEditViewClipboard::copyWithoutSelection()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(QString, copied);
    ClipFixture f(text);
    // "before" is put on the clipboard first, so the test can tell whether copy wrote anything.
    // copy returns the number of characters copied and leaves the cursor and the lack of a
    // selection as they were.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    f.view->textCursor()->setPosition(pos);
    QCOMPARE(f.view->copy(), int(copied.size()));
    QCOMPARE(ClipFixture::clip(), copied.isEmpty() ? QStringLiteral("before") : copied);
    QCOMPARE(f.view->cursorPosition(), pos);
    QVERIFY(!f.view->hasSelection());
}

void TestEditViewClipboard::copySelectionKeepsCursor()
{
    ClipFixture f(QStringLiteral("hello world"));
    // The anchor is at 6 and the cursor at 11. Copying "world" returns 5 and keeps both ends where
    // they were.
    f.view->setSelection(6, 11);
    QCOMPARE(f.view->copy(), 5);
    QCOMPARE(ClipFixture::clip(), QStringLiteral("world"));
    QVERIFY(!ClipFixture::boxMarked());
    QCOMPARE(f.view->cursorPosition(), 11);
    QCOMPARE(f.view->textCursor()->anchor(), 6);
}

void TestEditViewClipboard::appendCopyTwice()
{
    ClipFixture f(QStringLiteral("one two"));
    QApplication::clipboard()->setText(QStringLiteral("x:"));
    f.view->setSelection(0, 3);
    // appendCopy adds the selection to the text already on the clipboard: "x:" + "one" + " two".
    f.view->appendCopy();
    f.view->setSelection(3, 7);
    f.view->appendCopy();
    QCOMPARE(ClipFixture::clip(), QStringLiteral("x:one two"));
}

void TestEditViewClipboard::cutWholeLine()
{
    ClipFixture f(QStringLiteral("ab\ncd\nef"));
    f.view->textCursor()->setPosition(4);
    QSignalSpy modified(f.view, &EditView::modifiedChanged);
    // With no selection, cut takes the cursor's line "cd\n", emits modifiedChanged once, and one
    // undo brings the line back.
    f.view->cut();
    QCOMPARE(f.text(), QStringLiteral("ab\nef"));
    QCOMPARE(ClipFixture::clip(), QStringLiteral("cd\n"));
    QCOMPARE(modified.count(), 1);
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("ab\ncd\nef"));
}

void TestEditViewClipboard::cutSelectionAppending()
{
    ClipFixture f(QStringLiteral("abcdef"));
    QApplication::clipboard()->setText(QStringLiteral("<"));
    f.view->setSelection(1, 3);
    // appendCut removes "bc" (positions 1 to 3) and appends it to the clipboard's "<".
    f.view->appendCut();
    QCOMPARE(f.text(), QStringLiteral("adef"));
    QCOMPARE(ClipFixture::clip(), QStringLiteral("<bc"));
}

void TestEditViewClipboard::boxCopyRows()
{
    ClipFixture f(QStringLiteral("abcdef\nab\nabcdefgh\n"));
    f.selectBox(0, 1, 2, 3);
    // The box covers columns 1 to 3 on three lines. The short line "ab" gives only "b", so 3 + 1 +
    // 3 = 7 characters are counted; the row breaks on the clipboard are not.
    QCOMPARE(f.view->copy(), 3 + 1 + 3);
    QCOMPARE(ClipFixture::clip(), QStringLiteral("bcd\nb\nbcd\n"));
    QVERIFY(ClipFixture::boxMarked());
    // The marker carries a byte, so that clipboard managers keep it.
    QVERIFY(!QApplication::clipboard()->mimeData()->data(EditView::boxSelectFormat()).isEmpty());
    // The selection stays.
    QVERIFY(f.view->isBoxSelectionMode());
}

void TestEditViewClipboard::boxPasteIntoShortLines()
{
    ClipFixture src(QStringLiteral("abcdef\nab\nabcdefgh\n"));
    src.selectBox(0, 1, 2, 3);
    src.view->copy();
    ClipFixture f(QStringLiteral("0123456789ABC\nxy"));
    f.view->textCursor()->setPosition(10);
    f.view->paste();
    // A third line is added; the short lines are padded with spaces to the x of column 10.
    QCOMPARE(f.text(), QStringLiteral("0123456789bcdABC\nxy        b\n          bcd"));
    QCOMPARE(f.view->cursorPosition(), 10);
    QVERIFY(!f.view->hasSelection());
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("0123456789ABC\nxy"));
    // canUndo being false shows that the padding, the new line and the inserted rows were a single
    // undo step.
    QVERIFY(!f.view->buffer()->canUndo());
}

void TestEditViewClipboard::boxPasteBelowLastLine()
{
    ClipFixture f(QStringLiteral("ab\n"));
    // Position 3 is the empty line after the final break. Its row starts at column 0 with no
    // padding. The last row's break is not inserted, so the text ends in "y".
    f.view->textCursor()->setPosition(3);
    f.view->boxPaste(QStringLiteral("x\ny\n"));
    QCOMPARE(f.text(), QStringLiteral("ab\nx\ny"));
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("ab\n"));
}

void TestEditViewClipboard::boxRowBeyondLineEndIsEmpty()
{
    ClipFixture f(QStringLiteral("abcdef\nab\nabcdef\n"));
    // Columns 3 and 4 lie past the end of "ab", so that row is copied as an empty row, "\n".
    f.selectBox(0, 3, 2, 4);
    f.view->copy();
    QCOMPARE(ClipFixture::clip(), QStringLiteral("de\n\nde\n"));
    ClipFixture g(QStringLiteral("1\n2\n3\n"));
    g.view->textCursor()->setPosition(1);
    g.view->paste();
    // The empty row leaves its line as it was: no padding either.
    QCOMPARE(g.text(), QStringLiteral("1de\n2\n3de\n"));
}

void TestEditViewClipboard::boxCopyPasteWithTabs()
{
    ClipFixture f(QStringLiteral("a\tb\nc\td\n"));
    // Columns 0 and 1: the TAB's whole cell is inside.
    f.selectBox(0, 0, 1, 1);
    f.view->copy();
    QCOMPARE(ClipFixture::clip(), QStringLiteral("a\t\nc\t\n"));
    ClipFixture g(QStringLiteral("x\ny\n"));
    // Position 1 is column 1, right after 'x'. The copied TABs stay inside the pasted rows.
    g.view->textCursor()->setPosition(1);
    g.view->paste();
    QCOMPARE(g.text(), QStringLiteral("xa\t\nyc\t\n"));
}

void TestEditViewClipboard::boxPasteOverBoxSelection()
{
    ClipFixture f(QStringLiteral("abcd\nefgh\n"));
    // Equal columns give a box that spans no characters here, so 'c' and 'g' stay. X and Y land at
    // column 2.
    f.selectBox(0, 2, 1, 2);
    QSignalSpy box(f.view, &EditView::boxSelectionModeChanged);
    f.view->boxPaste(QStringLiteral("X\nY\n"));
    // Inserted at the box's left edge on its top line; box mode ends.
    QCOMPARE(f.text(), QStringLiteral("abXcd\nefYgh\n"));
    QVERIFY(!f.view->isBoxSelectionMode());
    // Leaving box mode emits boxSelectionModeChanged exactly once.
    QCOMPARE(box.count(), 1);
}

// The rows go to the document lines under one another; a fold over them opens first.
void TestEditViewClipboard::boxPasteOntoFoldedLines()
{
    ClipFixture src(QStringLiteral("abcde\nabcde\nabcde\n"));
    src.selectBox(0, 1, 2, 3);
    src.view->copy();
    ClipFixture f(QStringLiteral("void f() {\n  x;\n  y;\n}\nafter\n"));
    EditView *v = f.view;
    v->collapseViewLines(0, 2);
    QCOMPARE(v->viewLineToDocLine(1), 3);
    v->textCursor()->setPosition(1);
    v->paste();
    QCOMPARE(f.text(), QStringLiteral("vbcdoid f() {\n bcd x;\n bcd y;\n}\nafter\n"));
    QCOMPARE(v->viewLineToDocLine(1), 1);
    QCOMPARE(v->viewLineToDocLine(3), 3);
    QCOMPARE(v->cursorPosition(), 1);
}

void TestEditViewClipboard::markerFromAnotherProgram()
{
    // Readers test only the marker's presence: an empty payload marks a box as well.
    auto *data = new QMimeData;
    // The format is present with no bytes, and the text's two rows still go to two lines.
    data->setData(EditView::boxSelectFormat(), QByteArray());
    data->setText(QStringLiteral("1\n2\n"));
    QApplication::clipboard()->setMimeData(data);
    ClipFixture f(QStringLiteral("ab\ncd\n"));
    f.view->textCursor()->setPosition(1);
    f.view->paste();
    QCOMPARE(f.text(), QStringLiteral("a1b\nc2d\n"));
}

void TestEditViewClipboard::plainTextInBoxMode()
{
    QApplication::clipboard()->setText(QStringLiteral("Z"));
    ClipFixture f(QStringLiteral("ab\ncd\n"));
    // Plain text without the marker, pasted into a box spanning two lines, is inserted on every
    // line of the box at its column.
    f.selectBox(0, 1, 1, 1);
    f.view->paste();
    QCOMPARE(f.text(), QStringLiteral("aZb\ncZd\n"));
}

void TestEditViewClipboard::pasteReplacesSelection()
{
    QApplication::clipboard()->setText(QStringLiteral("new"));
    ClipFixture f(QStringLiteral("an old one"));
    // Positions 3 to 6 select "old". The paste replaces it, emits textInserted once, and one undo
    // restores it.
    f.view->setSelection(3, 6);
    QSignalSpy inserted(f.view, &EditView::textInserted);
    f.view->paste();
    QCOMPARE(f.text(), QStringLiteral("an new one"));
    QCOMPARE(inserted.count(), 1);
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("an old one"));
}

void TestEditViewClipboard::gameRefusesTenLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("pasted");
    // A game view refuses text with ten line breaks. A bare CR counts as a break just as LF does,
    // and nine breaks still pass.
    QTest::newRow("nine LF") << QString(9, QLatin1Char('\n')) << false << true;
    QTest::newRow("ten LF") << QString(10, QLatin1Char('\n')) << false << false;
    QTest::newRow("ten CR") << QString(10, QLatin1Char('\r')) << false << false;
    // Box pastes are counted the same way, by their rows.
    QTest::newRow("box of nine rows") << QStringLiteral("x\n").repeated(9) << true << true;
    QTest::newRow("box of ten rows") << QStringLiteral("x\n").repeated(10) << true << false;
}

void TestEditViewClipboard::gameRefusesTenLines()
{
    QFETCH(QString, text);
    QFETCH(bool, box);
    QFETCH(bool, pasted);
    ClipFixture f(QStringLiteral("a"));
    // The game flag is set directly on the view; everything else about the fixture is unchanged.
    f.view->m_gameView = true;
    if (box)
        f.view->boxPaste(text);
    else
        f.view->pasteText(text);
    // A paste counts as made when the text differs from the untouched "a".
    QCOMPARE(f.text() != QStringLiteral("a"), pasted);
    // Outside the game the same text is pasted.
    ClipFixture g(QStringLiteral("a"));
    if (box)
        g.view->boxPaste(text);
    else
        g.view->pasteText(text);
    QVERIFY(g.text() != QStringLiteral("a"));
}

void TestEditViewClipboard::manyRowsAreOneUndoStep()
{
    QString rows;
    for (int i = 0; i < 2000; ++i)
        rows += QStringLiteral("r%1\n").arg(i);
    ClipFixture f(QStringLiteral("x\ny\n"));
    f.view->textCursor()->setPosition(1);
    // Rows 0 and 1 go after 'x' and 'y' at column 1. Rows 2 to 1999 need new lines padded with one
    // space, and the last one gets no break, which gives " r1999".
    f.view->boxPaste(rows);
    QCOMPARE(f.view->lineText(0), QStringLiteral("xr0\n"));
    QCOMPARE(f.view->lineText(1), QStringLiteral("yr1\n"));
    QCOMPARE(f.view->lineText(1999), QStringLiteral(" r1999"));
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("x\ny\n"));
    // After one undo nothing is left to undo, so all 2000 rows were a single step.
    QVERIFY(!f.view->buffer()->canUndo());
}

void TestEditViewClipboard::popupMenuReachesTheView()
{
    ClipFixture f(QStringLiteral("abc"));
    // The caller owns the returned menu, and the unique_ptr deletes it when the test ends.
    std::unique_ptr<EditViewPopupMenu> menu(f.view->popupMenu());
    const QList<QAction *> actions = menu->actions();
    QStringList names;
    for (QAction *a : actions)
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(names, QStringList({"action_Undo", "action_Redo", "-", "action_Cut", "action_Copy", "action_Paste",
                                 "action_SelectAll"}));
    auto trigger = [&menu](const char *name) {
        // Actions are found by object name among the menu's children and triggered as a click
        // would.
        menu->findChild<QAction *>(QString::fromLatin1(name))->trigger();
    };
    trigger("action_SelectAll");
    QCOMPARE(f.view->selectedText(), QStringLiteral("abc"));
    trigger("action_Copy");
    QCOMPARE(ClipFixture::clip(), QStringLiteral("abc"));
    // Order matters: the cut puts "abc" back on the clipboard, and the final paste reads it after
    // the undo and redo.
    trigger("action_Cut");
    QCOMPARE(f.text(), QString());
    trigger("action_Undo");
    QCOMPARE(f.text(), QStringLiteral("abc"));
    trigger("action_Redo");
    QCOMPARE(f.text(), QString());
    trigger("action_Paste");
    QCOMPARE(f.text(), QStringLiteral("abc"));
}

QTEST_MAIN(TestEditViewClipboard)
#include "test_EditViewClipboard.moc"
