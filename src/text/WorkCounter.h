#pragma once

#include <atomic>
#include <cstdint>

// Counts the text units that the scanners behind keys, paints and timer ticks read (tokenizers, the width
// count, pair searches), so that a test can tell whether that work grows with the length of a line; and the
// bytes a Shift_JIS or EUC-JP load walks, so that one can tell they are walked once.
class WorkCounter
{
public:
    static void add(int64_t units) { s_units.fetch_add(units, std::memory_order_relaxed); }
    static int64_t units() { return s_units.load(std::memory_order_relaxed); }
    static void reset() { s_units.store(0, std::memory_order_relaxed); }

    // Adds what pos moved on by while it lives.
    template <class T>
    struct Guard
    {
        const T &pos;
        T from;
        explicit Guard(const T &p)
            : pos(p)
            , from(p)
        {
        }
        ~Guard()
        {
            if (pos > from)
                add(int64_t(pos - from));
        }
    };

private:
    static inline std::atomic<int64_t> s_units{0};
};
