#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "GapBuffer.h"
#include "LineFlag.h"
#include "LineTable.h"
#include "Mark.h"
#include "MarkMgr.h"

class TextSearch;
class TextSnapshot;
class UndoMgr;
class SpliceList;

// The text of one document and the only way to change it. Keeps the text store, the line
// table, undo, marks, line flags, the modified state and the recent edit positions in step,
// and tells the views after every change. Used by one thread only.
class Buffer : public QObject
{
    Q_OBJECT

public:
    explicit Buffer(QObject *parent = nullptr);
    ~Buffer() override;

    // Recorded edits: undoable, mark lines Modified, count in the edit counter.
    bool insertText(int pos, const char16_t *text, int n);
    bool insertText(int pos, const QString &text) { return insertText(pos, reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int>(text.size())); }
    bool deleteText(int pos, int n, bool cursorAfter = false);
    bool replaceText(int pos, int n, const char16_t *text, int m, int dln = -1);
    bool replaceText(int pos, int n, const QString &text, int dln = -1) { return replaceText(pos, n, reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int>(text.size()), dln); }

    // Many replacements made in one pass as one undo record, for commands over every line of a large text. units:
    // the edits' new texts one after another. Every edit must keep the lines: no line end may come or go, and
    // one can only stand last among the units an edit removes and adds. False, with nothing changed, when they do
    // not (or memory cannot be had): make them one by one then. The list is used up when they are made.
    bool spliceText(SpliceList &edits, std::u16string &units);

    // Narrows the replacement of [pos, pos + n) by text[0, m), clamped to the text, to what differs: what the old
    // and the new text share at their two ends stays as it is (line breaks too, unless keepBreaks). text moves on
    // past the shared head.
    void trimReplacement(int &pos, int &n, const char16_t *&text, int &m, bool keepBreaks = false) const;

    // Unrecorded primitives for loading, undo, redo and grep. dln < 0: computed.
    // An insertion that cannot get memory, or would reach 2^31 units, changes nothing and returns false.
    bool basicInsertText(int64_t pos, const char16_t *text, int64_t n, int dln = -1);
    bool basicInsertText(int64_t pos, const QString &text, int dln = -1) { return basicInsertText(pos, reinterpret_cast<const char16_t *>(text.utf16()), text.size(), dln); }
    // Loading in place: room for n more units after the text (nullptr when memory cannot be
    // had), then appendPlaced(m) takes the first m units written there as inserted text.
    char16_t *appendSpace(int64_t n);
    // breakAt: the ascending offsets of the breaks CR and LF units among them.
    bool appendPlaced(int64_t n, const int32_t *breakAt, int64_t breaks);
    // Room for n lines in all, taken ahead by a loader that can estimate them.
    bool reserveLines(int64_t n) { return n < INT32_MAX && m_lines.reserve(n + 1); }
    void basicDeleteText(int64_t pos, int64_t n, int dln = -1);
    void clear();

    // Text an input method is composing, shown in place: in the text, but in no undo record, not counted as a
    // change of the document and not in the edit positions. Undo and redo take it out first; any other
    // recorded edit first records it as typed text, so that every record keeps matching the text.
    bool insertComposition(int pos, const QString &text);
    // Takes the composition out; false when there is none (also when an edit made it part of the text).
    bool removeComposition();
    bool hasComposition() const { return m_compositionLength > 0; }

    int undo();
    int redo();
    void openUndoBlock();
    void closeUndoBlock();
    void closeAllUndoBlock();
    void closeLastInsertRecord();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoBlockOpen() const;
    void clearUndo();
    UndoMgr *undoMgr() const { return m_undoMgr.get(); }

    bool isModified() const { return m_modified; }
    void setModified(bool b) { m_modified = b; }
    void onSaved();
    // What was last saved is gone (the file was deleted): the text is modified, and stays so through undo and redo
    // until it is saved again.
    void forgetSavePoint();

    int prevEditedPos();
    int nextEditedPos();
    const std::deque<int64_t> &changeList() const { return m_changeList; }
    int changeIndex() const { return m_changeIndex; }

    // Reading.
    int64_t size() const { return m_text.length(); }
    bool isEmpty() const { return m_text.length() == 0; }
    char16_t charAt(int64_t pos) const { return m_text.at(pos); }
    char16_t operator[](int64_t pos) const { return m_text.at(pos); }
    bool copyText(int64_t pos, char16_t *dst, int64_t n) const;
    const char16_t *charPtr(int64_t pos) const { return m_text.ptr(pos); }
    void moveGap(int64_t pos) { m_text.moveGap(pos); }
    // Room for the text to grow to units without another block (a loader knows the size).
    bool reserve(int64_t units) { return units <= GapBuffer::MaxLength && m_text.reserveEnd(units); }
    // Room for a command that edits many places from pos on and adds at most units in all.
    bool reserveGrowth(int64_t pos, int64_t units) { return m_text.reserveGapAt(pos, units); }
    // Room for the undo records of that many edits, which remove at most removed units in all.
    bool reserveEdits(int edits, int64_t removed = 0);
    const GapBuffer &store() const { return m_text; }
    const LineTable &lineTable() const { return m_lines; }

    int lineCount() const { return m_lines.count() - 1; }
    int lastLine() const;
    int positionToLine(int64_t pos) const;
    int64_t lineStartPosition(int line) const { return m_lines.start(line); }
    int64_t lineSize(int line) const;
    uint32_t lineFlags(int line) const { return m_lines.flags(line); }
    void setLineFlag(int line, uint32_t bits) { m_lines.setFlags(line, bits); }
    void clearLineFlag(int line, uint32_t bits) { m_lines.clearFlags(line, bits); }
    void setLineFlagWord(int line, uint32_t word) { m_lines.setFlagWord(line, word); }
    void clearAllLineFlags();

