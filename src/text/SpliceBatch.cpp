#include "SpliceBatch.h"

#include <algorithm>
#include <new>
#include <numeric>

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
    // In order or not, by the places given: trimmed, an edit given out of order may start where the last one ends.
    const int64_t size = m_buffer.size();
    const int given = static_cast<int>(std::clamp<int64_t>(pos, 0, size));
    const int givenN = static_cast<int>(std::clamp<int64_t>(n, 0, size - given));
    const int givenM = std::max(m, 0);
    const char16_t *givenText = text;
    const bool inOrder = m_loose.empty() && given >= m_givenEnd;
    // Line breaks stay whole in the edit: a converted break keeps the lines (CR to CR LF is a new line end, not an
    // LF put after an old one).
    m_buffer.trimReplacement(pos, n, text, m, true);
    if (n == 0 && m == 0)
        return;
    try {
        if (inOrder) {
            const int64_t index = m_edits.count();
            if (n == 0 && givenN > 0 && pos == given)
                m_givenAsReplacements.push_back(index);
            m_units.append(text, static_cast<size_t>(m));
            if (m_edits.append(pos, n, m)) {
                m_givenEnd = int64_t(given) + givenN;
                return;
            }
            m_units.resize(m_units.size() - static_cast<size_t>(m));
            if (!m_givenAsReplacements.empty() && m_givenAsReplacements.back() == index)
                m_givenAsReplacements.pop_back();
        }
        // Kept as given, so that its place among the others is the one it was given.
        m_loose.push_back(SpliceEdit{given, givenN, givenM});
        m_units.append(givenText, static_cast<size_t>(givenM));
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
        m_givenEnd += growth;
    } else {
        const int64_t size = m_buffer.size();
        m_changed = makeOneByOne() || m_changed;
        m_shift += m_buffer.size() - size;
        m_givenEnd += m_buffer.size() - size;
    }
    m_edits.clear();
    m_units.clear();
    m_loose.clear();
    m_givenAsReplacements.clear();
}

bool SpliceBatch::makeOneByOne()
{
    std::vector<SpliceEdit> edits;
    std::vector<size_t> order;
    // Whether each edit was given as an insertion: the list holds them trimmed.
    std::vector<uint8_t> insertion;
    try {
        edits.reserve(static_cast<size_t>(m_edits.count()) + m_loose.size());
        order.reserve(edits.capacity());
        insertion.reserve(edits.capacity());
    } catch (const std::bad_alloc &) {
        return false;
    }
    SpliceList::Reader edit(m_edits);
    SpliceEdit e;
    auto replacement = m_givenAsReplacements.cbegin();
    while (edit.next(e)) {
        const bool given = replacement != m_givenAsReplacements.cend() && *replacement == int64_t(edits.size());
        if (given)
            ++replacement;
        insertion.push_back(e.removed == 0 && !given);
        edits.push_back(e);
    }
    for (const SpliceEdit &d : m_loose)
        insertion.push_back(d.removed == 0);
    edits.insert(edits.end(), m_loose.begin(), m_loose.end());
    if (edits.empty())
        return false;
    std::vector<size_t> from(edits.size() + 1);
    for (size_t i = 0; i < edits.size(); ++i)
        from[i + 1] = from[i] + static_cast<size_t>(edits[i].added);
    // Every position is one of the text before the batch: edits that came out of order go to their places among
    // the others (an insertion before what else starts there), as if they had come in order.
    order.resize(edits.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (!m_loose.empty()) {
        std::stable_sort(order.begin(), order.end(), [&edits, &insertion](size_t a, size_t b) {
            const SpliceEdit &x = edits[a];
            const SpliceEdit &y = edits[b];
            return x.pos != y.pos ? x.pos < y.pos : insertion[a] && !insertion[b];
        });
    }
    int64_t growth = 0;
    int64_t removed = 0;
    for (const SpliceEdit &d : edits) {
        growth += std::max(0, d.added - d.removed);
        removed += d.removed;
    }
    bool changed = false;
    {
        EditBatch batch(m_buffer, 2 * int64_t(edits.size()), growth,
                        m_backward ? edits[order.back()].pos : edits[order.front()].pos, removed);
        // Front to back each edit moves those after it; back to front the positions stand.
        int64_t shift = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t i = order[m_backward ? order.size() - 1 - k : k];
            const SpliceEdit &d = edits[i];
            batch.replace(static_cast<int>(d.pos + shift), d.removed, m_units.data() + from[i], d.added);
            if (!m_backward)
                shift += int64_t(d.added) - d.removed;
        }
        changed = batch.changed();
    }
    return changed;
}
