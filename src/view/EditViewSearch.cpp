// Search and replace in a view with the window's find-string engine: finding forward and backward, the word at
// the cursor, replace-all, replacing the selected hit and the expression substitute.
#include "EditView.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include "Buffer.h"
#include "Document.h"
#include "GlobalSettings.h"
#include "SearchScan.h"
#include "TextCursor.h"
#include "TextSearch.h"
#include "ViewHost.h"
#include "ViewLineMgr.h"

namespace {
// Shared by searchErrorText and replaceInRange, so a search that gave up reads the same whether it
// came from finding or from replacing.
QString tooComplexText()
{
    return EditView::tr("The regular expression is too complex: the search gave up.");
}
} // namespace

// The global RegExp flag wins over the window's choice of algorithm; with no main window and no
// such flag the algorithm is Tessolin.
int EditView::searchAlgorithm() const
{
    const GlobalSettings *g = globalSettings();
    if (g && g->flag(GlobalSettings::Flag::RegExp))
        return SearchAlgorithm::RegExp;
    return m_mainWindow ? m_mainWindow->searchAlgorithm() : SearchAlgorithm::Tessolin;
}

// Only case and whole-word options go into the flags; whether the pattern is an expression travels
// separately as the algorithm. With no global settings the flags are 0.
int EditView::searchOptionFlags() const
{
    const GlobalSettings *g = globalSettings();
    int flags = 0;
    if (g && g->flag(GlobalSettings::Flag::IgnoreCase))
        flags |= SearchFlag::IgnoreCase;
    if (g && g->flag(GlobalSettings::Flag::MatchWholeWordOnly))
        flags |= SearchFlag::WholeWordOnly;
    return flags;
}

bool EditView::loopSearch() const
{
    const GlobalSettings *g = globalSettings();
    return g && g->flag(GlobalSettings::Flag::LoopSearch);
}

// An invalid expression is reported before a search that gave up. The empty result is what the
// other methods read as "no error".
QString EditView::searchErrorText(const TextSearch &search)
{
    if (!search.errorText().isEmpty())
        return tr("Invalid regular expression: %1.").arg(search.errorText());
    if (search.tooComplex())
        return tooComplexText();
    return QString();
}

void EditView::setSearchErrorFrom(const TextSearch &search)
{
    m_searchError = searchErrorText(search);
}

// A stored error replaces the plain not-found text, so the user sees why nothing matched.
QString EditView::notFoundMessage(const QString &text) const
{
    return m_searchError.isEmpty() ? tr("'%1' was not found.").arg(text) : m_searchError;
}

// The old error is cleared first so that it cannot outlive the pattern it belonged to. The methods
// below dereference the window's search only after this returned true.
bool EditView::setUpFind(const QString &text, int flags)
{
    m_searchError.clear();
    TextSearch *search = m_mainWindow ? m_mainWindow->textSearch() : nullptr;
    if (!search || !m_document)
        return false;
    const bool ok = search->setup(text, unsigned(flags), searchAlgorithm());
    if (!ok)
        setSearchErrorFrom(*search);
    // Every pane of the document shows the new pattern's hits, also when the search finds none.
    updateView();
    updateOtherViews();
    return ok;
}

// The search starts at the selection's start, not the cursor. With fromNext it starts one unit
// later, so a hit selected at 10..15 starts the next search at 11 and is not found again.
int EditView::findStart(bool fromNext) const
{
    const int start = hasSelection() ? m_textCursor->selectionBegin() : cursorPosition();
    return fromNext ? start + 1 : start;
}

void EditView::showFound(int pos, int length, bool noSelect)
{
    // The anchor goes to the hit's start and the cursor to its end, so the selection covers the
    // match.
    m_textCursor->setPosition(pos);
    if (!noSelect)
        m_textCursor->setPosition(pos + length, true);
    makeCursorVisible(true);
    restartCaret();
    updateView();
}

bool EditView::findForward(const QString &text, int flags, bool wrapAround, bool fromNext, bool noSelect)
{
    if (!setUpFind(text, flags))
        return false;
    const int from = findStart(fromNext);
    TextSearch &search = *m_mainWindow->textSearch();
    // When wrapping, the scan gets from + 1 as its second bound; otherwise it gets -1.
    SearchScan scan(*buffer(), search, from, wrapAround ? from + 1 : -1);
    if (scan.run() != SearchScan::State::Found) {
        // A pattern error was already recorded by setUpFind, so only a scan that gave up adds an
        // error here.
        if (scan.tooComplex())
            setSearchErrorFrom(search);
        return false;
    }
    showFound(scan.hit(), scan.matchLength(), noSelect);
    return true;
}

