#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "CursorHost.h"
#include "DeletedChar.h"
#include "DocumentView.h"
#include "TextMetrics.h"
#include "ViewLineState.h"
#include "ViewLineWalker.h"

class AutoCompletionDlg;
class Buffer;
class CompletionWidget;
class Document;
class CharConverter;
class EditViewPopupMenu;
class GlobalSettings;
class HeadingPaths;
class QPainter;
class TextCursor;
class TextSearch;
class TypeSettings;
class ViewHost;
class ViewLineMgr;
class ViEngine;
struct ExRange;
enum class MoveOp : int;

// The scrolling editor widget that shows and edits one Document. Several views may show the same document;
// each has its own cursor, view-line map (wrap and folds), fonts, scroll position and caret.
class EditView : public QScrollArea, public CursorHost, public DocumentView
{
    Q_OBJECT

public:
    // The pair highlight of a later layer: recomputes m_matchPos and friends for the cursor.
    using PairCheck = std::function<void(EditView &)>;
    // The last code token of a document line read with the given settings (the fold-box rule).
    using LastTokenOfLine = std::function<QString(EditView &, int line, TypeSettings *settings)>;

    EditView(ViewHost *mainWindow, Document *document, TypeSettings *typeSettings);
    ~EditView() override;

    // --- settings and the objects the view works with
    TypeSettings *typeSettings() const { return m_typeSettings; }
    void setTypeSettings(TypeSettings *settings);
    TypeSettings *jsTypeSettings() const { return m_jsTypeSettings; }
    TypeSettings *phpTypeSettings() const { return m_phpTypeSettings; }
    void setJsTypeSettings(TypeSettings *settings);
    void setPhpTypeSettings(TypeSettings *settings);
    Document *document() const { return m_document; }
    void clearDocument() override;
    Buffer *buffer() const;
    TextCursor *textCursor() const { return m_textCursor; }
    ViewLineMgr *viewLineMgr() const { return m_viewLineMgr; }
    ViewHost *mainWindow() const { return m_mainWindow; }
    GlobalSettings *globalSettings() const;
    QString typeName() const;
    bool isCLikeType() const;
    void setPairCheck(PairCheck check) { m_pairCheck = std::move(check); }
    void setLastTokenOfLine(LastTokenOfLine f) { m_lastTokenOfLine = std::move(f); }

    // --- the document
    QString title() const;
    void setTitle(const QString &title);
    QString fullPath() const;
    void setFullPath(const QString &path);
    QByteArray codecName() const;
    void setCodecName(const QByteArray &name);
    bool hasBom() const;
    void setBom(bool on);
    bool isModified() const;
    void setModified(bool modified);

    // --- cursor and selection
    bool hasSelection() const;
    bool isBoxSelectionMode() const;
    int cursorPosition() const;
    QString selectedText() const;
    void clearSelection();
    // Before a vi command starts insert or replace mode: a selection ends where the cursor stands, so that typed
    // text replaces nothing. A box stays: typing into it inserts on every row and removes nothing.
    void endVisualSelection();
    bool isOneLineSelection() const;
    bool isMultiLineSelection() const;
    bool selectedLineRange(int &first, int &last) const;
    int cursorLine() const;
    void emitCursorPosChanged();

    // --- text
    QString text(int pos, int length) const;
    QString allText() const;
    QString lineText(int line) const;
    char16_t charAt(int pos) const;
    int lineEndPosition(int line) const;
    // Position after the last unit of a line that is neither CR nor LF.
    int lineTextEnd(int line) const;
    QString lineIndentText(int line) const;
    int indentWidth(int line) const;
    bool isBlankRange(int from, int to) const;
    QString newLineText() const;
    void insertTextAt(int pos, const QString &text);
    void deleteTextAt(int pos, int length, bool cursorAfter = false);
    void openUndoBlock();
    void closeUndoBlock();
    void closeAllUndoBlock();
    void clearUndo();
    uint32_t lineFlags(int line) const;
    void clearAllLineFlags();
    int editCounter() const;
    void incEditCounter();
    int lineCount() const;
    int textLength() const;
    int positionToLine(int pos) const;
    int lineStartPosition(int line) const;

    // --- view lines
    int viewLineToDocLine(int viewLine, int *offset = nullptr) const;
    int docLineToViewLine(int line) const;
    bool isFirstViewLine(int viewLine) const;
    int lastViewLine() const;
    int viewLineCount() const;
    int viewLineStart(int viewLine) const;
    int viewLineToY(int viewLine) const;
    int firstVisibleViewLine() const;

    // --- marks
    bool setMark(int pos, char name = 0);
    void toggleMarkAt(int pos);
    void markSetUnset();

    static QString regExpEscape(const QString &text);
    void updateView() override;

