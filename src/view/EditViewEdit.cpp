// Undo and redo, and the commands that insert text where the cursor stands.
#include "EditView.h"

#include "Buffer.h"
#include "Document.h"
#include "TextCursor.h"
#include "TypeSettings.h"

namespace {
// The cursor goes where the step took place; a box selection does not survive the change of text.
void afterUndoStep(EditView &v, int pos, bool wasModified)
{
    // modifiedChanged is emitted only when the step flipped the modified flag, judged against the
    // value read before the step.
    if (v.isModified() != wasModified)
        emit v.modifiedChanged();
    TextCursor *c = v.textCursor();
    // A box is switched off and announced before the cursor turns plain, so listeners see the box
    // end.
    if (c->mode() == SelectionMode::Box) {
        c->setBoxSelectionMode(false);
        emit v.boxSelectionModeChanged(false);
    }
    c->setSelectionMode(SelectionMode::Plain);
    c->setPosition(pos);
    v.checkAssocParen();
    v.updateOtherViews();
    v.updateScrollBar();
    v.makeCursorVisible(false);
    v.updateView();
}
}

void EditView::undo()
{
    Buffer *b = buffer();
    if (!b || !b->canUndo())
        return;
    // The recorded positions are dropped before the text changes under them, on both undo and
    // redo.
    m_forVarPositions.clear();
    const bool wasModified = b->isModified();
    // The buffer raises its edit counter itself.
    const int pos = b->undo();
    afterUndoStep(*this, pos, wasModified);
    emitCursorPosChanged();
}

