// The find box with its incremental search and history, the search commands of the Search menu, the search
// options and algorithm, and the replace dialog's command.
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "EditView.h"
#include "FindLineEdit.h"
#include "GlobalSettings.h"
#include "IncrementalSearch.h"
#include "ReplaceDlg.h"
#include "SettingsStore.h"
#include "StringHistory.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "TextSearch.h"

namespace {
const QString findHistoryKey = QStringLiteral("findStringList");
const QString replaceHistoryKey = QStringLiteral("replaceStringList");
constexpr int FindHistoryLimit = 64;
constexpr int NotFoundTimeout = 3000;

// setSearchAlgorithm indexes this array by algorithm value, checking entry i only when i equals
// the chosen algorithm. Its order must therefore follow the SearchAlgorithm values from 0 up to
// BNDM, and it needs BNDM + 1 entries.
const char *const algorithmActions[] = {"action_StdSearch", "action_QuickSearch", "action_ShiftAnd",
                                        "action_Tessolin", "action_BNDM"};
} // namespace

void MainWindow::setupFindBox()
{
    // The combo's own line edit is replaced by a FindLineEdit, whose escPressed and focusIn
    // signals are connected below.
    m_findCombo = new QComboBox(this);
    m_findCombo->setObjectName(QStringLiteral("findCombo"));
    m_findCombo->setEditable(true);
    m_findLineEdit = new FindLineEdit(m_findCombo);
    m_findLineEdit->setObjectName(QStringLiteral("findLineEdit"));
    m_findCombo->setLineEdit(m_findLineEdit);
    QFont font = m_findLineEdit->font();
    font.setPointSize(10);
    font.setFamilies({QStringLiteral("メイリオ")});
    m_findLineEdit->setFont(font);
    m_findCombo->setFont(font);
    m_findCombo->setFixedWidth(160);
    // With no completer, typed text is never completed from the history items, so each key
    // searches exactly what was typed.
    m_findCombo->setCompleter(nullptr);
    m_findCombo->setInsertPolicy(QComboBox::InsertAtTop);
    QToolBar *bar = m_form.toolBar(QStringLiteral("searchToolBar"));
    // The box is put into the search tool bar just before the FindForward button.
    bar->insertWidget(action("action_FindForward"), m_findCombo);
    loadFindStringList();

    // Return runs doFindString, every edit runs an incremental search, Esc goes back to the view,
    // and focus-in remembers the view and cursor for Esc.
    connect(m_findLineEdit, &QLineEdit::returnPressed, this, &MainWindow::doFindString);
    connect(m_findCombo, &QComboBox::editTextChanged, this,
            qOverload<const QString &>(&MainWindow::findStringChanged));
    connect(m_findLineEdit, &FindLineEdit::escPressed, this, &MainWindow::onEscFindLineEdit);
    connect(m_findLineEdit, &FindLineEdit::focusIn, this, &MainWindow::onFocusInFindLineEdit);

    m_incrementalSearch = new IncrementalSearch(this);
    connect(m_incrementalSearch, &IncrementalSearch::finished, this, &MainWindow::onIncrementalSearchFinished);

    // A split tab's panes share the focus with the find box; searches go to the pane the user worked in last.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Only edit views of this window are remembered. searchView later accepts the remembered
        // view only while it is a pane of the current page.
        if (isEditView(now) && now->window() == this)
            m_lastWorkedView = static_cast<EditView *>(now);
    });
}

void MainWindow::readSearchSettings()
{
    // Tessolin is used when no algorithm is stored; setSearchAlgorithm also maps out-of-range
    // values to it.
    int algorithm = SearchAlgorithm::Tessolin;
    SettingsStore::use(m_store, [&](QSettings &s) {
        algorithm = s.value(QStringLiteral("searchAlgorithm"), SearchAlgorithm::Tessolin).toInt();
    });
    setSearchAlgorithm(algorithm);
    // The check marks mirror the global flags. The algorithm comes from m_store, but these flags
    // come from m_globalSettings.
    action("action_IgnoreCase")->setChecked(m_globalSettings->flag(GlobalSettings::Flag::IgnoreCase));
    action("action_WholeWordOnly")->setChecked(m_globalSettings->flag(GlobalSettings::Flag::MatchWholeWordOnly));
    action("action_RegExp")->setChecked(m_globalSettings->flag(GlobalSettings::Flag::RegExp));
    action("action_LoopSearch")->setChecked(m_globalSettings->flag(GlobalSettings::Flag::LoopSearch));
}

