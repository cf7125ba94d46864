/*
 * Checks that MainWindowForm::setupUi builds a QMainWindow's menus, actions, tool bars and frame
 * as MenuTable lays them out. tableIsSound checks the table itself; the other tests each build a
 * fresh window and form and compare what setupUi made against the table or against rows written
 * out by hand. Further tests cover shortcut clashes, the vi shortcut swap, enabling only actions
 * whose slot exists on the window, and loading the icons at both sizes.
 */
#include "AppTestUtil.h"
#include "MainWindowForm.h"
#include "MenuTable.h"

#include <QtTest>
#include <QAction>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <set>

// The form built from the menu table: every menu item where the table puts it, names unique, keys unambiguous.
namespace {
// Translates in the table's context, so expected strings match the form whatever translator is
// loaded; without one, the text comes back as given.
QString formText(const char *text)
{
    return QCoreApplication::translate(MenuTable::context, text);
}

QKeySequence key(const char *text)
{
    // A null shortcut becomes an empty sequence, so an item without a key compares equal to an
    // action without one. PortableText parses "Ctrl" the same way on every platform.
    return text ? QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText) : QKeySequence();
}

// Skips actions with an empty object name, so the count compares with the table's Action rows
// alone.
QList<QAction *> namedActions(const QMainWindow &window)
{
    QList<QAction *> actions;
    for (QAction *a : window.findChildren<QAction *>()) {
        if (!a->objectName().isEmpty())
            actions << a;
    }
    return actions;
}
} // namespace

// A window with two of the command slots: those two actions are enabled and reach their slots.
class WindowWithSlots : public QMainWindow
{
    Q_OBJECT
public:
    // Counts kept by the slots, read by the tests after triggering.
    int newCount = 0;
    int aboutCount = 0;
private slots:
    void on_action_New_triggered() { ++newCount; }
    // Takes triggered's bool while the New slot does not, so both slot signatures have to count as
    // present for the action to be enabled.
    void on_action_About_triggered(bool) { ++aboutCount; }
};

class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void tableIsSound();
    void menusFollowTheTable();
    void actionsFollowTheTable();
    void toolBarsAndFrame();
    void fixedPoints_data();
    void fixedPoints();
    void shortcutsDoNotClash();
    void viShortcutSwap();
    void onlyActionsWithSlotsAreEnabled();
    void shortcutTriggersAction();
    void iconsLoad();
};

void TestMainWindowForm::tableIsSound()
{
    // Names of every non-separator item; a duplicate fails the insert below.
    std::set<QString> names;
    // Containers declared so far; "menuBar" is the root that top-level menus hang from.
    std::set<QString> menus{QStringLiteral("menuBar")};
    for (const MenuTable::Item &item : MenuTable::items()) {
        // A Menu row must come before any row placed in it, because the form can only fill menus
        // it has already made.
        QVERIFY2(menus.count(QString::fromLatin1(item.menu)), item.menu); // its menu comes first
        if (item.kind == MenuTable::Separator)
            continue;
        QVERIFY(item.name && item.text);
        QVERIFY2(names.insert(QString::fromLatin1(item.name)).second, item.name);
        if (item.kind == MenuTable::Menu)
            menus.insert(QString::fromLatin1(item.name));
        if (item.shortcut) {
            const QKeySequence seq = key(item.shortcut);
            // Each key of the sequence must parse; an unknown key fails here.
            QVERIFY2(seq.count() >= 1, item.shortcut);
            for (int i = 0; i < seq.count(); ++i)
                QVERIFY2(seq[i].key() != Qt::Key_unknown, item.shortcut);
            // Key count equals ", " separators plus one, e.g. "Ctrl+K, Ctrl+J" has one separator
            // and two keys.
            QCOMPARE(seq.count(), int(QByteArray(item.shortcut).count(", ") + 1)); // "Ctrl+," is one key
        }
    }
    // Both owners of each vi swap must name existing items.
    for (const MenuTable::ShortcutSwap &swap : MenuTable::viShortcutSwaps()) {
        QVERIFY(names.count(QString::fromLatin1(swap.normalOwner)));
        QVERIFY(names.count(QString::fromLatin1(swap.viOwner)));
    }
    for (const MenuTable::ToolBar &bar : MenuTable::toolBars()) {
        for (const char *name : bar.actions)
            QVERIFY2(!name || names.count(QString::fromLatin1(name)), name);
    }
}

