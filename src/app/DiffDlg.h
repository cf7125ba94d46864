#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class DiffDlg;
}

// The form of a comparison with another file; it offers the fields and does nothing with them yet.
class DiffDlg : public QDialog
{
    Q_OBJECT

public:
    explicit DiffDlg(QWidget *parent = nullptr);
    ~DiffDlg() override;

private:
    std::unique_ptr<Ui::DiffDlg> m_ui;
};
