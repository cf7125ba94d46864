// Construction, destruction, the small accessors and the toolkit handlers that belong to no other concern.
#include "EditView.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTextCodec>

#include "AutoCompletionDlg.h"
#include "AutoIndent.h"
#include "Buffer.h"
#include "Document.h"
#include "GlobalSettings.h"
#include "PairFinder.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewHost.h"
#include "ViewLineMgr.h"

namespace {

// A key that only changes what the next key means.
bool isModifierKey(int key)
{
    // Lock keys count too, so pressing Caps Lock while a popup is shown does not close it (see
    // event).
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

} // namespace

// Ties the view to its document: it follows the buffer's edit signals, builds the view-line map
// and the cursor on that buffer, and starts the tick timer. The lexing and flag timers are
// single-shot, so each start runs one slice.
EditView::EditView(ViewHost *mainWindow, Document *document, TypeSettings *typeSettings)
    : QScrollArea(nullptr)
    , m_typeSettings(typeSettings)
    , m_document(document)
    , m_mainWindow(mainWindow)
{
    Buffer *b = buffer();
    // Remembered line states must be dropped before the view-line map re-wraps after an edit, so this
    // connection comes first.
    connect(b, &Buffer::onInserted, this, &EditView::onBufferChanged);
    connect(b, &Buffer::onDeleted, this, &EditView::onBufferChanged);
    connect(b, &Buffer::onLinesReplaced, this, &EditView::onLinesReplaced);
    connect(b, &Buffer::onCleared, this, &EditView::onBufferCleared);
    m_viewLineMgr = new ViewLineMgr(b, this);
    m_document->addView(this);

    m_lineNumberVisible = m_typeSettings->flag(TypeSettings::Flag::LineNum);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    m_horzScrollRange = 40960;

    m_textCursor = new TextCursor(this, m_document, m_viewLineMgr);
    // The settings are read at each call: the view's type can change.
    // Pairs are found with the block-comment flags of the lines they cross.
    m_textCursor->setPairFinder([this](int pos, bool &isDirective) {
        const Buffer *b = buffer();
        // With no buffer the position comes back unchanged.
        if (!b)
            return pos;
        refreshLineFlags();
        return findMatchingPair(m_typeSettings, *b, pos, isDirective);
    });
    // An opening bracket needs flags only as far as the line PairHighlightReach characters ahead,
    // clamped to the text's end. For '#' and '<', refreshLineFlags is called with no line.
    // computeParenPair then runs in every case.
    m_pairCheck = [](EditView &v) {
        const int pos = v.cursorPosition();
        const char16_t c = v.charAt(pos);
        if (c == u'(' || c == u'[' || c == u'{')
            v.refreshLineFlags(v.positionToLine(std::min(v.textLength(), pos + PairHighlightReach)));
        else if (c == u'#' || c == u'<')
            v.refreshLineFlags();
        v.computeParenPair(v.textCursor()->viewLine(), pos);
    };
    m_lastTokenOfLine = [](EditView &v, int line, TypeSettings *settings) {
        // lastPos is only an out-parameter the call needs; its value is dropped.
        int lastPos = 0;
        return lastTokenOfLine(settings, *v.buffer(), v.lastTokenScanStart(line), v.lineTextEnd(line), lastPos);
    };
    if (m_mainWindow) {
        ViewHost *host = m_mainWindow;
        // The writer captures the host, not the view, so yanked or deleted text goes to the host's
        // current register.
        m_textCursor->setRegisterWriter([host](const QString &text, bool lineWise) {
            host->setCurrentRegister(text, lineWise);
        });
    }

    m_lineNumberArea = new QWidget(this);
    m_lineNumberArea->installEventFilter(this);
    // Moves without a button are what the fold hover reads.
    m_lineNumberArea->setMouseTracking(true);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Line numbers scroll with the text, so the number area is repainted together with the
    // viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        viewport()->update();
        m_lineNumberArea->update();
        // Another line is under a mouse resting on the fold column.
        if (m_lineNumberMouseIn)
            wakeTimer();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { viewport()->update(); });

