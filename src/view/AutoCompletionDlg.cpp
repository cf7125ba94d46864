#include "AutoCompletionDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "CompletionCandidates.h"

AutoCompletionDlg::AutoCompletionDlg(const QStringList &candidates, const QString &prefix, bool selectLast,
                                     QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_candidates(candidates)
    , m_filter(prefix)
{
    setSizeGripEnabled(true);
    m_list = new QListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_display.reserve(candidates.size());
    for (const QString &c : candidates)
        m_display.append(templateDisplayText(c));
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        auto *item = new QListWidgetItem(m_display.at(i), m_list);
        item->setData(IndexRole, int(i));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(selectLast ? m_list->count() - 1 : 0);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &AutoCompletionDlg::itemDoubleClicked);
    fitSize();
}

AutoCompletionDlg::~AutoCompletionDlg()
{
    // The list loses its focus while it is destroyed; that must not reach a half-destroyed popup.
    blockSignals(true);
    m_list->removeEventFilter(this);
}

void AutoCompletionDlg::fitSize()
{
    int widest = 0;
    const QFontMetrics fm(m_list->font());
    for (const QString &s : std::as_const(m_display))
        widest = std::max(widest, fm.horizontalAdvance(s));
    const int rowHeight = std::max(1, m_list->sizeHintForRow(0));
    const int rows = std::clamp(m_list->count(), 1, 12);
    const int width = std::clamp(widest + 40, 240, 640);
    resize(width, rowHeight * (rows + 1));
}

bool AutoCompletionDlg::isTypedText(const QString &text)
{
    if (text.isEmpty())
        return false;
    const char16_t c = text.at(0).unicode();
    return (c >= 32 && c <= 126) || c == u'\t';
}

void AutoCompletionDlg::fill(const QString &filter)
{
    m_list->clear();
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype i = 0; i < m_candidates.size(); ++i) {
        if (!m_display.at(i).startsWith(filter, cs))
            continue;
        auto *item = new QListWidgetItem(m_display.at(i), m_list);
        item->setData(IndexRole, int(i));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void AutoCompletionDlg::setFilter(const QString &text)
{
    m_filter = text;
    fill(text);
}

bool AutoCompletionDlg::addTyped(const QString &text)
{
    m_filter += text;
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString current = currentCandidate();
    for (int row = m_list->count() - 1; row >= 0; --row) {
        if (!m_list->item(row)->text().startsWith(m_filter, cs))
            delete m_list->takeItem(row);
    }
    if (m_list->count() == 0) {
        emit rejected();
        return false;
    }
    if (m_list->currentRow() < 0 || currentCandidate() != current)
        m_list->setCurrentRow(0);
    if (m_list->count() == 1) {
        const QString only = m_candidates.at(m_list->item(0)->data(IndexRole).toInt());
        if (only == m_filter) {
            emit decided(only, true);
            return true;
        }
    }
    return false;
}

QString AutoCompletionDlg::currentCandidate() const
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return QString();
    const int index = item->data(IndexRole).toInt();
    return index >= 0 && index < m_candidates.size() ? m_candidates.at(index) : QString();
}

void AutoCompletionDlg::selectNext()
{
    const int n = m_list->count();
    if (n > 0)
        m_list->setCurrentRow((m_list->currentRow() + 1) % n);
}

void AutoCompletionDlg::selectPrev()
{
    const int n = m_list->count();
    if (n > 0)
        m_list->setCurrentRow((m_list->currentRow() - 1 + n) % n);
}

int AutoCompletionDlg::count() const
{
    return m_list->count();
}

void AutoCompletionDlg::itemDoubleClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int index = item->data(IndexRole).toInt();
    if (index >= 0 && index < m_candidates.size())
        emit decided(m_candidates.at(index), false);
}

void AutoCompletionDlg::typed(const QString &text)
{
    if (!addTyped(text))
        emit keyPressed(text);
}

bool AutoCompletionDlg::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_list)
        return QDialog::eventFilter(watched, e);
    if (e->type() == QEvent::FocusOut) {
        emit rejected();
        return true;
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    switch (k->key()) {
    case Qt::Key_Backspace:
        emit backSpace();
        return true;
    case Qt::Key_Delete:
        emit delPressed(ctrl, shift);
        return true;
    case Qt::Key_Left:
        emit leftPressed(ctrl, shift);
        return true;
    case Qt::Key_Right:
        emit rightPressed(ctrl, shift);
        return true;
    case Qt::Key_Backtab:
        typed(QStringLiteral("\t"));
        return true;
    default:
        break;
    }
    const QString text = k->text();
    if (text.isEmpty())
        return false;
    if (!ctrl) {
        if (!isTypedText(text))
            return false;
        typed(text);
        return true;
    }
    switch (k->key()) {
    case Qt::Key_J:
        selectNext();
        return true;
    case Qt::Key_K:
        selectPrev();
        return true;
    case Qt::Key_Comma:
        emit zenCoding();
        return true;
    case Qt::Key_V:
        emit pasted();
        return true;
    default:
        return false;
    }
}

void AutoCompletionDlg::keyPressEvent(QKeyEvent *e)
{
    const QString text = e->text();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || text == QLatin1String("\r")
        || text == QLatin1String("\n")) {
        if (e->modifiers() & Qt::ControlModifier)
            emit rejected();
        else if (m_list->currentItem())
            emit decided(currentCandidate(), false);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        emit rejected();
        return;
    }
    if (isTypedText(text))
        typed(text);
}

void AutoCompletionDlg::connectQueued(QObject *owner, const std::function<bool(const AutoCompletionDlg *)> &isCurrent)
{
    const QPointer<AutoCompletionDlg> self(this);
    auto current = [self, isCurrent] { return self && isCurrent(self.data()); };
    auto call = [owner](const char *slot, QGenericArgument a = QGenericArgument(), QGenericArgument b = QGenericArgument()) {
        QMetaObject::invokeMethod(owner, slot, Qt::DirectConnection, a, b);
    };
    const auto queued = Qt::QueuedConnection;
    connect(this, &AutoCompletionDlg::keyPressed, owner,
            [call](const QString &text) { call("autoCmplKeyPressed", Q_ARG(QString, text)); }, queued);
    connect(this, &AutoCompletionDlg::backSpace, owner, [call] { call("autoCmplBackSpace"); }, queued);
    connect(this, &AutoCompletionDlg::delPressed, owner,
            [call](bool c, bool s) { call("autoCmplDelete", Q_ARG(bool, c), Q_ARG(bool, s)); }, queued);
    connect(this, &AutoCompletionDlg::leftPressed, owner,
            [call](bool c, bool s) { call("autoCmplLeft", Q_ARG(bool, c), Q_ARG(bool, s)); }, queued);
    connect(this, &AutoCompletionDlg::rightPressed, owner,
            [call](bool c, bool s) { call("autoCmplRight", Q_ARG(bool, c), Q_ARG(bool, s)); }, queued);
    connect(this, &AutoCompletionDlg::zenCoding, owner, [call] { call("autoCmplZenCoding"); }, queued);
    connect(this, &AutoCompletionDlg::pasted, owner, [call] { call("autoCmplPasted"); }, queued);
    connect(this, &AutoCompletionDlg::decided, owner,
            [call, current](const QString &text, bool exact) {
                if (current())
                    call("autoCmplDecided", Q_ARG(QString, text), Q_ARG(bool, exact));
            },
            queued);
    connect(this, &QDialog::rejected, owner,
            [call, current] {
                if (current())
                    call("autoCmplRejected");
            },
            queued);
}