bool EditView::findBackward(const QString &text, int flags, bool wrapAround, bool noSelect)
{
    if (!setUpFind(text, flags))
        return false;
    TextSearch &search = *m_mainWindow->textSearch();
    Buffer &b = *buffer();
    // Searches back from the selection's start, so a selected hit is not found again.
    int hit = search.findBackward(b, findStart(false), 0);
    // From past the end, so that an empty hit at the very end is found too.
    if (hit < 0 && wrapAround && !search.tooComplex())
        hit = search.findBackward(b, -1, 0);
    if (hit < 0) {
        // Records an empty error when the search simply found nothing, which keeps
        // notFoundMessage's plain text.
        setSearchErrorFrom(search);
        return false;
    }
    showFound(hit, search.m_matchLength, noSelect);
    return true;
}

bool EditView::searchCurWord()
{
    if (!m_document)
        return false;
    // A selection over several lines is never used as the search word.
    if (isMultiLineSelection())
        m_textCursor->clearSelection();
    if (!hasSelection()) {
        // Selects from the word's start to its run end.
        m_textCursor->movePosition(MoveOp::StartOfWord);
        m_textCursor->movePosition(MoveOp::RunEnd, true);
    }
    if (!hasSelection() || isMultiLineSelection())
        return false;
    QString text = selectedText();
    if (text.isEmpty())
        return false;
    const GlobalSettings *g = globalSettings();
    // In expression mode the word is escaped so that it matches only itself.
    if (g && g->flag(GlobalSettings::Flag::RegExp))
        text = regExpEscape(text);
    // fromNext is true, so the search finds the word's next occurrence rather than the one just
    // selected.
    const bool found = findForward(text, searchOptionFlags(), false, true, false);
    emit textSearched(text);
    restartCaret();
    updateView();
    return found;
}

// end is read and written: replaceAll and substitute read it back as the range's new end. lastHit
// receives the last replacement's position, or -1.
int EditView::replaceInRange(const QString &find, const QString &replace, int flags, int algorithm, int from,
                             int &end, bool global, int &lastHit)
{
    m_searchError.clear();
    lastHit = -1;
    if (!m_document)
        return 0;
    // Thousands of edits must not lay the view out again one by one; the map is rebuilt once afterwards.
    const bool wrap = m_viewLineMgr->lineBreak();
    // Wrapping is switched off for the replacements and switched back on once at the end. Without
    // wrapping the view-line map is cleared instead.
    if (wrap)
        m_viewLineMgr->setLineBreak(false);
    else if (!m_viewLineMgr->isEmpty())
        m_viewLineMgr->clear();
    const bool wasModified = isModified();
    bool tooComplex = false;
    const int count = buffer()->replaceAll(reinterpret_cast<const char16_t *>(find.utf16()), int(find.size()),
                                           reinterpret_cast<const char16_t *>(replace.utf16()), int(replace.size()),
                                           unsigned(flags), algorithm, from, end, lastHit, global, &tooComplex);
    // The probe runs only when the engine gave up, or when an expression replaced nothing, so that
    // the reason is known.
    if (tooComplex || (count == 0 && (algorithm == SearchAlgorithm::RegExp || (flags & SearchFlag::RegExp)))) {
        // The engine's own search is gone; one setup tells why an expression found nothing.
        TextSearch probe;
        if (!probe.setup(find, unsigned(flags), algorithm))
            setSearchErrorFrom(probe);
        else if (tooComplex)
            m_searchError = tooComplexText();
    }
    // Replaced text can change comment and string states anywhere after the first hit.
    invalidateLineStates();
    if (isModified() != wasModified)
        emit modifiedChanged();
    if (wrap)
        m_viewLineMgr->setLineBreak(true);
    return count;
}

int EditView::replaceAll(const QString &find, const QString &replace, int flags, bool inSelection)
{
    if (!m_document)
        return 0;
    int from = 0;
    int end = -1;
    const bool inRange = inSelection && hasSelection();
    // Only a selection that exists limits the range; end -1 otherwise means the whole text.
    if (inRange) {
        from = m_textCursor->selectionBegin();
        end = m_textCursor->selectionEnd();
    }
    m_textCursor->clearSelection();
    int lastHit = -1;
    const int count = replaceInRange(find, replace, flags, searchAlgorithm(), from, end, true, lastHit);
    // The selection is set again over the range, which now ends at the end replaceInRange updated.
    if (inRange) {
        m_textCursor->setPosition(from);
        m_textCursor->setPosition(end, true);
    } else if (count > 0) {
        m_textCursor->setPosition(lastHit);
    } else {
        m_textCursor->updateViewLine();
    }
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
    updateOtherViews();
    return count;
}