void MainWindow::writeSearchSettings()
{
    // Only the algorithm is written here; the option flags live in m_globalSettings.
    SettingsStore::use(m_store,
                       [this](QSettings &s) { s.setValue(QStringLiteral("searchAlgorithm"), m_searchAlgorithm); });
}

EditView *MainWindow::searchView() const
{
    // Example: a split page has panes A and B, and the user typed in B, then clicked the find box.
    // No pane has the focus, so currentEditView would give A. B was remembered and its parent is
    // the current page, so B is searched.
    QWidget *page = m_tabWidget->currentWidget();
    if (m_lastWorkedView && page && m_lastWorkedView->parentWidget() == page)
        return m_lastWorkedView;
    return currentEditView();
}

// ---------------------------------------------------------------------------------------------------------------
// The find box

void MainWindow::loadFindStringList()
{
    // clear and addItems change the edit text and emit editTextChanged. The guard makes
    // findStringChanged return at once. The rollback restores the previous value, so an outer
    // guard survives.
    QScopedValueRollback guard(m_findGuard, true);
    m_findCombo->clear();
    m_findCombo->addItems(StringHistory::read(m_store, findHistoryKey));
}

void MainWindow::setFindString(const QString &text)
{
    // An empty text is never recorded: it would empty the find box.
    if (!text.isEmpty())
        StringHistory::add(m_store, findHistoryKey, text, FindHistoryLimit);
    // Reloads so the box lists the updated history; m_findString is set even for empty text.
    loadFindStringList();
    m_findString = text;
}

void MainWindow::setFindBoxText(const QString &text, bool search)
{
    // The guard is kept if it is already held, and it is set when search is false. With search
    // true and no outer guard, setText runs an incremental search as typing would.
    QScopedValueRollback guard(m_findGuard, m_findGuard || !search);
    m_findLineEdit->setText(text);
}

void MainWindow::onFocusInFindLineEdit()
{
    // Typing sets m_typedSearch again. Until then, Return searches once instead of just handing
    // the focus back. The view and cursor saved here are what Esc restores.
    m_typedSearch = false;
    m_findView = searchView();
    m_findViewPos = m_findView ? m_findView->cursorPosition() : 0;
}

void MainWindow::onEscFindLineEdit()
{
    // The pending search is stopped before the focus moves, so it cannot move the cursor
    // afterwards.
    m_incrementalSearch->cancel();
    EditView *view = searchView();
    QWidget *w = view ? view : currentView();
    if (!w)
        return;
    w->setFocus();
    // Only the view that the box was entered from gets its old cursor back, which undoes the moves
    // of the incremental search; a position saved for another view would be meaningless.
    if (view && view == m_findView) {
        TextCursor *cursor = view->textCursor();
        cursor->clearSelection();
        cursor->setPosition(m_findViewPos);
        view->makeCursorVisible();
        view->restartCaret();
        view->updateView();
    }
}

void MainWindow::findStringChanged(const QString &text)
{
    // This returns for text set while the guard is held: history reloads, setFindBoxText without
    // search, and changes made during this call or doFindString.
    if (m_findGuard)
        return;
    QScopedValueRollback guard(m_findGuard, true);
    m_incrementalSearch->cancel();
    // The message of the text before this key is stale now, whatever this one finds and however long it takes.
    clearFindBoxMessage();
    EditView *view = searchView();
    // With empty text, the previous search is cancelled and nothing new starts, but the change
    // still counts as typed.
    if (view && !text.isEmpty()) {
        // The view's own option flags, with RegExp added from the global setting.
        int flags = view->searchOptionFlags();
        if (m_globalSettings->flag(GlobalSettings::Flag::RegExp))
            flags |= SearchFlag::RegExp;
        m_findString = text;
        m_incrementalSearch->start(view, text, flags, view->loopSearch());
    }
    m_typedSearch = true;
}

void MainWindow::findStringChanged(int)
{
    // Forwards an index-carrying signal to the text overload, using the combo's current text.
    findStringChanged(m_findCombo->currentText());
}

void MainWindow::onIncrementalSearchFinished(bool found, const QString &message)
{
    // A found match shows nothing; a miss is shown for NotFoundTimeout and remembered so that it
    // can be removed later.
    clearFindBoxMessage();
    if (found)
        return;
    showMessage(message, NotFoundTimeout);
    m_findBoxMessage = message;
}

void MainWindow::clearFindBoxMessage()
{
    // The status bar is cleared only while it still shows this box's message; a message another
    // command has shown since is left alone.
    if (!m_findBoxMessage.isEmpty() && statusBar()->currentMessage() == m_findBoxMessage)
        statusBar()->clearMessage();
    m_findBoxMessage.clear();
}

