// The command line that ':', '/' and '?' open in the status bar: running and cancelling it, walking the ex and
// find histories, "::" over a selection, '/' patterns mirrored into the find box, and the file-name popup after
// ":e ", ":edit ", ":test " and ":cd ".
#include "MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStatusBar>

#include "AutoCompletionDlg.h"
#include "CommandLine.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "IncrementalSearch.h"
#include "TextCursor.h"
#include "ViEngine.h"

void MainWindow::openCmdLineEdit(QChar c)
{
    if (m_cmdLineEdit) {
        m_cmdLineEdit->clear();
    } else {
        m_cmdLineEdit = new CommandLine;
        m_cmdLineEdit->setObjectName(QStringLiteral("cmdLineEdit"));
        connect(m_cmdLineEdit, &QLineEdit::returnPressed, this, &MainWindow::onEnterCmdLineEdit);
        connect(m_cmdLineEdit, &CommandLine::escPressed, this, &MainWindow::onEscCmdLineEdit);
        connect(m_cmdLineEdit, &CommandLine::colonPressed, this, &MainWindow::onColonCmdLineEdit);
        connect(m_cmdLineEdit, &CommandLine::upPressed, this, &MainWindow::onUpCmdLineEdit);
        connect(m_cmdLineEdit, &CommandLine::downPressed, this, &MainWindow::onDownCmdLineEdit);
        connect(m_cmdLineEdit, &QLineEdit::textEdited, this, &MainWindow::onEditedCmdLineEdit);
        // The file-name popup never has the keyboard itself: the line hands it the keys (eventFilter).
        m_cmdLineEdit->installEventFilter(this);
        // Made without a parent; the window takes it with it.
        connect(this, &QObject::destroyed, m_cmdLineEdit, &QObject::deleteLater);
    }
    if (!m_cmdLineEdit->isVisible()) {
        statusBar()->insertPermanentWidget(0, m_cmdLineEdit, 0);
        m_cmdLineEdit->show();
    }
    m_cmdLinePrefix = QString(c);
    m_cmdLineEdit->setText(QString(c));
    if (c == u'/' || c == u'?') {
        setRegExpForSearchLine();
        EditView *view = viTargetView();
        m_viEngine->setSearchOrigin(view, view ? view->cursorPosition() : 0);
    }
    m_cmdLineEdit->setFocus();
    m_exHistIndex = int(m_exCmdHist.size());
    m_findHistIndex = -1;
    m_popupJustClosed = false;
    m_viEngine->setMode(ViEngine::CommandLine);
}

void MainWindow::setRegExpForSearchLine()
{
    action("action_RegExp")->setChecked(true);
    m_globalSettings->setFlag(GlobalSettings::Flag::RegExp, true);
}

void MainWindow::closeCmdLineEdit()
{
    closeFileNamePopup();
    if (!m_cmdLineEdit || !m_cmdLineEdit->isVisible())
        return;
    statusBar()->removeWidget(m_cmdLineEdit);
    m_cmdLineEdit->hide();
}

void MainWindow::onEnterCmdLineEdit()
{
    const QString text = m_cmdLineEdit->text();
    closeCmdLineEdit();
    // The incremental search of a typed pattern must not move the cursor after the real search.
    m_incrementalSearch->cancel();
    EditView *view = viTargetView();
    if (view)
        view->setFocus();
    if (text.startsWith(QLatin1Char(':'))) {
        doExCommand(text.mid(1), false);
    } else if (view && (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('?')))) {
        if (m_viEngine->m_searchOriginView == view)
            view->setCursorPosition(m_viEngine->m_searchOriginPos, false);
        const int from = view->cursorPosition();
        const bool found = view->searchText(text.mid(1), text.at(0) == u'/');
        const char16_t op = m_viEngine->m_operator;
        // An operator waiting for the search works on what lies between; a search that found nothing drops it.
        if (found && (op == u'c' || op == u'd' || op == u'y')) {
            view->setCursorPosition(from, true);
            m_viEngine->m_cmd = op == u'y' ? ViCmd::Yank : ViCmd::Delete;
            m_viEngine->m_isMotion = false;
            m_viEngine->m_toInsert = op == u'c';
            m_viEngine->fixCommand();
            m_viEngine->setPrevMode(op == u'c' ? ViEngine::NoMode : uint8_t(ViEngine::Command));
        }
        m_viEngine->resetCommand(true);
    }
    m_viEngine->restoreMode();
}

void MainWindow::onEscCmdLineEdit()
{
    closeCmdLineEdit();
    m_incrementalSearch->cancel();
    if (EditView *view = viTargetView())
        view->setFocus();
    // An operator that waited for a search goes with the line.
    m_viEngine->resetCommand(true);
    const bool exLine = m_viEngine->m_cmdLineChar == u':';
    m_viEngine->restoreMode();
    // A cancelled ex line ends visual mode too; a search line is a motion of visual mode and keeps it.
    if (exLine)
        endVisualAfterExLine(viTargetView());
}

