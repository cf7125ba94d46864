/*
 * Builds the main window's menu bar, menus, actions, tool bars, status bar and central grid from
 * the MenuTable rows, keeping menus, actions and tool bars in hashes keyed by name. setupUi walks
 * the item rows in table order, so a menu becomes available as a parent only once its own row has
 * been built. Tool bars are filled afterwards by looking up the actions those rows created, and
 * slots are connected by name last of all. applyViShortcuts and applyNormalShortcuts move keys
 * between actions that setupUi stored, so they need it to have run first.
 */
#include "MainWindowForm.h"

#include "MenuTable.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Translates in MenuTable's context rather than a class's, so the table's texts and their
// translations share one context.
QString tr(const char *text)
{
    return QCoreApplication::translate(MenuTable::context, text);
}

// Accepts either slot signature; for example, item name "action_Lesson1" is looked up as
// "on_action_Lesson1_triggered()" and as "on_action_Lesson1_triggered(bool)".
bool hasTriggeredSlot(const QObject *window, const char *actionName)
{
    const QMetaObject *meta = window->metaObject();
    const QByteArray slot = QByteArray("on_") + actionName + "_triggered";
    return meta->indexOfSlot(slot + "()") >= 0 || meta->indexOfSlot(slot + "(bool)") >= 0;
}
} // namespace

void MainWindowForm::setupUi(QMainWindow *window, const std::function<void()> &beforeEachCommand)
{
    // The icons live in a static library; this pulls them into every program that builds the form.
    Q_INIT_RESOURCE(MainWindow);

    window->setObjectName(QStringLiteral("MainWindowClass"));
    window->setWindowTitle(QStringLiteral("MainWindow"));
    window->resize(753, 400);

    m_centralWidget = new QWidget(window);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    m_gridLayout = new QGridLayout(m_centralWidget);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(6);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    window->setCentralWidget(m_centralWidget);

    m_menuBar = new QMenuBar(window);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    window->setMenuBar(m_menuBar);

    // Rows are taken in order: a row whose menu has not been built yet gets a null parentMenu, so
    // a menu lands on the menu bar and an action or separator joins no menu.
    for (const MenuTable::Item &item : MenuTable::items()) {
        QMenu *parentMenu = m_menus.value(QString::fromLatin1(item.menu));
        QWidget *parent = parentMenu ? static_cast<QWidget *>(parentMenu) : m_menuBar;
        switch (item.kind) {
        // The menu bar takes no separators, so a separator without a parent menu is dropped.
        case MenuTable::Separator:
            if (parentMenu)
                parentMenu->addSeparator();
            break;
        case MenuTable::Menu: {
            auto *menu = new QMenu(parent);
            menu->setObjectName(QString::fromLatin1(item.name));
            menu->setTitle(tr(item.text));
            if (parentMenu)
                parentMenu->addMenu(menu);
            else
                m_menuBar->addMenu(menu);
            // Registered by object name so later rows can name this menu as their parent.
            m_menus.insert(menu->objectName(), menu);
            break;
        }
        case MenuTable::Action: {
            // Every action is the window's child, whatever menu it shows in.
            auto *action = new QAction(window);
            action->setObjectName(QString::fromLatin1(item.name));
            action->setText(tr(item.text));
            action->setCheckable(item.checkable);
            if (item.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
            if (item.icon)
                action->setIcon(QIcon(QLatin1String(MenuTable::iconPrefix) + QString::fromUtf8(item.icon)));
            if (item.toolTip)
                action->setToolTip(tr(item.toolTip));
            action->setEnabled(hasTriggeredSlot(window, item.name));
            // Connected first, so it runs first.
            if (beforeEachCommand)
                QObject::connect(action, &QAction::triggered, window, beforeEachCommand);
            if (parentMenu)
                parentMenu->addAction(action);
            // Stored even when no menu takes it, so a tool bar or a shortcut swap can still reach
            // it by name.
            m_actions.insert(action->objectName(), action);
            break;
        }
        }
    }

    // Runs after every item row so each tool bar can find the actions it names.
    for (const MenuTable::ToolBar &row : MenuTable::toolBars()) {
        auto *bar = new QToolBar(window);
        // The object name is the title, while the hash key is formName.
        bar->setObjectName(QString::fromLatin1(row.title));
        bar->setWindowTitle(tr(row.title));
        for (const char *name : row.actions) {
            // Null entries and names with no built action are skipped.
            if (QAction *action = name ? m_actions.value(QString::fromLatin1(name)) : nullptr)
                bar->addAction(action);
        }
        window->addToolBar(Qt::TopToolBarArea, bar);
        m_toolBars.insert(QString::fromLatin1(row.formName), bar);
    }

    m_statusBar = new QStatusBar(window);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(m_statusBar);

    // Last, so every action, menu and tool bar named above can be matched to an on_<name>_<signal>
    // slot.
    QMetaObject::connectSlotsByName(window);
}

// Two passes: if swap A gives key X from P to Q and swap B gives key Y from Q to R, one pass would
// give Q key X and then clear it again while handling B.
void MainWindowForm::applyViShortcuts()
{
    for (const MenuTable::ShortcutSwap &swap : MenuTable::viShortcutSwaps())
        m_actions.value(QString::fromLatin1(swap.normalOwner))->setShortcut(QKeySequence());
    for (const MenuTable::ShortcutSwap &swap : MenuTable::viShortcutSwaps())
        m_actions.value(QString::fromLatin1(swap.viOwner))
            ->setShortcut(QKeySequence(QString::fromLatin1(swap.key), QKeySequence::PortableText));
}

// Mirrors applyViShortcuts: every vi owner is cleared before any normal owner gets its key back.
void MainWindowForm::applyNormalShortcuts()
{
    for (const MenuTable::ShortcutSwap &swap : MenuTable::viShortcutSwaps())
        m_actions.value(QString::fromLatin1(swap.viOwner))->setShortcut(QKeySequence());
    for (const MenuTable::ShortcutSwap &swap : MenuTable::viShortcutSwaps())
        m_actions.value(QString::fromLatin1(swap.normalOwner))
            ->setShortcut(QKeySequence(QString::fromLatin1(swap.key), QKeySequence::PortableText));
}
