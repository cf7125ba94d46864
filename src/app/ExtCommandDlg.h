#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class ExtCommandDlg;
}

// Asks for an external command line, offering the remembered ones and the current file's path.
class ExtCommandDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ExtCommandDlg(QWidget *parent = nullptr);
    ~ExtCommandDlg() override;

    // The remembered command lines, newest first; the first is shown with its whole text selected.
    void setCommands(const QStringList &commands);
    // The current file's full path (empty for none), for PasteFullPath.
    void setFullPath(const QString &path) { m_fullPath = path; }
    QString commandText() const;

public Q_SLOTS:
    // Inserts the file's path at the cursor, quoted so that the command line keeps it one argument.
    void pasteFullPath();

private:
    std::unique_ptr<Ui::ExtCommandDlg> m_ui;
    QString m_fullPath;
};
