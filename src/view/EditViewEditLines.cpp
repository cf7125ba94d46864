// Edit commands over whole lines: line-break normalisation, #if blocks, comments, renumbering and joining. Those
// that can reach every line of a large text edit through one EditBatch, front to back or back to front.
#include "EditView.h"

#include <QElapsedTimer>
#include <algorithm>

#include "Buffer.h"
#include "Document.h"
#include "EditBatch.h"
#include "SpliceBatch.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewTokenizer.h"

namespace {
bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Where the line's break begins: its end before CR LF, LF or CR.
int breakStart(const Buffer &b, int line)
{
    const int start = int(b.lineStartPosition(line));
    int end = int(b.lineStartPosition(line + 1));
    if (line + 1 >= b.lineTable().count())
        end = int(b.size());
    if (end > start && b.charAt(end - 1) == u'\n')
        --end;
    if (end > start && b.charAt(end - 1) == u'\r')
        --end;
    return end;
}

// The position after the line's break (the next line's start), or the text's end.
int lineLimit(const Buffer &b, int line)
{
    return line + 1 < b.lineTable().count() ? int(b.lineStartPosition(line + 1)) : int(b.size());
}

// A position of the text as it was before a batch of edits, carried along to where its character stands after
// them. Each edit is given in the old text's positions, in any order: text inserted at the position goes before
// it, and a position inside removed text goes to where that text was.
struct Follow
{
    explicit Follow(int pos)
        : old(pos)
    {
    }
    void edit(int pos, int removed, int inserted)
    {
        if (pos + removed <= old)
            shift += inserted - removed;
        else if (pos < old)
            shift += pos - old;
    }
    int now() const { return old + shift; }

    int old;
    int shift = 0;
};

// After edits inside the lines [first, last] that left every line where it was: a selection covers those lines
// whole, a lone cursor goes to cursor (where its character stands now).
void keepLines(EditView &v, int first, int last, int cursor)
{
    TextCursor *c = v.textCursor();
    if (c->hasSelection())
        v.selectLineRange(v.lineStartPosition(first), lineLimit(*v.buffer(), last), c->position() >= c->anchor());
    else
        c->setPosition(cursor);
}
}

