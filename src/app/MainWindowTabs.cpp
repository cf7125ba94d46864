// Tabs and split views: finding the current view, tab texts, the Documents menu, the tab menu, splitting and
// closing tabs.
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QtDebug>

#include <algorithm>

#include "Document.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "MenuText.h"
#include "RichTextDocument.h"
#include "ShownName.h"
#include "TabBar.h"
#include "TabWidget.h"
#include "TabWidgetPopupMenu.h"
#include "TypeSettings.h"
#include "ViewLineMgr.h"
#include "WalkCounter.h"

bool isWidgetOfClass(const QWidget *widget, const char *className)
{
    return widget && qstrcmp(widget->metaObject()->className(), className) == 0;
}

bool isEditView(const QWidget *widget)
{
    return isWidgetOfClass(widget, "EditView");
}

bool isSplitter(const QWidget *widget)
{
    return isWidgetOfClass(widget, "QSplitter");
}

bool isStartPage(const QWidget *widget)
{
    return isWidgetOfClass(widget, "TLNStartPage");
}

bool isFocusedEditView(const QWidget *widget)
{
    return isEditView(widget) && widget->hasFocus();
}

namespace {
// The Documents-menu order: paths without regard to case, views with a path first, untitled ones by title.
bool documentLess(const EditView *a, const EditView *b)
{
    const QString pa = a->fullPath();
    const QString pb = b->fullPath();
    if (!pa.isEmpty() && !pb.isEmpty())
        return pa.toLower() < pb.toLower();
    if (pa.isEmpty() != pb.isEmpty())
        return !pa.isEmpty();
    return a->title() < b->title();
}
} // namespace

QWidget *MainWindow::viewAt(int index) const
{
    WalkCounter::add(WalkCounter::Tabs, 1);
    return paneOf(m_tabWidget->widget(index));
}

QWidget *MainWindow::paneOf(QWidget *page) const
{
    if (!page)
        return nullptr;
    if (!isSplitter(page))
        return page;
    auto *splitter = static_cast<QSplitter *>(page);
    if (splitter->count() == 2 && splitter->widget(1)->hasFocus())
        return splitter->widget(1);
    return splitter->count() > 0 ? splitter->widget(0) : nullptr;
}

QWidget *MainWindow::currentView() const
{
    return viewAt(m_tabWidget->currentIndex());
}

EditView *MainWindow::currentEditView() const
{
    QWidget *w = currentView();
    return isEditView(w) ? static_cast<EditView *>(w) : nullptr;
}

int MainWindow::tabIndexOf(const QWidget *page, int hint) const
{
    if (!page)
        return -1;
    if (hint >= 0 && m_tabWidget->widget(hint) == page) {
        WalkCounter::add(WalkCounter::Tabs, 1);
        return hint;
    }
    // The toolkit finds a page by looking at the pages before it.
    const int index = m_tabWidget->indexOf(page);
    WalkCounter::add(WalkCounter::Tabs, index < 0 ? m_tabWidget->count() : index + 1);
    return index;
}

QWidget *MainWindow::pageOf(const Document *doc) const
{
    for (DocumentView *shown : doc->views()) {
        auto *view = dynamic_cast<EditView *>(shown);
        QWidget *page = view ? view->parentWidget() : nullptr;
        // A page of the tab widget stands in its stack of pages; one taken out or not yet put in does not.
        if (!page || !page->parentWidget() || page->parentWidget()->parentWidget() != m_tabWidget)
            continue;
        WalkCounter::add(WalkCounter::Tabs, 1);
        QWidget *pane = paneOf(page);
        if (isEditView(pane) && static_cast<EditView *>(pane)->document() == doc)
            return page;
    }
    return nullptr;
}

QWidget *MainWindow::pageOfFile(const QString &path) const
{
    const QList<Document *> docs = m_documents->withPath(path);
    QWidget *first = nullptr;
    int firstIndex = -1;
    for (const Document *doc : docs) {
        QWidget *page = pageOf(doc);
        if (!page)
            continue;
        // Only a path open twice (saved as the other's name) asks which tab comes first.
        if (docs.size() == 1)
            return page;
        const int index = tabIndexOf(page);
        if (index >= 0 && (firstIndex < 0 || index < firstIndex)) {
            first = page;
            firstIndex = index;
        }
    }
    return first;
}

