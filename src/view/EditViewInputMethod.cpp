// Input-method composition in the text, and linked editing of a for-loop variable.
#include "EditView.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLoggingCategory>

#include "Buffer.h"
#include "Document.h"
#include "TextCursor.h"
#include "Tokenizer.h"
#include "ViewHost.h"

// Pre-edit tracing is off unless QT_LOGGING_RULES="tln.ime.debug=true" asks for it.
Q_LOGGING_CATEGORY(lcIme, "tln.ime", QtInfoMsg)

// ---------------------------------------------------------------------------------------------------------------
// Composition

void EditView::inputMethodEvent(QInputMethodEvent *e)
{
    if (!m_document) {
        QScrollArea::inputMethodEvent(e);
        return;
    }
    Buffer *b = buffer();
    // The pre-edit of the last event goes; it was never part of the undo history.
    if (m_preeditInserted) {
        m_preeditInserted = false;
        m_preeditText.clear();
        if (b->removeComposition())
            m_textCursor->setPosition(m_preeditPos);
        else
            m_preediting = false;
    }

    const QString commit = e->commitString();
    if (!commit.isEmpty()) {
        const bool wasModified = isModified();
        m_preediting = false;
        if (m_preeditBoxMode && m_savedCursor) {
            // The box comes back and takes the commit into every row.
            *m_textCursor = *m_savedCursor;
            m_textCursor->updateViewLine();
            m_preeditBoxMode = false;
        } else if (!isBoxSelectionMode()) {
            spawnDeletedChars();
        }
        if (m_mainWindow && m_mainWindow->overwriteMode() && !isBoxSelectionMode())
            m_textCursor->selectForOverwrite(commit);
        // The commit is a step of its own, never merged into text typed before the composition.
        b->closeLastInsertRecord();
        m_textCursor->insertText(commit);
        emit textInserted(commit);
        if (isModified() != wasModified)
            emit modifiedChanged();
        checkAssocParen();
        updateScrollBar();
        makeCursorVisible(false);
        updateView();
    }

    m_preeditText = e->preeditString();
    if (m_preeditText.isEmpty()) {
        // Ended, with or without a commit: a box it began over is not brought back by a later one.
        m_preediting = false;
        m_preeditBoxMode = false;
    } else {
        m_matchPos = m_matchViewLine = m_parenPos = m_parenViewLine = -1;
        m_preeditReplaced.clear();
        if (!m_preediting) {
            m_preeditBoxMode = isBoxSelectionMode();
            if (m_preeditBoxMode) {
                m_preeditPos = m_textCursor->boxBeginPosition();
                if (!m_savedCursor)
                    m_savedCursor = new TextCursor(*m_textCursor);
                else
                    *m_savedCursor = *m_textCursor;
                m_textCursor->setBoxSelectionMode(false);
                m_textCursor->setPosition(m_preeditPos);
            } else {
                if (hasSelection()) {
                    // The selection is replaced: its deletion is the user's edit and stays.
                    const bool wasModified = isModified();
                    m_preeditReplaced = selectedText();
                    m_textCursor->deleteChar();
                    if (isModified() != wasModified)
                        emit modifiedChanged();
                }
                m_preeditPos = cursorPosition();
            }
            m_preediting = true;
        }
        int caret = int(m_preeditText.size());
        for (const QInputMethodEvent::Attribute &a : e->attributes()) {
            if (a.type == QInputMethodEvent::Cursor && a.length > 0)
                caret = std::clamp(a.start, 0, int(m_preeditText.size()));
        }
        qCDebug(lcIme) << "preedit" << m_preeditPos << m_preeditText.size() << m_preeditText;
        if (b->insertComposition(m_preeditPos, m_preeditText)) {
            m_preeditInserted = true;
            watchComposition(true);
            m_textCursor->setPosition(m_preeditPos + caret);
        }
        updateOtherViews();
        updateScrollBar();
        makeCursorVisible(false);
        updateView();
    }
    if (!m_preeditInserted)
        watchComposition(false);
    QScrollArea::inputMethodEvent(e);
}

void EditView::checkComposition()
{
    // An edit from elsewhere made the pre-edit part of the text (or undo took it out): the input method must
    // start afresh, else its commit would come on top. Told later, as the edit may still be under way.
    if (!m_preeditInserted || !m_document || buffer()->hasComposition())
        return;
    m_preeditInserted = false;
    m_preediting = false;
    m_preeditBoxMode = false;
    m_preeditText.clear();
    watchComposition(false);
    QMetaObject::invokeMethod(
        this, [] { QGuiApplication::inputMethod()->reset(); }, Qt::QueuedConnection);
}