    updateFont();

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &EditView::vertScrolled);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &EditView::horzScrolled);

    connect(&m_timer, &QTimer::timeout, this, &EditView::timerFired);
    m_lexTimer.setSingleShot(true);
    connect(&m_lexTimer, &QTimer::timeout, this, &EditView::lexSlice);
    m_flagsTimer.setSingleShot(true);
    connect(&m_flagsTimer, &QTimer::timeout, this, &EditView::refreshFlagsSlice);
    // Both counts start from the text as it is when the view opens.
    m_knownLength = b->size();
    m_flagsKnownLines = b->lineCount();
    m_caretBlinkCount = CaretTicks;
    m_timer.start(TickMs);
    m_tickClock.start();
}

EditView::~EditView()
{
    // The timer stops first, so that no tick runs on a view that is being torn down.
    m_timer.stop();
    delete m_textCursor;
    m_textCursor = nullptr;
    delete m_savedCursor;
    m_savedCursor = nullptr;
    // The map goes before the document may: it still points at the document's buffer.
    delete m_viewLineMgr;
    m_viewLineMgr = nullptr;
    if (m_document) {
        // m_document is cleared before removeView, so anything the document calls back on this
        // view finds no document.
        Document *d = m_document;
        m_document = nullptr;
        d->removeView(this);
    }
    // The popup is closed only after the view has left its document.
    closeAutoCompletion();
    if (m_outputView)
        emit outputViewClosed();
}

// ---------------------------------------------------------------------------------------------------------------
// Settings and owned objects

void EditView::setTypeSettings(TypeSettings *settings)
{
    // A null type is ignored and the old one stays.
    if (!settings)
        return;
    m_typeSettings = settings;
    invalidateLineStates();
}

void EditView::setJsTypeSettings(TypeSettings *settings)
{
    // Changing any of the three types drops the remembered line states.
    m_jsTypeSettings = settings;
    invalidateLineStates();
}

void EditView::setPhpTypeSettings(TypeSettings *settings)
{
    m_phpTypeSettings = settings;
    invalidateLineStates();
}

void EditView::clearDocument()
{
    m_document = nullptr;
}

Buffer *EditView::buffer() const
{
    // Without a document there is no buffer, and most accessors below fall back to 0 or empty.
    return m_document ? m_document->buffer() : nullptr;
}

GlobalSettings *EditView::globalSettings() const
{
    return m_mainWindow ? m_mainWindow->globalSettings() : nullptr;
}

QString EditView::typeName() const
{
    return m_typeSettings->typeName();
}

bool EditView::isCLikeType() const
{
    // The comparison is exact and case-sensitive against the type name.
    static const QStringList types = {QStringLiteral("CPP"), QStringLiteral("C#"), QStringLiteral("HLSL"),
                                      QStringLiteral("JAVA"), QStringLiteral("JS"), QStringLiteral("PHP")};
    return types.contains(typeName());
}

void EditView::checkAssocParen()
{
    // The old pair is cleared first, so it does not stay shown when no check can run.
    clearMatchedPair();
    if (m_pairCheck && m_document)
        m_pairCheck(*this);
}

void EditView::clearMatchedPair()
{
    // -1 means that no pair or match is shown.
    m_matchPos = m_matchViewLine = m_parenPos = m_parenViewLine = -1;
    m_unmatchedParen = false;
}

void EditView::onBufferCleared()
{
    // A new text is coming (a load): its places are not the old ones moved.
    if (sharesDocument())
        m_textCursor->followReset();
    invalidateLineStates();
    dropStaleFlags();
    m_flagsKnownLines = buffer()->lineCount();
    m_clearedAtCounter = buffer()->m_editCounter;
    clearMatchedPair();
    // No fold range stays highlighted over the new text.
    m_foldHoverFirst = m_foldHoverLast = -1;
    m_curWord.clear();
    m_curWordPos = -1;
    // The next paint draws the map of the new text, not one kept back for the typing rate.
    m_mapBuildClock.invalidate();
}

void EditView::updateOtherViews()
{
    if (m_document)
        m_document->updateOtherViews(this);
}

// ---------------------------------------------------------------------------------------------------------------
// The document

QString EditView::title() const
{
    return m_document ? m_document->fileName() : QString();
}

void EditView::setTitle(const QString &title)
{
    if (m_document)
        m_document->setFileName(title);
}

QString EditView::fullPath() const
{
    return m_document ? m_document->fullPath() : QString();
}

