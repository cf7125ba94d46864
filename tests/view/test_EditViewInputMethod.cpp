// Input-method composition with synthesised events (pre-edit, commit, cancel, a commit of several characters), each
// followed by undo: the pre-edit never enters the undo history. Linked editing of a for-loop variable, also after
// an unrelated edit.
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

// Each private slot is one Qt Test case; linkedEditing_data feeds linkedEditing one row at a time.
class TestEditViewInputMethod : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void preeditIsShownButNotRecorded();
    void commitIsOneUndoStep();
    void undoNeverRevertsAnEarlierEdit();
    void cancelLeavesHistoryAsItWas();
    void preeditInsideAnOpenUndoBlock();
    void compositionReplacesSelection();
    void commitOfSeveralCharacters();
    void boxCompositionGoesToEveryRow();
    void cancelledBoxCompositionForgetsTheBox();
    void editFromElsewhereKeepsHistoryTrue();
    void undoWhileComposing();
    void cursorRectangleAtPreedit();
    void linkedEditing_data();
    void linkedEditing();
    void deletedNameRefilledEverywhere();
    void unrelatedEditDropsEmptiedPlaces();
};

namespace {
// Sends a pre-edit of text. A caret of 0 or more adds a Cursor attribute at that offset within the
// pre-edit, with length 1 so the caret shows. Without one, the view's cursor ends up after the
// pre-edit.
void preedit(EditView *v, const QString &text, int caret = -1)
{
    QList<QInputMethodEvent::Attribute> attrs;
    if (caret >= 0)
        attrs.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, caret, 1));
    QInputMethodEvent e(text, attrs);
    QCoreApplication::sendEvent(v, &e);
}

// An event with an empty pre-edit and a commit string ends the composition and puts the text in.
void commit(EditView *v, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(v, &e);
}

// An event with neither a pre-edit nor a commit string ends the composition and inserts nothing.
void cancel(EditView *v)
{
    QInputMethodEvent e;
    QCoreApplication::sendEvent(v, &e);
}

// Feeds each UTF-16 unit to insertTypedText separately, as if typed key by key.
void type(EditView *v, const QString &text)
{
    for (QChar c : text)
        v->insertTypedText(QString(c));
}
}

void TestEditViewInputMethod::preeditIsShownButNotRecorded()
{
    // The pre-edit stands in the text at offset 3 with the cursor after it at 6. Yet the document
    // is not modified, nothing can be undone and modifiedChanged never fires.
    Fixture f(QStringLiteral("abc"));
    f.view->textCursor()->setPosition(3);
    QSignalSpy modified(f.view, &EditView::modifiedChanged);
    preedit(f.view, QStringLiteral("\u304b\u304d\u304f"));
    QCOMPARE(f.view->allText(), QStringLiteral("abc\u304b\u304d\u304f"));
    QCOMPARE(f.view->m_preeditPos, 3);
    QCOMPARE(f.view->m_preeditText, QStringLiteral("\u304b\u304d\u304f"));
    QCOMPARE(f.view->cursorPosition(), 6);
    QVERIFY(!f.view->isModified());
    QVERIFY(!f.view->buffer()->canUndo());
    QCOMPARE(modified.count(), 0);
    // The next event takes it out before anything else.
    preedit(f.view, QStringLiteral("\u6f22"), 0);
    QCOMPARE(f.view->allText(), QStringLiteral("abc\u6f22"));
    QCOMPARE(f.view->cursorPosition(), 3);
    QVERIFY(!f.view->buffer()->canUndo());
    // The pre-edit is painted with its own background.
    const QImage img = f.paint();
    // countColor counts pixels of the pre-edit background (250, 250, 0) in the painted image.
    QVERIFY(countColor(img, img.rect(), QColor(250, 250, 0)) > 0);
}

