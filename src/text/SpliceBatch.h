#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "SpliceList.h"

class Buffer;

// Replacements that keep every line where it is (an indentation, a comment mark, a converted line break), gathered
// against the text as it stands and made in one pass, as one undo step, when the batch ends: a command over every
// line of a large text then costs about one copy of it. Until then the buffer still reads as it was, and every
// position given is one of that text. Edits come front to back without overlaps; edits that would change the lines
// after all (or come out of order) are made one by one: front to back, or back to front when asked.
class SpliceBatch
{
public:
    // edits, units: how many edits, and new units in all, to take room for up front.
    explicit SpliceBatch(Buffer &buffer, int64_t edits = 0, int64_t units = 0, bool oneByOneBackward = false);
    ~SpliceBatch();
    SpliceBatch(const SpliceBatch &) = delete;
    SpliceBatch &operator=(const SpliceBatch &) = delete;

    void replace(int pos, int n, const char16_t *text, int m);
    void replace(int pos, int n, const QString &text)
    {
        replace(pos, n, reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int>(text.size()));
    }
    void insert(int pos, const QString &text) { replace(pos, 0, text); }
    void remove(int pos, int n) { replace(pos, n, nullptr, 0); }
    // Makes the edits (once); true when they changed the text.
    bool commit();

private:
    bool makeOneByOne();

    Buffer &m_buffer;
    SpliceList m_edits;
    std::u16string m_units;
    // Edits that came out of order, after those of the list, as given; made in their places among them.
    std::vector<SpliceEdit> m_loose;
    // Where the last edit of the list ended as given, before the shared ends were trimmed.
    int64_t m_givenEnd = 0;
    bool m_backward;
    bool m_done = false;
    bool m_changed = false;
};
