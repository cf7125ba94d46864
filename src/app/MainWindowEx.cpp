// The ex interpreter: one command line with its range, :s, :g and :v, the line commands, the file, tab and
// directory commands, the history of command lines, and the command tester's entry points.
#include "MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QShortcutEvent>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>

#include <algorithm>

#include "Buffer.h"
#include "DataDir.h"
#include "EditView.h"
#include "ExRangeParser.h"
#include "LineFlag.h"
#include "OutputLine.h"
#include "SearchAlgorithm.h"
#include "SearchFlag.h"
#include "SettingsStore.h"
#include "ShownName.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "TextSearch.h"
#include "TypeSettings.h"
#include "TypeSettingsManager.h"
#include "ViEngine.h"
#include "ViTestRunner.h"
#include "ViewLineMgr.h"

namespace {
const QString exHistoryKey = QStringLiteral("exCmdHist");
constexpr int ExErrorTimeout = 5000;

// Lines of the document as the ex addresses count them: an empty text still has its one line.
int exLastLine(const EditView *view)
{
    return std::max(1, view->lineCount());
}

// Triggers the watched action on a shortcut that is ambiguous only among its own keys.
class AmbiguousShortcutTrigger : public QObject
{
public:
    explicit AmbiguousShortcutTrigger(QAction *action)
        : QObject(action)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut || !static_cast<QShortcutEvent *>(event)->isAmbiguous())
            return false;
        auto *action = qobject_cast<QAction *>(watched);
        if (!action || !action->shortcuts().contains(static_cast<QShortcutEvent *>(event)->key()))
            return false;
        action->trigger();
        return true;
    }
};
} // namespace

void MainWindow::setupExCommand()
{
    // Which of the two a keyboard layout delivers for Ctrl and ':' depends on the layout.
    QAction *ex = action("action_ExCommand");
    QList<QKeySequence> keys = ex->shortcuts();
    const QKeySequence shifted(QStringLiteral("Ctrl+Shift+;"), QKeySequence::PortableText);
    if (!keys.contains(shifted))
        keys << shifted;
    ex->setShortcuts(keys);
    // Where the layout delivers both for one key press, the two keys of this one action are ambiguous to the
    // shortcut map, which then triggers nothing.
    ex->installEventFilter(new AmbiguousShortcutTrigger(ex));
}

void MainWindow::readExSettings()
{
    SettingsStore::use(m_store, [this](QSettings &s) { m_exCmdHist = s.value(exHistoryKey).toStringList(); });
    while (m_exCmdHist.size() > ExHistoryMax)
        m_exCmdHist.removeFirst();
    m_exHistIndex = int(m_exCmdHist.size());
}

void MainWindow::writeExSettings()
{
    SettingsStore::use(m_store, [this](QSettings &s) { s.setValue(exHistoryKey, m_exCmdHist); });
}

void MainWindow::addExHistory(const QString &cmd)
{
    m_exCmdHist.removeAll(cmd);
    m_exCmdHist.append(cmd);
    while (m_exCmdHist.size() > ExHistoryMax)
        m_exCmdHist.removeFirst();
    m_exHistIndex = -1;
}

void MainWindow::on_action_ExCommand_triggered()
{
    m_viEngine->m_cmdLineChar = u':';
    m_viEngine->setMode(ViEngine::CommandLine);
}

// ---------------------------------------------------------------------------------------------------------------
// One command line

void MainWindow::doExCommand(const QString &cmd)
{
    doExCommand(cmd, false);
}

