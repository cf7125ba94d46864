#include "RemoveFFDlg.h"

#include <QSettings>

#include <algorithm>

#include "FileLists.h"
#include "SettingsStore.h"
#include "ShownName.h"
#include "ui_RemoveFFDlg.h"

RemoveFFDlg::RemoveFFDlg(QSettings *store, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::RemoveFFDlg)
    , m_store(store)
{
    ui->setupUi(this);
    QStringList files = FileLists::read(m_store, FileLists::favoriteKey);
    files.sort(Qt::CaseSensitive);
    for (const QString &file : files) {
        // A row shows the name on one line; the entry itself goes with it.
        auto *item = new QListWidgetItem(ShownName::of(file), ui->listWidget);
        item->setData(Qt::UserRole, file);
    }
    // A row is chosen from the start, so that Remove works from the keyboard at once.
    selectRow(0);
    connect(ui->removeButton, &QPushButton::clicked, this, &RemoveFFDlg::removeFile);
}

RemoveFFDlg::~RemoveFFDlg()
{
    delete ui;
}

void RemoveFFDlg::removeFile()
{
    // The selected row, not the current one: the list makes its first row current when it takes the focus,
    // and nobody chose that.
    const QList<QListWidgetItem *> selected = ui->listWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = ui->listWidget->row(selected.first());
    // Read again: another window of the program may have changed the list meanwhile.
    QStringList files = FileLists::read(m_store, FileLists::favoriteKey);
    const qsizetype index = files.indexOf(ui->listWidget->item(row)->data(Qt::UserRole).toString());
    if (index < 0)
        return;
    files.removeAt(index);
    SettingsStore::use(m_store, [&](QSettings &s) { s.setValue(FileLists::favoriteKey, files); });
    delete ui->listWidget->takeItem(row);
    // The next row (or the new last one) takes its place, for the next Remove.
    selectRow(std::min(row, ui->listWidget->count() - 1));
}

void RemoveFFDlg::selectRow(int row)
{
    if (row < 0 || row >= ui->listWidget->count())
        return;
    ui->listWidget->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}
