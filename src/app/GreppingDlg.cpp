/*
 * Keeps the full folder path in m_dir and shows it in the label, elided in the middle to the
 * label's current width, and redoes this on every resize.
 */
#include "GreppingDlg.h"

#include "ui_GreppingDlg.h"

GreppingDlg::GreppingDlg()
    : QDialog(nullptr)
    , m_ui(std::make_unique<Ui::GreppingDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    // The text never sets the width.
    m_ui->dir->setSizePolicy(QSizePolicy::Ignored, m_ui->dir->sizePolicy().verticalPolicy());
}

GreppingDlg::~GreppingDlg() = default;

void GreppingDlg::setGreppingDir(const QString &dir)
{
    m_dir = dir;
    m_ui->dir->setToolTip(dir);
    showDir();
}

void GreppingDlg::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    showDir();
}

void GreppingDlg::showDir()
{
    // Before setGreppingDir is called there is nothing to show.
    if (m_dir.isNull())
        return;
    const int width = m_ui->dir->contentsRect().width();
    m_ui->dir->setText(m_ui->dir->fontMetrics().elidedText(m_dir, Qt::ElideMiddle, width));
}