int MainWindow::indexOfFile(const QString &path) const
{
    return tabIndexOf(pageOfFile(path));
}

// ---------------------------------------------------------------------------------------------------------------
// Navigation and the current tab

void MainWindow::on_action_NextTab_triggered()
{
    const int count = m_tabWidget->count();
    if (count < 2)
        return;
    m_tabWidget->setCurrentIndex((m_tabWidget->currentIndex() + 1) % count);
}

void MainWindow::on_action_PrevTab_triggered()
{
    const int count = m_tabWidget->count();
    if (count < 2)
        return;
    const int index = m_tabWidget->currentIndex() - 1;
    m_tabWidget->setCurrentIndex(index < 0 ? count - 1 : index);
}

void MainWindow::on_action_FormerTab_triggered()
{
    const int count = m_tabWidget->count();
    if (count < 2)
        return;
    if (m_formerTabIndex >= 0 && m_formerTabIndex < count)
        m_tabWidget->setCurrentIndex(m_formerTabIndex);
}

void MainWindow::tabCurrentChanged(int index)
{
    if (m_sortingTabs)
        return;
    m_formerTabIndex = m_curTabIndex;
    m_curTabIndex = index;
    showCurrentTab();
}

void MainWindow::showCurrentTab()
{
    updateWindowTitle();
    QWidget *w = viewAt(m_tabWidget->currentIndex());
    if (w)
        w->setFocus();
    else if (m_tabWidget->count() == 0)
        // Not the next widget in the chain (the find box): the window itself then sees typed keys such as ":".
        m_tabWidget->setFocus();
    if (!isEditView(w)) {
        enableViewActions(false);
        action("action_BoxSelectionMode")->setChecked(false);
        statusBar()->clearMessage();
        showPlaceOf(w);
        // A page without a text has no type; blank, so that no view's record is attached on the way.
        const QSignalBlocker block(m_typeCombo);
        m_typeCombo->setCurrentIndex(-1);
        return;
    }
    auto *view = static_cast<EditView *>(w);
    enableViewActions(true);
    showMessage(ShownName::of(view->fullPath()), 3000);
    showPlaceOf(view);
    if (TypeSettings *ts = view->typeSettings()) {
        action("action_LineNumber")->setChecked(ts->flag(TypeSettings::Flag::LineNum));
        action("action_LineBreakWinWidth")->setChecked(ts->flag(TypeSettings::Flag::LineBreakWinWidth));
    }
    // Setting the boxes runs their slots with the view's own values, which changes nothing but the type record,
    // attached again.
    showTypeInBox(view->typeName());
    m_bomCheckBox->setChecked(view->hasBom());
    const int codecIndex = m_codecCombo->findText(QString::fromLatin1(view->codecName()), Qt::MatchFixedString);
    if (codecIndex >= 0)
        m_codecCombo->setCurrentIndex(codecIndex);
    if (Document *doc = view->document())
        m_newLineCodeCombo->setCurrentIndex(doc->newLineCode());
    if (!view->fullPath().isEmpty())
        QDir::setCurrent(QFileInfo(view->fullPath()).absolutePath());
}

void MainWindow::showTypeInBox(const QString &typeName)
{
    // Exact: selecting an item attaches that name's record to the view, and a name differing in case is another
    // record. A name the box lacks comes from the user's type map; selecting "Default" instead would turn the view.
    int index = m_typeCombo->findText(typeName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !typeName.isEmpty()) {
        m_typeCombo->addItem(typeName);
        m_typeCombo->setMaxVisibleItems(m_typeCombo->count());
        index = m_typeCombo->count() - 1;
    }
    // A blank box showed no type, so selecting the view's own turns nothing.
    const QSignalBlocker block(m_typeCombo->currentIndex() < 0 ? m_typeCombo : nullptr);
    m_typeCombo->setCurrentIndex(index >= 0 ? index : 0);
}

