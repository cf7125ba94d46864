#include "SearchScan.h"

#include <QElapsedTimer>
#include <algorithm>

#include "Buffer.h"
#include "TextSearch.h"

SearchScan::SearchScan(Buffer &buffer, TextSearch &search, int from, int wrapLast)
    : m_buffer(buffer)
    , m_search(search)
    , m_pos(std::max(from, 0))
    , m_last(static_cast<int>(buffer.size()))
    , m_wrapLast(wrapLast)
{
    if (!search.isValid())
        m_state = State::NotFound;
    m_search.beginBatch();
}

SearchScan::~SearchScan()
{
    m_search.endBatch();
}

void SearchScan::setChunkUnits(int literal, int regex)
{
    m_literalChunk = std::max(literal, 1);
    m_regexChunk = std::max(regex, 1);
}

SearchScan::State SearchScan::run(int64_t budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    while (step()) {
        if (budgetNs > 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    return m_state;
}

// One chunk; false once there is a result.
bool SearchScan::step()
{
    if (m_state != State::Running)
        return false;
    // A range that starts at its end is still searched once: an empty hit may lie there.
    if (m_pos > m_last || (m_pos == m_last && m_rangeSearched)) {
        if (m_wrapped || m_wrapLast < 0) {
            m_state = State::NotFound;
            return false;
        }
        m_wrapped = true;
        m_rangeSearched = false;
        m_pos = 0;
        m_last = std::min(m_wrapLast, static_cast<int>(m_buffer.size()));
        return true;
    }
    int end = 0;
    int bound = 0;
    if (m_search.isRegExp()) {
        // Expression hits never span lines, so a chunk that ends at a line start finds what one
        // search over the whole range would.
        const int64_t target = int64_t(m_pos) + m_regexChunk;
        end = m_last;
        if (target < m_last) {
            const int64_t next = m_buffer.lineStartPosition(m_buffer.positionToLine(target) + 1);
            end = static_cast<int>(std::clamp<int64_t>(next, int64_t(m_pos) + 1, m_last));
        }
        bound = end;
    } else {
        // Literal hits all have the pattern's length: one that starts in the chunk ends within
        // the pattern length after it, and an earlier start always ends earlier.
        end = static_cast<int>(std::min<int64_t>(m_last, int64_t(m_pos) + m_literalChunk));
        bound = static_cast<int>(std::min<int64_t>(m_last, int64_t(end) + m_search.patternLength() - 1));
    }
    const int h = m_search.findForward(m_buffer, m_pos, bound);
    m_rangeSearched = true;
    m_scanned += end - m_pos;
    if (h >= 0) {
        m_hit = h;
        m_matchLength = m_search.m_matchLength;
        m_state = State::Found;
        return false;
    }
    if (m_search.tooComplex()) {
        m_tooComplex = true;
        m_state = State::NotFound;
        return false;
    }
    m_pos = end;
    return true;
}