    bool endsWithNewLine() const;
    bool isSpaces(int64_t first, int64_t last) const;

    bool match(const char16_t *text, int64_t pos) const;
    bool matchIgnoreCase(const char16_t *text, int64_t pos) const;
    bool matchN(const char16_t *text, int64_t n, int64_t pos) const;
    bool matchNIgnoreCase(const char16_t *text, int64_t n, int64_t pos) const;
    bool isMatched(int64_t pos, const char16_t *text) const;
    bool isMatchedString(int64_t pos, const QString &s) const;
    int64_t indexOf(const char16_t *text, int64_t n, int64_t from, int64_t last = -1, bool ignoreCase = false) const;
    int64_t lastIndexOf(const char16_t *text, int64_t from, int64_t lowest = 0, bool ignoreCase = false) const;

    // Marks.
    bool setMark(int64_t pos, char name = 0) { return m_marks.setMark(pos, name); }
    void removeMark(int64_t pos) { m_marks.removeMark(pos); }
    int getMarks(std::vector<Mark> &marks) const { return m_marks.getMarks(marks); }
    char markName(int64_t pos) const { return m_marks.markName(pos); }
    int64_t markPosition(char name) const { return m_marks.markPosition(name); }

    // Whole-word tests, search-driven replacement and marking (BufferReplace.cpp).
    bool isWordBegin(int64_t pos) const;
    bool isWordEnd(int64_t pos) const;
    // Replaces every hit in [from, last) as one undo block and returns the count. last (< 0:
    // the text length) follows the replacements; lastHit is the last replaced position or -1.
    // global false: at most one replacement per line. tooComplex tells an expression that
    // was given up.
    int replaceAll(const char16_t *pattern, int patternLength, const char16_t *replacement, int replacementLength,
                   unsigned flags, int algorithm, int from, int &last, int &lastHit, bool global,
                   bool *tooComplex = nullptr);
    // Sets Marked on the lines where the expression matches; false when it does not compile
    // or was given up as too complex (then no line is marked).
    bool markMatchedLines(const char16_t *pattern, int length, bool *tooComplex = nullptr);
    int findText(TextSearch &search, const char16_t *pattern, int length, int from, unsigned flags, int last,
                 int algorithm);

    // While onLinesReplaced is told: the edits of that splice (positions of the text before it); null otherwise.
    const SpliceList *splicing() const { return m_splicing; }

    // Read directly by their users.
    int64_t m_lastEditPos = 0;
    int m_editCounter = 0;
    std::vector<int64_t> m_gameRanges;

Q_SIGNALS:
    void onInserted(int dln, int d);
    void onDeleted(int dln, int d);
    // Lines first to last changed in place: no line came or went, the text after them moved.
    void onLinesReplaced(int first, int last);
    void onCleared();

private:
    friend class UndoMgr;
    friend class TextSnapshot;
    // Tells the snapshots that [pos, pos + removed), still as it is, becomes added new units (for an insertion:
    // became, once it is made).
    void textChanging(int64_t pos, int64_t removed, int64_t added)
    {
        for (TextSnapshot *s : m_snapshots)
            notifySnapshot(s, pos, removed, added);
    }
    static void notifySnapshot(TextSnapshot *s, int64_t pos, int64_t removed, int64_t added);
    static constexpr int MaxChanges = 10;
    bool keepsLines(const SpliceList &edits, const std::u16string &units) const;
    // spliceText for edits known to keep the lines.
    bool makeSplice(SpliceList &edits, std::u16string &units);
    // Room in the text store for edits made by basicSplice, and which way its pass runs.
    bool reserveSplice(const SpliceList &edits, bool &backward);
    // The pass of spliceText over lines [first, last], unrecorded; the room must be taken.
    void basicSplice(const SpliceList &edits, const char16_t *units, int first, int last, bool backward);
    struct ReplaceRun;
    struct ReplaceSplice;
    bool flushReplaceRun(ReplaceRun &run, ReplaceSplice *splice, int &count, int &last, int &lastHit, int64_t &shift);
    // Adds the run's edit to the splice when it keeps the lines wherever it lies; false, with nothing added, else.
    bool gatherReplaceRun(ReplaceRun &run, ReplaceSplice &splice);
    // Makes the gathered edits; shift: how far the text after them moved.
    bool makeReplaceSplice(ReplaceSplice &splice, int &last, int64_t &shift);
    LineTable &lines() { return m_lines; }
    void dropOldestChange();
    bool insertUnits(int64_t pos, const char16_t *text, int64_t n, int dln, bool placed, const int32_t *breakAt,
                     int64_t breaks);
    int changedLineOfDeletion(int64_t first, int64_t last, int dln) const;
    void adoptComposition();

    GapBuffer m_text;
    LineTable m_lines;
    std::unique_ptr<UndoMgr> m_undoMgr;
    MarkMgr m_marks;
    bool m_modified = false;
    int m_changeIndex = 0;
    std::deque<int64_t> m_changeList;
    int m_compositionPos = 0;
    int m_compositionLength = 0;
    std::vector<TextSnapshot *> m_snapshots;
    const SpliceList *m_splicing = nullptr;
};

// n units from pos; units outside the text become 0.
QString getText(const Buffer &buffer, int64_t pos, int64_t n);
// The line with its break.
QString getLineText(const Buffer &buffer, int line);
// The line without its break.
QString getLineContent(const Buffer &buffer, int line);
// Class of a unit for word motions and whole-word tests.
unsigned char charClass(char16_t c);
// A unit that may stand in a URL (after "http://" and the like).
bool isUrlChar(char16_t c);