QWidget *MainWindow::statusView() const
{
    // The window's focus child, not the application's: a dialog over the window does not move the status bar.
    QWidget *page = m_tabWidget->currentWidget();
    QWidget *focus = focusWidget();
    if (isSplitter(page) && isEditView(focus) && focus->parentWidget() == page)
        return focus;
    return currentView();
}

void MainWindow::showPlaceOf(QWidget *w)
{
    m_placeView = w;
    // A message on another text than the one followed now is no longer about what is shown.
    if (m_textMessageDoc && (!isEditView(w) || static_cast<EditView *>(w)->document() != m_textMessageDoc))
        endTextMessage();
    if (!isEditView(w)) {
        m_curPosLabel->clear();
        m_charCodeLabel->clear();
        return;
    }
    auto *view = static_cast<EditView *>(w);
    action("action_BoxSelectionMode")->setChecked(view->isBoxSelectionMode());
    view->emitCursorPosChanged();
}

void MainWindow::setupFollowing()
{
    // The member as receiver: the focus and the tabs still change while the window's base classes tear down,
    // after its members are gone.
    connect(m_tabWidget, &TabWidget::currentChanged, &m_refreshWake, [this] { followCurrentView(); });
    connect(qApp, &QApplication::focusChanged, &m_refreshWake, [this] { followCurrentView(); });
}

void MainWindow::followCurrentView()
{
    // Sorting shows only its end result.
    if (m_sortingTabs)
        return;
    QWidget *w = statusView();
    if (w != m_placeView)
        showPlaceOf(w);
    docksFollowCurrentView();
}

void MainWindow::enableViewActions(bool on)
{
    static const char *const names[] = {
        "action_Save",         "action_SaveAs",         "action_Reload",         "action_ReloadAuto",
        "action_ReloadUTF8",   "action_ReloadUTF16LE",  "action_ReloadUTF16BE",  "action_ReloadSJIS",
        "action_ReloadEUC",    "action_CppH",           "action_Replace",        "action_TypeSettings",
    };
    for (const char *name : names) {
        // A command that is not built yet stays disabled.
        if (hasTriggeredSlot(QString::fromLatin1(name)))
            action(name)->setEnabled(on);
    }
}

void MainWindow::updateTabText(EditView *view)
{
    // A view not yet in a page has no tab (and every tab would be looked at to find that out).
    if (!view || !view->parentWidget())
        return;
    const int index = tabIndexOf(view->parentWidget());
    if (index < 0)
        return;
    const QString path = view->fullPath();
    // "&" is no mnemonic in a tab either.
    QString text = MenuText::asWritten(path.isEmpty() ? view->title() : QFileInfo(path).fileName());
    if (view->isModified())
        text += QStringLiteral(" *");
    // The tab bar lays out every tab when a text is set, even the same text.
    if (m_tabWidget->tabText(index) != text)
        m_tabWidget->setTabText(index, text);
    m_tabWidget->setTabToolTip(index, RichTextDocument::plainToolTip(ShownName::of(path)));
    // Wherever the tab takes a new name, the docks' headings take it too.
    docksFollowName();
}

void MainWindow::documentRenamed(const Document *doc)
{
    // The document's own tab: a look at every tab for each file a batch loads would grow with their square.
    if (QWidget *page = pageOf(doc))
        updateTabText(static_cast<EditView *>(paneOf(page)));
    EditView *view = currentEditView();
    if (view && view->document() == doc) {
        updateWindowTitle();
        showMessage(ShownName::of(view->fullPath()), 3000);
    }
}

void MainWindow::modifiedChanged()
{
    auto *view = qobject_cast<EditView *>(sender());
    if (view && isEditView(view))
        updateTabText(view);
}

void MainWindow::onBoxSelectionModeChanged(bool on)
{
    action("action_BoxSelectionMode")->setChecked(on);
}

// ---------------------------------------------------------------------------------------------------------------
// Documents menu and the tab menu

