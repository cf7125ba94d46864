// The Edit menu from the window: its commands reach the focused view, by action and by key.
#include "AppTestUtil.h"

#include <QAction>
#include <QtTest>

#include "TextCursor.h"

using AppTest::Fixture;

namespace {
QAction *act(MainWindow &w, const char *name)
{
    return w.form().action(QString::fromLatin1(name));
}
}

class TestMainWindowEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void undoRedoByKeys();
    void undoNeedsTheFocus();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowEdit::undoRedoByKeys()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    QVERIFY(act(w, "action_Undo")->isEnabled());
    QVERIFY(act(w, "action_Redo")->isEnabled());
    QTest::keyClicks(view, QStringLiteral("abc"));
    QCOMPARE(view->allText(), QStringLiteral("abc"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->allText(), QString());
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(view->allText(), QStringLiteral("abc"));
    act(w, "action_Undo")->trigger();
    QCOMPARE(view->allText(), QString());
}

void TestMainWindowEdit::undoNeedsTheFocus()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("abc"));
    view->clearFocus();
    w.setFocus();
    act(w, "action_Undo")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("abc"));
}

QTEST_MAIN(TestMainWindowEdit)
#include "test_MainWindowEdit.moc"
