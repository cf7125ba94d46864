#pragma once

#include <QString>
#include <cstdint>

class Buffer;

// Many recorded edits of one buffer as one undo step. The room they need in the text store and in the undo
// records is taken once up front, so that a command over a whole large text costs one pass, and each edit is
// made as small as the change it stands for (a replaced line break that differs in one unit is one unit).
// Edits that run from the front of the text to its back, or from its back to its front, cost least.
class EditBatch
{
public:
    // records: at most how many undo records follow (an edit that both removes and adds makes two); growth: at
    // most how many units they add in all; from: where the edits begin (back to front: where they end); removed:
    // at most how many units they remove in all.
    EditBatch(Buffer &buffer, int64_t records, int64_t growth, int64_t from, int64_t removed = 0);
    ~EditBatch();
    EditBatch(const EditBatch &) = delete;
    EditBatch &operator=(const EditBatch &) = delete;

    // Turns [pos, pos + n) into text; false when the store could not take it (nothing changed then).
    bool replace(int pos, int n, const char16_t *text, int m);
    bool replace(int pos, int n, const QString &text)
    {
        return replace(pos, n, reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int>(text.size()));
    }
    bool insert(int pos, const QString &text) { return replace(pos, 0, text); }
    bool remove(int pos, int n) { return replace(pos, n, nullptr, 0); }
    // Whether any edit changed the text.
    bool changed() const { return m_changed; }

private:
    Buffer &m_buffer;
    bool m_changed = false;
};
