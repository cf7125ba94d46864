// The view as a whole: construction, sharing a document, the small accessors, Tab never leaving the view.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabKeepsFocus();
    void splitDocumentLifetime();
    void outputViewClosedOnce();
    void charAtOutsideText();
    void setBomNeedsUtfCodec();
    void setModifiedEmitsOnChange();
    void selectionHelpers();
    void lineHelpers();
    void mergeLists();
    void caretBlinksOnlyWithFocus();
    void particlesFallAndLeave();
};

void TestEditView::tabKeepsFocus()
{
    // Puts the view in a real window next to a QLineEdit, so Tab and Backtab have another widget
    // they could move the focus to; the view must still have the focus after each key.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    Fixture f(QStringLiteral("x\n"));
    f.view->setParent(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(f.view);
    layout->addWidget(edit);
    f.view->show();
    window.show();
    window.activateWindow();
    // Focus only takes effect in an active window, so the test waits for activation before it
    // calls setFocus and checks hasFocus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    f.view->setFocus();
    QApplication::processEvents();
    QVERIFY(f.view->hasFocus());
    QTest::keyClick(f.view, Qt::Key_Tab);
    QVERIFY(f.view->hasFocus());
    QTest::keyClick(f.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(f.view->hasFocus());
    // Takes the view out of the window before both go out of scope, so the window does not also
    // delete it as one of its children.
    f.view->setParent(nullptr);
}

// Two views share one Document. A QPointer watches the document: it must outlive the first view's
// deletion, stay editable through the second, and be deleted together with the last view.
void TestEditView::splitDocumentLifetime()
{
    FakeViewHost host;
    TypeSettings *ts = host.testTypeSettings(QStringLiteral("CPP"));
    QPointer<Document> doc = new Document;
    auto *a = new EditView(&host, doc, ts);
    auto *b = new EditView(&host, doc, ts);
    // Each view registers itself with the document, so the shared document lists both.
    QCOMPARE(doc->views().size(), size_t(2));
    delete a;
    QVERIFY(doc);
    QCOMPARE(b->document(), doc.data());
    b->insertTextAt(0, QStringLiteral("still here"));
    QCOMPARE(b->allText(), QStringLiteral("still here"));
    delete b;
    // A null QPointer here shows that deleting the last view destroyed the document.
    QVERIFY(!doc);
}

// Only a view whose m_outputView flag is set emits outputViewClosed when it is deleted, and it
// emits it exactly once; an ordinary view emits nothing.
void TestEditView::outputViewClosedOnce()
{
    FakeViewHost host;
    TypeSettings *ts = host.testTypeSettings(QStringLiteral("Default"));
    // Each view gets its own fresh Document, so deleting one view cannot affect the other view's
    // text.
    auto *out = new EditView(&host, new Document, ts);
    out->m_outputView = true;
    auto *other = new EditView(&host, new Document, ts);
    QSignalSpy outSpy(out, &EditView::outputViewClosed);
    QSignalSpy otherSpy(other, &EditView::outputViewClosed);
    delete other;
    QCOMPARE(otherSpy.size(), 0);
    // The spy lives on after the view; count through a plain connection instead.
    int closed = 0;
    connect(out, &EditView::outputViewClosed, this, [&closed] { ++closed; });
    delete out;
    QCOMPARE(closed, 1);
}

// For "ab" the valid positions are 0 and 1. Position -1 and position 2, the length, both fall
// outside the text and give 0 instead of a character.
void TestEditView::charAtOutsideText()
{
    Fixture f(QStringLiteral("ab"));
    QCOMPARE(f.view->charAt(-1), char16_t(0));
    QCOMPARE(f.view->charAt(2), char16_t(0));
    QCOMPARE(f.view->charAt(1), u'b');
}

// A BOM is accepted only with a UTF codec. Under Shift-JIS the request is dropped without marking
// the view modified or emitting modifiedChanged. Under UTF-8 the BOM is set, the view becomes
// modified, and one signal is emitted.
void TestEditView::setBomNeedsUtfCodec()
{
    Fixture f(QStringLiteral("x"));
    QVERIFY(f.doc->setCodec("Shift-JIS"));
    QSignalSpy modified(f.view, &EditView::modifiedChanged);
    f.view->setBom(true);
    QVERIFY(!f.view->hasBom());
    QVERIFY(!f.view->isModified());
    QCOMPARE(modified.size(), 0);
    QVERIFY(f.doc->setCodec("UTF-8"));
    f.view->setBom(true);
    QVERIFY(f.view->hasBom());
    QVERIFY(f.view->isModified());
    QCOMPARE(modified.size(), 1);
}

// modifiedChanged fires only when the state flips. Setting false on an unmodified view emits
// nothing. Setting true twice emits once.
void TestEditView::setModifiedEmitsOnChange()
{
    Fixture f(QStringLiteral("x"));
    QSignalSpy modified(f.view, &EditView::modifiedChanged);
    f.view->setModified(false);
    QCOMPARE(modified.size(), 0);
    f.view->setModified(true);
    f.view->setModified(true);
    QCOMPARE(modified.size(), 1);
}

// In "one\ntwo\nthree" the line "two" runs from position 4 to 6, and the breaks sit at positions 3
// and 7.
void TestEditView::selectionHelpers()
{
    Fixture f(QStringLiteral("one\ntwo\nthree"));
    EditView *v = f.view;
    v->selectAll();
    QCOMPARE(v->selectedText(), QStringLiteral("one\ntwo\nthree"));
    QVERIFY(v->isMultiLineSelection());
    QVERIFY(!v->isOneLineSelection());
    int first = -1;
    int last = -1;
    // selectedLineRange fills in the first and last line index of the selection; selecting all
    // three lines gives 0 and 2.
    QVERIFY(v->selectedLineRange(first, last));
    QCOMPARE(first, 0);
    QCOMPARE(last, 2);
    // FakeViewHost counts visual resets, and clearing the selection must ask for exactly one.
    const int resets = f.host.visualResets;
    v->clearSelection();
    QVERIFY(!v->hasSelection());
    QCOMPARE(f.host.visualResets, resets + 1);
    v->textCursor()->setPosition(4);
    v->textCursor()->setPosition(6, true);
    QVERIFY(v->isOneLineSelection());
    QSignalSpy pos(v, &EditView::cursorPosChanged);
    // Position 6 is line index 1 and offset 2 into "two"; both reported values are 2.
    v->emitCursorPosChanged();
    QCOMPARE(pos.last().at(0).toInt(), 2);
    QCOMPARE(pos.last().at(1).toInt(), 2);
}

void TestEditView::lineHelpers()
{
    Fixture f(QStringLiteral(" \tab\r\n\nlast"));
    EditView *v = f.view;
    QCOMPARE(v->lineCount(), 3);
    QCOMPARE(v->lineEndPosition(0), 4);
    QCOMPARE(v->lineTextEnd(1), 6);
    QCOMPARE(v->lineIndentText(0), QStringLiteral(" \t"));
    QCOMPARE(v->indentWidth(0), 2);
    // isBlankRange treats its end as exclusive. The range 0..2 covers only the space and the TAB.
    // The empty range 3..3 is blank too. The range 0..3 takes in the 'a' at 2, so it is not blank.
    QVERIFY(v->isBlankRange(0, 2));
    QVERIFY(v->isBlankRange(3, 3));
    QVERIFY(!v->isBlankRange(0, 3));
    QCOMPARE(v->lineText(0), QStringLiteral(" \tab\r\n"));
    QCOMPARE(v->newLineText(), QStringLiteral("\n")); // a document not loaded from a file breaks with LF
    f.doc->setNewLineCode(CRLF);
    QCOMPARE(v->newLineText(), QStringLiteral("\r\n"));
    QCOMPARE(v->viewLineCount(), 3);
    QCOMPARE(v->viewLineToY(1), 2 + v->lineHeight());
    QVERIFY(v->isCLikeType()); // a CPP view
    Fixture text(QStringLiteral("x"), QStringLiteral("TXT"));
    QVERIFY(!text.view->isCLikeType());
}

void TestEditView::mergeLists()
{
    // The result keeps the first list's order and then appends each item of the second list not
    // yet present: {a, b} with {b, c, a, d} gives {a, b, c, d}.
    QCOMPARE(mergeStringLists({QStringLiteral("a"), QStringLiteral("b")},
                              {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}),
             QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

void TestEditView::caretBlinksOnlyWithFocus()
{
    Fixture f(QStringLiteral("x"));
    // The onTimer slot is invoked by name so that each tick is counted exactly, with no dependence
    // on real time.
    auto ticks = [&f](int n) {
        for (int i = 0; i < n; ++i)
            QMetaObject::invokeMethod(f.view, "onTimer");
    };
    // With the focus the caret goes off after 25 ticks of 20 ms and comes back 26 ticks later.
    f.view->activateWindow();
    f.view->setFocus();
    // The window must be active for the focus to count, and the blinking depends on the focus.
    QVERIFY(QTest::qWaitForWindowActive(f.view));
    QVERIFY(f.view->hasFocus());
    f.view->restartCaret();
    ticks(25);
    QVERIFY(f.view->isCaretOn());
    ticks(1);
    QVERIFY(!f.view->isCaretOn());
    ticks(26);
    QVERIFY(f.view->isCaretOn());
    // Without the focus the timer ticks but the caret stays on.
    f.view->clearFocus();
    QVERIFY(!f.view->hasFocus());
    f.view->restartCaret();
    // Sixty ticks are more than a full off-and-on cycle (26 + 26), so a blink would have shown.
    ticks(60);
    QVERIFY(f.view->isCaretOn());
}

void TestEditView::particlesFallAndLeave()
{
    Fixture f(QStringLiteral("abc"));
    // Selecting all three characters of "abc" and spawning gives one particle per deleted
    // character.
    f.view->textCursor()->setPosition(0);
    f.view->textCursor()->setPosition(3, true);
    f.view->spawnDeletedChars();
    QCOMPARE(f.view->particles().size(), size_t(3));
    // At 2 pixels per tick and falling, every character has left a 600 x 400 view after a few hundred ticks.
    for (int i = 0; i < 400 && !f.view->particles().empty(); ++i)
        QMetaObject::invokeMethod(f.view, "onTimer");
    QVERIFY(f.view->particles().empty());
}

// QTEST_MAIN creates the application and runs each private slot as a test. The .moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestEditView)
#include "test_EditView.moc"
