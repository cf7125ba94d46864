// The vi command executor: the ids the vi key parser reports, carried out on this view, and the operations that
// only vi uses (find a character, yank, put, repeat a search).
#include "EditView.h"

#include <algorithm>

#include "Buffer.h"
#include "Document.h"
#include "SearchFlag.h"
#include "TextCursor.h"
#include "ViEngine.h"
#include "ViewHost.h"

namespace {
bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Ids whose motion a pending operator works on.
bool isMotionCmd(int id)
{
    return (id >= ViCmd::Left && id <= ViCmd::OuterObject) || id == ViCmd::GotoMark || id == ViCmd::GotoMarkLine;
}

// Ids that change, yank or put text: over a visual selection they end visual mode. Motions, marks and scrolling
// extend or keep the selection.
bool endsVisualMode(int id)
{
    return (id >= ViCmd::Delete && id <= ViCmd::PutAfter) || (id >= ViCmd::Unindent && id <= ViCmd::Redo)
           || (id >= ViCmd::ExDelete && id <= ViCmd::ExIndent);
}
} // namespace

ViEngine *EditView::viEngine() const
{
    return m_mainWindow ? m_mainWindow->viEngine() : nullptr;
}

void EditView::moveCursor(MoveOp op, int n, bool withinLine)
{
    m_textCursor->movePosition(op, false, n, withinLine);
    makeCursorVisible(false);
    updateView();
}

// Whole lines in a register always end with a line break, so that putting them never joins two lines.
QString EditView::lineWiseText(QString text) const
{
    if (!text.isEmpty() && !isBreak(text.back().unicode()))
        text += newLineText();
    return text;
}

// The position n characters right of pos, stopping before the line break (a CR LF pair counts as one).
int EditView::unitsWithinLine(int pos, int n) const
{
    const int len = textLength();
    for (int k = 0; k < n && pos < len && !isBreak(charAt(pos)); ++k)
        pos += charAt(pos) == u'\r' && charAt(pos + 1) == u'\n' ? 2 : 1;
    return pos;
}

// Selects the document lines [line, line + n), or up to the end of the text when fewer follow; false when that
// selects nothing.
bool EditView::selectLines(TextCursor &c, int line, int n) const
{
    const Buffer *b = buffer();
    const int from = int(b->lineStartPosition(line));
    const int64_t next = int64_t(line) + n;
    const int to = next > b->lastLine() ? textLength() : int(b->lineStartPosition(int(next)));
    c.setSelectionMode(SelectionMode::Plain);
    c.setPosition(from);
    c.setPosition(to, true);
    return to > from;
}