void TestMainWindowForm::menusFollowTheTable()
{
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);

    // Each menu's entries, in the table's order; "-" for a separator.
    QHash<QString, QStringList> expected;
    // Each container's expected entries in table order, keyed by the container's name.
    for (const MenuTable::Item &item : MenuTable::items())
        expected[QString::fromLatin1(item.menu)] << (item.name ? QString::fromLatin1(item.name) : QStringLiteral("-"));

    // A separator shows as "-", a submenu entry by its menu's object name, anything else by its
    // action's object name.
    const auto entries = [](const QList<QAction *> &actions) {
        QStringList list;
        for (QAction *a : actions)
            list << (a->isSeparator() ? QStringLiteral("-")
                                      : a->menu() ? a->menu()->objectName() : a->objectName());
        return list;
    };
    QCOMPARE(entries(form.menuBar()->actions()), expected.value(QStringLiteral("menuBar")));
    int menuCount = 0;
    for (const MenuTable::Item &item : MenuTable::items()) {
        if (item.kind != MenuTable::Menu)
            continue;
        ++menuCount;
        QMenu *menu = form.menu(QString::fromLatin1(item.name));
        QVERIFY2(menu, item.name);
        QCOMPARE(menu->title(), formText(item.text));
        QCOMPARE(entries(menu->actions()), expected.value(QString::fromLatin1(item.name)));
        // The menu must also be a child of the window under its name, so findChild lookups
        // elsewhere reach it.
        QCOMPARE(window.findChild<QMenu *>(QString::fromLatin1(item.name)), menu);
    }
    // No menus beyond the table's.
    QCOMPARE(window.findChildren<QMenu *>().size(), menuCount);
}

void TestMainWindowForm::actionsFollowTheTable()
{
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);

    int actionCount = 0;
    for (const MenuTable::Item &item : MenuTable::items()) {
        if (item.kind != MenuTable::Action)
            continue;
        ++actionCount;
        QAction *a = form.action(QString::fromLatin1(item.name));
        QVERIFY2(a, item.name);
        // The window owns each action, so the actions go when the window does.
        QCOMPARE(a->parent(), &window);
        QCOMPARE(a->text(), formText(item.text));
        QCOMPARE(a->shortcut(), key(item.shortcut));
        QCOMPARE(a->isCheckable(), item.checkable);
        QCOMPARE(!a->icon().isNull(), item.icon != nullptr);
        if (item.toolTip)
            QCOMPARE(a->toolTip(), formText(item.toolTip));
        // A plain QMainWindow has no matching slots, so every action starts disabled.
        QVERIFY2(!a->isEnabled(), item.name);
    }
    const QList<QAction *> actions = namedActions(window);
    // No named action exists beyond the table's rows; the loop below also rejects duplicate object
    // names.
    QCOMPARE(actions.size(), actionCount);
    std::set<QString> names;
    for (QAction *a : actions)
        QVERIFY2(names.insert(a->objectName()).second, qPrintable(a->objectName()));
}