void EditView::watchComposition(bool on)
{
    Buffer *b = buffer();
    if (on) {
        connect(b, &Buffer::onInserted, this, &EditView::checkComposition, Qt::UniqueConnection);
        connect(b, &Buffer::onDeleted, this, &EditView::checkComposition, Qt::UniqueConnection);
        connect(b, &Buffer::onLinesReplaced, this, &EditView::checkComposition, Qt::UniqueConnection);
    } else {
        disconnect(b, &Buffer::onInserted, this, &EditView::checkComposition);
        disconnect(b, &Buffer::onDeleted, this, &EditView::checkComposition);
        disconnect(b, &Buffer::onLinesReplaced, this, &EditView::checkComposition);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Linked editing

namespace {
bool isNameUnit(QChar c)
{
    return c.unicode() < 0x100 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
}

// A for header is looked for this far into the line, so that a key typed into a line megabytes long does not read
// all of it.
constexpr int ForHeaderReach = 1024;
}

bool EditView::forVarLinkedEdit(const QString &text)
{
    if (!m_document || isBoxSelectionMode())
        return false;
    const QString type = typeName();
    if (type != QLatin1String("CPP") && type != QLatin1String("JAVA") && type != QLatin1String("JS")
        && type != QLatin1String("C#") && type != QLatin1String("PHP"))
        return false;
    if (!text.isEmpty() && !isNameUnit(text.at(0)))
        return false;
    Buffer *b = buffer();
    const bool selected = hasSelection();
    const int pos = cursorPosition();
    const bool wasModified = isModified();

    // Places emptied by a deletion of the whole name, still where they were: nothing has edited the text since.
    if (!m_forVarPositions.empty() && b->m_editCounter == m_forVarCounter && !selected && !text.isEmpty()
        && pos == m_forVarPositions.front()) {
        b->openUndoBlock();
        for (auto it = m_forVarPositions.rbegin(); it != m_forVarPositions.rend(); ++it)
            b->insertText(*it, text);
        b->closeUndoBlock();
        m_forVarPositions.clear();
        m_textCursor->setPosition(pos + int(text.size()));
        afterEdit(wasModified);
        return true;
    }
    m_forVarPositions.clear();

    if (m_textCursor->viewLine() != m_textCursor->anchorViewLine())
        return false;
    const int line = viewLineToDocLine(m_textCursor->viewLine());
    const int lineStart = lineStartPosition(line);
    const int lineEnd = lineTextEnd(line);
    // "for (int name", "for (auto name", "for (var name" (PHP: "$name"), leaving t on the name.
    const auto header = [&type](Tokenizer &t) {
        if (!t.is(u"for") || t.nextToken() != TokenKind::Symbol || !t.is(u'('))
            return false;
        t.nextToken();
        if (!t.is(u"int") && !t.is(u"auto") && !t.is(u"var"))
            return false;
        t.nextToken();
        if (type == QLatin1String("PHP") && t.is(u'$'))
            t.nextToken();
        return t.kind() == TokenKind::Identifier;
    };
    Tokenizer head(b, lineStart, std::min(lineEnd, lineStart + ForHeaderReach));
    if (!header(head))
        return false;
    Tokenizer t(b, lineStart, lineEnd);
    if (!header(t))
        return false;
    const QString name = t.text();
    const int nameStart = t.m_tokenStart;
    const int nameEnd = nameStart + int(name.size());
    const int begin = selected ? m_textCursor->selectionBegin() : pos;
    const int end = selected ? m_textCursor->selectionEnd() : pos;
    if (begin < nameStart || begin > nameEnd)
        return false;
    if (selected && (end > nameEnd || end <= begin))
        return false;
    if (!selected && text.isEmpty())
        return false;

    // The places: the name and the later tokens of the line equal to it (for a selection, those from its end on).
    std::vector<int> places{nameStart};
    for (t.nextToken(); t.kind() != TokenKind::End; t.nextToken()) {
        if (t.kind() == TokenKind::Identifier && t.is(name) && (!selected || t.m_tokenStart >= end))
            places.push_back(t.m_tokenStart);
    }
    const int offset = begin - nameStart;
    const int length = end - begin;
    b->openUndoBlock();
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        if (length > 0)
            b->replaceText(*it + offset, length, text);
        else
            b->insertText(*it + offset, text);
    }
    b->closeUndoBlock();
    if (selected && text.isEmpty() && length == int(name.size())) {
        for (size_t k = 0; k < places.size(); ++k)
            m_forVarPositions.push_back(places[k] - int(k) * length);
        m_forVarCounter = b->m_editCounter;
    }
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(begin + int(text.size()));
    afterEdit(wasModified);
    return true;
}
