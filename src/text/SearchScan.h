#pragma once

#include <cstdint>

class Buffer;
class TextSearch;

// The forward search a view runs for the find string: from a start to the end of the text and,
// with wrap-around, once more from position 0 for hits that end at or before wrapLast. It runs to
// its result at once or a slice at a time, so that a scan of a huge text can leave the event
// loop running between slices; each slice searches whole chunks, and a chunk boundary never
// changes which hit is found.
class SearchScan
{
public:
    enum class State { Running, Found, NotFound };

    // search must already be set up; it is read, never set up again. wrapLast < 0: no wrap-around.
    // Its chunks share one step budget, as one search over the range would have.
    SearchScan(Buffer &buffer, TextSearch &search, int from, int wrapLast);
    ~SearchScan();
    SearchScan(const SearchScan &) = delete;
    SearchScan &operator=(const SearchScan &) = delete;

    // Units per chunk for literals and for expressions (expressions end theirs at a line start). Smaller chunks
    // only make more calls; tests use them to put chunk boundaries anywhere.
    static constexpr int LiteralChunk = 1 << 20;
    static constexpr int RegexChunk = 1 << 17;
    void setChunkUnits(int literal, int regex);

    // Searches chunks until a result or until budgetNs have passed (0 or less: to the end).
    State run(int64_t budgetNs = 0);

    State state() const { return m_state; }
    int hit() const { return m_hit; }
    int matchLength() const { return m_matchLength; }
    // The expression was given up as too complex (the result is then NotFound).
    bool tooComplex() const { return m_tooComplex; }
    // Units searched so far, over both ranges.
    int64_t scanned() const { return m_scanned; }

private:
    bool step();

    Buffer &m_buffer;
    TextSearch &m_search;
    int m_pos = 0;
    int m_last = 0;
    int m_wrapLast = -1;
    bool m_wrapped = false;
    bool m_rangeSearched = false;
    State m_state = State::Running;
    int m_hit = -1;
    int m_matchLength = 0;
    bool m_tooComplex = false;
    int64_t m_scanned = 0;
    int m_literalChunk = LiteralChunk;
    int m_regexChunk = RegexChunk;
};
