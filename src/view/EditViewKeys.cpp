// Key presses and typed text: motions, Esc, Backspace and Delete, and the steps typed text goes through before it
// is inserted (indent on Enter, brace, directive and case alignment, line shifts, surrounding a selection).
#include "EditView.h"

#include <QDir>
#include <QKeyEvent>
#include <algorithm>

#include "AutoCompletionDlg.h"
#include "AutoIndent.h"
#include "Buffer.h"
#include "Document.h"
#include "GlobalSettings.h"
#include "PairFinder.h"
#include "ShownName.h"
#include "TextCursor.h"
#include "TextSearch.h"
#include "TypeSettings.h"
#include "ViewHost.h"

namespace {
// Only space and tab count as blanks, so loops that skip blanks stop at a line break.
bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Enter can arrive as a carriage return or as a line feed, and both are taken as a line break.
bool isLineBreakText(const QString &text)
{
    return text == QLatin1String("\r") || text == QLatin1String("\n");
}

int nextLineStart(const Buffer &b, int line)
{
    return line + 1 < b.lineTable().count() ? int(b.lineStartPosition(line + 1)) : int(b.size());
}

// The first token of a document line, a leading "}" passed over.
QString firstTokenOfLine(const TypeSettings *ts, const Buffer &b, int line)
{
    QString first, last, beforeLast;
    int count = 0;
    int beforeLastPos = -1;
    // lineTokens fills every out-parameter, but only the first token is used here.
    lineTokens(ts, b, int(b.lineStartPosition(line)), nextLineStart(b, line), first, last, beforeLast, count,
               beforeLastPos);
    return first;
}
}

// Without a host or without its global settings this is false, so a view with no main window
// behaves as if vi were off.
bool EditView::isViCommandOn() const
{
    const GlobalSettings *g = m_mainWindow ? m_mainWindow->globalSettings() : nullptr;
    return g && g->flag(GlobalSettings::Flag::viCommand);
}

// True only for a plain-mode cursor with no selection. The alignment steps check it so that they
// never rewrite a selection or a box.
bool EditView::hasPlainEmptySelection() const
{
    return m_textCursor->mode() == SelectionMode::Plain && !m_textCursor->hasSelection();
}

// ---------------------------------------------------------------------------------------------------------------
// The key handler

