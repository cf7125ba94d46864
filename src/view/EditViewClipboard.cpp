// Copy, cut and paste through the system clipboard, and the box format that carries a rectangle of columns.
#include "EditView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <algorithm>

#include "Buffer.h"
#include "Document.h"
#include "EditBatch.h"
#include "EditViewPopupMenu.h"
#include "TextCursor.h"
#include "ViewLineMgr.h"

namespace {
// Units from which a paste reserves its room in the text store up front.
constexpr qsizetype LargePaste = 1 << 20;

// Selects the cursor's view line with its break, or to the line end on the last line; false when that selects
// nothing either.
bool selectCurrentLine(TextCursor &c)
{
    c.movePosition(MoveOp::StartOfLine);
    c.movePosition(MoveOp::Down, true);
    if (!c.hasSelection())
        c.movePosition(MoveOp::EndOfLine, true);
    return c.hasSelection();
}

QClipboard *clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
}

int EditView::copy(bool bCut, bool append)
{
    Q_UNUSED(bCut);
    if (!m_document)
        return 0;
    if (isBoxSelectionMode())
        return boxCopy();
    TextCursor c = *m_textCursor;
    if (!c.hasSelection() && !selectCurrentLine(c))
        return 0;
    const int begin = c.selectionBegin();
    const int end = std::min(c.selectionEnd(), textLength());
    if (end <= begin)
        return 0;
    m_document->copyToClipboard(begin, end - begin, append);
    return end - begin;
}

void EditView::cut(bool append)
{
    if (!m_document)
        return;
    const bool wasModified = isModified();
    copy(true, append);
    if (!hasSelection() && !selectCurrentLine(*m_textCursor))
        return;
    spawnDeletedChars();
    m_textCursor->deleteChar();
    if (!wasModified && isModified())
        emit modifiedChanged();
    emit boxSelectionModeChanged(isBoxSelectionMode());
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
}

void EditView::paste()
{
    QClipboard *cb = clipboard();
    const QMimeData *data = cb ? cb->mimeData() : nullptr;
    if (!data)
        return;
    // Only the marker's presence counts: clipboard managers may keep or drop its payload.
    if (data->hasFormat(boxSelectFormat()))
        boxPaste(data->text());
    else
        pasteText(cb->text());
}

bool EditView::isPasteRefused(const QString &text) const
{
    // The practice game is played by editing, not by pasting whole answers.
    return m_gameView && (text.count(QLatin1Char('\n')) >= 10 || text.count(QLatin1Char('\r')) >= 10);
}

void EditView::pasteText(const QString &text)
{
    if (!m_document || text.isEmpty() || isPasteRefused(text))
        return;
    if (!isBoxSelectionMode())
        spawnDeletedChars();
    const bool wasModified = isModified();
    // A large text takes exactly its room: growing by doubling would touch far more memory than it needs.
    if (text.size() >= LargePaste && !isBoxSelectionMode())
        buffer()->reserveGrowth(m_textCursor->selectionBegin(), text.size());
    m_textCursor->insertText(text);
    emit textInserted(text);
    if (!wasModified && isModified())
        emit modifiedChanged();
    checkAssocParen();
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
}

int EditView::boxCopy()
{
    if (!m_document)
        return 0;
    QString text;
    int count = 0;
    const int bottom = std::min(m_textCursor->boxBottomViewLine(), lastViewLine());
    for (int v = m_textCursor->boxTopViewLine(); v <= bottom; ++v) {
        int from = 0;
        int to = 0;
        m_textCursor->boxRowRange(v, from, to);
        text += this->text(from, to - from);
        text += QLatin1Char('\n');
        count += to - from;
    }
    QClipboard *cb = clipboard();
    if (text.isEmpty() || !cb)
        return count;
    auto *data = new QMimeData;
    // One byte rather than none: some clipboard managers drop formats that carry no data.
    data->setData(boxSelectFormat(), QByteArray(1, '1'));
    data->setText(text);
    cb->setMimeData(data);
    return count;
}