void TestMainWindowForm::toolBarsAndFrame()
{
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);
    QCOMPARE(window.objectName(), QStringLiteral("MainWindowClass"));
    QCOMPARE(form.menuBar()->objectName(), QStringLiteral("menuBar"));
    QCOMPARE(window.menuBar(), form.menuBar());
    QCOMPARE(window.statusBar(), form.statusBar());
    QCOMPARE(form.statusBar()->objectName(), QStringLiteral("statusBar"));
    QCOMPARE(window.centralWidget(), form.centralWidget());
    // The central grid has 6 px spacing and no margins.
    QCOMPARE(form.gridLayout()->spacing(), 6);
    QCOMPARE(form.gridLayout()->contentsMargins(), QMargins());

    const QList<QToolBar *> bars = window.findChildren<QToolBar *>();
    // Exactly one QToolBar per table row.
    QCOMPARE(bars.size(), int(MenuTable::toolBars().size()));
    for (const MenuTable::ToolBar &row : MenuTable::toolBars()) {
        QToolBar *bar = form.toolBar(QString::fromLatin1(row.formName));
        QVERIFY2(bar, row.formName);
        // The object name comes from the row's title, while the form looks the bar up by formName.
        QCOMPARE(bar->objectName(), QString::fromLatin1(row.title));
        // Every bar sits in the top tool bar area.
        QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
        QStringList expected;
        for (const char *name : row.actions) {
            // Null entries are left out, so the bar must hold exactly the named actions, in table
            // order.
            if (name)
                expected << QString::fromLatin1(name);
        }
        QStringList actual;
        for (QAction *a : bar->actions())
            actual << a->objectName();
        QCOMPARE(actual, expected);
    }
}

void TestMainWindowForm::fixedPoints_data()
{
    // A few rows written out independently of the table.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("CppH") << "action_CppH" << QStringLiteral("OpenAassociated cpp ｈ (&\\)") << "Ctrl+\\";
    QTest::newRow("exit") << "action_exit" << "e&Xit" << "Alt+F4";
    QTest::newRow("PrevTab") << "action_PrevTab" << "&PrevTab" << "Ctrl+Shift+Tab";
    QTest::newRow("SelectToAssocParen") << "action_SelectToAssocParen" << "SelectToAssocParen" << "Ctrl+Shift+]";
    // "&&" is a literal ampersand in Qt action text; an empty shortcut string gives an empty
    // sequence.
    QTest::newRow("to_lt_gt") << "action_to_lt_gt" << "< > to &&lt; &&gt; (&M)" << "";
    QTest::newRow("JoinLines") << "action_JoinLines" << "&JoinLines" << "Ctrl+K, Ctrl+J";
    QTest::newRow("ExCommand") << "action_ExCommand" << "e&x Command" << "Ctrl+:";
    QTest::newRow("ToggleUpperLowerCase") << "action_ToggleUpperLowerCase" << "&ToggleUpperLowerCase"
                                          << "Ctrl+K, Ctrl+^";
    QTest::newRow("InsRepMode") << "action_InsRepMode" << "InsRepMode" << "Ins";
    QTest::newRow("DelCapWord") << "action_DelCapWord" << "DelCapWord" << "Ctrl+Shift+Del";
    QTest::newRow("ScrollDownPage") << "action_ScrollDownPage" << "ScrollDownPage(&F)" << "";
    QTest::newRow("Search") << "action_Search" << "&Search" << "Ctrl+F";
}

void TestMainWindowForm::fixedPoints()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);
    QAction *a = form.action(name);
    QVERIFY(a);
    QCOMPARE(a->text(), text);
    QCOMPARE(a->shortcut(), QKeySequence(shortcut, QKeySequence::PortableText));

    QStringList titles;
    for (QAction *m : form.menuBar()->actions())
        titles << m->text();
    // Top-level menu titles in bar order.
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "Search (&K)", "&View", "&Window", "&Tool", "&Settings", "&Other"}));
    // Pins the total number of named actions, so adding or removing one means updating this count.
    QCOMPARE(namedActions(window).size(), 182);
}

void TestMainWindowForm::shortcutsDoNotClash()
{
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);
    // findShortcutClash returns an empty string when no two actions share a key.
    QCOMPARE(AppTest::findShortcutClash(namedActions(window)), QString());
    // Window context lets each shortcut fire wherever focus is inside the window.
    for (QAction *a : namedActions(window))
        QCOMPARE(a->shortcutContext(), Qt::WindowShortcut);
}

