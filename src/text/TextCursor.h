#pragma once

#include <QString>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

class Buffer;
class CursorHost;
class Document;
class SpliceList;
class ViewLineMgr;

// What a selection spans.
enum class SelectionMode : uint8_t {
    Plain = 0,     // anchor to position, empty when they are equal
    Character = 1, // as vi's visual mode: the character at the later end is included
    Line = 2,      // whole lines from the line of one end to the line of the other
    Box = 3,       // a rectangle of columns across lines
};

// Every cursor motion has a number; keys, the mouse and the vi commands all use these.
enum class MoveOp : int {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
    PrevWordStart = 4,  // vi b
    StartOfWord = 5,    // start of the word under the cursor
    RunEnd = 6,         // after the next run; vi e with withinLine
    NextWordStart = 7,  // vi w
    NextWordEnd = 8,    // vi cw
    NextSubWord = 9,    // to the next part of a capitalised identifier
    PrevWORDStart = 10, // vi B
    WORDEnd = 11,       // vi E
    NextWORDStart = 12, // vi W
    NextWORDEnd = 13,   // vi cW
    HomeToggle = 14,    // first non-blank, or the line start when already there
    StartOfLine = 15,
    FirstNonBlank = 16,
    LastChar = 17,      // vi $
    EndOfLine = 18,     // End key
    PrevBlock = 19,
    NextBlock = 20,
    PrevEmptyLine = 21, // vi {
    NextEmptyLine = 22, // vi }
    PrevBraceLine = 23, // vi [[
    NextBraceLine = 24, // vi ]]
    StartOfDocument = 25,
    EndOfDocument = 26,
    MatchingPair = 27,  // vi %
};

// A view's insertion point, its selection and the remembered horizontal position. Motions are
// all movePosition with a MoveOp; edits go through the Document in undo blocks and refresh the
// document's other views. Geometry comes from the view through CursorHost; view lines from the
// view's ViewLineMgr, whose lines the cursor lays out as it reaches them.
class TextCursor
{
public:
    // The preferred x after a move to the line end: up and down then keep to line ends.
    static constexpr int64_t LineEndX = INT_MAX;

    // The partner of the bracket, tag or directive at pos; pos itself when there is none.
    using PairFinder = std::function<int(int pos, bool &isDirective)>;
    // Stores deleted text into the vi key parser's current register.
    using RegisterWriter = std::function<void(const QString &text, bool lineWise)>;

    TextCursor(CursorHost *host, Document *document, ViewLineMgr *lines);

    void setPairFinder(PairFinder finder) { m_pairFinder = std::move(finder); }
    void setRegisterWriter(RegisterWriter writer) { m_registerWriter = std::move(writer); }

    SelectionMode mode() const { return m_mode; }
    int position() const { return m_position; }
    int anchor() const { return m_anchor; }
    int viewLine() const { return m_viewLine; }
    int anchorViewLine() const { return m_anchorViewLine; }
    int64_t x() const { return m_x; }
    void setX(int64_t x) { m_x = x; }

    void setPosition(int pos, bool keepAnchor = false);
    void setViewLinePosition(int viewLine, int pos, bool keepAnchor = false);
    // Any op outside 0 to 27 does nothing. With withinLine and keepAnchor (the span of a vi operator) the forward
    // word ops 7, 8, 12 and 13 end at the line break after their last word, never past it; these and the word-end
    // ops 6 and 11, when their count runs out of words, end at the end of the last word's line.
    void movePosition(int op, bool keepAnchor = false, int count = 1, bool withinLine = false);
    void movePosition(MoveOp op, bool keepAnchor = false, int count = 1, bool withinLine = false)
    {
        movePosition(static_cast<int>(op), keepAnchor, count, withinLine);
    }

    void insertText(const QString &text);
    // flag: the undo record's cursor-after, or in box mode backspace.
    void deleteChar(bool flag = false, bool yank = false);
    void deletePrevChar();
    void insertBoxText(const QString &text);
    void deleteBoxText(bool backspace);

    int selectionBegin() const;
    int selectionEnd() const;
    // In box mode each row of the box followed by LF.
    QString selectedText() const;
    bool selectedLineRange(int &first, int &last) const;
    bool hasSelection() const { return m_mode != SelectionMode::Plain || m_position != m_anchor; }
    int firstSelectedViewLine() const { return std::min(m_viewLine, m_anchorViewLine); }
    int lastSelectedViewLine() const { return std::max(m_viewLine, m_anchorViewLine); }

    void clearSelection();
    void setSelectionMode(SelectionMode mode);
    void setBoxSelectionMode(bool on);
    void setAnchor(int pos);
    void syncBoxAnchor();
    // Box mode: the moving corner at pos on viewLine with the x range [left, right), which may lie past the
    // line end (a mouse press there); with moveAnchor the anchor corner goes there too.
    void setBoxCorner(int viewLine, int pos, int64_t left, int64_t right, bool moveAnchor);
    void selectForOverwrite(const QString &text);
    // View lines and x again from the positions, after the layout changed.
    void updateViewLine();