void EditView::replaceMatched(const QString &replacement)
{
    TextSearch *search = m_mainWindow ? m_mainWindow->textSearch() : nullptr;
    // Without a selection the hit is an empty one at the cursor, which a search leaves unselected.
    if (!m_document || !search || (!hasSelection() && !search->isRegExp()))
        return;
    Buffer &b = *buffer();
    // For a literal search the end of the search is capped by the text's size: begin 100, pattern
    // length 5 and size 103 give 103.
    const int begin = hasSelection() ? m_textCursor->selectionBegin() : cursorPosition();
    // A hit at the selection lies within its line (expressions) or the pattern's length (literals), so the
    // check never scans the rest of the text.
    const int last = search->isRegExp()
                         ? int(b.lineStartPosition(b.positionToLine(begin) + 1))
                         : int(std::min<int64_t>(b.size(), int64_t(begin) + search->patternLength()));
    // The replacement happens only if the hit starts exactly at the selection or cursor.
    if (search->findForward(b, begin, std::max(last, begin)) != begin)
        return;
    // Without a selection only an empty expression hit qualifies, since a longer one would have
    // been selected.
    if (!hasSelection() && search->m_matchLength != 0)
        return;
    // Only expression replacements expand capture references; a literal replacement goes in as
    // written.
    const QString text =
        search->isRegExp() ? expandReplacement(replacement, search->captures(), b) : replacement;
    const bool wasModified = isModified();
    m_textCursor->insertText(text);
    if (isModified() != wasModified)
        emit modifiedChanged();
    makeCursorVisible(false);
    restartCaret();
    updateView();
}

void EditView::substitute(int firstLine, int lastLine, const QString &pattern, const QString &replacement,
                          const QString &options)
{
    if (!m_document)
        return;
    Buffer &b = *buffer();
    // Covers the lines firstLine to lastLine inclusive. A negative first line becomes 0, and a
    // last line past the text ends the range at the text's end.
    const int from = int(b.lineStartPosition(std::max(firstLine, 0)));
    int end = int(b.lineStartPosition(lastLine + 1));
    if (lastLine + 1 > b.lineCount())
        end = textLength();
    int lastHit = -1;
    // Always an expression with no other flags. The option 'g' replaces every hit; without it
    // global is false.
    const int count = replaceInRange(pattern, replacement, 0, SearchAlgorithm::RegExp, from, end,
                                     options.contains(QLatin1Char('g')), lastHit);
    // The count, or the error instead, is shown for five seconds.
    emit showMessage(m_searchError.isEmpty() ? tr("%1 replaced.").arg(count) : m_searchError, 5000);
    if (count > 0)
        m_textCursor->setPosition(lastHit);
    else
        m_textCursor->updateViewLine();
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
    updateOtherViews();
}

bool EditView::findForwardCmd(const QString &text, bool noSelect)
{
    const int flags = searchOptionFlags();
    // A forward command always searches from past the selection's start, wrapping only if the
    // settings ask for it.
    const bool loop = loopSearch();
    QElapsedTimer clock;
    clock.start();
    const bool found = findForward(text, flags, loop, true, noSelect);
    // Only the forward command times its search; the time appears in both the found and the
    // not-found messages.
    const qint64 ms = clock.elapsed();
    if (found) {
        emit showMessage(tr("(%1 msec).").arg(ms), 3000);
        emit textSearched(text);
    } else if (!m_searchError.isEmpty()) {
        emit showMessage(m_searchError, 3000);
    } else {
        emit showMessage(tr("'%1' was not found (%2 msec).").arg(text).arg(ms), 3000);
    }
    setFocus();
    updateView();
    return found;
}

bool EditView::findBackwardCmd(const QString &text, bool noSelect)
{
    const int flags = searchOptionFlags();
    const bool loop = loopSearch();
    // The backward command reports through notFoundMessage, so an error replaces the not-found
    // text here too.
    const bool found = findBackward(text, flags, loop, noSelect);
    if (found)
        emit textSearched(text);
    else
        emit showMessage(notFoundMessage(text), 3000);
    setFocus();
    updateView();
    return found;
}