    // --- search and replace with the window's find-string engine
    // flags: SearchFlag bits; the expression algorithm is used whenever the setting RegExp is on.
    bool findForward(const QString &text, int flags, bool wrapAround, bool fromNext = false, bool noSelect = false);
    bool findBackward(const QString &text, int flags, bool wrapAround, bool noSelect = false);
    // The one-line selection, or the word at the cursor, becomes the search text and is searched forward.
    bool searchCurWord();
    int replaceAll(const QString &find, const QString &replace, int flags, bool inSelection);
    // Replaces the selection when it is a hit of the engine's current pattern.
    void replaceMatched(const QString &replacement);
    // Expression replacement over whole lines; "g" in options replaces every hit of a line, not the first only.
    void substitute(int firstLine, int lastLine, const QString &pattern, const QString &replacement,
                    const QString &options);
    // The repeat searches of F3 and Shift+F3 (and vi n and N), with the options of the settings; they report in
    // the status bar.
    bool findForwardCmd(const QString &text, bool noSelect);
    bool findBackwardCmd(const QString &text, bool noSelect);
    int searchAlgorithm() const;
    // IgnoreCase and WholeWordOnly as the settings have them, and the setting LoopSearch.
    int searchOptionFlags() const;
    bool loopSearch() const;
    // Sets the find-string engine up for text; false when it cannot be (then searchError() may tell why).
    bool setUpFind(const QString &text, int flags);
    // Where a forward search starts: the selection's begin, else the cursor; one unit later with fromNext.
    int findStart(bool fromNext) const;
    // The cursor goes to a hit, selecting it unless noSelect, shown a quarter down the screen.
    void showFound(int pos, int length, bool noSelect);
    // Why the last search or replacement found nothing although the text may hold hits: an expression that
    // does not compile or was given up as too complex. Empty otherwise.
    QString searchError() const { return m_searchError; }
    // The status-bar text for an engine whose last setup or search failed that way; empty for other failures.
    static QString searchErrorText(const TextSearch &search);
    // The status-bar text for a search of text that found nothing.
    QString notFoundMessage(const QString &text) const;

    // --- painting
    void paintLineNumberArea();
    void updateLineFlags();
    // The most text, in units, that the pass after loading reads (the main window runs it only for texts up to this
    // size), and that what reads the lexical flags after an edit recomputes of them at once.
    static constexpr int LineFlagsReach = 0x100000;
    // How far the recompute after an edit reads at once (LineFlagsReach unless a test lowers it).
    void setLineFlagsReach(int units) { m_flagsReach = units; }
    // Recomputes the lexical flags after the lines that edits (or newly drawn states) changed, down to the first line
    // whose stored flags fit again, or only as far as line upTo, or as far as the reach allows, for now: the rest
    // follows when it is read, and in short slices while the keys rest until the flags fit. Everything that reads
    // the flags calls it first; it costs nothing when no flag can be stale.
    void refreshLineFlags(int upTo = INT_MAX) const;
    bool isFoldableDirectiveLine(int line) const;
    // Draws the document map of this view's type into image.
    void drawDocumentMap(QImage &image) override;
    // Paints the viewport into any paint device (a test or benchmark image) as a paint event of region would (the
    // whole viewport when it is empty).
    void paintTo(QPaintDevice *device, const QRegion &region = QRegion());
    void paintLineNumberAreaTo(QPaintDevice *device);

    // --- geometry
    void updateFont();
    void setLineNumberVisible(bool on);
    bool isLineNumberVisible() const { return m_lineNumberVisible; }
    QWidget *lineNumberArea() const { return m_lineNumberArea; }
    void updateLineNumberAreaWidth();
    void updateScrollBar() override;
    void restartCaret();
    int measureText(int start, int count, int limit, Buffer *buffer);
    int positionToX(int viewLine, int offset);
    int linePositionToX(int line, int offset);
    int xToPosition(int viewLine, int x);
    void pointToViewLine(QPoint p, int &viewLine, int &offset);
    int columnToPosition(int viewLine, int column);
    void spawnDeletedChars();
    void spawnDeletedBoxChars();
    const QFont &boldFont() const { return m_boldFont; }
    int lineHeight() const { return m_lineHeight; }
    int fontPixelSize() const { return m_fontPixelSize; }
    int lineNumberDigits() const { return m_lineNumberDigits; }
    int horzScrollRange() const { return m_horzScrollRange; }
    void setHorzScrollRange(int range);
    const std::vector<DeletedChar> &particles() const { return m_particles; }
    bool isCaretOn() const { return m_caretOn; }
    // The view's timer tick; the caret toggles after CaretTicks + 1 of them.
    static constexpr int TickMs = 20;
    static constexpr int CaretTicks = 25;
    // How often the view's timer wakes now, in ms; 0 when it is stopped.
    int timerInterval() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    bool deletedCharAnimation() const { return m_deletedCharAnimation; }
    void setDeletedCharAnimation(bool on) { m_deletedCharAnimation = on; }
    // The lexical state at the start of a view line: what painting, measuring and hit testing start from.
    ViewLineState viewLineStartState(int viewLine);
    // Forgets the remembered start states of continuation lines (after a change of layout or settings).
    void invalidateLineStates();

    // --- folding and screen scrolling
    void expandViewLine(int viewLine);
    void collapseViewLines(int first, int last);
    void collapse();
    void collapseAll();
    void scrollCurTopOfScreen();
    void scrollCurCenterOfScreen();
    void scrollCurBottomOfScreen();
    void scrollCurQuarterOfScreen();
    void scrollUpLine();
    void scrollDownLine();