    // Edits that another view of the document makes: where the position and the anchor go with the text, as marks
    // go (text inserted at a place goes before it; a deletion over it closes it up to where the deletion began),
    // kept aside until settleFollowed, because the view that edits sets its own cursor as it goes.
    void followEdit(int64_t pos, int64_t removed, int64_t added);
    void followSplice(const SpliceList &edits);
    // The whole text is being replaced (a load): the places stay as they are.
    void followReset();
    // Takes the places the text took the cursor to, unless keepOwn says its own view made the edits or something
    // set the cursor since they began; view lines and the box are worked out again. True when it moved.
    bool settleFollowed(bool keepOwn);
    bool isFollowing() const { return m_follow.on; }
    int boxBeginPosition() const;
    int column() const;
    char16_t currentChar() const;
    unsigned char currentCharClass() const;
    bool urlAtCursor(QString &url) const;

    // The box: rows are view lines, columns the x range [boxLeftX, boxRightX).
    int boxTopViewLine() const { return std::min(m_boxViewLine, m_anchorBoxViewLine); }
    int boxBottomViewLine() const { return std::max(m_boxViewLine, m_anchorBoxViewLine); }
    int64_t boxLeftX() const { return std::min(m_boxLeft, m_anchorBoxLeft); }
    int64_t boxRightX() const { return std::max(m_boxRight, m_anchorBoxRight); }
    int64_t boxLeft() const { return m_boxLeft; }
    int64_t boxRight() const { return m_boxRight; }
    int boxViewLine() const { return m_boxViewLine; }
    int64_t anchorBoxLeft() const { return m_anchorBoxLeft; }
    int64_t anchorBoxRight() const { return m_anchorBoxRight; }
    int anchorBoxViewLine() const { return m_anchorBoxViewLine; }
    // The units of a view line inside the box: those whose cells start in [boxLeftX, boxRightX),
    // never the line break. Box copy, deletion and drawing use the same range.
    void boxRowRange(int viewLine, int &from, int &to) const;
    // The first position of a view line whose x is at least x, or its end before the break.
    int boxColumnPosition(int viewLine, int64_t x) const;

private:
    enum class XRule { FromPosition, Kept, LineEnd, Zero };

    Buffer *buffer() const;
    int textLength() const;
    char16_t unit(int64_t pos) const;
    unsigned char classAt(int64_t pos) const;
    bool blankOrBreak(int64_t pos) const;
    int breakLength(int64_t pos) const;
    bool lineStartsAt(int64_t pos) const;

    int viewLineStart(int viewLine) const;
    int viewLineLimit(int viewLine) const;
    int contentEnd(int viewLine) const;
    int64_t positionToX(int viewLine, int pos) const;
    int positionUnderX(int viewLine, int64_t x) const;
    int64_t spaceWidth() const;
    void cornerAt(int viewLine, int pos, int64_t &left, int64_t &right) const;
    bool ensureLine(int viewLine);
    int viewLineOf(int pos);

    void place(int viewLine, int pos, bool keepAnchor);
    void finish(int pos, int viewLine, bool keepAnchor, XRule rule);
    void moveLeft(bool keepAnchor, int count, bool withinLine);
    void moveRight(bool keepAnchor, int count, bool withinLine);
    void moveVertically(bool up, bool keepAnchor, int count);

    int runEnd(int pos, int &lastUnit) const;
    int nextWordStart(int pos, bool stopAtEnd, int count, bool inLine = false) const;
    int endOfLastWordLine(int from, int to, bool takesEmptyLine) const;
    int prevWordStart(int pos) const;
    int nextWORDStart(int pos, bool stopAtEnd, int count, bool inLine = false) const;
    int WORDEnd(int pos, bool &found) const;
    int prevWORDStart(int pos) const;
    int subWordEnd(int pos) const;
    int lineMotion(int op, int count) const;
    void afterEdit(bool wasModified);

    CursorHost *m_host;
    Document *m_document;
    ViewLineMgr *m_lines;
    SelectionMode m_mode = SelectionMode::Plain;
    int m_position = 0;
    int m_anchor = 0;
    int m_viewLine = 0;
    int m_anchorViewLine = 0;
    // 64 bits: x plus any width, also after LineEndX, stays in range.
    int64_t m_x = 0;
    int64_t m_boxLeft = 0;
    int64_t m_boxRight = 0;
    int m_boxViewLine = 0;
    int64_t m_anchorBoxLeft = 0;
    int64_t m_anchorBoxRight = 0;
    int m_anchorBoxViewLine = 0;
    PairFinder m_pairFinder;
    RegisterWriter m_registerWriter;
    struct Follow
    {
        bool on = false;
        bool frozen = false;
        // The cursor when the edits began: one that differs at settling was set by its own view.
        int basePosition = 0;
        int baseAnchor = 0;
        int64_t position = 0;
        int64_t anchor = 0;
    };
    Follow m_follow;
    void startFollowing();
};