void MainWindow::doExCommand(const QString &cmd, bool bGlobal)
{
    ViEngine *vi = m_viEngine;
    QPointer<EditView> view;
    if (bGlobal) {
        view = qobject_cast<EditView *>(vi->m_exView.data());
    } else {
        view = viTargetView();
        vi->m_exView = view.data();
    }
    ExRange &r = vi->m_exRange;
    QString rest = cmd;
    if (!bGlobal)
        addExHistory(cmd);
    // Whatever the line did or refused; "::" has read the selection before the line ran.
    const auto endVisual = qScopeGuard([this, &view, bGlobal] {
        if (!bGlobal)
            endVisualAfterExLine(view);
    });
    // Inside :g the current line is the marked one, and a command may still name lines relative to it.
    const int current = bGlobal ? r.current : (view ? view->cursorLine() + 1 : 0);
    r = ExRange{};
    if (view) {
        r.current = current;
        r.last = exLastLine(view);
    }
    if (!parseExRange(view ? view->buffer() : nullptr, r, rest)) {
        showMessage(tr("Range Syntax Error, or Out of range."), ExErrorTimeout);
        return;
    }
    const QString trimmed = rest.trimmed();
    if (trimmed.isEmpty()) {
        if (view && r.first != 0) {
            view->jumpToLine(r.second - 1, true);
            view->restartCaret();
            view->emitCursorPosChanged();
        }
        return;
    }
    if (trimmed.startsWith(QLatin1Char('!'))) {
        if (!refuseExCommand(QStringLiteral("!"), false, true))
            startShellProcess(trimmed.mid(1));
        return;
    }

    QString name;
    bool bang = false;
    QString arg;
    splitExCommand(rest, name, bang, arg);
    auto is = [&name](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (name == QLatin1String(n))
                return true;
        }
        return false;
    };
    auto execLines = [&](int id) {
        vi->m_cmd = id;
        if (view)
            view->execViCommand();
    };

    if (is({"s", "subst", "substitute"})) {
        vi->m_lastSubst = cmd;
        if (view)
            exSubstitute(view, arg);
    } else if (is({"d", "del", "delete"})) {
        execLines(ViCmd::ExDelete);
    } else if (is({"mo", "mov", "move"})) {
        vi->m_cmd = ViCmd::ExMove;
        exMoveCopy(view, arg);
    } else if (is({"co", "cop", "copy"})) {
        vi->m_cmd = ViCmd::ExCopy;
        exMoveCopy(view, arg);
    } else if (is({">"})) {
        execLines(ViCmd::ExIndent);
    } else if (is({"<"})) {
        execLines(ViCmd::ExUnindent);
    } else if (is({"p"})) {
        if (view)
            exPrint(view, false, bGlobal);
    } else if (is({"P"})) {
        if (view)
            exPrint(view, true, bGlobal);
    } else if (is({"g", "v"})) {
        if (!refuseExCommand(name, bGlobal, false) && view)
            exGlobal(view, arg, name == QLatin1String("v"));
    } else if (name == QLatin1String("type") && arg.startsWith(QLatin1Char('='))) {
        const int index = m_typeCombo->findText(arg.mid(1).trimmed(), Qt::MatchFixedString);
        if (index < 0) {
            showMessage(tr("illegal argument."), ExErrorTimeout);
        } else if (view) {
            setViewTypeSettings(view, m_typeSettingsManager->typeSettings(m_typeCombo->itemText(index)));
            if (view == currentEditView()) {
                const QSignalBlocker block(m_typeCombo);
                m_typeCombo->setCurrentIndex(index);
            }
        }
    } else if (name == QLatin1String("font") && arg.startsWith(QLatin1Char('='))) {
        const QString font = arg.mid(1).trimmed();
        if (view && !font.isEmpty()) {
            view->typeSettings()->setText(TypeSettings::Text::FontName, font);
            view->updateFont();
            view->updateView();
        }
    } else if (is({"e", "edit"})) {
        if (refuseExCommand(name, bGlobal, false))
            return;
        if (!bang) {
            openFile(arg, false);
        } else if (EditView *target = exFileView(view); target && arg.isEmpty()) {
            target->setModified(false);
            reloadRequested(target);
        }
    } else if (is({"w", "write"}) && arg.isEmpty() && exFileView(view)) {
        saveFile(exFileView(view));
    } else if (is({"wq", "writequit", "x", "exit"})) {
        if (refuseExCommand(name, bGlobal, false))
            return;
        if (!arg.isEmpty()) {
            showMessage(tr("illegal argument."), ExErrorTimeout);
            return;
        }
        EditView *target = exFileView(view);
        const int index = tabIndexOf(target);
        if (failClosingTestView(index, QLatin1Char(':') + cmd))
            return;
        if (target)
            saveFile(target);
        tabCloseRequested(index);
    } else if (is({"q", "quit"})) {
        if (refuseExCommand(name, bGlobal, false))
            return;
        if (!bang && !arg.isEmpty()) {
            showMessage(tr("illegal argument."), ExErrorTimeout);
            return;
        }
        EditView *target = exFileView(view);
        const int index = tabIndexOf(target);
        if (failClosingTestView(index, QLatin1Char(':') + cmd))
            return;
        if (bang && target)
            target->setModified(false);
        tabCloseRequested(index);
    } else if (is({"n", "ne", "next"})) {
        if (!refuseExCommand(name, bGlobal, false))
            on_action_NextTab_triggered();
    } else if (is({"pr", "prev"})) {
        if (!refuseExCommand(name, bGlobal, false))
            on_action_PrevTab_triggered();
    } else if (is({"cd"})) {
        if (refuseExCommand(name, false, true))
            return;
        if (QDir::setCurrent(arg))
            showCurrentDir();
        else
            showMessage(tr("%1 is not proper directory").arg(ShownName::of(arg)), ExErrorTimeout);
    } else if (is({"pwd"})) {
        showCurrentDir();
    } else if (is({"zc"})) {
        on_action_ZenCoding_triggered();
    } else if (is({"test"})) {
        if (!refuseExCommand(name, bGlobal, true))
            runViTest(arg.isEmpty() ? defaultViTestPath() : arg);
    } else {
        showMessage(tr("illegal command:") + name, ExErrorTimeout);
    }
}

