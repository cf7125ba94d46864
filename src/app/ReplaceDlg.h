#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class EditView;
class GlobalSettings;
class QSettings;

namespace Ui {
class ReplaceDlg;
}

// The find-and-replace dialog over one editor view: finds forward and backward, replaces the current hit and
// finds the next, replaces all in the document or the selection (one undo step, reported with its count and
// time), and undoes and redoes in the view without closing. Its search options are the global ones.
class ReplaceDlg : public QDialog
{
    Q_OBJECT

public:
    // store: where the find and replace histories live; null means the application's store.
    ReplaceDlg(EditView *view, GlobalSettings *settings, QWidget *parent = nullptr, QSettings *store = nullptr);
    ~ReplaceDlg() override;

    QString findText() const;
    void setFindText(const QString &text);
    // The replacement as typed.
    QString replaceString() const;
    void setReplaceString(const QString &text);
    // The replacement to use: escape sequences expanded when escapeSeq is checked and RegExp is off.
    QString replaceText() const;
    // Backslash n, r, t give LF, CR, TAB; a backslash before any other character gives that character; a final
    // lone backslash stays.
    static QString expandEscapes(const QString &text);
    // Puts text first in the list under key (no duplicates, at most 16 entries).
    void addStringHistory(const QString &key, const QString &text);

    bool ignoreCase() const;
    void setIgnoreCase(bool on);
    bool wholeWordOnly() const;
    void setWholeWordOnly(bool on);
    bool regExp() const;
    void setRegExp(bool on);
    bool loopSearch() const;
    void setLoopSearch(bool on);
    bool escapeSeq() const;
    void setEscapeSeq(bool on);
    bool selectedDoc() const;
    void setSelectedDoc(bool on);

Q_SIGNALS:
    void ignoreCaseChanged(bool on);
    void wholeWordOnlyChanged(bool on);
    void regExpChanged(bool on);
    void findStringChanged(const QString &text);

public Q_SLOTS:
    void findBackward();
    void findForward();
    void replaceFind();
    void replaceAll();
    void undo();
    void redo();
    void regexpHelp();

private:
    // The flags of the two option boxes; the expression choice goes to the global setting, which the view reads.
    int searchFlags();
    bool searchAndRecord(bool forward);
    void undoRedo(bool redo);
    // One undo (redo) step in the view, the cursor at its position.
    void undoInView(bool redo);
    void showStatus(const QString &text, int timeout = 0);
    void showStatusOnText(const QString &text);
    QString elapsedSeconds() const;

    std::unique_ptr<Ui::ReplaceDlg> m_ui;
    GlobalSettings *m_globalSettings;
    QElapsedTimer m_time;
    QPointer<EditView> m_view;
    int m_undoPosAtOpen = -1;
    int m_selBegin = -1;
    int m_selEnd = -1;
    QSettings *m_store;
};
