#pragma once

#include <QLineEdit>

// The find box's line edit: tells the window when it gets the focus and when Esc is pressed in it.
class FindLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FindLineEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void focusIn();
    void escPressed();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
};
