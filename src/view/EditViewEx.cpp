// The line commands of the ex interpreter on this view: delete, move and copy a range of lines, and the deletion
// of every line :g marked.
#include "EditView.h"

#include <algorithm>
#include <vector>

#include "Buffer.h"
#include "Document.h"
#include "EditBatch.h"
#include "GapBuffer.h"
#include "LineFlag.h"
#include "TextCursor.h"
#include "ViEngine.h"
#include "ViewLineMgr.h"

namespace {
bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Units copied at a time when lines are copied within the text: a large copy never holds a second whole text.
constexpr int CopyChunk = 1 << 20;
} // namespace

// Units of the line break that ends just before pos (0 when none ends there).
static int breakBefore(const Buffer &b, int pos)
{
    if (pos <= 0 || !isBreak(b.charAt(pos - 1)))
        return 0;
    return pos >= 2 && b.charAt(pos - 2) == u'\r' && b.charAt(pos - 1) == u'\n' ? 2 : 1;
}

bool EditView::execExLineCommand(int cmd, const ExRange &range)
{
    Buffer *b = buffer();
    const int start = lineStartPosition(std::max(range.first - 1, 0));
    const int end = std::max(start, lineStartPosition(std::max(range.second, 0)));
    TextCursor *c = m_textCursor;
    c->setSelectionMode(SelectionMode::Plain);
    if (cmd == ViCmd::ExDelete) {
        if (end > start)
            b->deleteText(start, end - start);
        updateOtherViews();
        updateView();
        c->setPosition(start);
        c->movePosition(MoveOp::FirstNonBlank, false, 1, false);
        return true;
    }
    if (end == start)
        return false;
    int dest = lineStartPosition(std::max(range.dest, 0));
    // Moving lines to where they already are changes nothing.
    if (cmd == ViCmd::ExMove && (dest == start || dest == end))
        return false;
    const QString nl = newLineText();
    // The last line of a text without a final break gets one wherever it goes, and lines put after such a line
    // come after a break of their own, so that no two lines are ever joined.
    const bool blockHasBreak = isBreak(b->charAt(end - 1));
    const int len = textLength();
    if (cmd == ViCmd::ExCopy) {
        const bool afterUnbroken = dest == len && breakBefore(*b, len) == 0 && len > 0;
        const int body = end - start - (afterUnbroken ? breakBefore(*b, end) : 0);
        const QString head = afterUnbroken ? nl : QString();
        const QString tail = !blockHasBreak && !afterUnbroken ? nl : QString();
        const int total = int(head.size()) + body + int(tail.size());
        if (int64_t(len) + total > INT32_MAX - 1)
            return false;
        {
            EditBatch batch(*b, 2 + body / CopyChunk + 1, total, dest);
            int at = dest;
            if (!head.isEmpty()) {
                b->insertText(at, head);
                at += int(head.size());
            }
            if (dest > start && dest < end) {
                // Into the copied lines themselves: the source is split by the insertion, so it is read whole.
                const QString text = this->text(start, body);
                b->insertText(at, text);
                at += body;
            } else {
                // The source moves on by what went in before it. One scratch piece serves every chunk, so that
                // no chunk costs a fresh allocation and its page faults.
                std::vector<char16_t> piece(size_t(std::min(CopyChunk, body)));
                for (int off = 0; off < body;) {
                    const int n = std::min(CopyChunk, body - off);
                    const int src = start + off + (dest <= start ? at - dest : 0);
                    b->store().read(src, piece.data(), n);
                    b->insertText(at, piece.data(), n);
                    at += n;
                    off += n;
                }
            }
            if (!tail.isEmpty())
                b->insertText(at, tail);
        }
        updateOtherViews();
        c->setPosition(std::min(dest + total, textLength()));
        return true;
    }
    // Move: the lines and, when they are the text's last line without a break, the break before them.
    const int cutFrom = blockHasBreak ? start : start - breakBefore(*b, start);
    QString text = this->text(start, end - start);
    b->openUndoBlock();
    b->deleteText(cutFrom, end - cutFrom);
    if (dest >= end)
        dest -= end - cutFrom;
    const int newLen = textLength();
    if (dest >= newLen && newLen > 0 && breakBefore(*b, newLen) == 0) {
        // After the last line, which has no break.
        if (blockHasBreak)
            text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
        text.prepend(nl);
        dest = newLen;
    } else if (!blockHasBreak) {
        text += nl;
    }
    b->insertText(dest, text);
    b->closeUndoBlock();
    updateOtherViews();
    c->setPosition(std::min(dest + int(text.size()), textLength()));
    return true;
}

int EditView::deleteMarkedLines()
{
    if (!m_document)
        return 0;
    Buffer *b = buffer();
    const int lines = b->lineCount();
    // One pass counts the runs of marked lines, so that the room for the edits is taken once.
    int64_t runs = 0;
    int64_t removed = 0;
    int deleted = 0;
    for (int i = 0; i < lines;) {
        if (!(b->lineFlags(i) & Marked)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < lines && (b->lineFlags(j) & Marked))
            ++j;
        ++runs;
        removed += b->lineStartPosition(j) - b->lineStartPosition(i);
        deleted += j - i;
        i = j;
    }
    if (runs == 0)
        return 0;
    const bool wasModified = isModified();
    int lastRunAt = -1;
    int64_t removedBefore = 0;
    {
        // From the back, so that the lines still to go keep their numbers and the gap moves least.
        EditBatch batch(*b, runs, 0, int(b->size()), removed);
        for (int j = lines; j > 0;) {
            if (!(b->lineFlags(j - 1) & Marked)) {
                --j;
                continue;
            }
            int i = j - 1;
            while (i > 0 && (b->lineFlags(i - 1) & Marked))
                --i;
            const int from = int(b->lineStartPosition(i));
            const int to = int(b->lineStartPosition(j));
            b->clearLineFlag(i, Marked);
            batch.remove(from, to - from);
            if (lastRunAt < 0)
                lastRunAt = from;
            else
                removedBefore += to - from;
            j = i;
        }
    }
    // The cursor goes where the last run of lines was.
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(int(std::clamp<int64_t>(lastRunAt - removedBefore, 0, textLength())));
    m_textCursor->movePosition(MoveOp::FirstNonBlank, false, 1, false);
    afterEdit(wasModified);
    makeCursorVisible(false);
    updateView();
    return deleted;
}
