// The output pane and the "Output" view, the tool process with external commands and ctags, and opening the file
// that an output line names.
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QSplitter>
#include <QTabBar>
#include <QTextCursor>

#include <algorithm>

#include "Buffer.h"
#include "DialogRunner.h"
#include "EditView.h"
#include "ExtCommandDlg.h"
#include "GlobalSettings.h"
#include "HeadingPaths.h"
#include "OutputTail.h"
#include "OutputView.h"
#include "ShownName.h"
#include "StringHistory.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "ToolProcess.h"
#include "WindowActivation.h"

namespace {
const QString outputTitle = QStringLiteral("Output");
constexpr int maxExtCommands = 32;

// Text appended at the end of a view, as one edit.
void appendToView(EditView *view, const QString &text)
{
    Buffer *buffer = view->buffer();
    // Room well ahead: growing the store copies the whole text, which a long list of results would otherwise
    // do again and again while the window waits. Pages not written are never touched.
    const int64_t need = buffer->size() + text.size();
    if (buffer->store().endReserve() < text.size())
        buffer->reserve(std::max<int64_t>(need * 4, int64_t(1) << 24));
    const int end = view->textLength();
    const int firstLine = view->positionToLine(end);
    view->insertTextAt(end, text);
    // Only the lines written now lose their flags: clearing all of them on every piece of a long output would
    // make writing it quadratic.
    for (int line = firstLine; line < buffer->lineCount(); ++line)
        buffer->setLineFlagWord(line, 0);
    view->invalidateLineStates();
}

// The view keeps the newest part of its output (see OutputTail).
void keepTail(EditView *view, OutputTail &tail)
{
    Buffer *buffer = view->buffer();
    OutputTail::Text text;
    text.size = buffer->size();
    text.lines = buffer->lineCount();
    text.lineStart = [buffer](int line) { return qsizetype(buffer->lineStartPosition(line)); };
    text.lineOf = [buffer](qsizetype pos) { return buffer->positionToLine(pos); };
    text.firstLine = [buffer] { return getLineContent(*buffer, 0); };
    const std::optional<OutputTail::Trim> trim = tail.trim(text);
    if (!trim)
        return;
    view->deleteTextAt(int(trim->from), int(trim->to - trim->from));
    if (trim->noticeLength > 0)
        view->deleteTextAt(0, int(trim->noticeLength));
    view->insertTextAt(0, trim->notice + QLatin1Char('\n'));
    buffer->setLineFlagWord(0, 0);
    // Undo would bring back what was cut, and keep it in memory meanwhile.
    buffer->clearUndo();
    view->invalidateLineStates();
}
} // namespace

void MainWindow::setupOutputDock()
{
    m_outputDock = new QDockWidget(tr("Output"), this);
    m_outputDock->setObjectName(outputTitle);
    m_outputDock->setAllowedAreas(Qt::AllDockWidgetAreas);
    m_outputView = new OutputView(m_outputDock);
    m_outputView->setObjectName(QStringLiteral("outputView"));
    m_outputView->setTabStopDistance(4);
    m_outputView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_outputDock->setWidget(m_outputView);
    addDockWidget(Qt::RightDockWidgetArea, m_outputDock);
    connect(m_outputDock, &QDockWidget::visibilityChanged, this, &MainWindow::onOutputVisibleChanged);
    connect(m_outputView, &OutputView::jump, this, qOverload<int>(&MainWindow::jumpToLine));
    connect(m_outputView, &OutputView::tagJump, this, &MainWindow::tagJump);
    connect(m_outputView, &OutputView::tagsJump, this, &MainWindow::tagsJump);
    connect(m_outputView, &OutputView::escPressed, this, &MainWindow::setFocusCurView, Qt::QueuedConnection);
    // The pane's text is no place for the next key after a box: it would edit the output.
    connect(m_outputView, &OutputView::jumpRefused, this, &MainWindow::setFocusCurView);

    m_toolProcess = new ToolProcess(this);
    connect(m_toolProcess, &ToolProcess::output, this, &MainWindow::onToolOutput);
    connect(m_toolProcess, &ToolProcess::finished, this, &MainWindow::onToolFinished);
    connect(m_toolProcess, &ToolProcess::message, this, [this](const QString &text) { showMessage(text, 5000); });
}

void MainWindow::setOutputFont()
{
    QFont font(m_globalSettings->text(GlobalSettings::Text::OutputFontName),
               m_globalSettings->clampedNumber(GlobalSettings::Number::OutputFontSize));
    m_outputView->setFont(font);
}

// ---------------------------------------------------------------------------------------------------------------
// Output

void MainWindow::doOutput(const QString &text)
{
    doOutputWithHeadings(text, {}, {});
}

void MainWindow::doOutputWithHeadings(const QString &text, const QStringList &headings, const QByteArrayList &paths)
{
    if (!m_globalSettings->flag(GlobalSettings::Flag::grepView)) {
        doOutputToBar(text, headings, paths);
        return;
    }
    EditView *view = outputEditView();
    // The view follows its output, as a terminal does.
    view->textCursor()->setPosition(view->textLength());
    const int firstLine = view->lineCount() - 1;
    appendToView(view, text);
    if (!headings.isEmpty())
        view->headingPaths()->addShown(firstLine, headings, paths);
    keepTail(view, m_outputViewTail);
    view->textCursor()->setPosition(view->textLength());
    view->makeCursorVisible();
    view->setModified(false);
}

