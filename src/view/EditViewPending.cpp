// Edit, navigation and search operations of the view that the vi commands call: undo and redo, the inserting
// entry points, opening and joining lines, toggles and numbers, line and screen jumps, and find.
#include "EditView.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>

#include "Buffer.h"
#include "Document.h"
#include "TextCursor.h"
#include "ViewHost.h"

namespace {
// Only '0' to '9' count, so incDecNumber stops its scan at any other character, including
// non-ASCII digits.
bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Flips the case of ASCII letters only, using the fixed offset of 32 between the lower and upper
// ranges. For example 'q' (113) becomes 'Q' (81); every other character comes back unchanged.
char16_t otherCase(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Undo and redo

void EditView::undo()
{
    Buffer *b = buffer();
    if (!b || !b->canUndo())
        return;
    m_forVarPositions.clear();
    // The flag is read before the undo so that modifiedChanged is emitted only when the undo
    // actually flips it.
    const bool wasModified = b->isModified();
    const int pos = b->undo();
    if (b->isModified() != wasModified)
        emit modifiedChanged();
    if (isBoxSelectionMode())
        m_textCursor->setBoxSelectionMode(false);
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    // The position the buffer reports is clamped to the new text length, so the cursor never lands
    // past the end of text that the undo shortened.
    m_textCursor->setPosition(std::min(pos, textLength()));
    updateOtherViews();
    checkAssocParen();
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
}

// Mirrors undo step for step, including the clamp and the emit only when the modified flag flips.
void EditView::redo()
{
    Buffer *b = buffer();
    if (!b || !b->canRedo())
        return;
    m_forVarPositions.clear();
    const bool wasModified = b->isModified();
    const int pos = b->redo();
    if (b->isModified() != wasModified)
        emit modifiedChanged();
    if (isBoxSelectionMode())
        m_textCursor->setBoxSelectionMode(false);
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(std::min(pos, textLength()));
    updateOtherViews();
    checkAssocParen();
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Inserting

void EditView::insertText(const QString &text)
{
    if (!m_document)
        return;
    // For example, with "foo" selected and text "foobar", the cursor moves to the selection end
    // and only "bar" is inserted.
    QString rest = text;
    // A completion that extends the selected word does not type it again.
    if (hasSelection() && !isBoxSelectionMode()) {
        const QString selected = selectedText();
        if (!selected.isEmpty() && rest.startsWith(selected)) {
            const int end = m_textCursor->selectionEnd();
            m_textCursor->setSelectionMode(SelectionMode::Plain);
            m_textCursor->setPosition(end);
            rest = rest.mid(selected.size());
        }
    }
    m_textCursor->insertText(rest);
    emit textInserted(rest);
    updateScrollBar();
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

void EditView::replaceText(const QString &text)
{
    if (text.isEmpty() || !m_document)
        return;
    // Selects text.size() characters to the right so that the insert overwrites them. Because
    // insertText then sees a selection, overwriting "ab" with "ab" only moves the cursor past it
    // and inserts nothing.
    m_textCursor->movePosition(MoveOp::Right, true, int(text.size()), true);
    insertText(text);
}

void EditView::openNextLine()
{
    if (!m_document)
        return;
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    // Going to the end of the line first puts the new line and its indent below the current line,
    // whatever the column.
    m_textCursor->movePosition(MoveOp::EndOfLine);
    m_textCursor->insertText(newLineAndIndent());
    checkAssocParen();
    makeCursorVisible(false);
    updateView();
}

void EditView::openPrevLine()
{
    if (!m_document)
        return;
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    // This is read before moving. StartOfLine and then Left lands at the end of the previous line,
    // so the newline opens a line above. The first line has no previous line, so the cursor is
    // reset to 0, onto the new top line.
    const bool top = m_textCursor->viewLine() == 0;
    m_textCursor->movePosition(MoveOp::StartOfLine);
    m_textCursor->movePosition(MoveOp::Left);
    m_textCursor->insertText(newLineAndIndent());
    if (top)
        m_textCursor->setPosition(0);
    checkAssocParen();
    makeCursorVisible(false);
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Lines, toggles and numbers

void EditView::joinLines(int count, bool cursorAtJoint)
{
    if (!m_document)
        return;
    QElapsedTimer timer;
    timer.start();
    Buffer *b = buffer();
    int first = 0;
    int last = 0;
    int back = cursorPosition();
    if (hasSelection()) {
        if (!selectedLineRange(first, last))
            return;
        // With a selection, every line it touches is joined, and the cursor later returns to where
        // the selection began.
        back = m_textCursor->selectionBegin();
    } else {
        first = cursorLine();
        last = int(std::min<int64_t>(int64_t(first) + std::max(count, 2) - 1, b->lastLine()));
    }
    last = std::min(last, b->lastLine());
    // Nothing is joined on the last line or with a single-line selection.
    if (last <= first)
        return;
    // This is taken before editing. All replacements happen after this point, so the position
    // stays valid.
    const int joint = lineTextEnd(first);
    // One undo block makes the whole join revert with a single undo.
    b->openUndoBlock();
    // Working bottom-up keeps the positions of the lines above valid while lower lines are
    // rewritten.
    for (int line = last; line > first; --line) {
        const int upperEnd = lineTextEnd(line - 1);
        int lower = lineStartPosition(line);
        // The lower line's leading spaces and tabs are removed together with the line break and
        // replaced by one space, so "foo" and "   bar" become "foo bar".
        while (lower < textLength() && (charAt(lower) == u' ' || charAt(lower) == u'\t'))
            ++lower;
        b->replaceText(upperEnd, lower - upperEnd, QStringLiteral(" "));
    }
    b->closeUndoBlock();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    if (cursorAtJoint) {
        m_textCursor->setPosition(joint);
    } else {
        m_textCursor->setPosition(std::min(back, textLength()));
        m_textCursor->movePosition(MoveOp::HomeToggle);
    }
    updateOtherViews();
    // Reports the join time in seconds to six significant digits for 5000 ms.
    emit showMessage(tr("%1 elapsed.").arg(timer.nsecsElapsed() / 1e9, 0, 'g', 6), 5000);
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
}

void EditView::toggleTrueFalse()
{
    if (!m_document)
        return;
    // Works on a copy, so the real cursor changes only when the word is exactly "true" or "false".
    // Without a selection, the copy selects from the word start to RunEnd.
    TextCursor c = *m_textCursor;
    if (!c.hasSelection()) {
        c.movePosition(MoveOp::StartOfWord);
        c.movePosition(MoveOp::RunEnd, true);
    }
    const QString word = c.selectedText();
    QString replacement;
    if (word == QLatin1String("true"))
        replacement = QStringLiteral("false");
    else if (word == QLatin1String("false"))
        replacement = QStringLiteral("true");
    else
        return;
    *m_textCursor = c;
    m_textCursor->insertText(replacement);
    updateView();
}

void EditView::toggleUpperLowerCase()
{
    if (!m_document)
        return;
    // With no selection, this flips the single character under the cursor by selecting it and
    // typing its other case, which leaves the cursor after it. A non-letter is only stepped over.
    if (hasPlainEmptySelection()) {
        const char16_t ch = charAt(cursorPosition());
        if (isAsciiLetter(ch)) {
            m_textCursor->movePosition(MoveOp::Right, true);
            m_textCursor->insertText(QString(QChar(otherCase(ch))));
        } else {
            m_textCursor->movePosition(MoveOp::Right);
        }
        updateView();
        return;
    }
    QString text = selectedText();
    bool changed = false;
    for (QChar &ch : text) {
        if (isAsciiLetter(ch.unicode())) {
            ch = QChar(otherCase(ch.unicode()));
            changed = true;
        }
    }
    // Text with no ASCII letters is not rewritten, so no edit is recorded for it.
    if (changed)
        m_textCursor->insertText(text);
    updateView();
}

void EditView::incDecNumber(bool increment, int n)
{
    if (!m_document)
        return;
    int start = cursorPosition();
    if (hasSelection()) {
        // A selection counts from its start, and it is collapsed to the cursor before the number
        // is located.
        start = m_textCursor->selectionBegin();
        m_textCursor->setSelectionMode(SelectionMode::Plain);
        m_textCursor->setPosition(cursorPosition());
    }
    // The start must sit on a digit. Otherwise nothing changes.
    if (!isAsciiDigit(charAt(start)))
        return;
    // Digits are extended both ways from the start to find the whole run.
    int from = start;
    while (from > 0 && isAsciiDigit(charAt(from - 1)))
        --from;
    int to = std::max(cursorPosition(), start);
    while (to < textLength() && isAsciiDigit(charAt(to)))
        ++to;
    m_textCursor->setPosition(from);
    m_textCursor->setPosition(to, true);
    const QString old = selectedText();
    bool ok = false;
    // A run too long for int fails to parse and is treated as 0.
    const int64_t v = old.toInt(&ok);
    // The sum is done in 64 bits and clamped to the int32 range, so 2147483647 + 1 stays
    // 2147483647.
    const int64_t next = std::clamp<int64_t>((ok ? v : 0) + (increment ? n : -int64_t(n)), INT32_MIN, INT32_MAX);
    QString digits = QString::number(next < 0 ? -next : next);
    // A leading zero keeps the old width, with the sign counting toward it. "007" + 1 gives "008",
    // and "005" - 10 gives next -5, width 2 and "-05".
    if (old.startsWith(QLatin1Char('0'))) {
        const int width = int(old.size()) - (next < 0 ? 1 : 0);
        if (digits.size() < width)
            digits = QString(width - digits.size(), QLatin1Char('0')) + digits;
    }
    const QString text = (next < 0 ? QStringLiteral("-") : QString()) + digits;
    m_textCursor->insertText(text);
    // Steps back over the inserted text, so the cursor rests on the number's first character.
    m_textCursor->setPosition(std::max(0, cursorPosition() - int(text.size())));
    makeCursorVisible(false);
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Jumps

void EditView::setCursorPosition(int pos, bool keepAnchor)
{
    m_textCursor->setPosition(std::clamp(pos, 0, textLength()), keepAnchor);
    makeCursorVisible(false);
    updateView();
}

void EditView::jumpToLine(int line, bool firstNonBlank)
{
    if (!m_document)
        return;
    line = std::clamp(line, 0, buffer()->lastLine());
    int v = docLineToViewLine(line);
    // If the line lies inside a fold, its view line maps to another document line, so the fold is
    // expanded and the view line looked up again.
    if (viewLineToDocLine(v) != line) {
        expandViewLine(v);
        v = docLineToViewLine(line);
    }
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setViewLinePosition(v, lineStartPosition(line));
    if (firstNonBlank)
        m_textCursor->movePosition(MoveOp::FirstNonBlank);
    scrollCurQuarterOfScreen();
    makeCursorVisible(false);
    updateView();
}

void EditView::jumpToTopOfScreen(bool firstNonBlank, int n)
{
    // n counts from 1 at the first visible line. The 64-bit sum guards against a huge n before the
    // clamp.
    const int v = int(std::clamp<int64_t>(int64_t(scrollValue()) + n - 1, 0, lastViewLine()));
    m_textCursor->setViewLinePosition(v, viewLineStart(v));
    if (firstNonBlank)
        m_textCursor->movePosition(MoveOp::FirstNonBlank);
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

void EditView::jumpToMiddleOfScreen(bool firstNonBlank)
{
    // Lines that fully fit, never fewer than 1, so a tiny viewport still picks a line.
    const int visible = std::max(1, viewport()->height() / m_lineHeight);
    const int v = std::clamp(scrollValue() + visible / 2, 0, lastViewLine());
    m_textCursor->setViewLinePosition(v, viewLineStart(v));
    if (firstNonBlank)
        m_textCursor->movePosition(MoveOp::FirstNonBlank);
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

void EditView::jumpToBottomOfScreen(bool firstNonBlank, int n)
{
    const int visible = std::max(1, viewport()->height() / m_lineHeight);
    const int v = int(std::clamp<int64_t>(int64_t(scrollValue()) + visible - n, 0, lastViewLine()));
    m_textCursor->setViewLinePosition(v, viewLineStart(v));
    if (firstNonBlank)
        m_textCursor->movePosition(MoveOp::FirstNonBlank);
    makeCursorVisible(false);
    restartCaret();
    updateView();
}
