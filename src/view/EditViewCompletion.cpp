// Completion in the view: the modal list of the explicit commands, the typing popup and its answers, and the
// candidate sources that read the view's cursor, type and document.
#include "EditView.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QScrollBar>

#include "AutoCompletionDlg.h"
#include "Buffer.h"
#include "CompletionCandidates.h"
#include "CompletionWidget.h"
#include "Document.h"
#include "IncludeFileCache.h"
#include "LineFlag.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewHost.h"
#include "WordCandidates.h"

namespace {

// True only for an underscore or a letter below code 256. Digits, '-' and any character from 256
// up never start a word, so a prefix such as "2x" or one beginning with a CJK letter opens no
// list.
bool startsWordHere(char16_t c)
{
    return c < 256 && (c == u'_' || QChar(c).isLetter());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The typing popup

void EditView::showAutoCompletion(const QStringList &list, const QString &prefix, bool selectLast,
                                  bool caseSensitive)
{
    // Nothing to offer: an empty list, or a single candidate that equals what is already typed,
    // such as list {"for"} with prefix "for".
    if (list.isEmpty() || (list.size() == 1 && list.first() == prefix))
        return;
    // Any earlier popup goes first, so m_autoCmplDlg refers to at most one popup.
    closeAutoCompletion();
    // The keyboard stays with the view: keys typed while the popup comes and goes can only reach the view, in
    // order, and the view hands the popup its keys.
    auto *dlg = new AutoCompletionDlg(list, prefix, selectLast, this, AutoCompletionDlg::Focus::StaysWithOwner);
    dlg->setCaseSensitive(caseSensitive);
    // The predicate is true only while the given popup is still m_autoCmplDlg. It turns false once
    // closeAutoCompletion clears the pointer or a later call replaces it.
    dlg->connectQueued(this, [this](const AutoCompletionDlg *d) { return d == m_autoCmplDlg; });
    m_autoCmplDlg = dlg;
    // A gap of 4 below the cursor's line; doCompletion places its list with 2.
    placeCompletionPopup(dlg, 4);
    dlg->show();
    // The opening prefix and the text typed since are kept apart. autoCmplDecided hands the filter
    // to the main window, and both are logged.
    m_autoCmplFilter = prefix;
    m_autoCmplTyped.clear();
}

void EditView::closeAutoCompletion()
{
    if (!m_autoCmplDlg)
        return;
    AutoCompletionDlg *dlg = m_autoCmplDlg;
    // Cleared before the delete, so anything reached during deletion sees no popup and a nested
    // call returns early.
    m_autoCmplDlg = nullptr;
    // Read now, because the popup cannot be asked once it is deleted.
    const bool active = dlg->isActiveWindow();
    // Deleting moves the focus; the popup must not report that as a rejection.
    dlg->blockSignals(true);
    delete dlg;
    // The keys come back to the text: without a window manager nobody else would give them back.
    if (active && m_document) {
        activateWindow();
        setFocus();
    }
}

void EditView::placeCompletionPopup(QWidget *popup, int gap)
{
    // The cursor's view line is the anchor for both coordinates below.
    const int vl = m_textCursor->viewLine();
    // The x is the cursor's pixel offset in its line, less the horizontal scroll, plus the
    // line-number area width.
    const int x = positionToX(vl, cursorPosition() - viewLineStart(vl)) - horizontalScrollBar()->value()
                  + m_lineNumberAreaWidth;
    // Bottom of the cursor's line plus the gap. Example: m_lineHeight 16, cursor on the third
    // visible line, gap 4 gives 16*3+4 = 52.
    const int below = m_lineHeight * (vl - firstVisibleViewLine() + 1) + gap;
    // Top for a popup set above the line. Example: below 52, height 100 gives 52-(16+100+3) = -67.
    const int above = below - (m_lineHeight + popup->height() + 1 + 2);
    // Above the line when there is no room below it in the view, unless the screen has no room there.
    const bool up = viewport()->height() < below + popup->height() + 1;
    QPoint at = mapToGlobal(QPoint(x, up ? above : below));
    const QScreen *s = screen();
    if (!s)
        return popup->move(at);
    const QRect area = s->availableGeometry();
    // The side chosen is flipped when it would leave the screen's available area.
    if (up && at.y() < area.top())
        at = mapToGlobal(QPoint(x, below));
    else if (!up && at.y() + popup->height() > area.bottom())
        at = mapToGlobal(QPoint(x, above));
    // std::max keeps clamp's upper bound at or above its lower bound when the popup is wider or
    // taller than the area, which std::clamp requires.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - popup->height())));
    popup->move(at);
}

QString EditView::autoCmplCurrentText() const
{
    // Empty when no popup is open.
    return m_autoCmplDlg ? m_autoCmplDlg->currentCandidate() : QString();
}

EditView::AutoCmplTyped EditView::autoCmplAddTyped(const QString &text)
{
    if (!m_autoCmplDlg)
        return AutoCmplTyped::Gone;
    // Typed text is recorded even when it ends up deciding or emptying the list.
    m_autoCmplTyped += text;
    bool decided = false;
    {
        // Acted on now: a decision or rejection that came later would land after keys typed meanwhile.
        const QSignalBlocker quiet(m_autoCmplDlg);
        // The popup's signals are blocked only for this call; the outcome is read from its return
        // value and count instead.
        decided = m_autoCmplDlg->addTyped(text);
    }
    // A decision inserts the current candidate with exact set. That keeps autoCmplDecided from
    // taking in word characters after the cursor.
    if (decided) {
        autoCmplDecided(m_autoCmplDlg->currentCandidate(), true);
        return AutoCmplTyped::Decided;
    }
    // Nothing matches any more, so the popup closes.
    if (m_autoCmplDlg->count() == 0) {
        closeAutoCompletion();
        return AutoCmplTyped::Gone;
    }
    return AutoCmplTyped::Narrowed;
}

void EditView::autoCmplSetFilter(const QString &text)
{
    // Without a popup this is a no-op.
    if (m_autoCmplDlg)
        m_autoCmplDlg->setFilter(text);
}

void EditView::autoCmplMoveRow(bool up)
{
    if (!m_autoCmplDlg)
        return;
    if (up)
        m_autoCmplDlg->selectPrev();
    else
        m_autoCmplDlg->selectNext();
}

QStringList EditView::autoCmplTemplates(const QString &typeName, const QString &keyword) const
{
    QStringList list;
    // loadAutoCmplFile takes the keyword before the type name, the reverse of this method's
    // parameters.
    loadAutoCmplFile(list, keyword, typeName);
    return list;
}

QStringList EditView::autoCmplStdHeaders() const
{
    QStringList list;
    makeStdHeaderList(list);
    return list;
}

QStringList EditView::autoCmplCloseTags(int pos) const
{
    QStringList list;
    closeTagCandidates(list, pos);
    return list;
}

void EditView::insertCompletionText(const QString &text)
{
    // forVarLinkedEdit gets the text first; when it returns true, nothing is inserted here. Empty
    // text is ignored.
    if (text.isEmpty() || forVarLinkedEdit(text))
        return;
    m_textCursor->insertText(text);
}

void EditView::afterCompletionEdit(bool wasModified)
{
    if (!m_document)
        return;
    // This compares with the state before the edit, so a change in either direction emits.
    if (isModified() != wasModified)
        emit modifiedChanged();
    updateScrollBar();
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

// A "for" template joins whenever "for" is listed. "foreach" shuts out the rest; otherwise only
// the first listed keyword found loads. Example: keywords {"while","if"} loads only the "if" file.
// Templates go after the keywords.
void EditView::addKeywordTemplates(QStringList &keywords) const
{
    const QString type = typeName();
    const auto has = [&keywords](const char *w) { return keywords.contains(QLatin1String(w)); };
    QStringList templates;
    if (has("for"))
        loadAutoCmplFile(templates, QStringLiteral("for"), type);
    if (has("foreach")) {
        loadAutoCmplFile(templates, QStringLiteral("foreach"), type);
    } else {
        for (const char *w : {"if", "switch", "case", "while", "do", "program", "repeat", "begin"}) {
            if (has(w)) {
                loadAutoCmplFile(templates, QLatin1String(w), type);
                break;
            }
        }
    }
    keywords.append(templates);
}

bool EditView::offerParenTemplates(int end, bool throughPopup)
{
    const QString type = typeName();
    // A "(" that came through the popup leaves JS and "main" out.
    const bool cLike = isCLikeType() && !(throughPopup && type == QLatin1String("JS"));
    struct Row
    {
        const char *keyword;
        bool applies;
        QString fileType;
        const char *filter;
    };
    // Rows are tried in order and the first match wins. "if", "while" and "main" read the CPP
    // templates whatever the view's type; "for" reads the view's own type, and "foreach" applies
    // to C# only.
    const Row rows[] = {
        {"for", cLike, type, "for ("},
        {"foreach", type == QLatin1String("C#"), QStringLiteral("C#"), "foreach ("},
        {"if", cLike, QStringLiteral("CPP"), "if ("},
        {"while", cLike, QStringLiteral("CPP"), "while ("},
        {"main", cLike && !throughPopup, QStringLiteral("CPP"), "main("},
    };
    for (const Row &row : rows) {
        int start = 0;
        // lastTokenIs fills start with where the keyword begins; the popup's insertion point is
        // set there.
        if (row.applies && lastTokenIs(start, QLatin1String(row.keyword), end)) {
            m_autoCmplPos = start;
            showAutoCompletion(autoCmplTemplates(row.fileType, QLatin1String(row.keyword)), QLatin1String(row.filter));
            return true;
        }
    }
    return false;
}

// Word completion after a typed word character (the last step of typed text).
void EditView::offerWordCompletion(const QString &text)
{
    // Only a single typed character qualifies, and never while a popup is already open.
    if (!m_document || !m_typeSettings->flag(TypeSettings::Flag::wordCompletion) || isAutoCmplOpen()
        || text.size() != 1)
        return;
    const char16_t c = text.at(0).unicode();
    // '-' counts as a word character only in CSS.
    if (!isCmplWordChar(c) && !(c == u'-' && typeName() == QLatin1String("CSS")))
        return;
    QStringList words;
    QString word;
    int start = 0;
    const bool found = bufferWordCandidates(words, word, start);
    QStringList keywords;
    // Keywords are looked up only for a non-empty word with keyword completion on.
    const bool haveKeywords = !word.isEmpty() && m_typeSettings->flag(TypeSettings::Flag::keywordCompletion)
                              && keywordCandidates(keywords, word);
    // Exact when the word is just the character typed. autoCmplDecided then leaves any word
    // characters after the cursor alone.
    m_autoCmplExact = word == text;
    // found implies a non-empty word, since bufferWordCandidates refuses an empty prefix, so at(0)
    // is in range. Buffer words are offered only when that first character starts a word.
    if (found && startsWordHere(word.at(0).unicode())) {
        m_autoCmplPos = start;
        if (haveKeywords) {
            addKeywordTemplates(keywords);
            showAutoCompletion(mergeStringLists(keywords, words), word);
        } else {
            showAutoCompletion(words, word);
        }
    } else if (haveKeywords) {
        addKeywordTemplates(keywords);
        // With no buffer words, the insertion point is counted back from the cursor by the word's
        // length.
        m_autoCmplPos = cursorPosition() - int(word.size());
        showAutoCompletion(keywords, word);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The popup's answers

void EditView::imeOpenStatusChanged()
{
    // A change of the input method's state closes the popup.
    closeAutoCompletion();
}

void EditView::autoCmplKeyPressed(const QString &text)
{
    if (!m_document || text.isEmpty())
        return;
    const char16_t c = text.at(0).unicode();
    // Only text whose first character is printable ASCII (32 to 126), or a lone tab, is accepted;
    // other keys are dropped here.
    if (!((c >= 32 && c <= 126) || text == QLatin1String("\t")))
        return;
    const bool wasModified = isModified();
    m_autoCmplTyped += text;
    insertCompletionText(text);
    emit textInserted(text);
    if (m_autoCmplDlg) {
        const int pos = cursorPosition();
        // The popup closes when nothing matches, or when the one candidate left is exactly the
        // text from m_autoCmplPos to the cursor. Example: the list narrowed to "count" and "count"
        // typed.
        if (m_autoCmplDlg->count() == 0
            || (m_autoCmplDlg->count() == 1 && pos >= m_autoCmplPos
                && m_autoCmplDlg->currentCandidate() == this->text(m_autoCmplPos, pos - m_autoCmplPos)))
            closeAutoCompletion();
    }
    // Once no popup is open, a typed "(" may offer statement templates for the token ending just
    // before it.
    if (!m_autoCmplDlg && text == QLatin1String("(") && m_typeSettings->flag(TypeSettings::Flag::statementCompletion))
        offerParenTemplates(cursorPosition() - 1, true);
    checkAssocParen();
    afterCompletionEdit(wasModified);
}

void EditView::autoCmplBackSpace()
{
    const bool wasModified = isModified();
    doBackSpace(false, false);
    afterCompletionEdit(wasModified);
}

void EditView::autoCmplDelete(bool ctrl, bool shift)
{
    const bool wasModified = isModified();
    doDelete(ctrl, shift);
    afterCompletionEdit(wasModified);
}

void EditView::autoCmplLeft(bool ctrl, bool shift)
{
    // Ctrl and Shift are ignored; the cursor moves one plain step.
    Q_UNUSED(ctrl);
    Q_UNUSED(shift);
    closeAutoCompletion();
    if (!m_document)
        return;
    cursorLeft(false, false, false);
    // The current state is passed, so a cursor move emits no modifiedChanged.
    afterCompletionEdit(isModified());
}

void EditView::autoCmplRight(bool ctrl, bool shift)
{
    Q_UNUSED(ctrl);
    Q_UNUSED(shift);
    closeAutoCompletion();
    if (!m_document)
        return;
    // A selection collapses to its end rather than the cursor moving one further.
    if (hasSelection() && !isBoxSelectionMode())
        m_textCursor->setPosition(m_textCursor->selectionEnd());
    else
        m_textCursor->movePosition(MoveOp::Right);
    afterCompletionEdit(isModified());
}

void EditView::autoCmplZenCoding()
{
    closeAutoCompletion();
    zenCoding();
}

void EditView::autoCmplPasted()
{
    closeAutoCompletion();
    // Pasting is the clipboard commands' slot; nothing happens in a build without it.
    if (metaObject()->indexOfMethod("paste()") >= 0)
        QMetaObject::invokeMethod(this, "paste", Qt::DirectConnection);
}

void EditView::autoCmplDecided(const QString &text, bool exact)
{
    // Without a document, the popup is only closed.
    if (!m_document) {
        closeAutoCompletion();
        return;
    }
    // Debug logging of the filter, the typed text, the candidate and the main window's inserted
    // text.
    qCDebug(lcCompletion).noquote() << "m_autoCmplFilter = " + m_autoCmplFilter
                                           + ", m_autoCmplTyped = " + m_autoCmplTyped;
    qCDebug(lcCompletion).noquote() << "text = " + text;
    if (m_mainWindow)
        qCDebug(lcCompletion).noquote() << "ViEngine::insertedText = " + m_mainWindow->viInsertedText();
    const bool wasModified = isModified();
    const int pos = cursorPosition();
    // m_autoCmplPos is clamped into the text, which may have changed since the popup opened.
    const int from = std::clamp(m_autoCmplPos, 0, textLength());
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(pos);
    // The range from the insertion point back... to the cursor is now selected, anchored at the
    // cursor.
    m_textCursor->setPosition(from, true);
    if (m_mainWindow)
        m_mainWindow->viChopInsertedText(m_autoCmplFilter);
    const QString lineBreak = newLineAndIndent();

    const int start = std::min(from, pos);
    int mark = -1;
    // mark is the expanded text's cursor offset, or -1 when it sets none.
    const QString expanded = expandTemplate(text, lineBreak, mark);
    // The rest of the word the candidate replaces, when the list opened inside a word.
    int wordEnd = pos;
    // Word characters after the cursor are taken in only when neither flag marks the choice as
    // exact.
    if (!m_autoCmplExact && !exact) {
        while (wordEnd < textLength() && isCmplWordChar(charAt(wordEnd)))
            ++wordEnd;
    }
    // Reset so the next popup starts without it.
    m_autoCmplExact = false;
    const QString typed = this->text(start, pos - start);
    // Example: "cou" typed and "count" chosen inserts just "nt" at the cursor. Choosing "cou"
    // itself inserts nothing, since empty text is ignored.
    if (from <= pos && wordEnd == pos && expanded.startsWith(typed)) {
        // What was typed stays as it is: the rest of the candidate goes in after it as more of the same typing, so
        // that one undo takes back the whole word (and a candidate that adds nothing changes nothing).
        m_textCursor->setPosition(pos);
        insertCompletionText(expanded.mid(typed.size()));
    } else {
        Buffer *b = buffer();
        // The insertion and the removal of the word's remainder share one undo block, so one undo
        // takes back both.
        b->openUndoBlock();
        insertCompletionText(expanded);
        if (wordEnd > pos) {
            // The rest of the word the candidate replaced.
            int end = cursorPosition();
            // Example: the list opened in "cou|nter"; after the insertion, the trailing "nter" is
            // selected and deleted.
            while (end < textLength() && isCmplWordChar(charAt(end)))
                ++end;
            if (end > cursorPosition()) {
                m_textCursor->setPosition(end, true);
                m_textCursor->deleteChar();
            }
        }
        b->closeUndoBlock();
    }
    // mark is counted from start, where the expanded text begins. When it lands on a word
    // character, the run from there to its end is selected.
    if (mark >= 0) {
        m_textCursor->setPosition(start + mark);
        if (isCmplWordChar(charAt(start + mark)))
            m_textCursor->movePosition(MoveOp::RunEnd, true);
    }
    emit textInserted(expanded);
    closeAutoCompletion();
    setFocus();
    afterCompletionEdit(wasModified);
}

void EditView::autoCmplRejected()
{
    closeAutoCompletion();
    setFocus();
}

void EditView::cmplTextChanged(const QString &text)
{
    Q_UNUSED(text);
}

// ---------------------------------------------------------------------------------------------------------------
// Candidate sources of the view

bool EditView::keywordCandidates(QStringList &list, const QString &prefix) const
{
    TypeSettings *settings = m_typeSettings;
    // On a line flagged as embedded script or PHP, the JS or PHP settings give the keywords; a
    // null lookup falls back to the view's own.
    if (m_document && m_mainWindow) {
        const uint32_t flags = lineFlags(positionToLine(cursorPosition()));
        if (flags & InScript)
            settings = m_mainWindow->typeSettings(QStringLiteral("JS"));
        else if (flags & InPhp)
            settings = m_mainWindow->typeSettings(QStringLiteral("PHP"));
    }
    return ::keywordCandidates(settings ? settings : m_typeSettings, list, prefix);
}

int EditView::collectWordCandidates(QStringList &list, const QString &prefix, int start, int64_t reach) const
{
    if (!m_document || prefix.isEmpty())
        return 0;
    QStringList texts;
    // Included names resolve against the process's current directory.
    const QDir dir(QDir::currentPath());
    for (const QString &name : includedFileNames(*buffer())) {
        const QString path = dir.absoluteFilePath(name);
        qCDebug(lcCompletion).noquote() << path;
        bool ok = false;
        // Only files the cache reads successfully add their words.
        const QString text = IncludeFileCache::instance().text(path, &ok);
        if (ok)
            texts.append(text);
    }
    // The collector's return value goes back to doCompletion as the list's first row.
    return ::collectWordCandidates(*buffer(), list, prefix, start, texts, reach);
}

bool EditView::bufferWordCandidates(QStringList &list, QString &prefix, int &start) const
{
    if (!m_document)
        return false;
    const int pos = cursorPosition();
    int from = pos;
    // In CSS the scan runs back over word characters and '-' within the view line. It returns
    // false once WordReach characters have been passed.
    if (typeName() == QLatin1String("CSS")) {
        const int lineStart = viewLineStart(m_textCursor->viewLine());
        while (from > lineStart && (isCmplWordChar(charAt(from - 1)) || charAt(from - 1) == u'-')) {
            if (pos - from >= WordReach)
                return false;
            --from;
        }
    } else {
        // Typed into a run of letters megabytes long, the run is no word: nothing is read back along it.
        if (!wordWithinReach(pos))
            return false;
        TextCursor c(*m_textCursor);
        c.movePosition(MoveOp::StartOfWord, true);
        // std::min keeps the start from lying beyond the cursor.
        from = std::min(c.position(), pos);
    }
    // No word character sat before the cursor, so the previous word's start is tried instead.
    if (from == pos) {
        if (!wordWithinReach(pos))
            return false;
        TextCursor c(*m_textCursor);
        c.movePosition(MoveOp::PrevWordStart, true);
        from = std::min(c.position(), pos);
    }
    prefix = text(from, pos - from);
    start = from;
    // The prefix must begin with an underscore or a letter below 256.
    if (prefix.isEmpty() || !startsWordHere(prefix.at(0).unicode()))
        return false;
    // This runs on every typed word character: the nearest few megabytes give the same first rows as the whole
    // of a huge file at a bounded cost. The completion command still reads everything.
    constexpr int64_t typedReach = int64_t(1) << 21;
    collectWordCandidates(list, prefix, start, typedReach);
    return !list.isEmpty();
}

bool EditView::closeTagCandidates(QStringList &list, int pos) const
{
    // False without a document.
    return m_document && ::closeTagCandidates(*buffer(), list, pos);
}

// For CPP the access specifiers are offered and true replaces the line's indent. HTML offers
// "<li></li>" but returns false, so its indent stays.
bool EditView::blankLineCandidates(QStringList &list) const
{
    const QString type = typeName();
    if (type == QLatin1String("CPP")) {
        list.append(accessSpecifierList());
        return true;
    }
    if (type == QLatin1String("HTML"))
        list.append(QStringLiteral("<li></li>"));
    return false;
}

bool EditView::fileNameCandidates(QStringList &list, const QString &typedPath) const
{
    const QString path = fullPath();
    // Relative names start from the file's directory, or from the current directory for a file
    // without a path.
    const QString base = path.isEmpty() ? QDir::currentPath() : QFileInfo(path).absolutePath();
    return ::fileNameCandidates(list, base, typedPath);
}

bool EditView::checkFileNameCompletion(QStringList &list, QString &prefix, QString &closing, int &start) const
{
    const int pos = cursorPosition();
    FileNameContext context;
    // Only the text from the line's start to the cursor is examined.
    if (!includeNameContext(*buffer(), lineStartPosition(positionToLine(pos)), pos, context))
        return false;
    // An angle-bracket include offers standard headers; any other form offers file names.
    if (context.angle)
        stdHeaderCandidates(list, context.typed);
    else
        fileNameCandidates(list, context.typed);
    prefix = context.prefix;
    closing = context.closing;
    start = context.start;
    return true;
}

bool EditView::srcFileNameCandidates(QStringList &list, QString &prefix, QString &closing, int &start) const
{
    const int pos = cursorPosition();
    FileNameContext context;
    if (!srcAttributeContext(*buffer(), lineStartPosition(positionToLine(pos)), pos, context))
        return false;
    fileNameCandidates(list, context.typed);
    prefix = context.prefix;
    closing = context.closing;
    start = context.start;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The explicit commands

void EditView::expandBraces()
{
    // A new indented line between the brace typed before the cursor and its partner.
    const int pos = cursorPosition();
    // Example: line "  f() {|" gives indent "  ". "\n  }" is inserted at the cursor; the cursor
    // returns to pos and "\n  \t" goes in there. The cursor ends on an indented line above the
    // closing brace, all in one undo block.
    const QString blanks = lineIndentText(positionToLine(pos));
    Buffer *b = buffer();
    b->openUndoBlock();
    m_textCursor->insertText(newLineText() + blanks + QLatin1Char('}'));
    m_textCursor->setPosition(pos);
    m_textCursor->insertText(newLineText() + blanks + QLatin1Char('\t'));
    b->closeUndoBlock();
}

void EditView::doCompletion(bool keywordMode)
{
    if (!m_document)
        return;
    closeAutoCompletion();
    const bool wasModified = isModified();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->clearSelection();
    const int pos = cursorPosition();
    const int lineStart = lineStartPosition(positionToLine(pos));
    int start = pos;
    QString prefix;
    QString closing;
    int firstRow = 0;
    bool replaceIndent = false;
    bool blankLine = false;
    QStringList list;

    bool wordPrefix = keywordMode;
    if (!keywordMode) {
        // Checks run in order, and the first that applies decides the list. A line blank up to the
        // cursor comes first, then include names, src attributes, a "{" before the cursor, and
        // close tags. Word completion is the fallback.
        if (pos == lineStart || isBlankRange(lineStart, pos)) {
            replaceIndent = blankLineCandidates(list);
            blankLine = true;
        } else if (checkFileNameCompletion(list, prefix, closing, start)) {
            qCDebug(lcCompletion) << "checkFileNameCompletion() returned True";
        } else if (srcFileNameCandidates(list, prefix, closing, start)) {
        } else if (charAt(pos - 1) == u'{') {
            expandBraces();
            afterCompletionEdit(wasModified);
            return;
        } else if (closeTagCandidates(list, pos)) {
            // The candidate replaces one character before the cursor, and the last row is
            // preselected.
            start = pos - 1;
            firstRow = int(list.size()) - 1;
        } else {
            wordPrefix = true;
        }
    }
    if (wordPrefix) {
        // When StartOfWord selects nothing, the previous word's start is used instead.
        if (pos > lineStart && isCmplWordChar(charAt(pos - 1))) {
            TextCursor c(*m_textCursor);
            c.movePosition(MoveOp::StartOfWord, true);
            if (!c.hasSelection())
                c.movePosition(MoveOp::PrevWordStart, true);
            start = std::min(c.position(), pos);
            prefix = text(start, pos - start);
        }
        // No word typed, no word list: a list of every keyword or word helps nobody.
        if (prefix.isEmpty())
            return;
        if (keywordMode)
            keywordCandidates(list, prefix);
        else
            firstRow = collectWordCandidates(list, prefix, start);
    }
    if (list.isEmpty())
        return;

    CompletionWidget widget(this, list, prefix);
    // The widget may match none of the list against the prefix.
    if (widget.count() == 0)
        return;
    // The preselected row is clamped to the widget's last row.
    widget.setCurrentRow(std::min(firstRow, widget.count() - 1));
    placeCompletionPopup(&widget, 2);

    // A single candidate on a blank line goes in without a list. For "<li></li>" the last '<' sits
    // at 4 of 9, so the cursor steps back 5 to between the tags.
    if (blankLine && widget.count() == 1) {
        const QString candidate = widget.currentText();
        m_textCursor->insertText(candidate);
        emit textInserted(candidate);
        static const QRegularExpression pair(QStringLiteral("\\A<.+></.+>\\z"));
        if (pair.match(candidate).hasMatch())
            m_textCursor->setPosition(cursorPosition() - int(candidate.size() - candidate.lastIndexOf(QLatin1Char('<'))));
        afterCompletionEdit(wasModified);
        return;
    }

    connect(&widget, &CompletionWidget::textChanged, this, &EditView::cmplTextChanged);
    // A runner set on the view takes the place of the modal exec.
    const int result = m_completionRunner ? m_completionRunner(widget) : widget.exec();
    // The document can go away during the modal loop, so it is checked again.
    if (!m_document)
        return;
    if (result == QDialog::Accepted) {
        const int cursor = cursorPosition();
        const char16_t c = charAt(cursor);
        // With replaceIndent, the selection starts at the view line's start, so the candidate
        // replaces the indentation.
        const int from = replaceIndent ? viewLineStart(m_textCursor->viewLine()) : std::min(start, cursor);
        m_textCursor->setPosition(cursor);
        m_textCursor->setPosition(from, true);
        QString candidate = widget.currentText();
        // The closing text is added only to a candidate not ending in '/' and before a 0, tab,
        // line break or space. Example: "<std" then "<stdio.h" gains a closing ">".
        if (!candidate.endsWith(QLatin1Char('/')) && !closing.isEmpty()
            && (c == 0 || c == u'\t' || c == u'\n' || c == u'\r' || c == u' '))
            candidate += closing;
        m_textCursor->insertText(candidate);
        emit textInserted(candidate);
    } else if (result == CompletionWidget::BackSpaceResult) {
        // The widget's BackSpaceResult deletes the character before the cursor instead.
        m_textCursor->deletePrevChar();
    }
    setFocus();
    afterCompletionEdit(wasModified);
}