void MainWindow::fillDocMenu(QMenu *menu)
{
    // The entries are the menu's own, so clearing it deletes them.
    menu->clear();
    std::vector<EditView *> views;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *w = viewAt(i);
        if (isEditView(w))
            views.push_back(static_cast<EditView *>(w));
    }
    std::stable_sort(views.begin(), views.end(), documentLess);
    for (EditView *view : views) {
        const QString path = view->fullPath();
        auto *entry = new QAction(MenuText::asWritten(path.isEmpty() ? view->title() : path), menu);
        connect(entry, &QAction::triggered, this, [this, target = QPointer<EditView>(view)] {
            activateView(target);
        });
        menu->addAction(entry);
    }
}

void MainWindow::aboutToShowDocMenu()
{
    fillDocMenu(m_form.menu(QStringLiteral("menu_Documents")));
}

void MainWindow::activateView(EditView *view)
{
    if (!view)
        return;
    const int index = m_tabWidget->indexOf(view->parentWidget());
    if (index >= 0)
        m_tabWidget->setCurrentIndex(index);
}

void MainWindow::showTabMenu(const QPoint &pos)
{
    // The menu belongs to the tab bar: a right-click that a page left unhandled is not for it.
    if (!m_tabWidget->tabBar()->geometry().contains(pos))
        return;
    TabWidgetPopupMenu menu(this);
    connect(&menu, &TabWidgetPopupMenu::closeAll, this, &MainWindow::closeAllTabs);
    connect(&menu, &TabWidgetPopupMenu::sort, this, &MainWindow::sortTabs);
    connect(&menu, &TabWidgetPopupMenu::copyFileName, this, &MainWindow::copyTabFileName);
    connect(&menu, &TabWidgetPopupMenu::copyFullPath, this, &MainWindow::copyTabFullPath);
    fillDocMenu(menu.documentsMenu());
    menu.exec(m_tabWidget->mapToGlobal(pos));
}

void MainWindow::copyTabFullPath()
{
    EditView *view = currentEditView();
    if (view && !view->fullPath().isEmpty())
        QApplication::clipboard()->setText(view->fullPath());
}

void MainWindow::copyTabFileName()
{
    if (EditView *view = currentEditView())
        QApplication::clipboard()->setText(view->title());
}

void MainWindow::sortTabs()
{
    if (m_tabWidget->count() == 0)
        return;
    QWidget *current = m_tabWidget->currentWidget();
    std::vector<std::pair<QWidget *, EditView *>> pages;
    {
        // Taking tabs out makes others current for a moment; the window shows only the end result.
        const QScopedValueRollback<bool> guard(m_sortingTabs, true);
        for (int i = m_tabWidget->count() - 1; i >= 0; --i) {
            QWidget *w = viewAt(i);
            if (!isEditView(w))
                continue;
            pages.emplace_back(m_tabWidget->widget(i), static_cast<EditView *>(w));
            m_tabWidget->removeTab(i);
        }
        std::stable_sort(pages.begin(), pages.end(),
                         [](const auto &a, const auto &b) { return documentLess(a.second, b.second); });
        for (int k = 0; k < int(pages.size()); ++k) {
            EditView *view = pages[k].second;
            m_tabWidget->insertTab(k, pages[k].first, QString());
            // Text and tool tip from the document, so a modified one keeps its mark.
            updateTabText(view);
        }
        m_tabWidget->setCurrentWidget(current);
    }
    m_curTabIndex = m_tabWidget->currentIndex();
    showCurrentTab();
    docksFollowCurrentView();
}

