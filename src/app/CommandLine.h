#pragma once

#include <QLineEdit>

// The one-line editor of an ex command (after ':') or a search pattern (after '/' or '?'). Position 0 always
// holds the opening character; the keys below keep the cursor after it.
class CommandLine : public QLineEdit
{
    Q_OBJECT

public:
    explicit CommandLine(QWidget *parent = nullptr);

Q_SIGNALS:
    void focusOut();
    void escPressed();
    void spacePressed();
    void slashPressed();
    void colonPressed();
    void upPressed();
    void downPressed();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};
