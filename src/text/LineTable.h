#pragma once

#include <cstdint>

#include "GapVector.h"

class GapBuffer;
class SpliceList;

// Start position and LineFlag bits of every document line. Entries are 0, the position
// after every line break, and the text length as a closing entry when the text does not end
// with a break. Later line starts are shifted lazily: entries after stepLine still lack
// stepDelta, so an edit costs the lines between it and the last edit, not the whole table.
class LineTable
{
public:
    explicit LineTable(const GapBuffer *text);

    // At least 1: a table whose first block could not be had reads as the empty text's.
    int count() const { return m_starts.isEmpty() ? 1 : static_cast<int>(m_starts.size()); }
    // Lines there is room for without another block, and the memory that room holds.
    int64_t capacity() const { return m_starts.capacity(); }
    int64_t heldBytes() const { return m_starts.capacity() * int64_t(sizeof(uint32_t)) + m_flags.capacity(); }
    int stepLine() const { return m_stepLine; }
    int stepDelta() const { return m_stepDelta; }

    // Start of line i with any pending delta applied; 0 for i < 1, the last entry beyond it.
    int64_t start(int i) const
    {
        if (i < 1)
            return 0;
        if (m_starts.isEmpty())
            return 0;
        int idx = i < count() ? i : count() - 1;
        int64_t v = static_cast<int32_t>(m_starts[idx]);
        if (idx > m_stepLine)
            v += m_stepDelta;
        return v;
    }
    uint32_t flags(int i) const { return i >= 0 && i < m_flags.size() ? m_flags[i] : 0; }
    void setFlags(int i, uint32_t bits);
    void clearFlags(int i, uint32_t bits);
    void setFlagWord(int i, uint32_t word);

    int lineFromPosition(int64_t pos) const;

    void reset();
    // Room for n entries in all, so that an edit can be refused before the text changes.
    bool reserve(int64_t n);
    // A new exact entry with no flags at index line + 1.
    bool insertLineStart(int line, int64_t start);
    void removeLineStart(int line);
    void removeLineStarts(int first, int n);
    // Sets the exact start of entry i (the flags are kept).
    void setStart(int i, int64_t start);
    // Sets entry i to start with no flags.
    void setEntry(int i, int64_t start);
    void applyStep(int target);
    void shiftLinesAfter(int line, int delta);
    // Follows count edits that keep every line (none adds or removes a break) made in lines [first, last].
    void splice(const SpliceList &edits, int first, int last);

private:
    void writeStored(int i, int64_t value) { m_starts[i] = static_cast<uint32_t>(static_cast<int32_t>(value)); }
    int64_t stored(int i) const { return static_cast<int32_t>(m_starts[i]); }

    int32_t m_stepLine = 0;
    int32_t m_stepDelta = 0;
    const GapBuffer *m_text;
    // The starts (entries after m_stepLine still lack m_stepDelta) and, index for index, their LineFlag bits: five
    // bytes a line, which a file of short lines feels.
    GapVector<uint32_t> m_starts;
    GapVector<uint8_t> m_flags;
};
