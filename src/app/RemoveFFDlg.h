#pragma once

#include <QDialog>

class QSettings;

namespace Ui {
class RemoveFFDlg;
}

// Removes entries from the favourite-file list: the list sorted by text, Remove takes the current row out of the
// list and of the store at once.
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
    Ui::RemoveFFDlg *ui;
    QSettings *m_store = nullptr;
};