void EditView::keyPressEvent(QKeyEvent *e)
{
    // The event is accepted before any check, so a key that ends up doing nothing is still not
    // passed on to the parent widget.
    e->accept();
    if (!m_document)
        return;
    // While the popup is shown it has the first say over the keys; Up and Down are the view's own (below).
    // In vi mode Esc must still end insert mode, whether a popup happens to be open or not: it goes to the Esc
    // handler, which closes the popup as well.
    const bool viEscape = e->key() == Qt::Key_Escape && isViCommandOn();
    if (m_autoCmplDlg && !viEscape && e->key() != Qt::Key_Up && e->key() != Qt::Key_Down
        && m_autoCmplDlg->actOnKey(e, this))
        return;
    QString text = e->text();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    bool shift = e->modifiers() & Qt::ShiftModifier;
    // Read before the key acts, so that the follow-up emits modifiedChanged only when this key
    // changed the state.
    const bool wasModified = isModified();
    ViewHost *host = m_mainWindow;
    // Moves and deletes end vi's recording of inserted text. Backspace trims the recording with
    // viBackSpaceInsertedText instead.
    auto stopRecording = [host] {
        if (host)
            host->viStopInsertedTextRecording();
    };
    // None skips the shared refresh for keys that scroll the view themselves. Common also rechecks
    // the bracket pair at the cursor. Text leaves the pair alone, because insertTypedText has
    // already set it.
    enum class FollowUp { None, Common, Text };
    FollowUp follow = FollowUp::Common;

    int key = e->key();
    // Shift+Tab arrives as Backtab without text.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift = true;
    }
    switch (key) {
    case Qt::Key_Escape:
        // 27 is the Escape character code. vi gets it before the view's own Esc handling.
        if (host && isViCommandOn())
            host->viProcessKey(27);
        escapeKey();
        if (m_outputView)
            emit escPressed();
        break;
    case Qt::Key_Tab:
        // Plain Tab, with or without a selection, goes through insertTypedText. That function
        // shifts selected lines forward or inserts a tab.
        if (shift && hasSelection()) {
            shiftSelectedLines(true);
            follow = FollowUp::None;
        } else {
            insertTypedText(QStringLiteral("\t"), ctrl, shift);
            follow = FollowUp::Text;
        }
        break;
    case Qt::Key_Backspace:
        // In vi command mode Backspace is a command key. It goes through insertTypedText to vi, as
        // "\b" when the event has no text.
        if (host && host->viMode() == ViewHost::ViCommand) {
            insertTypedText(text.isEmpty() ? QStringLiteral("\b") : text, ctrl, shift);
        } else {
            if (host)
                host->viBackSpaceInsertedText();
            doBackSpace(ctrl, shift);
        }
        break;
    case Qt::Key_Delete:
        stopRecording();
        doDelete(ctrl, shift);
        break;
    case Qt::Key_Home:
        stopRecording();
        m_textCursor->movePosition(ctrl ? MoveOp::StartOfDocument : MoveOp::HomeToggle, shift);
        break;
    case Qt::Key_End:
        stopRecording();
        m_textCursor->movePosition(ctrl ? MoveOp::EndOfDocument : MoveOp::EndOfLine, shift);
        break;
    case Qt::Key_Left:
        stopRecording();
        // Shift is passed twice: once so that a selection does not collapse, and once so that the
        // anchor is kept. The two flags are separate because the popup calls cursorLeft too.
        cursorLeft(ctrl, shift, shift);
        break;
    case Qt::Key_Right:
        stopRecording();
        // Ctrl moves by word. Shift, a box, or no selection moves one step. An unshifted Right
        // over a plain selection collapses it to its end, which mirrors cursorLeft.
        if (ctrl)
            m_textCursor->movePosition(MoveOp::NextWordStart, shift);
        else if (shift || isBoxSelectionMode() || !hasSelection())
            m_textCursor->movePosition(MoveOp::Right, shift);
        else
            m_textCursor->setPosition(m_textCursor->selectionEnd());
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        stopRecording();
        const bool up = key == Qt::Key_Up;
        // With the popup open, Up and Down only move its row. They return before the follow-up
        // because the text cursor has not moved.
        if (isAutoCmplOpen()) {
            autoCmplMoveRow(up);
            return;
        }
        if (ctrl) {
            // The view scrolls under a cursor that stays; keeping the cursor in sight would undo the scroll.
            if (up)
                scrollUpLine();
            else
                scrollDownLine();
            follow = FollowUp::None;
        } else {
            // count() can exceed one for compressed auto-repeat. std::max turns a count of 0 into
            // one line.
            m_textCursor->movePosition(up ? MoveOp::Up : MoveOp::Down, shift, std::max(1, e->count()));
        }
        break;
    }
    case Qt::Key_PageUp:
        stopRecording();
        // Page scrolling places the cursor and the view itself, so the shared follow-up, which
        // would force the cursor into sight, is skipped.
        scrollUpPage(shift);
        follow = FollowUp::None;
        break;
    case Qt::Key_PageDown:
        stopRecording();
        scrollDownPage(shift);
        follow = FollowUp::None;
        break;
    default:
        // Keys without text, such as bare modifiers, return without any refresh.
        if (text.isEmpty())
            return;
        // A "\b" text with Ctrl held, coming in here rather than as Key_Backspace, deletes
        // backwards with ctrl passed as false. So it removes one character, not a word.
        if (text.at(0) == u'\b' && ctrl) {
            doBackSpace(false, shift);
        } else {
            insertTypedText(text, ctrl, shift);
            follow = FollowUp::Text;
        }
        break;
    }

    // The document is checked again, since the handling above may leave the view without one.
    if (follow == FollowUp::None || !m_document)
        return;
    if (isModified() != wasModified)
        emit modifiedChanged();
    // Only non-text keys recheck the bracket pair here, because typed text has set it already in
    // step 16 of insertTypedText.
    if (follow == FollowUp::Common)
        checkAssocParen();
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