void TestEditViewInputMethod::commitIsOneUndoStep()
{
    // Two pre-edits and a commit yield one textInserted carrying only the committed text, and one
    // undo step. Undoing it also clears the modified flag, and redo puts the text back.
    Fixture f(QStringLiteral("abc"));
    f.view->textCursor()->setPosition(3);
    QSignalSpy inserted(f.view, &EditView::textInserted);
    preedit(f.view, QStringLiteral("\u304b"));
    preedit(f.view, QStringLiteral("\u304b\u3093"));
    commit(f.view, QStringLiteral("\u6f22"));
    QCOMPARE(f.view->allText(), QStringLiteral("abc\u6f22"));
    QCOMPARE(f.view->cursorPosition(), 4);
    QVERIFY(f.view->isModified());
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().first().toString(), QStringLiteral("\u6f22"));
    QVERIFY(!f.view->m_preediting);
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abc"));
    QVERIFY(!f.view->buffer()->canUndo());
    QVERIFY(!f.view->isModified());
    f.view->redo();
    QCOMPARE(f.view->allText(), QStringLiteral("abc\u6f22"));
}

void TestEditViewInputMethod::undoNeverRevertsAnEarlierEdit()
{
    Fixture f(QStringLiteral("abc"));
    f.view->textCursor()->setPosition(3);
    // Typing "xy" and the composition are separate steps: the first undo takes only "ABC", and the
    // second takes both typed characters.
    type(f.view, QStringLiteral("xy"));
    preedit(f.view, QStringLiteral("a"));
    preedit(f.view, QStringLiteral("ab"));
    preedit(f.view, QStringLiteral("abc"));
    commit(f.view, QStringLiteral("ABC"));
    QCOMPARE(f.view->allText(), QStringLiteral("abcxyABC"));
    // The commit is a step of its own: the typing before it stays.
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abcxy"));
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abc"));
    QVERIFY(!f.view->buffer()->canUndo());
}

void TestEditViewInputMethod::cancelLeavesHistoryAsItWas()
{
    Fixture f(QStringLiteral("abc"));
    f.view->textCursor()->setPosition(1);
    type(f.view, QStringLiteral("x"));
    // An undone step stays ready to be redone while a composition comes and goes.
    f.view->undo();
    QVERIFY(f.view->buffer()->canRedo());
    preedit(f.view, QStringLiteral("\u3042\u3044"));
    preedit(f.view, QStringLiteral("\u3042"));
    cancel(f.view);
    QCOMPARE(f.view->allText(), QStringLiteral("abc"));
    QVERIFY(!f.view->m_preediting);
    QVERIFY(!f.view->isModified());
    QVERIFY(f.view->buffer()->canRedo());
    f.view->redo();
    QCOMPARE(f.view->allText(), QStringLiteral("axbc"));
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abc"));
    QVERIFY(!f.view->buffer()->canUndo());
}

void TestEditViewInputMethod::preeditInsideAnOpenUndoBlock()
{
    // As a vi change does: a block is open, the old text deleted, the new text composed into it.
    Fixture f(QStringLiteral("one two"));
    f.view->textCursor()->setPosition(3);
    // Typing "!" at 3 is the step recorded before the block.
    type(f.view, QStringLiteral("!"));
    Buffer *b = f.view->buffer();
    b->openUndoBlock();
    // Nothing recorded in the block yet: the pre-edit would be its first record.
    f.view->textCursor()->setPosition(5);
    preedit(f.view, QStringLiteral("t"));
    preedit(f.view, QStringLiteral("tw"));
    // Deleting "one" while "tw" stands at offset 5 turns "tw" into text. The result "! TWOtwtwo"
    // keeps it after the committed "TWO", and the block's one undo takes it back too.
    f.view->deleteTextAt(0, 3);
    f.view->textCursor()->setPosition(2);
    preedit(f.view, QStringLiteral("T"));
    preedit(f.view, QStringLiteral("TW"));
    commit(f.view, QStringLiteral("TWO"));
    b->closeUndoBlock();
    QCOMPARE(f.view->allText(), QStringLiteral("! TWOtwtwo"));
    // One undo takes back the block, and only the block.
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("one! two"));
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("one two"));
    QVERIFY(!b->canUndo());
}

