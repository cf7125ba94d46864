/*
 * Checks that PageAllocator hands out zeroed blocks, that large blocks keep their own contents
 * while several are live, and that its failure hook fails exactly one chosen allocation. The hook
 * and its counter are shared state across test functions: failNthAllocation(n) arms the hook and
 * restarts the count read by allocationsSinceHook(), and 0 disarms it.
 */
#include <QtTest>

#include <cstring>
#include <vector>

#include "PageAllocator.h"

class TestPageAllocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, so a hook armed in one test never fails an allocation in the
    // next.
    void cleanup() { PageAllocator::failNthAllocation(0); }

    void blocksAreZeroed()
    {
        // The last two are large blocks, mapped on their own.
        for (std::size_t bytes : {std::size_t(1), std::size_t(4096), std::size_t(1) << 20, (std::size_t(8) << 20) + 3,
                                  std::size_t(40) << 20}) {
            auto *p = static_cast<unsigned char *>(PageAllocator::allocate(bytes));
            QVERIFY(p);
            // A stride of 97 samples every page without reading each byte; it rarely lands on the
            // last byte, so that one is checked apart. For 4096 bytes the last sample is 4074.
            for (std::size_t i = 0; i < bytes; i += 97)
                QCOMPARE(p[i], 0);
            QCOMPARE(p[bytes - 1], 0);
            PageAllocator::release(p);
        }
        // Releasing null is part of the contract and must do nothing.
        PageAllocator::release(nullptr);
    }

    // Large blocks are written whole and taken back, many times over: nothing is kept or mixed up.
    void largeBlocksComeAndGo()
    {
        std::vector<unsigned char *> blocks;
        for (int i = 0; i < 6; ++i) {
            // Sizes step by 4099 bytes, so from the second block on none is a whole number of
            // 4096-byte pages.
            const std::size_t bytes = (std::size_t(9) << 20) + std::size_t(i) * 4099;
            auto *p = static_cast<unsigned char *>(PageAllocator::allocate(bytes));
            QVERIFY(p);
            // Each block gets its own fill value i+1, so two blocks sharing memory would show the
            // wrong value below.
            std::memset(p, i + 1, bytes);
            blocks.push_back(p);
        }
        for (int i = 0; i < 6; ++i)
            QCOMPARE(blocks[i][(std::size_t(9) << 20) - 1], static_cast<unsigned char>(i + 1));
        for (unsigned char *p : blocks)
            PageAllocator::release(p);
    }

    void hookFailsExactlyTheNthAllocation_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("first") << 1;
        QTest::newRow("third") << 3;
    }

    void hookFailsExactlyTheNthAllocation()
    {
        QFETCH(int, n);
        PageAllocator::failNthAllocation(n);
        QList<void *> got;
        // Two allocations follow the failing one, to show the hook fails once and then lets
        // allocations through again.
        for (int i = 1; i <= n + 2; ++i)
            got.append(PageAllocator::allocate(16));
        for (int i = 1; i <= n + 2; ++i)
            QCOMPARE(got[i - 1] == nullptr, i == n);
        // The failed allocation is counted too.
        QCOMPARE(PageAllocator::allocationsSinceHook(), n + 2);
        for (void *p : got)
            PageAllocator::release(p);
    }

    void hookOffAgainAfterZero()
    {
        PageAllocator::failNthAllocation(1);
        // Arming with 1 and then setting 0 leaves nothing pending and restarts the count, so the
        // allocation below succeeds and counts as 1.
        PageAllocator::failNthAllocation(0);
        void *p = PageAllocator::allocate(8);
        QVERIFY(p);
        PageAllocator::release(p);
        QCOMPARE(PageAllocator::allocationsSinceHook(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPageAllocator)
#include "test_PageAllocator.moc"
