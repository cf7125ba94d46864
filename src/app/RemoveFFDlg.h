#pragma once

#include <QDialog>

class QSettings;

namespace Ui {
class RemoveFFDlg;
}

// Removes entries from the favourite-file list: the list sorted by text, Remove takes the selected row out of the
// list and of the store at once. The first row is selected when the dialog opens, and the next one after a removal.
class RemoveFFDlg : public QDialog
{
    Q_OBJECT

public:
    // store: where the list lives; null means the application's store.
    explicit RemoveFFDlg(QSettings *store = nullptr, QWidget *parent = nullptr);
    ~RemoveFFDlg() override;

public slots:
    void removeFile();

private:
    // Makes row current and the one selected row; nothing for a row the list does not have.
    void selectRow(int row);

    Ui::RemoveFFDlg *ui;
    QSettings *m_store = nullptr;
};