void TestEditViewInputMethod::compositionReplacesSelection()
{
    Fixture f(QStringLiteral("abcd"));
    f.view->textCursor()->setPosition(1);
    // Offsets 1 to 3 select "bc", and the pre-edit "x" takes its place.
    f.view->textCursor()->setPosition(3, true);
    preedit(f.view, QStringLiteral("x"));
    QCOMPARE(f.view->allText(), QStringLiteral("axd"));
    cancel(f.view);
    // The deletion was the user's edit: it stays, as one step.
    QCOMPARE(f.view->allText(), QStringLiteral("ad"));
    QVERIFY(f.view->isModified());
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abcd"));
    QVERIFY(!f.view->buffer()->canUndo());
}

void TestEditViewInputMethod::commitOfSeveralCharacters()
{
    Fixture f(QStringLiteral("ab"));
    f.view->textCursor()->setPosition(1);
    // Three committed characters leave the cursor after them, at 4.
    commit(f.view, QStringLiteral("\u65e5\u672c\u8a9e"));
    QCOMPARE(f.view->allText(), QStringLiteral("a\u65e5\u672c\u8a9eb"));
    QCOMPARE(f.view->cursorPosition(), 4);
    // A commit with the next pre-edit in the same event.
    QInputMethodEvent e(QStringLiteral("\u3042"), {});
    e.setCommitString(QStringLiteral("\u4eba"));
    QCoreApplication::sendEvent(f.view, &e);
    QCOMPARE(f.view->allText(), QStringLiteral("a\u65e5\u672c\u8a9e\u4eba\u3042b"));
    cancel(f.view);
    QCOMPARE(f.view->allText(), QStringLiteral("a\u65e5\u672c\u8a9e\u4ebab"));
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("a\u65e5\u672c\u8a9eb"));
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("ab"));
    QVERIFY(!f.view->buffer()->canUndo());
}

void TestEditViewInputMethod::boxCompositionGoesToEveryRow()
{
    Fixture f(QStringLiteral("abc\ndef\n"));
    EditView *v = f.view;
    v->textCursor()->setPosition(1);
    v->setBoxSelectionMode(true);
    v->textCursor()->setPosition(5, true);
    preedit(v, QStringLiteral("x"));
    // The pre-edit stands at the box's top-left corner, in plain mode.
    QCOMPARE(v->m_preeditPos, 1);
    QVERIFY(!v->isBoxSelectionMode());
    QCOMPARE(v->allText(), QStringLiteral("axbc\ndef\n"));
    commit(v, QStringLiteral("Z"));
    QCOMPARE(v->allText(), QStringLiteral("aZbc\ndZef\n"));
    v->undo();
    QCOMPARE(v->allText(), QStringLiteral("abc\ndef\n"));
    QVERIFY(!v->buffer()->canUndo());
}

// A composition begun over a box and ended without a commit leaves plain mode for good: a later commit goes to
// the cursor, not to the rows of the old box.
void TestEditViewInputMethod::cancelledBoxCompositionForgetsTheBox()
{
    Fixture f(QStringLiteral("abcd\nefgh\nijkl"));
    EditView *v = f.view;
    v->textCursor()->setPosition(1);
    v->setBoxSelectionMode(true);
    // The box spans rows 0 to 2 at offset 1. After the cancel, two Downs and End reach the end of
    // the text, where both the typed "Z" and the committed "Q" land.
    v->textCursor()->setPosition(v->lineStartPosition(2) + 1, true);
    preedit(v, QStringLiteral("x"));
    cancel(v);
    QCOMPARE(v->allText(), QStringLiteral("abcd\nefgh\nijkl"));
    QVERIFY(!v->isBoxSelectionMode());
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_End);
    QTest::keyClicks(v, QStringLiteral("Z"));
    commit(v, QStringLiteral("Q"));
    QCOMPARE(v->allText(), QStringLiteral("abcd\nefgh\nijklZQ"));
    QVERIFY(!v->isBoxSelectionMode());
    QCOMPARE(v->cursorPosition(), v->textLength());
}

