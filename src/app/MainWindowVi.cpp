// vi emulation in the window: the vi key parser's signals, its modes (input method, shortcut sets, mode label),
// and the command line that '/', '?' and ':' open.
#include "MainWindow.h"

#include <QAction>
#include <QSplitter>
#include <QStatusBar>

#include "CommandLine.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "InputMethodControl.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "ViEngine.h"

void MainWindow::connectViEngine()
{
    connect(m_viEngine, &ViEngine::modeChanged, this, &MainWindow::viModeChanged);
    connect(m_viEngine, &ViEngine::insertText, this, &MainWindow::insertText);
    connect(m_viEngine, &ViEngine::replaceText, this, &MainWindow::replaceText);
    connect(m_viEngine, &ViEngine::cmdFixed, this, &MainWindow::viCmdFixed);
    connect(m_viEngine, &ViEngine::clearSelection, this, &MainWindow::clearSelection);
    connect(m_viEngine, &ViEngine::doExCommand, this, qOverload<const QString &>(&MainWindow::doExCommand));
    connect(m_viEngine, &ViEngine::visualEnds, this, [this] {
        if (EditView *view = viTargetView())
            view->endVisualSelection();
    });
    // Queued: Esc, which refuses the repetitions of an insertion, goes on to show the current folder.
    connect(
        m_viEngine, &ViEngine::countTooLarge, this, [this] { showMessage(ViEngine::countTooLargeText(), 3000); },
        Qt::QueuedConnection);
    m_inputMethod = InputMethodControl::create();
}

void MainWindow::setInputMethodControl(std::unique_ptr<InputMethodControl> control)
{
    m_inputMethod = std::move(control);
}

EditView *MainWindow::viTargetView() const
{
    // The command tester's view takes the commands while a test runs.
    if (m_viTestRunner && m_testView)
        return m_testView;
    QWidget *w = currentView();
    return isEditView(w) ? static_cast<EditView *>(w) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// ViewHost

int MainWindow::viMode() const
{
    return m_viEngine->m_mode;
}

void MainWindow::resetViVisualMode()
{
    m_viEngine->m_visualMode = 0;
}

void MainWindow::setCurrentRegister(const QString &text, bool lineWise)
{
    m_viEngine->setRegister(text, lineWise);
}

bool MainWindow::viProcessKeys(const QString &text, bool hasSelection)
{
    // Keys typed into a view while the command line is open belong to the line: as keys of the parser they
    // would run at once as an ex command.
    if (m_viEngine->m_mode == ViEngine::CommandLine && m_cmdLineEdit && m_cmdLineEdit->isVisible()) {
        m_cmdLineEdit->insert(text);
        m_cmdLineEdit->setFocus();
        return true;
    }
    m_viEngine->processKeys(text, hasSelection);
    return true;
}

void MainWindow::viProcessKey(int key)
{
    m_viEngine->processKey(ushort(key), false);
}

void MainWindow::viBackSpaceInsertedText()
{
    m_viEngine->backSpaceInsertedText();
}

void MainWindow::viStopInsertedTextRecording()
{
    m_viEngine->m_recording = false;
    // In command mode the key or click is a command of its own that takes no count, register or operator: one
    // typed before it goes, as before a menu command.
    if (m_viEngine->m_mode == ViEngine::Command)
        m_viEngine->resetCommand(true);
}

bool MainWindow::viUndoBlockOpened() const
{
    return m_viEngine->m_undoBlockOpened;
}

QString MainWindow::viInsertedText() const
{
    return m_viEngine->insertedText();
}

void MainWindow::viChopInsertedText(const QString &text)
{
    m_viEngine->chopInsertedText(text);
}

void MainWindow::viAppendInsertedText(const QString &text)
{
    if (!m_viEngine->m_recording)
        return;
    m_viEngine->appendInsertedText(text);
    qCDebug(lcVi) << "ViEngine::m_insertedText = " << m_viEngine->m_insertedText;
}

bool MainWindow::viRedoing() const
{
    return m_viEngine->m_redoing;
}

// ---------------------------------------------------------------------------------------------------------------
// The parser's signals

void MainWindow::insertText(const QString &text)
{
    if (EditView *view = viTargetView())
        view->insertText(text);
}

void MainWindow::replaceText(const QString &text)
{
    if (EditView *view = viTargetView())
        view->replaceText(text);
}

void MainWindow::clearSelection()
{
    if (EditView *view = viTargetView())
        view->clearSelection();
}

void MainWindow::viCmdFixed()
{
    switch (m_viEngine->m_cmd) {
    case ViCmd::SaveAllAndClose:
        if (failClosingTestView(-1, QStringLiteral("ZZ")))
            return;
        on_action_SaveAll_triggered();
        close();
        return;
    case ViCmd::ReplayRegister:
        if (!m_viEngine->replayRegister())
            showMessage(tr("The register replays itself too deeply; the replay stopped."), 5000);
        return;
    default:
        if (EditView *view = viTargetView())
            view->execViCommand();
        return;
    }
}

void MainWindow::setInputMethodOpen(bool open)
{
    if (!m_inputMethod)
        return;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        auto *splitter = qobject_cast<QSplitter *>(m_tabWidget->widget(i));
        if (!splitter || !isSplitter(splitter))
            continue;
        for (int k = 0; k < splitter->count(); ++k) {
            if (isEditView(splitter->widget(k)))
                m_inputMethod->setOpen(splitter->widget(k), open);
        }
    }
}

void MainWindow::viModeChanged()
{
    const int mode = m_viEngine->m_mode;
    // A command line left behind by keys replayed through it closes with its mode.
    if (mode != ViEngine::CommandLine)
        closeCmdLineEdit();
    switch (mode) {
    case ViEngine::Command: {
        setInputMethodOpen(false);
        applyViShortcuts();
        const int prev = m_viEngine->m_prevMode;
        if (prev == ViEngine::Insert || prev == ViEngine::Replace) {
            if (EditView *view = viTargetView())
                view->moveCursor(MoveOp::Left, 1, true);
        }
        break;
    }
    case ViEngine::Insert:
    case ViEngine::Replace:
        applyNormalShortcuts();
        setInputMethodOpen(true);
        break;
    case ViEngine::CommandLine:
        openCmdLineEdit(QChar(m_viEngine->m_cmdLineChar));
        break;
    default:
        break;
    }
    updateModeLabel();
}

void MainWindow::on_action_viCommand_triggered()
{
    const bool on = action("action_viCommand")->isChecked();
    m_globalSettings->setFlag(GlobalSettings::Flag::viCommand, on);
    m_globalSettings->write();
    // Turned on, typing goes on in vi's insert mode. Turned off, command mode would go on taking typed keys as
    // commands with nothing left to leave it: the parser drops what it holds and inserts again.
    if (!on && m_viEngine->m_mode == ViEngine::Command) {
        m_viEngine->resetCommand(true);
        m_viEngine->m_visualMode = 0;
        m_viEngine->setMode(ViEngine::Insert);
    }
}