void EditView::boxPaste(const QString &text)
{
    if (!m_document || text.isEmpty() || isPasteRefused(text))
        return;
    const bool wasModified = isModified();
    QStringList rows = text.split(QLatin1Char('\n'));
    if (rows.last().isEmpty())
        rows.removeLast();
    if (rows.isEmpty())
        return;
    int targetLine = 0;
    int64_t targetX = 0;
    if (isBoxSelectionMode()) {
        targetLine = viewLineToDocLine(m_textCursor->boxTopViewLine());
        targetX = m_textCursor->boxLeftX();
        m_textCursor->setBoxSelectionMode(false);
        emit boxSelectionModeChanged(false);
        updateView();
    } else {
        m_textCursor->clearSelection();
        const int v = m_textCursor->viewLine();
        targetLine = positionToLine(cursorPosition());
        targetX = positionToX(v, cursorPosition() - viewLineStart(v));
    }
    const int keep = cursorPosition();
    Buffer *b = buffer();
    const int rowCount = int(rows.size());
    // The rows go to document lines: a fold over the lines they reach opens first, else every row would land on
    // the fold's first line.
    for (int line = targetLine + 1; line < targetLine + rowCount && line <= b->lastLine(); ++line) {
        const int v = docLineToViewLine(line);
        if (viewLineToDocLine(v) != line)
            expandViewLine(v);
    }
    const int missing = std::max(0, targetLine + rowCount - (b->lastLine() + 1));
    const QString nl = newLineText();
    const int64_t space = std::max<int64_t>(1, textWidth(QStringLiteral(" ")));
    // At most as many spaces as reach the x on an empty line pad a row.
    const int64_t maxPad = targetX / space + 1;
    int64_t growth = int64_t(missing) * nl.size();
    for (const QString &row : rows)
        growth += row.size() + maxPad;
    {
        EditBatch batch(*b, rowCount + 1, growth, b->size());
        for (int i = 0; i < missing; ++i)
            batch.insert(int(b->size()), nl);
        for (int i = rowCount - 1; i >= 0; --i) {
            const QString &row = rows[i];
            if (row.isEmpty())
                continue;
            const int line = targetLine + i;
            const int v = docLineToViewLine(line);
            const int start = viewLineStart(v);
            const int pos = start + xToPosition(v, int(std::min<int64_t>(targetX, INT_MAX)));
            const int64_t x = positionToX(v, pos - start);
            // A shorter line is filled with spaces up to the box's x.
            const int pad = x < targetX ? int((targetX - x + space - 1) / space) : 0;
            batch.insert(pos, QString(pad, QLatin1Char(' ')) + row);
        }
    }
    m_textCursor->setPosition(std::min(keep, textLength()));
    afterEdit(wasModified);
    checkAssocParen();
    makeCursorVisible(false);
    updateView();
}

void EditView::setBoxSelectionMode(bool on)
{
    m_textCursor->setBoxSelectionMode(on);
    emit boxSelectionModeChanged(on);
    updateView();
}

void EditView::contextMenuEvent(QContextMenuEvent *e)
{
    EditViewPopupMenu *menu = popupMenu();
    menu->exec(e->globalPos());
    delete menu;
}

EditViewPopupMenu *EditView::popupMenu()
{
    auto *menu = new EditViewPopupMenu(this);
    connect(menu, &EditViewPopupMenu::undo, this, &EditView::undo);
    connect(menu, &EditViewPopupMenu::redo, this, &EditView::redo);
    connect(menu, &EditViewPopupMenu::copy, this, [this] { copy(); });
    connect(menu, &EditViewPopupMenu::cut, this, [this] { cut(); });
    connect(menu, &EditViewPopupMenu::paste, this, &EditView::paste);
    connect(menu, &EditViewPopupMenu::selectAll, this, &EditView::selectAll);
    return menu;
}