// Esc resets passing state: the preedit flags, the popup, the flying characters, the search
// highlight, box mode and the selection.
void EditView::escapeKey()
{
    m_preediting = false;
    m_preeditBoxMode = false;
    closeAutoCompletion();
    m_particles.clear();
    if (m_mainWindow && m_mainWindow->textSearch())
        m_mainWindow->textSearch()->clear();
    if (isBoxSelectionMode())
        m_textCursor->setBoxSelectionMode(false);
    // The signal fires even when box mode was already off, so listeners are brought back in step
    // on every Esc.
    emit boxSelectionModeChanged(false);
    m_textCursor->clearSelection();
    // If the line holds only auto-indentation, Esc selects back to the line start and deletes it.
    // It then forgets the auto-indent position.
    if (isAutoIndentOnly()) {
        m_textCursor->movePosition(MoveOp::StartOfLine, true);
        m_textCursor->deleteChar();
        m_autoIndentPos = -1;
    }
    // The current directory, in its shown form, goes to the message line with a 5000 timeout.
    emit showMessage(ShownName::of(QDir::currentPath()), 5000);
    if (m_gameView)
        checkLesson();
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Typed text

void EditView::insertTypedText(QString text, bool ctrl, bool shift)
{
    if (text.isEmpty() || !m_document)
        return;
    // The key's own text is kept because the steps below may replace `text`, for example Enter
    // with indentation or a brace with leading blanks. Step 16 needs what was actually typed.
    const QString typed = text;
    const bool tab = text == QLatin1String("\t");

    // 1. Shift+Tab over a selection shifts its lines back.
    if (tab && shift && hasSelection()) {
        shiftSelectedLines(true);
        return;
    }
    // 2. vi command mode takes every key.
    if (m_mainWindow && m_mainWindow->viMode() == ViewHost::ViCommand) {
        m_mainWindow->viProcessKeys(text, hasSelection());
        return;
    }
    // 3.
    const QString type = typeName();
    const bool statement = m_typeSettings->flag(TypeSettings::Flag::statementCompletion);
    const bool cLike = isCLikeType();
    const int pos = cursorPosition();
    const int line = positionToLine(pos);
    bool enter = false;
    bool insert = false;

    // 4. The popup, Enter and Tab.
    if (isAutoCmplOpen() && isLineBreakText(text) && autoCmplCurrentText().isEmpty()) {
        // A popup whose last row went (its rejection still queued) has nothing to take: the key is text.
        closeAutoCompletion();
    }
    // Read before the popup handles the key, so that step 14 does not start word completion on
    // text the popup took.
    const bool popupWasOpen = isAutoCmplOpen();
    if (isAutoCmplOpen()) {
        if (isLineBreakText(text)) {
            // Enter takes the current row as the popup's own Return does, so that a template's escapes are
            // expanded rather than typed.
            autoCmplDecided(autoCmplCurrentText(), false);
            return;
        } else if ((text.at(0).unicode() < 0x20 && !tab) || ctrl) {
            // Control characters and Ctrl-held keys are not text, whether or not the popup is open.
            return;
        } else if (autoCmplAddTyped(text) == AutoCmplTyped::Decided) {
            // The candidate, which ends with this text, is in the text now.
            return;
        }
        // Text the popup accepted without deciding is still inserted in step 13, and steps 5 to 12
        // are skipped.
        insert = true;
    } else if (isLineBreakText(text)) {
        // Enter becomes the line break followed by the new line's indentation. Step 15 keeps that
        // indentation, without the break, in m_autoIndentText.
        text = newLineAndIndent();
        enter = true;
        // Blanks right of the cursor give way to the new indentation.
        if (!hasSelection() && pos != lineStartPosition(line)) {
            // Selecting the blanks right of the cursor makes the insert replace them. Example:
            // Enter in "foo|   bar" starts the new line with its indentation directly before
            // "bar".
            while (isBlank(charAt(m_textCursor->position())))
                m_textCursor->movePosition(MoveOp::Right, true);
        }
        insert = true;
    } else if (tab) {
        // Shift+Tab over a selection has already returned in step 1, so here shift is false and
        // the lines are shifted forward.
        if (hasSelection()) {
            shiftSelectedLines(shift);
            return;
        }
        insert = true;
    }

    // 5.
    if (!insert && cLike && text == QLatin1String("#")) {
        directiveTyped();
        insert = true;
    } else if (!insert && cLike && text == QLatin1String("}")) {
        alignCloseBrace(text);
        insert = true;
    }
    // 6. and 7.
    if (!insert && text == QLatin1String("{")) {
        int start = 0;
        // After "do" in C++ with statement completion on, '{' offers the do templates, with the
        // popup anchored at the start of "do". The '{' is still inserted in step 13.
        if (type == QLatin1String("CPP") && statement && lastTokenIs(start, QStringLiteral("do"))) {
            m_autoCmplPos = start;
            showAutoCompletion(autoCmplTemplates(QStringLiteral("CPP"), QStringLiteral("do")),
                               QStringLiteral("do {"));
            insert = true;
        } else if (cLike) {
            alignOpenBrace(text);
            insert = true;
        } else if (type == QLatin1String("CSS")) {
            m_autoCmplPos = pos;
            showAutoCompletion(autoCmplTemplates(QStringLiteral("CSS"), QStringLiteral("{")), QStringLiteral("{"));
            insert = true;
        }
    }
    // 8.
    if (!insert && text == QLatin1String(" ")) {
        // Space over a selection that spans lines, and is not a box, shifts those lines by one
        // space. Shift+Space removes one space instead.
        if (!isBoxSelectionMode() && isMultiLineSelection()) {
            shiftLinesBySpace(shift);
            return;
        }
        if (cLike) {
            alignCaseLabel(text);
            insert = true;
        }
    }
    // 9. to 11.
    if (!insert && statement)
        insert = offerStatementCompletion(text);
    // 12.
    if (!insert) {
        // Any control character or Ctrl-held key still left at this point is not inserted.
        if (text.at(0).unicode() < 0x20 || ctrl)
            return;
        // An opening bracket wraps a plain selection instead of replacing it. In a box selection
        // the bracket is typed as usual.
        if (!isBoxSelectionMode() && hasSelection()) {
            if (text == QLatin1String("(")) {
                surroundSelection(QStringLiteral("("), QStringLiteral(")"));
                return;
            }
            if (text == QLatin1String("[")) {
                surroundSelection(QStringLiteral("["), QStringLiteral("]"));
                return;
            }
            if (text == QLatin1String("{")) {
                surroundSelection(QStringLiteral("{"), QStringLiteral("}"));
                return;
            }
        }
    }
    // 13.
    insertTypedAtCursor(text);
    // Inserting may run vi or a linked edit, so the document is checked again.
    if (!m_document)
        return;
    // 14. Not for the text that a popup took (one it left without rows counts).
    if (!popupWasOpen)
        offerWordCompletion(text);
    // 15.
    if (enter) {
        // The position after Enter's indentation, and that indentation itself, are kept. Any other
        // typed text clears the position to -1.
        m_autoIndentPos = cursorPosition();
        m_autoIndentText = text.mid(newLineText().size());
    } else {
        m_autoIndentPos = -1;
    }
    // 16. A typed closing bracket highlights its partner (the cursor stands after it).
    m_unmatchedParen = false;
    QChar open;
    if ((typed == QLatin1String(")") || typed == QLatin1String("}") || typed == QLatin1String("]"))
        && isCloseBracket(typed.at(0), &open) && cursorPosition() > 0) {
        m_parenPos = cursorPosition() - 1;
        m_parenViewLine = m_textCursor->viewLine();
        m_matchPos = findOpenParen(m_typeSettings, *buffer(), m_parenPos, typed.at(0), open, PairHighlightReach);
        m_matchViewLine = m_matchPos < 0 ? -1 : docLineToViewLine(positionToLine(m_matchPos));
        if (m_matchPos == PairBeyondReach)
            clearMatchedPair();
    } else {
        checkAssocParen();
    }
    updateScrollBar();
}

void EditView::insertTypedAtCursor(const QString &text)
{
    if (text.isEmpty())
        return;
    // Characters about to be replaced fly off as particles, unless a step asked to skip that once.
    // The skip flag is reset on every call.
    if (!m_skipDeleteAnimation && !isBoxSelectionMode())
        spawnDeletedChars();
    m_skipDeleteAnimation = false;
    // In overwrite mode the characters the text will cover are selected first, so that the insert
    // replaces them.
    if (m_mainWindow && m_mainWindow->overwriteMode() && !isBoxSelectionMode())
        m_textCursor->selectForOverwrite(text);
    // A true result from forVarLinkedEdit or viProcessKeys means that the text was taken there and
    // is not inserted here.
    if (forVarLinkedEdit(text))
        return;
    if (isViCommandOn() && m_mainWindow && m_mainWindow->viProcessKeys(text, hasSelection()))
        return;
    m_textCursor->insertText(text);
    emit textInserted(text);
}

// Returns true when a template, header, file or tag popup took the key. A quote or slash on an
// include line returns true even when no candidates are found.
bool EditView::offerStatementCompletion(const QString &text)
{
    const QString type = typeName();
    const int pos = cursorPosition();
    // 9. Statement templates after a keyword.
    if (text == QLatin1String("(") && offerParenTemplates(-1, false))
        return true;
    // 10. Include lines.
    if (text == QLatin1String("<") && isIncludeLineEnd()) {
        m_autoCmplPos = pos;
        showAutoCompletion(autoCmplStdHeaders(), text);
        return true;
    }
    if (text == QLatin1String("\"") && isIncludeLineEnd()) {
        m_autoCmplPos = pos;
        QStringList list;
        includeFileCandidates(list, pos, text);
        if (!list.isEmpty())
            showAutoCompletion(list, text, false, false);
        return true;
    }
    int pathStart = 0;
    // '/' inside a quoted include path lists the folder typed so far. pathStart is the first
    // character after the quote.
    if (text == QLatin1String("/") && isIncludeQuoteLine(pathStart)) {
        m_autoCmplPos = pos;
        QStringList list;
        includeFileCandidates(list, pathStart, text);
        if (!list.isEmpty())
            showAutoCompletion(list, text);
        return true;
    }
    // 11. Closing tags in HTML.
    if (type == QLatin1String("HTML") && text == QLatin1String("/") && pos > 0 && charAt(pos - 1) == u'<') {
        m_autoCmplPos = pos - 1;
        const QStringList list = autoCmplCloseTags(pos);
        if (!list.isEmpty())
            showAutoCompletion(list, QStringLiteral("</"), true);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Steps of typed text

void EditView::directiveTyped()
{
    if (!hasPlainEmptySelection())
        return;
    const int pos = cursorPosition();
    const int start = lineStartPosition(positionToLine(pos));
    // The directive list opens only when '#' is typed as the line's first character and no popup
    // is open yet.
    if (m_typeSettings->flag(TypeSettings::Flag::statementCompletion) && pos == start && !isAutoCmplOpen()) {
        m_autoCmplPos = pos;
        static const QStringList directives = {
            QStringLiteral("#define"), QStringLiteral("#else"),    QStringLiteral("#elif"),
            QStringLiteral("#endif"),  QStringLiteral("#endregion"), QStringLiteral("#error"),
            QStringLiteral("#if"),     QStringLiteral("#if 0"),    QStringLiteral("#if 1"),
            QStringLiteral("#ifdef"),  QStringLiteral("#ifndef"),  QStringLiteral("#include"),
            QStringLiteral("#line"),   QStringLiteral("#pragma"),  QStringLiteral("#region"),
            QStringLiteral("#undef"),  QStringLiteral("#warning")};
        showAutoCompletion(directives, QStringLiteral("#"));
    }
    // A directive goes to column 0.
    if (pos != start && isBlankRange(start, pos))
        m_textCursor->movePosition(MoveOp::StartOfLine, true);
}

void EditView::alignCloseBrace(QString &text)
{
    if (!hasPlainEmptySelection())
        return;
    const int pos = cursorPosition();
    // Only a '}' that follows nothing but blanks on its line is realigned.
    if (!isBlankRange(lineStartPosition(positionToLine(pos)), pos))
        return;
    // The search starts at the cursor for the '{' that this brace would close. If none is found,
    // the brace is typed unchanged.
    const int open = findOpenParen(m_typeSettings, *buffer(), pos, u'}', u'{');
    if (open < 0)
        return;
    // The text becomes the opener line's indentation plus '}', and selecting back to the line
    // start makes it replace the old blanks. Example: with the opener indented by 4 and 8 blanks
    // typed, the line becomes 4 blanks and '}'.
    text = leadingBlanks(*buffer(), positionToLine(open)) + QLatin1Char('}');
    m_textCursor->movePosition(MoveOp::StartOfLine, true);
}

void EditView::alignOpenBrace(QString &text)
{
    if (!hasPlainEmptySelection())
        return;
    const int pos = cursorPosition();
    const int line = positionToLine(pos);
    if (line == 0 || !isBlankRange(lineStartPosition(line), pos))
        return;
    QString first, last, beforeLast;
    int count = 0;
    int beforeLastPos = -1;
    lineTokens(m_typeSettings, *buffer(), lineStartPosition(line - 1), lineStartPosition(line), first, last,
               beforeLast, count, beforeLastPos);
    // The brace is aligned only when the line above starts with a block statement and does not
    // already end with '{'.
    if (!isBlockStatement(first) || last == QLatin1String("{"))
        return;
    // The brace lines up with its statement, not with the statement's body.
    text = leadingBlanks(*buffer(), line - 1) + QLatin1Char('{');
    m_textCursor->movePosition(MoveOp::StartOfLine, true);
}

// Runs on a typed space. If the line so far is blanks plus "case", the label takes the indentation
// of the nearest earlier "case", found within 100 lines. The search stops at a "switch" or at a
// line that does not start with a blank; a line starting with a line break counts as one of those.
void EditView::alignCaseLabel(QString &text)
{
    if (!hasPlainEmptySelection())
        return;
    const int pos = cursorPosition();
    const int line = positionToLine(pos);
    const int start = lineStartPosition(line);
    int p = start;
    while (p < pos && isBlank(charAt(p)))
        ++p;
    if (this->text(p, pos - p) != QLatin1String("case"))
        return;
    const Buffer &b = *buffer();
    for (int l = line - 1; l >= 0 && l >= line - 100; --l) {
        if (!isBlank(charAt(lineStartPosition(l))))
            return;
        const QString first = firstTokenOfLine(m_typeSettings, b, l);
        if (first == QLatin1String("switch"))
            return;
        if (first == QLatin1String("case")) {
            // Example: a label found indented by 4, with "        case" typed, turns the line into
            // "    case ". The whole line so far is selected for replacement, and the skip flag
            // keeps the replaced word from flying off.
            text = leadingBlanks(b, l) + QStringLiteral("case") + text;
            m_textCursor->setPosition(start);
            m_textCursor->setPosition(pos, true);
            m_skipDeleteAnimation = true;
            return;
        }
    }
}

void EditView::shiftLinesBySpace(bool unshift)
{
    int first = 0;
    int last = 0;
    if (!selectedLineRange(first, last))
        return;
    Buffer *b = buffer();
    const bool wasModified = b->isModified();
    // One undo block, so a single undo reverts every line.
    b->openUndoBlock();
    for (int line = first; line <= last; ++line) {
        const int start = lineStartPosition(line);
        if (unshift) {
            // A space is removed only where the line starts with one. Tabs and unindented lines
            // stay as they are.
            if (charAt(start) == u' ')
                b->deleteText(start, 1);
        } else {
            m_document->insertText(start, QStringLiteral(" "));
        }
    }
    b->closeUndoBlock();
    // Afterwards whole lines are selected, from the first line's start to the start of the line
    // after the last, so another Space repeats the shift.
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(lineStartPosition(first));
    m_textCursor->setPosition(lineStartPosition(last + 1), true);
    updateOtherViews();
    if (!wasModified && b->isModified())
        emit modifiedChanged();
    updateScrollBar();
    makeCursorVisible();
    restartCaret();
    updateView();
}

void EditView::surroundSelection(const QString &open, const QString &close)
{
    if (!m_document)
        return;
    const int begin = m_textCursor->selectionBegin();
    const int end = m_textCursor->selectionEnd();
    Buffer *b = buffer();
    const bool wasModified = b->isModified();
    b->openUndoBlock();
    // The closing text goes in first, so that begin still marks the same place when the opening
    // text is inserted. Example: selection 5..9 gets ')' at 9 and then '(' at 5, and the new
    // selection 5..11 covers both brackets.
    m_document->insertText(end, close);
    m_document->insertText(begin, open);
    b->closeUndoBlock();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(begin);
    m_textCursor->setPosition(end + int(open.size() + close.size()), true);
    updateOtherViews();
    if (!wasModified && b->isModified())
        emit modifiedChanged();
    updateScrollBar();
    makeCursorVisible();
    restartCaret();
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Backspace, Delete and Left (the completion popup calls these back too)

void EditView::doBackSpace(bool ctrl, bool shift)
{
    if (!m_document)
        return;
    if (hasPlainEmptySelection()) {
        // With no selection, one is made backwards: to the previous word start with Ctrl, to the
        // line start with Shift, otherwise one character. The deletion below removes it.
        const MoveOp op = ctrl ? MoveOp::PrevWordStart : shift ? MoveOp::StartOfLine : MoveOp::Left;
        m_textCursor->movePosition(op, true);
    }
    // At the document start the move selects nothing, so nothing is deleted.
    if (!hasSelection())
        return;
    if (!isBoxSelectionMode())
        spawnDeletedChars();
    if (!forVarLinkedEdit(QString()))
        m_textCursor->deleteChar(true);
    // The popup filters on the text from its anchor to the cursor, and it closes once Backspace
    // reaches the anchor. Example: anchor 10 and cursor 13 give a 3-character filter.
    if (isAutoCmplOpen()) {
        const int pos = cursorPosition();
        if (m_autoCmplPos < pos)
            autoCmplSetFilter(text(m_autoCmplPos, pos - m_autoCmplPos));
        else
            closeAutoCompletion();
    }
    emit textBackSpaced();
    updateScrollBar();
}

void EditView::doDelete(bool ctrl, bool shift)
{
    if (!m_document)
        return;
    closeAutoCompletion();
    if (hasPlainEmptySelection()) {
        // Ctrl+Shift deletes to the next sub-word, Ctrl to the next word start, Shift to the line
        // end, and no modifier one character.
        const MoveOp op = ctrl && shift ? MoveOp::NextSubWord
                          : ctrl        ? MoveOp::NextWordStart
                          : shift       ? MoveOp::EndOfLine
                                        : MoveOp::Right;
        m_textCursor->movePosition(op, true);
    }
    if (!hasSelection())
        return;
    spawnDeletedChars();
    if (!forVarLinkedEdit(QString()))
        m_textCursor->deleteChar(false);
    emit boxSelectionModeChanged(isBoxSelectionMode());
    updateScrollBar();
}

// Ctrl moves to the previous word start. An unshifted Left collapses a plain selection to its
// start. Otherwise the cursor moves one character, keeping the anchor when keepAnchor is set.
void EditView::cursorLeft(bool ctrl, bool shift, bool keepAnchor)
{
    if (ctrl)
        m_textCursor->movePosition(MoveOp::PrevWordStart, keepAnchor);
    else if (!shift && hasSelection() && !isBoxSelectionMode())
        m_textCursor->setPosition(m_textCursor->selectionBegin());
    else
        m_textCursor->movePosition(MoveOp::Left, keepAnchor);
}

// ---------------------------------------------------------------------------------------------------------------
// Include lines

namespace {
// Blanks, "#include" and blanks from `from`; the position after them, or -1 when the line reads otherwise.
int afterIncludeWord(const EditView &v, int from, int limit)
{
    int p = from;
    while (p < limit && isBlank(v.charAt(p)))
        ++p;
    static const QString word = QStringLiteral("#include");
    if (v.text(p, int(word.size())) != word)
        return -1;
    p += int(word.size());
    while (p < limit && isBlank(v.charAt(p)))
        ++p;
    // Example: for "  #include  <" read from 0, the result is 12, which is where the '<' stands.
    return p;
}
}

// True when the cursor stands right after "#include" and its blanks on the current view line, and
// the character under the cursor is not a blank.
bool EditView::isIncludeLineEnd() const
{
    const int pos = cursorPosition();
    const int p = afterIncludeWord(*this, viewLineStart(m_textCursor->viewLine()), pos);
    return p == pos && !isBlank(charAt(pos));
}

bool EditView::isIncludeQuoteLine(int &pathStart) const
{
    const int pos = cursorPosition();
    const int p = afterIncludeWord(*this, viewLineStart(m_textCursor->viewLine()), pos);
    // The quote must come directly after the directive and before the cursor. pathStart is the
    // position after the quote.
    if (p < 0 || p >= pos || charAt(p) != u'"')
        return false;
    pathStart = p + 1;
    return pos >= pathStart;
}

// Compares the last token between the view line's start and `end` (the cursor when `end` is
// negative) with `text`. Returns false when that range is empty.
bool EditView::lastTokenIs(int &tokenStart, const QString &text, int end) const
{
    if (!m_document)
        return false;
    const int from = viewLineStart(m_textCursor->viewLine());
    const int to = end < 0 ? cursorPosition() : end;
    if (to <= from)
        return false;
    return lastTokenOfLine(m_typeSettings, *buffer(), from, to, tokenStart) == text;
}

// Starting from the current directory, lists the ".h" files, each with a closing quote, and the
// subfolders of the folder typed so far. Every candidate begins with the typed text.
void EditView::includeFileCandidates(QStringList &out, int from, const QString &typed)
{
    QDir dir(QDir::currentPath());
    const int pos = cursorPosition();
    if (from < pos) {
        QString path = text(from, pos - from) + typed;
        // Each leading "../" or "..\\" climbs one folder. Example: a typed "../../src/" climbs
        // twice and then enters "src/".
        while (path.startsWith(QLatin1String("../")) || path.startsWith(QLatin1String("..\\"))) {
            path.remove(0, 3);
            dir.cdUp();
        }
        // A folder that is not there has nothing to offer.
        if (!path.isEmpty() && !dir.cd(path))
            return;
    }
    const QStringList files = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : files) {
        if (name.endsWith(QLatin1String(".h"), Qt::CaseInsensitive))
            out.append(typed + name + QLatin1Char('"'));
    }
    const QStringList dirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Folders get no closing quote, so the path can go on with a '/'.
    for (const QString &name : dirs)
        out.append(typed + name);
}
