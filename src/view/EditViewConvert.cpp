// Character conversions of the selection, or of the whole text when nothing is selected; each one undo step.
#include "EditView.h"

#include <QFontMetricsF>
#include <algorithm>

#include "Buffer.h"
#include "CharConverter.h"
#include "TextCursor.h"
#include "ViewLineMgr.h"

void EditView::runConversion(const CharConverter &converter)
{
    if (!m_document)
        return;
    TextCursor *c = m_textCursor;
    const bool wasBox = c->mode() == SelectionMode::Box;
    int from = 0;
    int end = textLength();
    bool selected = false;
    bool cursorAtEnd = true;
    if (wasBox) {
        // A box converts the plain range between its cursor and its anchor.
        from = std::min(c->position(), c->anchor());
        end = std::max(c->position(), c->anchor());
        selected = from != end;
        cursorAtEnd = c->position() >= c->anchor();
    } else if (hasSelection()) {
        from = c->selectionBegin();
        end = c->selectionEnd();
        selected = from != end;
        cursorAtEnd = c->position() >= c->anchor();
    }
    if (!selected) {
        from = 0;
        end = textLength();
    }
    int cursor = c->position();
    const bool wasModified = isModified();
    converter.run(*buffer(), from, end, {&cursor});
    // Nothing stays selected: typing next must not replace what was converted. The cursor keeps its end of the
    // converted text, however its length changed.
    c->setSelectionMode(SelectionMode::Plain);
    c->setPosition(selected ? (cursorAtEnd ? end : from) : cursor);
    if (wasBox)
        emit boxSelectionModeChanged(false);
    afterEdit(wasModified);
    checkAssocParen();
    makeCursorVisible(false);
    restartCaret();
    updateView();
    emitCursorPosChanged();
}

void EditView::convertChars(char16_t (*converter)(char16_t))
{
    runConversion(CharConverter::units(converter));
}

void EditView::zenToHan(bool allChars)
{
    runConversion(CharConverter::zenToHan(allChars));
}

void EditView::hanToZen(bool allChars)
{
    runConversion(CharConverter::hanToZen(allChars));
}

void EditView::tabToSpace()
{
    syncMetrics();
    // The unrounded width: a run of spaces is measured whole, so n spaces take n times this, not n times the
    // rounded width of one (a TAB stop of four 9.6-pixel spaces is 38 pixels, which three 10-pixel ones miss).
    const qreal space = std::max<qreal>(0.5, QFontMetricsF(m_metrics.font()).horizontalAdvance(QChar(u' ')));
    runConversion(CharConverter::tabToSpace([this, space](int from, int to) {
        // TAB stops count from the start of the view line; only the x before the run needs the text measured.
        const int start = viewLineStart(m_viewLineMgr->positionToViewLine(from));
        const int64_t x0 = from > start ? xOfPosition(start, from) : 0;
        int64_t x = x0;
        for (int i = from; i < to; ++i)
            x = m_metrics.nextTabStop(x);
        // Half a pixel for the rounding of the measured widths.
        return int((x - x0 + 0.5) / space);
    }));
}

void EditView::ltGtToChar()
{
    runConversion(CharConverter::ltGtToChar());
}

void EditView::charToLtGt()
{
    runConversion(CharConverter::charToLtGt());
}

void EditView::zenAlnumToHanAlnum()
{
    convertChars(CharConverter::zenAlnumToHan);
}

void EditView::hanAlnumToZenAlnum()
{
    convertChars(CharConverter::hanAlnumToZen);
}

void EditView::zenNumberToHanNumber()
{
    convertChars(CharConverter::zenNumberToHan);
}

void EditView::hanNumberToZenNumber()
{
    convertChars(CharConverter::hanNumberToZen);
}

void EditView::katakanaToHiragana()
{
    convertChars(CharConverter::katakanaToHiragana);
}

void EditView::hiraganaToKatakana()
{
    convertChars(CharConverter::hiraganaToKatakana);
}

void EditView::toUpperCase()
{
    convertChars(CharConverter::toUpper);
}

void EditView::toLowerCase()
{
    convertChars(CharConverter::toLower);
}

void EditView::zenKanaToHanKana()
{
    zenToHan(false);
}

void EditView::hanKanaToZenKana()
{
    hanToZen(false);
}