void MainWindow::doFindString()
{
    // Held for the whole call, so the history reload in setFindString does not start an
    // incremental search.
    QScopedValueRollback guard(m_findGuard, true);
    statusBar()->clearMessage();
    EditView *view = searchView();
    // After typing, the incremental search has already reached the match, so Return only hands the
    // focus back to the view.
    if (m_typedSearch) {
        if (view)
            view->setFocus();
        return;
    }
    const QString text = m_findLineEdit->text();
    if (!view || text.isEmpty())
        return;
    m_incrementalSearch->cancel();
    m_findString = text;
    if (!view->findForward(text, view->searchOptionFlags(), view->loopSearch(), true, false))
        showMessage(view->notFoundMessage(text), NotFoundTimeout);
    // The text enters the history whether it was found or not.
    setFindString(text);
    view->setFocus();
}

// ---------------------------------------------------------------------------------------------------------------
// Search commands

void MainWindow::on_action_Search_triggered()
{
    EditView *view = searchView();
    if (!view)
        return;
    // Searching finds the selection itself, so the box starts at it.
    if (view->isOneLineSelection())
        m_findLineEdit->setText(view->selectedText());
    // Selecting everything lets the next key replace the text.
    m_findLineEdit->selectAll();
    m_findLineEdit->setFocus();
}

void MainWindow::repeatFind(bool forward)
{
    statusBar()->clearMessage();
    EditView *view = searchView();
    // Uses the box's current text rather than m_findString.
    const QString text = m_findLineEdit->text();
    if (!view || text.isEmpty())
        return;
    // Stops a pending incremental search so that it cannot move the cursor after this command.
    m_incrementalSearch->cancel();
    if (forward)
        view->findForwardCmd(text, false);
    else
        view->findBackwardCmd(text, false);
}

void MainWindow::on_action_FindForward_triggered()
{
    repeatFind(true);
}

void MainWindow::on_action_FindBackward_triggered()
{
    repeatFind(false);
}

void MainWindow::searchCurWord(bool wholeWordOnly)
{
    // The flag and its check mark change even when there is no view to search.
    m_globalSettings->setFlag(GlobalSettings::Flag::MatchWholeWordOnly, wholeWordOnly);
    action("action_WholeWordOnly")->setChecked(wholeWordOnly);
    EditView *view = searchView();
    if (!view)
        return;
    m_incrementalSearch->cancel();
    // The view reports the text it searched for by textSearched, whatever it found; that puts it into the box.
    view->searchCurWord();
}

void MainWindow::on_action_SearchCurWord_triggered()
{
    searchCurWord(false);
}

void MainWindow::on_action_SearchCurWholeWordOnly_triggered()
{
    searchCurWord(true);
}

void MainWindow::on_action_ClearMatchedBG_triggered()
{
    // Clears the match highlighting; only the search view is repainted here.
    m_textSearch->clear();
    if (EditView *view = searchView())
        view->updateView();
}

void MainWindow::on_action_RedoReplace_triggered()
{
    // This command works only when an edit view has the focus. It replaces the first entry of the
    // find history with the first entry of the replace history over the whole view, and does
    // nothing if either list is empty.
    EditView *view = focusedEditView();
    if (!view)
        return;
    const QStringList finds = StringHistory::read(m_store, findHistoryKey);
    const QStringList replaces = StringHistory::read(m_store, replaceHistoryKey);
    if (finds.isEmpty() || replaces.isEmpty())
        return;
    view->replaceAll(finds.first(), replaces.first(), view->searchOptionFlags(), true);
}