void EditView::setFullPath(const QString &path)
{
    if (m_document)
        m_document->setFullPath(path);
}

QByteArray EditView::codecName() const
{
    // A document with no codec name reads as UTF-8.
    const QByteArray name = m_document ? m_document->codecName() : QByteArray();
    return name.isEmpty() ? QByteArray("UTF-8") : name;
}

void EditView::setCodecName(const QByteArray &name)
{
    // Because codecName() already defaults, setting "UTF-8" on a document without a codec does
    // nothing.
    if (!m_document || name == codecName())
        return;
    // The text counts as modified only when setCodec reports true.
    if (m_document->setCodec(name))
        setModified(true);
}

bool EditView::hasBom() const
{
    return m_document && m_document->bomLength() != 0;
}

void EditView::setBom(bool on)
{
    // Only codecs whose names start with "UTF" take a BOM; for "ISO-8859-1" the request is
    // ignored.
    if (!m_document || !codecName().startsWith("UTF") || on == hasBom())
        return;
    m_document->setBom(on);
    setModified(true);
}

bool EditView::isModified() const
{
    return m_document && m_document->isModified();
}

void EditView::setModified(bool modified)
{
    // modifiedChanged is emitted only on a real change, so listeners never see a repeat.
    if (!m_document || modified == isModified())
        return;
    m_document->setModified(modified);
    emit modifiedChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// Cursor and selection

bool EditView::hasSelection() const
{
    return m_textCursor->hasSelection();
}

bool EditView::isBoxSelectionMode() const
{
    return m_textCursor->mode() == SelectionMode::Box;
}

int EditView::cursorPosition() const
{
    return m_textCursor->position();
}

QString EditView::selectedText() const
{
    return m_textCursor->selectedText();
}

void EditView::clearSelection()
{
    // The host's vi visual mode is reset even when no selection is cleared.
    if (m_mainWindow)
        m_mainWindow->resetViVisualMode();
    m_textCursor->clearSelection();
    updateView();
}

void EditView::endVisualSelection()
{
    if (m_mainWindow)
        m_mainWindow->resetViVisualMode();
    // Box selections and empty selections stay as they are; only a stream selection ends.
    if (isBoxSelectionMode() || !hasSelection())
        return;
    m_textCursor->clearSelection();
    updateView();
}

void EditView::selectAll()
{
    // The anchor is placed at 0, then the cursor extends to the end with the anchor kept.
    m_textCursor->setPosition(0);
    m_textCursor->setPosition(textLength(), true);
    updateView();
}

bool EditView::isOneLineSelection() const
{
    if (!hasSelection())
        return false;
    // A selection that ends after a line's newline ends on the next line, so one full line with
    // its newline counts as multi-line.
    return positionToLine(m_textCursor->selectionBegin()) == positionToLine(m_textCursor->selectionEnd());
}

bool EditView::isMultiLineSelection() const
{
    if (!hasSelection())
        return false;
    return positionToLine(m_textCursor->selectionBegin()) != positionToLine(m_textCursor->selectionEnd());
}

bool EditView::selectedLineRange(int &first, int &last) const
{
    return m_textCursor->selectedLineRange(first, last);
}

int EditView::cursorLine() const
{
    return positionToLine(m_textCursor ? m_textCursor->position() : 0);
}

void EditView::emitCursorPosChanged()
{
    const int pos = cursorPosition();
    const int line = positionToLine(pos);
    emit cursorPosChanged(line + 1, pos - lineStartPosition(line));
}

int EditView::viewLineOfCursor() const
{
    return m_textCursor->viewLine();
}

// ---------------------------------------------------------------------------------------------------------------
// Text

QString EditView::text(int pos, int length) const
{
    return m_document ? m_document->text(pos, length) : QString();
}

QString EditView::allText() const
{
    return text(0, textLength());
}

QString EditView::lineText(int line) const
{
    return m_document ? m_document->lineText(line) : QString();
}

char16_t EditView::charAt(int pos) const
{
    // Returns 0 outside the text, which is neither space nor tab, so the indent scans below stop
    // at the end of the text.
    if (!m_document || pos < 0 || pos >= textLength())
        return 0;
    return buffer()->charAt(pos);
}

int EditView::lineEndPosition(int line) const
{
    return lineTextEnd(line);
}

QString EditView::lineIndentText(int line) const
{
    const int start = lineStartPosition(line);
    int p = start;
    while (charAt(p) == u' ' || charAt(p) == u'\t')
        ++p;
    return text(start, p - start);
}

int EditView::indentWidth(int line) const
{
    const int start = lineStartPosition(line);
    int p = start;
    // Each tab counts as one character, not as its width in columns.
    while (charAt(p) == u' ' || charAt(p) == u'\t')
        ++p;
    return p - start;
}

bool EditView::isBlankRange(int from, int to) const
{
    // An empty range (from >= to) counts as blank.
    for (int p = from; p < to; ++p) {
        const char16_t c = charAt(p);
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

QString EditView::newLineText() const
{
    if (!m_document)
        return QStringLiteral("\r\n");
    // Any code other than LF and CR, like a missing document, gives CRLF.
    switch (m_document->newLineCode()) {
    case LF: return QStringLiteral("\n");
    case CR: return QStringLiteral("\r");
    default: return QStringLiteral("\r\n");
    }
}

void EditView::insertTextAt(int pos, const QString &text)
{
    if (!m_document)
        return;
    m_document->insertText(pos, text);
    updateView();
}

void EditView::deleteTextAt(int pos, int length, bool cursorAfter)
{
    if (!m_document)
        return;
    // Deletion goes to the buffer directly, and cursorAfter is passed on to it.
    buffer()->deleteText(pos, length, cursorAfter);
    updateView();
}

void EditView::openUndoBlock()
{
    buffer()->openUndoBlock();
}

void EditView::closeUndoBlock()
{
    buffer()->closeUndoBlock();
}

void EditView::closeAllUndoBlock()
{
    buffer()->closeAllUndoBlock();
}

void EditView::clearUndo()
{
    buffer()->clearUndo();
}

uint32_t EditView::lineFlags(int line) const
{
    // The flags are brought up to this line first, so the value read is current.
    refreshLineFlags(line);
    return buffer()->lineFlags(line);
}

void EditView::clearAllLineFlags()
{
    buffer()->clearAllLineFlags();
    invalidateLineStates();
}

int EditView::editCounter() const
{
    // The counter lives in the buffer, so every view of the document sees the same count.
    return buffer()->m_editCounter;
}

void EditView::incEditCounter()
{
    ++buffer()->m_editCounter;
}

int EditView::lineCount() const
{
    return buffer() ? buffer()->lineCount() : 0;
}

int EditView::textLength() const
{
    return buffer() ? int(buffer()->size()) : 0;
}

int EditView::positionToLine(int pos) const
{
    return buffer() ? buffer()->positionToLine(pos) : 0;
}

int EditView::lineStartPosition(int line) const
{
    return buffer() ? int(buffer()->lineStartPosition(line)) : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// View lines

int EditView::viewLineToDocLine(int viewLine, int *offset) const
{
    return m_viewLineMgr->viewLineToDocLine(viewLine, offset);
}

int EditView::docLineToViewLine(int line) const
{
    return m_viewLineMgr->docLineToViewLine(line);
}

bool EditView::isFirstViewLine(int viewLine) const
{
    return m_viewLineMgr->isFirstViewLine(viewLine);
}

int EditView::lastViewLine() const
{
    return m_viewLineMgr->lastViewLine();
}

int EditView::viewLineCount() const
{
    // A built map holds one more entry than there are view lines; an empty map falls back to
    // document lines.
    if (!m_viewLineMgr->isEmpty())
        return m_viewLineMgr->size() - 1;
    return lineCount();
}

int EditView::viewLineStart(int viewLine) const
{
    return m_viewLineMgr->viewLineStartPosition(viewLine);
}

int EditView::viewLineToY(int viewLine) const
{
    return m_lineHeight * (viewLine - firstVisibleViewLine()) + 2;
}

int EditView::firstVisibleViewLine() const
{
    // The vertical bar's value counts view lines, not pixels.
    return verticalScrollBar()->value();
}

int EditView::scrollValue() const
{
    return verticalScrollBar()->value();
}

void EditView::setScrollValue(int v)
{
    verticalScrollBar()->setValue(v);
}

// ---------------------------------------------------------------------------------------------------------------
// Marks

bool EditView::setMark(int pos, char name)
{
    return m_document && m_document->setMark(pos, name);
}

void EditView::toggleMarkAt(int pos)
{
    if (!m_document)
        return;
    m_document->toggleMark(pos);
    updateView();
}

void EditView::markSetUnset()
{
    toggleMarkAt(cursorPosition());
}

// ---------------------------------------------------------------------------------------------------------------

QString EditView::regExpEscape(const QString &text)
{
    // Every character with a meaning in the expression grammar, so that the text matches only itself.
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    QString r;
    r.reserve(text.size() * 2);
    // Each special character gets one backslash: "a.b" becomes "a\.b".
    for (QChar c : text) {
        if (special.contains(c))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

void EditView::updateView()
{
    // Always a request: a repaint from inside a paint would recurse.
    update();
    viewport()->update();
    if (m_lineNumberArea)
        m_lineNumberArea->update();
    // The status bar follows the cursor now, not at a paint that a view with no room to paint never gets.
    if (m_textCursor && m_document)
        reportCursorPos();
}

QStringList mergeStringLists(const QStringList &first, const QStringList &second)
{
    // Word lists run to thousands of entries: membership by hash, not by walking the list.
    QStringList r = first;
    // The first list is kept as it is, duplicates included; entries of the second are appended in
    // order, once each: {a, b} and {b, c, c} give {a, b, c}.
    QSet<QString> seen(first.cbegin(), first.cend());
    for (const QString &s : second) {
        if (!seen.contains(s)) {
            seen.insert(s);
            r.append(s);
        }
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------------------
// Toolkit handlers

bool EditView::event(QEvent *e)
{
    // The keys of a shown popup are its own, not the window's shortcuts (Ctrl+V, Ctrl+K...). Any other key may run
    // a command (undo, a menu): the popup goes first, so that no list is left over text it no longer fits.
    if (e->type() == QEvent::ShortcutOverride && m_autoCmplDlg) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (AutoCompletionDlg::takesKey(k)) {
            // Accepting the override makes Qt deliver the key as a KeyPress instead of firing a
            // shortcut.
            e->accept();
            return true;
        }
        // A lone modifier may start a chord meant for the popup, so it leaves the popup open.
        if (!isModifierKey(k->key()))
            closeAutoCompletion();
    }
    // What the user does here acts where the text took the cursor, whatever another view edited meanwhile.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride || e->type() == QEvent::InputMethod
        || e->type() == QEvent::FocusIn)
        settleCursor(false);
    // Tab and Shift+Tab are keys of the text, never focus moves.
    if (e->type() == QEvent::KeyPress) {
        // Every key goes to keyPressEvent, and QScrollArea never sees it.
        keyPressEvent(static_cast<QKeyEvent *>(e));
        // Handled, so that no parent takes it for a focus move.
        e->accept();
        return true;
    }
    return QScrollArea::event(e);
}

bool EditView::eventFilter(QObject *watched, QEvent *e)
{
    // The number area paints nothing itself: this view draws it and handles its mouse, wheel and
    // menu events.
    if (watched == m_lineNumberArea) {
        switch (e->type()) {
        case QEvent::Paint: paintLineNumberArea(); return true;
        case QEvent::Wheel: wheelEvent(static_cast<QWheelEvent *>(e)); return true;
        case QEvent::MouseButtonPress: lineNumberAreaPress(static_cast<QMouseEvent *>(e)); return true;
        case QEvent::MouseMove: lineNumberAreaMove(static_cast<QMouseEvent *>(e)); return true;
        // Releases are swallowed, so nothing else acts on a click started in the number area.
        case QEvent::MouseButtonRelease: return true;
        // Returning false still lets the widget handle Leave itself.
        case QEvent::Leave: m_lineNumberMouseIn = false; return false;
        case QEvent::ContextMenu: contextMenuEvent(static_cast<QContextMenuEvent *>(e)); return true;
        default: break;
        }
    }
    return QScrollArea::eventFilter(watched, e);
}

void EditView::mouseReleaseEvent(QMouseEvent *)
{
    // Releasing the button ends both the character drag and the word drag.
    m_dragging = false;
    m_wordDragging = false;
}

void EditView::closeEvent(QCloseEvent *)
{
}