void MainWindow::endVisualAfterExLine(EditView *view)
{
    const ViEngine *vi = m_viEngine;
    // On the command line the mode to come back to is the remembered one.
    const bool toCommandMode = vi->m_mode == ViEngine::Command
                               || (vi->m_mode == ViEngine::CommandLine && vi->m_prevMode == ViEngine::Command);
    if (view && toCommandMode && view->hasSelection())
        view->clearSelection();
}

bool MainWindow::refuseExCommand(const QString &name, bool inGlobal, bool inTest)
{
    if (inGlobal) {
        showMessage(tr("%1 cannot run inside g or v.").arg(name), ExErrorTimeout);
        return true;
    }
    if (inTest && m_viTestRunner) {
        showMessage(tr("%1 cannot run while a test script runs.").arg(name), ExErrorTimeout);
        return true;
    }
    return false;
}

int MainWindow::tabIndexOf(EditView *view) const
{
    if (view) {
        for (int i = 0; i < m_tabWidget->count(); ++i) {
            QWidget *page = m_tabWidget->widget(i);
            // A split page holds its views in (nested) splitters.
            if (page == view || page->isAncestorOf(view))
                return i;
        }
    }
    return m_tabWidget->currentIndex();
}

void MainWindow::closeTabOf(EditView *view)
{
    tabCloseRequested(tabIndexOf(view));
}

EditView *MainWindow::exFileView(EditView *target) const
{
    // A script's keys and line commands work on the Test view; its file commands on the tabs as the user sees
    // them, so that a file it opened can be saved and closed.
    return m_viTestRunner ? currentEditView() : target;
}

bool MainWindow::failClosingTestView(int tabIndex, const QString &cmd)
{
    if (!m_viTestRunner)
        return false;
    QWidget *page = tabIndex >= 0 ? m_tabWidget->widget(tabIndex) : nullptr;
    if (tabIndex >= 0 && !(m_testView && page && (page == m_testView || page->isAncestorOf(m_testView))))
        return false;
    // The run goes on: the line is a failure of the script.
    m_viTestRunner->failLine(tr("'%1' would close the Test view.").arg(cmd));
    return true;
}

QString MainWindow::defaultViTestPath()
{
    const QString name = QString::fromLatin1(DefaultViTestName);
    const QString found = DataDir::find(name);
    // Not found: the run reports the path beside the program that it could not open.
    return found.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + name : found;
}

void MainWindow::showCurrentDir()
{
    showMessage(ShownName::of(QDir::currentPath()), ExErrorTimeout);
}


// ---------------------------------------------------------------------------------------------------------------
// :s, :mo and :co, :p and :P

void MainWindow::exSubstitute(EditView *view, const QString &arg)
{
    QString pat;
    QString rep;
    QString opt;
    if (!splitSubstArgs(arg, pat, rep, opt)) {
        showMessage(tr("Syntax Error. usage: {range}s/pat/rep/opt"), ExErrorTimeout);
        return;
    }
    if (pat.isEmpty())
        pat = findString();
    const ExRange &r = m_viEngine->m_exRange;
    view->substitute(r.first - 1, r.second - 1, pat, rep, opt);
}

void MainWindow::exMoveCopy(EditView *view, const QString &arg)
{
    ExRange &r = m_viEngine->m_exRange;
    int dest = 0;
    switch (parseExDest(view ? view->buffer() : nullptr, r, arg, dest)) {
    case ExDestResult::SyntaxError:
        showMessage(tr("Syntax Error. usage: {range}mo[ve]{dest}"), ExErrorTimeout);
        return;
    case ExDestResult::OutOfRange:
        showMessage(tr("dest line-number is Out of Range."), ExErrorTimeout);
        return;
    case ExDestResult::Ok:
        break;
    }
    if (m_viEngine->m_cmd == ViCmd::ExMove && r.first <= dest && dest < r.second) {
        showMessage(tr("illegal linenumbers."), ExErrorTimeout);
        return;
    }
    r.dest = dest;
    if (view)
        view->execViCommand();
}

