#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class GreppingDlg;
}

// Shows the folder a grep is reading and offers Terminate, which closes the dialog (the caller then stops the
// search). A window of its own, kept above the others.
class GreppingDlg : public QDialog
{
    Q_OBJECT

public:
    GreppingDlg();
    ~GreppingDlg() override;

Q_SIGNALS:
    void terminate();

public Q_SLOTS:
    // Shown elided in the middle to the dialog's width (a long path would push Terminate off the screen), whole in
    // the tool tip.
    void setGreppingDir(const QString &dir);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showDir();

    std::unique_ptr<Ui::GreppingDlg> m_ui;
    QString m_dir;
};
