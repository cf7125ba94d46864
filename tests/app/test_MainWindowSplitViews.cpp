#include "AppTestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QtTest>

#include <functional>

#include "Buffer.h"
#include "Document.h"
#include "TextCursor.h"
#include "ViewLineMgr.h"

using AppTest::Fixture;

namespace {
// Thirty lines "lineN one two three", LF-ended: line N (from 1) starts at 20 * (N - 1) for N below 10.
QByteArray thirtyLines()
{
    QByteArray text;
    for (int i = 1; i <= 30; ++i)
        text += "line" + QByteArray::number(i) + " one two three\n";
    return text;
}

QString labelText(MainWindow &w, const char *name)
{
    return w.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Window > SplitVertical from the keyboard, as a user reaches it; the two panes, upper and lower.
bool splitFromTheMenu(MainWindow &w, EditView *view, EditView *&upper, EditView *&lower)
{
    view->setFocus();
    if (!QTest::qWaitFor([&] { return view->hasFocus(); }))
        return false;
    QMenu *window = w.form().menu(QStringLiteral("menu_Window"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
    if (!QTest::qWaitFor([&] { return QApplication::activePopupWidget() == window; }))
        return false;
    if (window->activeAction() != AppTest::act(w, "action_SplitVertical"))
        QTest::keyClick(window, Qt::Key_Down);
    if (window->activeAction() != AppTest::act(w, "action_SplitVertical"))
        return false;
    QTest::keyClick(window, Qt::Key_Return);
    if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }))
        return false;
    auto *page = qobject_cast<QSplitter *>(w.tabWidget()->currentWidget());
    if (!page || page->count() != 2 || page->orientation() != Qt::Vertical)
        return false;
    upper = qobject_cast<EditView *>(page->widget(0));
    lower = qobject_cast<EditView *>(page->widget(1));
    return upper && lower && upper->document() == lower->document();
}

bool focus(EditView *view)
{
    view->setFocus();
    return QTest::qWaitFor([&] { return view->hasFocus(); });
}

// The window on thirtyLines(), split in two: the lower pane has the keyboard and its cursor before "one" of line 5.
bool splitWithLowerOnLineFive(Fixture &f, EditView *&upper, EditView *&lower)
{
    MainWindow &w = f.makeShown({f.write(QStringLiteral("t.txt"), thirtyLines())});
    if (!splitFromTheMenu(w, f.view(0), upper, lower) || !focus(lower))
        return false;
    QTest::keyClick(lower, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(lower, Qt::Key_Down);
    QTest::keyClick(lower, Qt::Key_Right, Qt::ControlModifier);
    return true;
}

// Line (from 1) and column of a position.
QString placeOf(EditView *view, int pos)
{
    const int line = view->positionToLine(pos);
    return QStringLiteral("%1:%2").arg(line + 1).arg(pos - view->lineStartPosition(line));
}

// The view line the pane draws its caret on is the one its position lies in.
bool caretOnItsLine(EditView *view)
{
    const TextCursor *c = view->textCursor();
    return c->viewLine() == view->viewLineMgr()->positionToViewLine(c->position())
           && c->anchorViewLine() == view->viewLineMgr()->positionToViewLine(c->anchor());
}
} // namespace

// Two panes on one document: an edit in one leaves the other pane's cursor and selection on the text they were on.
class TestMainWindowSplitViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void otherPaneKeepsItsText();
    void editKindsMoveTheOtherPane_data();
    void editKindsMoveTheOtherPane();

private:
    QTemporaryDir m_settings;
};

