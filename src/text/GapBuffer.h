#pragma once

#include <cstdint>

class SpliceList;

// The text of a document as UTF-16 code units in one block:
// [0, gapPos) text, gapLen free, [gapPos, length) text, endReserve free.
// Typing at the end never moves the gap, short tails are shifted instead of moving it,
// and free space is rebalanced between gap and end reserve before a new block is taken.
class GapBuffer
{
public:
    // Texts stay below 2^31 units so that positions fit the int used between subsystems.
    static constexpr int64_t MaxLength = INT32_MAX;

    GapBuffer() = default;
    ~GapBuffer();
    GapBuffer(const GapBuffer &) = delete;
    GapBuffer &operator=(const GapBuffer &) = delete;

    int64_t length() const { return m_length; }
    int64_t gapPos() const { return m_gapPos; }
    int64_t gapLen() const { return m_gapLen; }
    int64_t endReserve() const { return m_endReserve; }
    int64_t capacity() const { return m_length + m_gapLen + m_endReserve; }

    // The unit at pos; 0 outside the text.
    char16_t at(int64_t pos) const
    {
        if (pos < 0 || pos >= m_length)
            return 0;
        return m_data[pos < m_gapPos ? pos : pos + m_gapLen];
    }
    char16_t operator[](int64_t pos) const { return at(pos); }

    // Direct access for scanners: the text is [data, data + gapPos) followed by
    // [data + gapPos + gapLen, data + gapLen + length). Valid until the next change.
    const char16_t *data() const { return m_data; }
    const char16_t *firstPart() const { return m_data; }
    int64_t firstPartLength() const { return m_gapPos; }
    const char16_t *secondPart() const { return m_data ? m_data + m_gapPos + m_gapLen : nullptr; }
    int64_t secondPartLength() const { return m_length - m_gapPos; }
    // Address of the unit at pos (pos < length), valid until the next change.
    const char16_t *ptr(int64_t pos) const { return m_data + (pos < m_gapPos ? pos : pos + m_gapLen); }

    // Copies up to count units from index on into dst; returns the number copied.
    int64_t read(int64_t index, char16_t *dst, int64_t count) const;
    // False, with nothing changed, when memory cannot be had or the text would reach MaxLength.
    bool insert(int64_t pos, const char16_t *src, int64_t len);
    // Removes [first, last), clamped to the text.
    void removeRange(int64_t first, int64_t last);
    bool reserveEnd(int64_t need);
    // The free units after the text, for a loader that decodes straight into the block;
    // appendReserved(n) then makes the first n of them text. Valid until the next change.
    char16_t *endReserveData() { return m_data ? m_data + m_gapLen + m_length : nullptr; }
    bool appendReserved(int64_t n);
    bool reserveGap(int64_t need);
    // Puts the gap at pos with room for at least units: a command that edits many places from pos on and knows
    // how much it adds reserves once, so that no edit takes a new block and no more memory is touched than the
    // text needs. A new block, when one is needed, is filled while the old one is given back piece by piece.
    bool reserveGapAt(int64_t pos, int64_t units);
    void moveGap(int64_t pos);
    // Makes count edits in one pass away from the gap. Forward the gap must stand at the first edit and hold the
    // most that the edits add up to any point; it ends up after the last one. Backward it must stand after the
    // last edit and hold the most they add from any point on; it ends up at the first one. units: the new texts
    // one after another.
    void splice(const SpliceList &edits, const char16_t *units, bool backward = false);
    // Empties the text and keeps the block: half of the free units become the gap.
    void clear();

private:
    void releaseGap();
    // Moves the text into data (a new block) with the gap at gapPos, gapLen long, and releases the old block.
    void moveToBlock(char16_t *data, int64_t gapPos, int64_t gapLen);

    char16_t *m_data = nullptr;
    int64_t m_gapPos = 0;
    int64_t m_gapLen = 0;
    int64_t m_endReserve = 0;
    int64_t m_length = 0;
};