    // The word at the cursor (highlighted, or typed so far for completion) is looked for at most this far each
    // way of the cursor: a run of one kind of character that goes on further is no word.
    static constexpr int WordReach = 256;
    // Far into a long line the lexical state is worked out exactly only this far back from where it is wanted;
    // farther back a walk starts afresh from the state at the line's start, as a good guess.
    static constexpr int LexReach = 1 << 18;
    // Whether the word motions from pos (to the start of the word there, to its end, to the previous word) read
    // no further than WordReach units from it.
    bool wordWithinReach(int pos) const;

    // --- matching pairs and blocks
    // The pair highlight reads at most this far each way of the cursor: a partner farther off is not shown.
    static constexpr int PairHighlightReach = 1 << 18;
    // The highlighted pair at the cursor again (after cursor motions, undo, painting, loading).
    void checkAssocParen();
    void computeParenPair(int viewLine, int pos);
    void setPairByMotion();
    void jumpToAssocParen();
    void selectToAssocParen();

    // --- auto-indent and line shifts
    // The document's line break and the indentation for a new line at the cursor.
    QString newLineAndIndent();
    void indentLines(int first, int last, bool keepSelection);
    void unindentLines(int first, int last, bool keepSelection);
    // Tab and Shift+Tab over a selection: the lines of the selection shifted by one level.
    void shiftSelectedLines(bool back);
    // vi's shifts: nothing stays selected, so that the next x or dd acts on one place; the cursor rests on the
    // first non-blank of restLine.
    void shiftLinesLeavingNoSelection(int first, int last, bool back, int restLine);
    // After a command over whole lines: [begin, end) selected in plain mode (a box ends), the cursor at the end
    // when cursorAtEnd, else at the begin, so that the next key acts on exactly those lines.
    void selectLineRange(int begin, int end, bool cursorAtEnd);
    // The cursor stands right after an Enter's indentation that nothing was typed into.
    bool isAutoIndentOnly() const;

    // --- keeping the cursor in sight, page moves
    void makeCursorVisible(bool toQuarter = false);
    // With wrapping on, lays out what a move to pos measures: the view line of pos with the above view lines before
    // it and the below ones after it. The screen stays on the text it shows and the cursor's view line follows;
    // the result is the view line of pos.
    int layOutAround(int pos, int above, int below);
    void scrollUpPage(bool keepAnchor = false);
    void scrollDownPage(bool keepAnchor = false);

    // --- keys and typed text
    void escapeKey();
    // One piece of typed text, as a key press gives it; it may be rewritten on the way (indent, alignment).
    void insertTypedText(QString text, bool ctrl = false, bool shift = false);
    void doBackSpace(bool ctrl, bool shift);
    void doDelete(bool ctrl, bool shift);
    void cursorLeft(bool ctrl, bool shift, bool keepAnchor);
    void surroundSelection(const QString &open, const QString &close);

    // --- include lines
    // Header files (typed + name + closing quote) and folders (typed + name) for the quoted include path that
    // starts at from and runs to the cursor, relative to the current directory.
    void includeFileCandidates(QStringList &out, int from, const QString &typed);
    // Only blanks, "#include" and blanks from the cursor's view-line start to the cursor, and no blank at it.
    bool isIncludeLineEnd() const;
    // The view line reads blanks, "#include", blanks and a double quote, and the cursor is at or after the
    // position behind the quote (pathStart).
    bool isIncludeQuoteLine(int &pathStart) const;
    // The last code token from the cursor's view-line start to end (-1: the cursor) equals text.
    bool lastTokenIs(int &tokenStart, const QString &text, int end = -1) const;

    // --- completion and zen coding
    bool isAutoCmplOpen() const { return m_autoCmplDlg != nullptr; }
    AutoCompletionDlg *autoCmplDlg() const { return m_autoCmplDlg; }
    // Opens the typing popup over list; the caller has set where the replaced text starts (autoCmplPos).
    void showAutoCompletion(const QStringList &list, const QString &prefix, bool selectLast = false,
                            bool caseSensitive = true);
    void closeAutoCompletion();
    int autoCmplPos() const { return m_autoCmplPos; }
    // Keyword completion (keywordMode) or dynamic completion in a modal list under the cursor.
    void doCompletion(bool keywordMode);
    // How doCompletion runs its list; exec() unless a test drives it.
    using CompletionRunner = std::function<int(CompletionWidget &)>;
    void setCompletionRunner(CompletionRunner runner) { m_completionRunner = std::move(runner); }
    // Expands the command before the cursor (abbreviation, definition or statement).
    void zenCoding();
    // Candidate sources that read this view's cursor, type and document.
    bool keywordCandidates(QStringList &list, const QString &prefix) const;
    bool bufferWordCandidates(QStringList &list, QString &prefix, int &start) const;
    bool closeTagCandidates(QStringList &list, int pos) const;

    // --- member definitions
    // The empty out-of-class definitions of the member functions declared on the selected lines (or the cursor's
    // line) go to the clipboard; on a line that is no such declaration a warning is shown and nothing is copied.
    void copyImplementationText();
    // The definition for the declaration on the line of position, which moves to the line after it; empty (after
    // a warning) when there is none.
    QString implementationText(int &position);

    // --- mouse and the line-number area
    // The block a fold box at viewLine would fold: its partner's view line.
    bool foldRange(int viewLine, int &partnerViewLine);
    void tagJumpAtCursor();
    // The files of the grep headings in an output or grep view, made on first use.
    HeadingPaths *headingPaths();

