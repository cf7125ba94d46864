// The clipboard history (the Paste button's menu and the history dialog) and the replay of the last typed run.
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "ClipboardHistDlg.h"
#include "EditView.h"

namespace {
// The menu label of an entry: its beginning, breaks and TABs as blanks, "&" shown as itself.
QString menuLabel(const QString &entry)
{
    // Entries over 64 units show as their first 64 plus "...", so a 100-unit entry gets a 67-unit
    // label; "\r\n" is replaced before lone breaks so it becomes one blank, not two.
    QString label = entry.size() > 64 ? entry.left(64) + QStringLiteral("...") : entry;
    label.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    label.replace(QLatin1Char('\r'), QLatin1Char(' '));
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    label.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // QAction reads a single "&" as a mnemonic marker, so doubling it shows it literally.
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return label;
}
}

// Creates ClipboardMenuMax hidden actions once. Later updates only relabel, show or hide them, so
// the menu never gains or loses actions. The first action serves as a disabled "No Clipboard Data"
// placeholder until the first update.
void MainWindow::setupClipboardHistory()
{
    auto *menu = new QMenu(this);
    for (int i = 0; i < ClipboardMenuMax; ++i) {
        auto *a = new QAction(this);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, &MainWindow::insertClipboardHistText);
        menu->addAction(a);
        m_clipboardHistActions.append(a);
    }
    m_clipboardHistActions.first()->setText(tr("No Clipboard Data"));
    m_clipboardHistActions.first()->setEnabled(false);
    m_clipboardHistActions.first()->setVisible(true);

    // The button pastes; its arrow opens the history.
    m_pasteButton = new QToolButton(this);
    m_pasteButton->setObjectName(QStringLiteral("pasteButton"));
    m_pasteButton->setIcon(QIcon(QStringLiteral(":/MainWindow/Resources/Paste.png")));
    m_pasteButton->setToolTip(tr("Paste"));
    // In this mode a click on the button pastes, and the arrow beside it opens the history menu.
    m_pasteButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_pasteButton->setMenu(menu);
    connect(m_pasteButton, &QToolButton::clicked, this, &MainWindow::on_action_Paste_triggered);
    // Without that toolbar the button is created but placed nowhere.
    if (QToolBar *bar = m_form.toolBar(QStringLiteral("editToolBar")))
        bar->addWidget(m_pasteButton);

    // Every clipboard change reaches the history this way, including the setText in
    // on_action_ClipboardHist_triggered.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::clipboardDataChanged);
}

void MainWindow::clipboardDataChanged()
{
    // Clipboard data that is not text reads as an empty string, which addClipboardHistory ignores.
    addClipboardHistory(QApplication::clipboard()->text(QClipboard::Clipboard));
    updateClipboardHistoryMenu();
}

void MainWindow::addClipboardHistory(const QString &text)
{
    // A text larger than the whole history stays on the clipboard only.
    if (text.isEmpty() || text.size() > ClipboardHistoryMaxUnits)
        return;
    // A repeated text moves to the front, and its old size comes off so the unit count stays the
    // sum of all entry sizes.
    if (m_clipboardHistory.removeOne(text))
        m_clipboardHistoryUnits -= text.size();
    m_clipboardHistory.prepend(text);
    m_clipboardHistoryUnits += text.size();
    // Oldest entries are dropped until both limits hold. With a 100-unit limit and entries of 30
    // and 60 (newest first), adding 50 gives 140, dropping 60 gives 80. The new front entry always
    // survives, because its size alone is within the limit.
    while (m_clipboardHistory.size() > ClipboardHistoryMax || m_clipboardHistoryUnits > ClipboardHistoryMaxUnits)
        m_clipboardHistoryUnits -= m_clipboardHistory.takeLast().size();
}

void MainWindow::updateClipboardHistoryMenu()
{
    m_clipboardHistActions.first()->setEnabled(true);
    const int n = std::min<int>(m_clipboardHistory.size(), ClipboardMenuMax);
    for (int i = 0; i < ClipboardMenuMax; ++i) {
        QAction *a = m_clipboardHistActions[i];
        if (i < n) {
            a->setText(menuLabel(m_clipboardHistory[i]));
            // The label may be shortened, but the data keeps the full text that
            // insertClipboardHistText pastes.
            a->setData(m_clipboardHistory[i]);
        }
        a->setVisible(i < n);
    }
}

void MainWindow::insertClipboardHistText()
{
    // When the slot is not reached through an action, the text stays empty and nothing is pasted.
    auto *a = qobject_cast<QAction *>(sender());
    const QString text = a ? a->data().toString() : QString();
    if (text.isEmpty())
        return;
    if (EditView *view = focusedEditView())
        view->pasteText(text);
}

void MainWindow::on_action_ClipboardHist_triggered()
{
    ClipboardHistDlg dlg(m_clipboardHistory, this);
    if (dlg.exec() != QDialog::Accepted || dlg.chosenRow() < 0 || dlg.chosenRow() >= m_clipboardHistory.size())
        return;
    const QString text = m_clipboardHistory[dlg.chosenRow()];
    // This moves the chosen text to the front; the dataChanged that setText causes then finds it
    // already first.
    addClipboardHistory(text);
    QApplication::clipboard()->setText(text);
    if (EditView *view = currentEditView())
        view->pasteText(text);
}

void MainWindow::textCopied(const QString &text)
{
    showMessage(tr("Copied: ") + text, 3000);
}

void MainWindow::textInserted(const QString &text)
{
    viAppendInsertedText(text);
    // A line break neither extends a run nor starts one.
    if (m_replayingInsertedText || text.isEmpty() || text.at(0) == QLatin1Char('\r') || text.at(0) == QLatin1Char('\n'))
        return;
    auto *view = qobject_cast<EditView *>(sender());
    if (!view)
        return;
    const int end = view->cursorPosition();
    // A run continues only where the last insertion ended. If it ended at 10 and "ab" now leaves
    // the cursor at 12, then 12 - 2 = 10 and the text is appended; otherwise a new run starts.
    // During a redo the position is tracked but the text is kept.
    if (view != m_insertedView || m_insertedEnd != end - text.size()) {
        m_insertedView = view;
        if (!viRedoing())
            m_insertedText = text;
    } else if (!viRedoing()) {
        m_insertedText += text;
    }
    m_insertedEnd = end;
}

void MainWindow::textBackSpaced()
{
    auto *view = qobject_cast<EditView *>(sender());
    // Only a backspace at the run's very end shortens it: an end of 12 with the cursor now at 11
    // gives an end of 11 and drops one character.
    if (!view || view != m_insertedView || m_insertedEnd != view->cursorPosition() + 1)
        return;
    --m_insertedEnd;
    m_insertedText.chop(1);
}

void MainWindow::on_action_RedoInsertText_triggered()
{
    EditView *view = currentEditView();
    if (!view || m_insertedText.isEmpty())
        return;
    m_replayingInsertedText = true;
    view->insertText(m_insertedText);
    m_replayingInsertedText = false;
}
