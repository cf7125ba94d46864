/*
 * Fills the line box from the view: its range runs from 1 to the document's last line plus one,
 * and it starts on the cursor's line counted from 1; the accessors read and set that box.
 */
#include "JumpDlg.h"

#include <QLineEdit>

#include "Buffer.h"
#include "EditView.h"
#include "ui_JumpDlg.h"

JumpDlg::JumpDlg(EditView *view, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::JumpDlg>())
    , m_view(view)
{
    m_ui->setupUi(this);
    const Buffer *buffer = view ? view->buffer() : nullptr;
    // A text ending with a line break has an empty last line, which counts.
    m_ui->lineNumber->setRange(1, buffer ? buffer->lastLine() + 1 : 1);
    m_ui->lineNumber->setValue(view ? view->cursorLine() + 1 : 1);
    // Selected, so that a typed number replaces the shown one.
    m_ui->lineNumber->selectAll();
}

JumpDlg::~JumpDlg() = default;

int JumpDlg::lineNumber() const
{
    return m_ui->lineNumber->value();
}

void JumpDlg::setLineNumber(int line)
{
    m_ui->lineNumber->setValue(line);
}

int JumpDlg::maximumLine() const
{
    return m_ui->lineNumber->maximum();
}