    // --- edit commands (EditViewEdit*.cpp); each that edits more than once is one undo step
    // Inserts at the cursor as typed text does; a selection the text begins with is kept, not typed again.
    void insertText(const QString &text);
    void appendText(const QString &text);
    // Overwrites as many units after the cursor as the text has, never past the line end.
    void replaceText(const QString &text);
    void replaceToCurrentNewLine();
    void sharpIfCommentOut(bool withElse);
    void sharpIfCommentOut() { sharpIfCommentOut(false); }
    void sharpIfElseCommentOut() { sharpIfCommentOut(true); }
    void moveLineCmntToPrev();
    void renumber();
    void joinLines(int count = 1, bool cursorAtJoint = false);
    void delCapWord();
    void insertShortText(int n);
    void toggleTrueFalse();
    void toggleUpperLowerCase();
    void openNextLine();
    void openPrevLine();
    void blockComment();
    void decomment();
    void encomment();
    void incDecNumber(bool increment, int n = 1);
    void inputPrevLineChar();
    void insertTime();
    void insertDate(int format);
    // The clock of the time and date stamps; null for the system clock (tests set their own).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    // The text a date stamp of the format gives for date.
    static QString dateText(const QDate &date, int format);

    // --- navigation (EditViewNavigation.cpp)
    void setCursorPosition(int pos, bool keepAnchor = false);
    void setSelection(int from, int to);
    // line counts from 0.
    void jumpToLine(int line, bool firstNonBlank = false);
    void exposeTopOfScreen();
    void exposeBottomOfScreen();
    void scrollUpHalfPage();
    void scrollDownHalfPage();
    void jumpToTopOfScreen(bool firstNonBlank = false, int n = 1);
    void jumpToMiddleOfScreen(bool firstNonBlank = false);
    void jumpToBottomOfScreen(bool firstNonBlank = false, int n = 1);
    void cycleTopCenterBottomOfScreen();
    void jumpToLastModifiedPos();
    void jumpToPrevEditedPos();
    void jumpToNextEditedPos();
    void jumpToPrevBlankLine();
    void jumpToNextBlankLine();
    void jumpToPrevHeadingLine();
    void jumpToNextHeadingLine();
    // False, with nothing changed, when there is no mark in that direction.
    bool jumpToPrevMark(bool fromEnd = false);
    bool jumpToNextMark(bool fromStart = false);
    void jumpToPrevTag();
    void jumpToNextTag();
    void jumpToTagPattern(const QString &pattern, const QString &name);
    void jumpToDefinition();
    void setLineBreakWinWidth(bool on);
    void expand();
    void adjustHorzScrollBar();
    // Lines the screen shows whole, and the lines of the widget's height (the page moves).
    int visibleLines() const;
    int pageLines() const;

    // --- clipboard and box selection (EditViewClipboard.cpp)
    // Pastes as a paste does (no prefix rule, the game's refusal applies).
    void pasteText(const QString &text);
    // Returns the units copied; the selection stays.
    int boxCopy();
    void boxPaste(const QString &text);
    void setBoxSelectionMode(bool on);
    // The game view refuses a paste of ten or more lines.
    bool isPasteRefused(const QString &text) const;
    // The clipboard format that marks a box copy.
    static QString boxSelectFormat() { return QStringLiteral("MT_BOX_SELECT"); }
    // The context menu, connected to this view; the caller owns it.
    EditViewPopupMenu *popupMenu();

    // --- vi commands: the ids of the vi key parser carried out on this view
    void execViCommand();
    void moveCursor(MoveOp op, int n, bool withinLine);
    // f t F T within the cursor's line; false when fewer than n are found.
    bool findCharForward(QChar c, bool till, bool keepAnchor, int n);
    bool findCharBackward(QChar c, bool till, bool keepAnchor, int n);
    void yankSelection();
    void yankLines();
    void putAfter();
    void putBefore();
    // A regular expression typed after '/' or '?'; true when found.
    bool searchText(const QString &text, bool forward);
    void searchCmdLine(const QString &line);
    // The vi text object around the cursor on its line: inside the pair, or with it; false when no pair is there.
    bool selectTextObject(QChar open, bool inner);
    // Deletes every line flagged Marked (by :g) as one undo step; the count of lines deleted.
    int deleteMarkedLines();

    // --- view tools and character conversions (EditViewTools.cpp, EditViewConvert.cpp)
    // Tokens of the selection or of the whole text, without comments (and braces in C-like types), to the
    // status bar and the output.
    void countTokenNumber();
    // The encoding, every unit in hexadecimal, the line starts and the cursor, to the output; a large text only
    // when the user agrees.
    void dump();
    // Conversions of the selection, or of the whole text when nothing is selected; each is one undo step and
    // leaves a selection on exactly the converted text.
    void convertChars(char16_t (*converter)(char16_t));
    void zenToHan(bool allChars);
    void hanToZen(bool allChars);
    void tabToSpace();
    void ltGtToChar();
    void charToLtGt();
    void zenAlnumToHanAlnum();
    void hanAlnumToZenAlnum();
    void zenNumberToHanNumber();
    void hanNumberToZenNumber();
    void katakanaToHiragana();
    void hiraganaToKatakana();
    void toUpperCase();
    void toLowerCase();
    void zenKanaToHanKana();
    void hanKanaToZenKana();