void EditView::selectLineRange(int begin, int end, bool cursorAtEnd)
{
    if (!m_document)
        return;
    if (isBoxSelectionMode()) {
        m_textCursor->setBoxSelectionMode(false);
        emit boxSelectionModeChanged(false);
    }
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(cursorAtEnd ? begin : end);
    m_textCursor->setPosition(cursorAtEnd ? end : begin, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Line breaks

void EditView::replaceToCurrentNewLine()
{
    if (!m_document)
        return;
    Buffer *b = buffer();
    const QString nl = newLineText();
    const int last = b->lineCount() - 1;
    const bool wasModified = isModified();
    // Both ends of the cursor stay on their characters, so a selection keeps its lines.
    Follow pos(m_textCursor->position());
    Follow anchor(m_textCursor->anchor());
    {
        // Made in one pass. Should the edits not keep the lines after all, they are made one by one, and a new
        // break must never meet an old one as CR then LF, which would make the two one break: LF breaks are put
        // in from the front (an old lone CR above would meet them), the others from the back (an old LF below
        // would meet a new CR).
        const bool forward = nl == QLatin1String("\n");
        SpliceBatch batch(*b, last + 1, int64_t(last + 1) * nl.size(), !forward);
        for (int line = 0; line <= last; ++line) {
            const int from = breakStart(*b, line);
            const int to = lineLimit(*b, line);
            if (to > from && !(to - from == nl.size() && b->isMatchedString(from, nl))) {
                batch.replace(from, to - from, nl);
                pos.edit(from, to - from, int(nl.size()));
                anchor.edit(from, to - from, int(nl.size()));
            }
        }
        if (!batch.commit())
            return;
    }
    m_textCursor->setPosition(pos.now(), true);
    m_textCursor->setAnchor(anchor.now());
    afterEdit(wasModified);
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// #if blocks

void EditView::sharpIfCommentOut(bool withElse)
{
    if (!m_document)
        return;
    int first = m_textCursor->viewLine();
    int end = first + 1;
    if (hasSelection()) {
        first = m_textCursor->firstSelectedViewLine();
        const int last = m_textCursor->lastSelectedViewLine();
        end = m_textCursor->selectionEnd() == viewLineStart(last) ? last : last + 1;
    }
    const QString nl = newLineText();
    Buffer *b = buffer();
    const bool wasModified = isModified();
    int endPos = viewLineStart(end);
    QString endif = QStringLiteral("#endif") + nl;
    // Past the end of a text without a final break the closing line needs a break of its own in front.
    int breakBefore = 0;
    if (end > lastViewLine() || (endPos == textLength() && !b->endsWithNewLine())) {
        endPos = textLength();
        if (!b->endsWithNewLine()) {
            endif.prepend(nl);
            breakBefore = int(nl.size());
        }
    }
    const QString head = withElse ? QStringLiteral("#if\t1") + nl + QStringLiteral("#else") + nl
                                  : QStringLiteral("#if\t0") + nl;
    const int start = viewLineStart(first);
    const int cursor = m_textCursor->position();
    b->openUndoBlock();
    m_document->insertText(endPos, endif);
    m_document->insertText(start, head);
    b->closeUndoBlock();
    // The enclosed lines stay selected, up to the start of the #endif line; a lone cursor stays on its line.
    const int shift = int(head.size());
    if (hasSelection())
        selectLineRange(start + shift, endPos + shift + breakBefore,
                        m_textCursor->position() >= m_textCursor->anchor());
    else
        m_textCursor->setPosition(cursor + shift);
    afterEdit(wasModified);
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Comments

void EditView::moveLineCmntToPrev()
{
    if (!m_document)
        return;
    const QString comment = m_typeSettings->text(TypeSettings::Text::LineComment);
    if (comment.isEmpty())
        return;
    Buffer *b = buffer();
    const int line = positionToLine(cursorPosition());
    const int start = lineStartPosition(line);
    const int end = breakStart(*b, line);
    ViewTokenizer tk(m_typeSettings, b, start, end - start, end);
    tk.setLineComment(comment);
    int at = -1;
    while (!tk.nextToken().isEmpty()) {
        if (tk.kind() == CommentDelimToken && tk.token() == comment) {
            at = tk.m_tokenStart;
            break;
        }
    }
    if (at < 0)
        return;
    // The blanks before the comment go with it.
    int cut = at;
    while (cut > start && isBlank(b->charAt(cut - 1)))
        --cut;
    if (cut == start)
        return;
    const QString moved = text(cut, end - cut).trimmed();
    int indent = start;
    while (indent < end && isBlank(b->charAt(indent)))
        ++indent;
    const QString above = text(start, indent - start) + moved + newLineText();
    const bool wasModified = isModified();
    b->openUndoBlock();
    b->deleteText(cut, end - cut);
    m_document->insertText(start, above);
    b->closeUndoBlock();
    // The cursor stays on its text; inside the moved comment it goes to the end of the code.
    const int pos = cursorPosition();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition((pos <= cut ? pos : cut) + int(above.size()));
    afterEdit(wasModified);
    updateView();
}

bool EditView::commentLineRange(int &first, int &last) const
{
    const int begin = m_textCursor->selectionBegin();
    const int end = m_textCursor->selectionEnd();
    first = positionToLine(begin);
    last = positionToLine(end);
    if (end <= lineStartPosition(last))
        --last;
    return first <= last;
}

void EditView::encomment()
{
    if (!m_document)
        return;
    const QString comment = m_typeSettings->text(TypeSettings::Text::LineComment);
    int first = 0;
    int last = 0;
    if (comment.isEmpty() || !commentLineRange(first, last))
        return;
    Buffer *b = buffer();
    // The common indentation, each blank one unit; an empty line has none.
    int indent = INT_MAX;
    for (int line = first; line <= last && indent > 0; ++line) {
        const int start = lineStartPosition(line);
        const int end = breakStart(*b, line);
        int p = start;
        while (p < end && isBlank(b->charAt(p)))
            ++p;
        indent = std::min(indent, p - start);
    }
    const bool wasModified = isModified();
    const int lines = last - first + 1;
    Follow cursor(m_textCursor->position());
    {
        SpliceBatch batch(*b, lines, int64_t(lines) * comment.size());
        for (int line = first; line <= last; ++line) {
            batch.insert(lineStartPosition(line) + indent, comment);
            cursor.edit(lineStartPosition(line) + indent, 0, int(comment.size()));
        }
    }
    keepLines(*this, first, last, cursor.now());
    afterEdit(wasModified);
    updateView();
}

void EditView::decomment()
{
    if (!m_document)
        return;
    const QString comment = m_typeSettings->text(TypeSettings::Text::LineComment);
    int first = 0;
    int last = 0;
    if (comment.isEmpty() || !commentLineRange(first, last))
        return;
    Buffer *b = buffer();
    auto commentAt = [b, &comment](int line) {
        int p = int(b->lineStartPosition(line));
        while (isBlank(b->charAt(p)))
            ++p;
        return b->isMatchedString(p, comment) ? p : -1;
    };
    const bool wasModified = isModified();
    // Only what the screen shows flies off.
    const int top = firstVisibleViewLine();
    const int bottom = top + visibleLines();
    Follow cursor(m_textCursor->position());
    {
        SpliceBatch batch(*b, last - first + 1);
        for (int line = first; line <= last; ++line) {
            const int p = commentAt(line);
            if (p < 0)
                continue;
            const int v = docLineToViewLine(line);
            if (v >= top && v <= bottom)
                spawnDeletedRange(p, p + int(comment.size()));
            batch.remove(p, int(comment.size()));
            cursor.edit(p, int(comment.size()), 0);
        }
        if (!batch.commit())
            return;
    }
    keepLines(*this, first, last, cursor.now());
    afterEdit(wasModified);
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Renumbering

namespace {
struct DigitRun
{
    int pos;
    int length;
};

// The runs of ASCII digits in [from, to), or only the first one.
void digitRuns(const Buffer &b, int from, int to, bool firstOnly, std::vector<DigitRun> &out)
{
    int p = from;
    while (p < to) {
        if (!isDigit(b.charAt(p))) {
            ++p;
            continue;
        }
        const int s = p;
        while (p < to && isDigit(b.charAt(p)))
            ++p;
        out.push_back({s, p - s});
        if (firstOnly)
            return;
    }
}
}

void EditView::renumber()
{
    if (!m_document || !hasSelection() || isBoxSelectionMode())
        return;
    Buffer *b = buffer();
    const int begin = m_textCursor->selectionBegin();
    const int end = std::min(m_textCursor->selectionEnd(), textLength());
    std::vector<DigitRun> runs;
    if (isOneLineSelection()) {
        digitRuns(*b, begin, end, false, runs);
    } else {
        int first = 0;
        int last = 0;
        if (!selectedLineRange(first, last))
            return;
        for (int line = first; line <= last; ++line)
            digitRuns(*b, lineStartPosition(line), breakStart(*b, line), true, runs);
    }
    if (runs.size() < 2)
        return;
    // 64 bits throughout; a start or a result that does not fit changes nothing at all.
    bool ok = false;
    const qint64 start = text(runs[0].pos, runs[0].length).toLongLong(&ok);
    qint64 top = 0;
    if (!ok || __builtin_add_overflow(start, qint64(runs.size() - 1), &top))
        return;
    int64_t growth = 0;
    for (size_t i = 1; i < runs.size(); ++i)
        growth += std::max<int64_t>(0, QString::number(start + qint64(i)).size() - runs[i].length);
    const bool wasModified = isModified();
    int shift = 0;
    {
        EditBatch batch(*b, 2 * int64_t(runs.size()), growth, runs[1].pos);
        for (size_t i = 1; i < runs.size(); ++i) {
            const QString number = QString::number(start + qint64(i));
            batch.replace(runs[i].pos + shift, runs[i].length, number);
            shift += int(number.size()) - runs[i].length;
        }
    }
    // The selection keeps covering the same text.
    const bool forward = m_textCursor->position() >= m_textCursor->anchor();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(forward ? begin : end + shift);
    m_textCursor->setPosition(forward ? end + shift : begin, true);
    afterEdit(wasModified);
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Joining

void EditView::joinLines(int count, bool cursorAtJoint)
{
    if (!m_document)
        return;
    QElapsedTimer clock;
    clock.start();
    Buffer *b = buffer();
    int first = 0;
    int last = 0;
    int back = cursorPosition();
    if (hasSelection()) {
        const int begin = m_textCursor->selectionBegin();
        const int end = m_textCursor->selectionEnd();
        first = positionToLine(begin);
        last = positionToLine(end);
        if (last > first && end == lineStartPosition(last))
            --last;
        // A selection inside one line joins it with the next, as the command does without one.
        last = std::max(last, first + 1);
        back = begin;
    } else {
        first = positionToLine(back);
        last = first + std::max(count, 2) - 1;
    }
    // Only lines that are there can be joined; the empty line after a final break is none.
    last = std::min(last, b->endsWithNewLine() ? b->lastLine() - 1 : b->lastLine());
    if (last <= first)
        return;
    // One joint: the break of the upper line and the blanks that begin the lower one become one space. When
    // the last of those blanks is a space it can stay, and the joint is a plain deletion.
    auto joint = [b](int upper, int &from, int &to, bool &keepSpace) {
        from = breakStart(*b, upper);
        to = int(b->lineStartPosition(upper + 1));
        while (isBlank(b->charAt(to)) && to < int(b->size()))
            ++to;
        keepSpace = to > int(b->lineStartPosition(upper + 1)) && b->charAt(to - 1) == u' ';
        if (keepSpace)
            --to;
    };
    int64_t records = 0;
    int64_t removed = 0;
    for (int line = first; line < last; ++line) {
        int from = 0;
        int to = 0;
        bool keep = false;
        joint(line, from, to, keep);
        records += keep ? 1 : 2;
        removed += to - from;
    }
    const bool wasModified = isModified();
    int firstJoint = 0;
    {
        const QString space = QStringLiteral(" ");
        EditBatch batch(*b, records, 0, lineStartPosition(last), removed);
        for (int line = last - 1; line >= first; --line) {
            int from = 0;
            int to = 0;
            bool keep = false;
            joint(line, from, to, keep);
            if (keep)
                batch.remove(from, to - from);
            else
                batch.replace(from, to - from, space);
            firstJoint = from;
        }
    }
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    if (cursorAtJoint) {
        m_textCursor->setPosition(firstJoint);
    } else {
        m_textCursor->setPosition(std::min(back, textLength()));
        m_textCursor->movePosition(MoveOp::HomeToggle);
    }
    afterEdit(wasModified);
    makeCursorVisible(false);
    updateView();
    emit showMessage(tr("%1 elapsed.").arg(double(clock.nsecsElapsed()) / 1e9, 0, 'g', 6), 5000);
}
