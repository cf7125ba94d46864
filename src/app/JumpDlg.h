#pragma once

#include <QDialog>

#include <memory>

class EditView;

namespace Ui {
class JumpDlg;
}

// Asks for a line of the view's document (1 to its number of lines), starting at the cursor's line.
class JumpDlg : public QDialog
{
    Q_OBJECT

public:
    explicit JumpDlg(EditView *view, QWidget *parent = nullptr);
    ~JumpDlg() override;

    // Counted from 1, as shown.
    int lineNumber() const;
    void setLineNumber(int line);
    int maximumLine() const;

private:
    std::unique_ptr<Ui::JumpDlg> m_ui;
    EditView *m_view;
};
