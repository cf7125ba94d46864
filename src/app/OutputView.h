#pragma once

#include <QPlainTextEdit>

#include "OutputTail.h"

// The pane of the Output dock: plain text the user may edit, whose lines lead to what they name. A double click,
// Return or Enter on a line follows it: a line of the current view, a file at a line, or a tag.
class OutputView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit OutputView(QWidget *parent = nullptr);

    // Appends text at the end and shows it there. The pane keeps the newest part of what it was given (see
    // OutputTail); a CR, alone or before an LF, ends a line.
    void appendOutput(const QString &text);
    const OutputTail &tail() const { return m_tail; }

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

private:
    void keepTail();

    OutputTail m_tail;
};