void MainWindow::exPrint(EditView *view, bool withPath, bool bGlobal)
{
    ViEngine *vi = m_viEngine;
    if (withPath && !(bGlobal && vi->m_exPathPrinted)) {
        const QString path = view->fullPath();
        // A heading as grep writes it: the name on one line, the file itself kept beside it for a jump.
        const QString heading = OutputLine::headingText(ShownName::of(path.isEmpty() ? view->title() : path));
        if (path.isEmpty())
            doOutput(heading + QLatin1Char('\n'));
        else
            doOutputWithHeadings(heading + QLatin1Char('\n'), {heading}, {QFile::encodeName(path)});
        vi->m_exPathPrinted = true;
    }
    const ExRange &r = vi->m_exRange;
    for (int line = r.first; line <= r.second; ++line) {
        QString text = view->lineText(line - 1);
        if (!text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
            text += QLatin1Char('\n');
        doOutput(withPath ? QStringLiteral(" %1: %2").arg(line).arg(text) : text);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// :g and :v

void MainWindow::exGlobal(EditView *view, const QString &arg, bool invert)
{
    QString pat;
    QString command;
    if (!splitGlobalArgs(arg, pat, command) || pat.isEmpty()) {
        showMessage(tr("Syntax Error. usage: g[lobal]/pat/command"), 0);
        return;
    }
    Buffer *b = view->buffer();
    bool tooComplex = false;
    if (!b->markMatchedLines(reinterpret_cast<const char16_t *>(pat.utf16()), int(pat.size()), &tooComplex)) {
        // Without its marks, :v would act on every line.
        TextSearch probe;
        probe.setup(pat, SearchFlag::RegExp, SearchAlgorithm::RegExp);
        QString why = EditView::searchErrorText(probe);
        if (why.isEmpty())
            why = tr("The regular expression is too complex: the search gave up.");
        showMessage(why, ExErrorTimeout);
        return;
    }
    ViEngine *vi = m_viEngine;
    const ExRange &r = vi->m_exRange;
    const int lines = b->lineCount();
    const int from = r.count > 0 ? r.first - 1 : 0;
    const int to = r.count > 0 ? std::min(r.second, lines) - 1 : lines - 1;
    // From here on exactly the lines to act on carry the mark.
    for (int i = 0; i < lines; ++i) {
        const bool marked = b->lineFlags(i) & Marked;
        if (i >= from && i <= to && marked != invert)
            b->setLineFlag(i, Marked);
        else if (marked)
            b->clearLineFlag(i, Marked);
    }

    vi->m_exPathPrinted = false;
    const QPointer<EditView> alive(view);
    const QPointer<Buffer> text(b);
    b->openUndoBlock();
    const bool hadBlock = vi->m_undoBlockOpened;
    vi->m_undoBlockOpened = true;
    // The view is laid out once afterwards, not after every line's edit.
    ViewLineMgr *layout = view->viewLineMgr();
    const bool wrapped = layout->lineBreak();
    if (wrapped)
        layout->setLineBreak(false);
    if (command == QLatin1String("d")) {
        view->deleteMarkedLines();
    } else {
        vi->m_inGlobalCmd = true;
        // An edit above the line being worked on can bring a marked line up to it.
        const auto watch = connect(b, &Buffer::onDeleted, this,
                                   [this](int dln, int) { m_globalEditLine = std::min(m_globalEditLine, dln); });
        // Each time the first line still marked: its mark goes, and the command runs on wherever it is now.
        int k = 0;
        while (alive && text && k < b->lineCount()) {
            if (!(b->lineFlags(k) & Marked)) {
                ++k;
                continue;
            }
            b->clearLineFlag(k, Marked);
            vi->m_exRange.current = k + 1;
            m_globalEditLine = k;
            doExCommand(command, true);
            k = std::min(k, m_globalEditLine);
        }
        disconnect(watch);
        vi->m_inGlobalCmd = false;
    }
    vi->m_undoBlockOpened = hadBlock;
    if (!text)
        return;
    b->closeUndoBlock();
    if (!alive)
        return;
    if (wrapped)
        layout->setLineBreak(true);
    view->textCursor()->updateViewLine();
    view->updateScrollBar();
    view->makeCursorVisible(false);
    view->updateView();
    view->updateOtherViews();
}

// ---------------------------------------------------------------------------------------------------------------
// The command tester

EditView *MainWindow::beginViTest(ViTestRunner *runner)
{
    EditView *view = testView();
    m_viTestRunner = runner;
    return view;
}

void MainWindow::endViTest()
{
    m_viTestRunner = nullptr;
    m_testView = nullptr;
}

void MainWindow::runViTest(const QString &fileName)
{
    ViTestRunner runner(this, m_viEngine, fileName);
    runner.setOutput([this](const QString &text) { doOutput(text); });
    runner.run();
}

void MainWindow::testViewCursorLeft()
{
    if (m_testView)
        m_testView->cursorLeft(false, false, false);
}
