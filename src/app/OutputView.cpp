#include "OutputView.h"

#include <QKeyEvent>
#include <QTextBlock>

#include "OutputLine.h"

OutputView::OutputView(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void OutputView::jumpAtCursor()
{
    const QTextDocument *doc = document();
    const OutputLine target = OutputLine::parse([doc](int i) { return doc->findBlockByNumber(i).text(); },
                                                textCursor().blockNumber(), true);
    switch (target.kind) {
    case OutputLine::Kind::ViewLine: Q_EMIT jump(target.line); break;
    case OutputLine::Kind::File: Q_EMIT tagJump(target.file, target.line); break;
    case OutputLine::Kind::Tag: Q_EMIT tagsJump(target.name, target.file, target.address); break;
    case OutputLine::Kind::None: break;
    }
}

void OutputView::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The press before it has put the text cursor on the clicked line; no word is selected.
    Q_UNUSED(e);
    jumpAtCursor();
}

void OutputView::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        Q_EMIT escPressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        jumpAtCursor();
        return;
    default:
        QPlainTextEdit::keyPressEvent(e);
    }
}
