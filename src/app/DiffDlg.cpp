/*
 * Builds the comparison form from its generated UI and does nothing else.
 */
#include "DiffDlg.h"

#include "ui_DiffDlg.h"

DiffDlg::DiffDlg(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::DiffDlg>())
{
    m_ui->setupUi(this);
}

DiffDlg::~DiffDlg() = default;
