#pragma once

#include <QDialog>
#include <QStringList>

class QListWidgetItem;

namespace Ui {
class ClipboardHistDlg;
}

// The whole clipboard history, one row per entry, newest first; Paste or a double click chooses a row.
class ClipboardHistDlg : public QDialog
{
    Q_OBJECT

public:
    // Entries longer than this show their beginning only; the entry chosen is always inserted whole.
    static constexpr int DisplayLength = 1000;

    explicit ClipboardHistDlg(const QStringList &history, QWidget *parent = nullptr);
    ~ClipboardHistDlg() override;

    // The row chosen, -1 until the dialog is accepted.
    int chosenRow() const { return m_row; }
    // The text a history entry shows in the list.
    static QString rowText(const QString &entry);

public slots:
    void accept() override;
    void itemDoubleClicked(QListWidgetItem *item);

private:
    Ui::ClipboardHistDlg *ui;
    int m_row = -1;
};
