#pragma once

#include <cstdint>
#include <vector>

#include "SpliceList.h"

class Buffer;

// One recorded edit. Deletions keep their units (and the Modified/Saved states of the lines
// they touched) in the deleted-text store; insertions copy theirs to the undone-text store
// only when they are undone. A splice is many replacements that keep the lines: it keeps the
// units its edits took out, len of them, and the states of its lines, in the deleted-text
// store while it is made and the units they put in, in the undone-text store, while it is
// undone; its edit list describes the text as it stands before the step that comes next.
struct UndoRecord
{
    enum Type : uint8_t { Insert = 1, Delete = 2, Splice = 3 };
    enum Flag : uint8_t { Boundary = 1, CursorAfter = 2, Closed = 4 };

    uint8_t type = 0;
    uint8_t flags = 0;
    uint8_t firstModified = 0;
    uint8_t firstSaved = 0;
    int32_t pos = 0;
    int32_t len = 0;
    int32_t textOffset = 0;
    int32_t firstLine = 0;
    int32_t lineCount = 0;
    int32_t splice = 0; // a splice's index in the edit lists
};

// Undo and redo in nested blocks for one Buffer, merging of typed text, and the save point.
class UndoMgr
{
public:
    explicit UndoMgr(Buffer *buffer);

    void clear();
    // Called after the buffer inserted [pos, pos + len).
    bool recordInsert(int pos, int len, int firstLine);
    // Called before the buffer deletes [pos, pos + len).
    bool recordDelete(int pos, int len, bool cursorAfter, int firstLine);
    // Called before the buffer makes edits in one pass in lines [firstLine, lastLine]; takes the list.
    bool recordSplice(SpliceList &&edits, int firstLine, int lastLine);
    // The edit list of the splice recorded last, as the buffer makes it.
    const SpliceList &lastSplice() const { return m_splices.back(); }
    int undo();
    int redo();
    void openUndoBlock();
    void closeUndoBlock();
    void closeAllUndoBlock();
    void onSaved();
    // The saved text is nowhere any more: no undo or redo reaches an unmodified state until the next save.
    void forgetSavePoint() { m_saved = -1; }
    void closeLastInsertRecord();
    // Room for n more records and for deletedUnits more units of deleted text and line states, taken before a
    // command that records many edits.
    bool reserve(int n, int64_t deletedUnits = 0);

    int current() const { return m_current; }
    int savedPosition() const { return m_saved; }
    int recordCount() const { return static_cast<int>(m_records.size()); }
    int blockLevel() const { return m_blockLevel; }
    const std::vector<UndoRecord> &records() const { return m_records; }

private:
    bool push(const UndoRecord &r);
    void dropRedoTail();
    // Appends the units [pos, pos + len) and the line states of lines [first, first + count) to store.
    bool saveText(std::vector<char16_t> &store, int pos, int len, int first, int count);
    // Appends the units [from, to) of the text, within the capacity store has taken.
    void appendText(std::vector<char16_t> &store, int64_t from, int64_t to) const;
    // The Modified and Saved bits of lines [first, first + count), two bits a line, into zeroed words.
    void packLineStates(char16_t *states, int first, int count) const;
    // Appends the units the edits remove, and the line states of lines [first, first + count), to store.
    bool saveSpliced(std::vector<char16_t> &store, const SpliceList &edits, int first, int count);
    // Undoes or redoes splice r: from holds its units to put in at offset, to takes the ones it takes out.
    bool applySplice(UndoRecord &r, std::vector<char16_t> &from, std::vector<char16_t> &to);
    void restoreLineStates(const std::vector<char16_t> &store, int offset, int len, int first, int count);
    static int stateWords(int lineCount) { return (lineCount + 7) / 8; }
    void markLinesModified(int first, int last);
    // Room in store for what the step that undo (back) or redo makes next will save.
    void reserveForStep(std::vector<char16_t> &store, bool back);
    void endStartedBlock();

    Buffer *m_buffer;
    int m_current = 0;
    int m_saved = 0;
    int m_blockLevel = 0;
    bool m_blockStarted = false;
    std::vector<UndoRecord> m_records;
    std::vector<char16_t> m_deletedText;
    std::vector<char16_t> m_undoneText;
    std::vector<SpliceList> m_splices;
};
