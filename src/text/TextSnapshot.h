#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TextSource.h"

class Buffer;

// The text of a Buffer as it was when the snapshot was made, read once from start to end on the Buffer's thread
// while the Buffer goes on changing. Nothing is copied up front: the unread rest is read from the Buffer itself,
// and only text that an edit is about to take away before it was read is copied aside. Edits that would have
// to keep too much aside (or a Buffer that goes) lose the snapshot instead.
class TextSnapshot : public TextSource
{
public:
    explicit TextSnapshot(Buffer &buffer);
    ~TextSnapshot() override;
    TextSnapshot(const TextSnapshot &) = delete;
    TextSnapshot &operator=(const TextSnapshot &) = delete;

    int64_t size() const override { return m_size; }
    int64_t read(char16_t *dst, int64_t max) override;
    bool isLost() const override { return m_lost; }

    // Units read so far.
    int64_t position() const { return m_position; }
    // Units that edits made the snapshot copy aside, in all, and those of them not read yet.
    int64_t keptUnits() const { return m_keptUnits; }
    int64_t heldUnits() const { return m_keptNow; }
    // The most it copies aside before it gives up.
    void setKeepLimit(int64_t units) { m_keepLimit = units; }

private:
    friend class Buffer;
    // From the Buffer: [pos, pos + removed) of its text, still as it is, becomes added new units.
    void replacing(int64_t pos, int64_t removed, int64_t added);
    void lose();

    // A piece of the unread rest: units of the Buffer's text from pos (kept empty), or units copied aside.
    struct Piece
    {
        int64_t pos = 0;
        int64_t length = 0;
        std::u16string kept;
    };

    Buffer *m_buffer;
    // In order; the first may be partly read (kept pieces are read from their front, pos counting what is read).
    std::vector<Piece> m_pieces;
    int64_t m_size = 0;
    int64_t m_position = 0;
    int64_t m_keptUnits = 0;
    int64_t m_keptNow = 0;
    int64_t m_keepLimit;
    bool m_lost = false;
};