void MainWindow::closeAllTabs()
{
    for (int i = m_tabWidget->count() - 1; i >= 0; --i) {
        if (i < m_tabWidget->count())
            tabCloseRequested(i);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Splitting

void MainWindow::splitWinodw(bool horizontal)
{
    QWidget *page = m_tabWidget->currentWidget();
    if (!isSplitter(page))
        return;
    auto *splitter = static_cast<QSplitter *>(page);
    const Qt::Orientation orientation = horizontal ? Qt::Horizontal : Qt::Vertical;
    if (splitter->count() == 1) {
        QWidget *first = splitter->widget(0);
        if (!isEditView(first))
            return;
        auto *firstView = static_cast<EditView *>(first);
        if (!firstView->document())
            return;
        EditView *view = createView(firstView->document(), firstView->typeSettings());
        // Both panes show the document alike: the new one takes the old one's line numbers and wrapping.
        view->setLineNumberVisible(firstView->isLineNumberVisible());
        splitter->addWidget(view);
        view->setLineBreakWinWidth(firstView->viewLineMgr()->lineBreak());
        view->updateScrollBar();
    } else if (splitter->count() == 2) {
        if (splitter->orientation() == orientation) {
            // The same command again unsplits: the second pane goes, whichever pane has the focus.
            delete splitter->widget(1);
            if (QWidget *remaining = splitter->widget(0))
                remaining->setFocus();
            return;
        }
    } else {
        return;
    }
    splitter->setOrientation(orientation);
    syncScrollBars();
}

namespace {
void couple(QScrollBar *a, QScrollBar *b, bool on)
{
    if (on) {
        // Unique, so that splitting, turning and toggling again never stack connections.
        QObject::connect(a, &QScrollBar::valueChanged, b, &QScrollBar::setValue, Qt::UniqueConnection);
        QObject::connect(b, &QScrollBar::valueChanged, a, &QScrollBar::setValue, Qt::UniqueConnection);
    } else {
        QObject::disconnect(a, &QScrollBar::valueChanged, b, &QScrollBar::setValue);
        QObject::disconnect(b, &QScrollBar::valueChanged, a, &QScrollBar::setValue);
    }
}
} // namespace

void MainWindow::syncScrollBars()
{
    const bool vert = m_globalSettings->flag(GlobalSettings::Flag::SyncVertScroll);
    const bool horz = m_globalSettings->flag(GlobalSettings::Flag::SyncHorzScroll);
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *page = m_tabWidget->widget(i);
        if (!isSplitter(page))
            continue;
        auto *splitter = static_cast<QSplitter *>(page);
        if (splitter->count() != 2)
            continue;
        auto *a = qobject_cast<EditView *>(splitter->widget(0));
        auto *b = qobject_cast<EditView *>(splitter->widget(1));
        if (!a || !b)
            continue;
        couple(a->verticalScrollBar(), b->verticalScrollBar(), vert);
        couple(a->horizontalScrollBar(), b->horizontalScrollBar(), horz);
    }
}

void MainWindow::splitterMoved()
{
    if (auto *splitter = qobject_cast<QSplitter *>(sender()))
        qDebug() << "pane sizes" << splitter->sizes();
}

void MainWindow::on_action_SplitVertical_triggered()
{
    splitWinodw(false);
}

void MainWindow::on_action_SplitHorizontal_triggered()
{
    splitWinodw(true);
}

void MainWindow::on_action_SyncVertScroll_triggered()
{
    m_globalSettings->setFlag(GlobalSettings::Flag::SyncVertScroll, action("action_SyncVertScroll")->isChecked());
    syncScrollBars();
}

void MainWindow::on_action_SyncHorzScroll_triggered()
{
    m_globalSettings->setFlag(GlobalSettings::Flag::SyncHorzScroll, action("action_SyncHorzScroll")->isChecked());
    syncScrollBars();
}

// ---------------------------------------------------------------------------------------------------------------
// Closing tabs

void MainWindow::deletePage(int index)
{
    QWidget *page = m_tabWidget->widget(index);
    if (!page)
        return;
    m_tabWidget->removeTab(index);
    delete page;
}

void MainWindow::tabCloseRequested(int index)
{
    QWidget *w = viewAt(index);
    if (!w)
        return;
    QWidget *page = m_tabWidget->widget(index);
    if (isStartPage(w)) {
        closeStartPage(index);
        return;
    }
    if (holdsGameView(index)) {
        abortGame(gameViewAt(index));
        return;
    }
    if (isEditView(w)) {
        auto *view = static_cast<EditView *>(w);
        if (!maybeSave(view))
            return;
        rememberLine(view);
        rememberMarks(view);
        if (m_testView && m_testView->parentWidget() == page)
            m_testView = nullptr;
        // Saving may have moved tabs; find the page again.
        deletePage(m_tabWidget->indexOf(page));
    }
}

void MainWindow::on_action_Close_triggered()
{
    tabCloseRequested(m_tabWidget->currentIndex());
}

void MainWindow::on_action_CloseAll_triggered()
{
    closeAllTabs();
}
