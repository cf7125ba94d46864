/*
 * Shows a frameless modal list of the candidates that start with the filter, compared without
 * case, and reports the choice through the dialog result. Keys on the list pass through
 * eventFilter, which grows the filter from printable characters, refills the rows and accepts once
 * one row is left. Keys that reach the dialog itself decide the result (Return, Escape, Backspace)
 * or move the current row with Ctrl chords. Each change of row shows the current item's tooltip
 * beside it.
 */
#include "CompletionWidget.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

CompletionWidget::CompletionWidget(QWidget *view, const QStringList &candidates, const QString &prefix)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , m_candidates(candidates)
    , m_filter(prefix)
{
    Q_UNUSED(view);
    m_list = new QListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // The rows are filled before sizing, so that sizeHintForRow(0) below measures a real row.
    refill();
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::currentRowChanged, this, &CompletionWidget::currentRowChanged);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CompletionWidget::itemDoubleClicked);
    // One row more than the items, capped at the dialog's current height: rows of 18 pixels and 5
    // items want 108 pixels.
    const int rowHeight = std::max(1, m_list->sizeHintForRow(0));
    const int wanted = rowHeight * (m_list->count() + 1);
    resize(240, std::min(height(), wanted));
    setAttribute(Qt::WA_TranslucentBackground);
}

void CompletionWidget::refill()
{
    m_list->clear();
    for (const QString &c : std::as_const(m_candidates)) {
        if (c.startsWith(m_filter, Qt::CaseInsensitive))
            m_list->addItem(c);
    }
    // A filter that matches nothing ends the dialog as Rejected, so the caller inserts nothing.
    if (m_list->count() == 0)
        reject();
}

int CompletionWidget::count() const
{
    return m_list->count();
}

void CompletionWidget::setCurrentRow(int row)
{
    m_list->setCurrentRow(row);
}

QString CompletionWidget::currentText() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->text() : QString();
}

void CompletionWidget::currentRowChanged(int row)
{
    // Row -1 (a cleared list) gives an empty tooltip text, which hides the tooltip.
    const QListWidgetItem *item = row >= 0 ? m_list->item(row) : nullptr;
    const QRect r = item ? m_list->visualItemRect(item) : QRect();
    QToolTip::showText(m_list->mapToGlobal(r.topRight()), item ? item->toolTip() : QString(), m_list);
}

void CompletionWidget::itemDoubleClicked(QListWidgetItem *item)
{
    Q_UNUSED(item);
    accept();
}

bool CompletionWidget::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_list || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const QString text = k->text();
    // Only printable ASCII without Ctrl grows the filter; space, control keys, other characters
    // and Ctrl chords are left to the list and the dialog.
    if (text.isEmpty() || text.at(0).unicode() <= 32 || text.at(0).unicode() >= 127
        || (k->modifiers() & Qt::ControlModifier))
        return false;
    m_filter += text;
    emit textChanged(m_filter);
    refill();
    // After narrowing, the first row is current, and a single row left is accepted at once.
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        if (m_list->count() == 1)
            accept();
    }
    return true;
}

void CompletionWidget::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Backspace:
        done(BackSpaceResult);
        return;
    default:
        break;
    }
    // Row moves need plain Ctrl, with no Shift or Alt.
    if (mods != Qt::ControlModifier)
        return;
    const int n = m_list->count();
    if (n == 0)
        return;
    // Both directions wrap: with n = 4, row 3 goes down to 0 and row 0 goes up to 3.
    if (e->key() == Qt::Key_J)
        m_list->setCurrentRow((m_list->currentRow() + 1) % n);
    else if (e->key() == Qt::Key_K || e->key() == Qt::Key_L)
        m_list->setCurrentRow((m_list->currentRow() - 1 + n) % n);
}
