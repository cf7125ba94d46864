#include "PageAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<int> g_failAt{0};
std::atomic<int> g_count{0};
}

void *PageAllocator::allocate(std::size_t bytes)
{
    int n = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
    int failAt = g_failAt.load(std::memory_order_relaxed);
    if (failAt > 0 && n == failAt) {
        g_failAt.store(0, std::memory_order_relaxed);
        return nullptr;
    }
    if (bytes == 0)
        bytes = 1;
    // calloc serves large requests from fresh zero pages without touching them.
    return std::calloc(1, bytes);
}

void PageAllocator::release(void *block)
{
    std::free(block);
}

bool PageAllocator::populate(void *p, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    if (bytes == 0)
        return true;
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The pages holding the range belong to the block's mapping as a whole.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
    return madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)p;
    (void)bytes;
    return false;
#endif
}

void PageAllocator::discard(void *p, std::size_t bytes)
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only pages that lie wholly inside the range: the ones at its edges may hold other data.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    if (p && last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

void PageAllocator::failNthAllocation(int n)
{
    g_count.store(0, std::memory_order_relaxed);
    g_failAt.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int PageAllocator::allocationsSinceHook()
{
    return g_count.load(std::memory_order_relaxed);
}
