/*
 * Wraps the generated command form: setCommands fills the editable combo, commandText reads back
 * whatever the combo shows, and pasteFullPath inserts the path stored by setFullPath.
 */
#include "ExtCommandDlg.h"

#include <QLineEdit>

#include "ProcessArguments.h"
#include "ui_ExtCommandDlg.h"

ExtCommandDlg::ExtCommandDlg(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ExtCommandDlg>())
{
    m_ui->setupUi(this);
}

ExtCommandDlg::~ExtCommandDlg() = default;

void ExtCommandDlg::setCommands(const QStringList &commands)
{
    m_ui->cmdText->clear();
    m_ui->cmdText->addItems(commands);
    // With no commands, index -1 leaves no current entry, so the edit starts empty.
    m_ui->cmdText->setCurrentIndex(commands.isEmpty() ? -1 : 0);
    m_ui->cmdText->lineEdit()->selectAll();
}

QString ExtCommandDlg::commandText() const
{
    return m_ui->cmdText->currentText();
}

void ExtCommandDlg::pasteFullPath()
{
    if (!m_fullPath.isEmpty())
        m_ui->cmdText->lineEdit()->insert(ProcessArguments::quote(m_fullPath));
}