    // --- CursorHost
    int64_t measureText(int start, int count, int limit) override;
    int xToOffset(int start, int limit, int64_t x) override;
    int64_t textWidth(const QString &text) override;
    int viewportWidth() const override;
    int lineNumberAreaWidth() const override { return m_lineNumberAreaWidth; }
    int linesPerScreen() const override;
    void updateOtherViews() override;
    void clearMatchedPair() override;
    // --- DocumentView
    void settleCursor(bool editedHere) override;

    // The highlighted pair (set by the pair finder of a later layer).
    int m_matchPos = -1;
    int m_matchViewLine = -1;
    int m_parenPos = -1;
    int m_parenViewLine = -1;
    bool m_unmatchedParen = false;
    // The foldable block under the mouse in the line-number area; first -1 when none.
    int m_foldHoverFirst = -1;
    int m_foldHoverLast = -1;
    // Set once right after the view is made.
    bool m_gameView = false;
    bool m_grepView = false;
    bool m_outputView = false;
    HeadingPaths *m_headingPaths = nullptr;
    // Marked ranges of the current game stage, start and end in pairs.
    std::vector<int64_t> m_stageRanges;
    // Puts a game stage into the view: the text without undo, unmodified, the cursor at 0, and its ranges.
    void setGameStage(const QString &initialText, const std::vector<int64_t> &ranges);
    int gameTime() const { return m_gameTime; }
    // Input-method composition (drawn by the painter).
    int m_preeditPos = 0;
    QString m_preeditText;
    bool m_preediting = false;
    bool m_preeditInserted = false;

Q_SIGNALS:
    void modifiedChanged() override;
    void cursorPosChanged(int line, int column);
    void doOutput(const QString &text);
    void escPressed();
    void showMessage(const QString &text, int timeout = 0);
    void reloadRequest(EditView *view);
    void textSearched(const QString &text);
    void openFile(const QString &path);
    void gameFinished(bool cleared, const QString &text);
    void textInserted(const QString &text);
    void textBackSpaced();
    void textCopied(const QString &text);
    void boxSelectionModeChanged(bool on);
    void vertScrolled(int value);
    void horzScrolled(int value);
    void tagJump(const QString &path, int line);
    void tagsJump(const QString &name, const QString &path, const QString &pattern);
    void outputViewClosed();

public Q_SLOTS:
    // --- undo and redo: one block of the buffer each
    void undo();
    void redo();
    // --- clipboard: bCut has no effect; append adds to the clipboard's text. The units copied are returned.
    int copy(bool bCut = false, bool append = false);
    void cut(bool append = false);
    void paste();
    void appendCopy() { copy(false, true); }
    void appendCut() { cut(true); }

public Q_SLOTS:
    void selectAll();
    // The input method was switched on or off: an open completion popup goes.
    void imeOpenStatusChanged();
    // One 20 ms tick: fold hover, drag auto-scroll, caret blink, flying characters.
    void onTimer();

private Q_SLOTS:
    // The timer's wake: at rest it sleeps through the ticks that would only count down the caret blink.
    void timerFired();
    void onBufferChanged();
    void onLinesReplaced(int first, int last);
    // The whole text went: what was worked out from it (states, pair, word, map timing) goes with it.
    void onBufferCleared();
    // Keys the completion popup hands back to the text.
    void autoCmplKeyPressed(const QString &text);
    void autoCmplBackSpace();
    void autoCmplDelete(bool ctrl, bool shift);
    void autoCmplLeft(bool ctrl, bool shift);
    void autoCmplRight(bool ctrl, bool shift);
    void autoCmplZenCoding();
    void autoCmplPasted();
    void autoCmplDecided(const QString &text, bool exact);
    void autoCmplRejected();
    void cmplTextChanged(const QString &text);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void inputMethodEvent(QInputMethodEvent *e) override;

public:
    // As the base class measures them, kept until what they come from changes: the tab widget asks every page for
    // them whenever the window lays out again, and with thousands of tabs that was thousands of measures of the
    // same scroll bars.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // A size hint and what it was measured by.
    struct KeptHint
    {
        QSize size;
        QFont font;
        const QStyle *style = nullptr;
        int policies = -1;
        int frame = -1;
    };
    bool hintHolds(const KeptHint &hint) const;
    KeptHint hintOf(const QSize &size) const;
    mutable KeptHint m_sizeHint;
    mutable KeptHint m_minimumSizeHint;

    struct PaintState;
    struct LineEndState
    {
        int from = 0;
        bool keep = false;
        // False after an edit earlier in the line, until a walk meets the old states again.
        bool verified = true;
        ViewLineState start;
        ViewLineState end;
    };
    struct CachedState
    {
        ViewLineState state;
        uint32_t docFlags = 0;
        bool keep = false;
    };

    ViewLineWalker::Context walkerContext() const;
    // HTML entities are shown as their characters except on the cursor's line.
    bool keepEntitiesOn(int docLine) const;
    // The state at any position: a view line's start state, walked on to pos when pos lies inside it.
    ViewLineState stateAt(int pos);
    void rememberState(int pos, int docLine, const ViewLineState &state);
    // x of pos, walking from lineStart (a view-line or document-line start); gives up past stopX.
    int xOfPosition(int lineStart, int pos, int stopX = INT32_MAX);
    int offsetOfX(int lineStart, int lineEnd, int x);
    int docLineLimit(int pos) const;