void TestEditViewInputMethod::editFromElsewhereKeepsHistoryTrue()
{
    Fixture f(QStringLiteral("abc\n"));
    f.view->textCursor()->setPosition(3);
    type(f.view, QStringLiteral("x"));
    preedit(f.view, QStringLiteral("\u3042\u3044"));
    // Another view of the document edits while the pre-edit stands in the text: from here on it is text.
    EditView other(&f.host, f.doc, f.ts);
    // Offset 7 is the end of the text: a, b, c, x, the two pre-edit characters and the line break
    // fill offsets 0 to 6.
    other.textCursor()->setPosition(7);
    other.insertTypedText(QStringLiteral("Q"));
    QCOMPARE(f.view->allText(), QStringLiteral("abcx\u3042\u3044\nQ"));
    QVERIFY(!f.view->m_preeditInserted);
    // The input method's commit then comes as new text; nothing is taken out from under the other edit.
    commit(f.view, QStringLiteral("\u611b"));
    QCOMPARE(f.view->allText(), QStringLiteral("abcx\u3042\u3044\u611b\nQ"));
    // Every step undoes exactly what it did.
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abcx\u3042\u3044\nQ"));
    // The second undo takes the other view's "Q", since both views share one document; the
    // remaining undos take the former pre-edit and "x".
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abcx\u3042\u3044\n"));
    while (f.view->buffer()->canUndo())
        f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abc\n"));
}

void TestEditViewInputMethod::undoWhileComposing()
{
    Fixture f(QStringLiteral("abc"));
    f.view->textCursor()->setPosition(3);
    type(f.view, QStringLiteral("x"));
    preedit(f.view, QStringLiteral("\u3042"));
    // An undo while a pre-edit stands removes the pre-edit and undoes the typed "x"; redo restores
    // only the "x".
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("abc"));
    QVERIFY(!f.view->m_preeditInserted);
    f.view->redo();
    QCOMPARE(f.view->allText(), QStringLiteral("abcx"));
}

void TestEditViewInputMethod::cursorRectangleAtPreedit()
{
    Fixture f(QStringLiteral("abc\nxyz"));
    f.view->textCursor()->setPosition(5);
    QWidget *w = f.view;
    const QRect before = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(before.isValid());
    QCOMPARE(before.top(), f.view->lineHeight());
    preedit(f.view, QStringLiteral("\u3042\u3044"));
    // While composing it stays at the pre-edit's start, where the candidate window belongs.
    QCOMPARE(w->inputMethodQuery(Qt::ImCursorRectangle).toRect(), before);
}

void TestEditViewInputMethod::linkedEditing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    // The anchor and cursor columns set a selection before the input; equal values give a bare
    // cursor.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");
    // Typed text; "<BS>" is Backspace, "<DEL>" Delete.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // In loop the declared "i" is at offset 9, so 10 is right after it, and 17 is right after the
    // "i" of "i < n".
    const QString loop = QStringLiteral("for (int i = 0; i < n; ++i) a[i] = i;");
    QTest::newRow("after the declared name") << "CPP" << loop << 10 << 10 << "x"
                                             << "for (int ix = 0; ix < n; ++ix) a[ix] = ix;";
    QTest::newRow("before the declared name") << "CPP" << loop << 9 << 9 << "k"
                                              << "for (int ki = 0; ki < n; ++ki) a[ki] = ki;";
    // Typing after a later use, not after the declaration, changes only that spot.
    QTest::newRow("after a later use") << "CPP" << loop << 17 << 17 << "x"
                                       << "for (int i = 0; ix < n; ++i) a[i] = i;";
    // A space typed after the name is not copied to the other uses.
    QTest::newRow("space in the name") << "CPP" << loop << 10 << 10 << " "
                                       << "for (int i  = 0; i < n; ++i) a[i] = i;";
    // Offset 11 is after "ab": Backspace removes "b" from every use, and in the JAVA row Delete at
    // 9 removes "a" from every use.
    QTest::newRow("backspace") << "CPP" << "for (int ab = 0; ab < 3; ab++)" << 11 << 11 << "<BS>"
                               << "for (int a = 0; a < 3; a++)";
    QTest::newRow("delete") << "JAVA" << "for (int ab = 0; ab < 3; ab++)" << 9 << 9 << "<DEL>"
                            << "for (int b = 0; b < 3; b++)";
    // Offsets 10 to 12 select "dx" of "idx", and "q" replaces it everywhere.
    QTest::newRow("selection replaced") << "JS" << "for (var idx = 0; idx < 3; idx++)" << 10 << 12 << "q"
                                        << "for (var iq = 0; iq < 3; iq++)";
    QTest::newRow("auto in C#") << "C#" << "for (auto j = 0; j < 2; ++j)" << 11 << 11 << "j"
                                << "for (auto jj = 0; jj < 2; ++jj)";
    QTest::newRow("PHP variable") << "PHP" << "for (int $i = 0; $i < 2; $i++)" << 11 << 11 << "x"
                                  << "for (int $ix = 0; $ix < 2; $ix++)";
    // With "unsigned" as the type, and in the HLSL row, only the typed spot changes.
    QTest::newRow("unsigned") << "CPP" << "for (unsigned i = 0; i < n; ++i)" << 15 << 15 << "x"
                              << "for (unsigned ix = 0; i < n; ++i)";
    QTest::newRow("HLSL") << "HLSL" << loop << 10 << 10 << "x" << "for (int ix = 0; i < n; ++i) a[i] = i;";
    // "id" is another name and keeps its text; only whole uses of "i" are renamed.
    QTest::newRow("other names stay") << "CPP" << "for (int i = 0; id < i; ++i)" << 10 << 10 << "x"
                                      << "for (int ix = 0; id < ix; ++ix)";
}

