#pragma once

#include <cstddef>

// Hands out zero-filled blocks for the text store and its tables and takes them back whole.
// Blocks are never resized in place: callers allocate a larger one, copy and release the old.
class PageAllocator
{
public:
    // A zero-filled block of at least bytes bytes, or nullptr when memory cannot be had.
    static void *allocate(std::size_t bytes);
    static void release(void *block);
    // Faults in the pages of [p, p + bytes), inside one block, as if written, without
    // changing them. False when the system cannot.
    static bool populate(void *p, std::size_t bytes);
    // Gives back the pages wholly inside [p, p + bytes) of a block that is being copied out and will be released:
    // the copy then never holds both blocks in memory at once. Their contents read as zero afterwards.
    static void discard(void *p, std::size_t bytes);

    // Test hook: the n-th allocation from now fails (n >= 1); 0 turns the hook off.
    // Counts allocations of every thread.
    static void failNthAllocation(int n);
    // Allocations made since the hook was last set (for tests that locate a failure point).
    static int allocationsSinceHook();
};
