#pragma once

#include <QHash>
#include <QString>
#include <functional>

class QAction;
class QGridLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QWidget;

// The main window's form: menu bar, menus, actions, tool bars, status bar and the central widget's grid, built
// from MenuTable. The window owns everything it builds (actions are the window's children).
class MainWindowForm
{
public:
    // Builds the form onto window and then connects the window's on_<objectName>_<signal> slots by name.
    // An action starts enabled only when the window has its on_<objectName>_triggered slot, so commands that are
    // not built yet stay greyed out. Named children the window wants connected must exist before this call.
    // beforeEachCommand, when given, runs whenever an action is triggered, before the action's own slot.
    void setupUi(QMainWindow *window, const std::function<void()> &beforeEachCommand = nullptr);

    QAction *action(const QString &objectName) const { return m_actions.value(objectName); }
    QMenu *menu(const QString &objectName) const { return m_menus.value(objectName); }
    // By form name: "mainToolBar", "editToolBar", "searchToolBar", "otherToolBar".
    QToolBar *toolBar(const QString &formName) const { return m_toolBars.value(formName); }
    QMenuBar *menuBar() const { return m_menuBar; }
    QStatusBar *statusBar() const { return m_statusBar; }
    QWidget *centralWidget() const { return m_centralWidget; }
    // Spacing 6, margins 0; its one cell (0, 0) is for the tab widget.
    QGridLayout *gridLayout() const { return m_gridLayout; }

    // The shortcut sets of vi command mode and of the other modes. Each clears the keys it takes away before giving
    // them to the other actions, so a key never belongs to two actions at once. The form starts with the normal set.
    void applyViShortcuts();
    void applyNormalShortcuts();

private:
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QToolBar *> m_toolBars;
    QMenuBar *m_menuBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QWidget *m_centralWidget = nullptr;
    QGridLayout *m_gridLayout = nullptr;
};
