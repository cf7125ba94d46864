#include "GreppingDlg.h"

#include "ui_GreppingDlg.h"

GreppingDlg::GreppingDlg()
    : QDialog(nullptr)
    , m_ui(std::make_unique<Ui::GreppingDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
}

GreppingDlg::~GreppingDlg() = default;

void GreppingDlg::setGreppingDir(const QString &dir)
{
    m_ui->dir->setText(dir);
}