void MainWindow::on_action_Replace_triggered()
{
    EditView *view = searchView();
    if (!view)
        return;
    m_incrementalSearch->cancel();
    if (m_findLineEdit->hasFocus())
        view->setFocus();
    ReplaceDlg dlg(view, m_globalSettings.get(), this, m_store);
    if (view->isOneLineSelection())
        dlg.setFindText(view->selectedText());
    else if (view->hasSelection())
        dlg.setSelectedDoc(true);
    dlg.setIgnoreCase(m_globalSettings->flag(GlobalSettings::Flag::IgnoreCase));
    dlg.setWholeWordOnly(m_globalSettings->flag(GlobalSettings::Flag::MatchWholeWordOnly));
    dlg.setRegExp(m_globalSettings->flag(GlobalSettings::Flag::RegExp));
    dlg.setLoopSearch(m_globalSettings->flag(GlobalSettings::Flag::LoopSearch));
    // While the dialog is open, its find text goes to the history and its option changes go to the
    // flags live. Loop search has no such signal; after exec, all four states are copied back.
    connect(&dlg, &ReplaceDlg::findStringChanged, this, &MainWindow::setFindString);
    connect(&dlg, &ReplaceDlg::ignoreCaseChanged, this, &MainWindow::ignoreCaseChanged);
    connect(&dlg, &ReplaceDlg::wholeWordOnlyChanged, this, &MainWindow::wholeWordOnlyChanged);
    connect(&dlg, &ReplaceDlg::regExpChanged, this, &MainWindow::regExpChanged);
    dlg.exec();
    m_globalSettings->setFlag(GlobalSettings::Flag::IgnoreCase, dlg.ignoreCase());
    m_globalSettings->setFlag(GlobalSettings::Flag::MatchWholeWordOnly, dlg.wholeWordOnly());
    m_globalSettings->setFlag(GlobalSettings::Flag::RegExp, dlg.regExp());
    m_globalSettings->setFlag(GlobalSettings::Flag::LoopSearch, dlg.loopSearch());
    action("action_IgnoreCase")->setChecked(dlg.ignoreCase());
    action("action_WholeWordOnly")->setChecked(dlg.wholeWordOnly());
    action("action_RegExp")->setChecked(dlg.regExp());
    action("action_LoopSearch")->setChecked(dlg.loopSearch());
}

// ---------------------------------------------------------------------------------------------------------------
// Options and algorithm

void MainWindow::setSearchFlag(int flag, const char *actionName, bool on)
{
    // Sets the global flag and its check mark together. The menu handlers pass the action's new
    // check state; the dialog handlers pass the dialog's value.
    m_globalSettings->setFlag(flag, on);
    action(actionName)->setChecked(on);
}

void MainWindow::on_action_IgnoreCase_triggered()
{
    setSearchFlag(GlobalSettings::Flag::IgnoreCase, "action_IgnoreCase", action("action_IgnoreCase")->isChecked());
}

void MainWindow::on_action_WholeWordOnly_triggered()
{
    setSearchFlag(GlobalSettings::Flag::MatchWholeWordOnly, "action_WholeWordOnly",
                  action("action_WholeWordOnly")->isChecked());
}

void MainWindow::on_action_RegExp_triggered()
{
    setSearchFlag(GlobalSettings::Flag::RegExp, "action_RegExp", action("action_RegExp")->isChecked());
}

void MainWindow::on_action_LoopSearch_triggered()
{
    setSearchFlag(GlobalSettings::Flag::LoopSearch, "action_LoopSearch", action("action_LoopSearch")->isChecked());
}

void MainWindow::ignoreCaseChanged(bool on)
{
    setSearchFlag(GlobalSettings::Flag::IgnoreCase, "action_IgnoreCase", on);
}

void MainWindow::wholeWordOnlyChanged(bool on)
{
    setSearchFlag(GlobalSettings::Flag::MatchWholeWordOnly, "action_WholeWordOnly", on);
}

void MainWindow::regExpChanged(bool on)
{
    setSearchFlag(GlobalSettings::Flag::RegExp, "action_RegExp", on);
}

void MainWindow::setSearchAlgorithm(int algorithm)
{
    // Example: a stored value of 7 falls back to Tessolin. This also keeps the loop's index into
    // algorithmActions within range.
    if (algorithm < SearchAlgorithm::StdSearch || algorithm > SearchAlgorithm::BNDM)
        algorithm = SearchAlgorithm::Tessolin;
    m_searchAlgorithm = algorithm;
    for (int i = 0; i <= SearchAlgorithm::BNDM; ++i)
        action(algorithmActions[i])->setChecked(i == algorithm);
}

int MainWindow::effectiveSearchAlgorithm() const
{
    // RegExp overrides the chosen algorithm without changing m_searchAlgorithm, so turning it off
    // brings that choice back.
    return m_globalSettings->flag(GlobalSettings::Flag::RegExp) ? int(SearchAlgorithm::RegExp) : m_searchAlgorithm;
}

void MainWindow::on_action_StdSearch_triggered()
{
    setSearchAlgorithm(SearchAlgorithm::StdSearch);
}

void MainWindow::on_action_QuickSearch_triggered()
{
    setSearchAlgorithm(SearchAlgorithm::QuickSearch);
}

void MainWindow::on_action_ShiftAnd_triggered()
{
    setSearchAlgorithm(SearchAlgorithm::ShiftAnd);
}

void MainWindow::on_action_Tessolin_triggered()
{
    setSearchAlgorithm(SearchAlgorithm::Tessolin);
}

void MainWindow::on_action_BNDM_triggered()
{
    setSearchAlgorithm(SearchAlgorithm::BNDM);
}
