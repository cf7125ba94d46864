#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "SpliceList.h"

class Buffer;

// Replacements that keep every line where it is (an indentation, a comment mark, a converted line break), gathered
// against the text as it stands and made in one pass when the batch ends, all of them one undo step: a command over
// every line of a large text then costs about one copy of it. Until then the buffer still reads as it was, and
// every position given is one of that text. Edits come front to back without overlaps; edits that would change the
// lines after all (or come out of order) are made one by one: front to back, or back to front when asked.
// A caller that can follow the shift may have the edits gathered so far made early (commitSoFar), so that their new
// texts need not all be held at once; positions given after that are of the text as it then stands.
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
    // For edits made on the way: room from pos on for growth more units in the text, and for removed units in the
    // undo records, taken once.
    void reserveText(int64_t pos, int64_t growth, int64_t removed);
    // Makes the edits gathered so far; more may follow.
    void commitSoFar();
    // The new units gathered and not made yet.
    int64_t pendingUnits() const { return int64_t(m_units.size()); }
    // How far the text from the end of the edits made so far on has moved.
    int64_t shift() const { return m_shift; }

private:
    bool makeOneByOne();

    Buffer &m_buffer;
    SpliceList m_edits;
    std::u16string m_units;
    // Edits that came out of order, after those of the list, as given; made in their places among them.
    std::vector<SpliceEdit> m_loose;
    // Edits of the list given with units to remove that trimming left insertions at the place given (ascending
    // indexes): among edits at one place they still go after an insertion.
    std::vector<int64_t> m_givenAsReplacements;
    // Where the last edit of the list ended as given, before the shared ends were trimmed.
    int64_t m_givenEnd = 0;
    bool m_backward;
    bool m_done = false;
    bool m_changed = false;
    int64_t m_shift = 0;
};
