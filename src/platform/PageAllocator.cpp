#include "PageAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<int> g_failAt{0};
std::atomic<int> g_count{0};

// Large blocks are mapped on their own, aligned to huge pages and marked for them: the text of a large file is
// then faulted in 2 MiB at a time instead of 4 KiB, which is most of what loading it costs.
constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t LargeBlock = std::size_t(8) << 20;

std::mutex &mappedMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_map<void *, std::size_t> &mapped()
{
    static std::unordered_map<void *, std::size_t> blocks;
    return blocks;
}

void *mapLarge(std::size_t bytes)
{
    const std::size_t size = (bytes + HugePage - 1) & ~(HugePage - 1);
    void *raw = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~(std::uintptr_t(HugePage) - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + size + HugePage;
    if (end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    void *block = reinterpret_cast<void *>(aligned);
#if defined(MADV_HUGEPAGE)
    madvise(block, size, MADV_HUGEPAGE);
#endif
    try {
        std::lock_guard<std::mutex> lock(mappedMutex());
        mapped().emplace(block, size);
    } catch (...) {
        munmap(block, size);
        return nullptr;
    }
    return block;
}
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
    if (bytes >= LargeBlock) {
        if (void *block = mapLarge(bytes))
            return block;
    }
    // calloc serves large requests from fresh zero pages without touching them.
    return std::calloc(1, bytes);
}

void PageAllocator::release(void *block)
{
    if (!block)
        return;
    std::size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(mappedMutex());
        auto it = mapped().find(block);
        if (it != mapped().end()) {
            size = it->second;
            mapped().erase(it);
        }
    }
    if (size) {
        munmap(block, size);
        return;
    }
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
