// Edit commands on a real view: each case gives a text, a selection and the text after the command, and one undo
// must bring back the exact text before it.
#include <QSignalSpy>
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditViewEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoRedoTyping();
    void undoLeavesBoxMode();
    void undoWithNothingToUndo();
};

namespace {
// A view on text with LF breaks and the selection [anchor, pos).
struct EditFixture : Fixture
{
    EditFixture(const QString &text, int anchor, int pos, const QString &type = QStringLiteral("CPP"))
        : Fixture(text, type)
    {
        doc->setNewLineCode(LF);
        view->textCursor()->setPosition(anchor);
        view->textCursor()->setPosition(pos, true);
    }
    QString text() const { return view->allText(); }
};
}

void TestEditViewEdit::undoRedoTyping()
{
    EditFixture f(QString(), 0, 0);
    QSignalSpy modified(f.view, &EditView::modifiedChanged);
    QTest::keyClicks(f.view, QStringLiteral("abc"));
    QCOMPARE(f.text(), QStringLiteral("abc"));
    modified.clear();
    f.view->undo();
    QCOMPARE(f.text(), QString());
    QCOMPARE(f.view->cursorPosition(), 0);
    QVERIFY(!f.view->isModified());
    QCOMPARE(modified.count(), 1);
    f.view->redo();
    QCOMPARE(f.text(), QStringLiteral("abc"));
    QCOMPARE(f.view->cursorPosition(), 3);
    QVERIFY(f.view->isModified());
    QCOMPARE(modified.count(), 2);
}

void TestEditViewEdit::undoLeavesBoxMode()
{
    EditFixture f(QStringLiteral("ab\ncd\n"), 0, 0);
    f.view->insertTextAt(0, QStringLiteral("x"));
    f.view->textCursor()->setBoxSelectionMode(true);
    QSignalSpy box(f.view, &EditView::boxSelectionModeChanged);
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("ab\ncd\n"));
    QVERIFY(!f.view->isBoxSelectionMode());
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.first().first().toBool(), false);
}

void TestEditViewEdit::undoWithNothingToUndo()
{
    EditFixture f(QStringLiteral("abc"), 1, 2);
    const int counter = f.view->editCounter();
    f.view->undo();
    f.view->redo();
    // Nothing happened: the selection and the edit counter are untouched.
    QCOMPARE(f.view->editCounter(), counter);
    QCOMPARE(f.view->textCursor()->anchor(), 1);
    QCOMPARE(f.view->cursorPosition(), 2);
}

QTEST_MAIN(TestEditViewEdit)
#include "test_EditViewEdit.moc"