void MainWindow::onColonCmdLineEdit()
{
    EditView *view = viTargetView();
    if (!view || m_cmdLineEdit->cursorPosition() != 2 || !m_cmdLineEdit->text().startsWith(QLatin1String("::"))
        || !view->hasSelection())
        return;
    int first = 0;
    int last = 0;
    if (!view->textCursor()->selectedLineRange(first, last))
        return;
    QString text = m_cmdLineEdit->text();
    const QString range = QStringLiteral("%1,%2").arg(first + 1).arg(last + 1);
    text.replace(1, 1, range);
    m_cmdLineEdit->setText(text);
    m_cmdLineEdit->setCursorPosition(int(1 + range.size()));
    m_cmdLinePrefix = text;
}

// ---------------------------------------------------------------------------------------------------------------
// Histories

void MainWindow::onUpCmdLineEdit()
{
    walkCmdLineHistory(true);
}

void MainWindow::onDownCmdLineEdit()
{
    walkCmdLineHistory(false);
}

void MainWindow::walkCmdLineHistory(bool up)
{
    const QString text = m_cmdLineEdit->text();
    if (text.isEmpty())
        return;
    if (text.at(0) == u':') {
        const int count = int(m_exCmdHist.size());
        if (count == 0)
            return;
        if (m_exHistIndex < 0 || m_exHistIndex > count)
            m_exHistIndex = count;
        auto showIfTyped = [&] {
            const QString entry = QLatin1Char(':') + m_exCmdHist.at(m_exHistIndex);
            if (!entry.startsWith(m_cmdLinePrefix))
                return false;
            m_cmdLineEdit->setText(entry);
            return true;
        };
        if (up) {
            // Towards older entries that begin with what was typed; past the oldest, the typed text again.
            for (;;) {
                if (--m_exHistIndex < 0) {
                    m_exHistIndex = count;
                    m_cmdLineEdit->setText(m_cmdLinePrefix);
                    return;
                }
                if (showIfTyped())
                    return;
            }
        }
        // Towards newer entries, then the typed text; from the typed text on to the oldest entry.
        if (++m_exHistIndex == count) {
            m_cmdLineEdit->setText(m_cmdLinePrefix);
            return;
        }
        for (;;) {
            if (m_exHistIndex > count)
                m_exHistIndex = 0;
            if (showIfTyped())
                return;
            if (++m_exHistIndex == count) {
                m_cmdLineEdit->setText(m_cmdLinePrefix);
                return;
            }
        }
    }
    if ((text.at(0) == u'/' || text.at(0) == u'?') && m_findCombo->count() > 0) {
        QScopedValueRollback guard(m_findGuard, true);
        // The find box holds the newest string first; the first key shows its current text.
        const int n = m_findCombo->count();
        if (m_findHistIndex >= 0)
            m_findCombo->setCurrentIndex((m_findCombo->currentIndex() + (up ? 1 : n - 1)) % n);
        m_cmdLineEdit->setText(text.at(0) + m_findCombo->currentText());
        m_findHistIndex = m_findCombo->currentIndex();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Typing on the line

void MainWindow::onEditedCmdLineEdit(const QString &text)
{
    if (text.isEmpty())
        return;
    m_cmdLinePrefix = text;
    if (text.at(0) == u'/') {
        // The find box searches while the pattern is typed; Enter searches again from where '/' was typed.
        setFindBoxText(text.mid(1), true);
        return;
    }
    if (text.at(0) != u':')
        return;
    if (m_fileNamePopup) {
        // Changed by a key the popup does not take (a letter beyond ASCII, an undo...): the rows follow the line.
        const int cursor = m_cmdLineEdit->cursorPosition();
        if (cursor > m_cmplStart)
            m_fileNamePopup->setFilter(text.mid(m_cmplStart, cursor - m_cmplStart));
        if (cursor <= m_cmplStart || m_fileNamePopup->count() == 0) {
            closeFileNamePopup();
            // This change, which closed it, is the one the closing skips: the next may open a popup again.
            m_popupJustClosed = false;
        }
        return;
    }
    if (m_popupJustClosed) {
        m_popupJustClosed = false;
        return;
    }
    QString arg;
    if (!isEditCommand(arg))
        return;
    const qsizetype slash = arg.lastIndexOf(QLatin1Char('/'));
    const QString dirPart = arg.left(slash + 1);
    const QString namePart = arg.mid(slash + 1);
    m_cmplStart = m_cmdLineEdit->cursorPosition() - int(namePart.size());
    fileNameCompletion(QDir(dirPart.isEmpty() ? QStringLiteral(".") : dirPart), namePart);
}

bool MainWindow::isEditCommand(QString &arg) const
{
    if (!m_cmdLineEdit || m_cmdLineEdit->cursorPosition() != m_cmdLineEdit->text().size())
        return false;
    const QString text = m_cmdLineEdit->text();
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return false;
    const QString name = text.left(space);
    if (name != QLatin1String(":e") && name != QLatin1String(":edit") && name != QLatin1String(":test")
        && name != QLatin1String(":cd"))
        return false;
    arg = text.mid(space + 1);
    return true;
}

void MainWindow::fileNameCompletion(const QDir &dir, const QString &prefix)
{
    QStringList names;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        if (prefix.isEmpty() || name.startsWith(prefix, Qt::CaseInsensitive))
            names << name;
    }
    if (names.isEmpty())
        return;
    closeFileNamePopup();
    m_popupJustClosed = false;
    // The rows are already narrowed by what was typed; the popup goes on from there. The keyboard stays with the
    // line, so that keys typed while the popup comes and goes can only reach the line, in order.
    auto *popup = new AutoCompletionDlg(names, prefix, false, this, AutoCompletionDlg::Focus::StaysWithOwner);
    popup->setCaseSensitive(false);
    popup->setSizeGripEnabled(false);
    popup->connectQueued(this, [this](const AutoCompletionDlg *d) { return d == m_fileNamePopup; });
    m_fileNamePopup = popup;
    m_cmplStart = m_cmdLineEdit->cursorPosition() - int(prefix.size());
    popup->adjustSize();
    const int x = m_cmdLineEdit->mapTo(this, QPoint(0, 0)).x();
    const int y = height() - statusBar()->height() - popup->height();
    popup->move(mapToGlobal(QPoint(x, y)));
    popup->show();
}

AutoCompletionDlg *MainWindow::fileNamePopup() const
{
    return m_fileNamePopup;
}

void MainWindow::closeFileNamePopup()
{
    if (!m_fileNamePopup)
        return;
    AutoCompletionDlg *popup = m_fileNamePopup;
    m_fileNamePopup = nullptr;
    m_popupJustClosed = true;
    popup->blockSignals(true);
    delete popup;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_cmdLineEdit || !m_fileNamePopup)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The popup's keys are its own, not the window's shortcuts.
        if (AutoCompletionDlg::takesKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Acted on at once, before the next key: answers that came later would land after keys typed meanwhile.
        if (m_fileNamePopup->actOnKey(static_cast<QKeyEvent *>(event), this))
            return true;
        break;
    case QEvent::FocusOut:
        // The line lost the keyboard (a click elsewhere, another window): the popup goes, as it went when it had
        // the keyboard and lost it.
        closeFileNamePopup();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::autoCmplKeyPressed(const QString &text)
{
    if (!m_cmdLineEdit || !m_cmdLineEdit->isVisible())
        return;
    // A character that left the popup no row ends it, and is typed on the line.
    if (m_fileNamePopup && m_fileNamePopup->count() == 0)
        closeFileNamePopup();
    if (!m_fileNamePopup) {
        m_cmdLineEdit->insert(text);
        return;
    }
    {
        // The popup has narrowed its rows by the text already.
        const QSignalBlocker block(m_cmdLineEdit);
        m_cmdLineEdit->insert(text);
    }
    m_cmdLinePrefix = m_cmdLineEdit->text();
}

void MainWindow::autoCmplBackSpace()
{
    if (!m_cmdLineEdit || !m_cmdLineEdit->isVisible())
        return;
    const bool close = m_cmplStart >= m_cmdLineEdit->cursorPosition();
    if (close)
        closeFileNamePopup();
    {
        // Not typed on the line: it opens no popup.
        const QSignalBlocker block(m_cmdLineEdit);
        m_cmdLineEdit->backspace();
    }
    m_cmdLinePrefix = m_cmdLineEdit->text();
    if (!close && m_fileNamePopup)
        m_fileNamePopup->setFilter(
            m_cmdLineEdit->text().mid(m_cmplStart, m_cmdLineEdit->cursorPosition() - m_cmplStart));
}

void MainWindow::autoCmplDecided(const QString &text, bool)
{
    closeFileNamePopup();
    if (!m_cmdLineEdit || !m_cmdLineEdit->isVisible())
        return;
    const int cursor = m_cmdLineEdit->cursorPosition();
    {
        const QSignalBlocker block(m_cmdLineEdit);
        if (cursor > m_cmplStart)
            m_cmdLineEdit->setSelection(m_cmplStart, cursor - m_cmplStart);
        m_cmdLineEdit->insert(text);
    }
    m_cmdLinePrefix = m_cmdLineEdit->text();
}

void MainWindow::autoCmplDelete(bool, bool)
{
}

void MainWindow::autoCmplLeft(bool, bool)
{
    closeFileNamePopup();
}

void MainWindow::autoCmplRight(bool, bool)
{
    closeFileNamePopup();
}

void MainWindow::autoCmplZenCoding()
{
    closeFileNamePopup();
}

void MainWindow::autoCmplPasted()
{
    closeFileNamePopup();
}

void MainWindow::autoCmplRejected()
{
    closeFileNamePopup();
}