void MainWindow::doOutputToBar(const QString &text, const QStringList &headings, const QByteArrayList &paths)
{
    if (m_outputDock->isHidden())
        m_outputDock->show();
    raiseDockTab(outputTitle, true);
    m_outputView->appendOutput(text, headings, paths);
}

void MainWindow::doOutputToGrepView(const QString &text, const QStringList &headings, const QByteArrayList &paths)
{
    // The tab may have been closed while the search went on.
    if (!m_grepTabView)
        return;
    const int firstLine = m_grepTabView->lineCount() - 1;
    appendToView(m_grepTabView, text);
    if (!headings.isEmpty())
        m_grepTabView->headingPaths()->addShown(firstLine, headings, paths);
    // Results are no work of the user's: closing the tab asks nothing.
    m_grepTabView->setModified(false);
}

EditView *MainWindow::outputEditView()
{
    if (m_outputEditView)
        return m_outputEditView;
    QWidget *current = currentView();
    m_lastView = isEditView(current) ? static_cast<EditView *>(current) : nullptr;
    EditView *view = createView();
    addView(view, outputTitle);
    view->m_outputView = true;
    connect(view, &EditView::outputViewClosed, this, &MainWindow::outputViewClosed);
    connect(view, &EditView::escPressed, this, &MainWindow::setFocusLastView);
    m_outputEditView = view;
    return view;
}

void MainWindow::outputViewClosed()
{
    m_outputEditView = nullptr;
}

void MainWindow::setFocusLastView()
{
    if (!m_lastView)
        return;
    const int index = m_tabWidget->indexOf(m_lastView->parentWidget());
    if (index >= 0)
        m_tabWidget->setCurrentIndex(index);
    m_lastView->setFocus();
}

void MainWindow::onOutputVisibleChanged(bool visible)
{
    Q_UNUSED(visible);
    // Whether the dock is there, not whether its tab is in front: behind the Outline tab it is still shown, and
    // the switch is what the next start restores.
    action("action_Output")->setChecked(!m_outputDock->isHidden());
}

void MainWindow::raiseDockTab(const QString &title, bool everyBar)
{
    for (QTabBar *bar : findChildren<QTabBar *>()) {
        // The document tabs are no dock tabs, whatever their titles.
        if (m_tabWidget->isAncestorOf(bar))
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) == title) {
                bar->setCurrentIndex(i);
                if (!everyBar)
                    return;
                break;
            }
        }
    }
}

void MainWindow::on_action_Output_triggered()
{
    if (m_globalSettings->flag(GlobalSettings::Flag::grepView)) {
        outputEditView();
        return;
    }
    m_outputDock->setVisible(action("action_Output")->isChecked());
    raiseDockTab(outputTitle);
}

void MainWindow::on_action_FocusOutput_triggered()
{
    action("action_Output")->setChecked(true);
    if (m_globalSettings->flag(GlobalSettings::Flag::grepView)) {
        EditView *view = outputEditView();
        const int index = m_tabWidget->indexOf(view->parentWidget());
        if (index >= 0)
            m_tabWidget->setCurrentIndex(index);
        view->setFocus();
        return;
    }
    m_outputDock->show();
    raiseDockTab(outputTitle);
    m_outputView->setFocus();
}

void MainWindow::tagJump(const QString &path, int line)
{
    EditView *view = openFile(path, false);
    if (!view) {
        // Asked from the output pane, the keyboard would stay there after the box and edit the output.
        setFocusCurView();
        return;
    }
    if (line < 0)
        return;
    jumpToLine(view, line - 1);
    view->setFocus();
    WindowActivation::activate(this);
}

// ---------------------------------------------------------------------------------------------------------------
// The tool process

void MainWindow::startProcess(const QString &commandLine)
{
    m_toolProcess->start(commandLine);
}

void MainWindow::startShellProcess(const QString &commandLine)
{
    m_toolProcess->startShell(commandLine);
}

void MainWindow::onToolOutput(const QString &text, bool first)
{
    // The pane shows one command's output, all of it.
    if (first && !m_globalSettings->flag(GlobalSettings::Flag::grepView))
        m_outputView->clear();
    doOutput(text);
}

void MainWindow::onToolFinished(bool ok)
{
    if (m_ctagsTop.isEmpty())
        return;
    // A failure has been told already.
    if (ok)
        showMessage(tr("'%1/tags' updated.").arg(ShownName::of(m_ctagsTop)), 5000);
    m_ctagsTop.clear();
}

void MainWindow::on_action_ExecCtagsR_triggered()
{
    const QString start = QDir::currentPath();
    QString top = QDir(start).absolutePath();
    // The highest folder above that holds a tags file is where the tags of the whole tree live.
    for (QDir d(start); d.cdUp();) {
        if (QFileInfo::exists(d.filePath(QStringLiteral("tags"))))
            top = d.absolutePath();
    }
    if (m_toolProcess->start(QStringLiteral("ctags -R"), top))
        m_ctagsTop = top;
}

void MainWindow::on_action_ExternalCommand_triggered()
{
    const QString key = QStringLiteral("extCommands");
    ExtCommandDlg dlg(this);
    dlg.setCommands(StringHistory::read(m_store, key));
    if (EditView *view = currentEditView())
        dlg.setFullPath(view->fullPath());
    if (DialogRunner::exec(dlg) != QDialog::Accepted)
        return;
    const QString command = dlg.commandText();
    if (!command.trimmed().isEmpty())
        StringHistory::add(m_store, key, command, maxExtCommands);
    startProcess(command);
}
