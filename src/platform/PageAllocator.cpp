#include "PageAllocator.h"

#include <atomic>
#include <cstdlib>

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

void PageAllocator::failNthAllocation(int n)
{
    g_count.store(0, std::memory_order_relaxed);
    g_failAt.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int PageAllocator::allocationsSinceHook()
{
    return g_count.load(std::memory_order_relaxed);
}
