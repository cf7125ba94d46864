#include "SpliceBatch.h"

#include <algorithm>
#include <new>

#include "Buffer.h"
#include "EditBatch.h"
#include "PageAllocator.h"

namespace {
// Units from which the room taken up front is faulted in at once.
constexpr size_t LargeText = size_t(1) << 16;
}

SpliceBatch::SpliceBatch(Buffer &buffer, int64_t edits, int64_t units, bool oneByOneBackward)
    : m_buffer(buffer)
    , m_backward(oneByOneBackward)
{
    m_buffer.openUndoBlock();
    // Without the room taken here the batch still works; it only costs more.
    m_edits.reserve(edits);
    try {
        m_units.reserve(static_cast<size_t>(std::max<int64_t>(units, 0)));
    } catch (const std::bad_alloc &) {
        return;
    }
    // Pages faulted in all at once cost far less than one fault per page as the edits are gathered.
    if (m_units.capacity() >= LargeText)
        PageAllocator::populate(m_units.data(), m_units.capacity() * sizeof(char16_t));
}

SpliceBatch::~SpliceBatch()
{
    commit();
    m_buffer.closeUndoBlock();
}

void SpliceBatch::replace(int pos, int n, const char16_t *text, int m)
{
    if (m_done)
        return;
    m_buffer.trimReplacement(pos, n, text, m);
    if (n == 0 && m == 0)
        return;
    try {
        if (m_loose.empty() && pos >= m_edits.end()) {
            m_units.append(text, static_cast<size_t>(m));
            if (m_edits.append(pos, n, m))
                return;
            m_units.resize(m_units.size() - static_cast<size_t>(m));
        }
        m_loose.push_back(SpliceEdit{pos, n, m});
        m_units.append(text, static_cast<size_t>(m));
    } catch (const std::bad_alloc &) {
        // Not kept: the rest of the command goes on without it.
    }
}

void SpliceBatch::reserveText(int64_t pos, int64_t growth, int64_t removed)
{
    if (growth > 0)
        m_buffer.reserveGrowth(pos, growth);
    if (removed > 0)
        m_buffer.reserveEdits(0, removed);
}

bool SpliceBatch::commit()
{
    if (!m_done) {
        commitSoFar();
        m_done = true;
    }
    return m_changed;
}

void SpliceBatch::commitSoFar()
{
    if (m_done || (m_edits.isEmpty() && m_loose.empty()))
        return;
    const int counter = m_buffer.m_editCounter;
    const int64_t growth = m_edits.growth();
    // A refusal leaves the list as it was, to be made one by one.
    if (m_loose.empty() && m_buffer.spliceText(m_edits, m_units)) {
        m_changed = m_changed || m_buffer.m_editCounter != counter;
        m_shift += growth;
    } else {
        const int64_t size = m_buffer.size();
        m_changed = makeOneByOne() || m_changed;
        m_shift += m_buffer.size() - size;
    }
    m_edits.clear();
    m_units.clear();
    m_loose.clear();
}

bool SpliceBatch::makeOneByOne()
{
    std::vector<SpliceEdit> edits;
    try {
        edits.reserve(static_cast<size_t>(m_edits.count()) + m_loose.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    SpliceList::Reader edit(m_edits);
    SpliceEdit e;
    while (edit.next(e))
        edits.push_back(e);
    const size_t ordered = edits.size();
    edits.insert(edits.end(), m_loose.begin(), m_loose.end());
    if (edits.empty())
        return false;
    std::vector<size_t> from(edits.size() + 1);
    for (size_t i = 0; i < edits.size(); ++i)
        from[i + 1] = from[i] + static_cast<size_t>(edits[i].added);
    int64_t growth = 0;
    for (const SpliceEdit &d : edits)
        growth += std::max(0, d.added - d.removed);
    EditBatch batch(m_buffer, 2 * int64_t(edits.size()), growth, m_backward ? m_edits.end() : m_edits.first(),
                    m_edits.removedUnits());
    // Front to back each edit moves those after it; back to front the positions stand. Edits out of order come
    // last, as given.
    int64_t shift = 0;
    for (size_t k = 0; k < ordered; ++k) {
        const size_t i = m_backward ? ordered - 1 - k : k;
        const SpliceEdit &d = edits[i];
        batch.replace(static_cast<int>(d.pos + shift), d.removed, m_units.data() + from[i], d.added);
        if (!m_backward)
            shift += int64_t(d.added) - d.removed;
    }
    for (size_t i = ordered; i < edits.size(); ++i)
        batch.replace(edits[i].pos, edits[i].removed, m_units.data() + from[i], edits[i].added);
    return batch.changed();
}
