#pragma once

#include <array>
#include <cstdint>

// Counts, for the calling thread, the entries of lists that grow with what is open or with a folder: the tabs that
// the window's own walks and look-ups look at, the tabs that the tab bar lays out or readies for a paint, and the
// folder entries read. A test tells by them whether the work of opening files grows with their number or with its
// square, and whether a turn of the event loop did a bounded amount of it; the opening of files in slices measures
// its slices with them.
class WalkCounter
{
public:
    enum Kind {
        Tabs,          // a tab looked at by the window (a page, its view, its place among the tabs)
        LaidOutTabs,   // a tab placed by a layout of the tab bar
        FolderEntries, // an entry of a folder read
        PaintedTabs,   // a tab whose whole look (its text elided) was made for a paint of the tab bar
        Kinds
    };

    static void add(Kind kind, int64_t n) { s_counts[kind] += n; }
    static int64_t count(Kind kind) { return s_counts[kind]; }
    static int64_t total()
    {
        int64_t sum = 0;
        for (int64_t n : s_counts)
            sum += n;
        return sum;
    }

private:
    static inline thread_local std::array<int64_t, Kinds> s_counts{};
};