    void paintView(QPainter &p, int width, int height, const QRegion &region);
    // The caret's toggle drawn from the caret row of the last whole paint; false when that row is not current.
    bool paintCaretCell(QPainter &p, int width, int height, const QRegion &region);
    void drawCornerPicture(QPainter &p, int width, int height);
    // What the caret row of a paint depends on besides the caret's phase.
    std::vector<int64_t> caretRowKey(int width, int height) const;
    // Repaints what the caret's toggle changes: its cell, or the view when the last paint is not current.
    void updateCaret();
    // The next wake of the view's timer: every tick while something moves, else when the caret is due.
    void scheduleTimer();
    // Something that moves started: the timer ticks every 20 ms again.
    void wakeTimer();
    void drawLineText(QPainter &p, PaintState &ps, int &x, int y, int docLine, int viewLine, int start, int end,
                      int nextLineStart, ViewLineState &state);
    void drawPreedit(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawCurWordHits(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawSearchHits(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawHits(QPainter &p, PaintState &ps, TextSearch *search, int viewLine, int y, int color);
    void drawMarks(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawGameRanges(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawAssocParen(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawSelection(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawCursor(QPainter &p, PaintState &ps, int viewLine, int y);
    void drawBoxCursor(QPainter &p, PaintState &ps);
    void drawLineCursor(QPainter &p, PaintState &ps, int y);
    void drawWholeMap(QPainter &p, PaintState &ps, int firstLine, int lastLine);
    void drawFoldBox(QPainter &p, int y, int size, bool plus);
    void drawMarkText(QPainter &p, PaintState &ps, int x, int y, const QString &text, const QColor &c);
    void paintLineNumbers(QPainter &p, int width, int height);
    void fillBand(QPainter &p, PaintState &ps, int x0, int x1, int top, int bottom, const QColor &c);
    // The word at the cursor as the cursor stands now, looked up again only after a move or an edit.
    void updateCurWord();
    // cursorPosChanged once for each place the cursor is shown at.
    void reportCursorPos();
    void setUpCurWordSearch();
    QColor color(int index) const;
    bool wholeMapShown() const;

    void placeLineNumberArea();
    void syncMetrics();
    int scrollValue() const;
    void setScrollValue(int v);
    int viewLineOfCursor() const;
    void addDeletedChar(char16_t c, double x, double y);

    // Steps of insertTypedText.
    void alignCaseLabel(QString &text);
    void alignCloseBrace(QString &text);
    void alignOpenBrace(QString &text);
    void directiveTyped();
    void shiftLinesBySpace(bool unshift);
    bool offerStatementCompletion(const QString &text);
    void offerWordCompletion(const QString &text);
    void insertTypedAtCursor(const QString &text);
    bool isViCommandOn() const;
    bool hasPlainEmptySelection() const;
    // Seams for later layers: linked editing, the popup's rows and filter, the game's check, completion sources.
    bool forVarLinkedEdit(const QString &text);
    QString autoCmplCurrentText() const;
    // Typed text into the open popup's filter, acted on at once: the popup took it as its candidate (now in the
    // text), went for want of rows, or only narrowed.
    enum class AutoCmplTyped { Narrowed, Decided, Gone };
    AutoCmplTyped autoCmplAddTyped(const QString &text);
    void autoCmplSetFilter(const QString &text);
    void autoCmplMoveRow(bool up);
    void checkLesson();
    QStringList autoCmplTemplates(const QString &typeName, const QString &keyword) const;
    QStringList autoCmplStdHeaders() const;
    QStringList autoCmplCloseTags(int pos) const;
    // Completion (EditViewCompletion.cpp).
    void placeCompletionPopup(QWidget *popup, int gap);
    // The templates of the statement keyword that ends before end (-1: the cursor), after a typed "(".
    bool offerParenTemplates(int end, bool throughPopup);
    void addKeywordTemplates(QStringList &keywords) const;
    void insertCompletionText(const QString &text);
    void afterCompletionEdit(bool wasModified);
    int collectWordCandidates(QStringList &list, const QString &prefix, int start, int64_t reach = -1) const;
    bool blankLineCandidates(QStringList &list) const;
    bool checkFileNameCompletion(QStringList &list, QString &prefix, QString &closing, int &start) const;
    bool srcFileNameCandidates(QStringList &list, QString &prefix, QString &closing, int &start) const;
    bool fileNameCandidates(QStringList &list, const QString &typedPath) const;
    void expandBraces();

    // Steps shared by the edit commands (EditViewEdit*.cpp): the other views, the tab's mark and the scroll range
    // after an edit; the flying characters of a range about to go.
    void afterEdit(bool wasModified);
    // An edit from editStart on may change the cursor's line, column or character without moving it.
    void reportCursorAfterEdit(int64_t editStart);
    // The document has other views, whose edits this view's cursor follows.
    bool sharesDocument() const;

    // View tools and conversions.
    void runConversion(const CharConverter &converter);
    // An HTML link or the include of a C++ line, when the line has one.
    void followLinkAtLine(int line);
    // The existing file a link names, a relative one taken from the document's folder; empty when none.
    QString linkTarget(const QString &path) const;
    // Input method: the pre-edit was made part of the text, or taken out, by an edit from elsewhere.
    void checkComposition();
    // The buffer's edits reach checkComposition only while a pre-edit stands in the text: bulk edits pay nothing.
    void watchComposition(bool on);
    void spawnDeletedRange(int from, int to);
    // The document lines from the selection's begin to its end, the end's line only when the end lies past its
    // start; false when that leaves none.
    bool commentLineRange(int &first, int &last) const;
    // vi commands.
    ViEngine *viEngine() const;
    QString lineWiseText(QString text) const;
    int unitsWithinLine(int pos, int n) const;
    bool selectLines(TextCursor &c, int line, int n) const;
    void prevSection(int n, bool keepAnchor);
    bool repeatSearch(bool forward, int n);
    bool execExLineCommand(int cmd, const ExRange &range);
    void putRegister(bool after);

    // Mouse.
    void lineNumberAreaPress(QMouseEvent *e);
    void lineNumberAreaMove(QMouseEvent *e);
    bool isMapPoint(QPoint p) const;
    void scrollToMapPoint(QPoint p);
    void placeBoxCorner(int viewLine, int offset, int contentX, bool moveAnchor);
    int lineNumberAreaViewLine(int y) const;
    // The type settings whose comment strings hold on a document line (script and PHP parts of HTML).
    TypeSettings *settingsForLine(int line) const;

    TypeSettings *m_typeSettings;
    TypeSettings *m_jsTypeSettings = nullptr;
    TypeSettings *m_phpTypeSettings = nullptr;
    TextCursor *m_textCursor = nullptr;
    TextCursor *m_savedCursor = nullptr;
    Document *m_document;
    ViewLineMgr *m_viewLineMgr = nullptr;
    QWidget *m_lineNumberArea = nullptr;
    ViewHost *m_mainWindow;
    QFont m_font;
    QFont m_boldFont;
    int m_paintedCursorPos = -1;
    QString m_curWord;
    // Where m_curWord was looked up; -1 after an edit (the word there may have changed).
    int m_curWordPos = -1;
    bool m_lineNumberVisible = false;
    int m_fontPixelSize = 12;
    int m_lineHeight = 14;
    int m_lineNumberDigits = 3;
    int m_lineNumberTextWidth = 0;
    int m_lineNumberAreaWidth = 0;
    QString m_preeditReplaced;
    bool m_preeditBoxMode = false;
    bool m_caretOn = true;
    bool m_mapDragging = false;
    bool m_dragging = false;
    bool m_wordDragging = false;
    bool m_deletedCharAnimation = true;
    bool m_skipDeleteAnimation = false;
    int m_gameTime = 0;
    int m_caretBlinkCount = CaretTicks;
    int m_lineNumberDragFirst = -1;
    int m_lineNumberDragLast = -1;
    int m_horzScrollRange = 40960;
    int m_autoIndentPos = -1;
    QString m_autoIndentText;
    std::vector<int> m_forVarPositions;
    // The buffer's edit counter when m_forVarPositions were recorded: any other edit makes them stale.
    int m_forVarCounter = 0;
    QTimer m_timer;
    // Since the timer was last started: a timer woken early counts the ticks it slept through.
    QElapsedTimer m_tickClock;
    // The fold hover's inputs at the last tick: a hover that stays the same needs no more ticks.
    struct HoverInputs
    {
        QPoint mouse;
        int firstViewLine = -1;
        int editCounter = -1;
        int64_t length = -1;
        bool operator==(const HoverInputs &) const = default;
    };
    HoverInputs m_hoverInputs;
    bool m_hoverMoved = false;
    // What the last whole paint laid out on the caret's row, for the caret's toggle.
    struct CaretRow;
    std::shared_ptr<CaretRow> m_caretRow;
    std::vector<DeletedChar> m_particles;
    bool m_autoCmplExact = false;
    int m_autoCmplPos = 0;
    QString m_autoCmplFilter;
    QString m_autoCmplTyped;
    AutoCompletionDlg *m_autoCmplDlg = nullptr;
    CompletionRunner m_completionRunner;
    // A double click's word, that a word drag keeps selected.
    int m_wordDragStart = 0;
    int m_wordDragEnd = 0;
    // Last mouse position seen by the viewport's events (viewport coordinates), for the drag auto-scroll.
    QPoint m_mousePos;
    // Last mouse position over the line-number area (its coordinates), for the fold hover; not valid outside.
    QPoint m_lineNumberMousePos;
    bool m_lineNumberMouseIn = false;

    TextMetrics m_metrics;
    int m_metricsTabWidth = 0;
    PairCheck m_pairCheck;
    LastTokenOfLine m_lastTokenOfLine;
    // Start states of continuation view lines by position; dropped whenever text or layout changes.
    std::map<int, CachedState> m_lineStates;
    // Where long walks can be taken up again, by (walk start, position); dropped like m_lineStates.
    struct StoredCheckpoint
    {
        ViewLineWalker::Checkpoint cp;
        uint32_t docFlags = 0;
        bool keep = false;
        // False after an edit earlier in the line: kept, moved with the text, to tell a later walk where the
        // states after the edit are the same as before.
        bool verified = true;
    };
    std::map<std::pair<int, int>, StoredCheckpoint> m_checkpoints;

    // --- long lines (EditViewScan.cpp)
    // Uniform fonts: x and hit testing by counting units, without tokens. x after [from, to) of the view line
    // that starts at lineStart, from x at from; with hit, stops at the unit whose cell holds targetX (or at a
    // line break) and returns it, x then its left edge.
    int uniformScan(int lineStart, int from, int to, int64_t &x, bool hit, int64_t targetX);
    int simpleRunEnd(int from, int to) const;
    int64_t uniformX(int lineStart, int pos);
    int uniformOffset(int lineStart, int lineEnd, int64_t x);
    // The nearest verified checkpoint at or before pos of the walks of the view line at lineStart.
    const StoredCheckpoint *checkpointBefore(int lineStart, int pos, bool verifiedOnly = true) const;
    void storeCheckpoint(int lineStart, const ViewLineWalker::Checkpoint &cp, int docLine, bool keep);
    // Edits: checkpoints and end states after the edit in its own line are kept, unverified, moved by delta.
    void moveLexicalStates(int editStart, int removed, int added);
    // Drops what the edit of [editStart, editStart + removed) into added units made stale.
    void forgetStatesAfter(int64_t editStart, int64_t removed, int64_t added);
    // Lexical states far into a long line, worked out in slices while the event loop is idle.
    struct LexTask
    {
        int lineStart = 0;
        int target = 0;
        bool endState = false;
    };
    void requestLexing(int lineStart, int target, bool endState);
    void lexSlice();
    bool lexStep(LexTask &task, qint64 budgetNs);
    // Where the scan for a line's last code token begins: on a long line only its tail is read.
    int lastTokenScanStart(int line) const;
    // The fold range under the mouse, kept while the text, the folds and the line under the mouse stay.
    struct FoldHoverCache
    {
        int viewLine = -1;
        int editCounter = -1;
        int64_t length = -1;
        int viewLines = -1;
        bool found = false;
        int partner = -1;
    };
    FoldHoverCache m_foldHoverCache;
    std::map<std::pair<int, int>, int64_t> m_scanMarks;
    std::vector<LexTask> m_lexTasks;
    QTimer m_lexTimer;
    int64_t m_knownLength = 0;
    // Lexical flags that an edit may have left stale: the end states of lines m_staleFlagsFrom to
    // m_staleFlagsThrough are worked out again, and of the lines after them until one gives the flags stored
    // (refreshLineFlags). -1: none.
    mutable int m_staleFlagsFrom = -1;
    mutable int m_staleFlagsThrough = -1;
    // A recompute that an edit above it interrupted: once the walk from that edit finds the stored flags fitting
    // before this line, it goes on here, through m_staleFlagsResumeThrough. -1: none.
    mutable int m_staleFlagsResume = -1;
    mutable int m_staleFlagsResumeThrough = -1;
    // Nothing left to recompute.
    void dropStaleFlags() const;
    // Units the recompute may still read: as many as the pass after loading reads, from the last edit on.
    mutable int64_t m_staleFlagsBudget = 0;
    int m_flagsReach = LineFlagsReach;
    // Goes on with the recompute while the keys pause.
    QTimer m_flagsTimer;
    QElapsedTimer m_flagsMarkClock;
    void refreshFlagsSlice();
    // The recompute from m_staleFlagsFrom on: a reader's (slice null) reads at most the budget; the idle time's reads
    // until the flags fit, and stops inside a long line when the slice's time is up, to go on from there.
    void recomputeLineFlags(int upTo, const QElapsedTimer *slice) const;
    // Where the idle recompute stopped inside a long line; line -1: nowhere.
    struct FlagsWalk
    {
        int line = -1;
        ViewLineWalker::Checkpoint cp;
    };
    mutable FlagsWalk m_flagsWalk;
    // The lines whose flags the recompute changed since the idle slice began.
    mutable int m_flagsChangedFirst = INT_MAX;
    mutable int m_flagsChangedLast = -1;
    // The line count when the last edit was seen, to move m_staleFlagsThrough with the lines.
    int m_flagsKnownLines = 0;
    // The edit counter when the text was last cleared, until the next counted change: what goes in meanwhile is a
    // loaded text, which the pass after loading gives its flags (or not, when it is too large). -1: no such time.
    int m_clearedAtCounter = -1;
    void noteEditForFlags(int64_t editStart, int64_t added);
    void markFlagsStale(int first, int through);
    // Sets the lexical bits of a line; when they change, the lines after it may be stale.
    void setLexicalFlags(int line, uint32_t bits);
    // End states of whole document lines, by the position of the next line; dropped like m_lineStates.
    std::map<int, LineEndState> m_lineEndStates;
    bool m_inPaint = false;
    // The map is rebuilt at most every MapRefreshMs while the text keeps changing: on long
    // lines a rebuild costs far more than a keystroke.
    QElapsedTimer m_mapBuildClock;
    bool m_mapRefreshPending = false;
    QString m_searchError;

    // Replace-all over [from, end) with wrapping off and the view-line map empty; end follows the edits.
    int replaceInRange(const QString &find, const QString &replace, int flags, int algorithm, int from, int &end,
                       bool global, int &lastHit);
    void setSearchErrorFrom(const TextSearch &search);
};

// The first list followed by the items of the second that the first does not hold, in their order.
QStringList mergeStringLists(const QStringList &first, const QStringList &second);