void EditView::execViCommand()
{
    ViEngine *vi = viEngine();
    if (!vi || !m_document)
        return;
    const int cmd = vi->m_cmd;
    const int n = vi->repeatCount();
    const bool keepAnchor = vi->m_operator != 0;
    const QChar lastKey = vi->m_cmdKeys.isEmpty() ? QChar() : vi->m_cmdKeys.back();
    TextCursor *c = m_textCursor;
    auto move = [&](MoveOp op, int count, bool withinLine) { c->movePosition(op, keepAnchor, count, withinLine); };
    Buffer *b = buffer();
    const bool wasModified = b->isModified();
    const int before = c->position();
    // The motion of a pending operator found no place to go: no character, mark, match, partner, pair, or line or
    // word in its direction. Other motions that stay where they are select nothing but have not failed.
    bool failed = false;

    switch (cmd) {
    case ViCmd::OpenNextLine: openNextLine(); break;
    case ViCmd::OpenPrevLine: openPrevLine(); break;
    case ViCmd::Left: move(MoveOp::Left, n, true); break;
    case ViCmd::Right:
        if (lastKey == u'a') {
            // 'a' steps past the last character, but not off an empty line onto the next one. It moves one
            // character whatever the count: the count repeats the insertion.
            if (!isBreak(charAt(cursorPosition())))
                move(MoveOp::Right, 1, false);
        } else {
            move(MoveOp::Right, n, true);
        }
        break;
    case ViCmd::Up:
    case ViCmd::Down:
        move(cmd == ViCmd::Up ? MoveOp::Up : MoveOp::Down, n, true);
        failed = c->position() == before;
        break;
    case ViCmd::SubWord: move(MoveOp::NextSubWord, n, true); break;
    case ViCmd::WordForward: move(vi->m_operator == 'c' ? MoveOp::NextWordEnd : MoveOp::NextWordStart, n, true); break;
    case ViCmd::WordBackward:
        move(MoveOp::PrevWordStart, n, true);
        failed = c->position() == before;
        break;
    case ViCmd::WordEnd: move(MoveOp::RunEnd, n, true); break;
    case ViCmd::WORDForward: move(vi->m_operator == 'c' ? MoveOp::NextWORDEnd : MoveOp::NextWORDStart, n, true); break;
    case ViCmd::WORDBackward:
        move(MoveOp::PrevWORDStart, n, true);
        failed = c->position() == before;
        break;
    case ViCmd::WORDEnd: move(MoveOp::WORDEnd, n, true); break;
    case ViCmd::LineStart: move(MoveOp::StartOfLine, n, true); break;
    case ViCmd::Column: c->setPosition(columnToPosition(c->viewLine(), n - 1), keepAnchor); break;
    case ViCmd::FirstNonBlank: move(MoveOp::FirstNonBlank, n, true); break;
    case ViCmd::LineEnd:
        if (keepAnchor)
            move(MoveOp::EndOfLine, n, false);
        else
            move(MoveOp::LastChar, n, true);
        break;
    case ViCmd::Append: move(MoveOp::EndOfLine, n, !keepAnchor); break;
    case ViCmd::NextLine:
        moveCursor(MoveOp::Down, n, false);
        moveCursor(MoveOp::FirstNonBlank, 1, false);
        break;
    case ViCmd::PrevLine:
        moveCursor(MoveOp::Up, n, false);
        moveCursor(MoveOp::FirstNonBlank, 1, false);
        break;
    case ViCmd::ScreenTop: jumpToTopOfScreen(true, n); break;
    case ViCmd::ScreenMiddle: jumpToMiddleOfScreen(true); break;
    case ViCmd::ScreenBottom: jumpToBottomOfScreen(true, n); break;
    case ViCmd::MatchingPair:
        move(MoveOp::MatchingPair, 1, false);
        failed = c->position() == before;
        break;
    case ViCmd::PrevParagraph: move(MoveOp::PrevEmptyLine, n, false); break;
    case ViCmd::NextParagraph: move(MoveOp::NextEmptyLine, n, false); break;
    case ViCmd::PrevSection: prevSection(n, keepAnchor); break;
    case ViCmd::NextSection: move(MoveOp::NextBraceLine, n, false); break;
    case ViCmd::DocumentStart: move(MoveOp::StartOfDocument, 1, false); break;
    case ViCmd::DocumentEnd: move(MoveOp::EndOfDocument, 1, false); break;
    case ViCmd::GotoLine:
        if (keepAnchor) {
            // With an operator the line jump extends the selection like any other motion.
            c->setPosition(lineStartPosition(std::min(n - 1, b->lastLine())), true);
            move(MoveOp::FirstNonBlank, 1, false);
        } else {
            jumpToLine(n - 1, true);
        }
        break;
    case ViCmd::SearchText:
        if (!searchText(vi->m_searchText, vi->m_searchForward)) {
            failed = true;
        } else if (keepAnchor) {
            const int hit = cursorPosition();
            c->setPosition(before);
            c->setPosition(hit, true);
        }
        break;
    case ViCmd::SearchCurWord: failed = !searchCurWord(); break;
    case ViCmd::SearchNext:
    case ViCmd::SearchPrev:
        failed = !repeatSearch(cmd == ViCmd::SearchNext, n);
        break;
    case ViCmd::FindCharForward:
    case ViCmd::TillCharForward:
        failed = !findCharForward(QChar(vi->m_findChar), cmd == ViCmd::TillCharForward, keepAnchor, n);
        break;
    case ViCmd::FindCharBackward:
    case ViCmd::TillCharBackward:
        failed = !findCharBackward(QChar(vi->m_findChar), cmd == ViCmd::TillCharBackward, keepAnchor, n);
        break;
    case ViCmd::ScrollTop: scrollCurTopOfScreen(); break;
    case ViCmd::ScrollCenter: scrollCurCenterOfScreen(); break;
    case ViCmd::ScrollBottom: scrollCurBottomOfScreen(); break;
    case ViCmd::Visual:
        if (c->mode() != SelectionMode::Character) {
            c->setSelectionMode(SelectionMode::Character);
        } else if (c->position() == c->anchor()) {
            // v again on a fresh visual selection takes the word at the cursor.
            c->setSelectionMode(SelectionMode::Plain);
            c->movePosition(MoveOp::StartOfWord, false, 1, false);
            c->setSelectionMode(SelectionMode::Character);
            c->movePosition(MoveOp::RunEnd, keepAnchor, 1, true);
        }
        break;
    case ViCmd::VisualLine: c->setSelectionMode(SelectionMode::Line); break;
    case ViCmd::InnerObject:
    case ViCmd::OuterObject:
        failed = !selectTextObject(QChar(vi->m_textObjectChar), cmd == ViCmd::InnerObject);
        break;
    case ViCmd::Delete:
        if (!c->hasSelection()) {
            // An operator's motion selected nothing: nothing to delete (c goes on to insert at the cursor).
            if (vi->m_operator != 0)
                return;
            // The n characters up to the line end go at once: a selection would first place its far end, which
            // on a long line costs more than the deletion.
            const int from = cursorPosition();
            const int to = unitsWithinLine(from, n);
            if (to == from)
                return;
            vi->setRegister(text(from, to - from), false);
            b->deleteText(from, to - from);
            c->setPosition(from);
            updateOtherViews();
        } else {
            c->deleteChar(false, true);
        }
        if ((isBreak(charAt(cursorPosition())) || cursorPosition() >= textLength()) && vi->m_operator != 'c'
            && lastKey != u's')
            c->movePosition(MoveOp::Left, false, 1, true);
        break;
    case ViCmd::DeleteBefore:
        if (!c->hasSelection()) {
            c->movePosition(MoveOp::Left, true, n, true);
            if (!c->hasSelection())
                return;
        }
        c->deleteChar(true, true);
        break;
    case ViCmd::DeleteToLineEnd:
        c->movePosition(MoveOp::EndOfLine, true, 1, false);
        if (!c->hasSelection())
            return;
        c->deleteChar(false, true);
        if (!vi->m_cmdKeys.endsWith(QLatin1Char('C')))
            c->movePosition(MoveOp::Left, false, 1, true);
        break;
    case ViCmd::DeleteLines: {
        if (!selectLines(*c, cursorLine(), n)) {
            c->clearSelection();
            return;
        }
        vi->setRegister(lineWiseText(c->selectedText()), true);
        c->deleteChar(false, false);
        break;
    }
    case ViCmd::ReplaceChar: {
        const bool lineBreak = isBreak(lastKey.unicode());
        const QString piece = lineBreak ? newLineText() : QString(lastKey);
        if (!ViEngine::fitsBuiltText(piece.size(), n)) {
            emit showMessage(ViEngine::countTooLargeText(), 3000);
            return;
        }
        // The characters at the cursor, whatever was selected.
        if (c->mode() != SelectionMode::Plain || c->hasSelection()) {
            vi->m_visualMode = 0;
            c->clearSelection();
        }
        // A count beyond the line's end replaces nothing.
        if (unitsWithinLine(cursorPosition(), n) - cursorPosition() < n)
            return;
        c->movePosition(MoveOp::Right, true, n, true);
        if (!c->hasSelection())
            return;
        c->insertText(ViEngine::repeated(piece, n));
        // The cursor rests on the last new character; after a line break on the start of the new line.
        if (!lineBreak)
            c->movePosition(MoveOp::Left, false, 1, false);
        break;
    }
    case ViCmd::Yank: yankSelection(); break;
    case ViCmd::YankLines: yankLines(); break;
    case ViCmd::PutBefore: putBefore(); break;
    case ViCmd::PutAfter: putAfter(); break;
    case ViCmd::Unindent:
    case ViCmd::Indent:
    case ViCmd::IndentSelection: {
        if (!c->hasSelection()) {
            if (cmd == ViCmd::IndentSelection)
                break;
            const int first = cursorLine();
            const int last = int(std::min<int64_t>(int64_t(first) + n - 1, b->lastLine()));
            if (cmd == ViCmd::Unindent)
                unindentLines(first, last, true);
            else
                indentLines(first, last, true);
        } else {
            // Over a visual selection the shift ends visual mode: the cursor rests on the first non-blank of the
            // first line shifted.
            int first = 0;
            int last = 0;
            if (!c->selectedLineRange(first, last))
                break;
            shiftLinesLeavingNoSelection(first, last, cmd == ViCmd::Unindent, first);
        }
        break;
    }
    case ViCmd::JoinLines: joinLines(std::min(n, b->lastLine() + 1), true); break;
    case ViCmd::ToggleCase: {
        // Over a selection the cursor goes back to its start.
        const bool selected = c->hasSelection();
        const int begin = c->mode() == SelectionMode::Box ? c->boxBeginPosition() : c->selectionBegin();
        toggleUpperLowerCase();
        if (selected) {
            c->clearSelection();
            c->setPosition(begin);
        }
        break;
    }
    case ViCmd::ToggleTrueFalse: toggleTrueFalse(); break;
    case ViCmd::Increment: incDecNumber(true, n); break;
    case ViCmd::Decrement: incDecNumber(false, n); break;
    case ViCmd::Undo: undo(); break;
    case ViCmd::Redo: redo(); break;
    // Undo blocks change nothing on the screen.
    case ViCmd::OpenUndoBlock: b->openUndoBlock(); return;
    case ViCmd::CloseUndoBlock: b->closeUndoBlock(); return;
    case ViCmd::CloseAllUndoBlock: b->closeAllUndoBlock(); return;
    case ViCmd::SetMark: b->setMark(cursorPosition(), char(lastKey.unicode())); break;
    case ViCmd::GotoMark:
    case ViCmd::GotoMarkLine: {
        const int64_t pos = b->markPosition(char(lastKey.unicode()));
        if (pos < 0) {
            if (keepAnchor)
                vi->setMotionFailed();
            return;
        }
        c->setPosition(int(pos), keepAnchor);
        if (cmd == ViCmd::GotoMarkLine)
            c->movePosition(MoveOp::FirstNonBlank, keepAnchor, 1, false);
        break;
    }
    case ViCmd::ExDelete:
    case ViCmd::ExMove:
    case ViCmd::ExCopy:
        if (!execExLineCommand(cmd, vi->m_exRange))
            return;
        break;
    case ViCmd::ExUnindent:
    case ViCmd::ExIndent: {
        // The cursor rests on the first non-blank of the last line shifted.
        const int last = vi->m_exRange.second - 1;
        shiftLinesLeavingNoSelection(vi->m_exRange.first - 1, last, cmd == ViCmd::ExUnindent, last);
        break;
    }
    default:
        return;
    }

    // A failed motion drops any operator. One that selects nothing leaves d and y nothing to do, while c still
    // inserts at the cursor.
    if (keepAnchor && isMotionCmd(cmd) && (failed || (!c->hasSelection() && vi->m_operator != 'c')))
        vi->setMotionFailed();
    // A command that works on a visual selection ends visual mode, whether or not it found anything to do, so that
    // the next x, dd or p does not act on the selection again.
    if (endsVisualMode(cmd) && c->hasSelection())
        c->clearSelection();
    // A selection that went ends visual mode.
    if (!c->hasSelection())
        vi->m_visualMode = 0;
    if (b->isModified() != wasModified)
        emit modifiedChanged();
    updateScrollBar();
    makeCursorVisible(false);
    checkAssocParen();
    updateView();
}

