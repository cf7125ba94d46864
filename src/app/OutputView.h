#pragma once

#include <QPlainTextEdit>

// The pane of the Output dock: plain text the user may edit, whose lines lead to what they name. A double click,
// Return or Enter on a line follows it: a line of the current view, a file at a line, or a tag.
class OutputView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit OutputView(QWidget *parent = nullptr);

    // Follows the line of the text cursor as a double click does.
    void jumpAtCursor();

Q_SIGNALS:
    // line counts from 0.
    void jump(int line);
    // line counts from 1; -1 when the line names none.
    void tagJump(const QString &path, int line);
    void tagsJump(const QString &name, const QString &path, const QString &address);
    void escPressed();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};
