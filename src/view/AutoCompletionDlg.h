#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QListWidgetItem;

// The completion popup that opens while the user types (words, keywords, templates, file names, closing tags).
// The text keeps going to its owner (an editor view or the command line) while the popup filters its rows; the
// popup itself never inserts text and never closes itself: every key and decision goes back as a signal, and the
// owner deletes the popup. Owners connect with connectQueued, because their slots delete the popup while its own
// event handling may still be running.
class AutoCompletionDlg : public QDialog
{
    Q_OBJECT

public:
    // Rows keep their candidate's index under this role.
    static constexpr int IndexRole = Qt::UserRole;

    // Where the keyboard stays while the popup is shown. A popup that takes it gets the keys itself and answers by
    // signals. One that leaves it with its owner never becomes the active window, so no key can be sent to it while
    // it is being made, replaced or deleted: the owner hands it every key (takeKey) and acts on the answer at once.
    enum class Focus { Takes, StaysWithOwner };

    // What a key handed on by the owner did. The popup has narrowed its rows or moved its current row itself; the
    // rest is the owner's. Typed: text goes into the owner's text (after narrowing; no row may be left). Decided:
    // text is the candidate to insert, exact as decided() has it.
    struct KeyResult
    {
        enum Kind { NotTaken, Done, Typed, Decided, Rejected, BackSpace, Delete, Left, Right, ZenCoding, Pasted };
        Kind kind = NotTaken;
        QString text;
        bool exact = false;
        bool ctrl = false;
        bool shift = false;
    };

    // Shows every candidate (the owner filtered them already) with the last or the first row current.
    AutoCompletionDlg(const QStringList &candidates, const QString &prefix, bool selectLast, QWidget *parent,
                      Focus focus = Focus::Takes);
    ~AutoCompletionDlg() override;

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    QString filter() const { return m_filter; }
    // Rebuilds the rows from every candidate that starts with text (the owner's text shrank).
    void setFilter(const QString &text);
    // Narrows the rows by typed text. Emits rejected() when no row is left; emits decided(candidate, true) and
    // returns true when the one row left is exactly what was typed.
    bool addTyped(const QString &text);
    // The raw candidate (template escapes kept) of the current row; empty when there is none.
    QString currentCandidate() const;
    void selectNext();
    void selectPrev();
    int count() const;
    QListWidget *list() const { return m_list; }

    // A key the owner received while the popup is shown, taken as the popup takes its own keys; nothing is emitted.
    // Up and Down move the current row and wrap at both ends.
    KeyResult takeKey(QKeyEvent *e);
    // The same, acted on at once: the owner's slot of the answer's role (those connectQueued names) runs
    // directly. False when the key is the owner's own. The popup may be deleted when it returns.
    bool actOnKey(QKeyEvent *e, QObject *owner);
    // Whether the popup has a use for the key (so that no shortcut of the window gets it first).
    static bool takesKey(const QKeyEvent *e);

    // Connects every signal to the owner's slot of the same role (autoCmplKeyPressed, autoCmplBackSpace,
    // autoCmplDelete, autoCmplLeft, autoCmplRight, autoCmplZenCoding, autoCmplPasted, autoCmplDecided,
    // autoCmplRejected), queued. Keys reach the owner even after the popup went; a decision or rejection only
    // while isCurrent says this popup is still the owner's, so that a late one cannot act on a newer popup.
    void connectQueued(QObject *owner, const std::function<bool(const AutoCompletionDlg *)> &isCurrent);

Q_SIGNALS:
    void decided(const QString &text, bool exact = false);
    void keyPressed(const QString &text);
    void backSpace();
    void delPressed(bool ctrl, bool shift);
    void leftPressed(bool ctrl, bool shift);
    void rightPressed(bool ctrl, bool shift);
    void zenCoding();
    void pasted();

public Q_SLOTS:
    void itemDoubleClicked(QListWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void typed(const QString &text);
    void fill(const QString &filter);
    void fitSize();

    QStringList m_candidates;
    QStringList m_display;
    QString m_filter;
    bool m_caseSensitive = true;
    QListWidget *m_list = nullptr;
};
