#pragma once

#include <QByteArrayList>
#include <QPlainTextEdit>
#include <QStringList>

#include "OutputTail.h"

// The pane of the Output dock: plain text the user may edit, whose lines lead to what they name. A double click,
// Return or Enter on a line follows it: a line of the current view, a file at a line, or a tag.
class OutputView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit OutputView(QWidget *parent = nullptr);

    // Appends text at the end and shows it there. The pane keeps the newest part of what it was given (see
    // OutputTail); a CR, alone or before an LF, ends a line. headings: lines of text that are grep headings, in
    // order, and paths the bytes of their files, which a jump from them opens (see GrepEngine::headingsShown).
    void appendOutput(const QString &text, const QStringList &headings = {}, const QByteArrayList &paths = {});
    const OutputTail &tail() const { return m_tail; }
    // How much the pane keeps (tests make it small).
    void setTailLimits(qsizetype units, int lines) { m_tail = OutputTail(units, lines); }

    // Follows the line of the text cursor as a double click does.
    void jumpAtCursor();

Q_SIGNALS:
    // line counts from 0.
    void jump(int line);
    // line counts from 1; -1 when the line names none.
    void tagJump(const QString &path, int line);
    void tagsJump(const QString &name, const QString &path, const QString &address);
    void escPressed();
    // A line named a file that no path can name; the user has been told.
    void jumpRefused();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void keepTail();

    OutputTail m_tail;
};