void EditView::redo()
{
    Buffer *b = buffer();
    if (!b || !b->canRedo())
        return;
    m_forVarPositions.clear();
    const bool wasModified = b->isModified();
    const int pos = b->redo();
    afterUndoStep(*this, pos, wasModified);
    emitCursorPosChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// Inserting at the cursor

void EditView::insertText(const QString &text)
{
    if (!m_document)
        return;
    QString t = text;
    // A completion that extends the selected word does not type the word again.
    if (hasSelection() && !isBoxSelectionMode()) {
        const QString selected = selectedText();
        // Example: with "pri" selected and text "print", the cursor goes to the selection's end
        // and only "nt" is typed.
        if (!selected.isEmpty() && text.startsWith(selected)) {
            const int end = m_textCursor->selectionEnd();
            m_textCursor->setSelectionMode(SelectionMode::Plain);
            m_textCursor->setPosition(end);
            t = text.mid(selected.size());
        }
    }
    if (!t.isEmpty())
        m_textCursor->insertText(t);
    // Emitted even when nothing was typed, in which case it carries an empty string.
    emit textInserted(t);
    updateScrollBar();
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

void EditView::appendText(const QString &text)
{
    if (!m_document)
        return;
    m_textCursor->movePosition(MoveOp::EndOfDocument);
    insertText(text);
}

void EditView::replaceText(const QString &text)
{
    if (!m_document || text.isEmpty())
        return;
    // Selecting as many characters as the text has to the right makes the insertion overwrite
    // them. If they already read the same, insertText types nothing and only moves the cursor past
    // them.
    m_textCursor->movePosition(MoveOp::Right, true, int(text.size()), true);
    insertText(text);
}

// wasModified must be read before the edit, so that the signal fires only on a change of the flag.
void EditView::afterEdit(bool wasModified)
{
    updateOtherViews();
    if (isModified() != wasModified)
        emit modifiedChanged();
    updateScrollBar();
}

void EditView::spawnDeletedRange(int from, int to)
{
    if (!m_deletedCharAnimation || from >= to)
        return;
    // The animation reads the selection: lend it the range for a moment.
    const TextCursor saved = *m_textCursor;
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(from);
    m_textCursor->setPosition(to, true);
    spawnDeletedChars();
    *m_textCursor = saved;
    // After restoring, the cursor's view line is refreshed.
    m_textCursor->updateViewLine();
}

// ---------------------------------------------------------------------------------------------------------------
// Single edits

void EditView::delCapWord()
{
    if (!m_document)
        return;
    if (hasPlainEmptySelection())
        m_textCursor->movePosition(MoveOp::NextSubWord, true);
    // At the end of the text, the move above may select nothing, and then nothing is deleted.
    if (!hasSelection())
        return;
    const bool wasModified = isModified();
    spawnDeletedChars();
    m_textCursor->deleteChar();
    afterEdit(wasModified);
    makeCursorVisible(false);
    updateView();
}

void EditView::insertShortText(int n)
{
    if (!m_document || n < 0 || n > 9)
        return;
    const bool wasModified = isModified();
    if (!hasSelection()) {
        // Slots 0 to 9 map to consecutive settings after ShortText0, which is why n is bounded
        // above.
        const QString text = m_typeSettings->text(TypeSettings::Text::ShortText0 + n);
        if (text.isEmpty())
            return;
        m_textCursor->insertText(text);
    } else {
        const QString pair = m_typeSettings->text(TypeSettings::Text::ShortTextSel0 + n);
        if (pair.isEmpty())
            return;
        const QStringList parts = pair.split(QLatin1Char(','));
        // Exactly one comma is allowed: "<b>,</b>" gives a prefix and a suffix, while "a,b,c" or a
        // pair without a comma does nothing.
        if (parts.size() != 2)
            return;
        const int begin = m_textCursor->selectionBegin();
        const int end = m_textCursor->selectionEnd();
        Buffer *b = buffer();
        b->openUndoBlock();
        // The suffix goes in first, at the end, so that inserting the prefix afterwards leaves
        // begin still pointing where it did.
        m_document->insertText(end, parts[1]);
        m_document->insertText(begin, parts[0]);
        b->closeUndoBlock();
        m_textCursor->setSelectionMode(SelectionMode::Plain);
        // The cursor lands just after the prefix, at the start of the text that was selected.
        m_textCursor->setPosition(begin + int(parts[0].size()));
    }
    afterEdit(wasModified);
    makeCursorVisible(false);
    updateView();
}

void EditView::toggleTrueFalse()
{
    if (!m_document)
        return;
    // The work is done on a copy, so a word that is neither true nor false leaves the real cursor
    // where it was.
    TextCursor c = *m_textCursor;
    if (!c.hasSelection()) {
        c.movePosition(MoveOp::StartOfWord);
        c.movePosition(MoveOp::RunEnd, true);
    }
    const QString word = c.selectedText();
    QString other;
    if (word == QLatin1String("true"))
        other = QStringLiteral("false");
    else if (word == QLatin1String("false"))
        other = QStringLiteral("true");
    else
        return;
    const bool wasModified = isModified();
    *m_textCursor = c;
    m_textCursor->insertText(other);
    afterEdit(wasModified);
    updateView();
}

namespace {
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

QChar otherCase(QChar c)
{
    const char16_t u = c.unicode();
    // Valid only for ASCII letters: lower case lies 32 above upper case ('a' is 97, 'A' is 65),
    // and any letter at or above 'a' is lower case.
    return QChar(char16_t(u >= u'a' ? u - 32 : u + 32));
}

// Every ASCII letter in its other case; false when there was none.
bool toggleCase(QString &text)
{
    bool changed = false;
    for (QChar &c : text) {
        if (isAsciiLetter(c)) {
            c = otherCase(c);
            changed = true;
        }
    }
    return changed;
}
}

void EditView::toggleUpperLowerCase()
{
    if (!m_document)
        return;
    const bool wasModified = isModified();
    if (hasPlainEmptySelection()) {
        const int pos = cursorPosition();
        const QChar c(charAt(pos));
        // On a letter, one character is selected and replaced by its other case; on anything else,
        // or at the end, the cursor just steps right.
        if (pos < textLength() && isAsciiLetter(c)) {
            m_textCursor->movePosition(MoveOp::Right, true);
            m_textCursor->insertText(QString(otherCase(c)));
        } else {
            m_textCursor->movePosition(MoveOp::Right);
        }
    } else if (isBoxSelectionMode()) {
        // Row by row: the box's text is not one piece of the document.
        Buffer *b = buffer();
        b->openUndoBlock();
        // Each toggled row keeps its length, and going from the bottom up leaves the rows not yet
        // read at their positions.
        for (int v = m_textCursor->boxBottomViewLine(); v >= m_textCursor->boxTopViewLine(); --v) {
            int from = 0;
            int to = 0;
            m_textCursor->boxRowRange(v, from, to);
            QString row = text(from, to - from);
            if (toggleCase(row))
                b->replaceText(from, to - from, row);
        }
        b->closeUndoBlock();
    } else {
        QString selected = selectedText();
        // Nothing is written when the selection holds no ASCII letter, so no undo step is made.
        if (toggleCase(selected))
            m_textCursor->insertText(selected);
    }
    afterEdit(wasModified);
    updateView();
}

void EditView::incDecNumber(bool increment, int n)
{
    if (!m_document)
        return;
    int start = cursorPosition();
    if (hasSelection()) {
        start = m_textCursor->selectionBegin();
        const int pos = cursorPosition();
        m_textCursor->setSelectionMode(SelectionMode::Plain);
        m_textCursor->setPosition(pos);
    }
    auto isDigit = [this](int p) {
        const char16_t c = charAt(p);
        return p >= 0 && p < textLength() && c >= u'0' && c <= u'9';
    };
    if (!isDigit(start))
        return;
    int first = start;
    // The number is widened left from its first digit and right from the cursor, so a cursor
    // inside "1234" takes all four digits.
    while (isDigit(first - 1))
        --first;
    int last = std::max(cursorPosition(), start);
    while (isDigit(last))
        ++last;
    const QString old = text(first, last - first);
    // 64 bits, and nothing changes when the number or the result does not fit.
    bool ok = false;
    const qint64 value = old.toLongLong(&ok);
    if (!ok)
        return;
    qint64 result = 0;
    if (increment ? __builtin_add_overflow(value, qint64(n), &result) : __builtin_sub_overflow(value, qint64(n), &result))
        return;
    QString digits = QString::number(result < 0 ? -result : result);
    const bool negative = result < 0;
    // Leading zeros keep the width. "007" plus 5 gives "012". "003" minus 5 gives "-02", because
    // the sign takes one of the three places.
    if (old.startsWith(QLatin1Char('0')))
        digits = digits.rightJustified(old.size() - (negative ? 1 : 0), QLatin1Char('0'));
    const QString replacement = negative ? QLatin1Char('-') + digits : digits;
    const bool wasModified = isModified();
    m_textCursor->setPosition(first);
    m_textCursor->setPosition(last, true);
    m_textCursor->insertText(replacement);
    // Afterwards the cursor sits at the number's first character, with nothing selected.
    m_textCursor->setPosition(first);
    afterEdit(wasModified);
    makeCursorVisible(false);
    updateView();
}

void EditView::inputPrevLineChar()
{
    if (!m_document)
        return;
    const int v = m_textCursor->viewLine();
    if (v <= 0)
        return;
    const int x = positionToX(v, cursorPosition() - viewLineStart(v));
    // The previous view line is probed at the cursor's x plus one pixel, and the result is made
    // absolute by adding that line's start.
    const int p = viewLineStart(v - 1) + xToPosition(v - 1, x + 1);
    // A wrapped part without a break has nothing under x beyond its end.
    if (p >= viewLineStart(v))
        return;
    QString c(QChar(charAt(p)));
    // A CR LF pair is copied whole, so the copied break is the same kind as the one above.
    if (c.at(0) == u'\r' && charAt(p + 1) == u'\n')
        c += QLatin1Char('\n');
    const bool wasModified = isModified();
    m_textCursor->insertText(c);
    afterEdit(wasModified);
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Time and date stamps

namespace {
EditView::Clock &clockFunction()
{
    // A function-local static; while it is empty, the system's current time is used.
    static EditView::Clock clock;
    return clock;
}

QDateTime now()
{
    const EditView::Clock &clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}
}

void EditView::setClock(Clock clock)
{
    // Passing an empty clock returns to the system's current time.
    clockFunction() = std::move(clock);
}

QString EditView::dateText(const QDate &date, int format)
{
    // Month names from a table: a format string holding them would have its letters read as date fields.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Format 1 gives two-digit year/month/day, 2 gives month/day, and 3 gives day-month
    // name-four-digit year. Any other value, 0 included, gives four-digit year/month/day.
    switch (format) {
    case 1: return date.toString(QStringLiteral("yy/MM/dd"));
    case 2: return date.toString(QStringLiteral("MM/dd"));
    case 3:
        // The month is 1 to 12, so subtracting one indexes the table.
        return date.toString(QStringLiteral("dd")) + QLatin1Char('-') + QLatin1String(months[date.month() - 1])
               + QLatin1Char('-') + date.toString(QStringLiteral("yyyy"));
    default: return date.toString(QStringLiteral("yyyy/MM/dd"));
    }
}

void EditView::insertTime()
{
    insertText(now().time().toString(QStringLiteral("hh:mm:ss")));
}

void EditView::insertDate(int format)
{
    insertText(dateText(now().date(), format));
}

// ---------------------------------------------------------------------------------------------------------------
// Opening lines and block comments

void EditView::openNextLine()
{
    if (!m_document)
        return;
    const bool wasModified = isModified();
    // The break and the indent go at the end of the cursor's line, so the rest of the line stays
    // where it was.
    m_textCursor->movePosition(MoveOp::EndOfLine);
    m_textCursor->insertText(newLineAndIndent());
    afterEdit(wasModified);
    checkAssocParen();
    makeCursorVisible(false);
    updateView();
}

void EditView::openPrevLine()
{
    if (!m_document)
        return;
    const bool wasModified = isModified();
    const bool top = m_textCursor->viewLine() == 0;
    m_textCursor->movePosition(MoveOp::StartOfLine);
    if (top) {
        // Above the first line there is no line end to break: the indented empty line goes in front.
        const QString nl = newLineText();
        // The indent is whatever newLineAndIndent gives after its leading line break.
        const QString indent = newLineAndIndent().mid(nl.size());
        m_textCursor->insertText(indent + nl);
        // The cursor ends on the new empty line, after its indent, which now begins the text.
        m_textCursor->setPosition(int(indent.size()));
    } else {
        // Stepping left from the line's start reaches the end of the line above, so the new line
        // opens between the two.
        m_textCursor->movePosition(MoveOp::Left);
        m_textCursor->insertText(newLineAndIndent());
    }
    afterEdit(wasModified);
    checkAssocParen();
    makeCursorVisible(false);
    updateView();
}

void EditView::blockComment()
{
    if (!m_document || !hasSelection())
        return;
    TypeSettings *ts = m_typeSettings;
    if (typeName() == QLatin1String("HTML")) {
        // Inside an HTML file, the flags of the line where the selection begins decide whether
        // script or PHP comment delimiters are used. The HTML ones apply when that type's settings
        // are absent.
        const uint32_t flags = lineFlags(positionToLine(m_textCursor->selectionBegin()));
        if ((flags & InScript) && m_jsTypeSettings)
            ts = m_jsTypeSettings;
        else if ((flags & InPhp) && m_phpTypeSettings)
            ts = m_phpTypeSettings;
    }
    surroundSelection(ts->text(TypeSettings::Text::BlockCommentBeg), ts->text(TypeSettings::Text::BlockCommentEnd));
}
