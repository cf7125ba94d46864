#include "OutputView.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "OutputLine.h"
#include "Prompter.h"

namespace {
// The file of a grep heading's block, with the heading as written: an edited heading no longer names it.
struct HeadingFile : QTextBlockUserData
{
    HeadingFile(const QString &h, const QByteArray &p)
        : heading(h)
        , path(p)
    {
    }
    QString heading;
    QByteArray path;
};
} // namespace

OutputView::OutputView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Output is no work to undo, and the undo history would hold on to every piece of text ever cut away.
    setUndoRedoEnabled(false);
}

void OutputView::appendOutput(const QString &text, const QStringList &headings, const QByteArrayList &paths)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    const int firstBlock = cursor.blockNumber();
    // The pane takes a CR as a line break of its own: a CR LF pair would make two.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    insertPlainText(plain);
    // The file goes with its heading's block, so it stays right when older lines are dropped or others edited.
    const qsizetype n = std::min(headings.size(), paths.size());
    qsizetype k = 0;
    for (QTextBlock b = document()->findBlockByNumber(firstBlock); b.isValid() && k < n; b = b.next()) {
        if (b.text() == headings[k]) {
            b.setUserData(new HeadingFile(headings[k], paths[k]));
            ++k;
        }
    }
    keepTail();
}

void OutputView::keepTail()
{
    QTextDocument *doc = document();
    OutputTail::Text text;
    // Without the paragraph end that the document always has.
    text.size = doc->characterCount() - 1;
    text.lines = doc->blockCount();
    text.lineStart = [doc](int line) { return qsizetype(doc->findBlockByNumber(line).position()); };
    text.lineOf = [doc](qsizetype pos) { return doc->findBlock(int(pos)).blockNumber(); };
    text.firstLine = [doc] { return doc->firstBlock().text(); };
    const std::optional<OutputTail::Trim> trim = m_tail.trim(text);
    if (!trim)
        return;
    QTextCursor cut(doc);
    cut.beginEditBlock();
    cut.setPosition(int(trim->from));
    cut.setPosition(int(trim->to), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.setPosition(0);
    cut.setPosition(int(trim->noticeLength), QTextCursor::KeepAnchor);
    cut.insertText(trim->notice + QLatin1Char('\n'));
    cut.endEditBlock();
}

void OutputView::jumpAtCursor()
{
    const QTextDocument *doc = document();
    OutputLine target = OutputLine::parse([doc](int i) { return doc->findBlockByNumber(i).text(); },
                                          textCursor().blockNumber(), true);
    if (target.kind == OutputLine::Kind::File) {
        // A heading that grep wrote names its file by the bytes kept with it, not by the text shown.
        const QTextBlock heading = doc->findBlockByNumber(target.headingLine);
        const auto *file = dynamic_cast<const HeadingFile *>(heading.userData());
        if (file && file->heading == heading.text() && !target.takeFileOfBytes(file->path)) {
            Prompter::warning(OutputLine::unopenableText(target.file));
            Q_EMIT jumpRefused();
            return;
        }
    }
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