void TestMainWindowForm::viShortcutSwap()
{
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);
    // Looks the action up by name on each call, so every read reflects the latest apply call.
    const auto shortcutOf = [&](const char *name) { return form.action(QString::fromLatin1(name))->shortcut(); };

    // In vi mode, Ctrl+F, Ctrl+D and Ctrl+E move from their normal owners to the scrolling
    // actions, and the normal owners are left with no key.
    form.applyViShortcuts();
    QCOMPARE(shortcutOf("action_Search"), QKeySequence());
    QCOMPARE(shortcutOf("action_ScrollDownPage"), key("Ctrl+F"));
    QCOMPARE(shortcutOf("action_Decrement"), QKeySequence());
    QCOMPARE(shortcutOf("action_ScrollDownHalfPage"), key("Ctrl+D"));
    QCOMPARE(shortcutOf("action_InputPrevLineChar"), QKeySequence());
    QCOMPARE(shortcutOf("action_ExposeBottomOfScreen"), key("Ctrl+E"));
    QCOMPARE(AppTest::findShortcutClash(namedActions(window)), QString());
    form.applyViShortcuts(); // twice in a row changes nothing
    QCOMPARE(shortcutOf("action_ScrollDownPage"), key("Ctrl+F"));

    // Switching back restores each normal owner's key and clears the vi owner's.
    form.applyNormalShortcuts();
    QCOMPARE(shortcutOf("action_Search"), key("Ctrl+F"));
    QCOMPARE(shortcutOf("action_ScrollDownPage"), QKeySequence());
    QCOMPARE(shortcutOf("action_Decrement"), key("Ctrl+D"));
    QCOMPARE(shortcutOf("action_ScrollDownHalfPage"), QKeySequence());
    QCOMPARE(shortcutOf("action_InputPrevLineChar"), key("Ctrl+E"));
    QCOMPARE(shortcutOf("action_ExposeBottomOfScreen"), QKeySequence());
    QCOMPARE(AppTest::findShortcutClash(namedActions(window)), QString());
}

void TestMainWindowForm::onlyActionsWithSlotsAreEnabled()
{
    // The form enables an action only when the window has a matching slot, and only this class's
    // two slots match.
    WindowWithSlots window;
    MainWindowForm form;
    form.setupUi(&window);
    QStringList enabled;
    for (QAction *a : namedActions(window)) {
        if (a->isEnabled())
            enabled << a->objectName();
    }
    // Sorted so the order of findChildren does not matter.
    enabled.sort();
    QCOMPARE(enabled, (QStringList{"action_About", "action_New"}));
    form.action(QStringLiteral("action_New"))->trigger();
    form.action(QStringLiteral("action_About"))->trigger();
    form.action(QStringLiteral("action_Open"))->trigger(); // disabled: nothing happens
    QCOMPARE(window.newCount, 1);
    QCOMPARE(window.aboutCount, 1);
}

void TestMainWindowForm::shortcutTriggersAction()
{
    WindowWithSlots window;
    MainWindowForm form;
    form.setupUi(&window);
    // Shortcuts fire only in an active window, so the test waits for activation before sending
    // keys.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Relies on Ctrl+N being action_New's key in the table.
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(window.newCount, 1);
}

void TestMainWindowForm::iconsLoad()
{
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);
    for (const MenuTable::Item &item : MenuTable::items()) {
        if (!item.icon)
            continue;
        // Each icon is read from the table's prefix plus its file name.
        const QString path = QLatin1String(MenuTable::iconPrefix) + QString::fromUtf8(item.icon);
        const QImage small(path);
        QCOMPARE(small.size(), QSize(16, 16));
        QString large = path;
        large.insert(large.size() - 4, QStringLiteral("@2x"));
        QCOMPARE(QImage(large).size(), QSize(32, 32));
        // Something is drawn, and the border is not all of it.
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(small.pixel(x, y)) > 128;
        QVERIFY2(opaque > 20 && opaque < 256, item.icon);
        QVERIFY(!form.action(QString::fromLatin1(item.name))->icon().pixmap(16, 16).isNull());
    }
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT classes are declared
// in this file.
QTEST_MAIN(TestMainWindowForm)
#include "test_MainWindowForm.moc"