void TestEditViewInputMethod::linkedEditing()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Fixture f(text, type);
    f.view->textCursor()->setPosition(anchor);
    f.view->textCursor()->setPosition(cursor, true);
    if (typed == QLatin1String("<BS>"))
        f.view->doBackSpace(false, false);
    else if (typed == QLatin1String("<DEL>"))
        f.view->doDelete(false, false);
    else
        f.view->insertTypedText(typed);
    // The whole edit is one undo step: a single undo gives back the original text and leaves
    // nothing to undo.
    QCOMPARE(f.view->allText(), expected);
    f.view->undo();
    QCOMPARE(f.view->allText(), text);
    QVERIFY(!f.view->buffer()->canUndo());
}

void TestEditViewInputMethod::deletedNameRefilledEverywhere()
{
    Fixture f(QStringLiteral("for (int i = 0; i < n; ++i) a[i] = i;"));
    f.view->textCursor()->setPosition(10);
    // Backspace after the declared "i" empties all five places and leaves the cursor at 9.
    f.view->doBackSpace(false, false);
    QCOMPARE(f.view->allText(), QStringLiteral("for (int  = 0;  < n; ++) a[] = ;"));
    QCOMPARE(f.view->cursorPosition(), 9);
    // Typing "kk" fills every place. Here the two characters undo one at a time, first to "k"
    // everywhere, then to the emptied places.
    type(f.view, QStringLiteral("kk"));
    QCOMPARE(f.view->allText(), QStringLiteral("for (int kk = 0; kk < n; ++kk) a[kk] = kk;"));
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("for (int k = 0; k < n; ++k) a[k] = k;"));
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("for (int  = 0;  < n; ++) a[] = ;"));
}

void TestEditViewInputMethod::unrelatedEditDropsEmptiedPlaces()
{
    Fixture f(QStringLiteral("x\nfor (int i = 0; i < n; ++i)\n"));
    f.view->textCursor()->setPosition(12);
    f.view->doBackSpace(false, false);
    QCOMPARE(f.view->allText(), QStringLiteral("x\nfor (int  = 0;  < n; ++)\n"));
    // A paste in another view of the document moves the text: the places recorded before are not where they were.
    EditView other(&f.host, f.doc, f.ts);
    other.textCursor()->setPosition(0);
    other.pasteText(QStringLiteral("pasted "));
    // The expected text is the current text with "j" at the cursor only, since the places recorded
    // before the paste no longer lie where they were.
    QString expected = f.view->allText();
    // The text goes where the cursor is, and nowhere else.
    expected.insert(f.view->cursorPosition(), QLatin1Char('j'));
    type(f.view, QStringLiteral("j"));
    QCOMPARE(f.view->allText(), expected);
}

// QTEST_MAIN creates the application object and runs every slot of the class in order.
QTEST_MAIN(TestEditViewInputMethod)
#include "test_EditViewInputMethod.moc"