// [[: after a jump that scrolled, the lines just above the brace (a function's heading) come into sight.
void EditView::prevSection(int n, bool keepAnchor)
{
    const int before = scrollValue();
    m_textCursor->movePosition(MoveOp::PrevBraceLine, keepAnchor, n, false);
    makeCursorVisible(false);
    if (scrollValue() == before)
        return;
    int v = m_textCursor->viewLine();
    // Bounded by a screen: the heading is meant to be seen with the brace.
    for (int steps = linesPerScreen(); steps > 0 && v > 0; --steps) {
        const char16_t first = charAt(viewLineStart(v - 1));
        if (first == u' ' || first == u'\t' || first == u'}')
            break;
        --v;
    }
    setScrollValue(v);
}

// False when there is nothing to find or the first search finds nothing.
bool EditView::repeatSearch(bool forward, int n)
{
    const QString text = m_mainWindow ? m_mainWindow->findString() : QString();
    if (text.isEmpty())
        return false;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        if (!(forward ? findForwardCmd(text, true) : findBackwardCmd(text, true)))
            return i > 0;
        // Wrapping round to the first hit again: the rest of the count goes round the same cycle.
        if (first < 0) {
            first = cursorPosition();
        } else if (cursorPosition() == first) {
            const int rest = (n - 1 - i) % i;
            for (int k = 0; k < rest; ++k)
                forward ? findForwardCmd(text, true) : findBackwardCmd(text, true);
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// f F t T

bool EditView::findCharForward(QChar ch, bool till, bool keepAnchor, int n)
{
    const int pos = cursorPosition();
    const int line = positionToLine(pos);
    const int end = line >= buffer()->lastLine() ? textLength() : lineStartPosition(line + 1);
    int found = 0;
    for (int p = pos + 1; p < end; ++p) {
        if (charAt(p) == ch.unicode() && ++found == n) {
            m_textCursor->setPosition(p - (till ? 1 : 0) + (keepAnchor ? 1 : 0), keepAnchor);
            return true;
        }
    }
    return false;
}

bool EditView::findCharBackward(QChar ch, bool till, bool keepAnchor, int n)
{
    const int pos = cursorPosition();
    const int start = lineStartPosition(positionToLine(pos));
    int found = 0;
    for (int p = pos - 1; p >= start; --p) {
        if (charAt(p) == ch.unicode() && ++found == n) {
            m_textCursor->setPosition(p + (till ? 1 : 0), keepAnchor);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Yank and put

void EditView::yankSelection()
{
    ViEngine *vi = viEngine();
    if (!vi || !m_textCursor->hasSelection())
        return;
    const QString text = m_textCursor->selectedText();
    vi->setRegister(text, false);
    const int begin = m_textCursor->selectionBegin();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(begin);
    emit showMessage(tr("%1 characters are yanked.").arg(text.size()), 0);
}

void EditView::yankLines()
{
    ViEngine *vi = viEngine();
    if (!vi || !m_document)
        return;
    const int n = vi->repeatCount();
    // A copy: the cursor itself does not move.
    TextCursor c = *m_textCursor;
    if (!c.hasSelection() && !selectLines(c, cursorLine(), n))
        return;
    const QString text = lineWiseText(c.selectedText());
    vi->setRegister(text, true);
    // Over a visual selection the cursor goes to its start, as after y.
    if (m_textCursor->hasSelection()) {
        const int begin = m_textCursor->selectionBegin();
        m_textCursor->setSelectionMode(SelectionMode::Plain);
        m_textCursor->setPosition(begin);
    }
    emit showMessage(tr("%1 lines, %2 characters are yanked.").arg(n).arg(text.size()), 0);
}

void EditView::putAfter()
{
    putRegister(true);
}

void EditView::putBefore()
{
    putRegister(false);
}

void EditView::putRegister(bool after)
{
    ViEngine *vi = viEngine();
    if (!vi || !m_document)
        return;
    bool lineWise = false;
    const QString reg = vi->getRegister(lineWise);
    const QString piece = lineWise ? lineWiseText(reg) : reg;
    // Refused before anything is built or moved.
    if (!ViEngine::fitsBuiltText(piece.size(), vi->repeatCount())) {
        emit showMessage(ViEngine::countTooLargeText(), 3000);
        return;
    }
    QString text = ViEngine::repeated(piece, vi->repeatCount());
    if (text.isEmpty())
        return;
    TextCursor *c = m_textCursor;
    c->setSelectionMode(SelectionMode::Plain);
    if (!lineWise) {
        if (after && !isBreak(charAt(cursorPosition())))
            c->movePosition(MoveOp::Right, false, 1, false);
        insertText(text);
        c->movePosition(MoveOp::Left, false, 1, false);
        return;
    }
    const Buffer *b = buffer();
    const int line = cursorLine();
    int at = lineStartPosition(line);
    if (after) {
        if (line < b->lastLine()) {
            at = lineStartPosition(line + 1);
        } else if (at < textLength()) {
            // Below the last line, which has no break of its own: the break goes first.
            int cut = text.size();
            while (cut > 0 && isBreak(text.at(cut - 1).unicode()))
                --cut;
            const QString nl = newLineText();
            text = nl + text.left(cut);
            at = textLength() + nl.size();
            c->setPosition(textLength());
            insertText(text);
            c->setPosition(at);
            c->movePosition(MoveOp::FirstNonBlank, false, 1, false);
            return;
        }
    }
    c->setPosition(at);
    insertText(text);
    c->setPosition(at);
    c->movePosition(MoveOp::FirstNonBlank, false, 1, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Searches

bool EditView::searchText(const QString &text, bool forward)
{
    const int flags = SearchFlag::RegExp | (searchOptionFlags() & SearchFlag::IgnoreCase);
    const bool found = forward ? findForward(text, flags, loopSearch(), true, true)
                               : findBackward(text, flags, loopSearch(), true);
    if (found) {
        emit textSearched(text);
    } else {
        emit showMessage(tr("'%1' was not found.").arg(text), 0);
    }
    setFocus();
    updateView();
    return found;
}

void EditView::searchCmdLine(const QString &line)
{
    if (!line.isEmpty())
        searchText(line.mid(1), line.at(0) == u'/');
}

// ---------------------------------------------------------------------------------------------------------------
// Text objects

// False when no pair of the delimiter encloses the cursor within its line.
bool EditView::selectTextObject(QChar open, bool inner)
{
    if (!m_document)
        return false;
    QChar close = open;
    switch (open.unicode()) {
    case u'(': close = u')'; break;
    case u'<': close = u'>'; break;
    case u'[': close = u']'; break;
    case u'{': close = u'}'; break;
    default: break;
    }
    const Buffer *b = buffer();
    const int pos = cursorPosition();
    const int line = positionToLine(pos);
    const int start = lineStartPosition(line);
    const int end = line >= b->lastLine() ? textLength() : lineStartPosition(line + 1);
    int from = pos;
    while (from >= start && charAt(from) != open.unicode())
        --from;
    int to = pos;
    while (to < end && charAt(to) != close.unicode())
        ++to;
    if (from < start || to >= end)
        return false;
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    // On a quote both ends are that quote: nothing lies inside.
    if (inner && to <= from) {
        m_textCursor->setPosition(from + 1);
    } else if (inner) {
        m_textCursor->setPosition(from + 1);
        m_textCursor->setPosition(to, true);
    } else {
        m_textCursor->setPosition(from);
        m_textCursor->setPosition(to + 1, true);
    }
    return true;
}