// Enter at the start of the upper pane: the lower pane's caret goes down with its line, the status bar tells its
// new place as soon as it has the keyboard, a typed X lands where the caret stands, and Down goes on from there.
void TestMainWindowSplitViews::otherPaneKeepsItsText()
{
    Fixture f;
    EditView *upper = nullptr;
    EditView *lower = nullptr;
    QVERIFY(splitWithLowerOnLineFive(f, upper, lower));
    MainWindow &w = f.window();
    QTest::keyClick(lower, Qt::Key_Right, Qt::ControlModifier);
    lower->viewport()->repaint();
    QCOMPARE(labelText(w, "curPosLabel"), QStringLiteral("90(5:10)"));

    QVERIFY(focus(upper));
    QTest::keyClick(upper, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(upper, Qt::Key_Return);
    QCOMPARE(upper->lineText(1), QStringLiteral("line1 one two three\n"));
    // The lower pane at once, before it is painted or has the keyboard.
    QCOMPARE(lower->cursorPosition(), 91);
    QCOMPARE(placeOf(lower, lower->cursorPosition()), QStringLiteral("6:10"));
    QVERIFY(caretOnItsLine(lower));
    QCOMPARE(lower->textCursor()->viewLine(), 5);

    QVERIFY(focus(lower));
    lower->viewport()->repaint();
    QCOMPARE(labelText(w, "curPosLabel"), QStringLiteral("91(6:10)"));
    QTest::keyClicks(lower, QStringLiteral("X"));
    QCOMPARE(lower->lineText(5), QStringLiteral("line5 one Xtwo three\n"));
    QTest::keyClick(lower, Qt::Key_Down);
    QCOMPARE(placeOf(lower, lower->cursorPosition()), QStringLiteral("7:11"));
    QVERIFY(caretOnItsLine(lower));
    // The upper pane, where the edits of the lower one were made, keeps its own place on its text.
    QCOMPARE(placeOf(upper, upper->cursorPosition()), QStringLiteral("2:0"));
}

// Each kind of edit made in the upper pane while the lower one has "one " of line 5 selected, its cursor before
// "two": the lower pane's selection and cursor stay on that text (or close up where it went), and are drawn there.
void TestMainWindowSplitViews::editKindsMoveTheOtherPane_data()
{
    using Edit = std::function<void(EditView *)>;
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("cursorAt");
    QTest::addColumn<QString>("anchorAt");

    const auto keys = [](EditView *v, std::initializer_list<std::pair<int, int>> list) {
        for (const auto &[key, mods] : list)
            QTest::keyClick(v, Qt::Key(key), Qt::KeyboardModifiers(mods));
    };
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;

    QTest::newRow("typed before, on its line")
        << Edit([=](EditView *v) {
               keys(v, {{Qt::Key_Home, ctrl}, {Qt::Key_Down, 0}, {Qt::Key_Down, 0}, {Qt::Key_Down, 0},
                        {Qt::Key_Down, 0}});
               QTest::keyClicks(v, QStringLiteral("ab"));
           })
        << QStringLiteral("one ") << QStringLiteral("5:12") << QStringLiteral("5:8");
    QTest::newRow("lines deleted above")
        << Edit([=](EditView *v) {
               keys(v, {{Qt::Key_Home, ctrl}, {Qt::Key_Down, shift}, {Qt::Key_Down, shift}, {Qt::Key_Delete, 0}});
           })
        << QStringLiteral("one ") << QStringLiteral("3:10") << QStringLiteral("3:6");
    QTest::newRow("deleted across the cursor")
        << Edit([=](EditView *v) {
               keys(v, {{Qt::Key_Home, ctrl}, {Qt::Key_Down, 0}, {Qt::Key_Down, 0}, {Qt::Key_Down, 0},
                        {Qt::Key_Down, 0}});
               for (int i = 0; i < 8; ++i)
                   keys(v, {{Qt::Key_Right, 0}});
               for (int i = 0; i < 4; ++i)
                   keys(v, {{Qt::Key_Right, shift}});
               keys(v, {{Qt::Key_Delete, 0}});
           })
        << QStringLiteral("on") << QStringLiteral("5:8") << QStringLiteral("5:6");
    QTest::newRow("pasted lines above")
        << Edit([=](EditView *v) {
               QApplication::clipboard()->setText(QStringLiteral("P\nQ\n"));
               keys(v, {{Qt::Key_Home, ctrl}, {Qt::Key_V, ctrl}});
           })
        << QStringLiteral("one ") << QStringLiteral("7:10") << QStringLiteral("7:6");
    QTest::newRow("undo of lines typed above")
        << Edit([=](EditView *v) {
               keys(v, {{Qt::Key_Home, ctrl}});
               QTest::keyClicks(v, QStringLiteral("new"));
               keys(v, {{Qt::Key_Return, 0}, {Qt::Key_Z, ctrl}});
           })
        << QStringLiteral("one ") << QStringLiteral("5:10") << QStringLiteral("5:6");
    QTest::newRow("redo of lines typed above")
        << Edit([=](EditView *v) {
               keys(v, {{Qt::Key_Home, ctrl}});
               QTest::keyClicks(v, QStringLiteral("new"));
               keys(v, {{Qt::Key_Return, 0}, {Qt::Key_Z, ctrl}, {Qt::Key_R, ctrl}});
           })
        << QStringLiteral("one ") << QStringLiteral("6:10") << QStringLiteral("6:6");
    // One splice of the whole text: every "line" becomes "L", in one undo step.
    QTest::newRow("replace-all")
        << Edit([](EditView *v) { QCOMPARE(v->replaceAll(QStringLiteral("line"), QStringLiteral("L"), 0, false), 30); })
        << QStringLiteral("one ") << QStringLiteral("5:7") << QStringLiteral("5:3");
    QTest::newRow("replace-all undone")
        << Edit([=](EditView *v) {
               QCOMPARE(v->replaceAll(QStringLiteral("one"), QStringLiteral("1"), 0, false), 30);
               keys(v, {{Qt::Key_Z, ctrl}});
           })
        << QStringLiteral("one ") << QStringLiteral("5:10") << QStringLiteral("5:6");
    const auto ex = [](EditView *v, const char *line) {
        dynamic_cast<MainWindow *>(v->mainWindow())->doExCommand(QString::fromLatin1(line));
    };
    QTest::newRow("ex delete above") << Edit([=](EditView *v) { ex(v, "1,2d"); }) << QStringLiteral("one ")
                                     << QStringLiteral("3:10") << QStringLiteral("3:6");
    QTest::newRow("ex copy above") << Edit([=](EditView *v) { ex(v, "3co0"); }) << QStringLiteral("one ")
                                   << QStringLiteral("6:10") << QStringLiteral("6:6");
    // The selection began at the replaced word: it begins where the replacement does.
    QTest::newRow("ex substitute") << Edit([=](EditView *v) { ex(v, "%s/one/1/g"); }) << QStringLiteral("1 ")
                                   << QStringLiteral("5:8") << QStringLiteral("5:6");
}

void TestMainWindowSplitViews::editKindsMoveTheOtherPane()
{
    using Edit = std::function<void(EditView *)>;
    QFETCH(Edit, edit);
    QFETCH(QString, selected);
    QFETCH(QString, cursorAt);
    QFETCH(QString, anchorAt);
    Fixture f;
    EditView *upper = nullptr;
    EditView *lower = nullptr;
    QVERIFY(splitWithLowerOnLineFive(f, upper, lower));
    MainWindow &w = f.window();
    QTest::keyClick(lower, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(lower->selectedText(), QStringLiteral("one "));

    QVERIFY(focus(upper));
    edit(upper);
    QCOMPARE(lower->selectedText(), selected);
    QCOMPARE(placeOf(lower, lower->cursorPosition()), cursorAt);
    QCOMPARE(placeOf(lower, lower->textCursor()->anchor()), anchorAt);
    QVERIFY(caretOnItsLine(lower));
    // Drawn and told there once it has the keyboard.
    QVERIFY(focus(lower));
    lower->viewport()->repaint();
    QCOMPARE(labelText(w, "curPosLabel"), QStringLiteral("%1(%2)").arg(lower->cursorPosition()).arg(cursorAt));
}

QTEST_MAIN(TestMainWindowSplitViews)
#include "test_MainWindowSplitViews.moc"
