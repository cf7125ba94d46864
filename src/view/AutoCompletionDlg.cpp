/*
 * A completion popup that lists candidates, narrows them as the user types and reports an answer
 * to its owner: a chosen candidate, a rejection, or a key the popup passes back. Each key is first
 * sorted by keyRole(), and the sorted key then takes one of three paths. When the list has focus,
 * the event filter on the list and keyPressEvent() handle it. When the owner keeps focus, it
 * forwards keys to takeKey() or actOnKey(). Rows carry their index into the parallel m_candidates
 * and m_display lists, so filtering can drop rows and still map back. Signals reach the owner
 * through connectQueued(); actOnKey() calls the owner's slots at once.
 */
#include "AutoCompletionDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "CompletionCandidates.h"

namespace {
// What a key means to the popup; one table for the list's filter, the popup's own key handler and keys handed on.
enum class KeyRole { None, BackSpace, Delete, Left, Right, Typed, Next, Prev, ZenCoding, Paste, Return, CtrlReturn,
                     Escape, Rows };

// Named keys are decided first, then keys without text, then Ctrl letters, then line ends, then
// modifiers, and last printable text. typed is written only for Typed results.
KeyRole keyRole(const QKeyEvent *k, QString *typed = nullptr)
{
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    const QString text = k->text();
    switch (k->key()) {
    case Qt::Key_Backspace: return KeyRole::BackSpace;
    case Qt::Key_Delete: return KeyRole::Delete;
    case Qt::Key_Left: return KeyRole::Left;
    case Qt::Key_Right: return KeyRole::Right;
    // Backtab types a tab, so it narrows the filter like any typed character.
    case Qt::Key_Backtab:
        if (typed)
            *typed = QStringLiteral("\t");
        return KeyRole::Typed;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return KeyRole::Rows;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? KeyRole::CtrlReturn : KeyRole::Return;
    case Qt::Key_Escape:
        return KeyRole::Escape;
    default:
        break;
    }
    if (text.isEmpty())
        return KeyRole::None;
    // Before the line ends below: the window system gives Ctrl+J the text of a line feed.
    if (ctrl) {
        switch (k->key()) {
        case Qt::Key_J: return KeyRole::Next;
        case Qt::Key_K: return KeyRole::Prev;
        case Qt::Key_Comma: return KeyRole::ZenCoding;
        case Qt::Key_V: return KeyRole::Paste;
        default: break;
        }
    }
    if (text == QLatin1String("\r") || text == QLatin1String("\n"))
        return ctrl ? KeyRole::CtrlReturn : KeyRole::Return;
    // Alt with a letter is a menu's key, not text, though the window system gives it the letter's text.
    if (ctrl || (k->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return KeyRole::None;
    // Only the first character is checked: printable ASCII 32 to 126, or a tab. A key typing 'é'
    // (233) is None, so the owner handles it.
    const char16_t c = text.at(0).unicode();
    if (!((c >= 32 && c <= 126) || c == u'\t'))
        return KeyRole::None;
    if (typed)
        *typed = text;
    return KeyRole::Typed;
}

// The owner's slot of one answer; every owner has the same slot names.
void callOwner(QObject *owner, const char *slot, QGenericArgument a = QGenericArgument(),
               QGenericArgument b = QGenericArgument())
{
    // The slot is looked up by name and runs at once. The result of invokeMethod is ignored, so an
    // owner without the slot gets nothing.
    QMetaObject::invokeMethod(owner, slot, Qt::DirectConnection, a, b);
}
} // namespace

// Focus::Takes makes a normal frameless dialog; the other focus mode makes a tool-tip window. With
// selectLast the last row starts current, otherwise the first.
AutoCompletionDlg::AutoCompletionDlg(const QStringList &candidates, const QString &prefix, bool selectLast,
                                     QWidget *parent, Focus focus)
    : QDialog(parent, (focus == Focus::Takes ? Qt::Dialog : Qt::ToolTip) | Qt::FramelessWindowHint)
    , m_candidates(candidates)
    , m_filter(prefix)
{
    setSizeGripEnabled(true);
    m_list = new QListWidget(this);
    if (focus == Focus::StaysWithOwner) {
        // Shown over the owner without taking the keyboard, and clicks on a row do not take it either.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        m_list->setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_display.reserve(candidates.size());
    for (const QString &c : candidates)
        m_display.append(templateDisplayText(c));
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        auto *item = new QListWidgetItem(m_display.at(i), m_list);
        // Each row keeps its candidate's index, because rows and display texts may differ from the
        // candidate strings they stand for.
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
    // The max with 1 keeps the height positive when row 0 reports no size.
    const int rowHeight = std::max(1, m_list->sizeHintForRow(0));
    const int rows = std::clamp(m_list->count(), 1, 12);
    // Example: a widest text of 100 px gives 140, clamped up to 240. Twenty rows clamp to 12, so
    // with 18 px rows the height is 13 × 18 = 234: one extra row beyond the visible ones.
    const int width = std::clamp(widest + 40, 240, 640);
    resize(width, rowHeight * (rows + 1));
}

// Rebuilds the rows from all candidates and matches the filter against display texts, not
// candidates. The first match becomes current.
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

// Unlike addTyped(), this can widen the list again, because fill() starts from all candidates.
void AutoCompletionDlg::setFilter(const QString &text)
{
    m_filter = text;
    fill(text);
}

// Narrows the shown rows and never adds rows back. It returns true only when it emitted decided().
// Example: with "if" and "int" and filter "i", typing "f" leaves only "if", which equals the
// filter, so it is decided as exact. Rows match case-insensitively unless m_caseSensitive is set,
// but the exact test compares case-sensitively: "IF" leaves "if" shown and decides nothing.
bool AutoCompletionDlg::addTyped(const QString &text)
{
    m_filter += text;
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString current = currentCandidate();
    // Walking backwards keeps the rows not yet visited at their numbers while rows are taken out.
    for (int row = m_list->count() - 1; row >= 0; --row) {
        if (!m_list->item(row)->text().startsWith(m_filter, cs))
            delete m_list->takeItem(row);
    }
    // An emptied list ends the popup by rejection. The typed text still belongs to the caller.
    if (m_list->count() == 0) {
        emit rejected();
        return false;
    }
    // The selection stays on the same candidate when it survived, else moves to the first row.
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

// Empty when no row is current or the stored index is outside m_candidates.
QString AutoCompletionDlg::currentCandidate() const
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return QString();
    const int index = item->data(IndexRole).toInt();
    return index >= 0 && index < m_candidates.size() ? m_candidates.at(index) : QString();
}

// Wraps around: with 5 rows, row 4 goes to 0. With no current row (-1) it goes to 0.
void AutoCompletionDlg::selectNext()
{
    const int n = m_list->count();
    if (n > 0)
        m_list->setCurrentRow((m_list->currentRow() + 1) % n);
}

// With 5 rows, row 0 goes to 4. With no current row (-1) the sum (-2 + 5) % 5 picks row 3.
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

// Text that decides nothing goes on to the owner as keyPressed. When it also emptied the list,
// both rejected and keyPressed are emitted.
void AutoCompletionDlg::typed(const QString &text)
{
    if (!addTyped(text))
        emit keyPressed(text);
}

bool AutoCompletionDlg::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_list)
        return QDialog::eventFilter(watched, e);
    // Losing focus from the list, for example by a click elsewhere, ends the popup as a rejection.
    // The event is consumed.
    if (e->type() == QEvent::FocusOut) {
        emit rejected();
        return true;
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    QString text;
    switch (keyRole(k, &text)) {
    case KeyRole::BackSpace: emit backSpace(); return true;
    case KeyRole::Delete: emit delPressed(ctrl, shift); return true;
    case KeyRole::Left: emit leftPressed(ctrl, shift); return true;
    case KeyRole::Right: emit rightPressed(ctrl, shift); return true;
    case KeyRole::Typed: typed(text); return true;
    case KeyRole::Next: selectNext(); return true;
    case KeyRole::Prev: selectPrev(); return true;
    case KeyRole::ZenCoding: emit zenCoding(); return true;
    case KeyRole::Paste: emit pasted(); return true;
    default:
        // Rows are the list's own keys; Return, Escape and the rest go on to the popup's key handler.
        return false;
    }
}

// QDialog's own key handling is never called, so Escape only emits rejected and does not close the
// dialog itself. Return with no current row does nothing.
void AutoCompletionDlg::keyPressEvent(QKeyEvent *e)
{
    QString text;
    switch (keyRole(e, &text)) {
    case KeyRole::Return:
        if (m_list->currentItem())
            emit decided(currentCandidate(), false);
        return;
    case KeyRole::CtrlReturn:
    case KeyRole::Escape:
        emit rejected();
        return;
    case KeyRole::Typed:
        typed(text);
        return;
    default:
        return;
    }
}

// Rows keys count as taken, so Up, Down, PageUp, PageDown, Home and End never reach the owner
// while it asks.
bool AutoCompletionDlg::takesKey(const QKeyEvent *e)
{
    return keyRole(e) != KeyRole::None;
}

// Used when the owner keeps focus and forwards its keys. None, and Return without a current row,
// return the result as first built, so the owner handles those keys itself.
AutoCompletionDlg::KeyResult AutoCompletionDlg::takeKey(QKeyEvent *e)
{
    KeyResult r;
    r.ctrl = e->modifiers() & Qt::ControlModifier;
    r.shift = e->modifiers() & Qt::ShiftModifier;
    QString text;
    switch (keyRole(e, &text)) {
    case KeyRole::None:
        return r;
    case KeyRole::BackSpace: r.kind = KeyResult::BackSpace; return r;
    case KeyRole::Delete: r.kind = KeyResult::Delete; return r;
    case KeyRole::Left: r.kind = KeyResult::Left; return r;
    case KeyRole::Right: r.kind = KeyResult::Right; return r;
    case KeyRole::ZenCoding: r.kind = KeyResult::ZenCoding; return r;
    case KeyRole::Paste: r.kind = KeyResult::Pasted; return r;
    case KeyRole::CtrlReturn:
    case KeyRole::Escape:
        r.kind = KeyResult::Rejected;
        return r;
    case KeyRole::Return:
        // Without a row there is nothing to take: the key is the owner's.
        if (m_list->currentItem()) {
            r.kind = KeyResult::Decided;
            r.text = currentCandidate();
        }
        return r;
    case KeyRole::Typed: {
        bool decidedNow = false;
        {
            // The owner learns the outcome from the result, now, not from a signal that comes later.
            const QSignalBlocker quiet(this);
            decidedNow = addTyped(text);
        }
        if (decidedNow) {
            r.kind = KeyResult::Decided;
            r.text = currentCandidate();
            r.exact = true;
        } else {
            r.kind = KeyResult::Typed;
            r.text = text;
        }
        return r;
    }
    case KeyRole::Next: selectNext(); break;
    case KeyRole::Prev: selectPrev(); break;
    // Up and Down wrap like Ctrl+K and Ctrl+J. The other row keys go to the list itself to move
    // its selection.
    case KeyRole::Rows:
        if (e->key() == Qt::Key_Up)
            selectPrev();
        else if (e->key() == Qt::Key_Down)
            selectNext();
        else
            QCoreApplication::sendEvent(m_list, e);
        break;
    }
    r.kind = KeyResult::Done;
    return r;
}

// Gives false only for keys not taken. The result is held by value, so its fields are still read
// after the owner's slot has run.
bool AutoCompletionDlg::actOnKey(QKeyEvent *e, QObject *owner)
{
    const KeyResult r = takeKey(e);
    // The popup may be gone after the call: the owner deletes it when the answer ends it.
    switch (r.kind) {
    case KeyResult::NotTaken: return false;
    case KeyResult::Done: break;
    case KeyResult::Typed: callOwner(owner, "autoCmplKeyPressed", Q_ARG(QString, r.text)); break;
    case KeyResult::Decided: callOwner(owner, "autoCmplDecided", Q_ARG(QString, r.text), Q_ARG(bool, r.exact)); break;
    case KeyResult::Rejected: callOwner(owner, "autoCmplRejected"); break;
    case KeyResult::BackSpace: callOwner(owner, "autoCmplBackSpace"); break;
    case KeyResult::Delete: callOwner(owner, "autoCmplDelete", Q_ARG(bool, r.ctrl), Q_ARG(bool, r.shift)); break;
    case KeyResult::Left: callOwner(owner, "autoCmplLeft", Q_ARG(bool, r.ctrl), Q_ARG(bool, r.shift)); break;
    case KeyResult::Right: callOwner(owner, "autoCmplRight", Q_ARG(bool, r.ctrl), Q_ARG(bool, r.shift)); break;
    case KeyResult::ZenCoding: callOwner(owner, "autoCmplZenCoding"); break;
    case KeyResult::Pasted: callOwner(owner, "autoCmplPasted"); break;
    }
    return true;
}

// Each answer reaches the owner's slot later, from the event loop, and only while the owner exists
// as the connections' context. decided and rejected are also dropped unless this popup still
// exists and isCurrent() still names it, so an answer from a replaced popup is not reported. The
// other signals are always passed on.
void AutoCompletionDlg::connectQueued(QObject *owner, const std::function<bool(const AutoCompletionDlg *)> &isCurrent)
{
    const QPointer<AutoCompletionDlg> self(this);
    auto current = [self, isCurrent] { return self && isCurrent(self.data()); };
    const auto queued = Qt::QueuedConnection;
    connect(this, &AutoCompletionDlg::keyPressed, owner,
            [owner](const QString &text) { callOwner(owner, "autoCmplKeyPressed", Q_ARG(QString, text)); }, queued);
    connect(this, &AutoCompletionDlg::backSpace, owner, [owner] { callOwner(owner, "autoCmplBackSpace"); }, queued);
    connect(this, &AutoCompletionDlg::delPressed, owner,
            [owner](bool c, bool s) { callOwner(owner, "autoCmplDelete", Q_ARG(bool, c), Q_ARG(bool, s)); }, queued);
    connect(this, &AutoCompletionDlg::leftPressed, owner,
            [owner](bool c, bool s) { callOwner(owner, "autoCmplLeft", Q_ARG(bool, c), Q_ARG(bool, s)); }, queued);
    connect(this, &AutoCompletionDlg::rightPressed, owner,
            [owner](bool c, bool s) { callOwner(owner, "autoCmplRight", Q_ARG(bool, c), Q_ARG(bool, s)); }, queued);
    connect(this, &AutoCompletionDlg::zenCoding, owner, [owner] { callOwner(owner, "autoCmplZenCoding"); }, queued);
    connect(this, &AutoCompletionDlg::pasted, owner, [owner] { callOwner(owner, "autoCmplPasted"); }, queued);
    connect(this, &AutoCompletionDlg::decided, owner,
            [owner, current](const QString &text, bool exact) {
                if (current())
                    callOwner(owner, "autoCmplDecided", Q_ARG(QString, text), Q_ARG(bool, exact));
            },
            queued);
    connect(this, &QDialog::rejected, owner,
            [owner, current] {
                if (current())
                    callOwner(owner, "autoCmplRejected");
            },
            queued);
}
