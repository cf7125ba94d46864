#include <QtTest>

#include "PageAllocator.h"

class TestPageAllocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { PageAllocator::failNthAllocation(0); }

    void blocksAreZeroed()
    {
        for (std::size_t bytes : {std::size_t(1), std::size_t(4096), std::size_t(1) << 20}) {
            auto *p = static_cast<unsigned char *>(PageAllocator::allocate(bytes));
            QVERIFY(p);
            for (std::size_t i = 0; i < bytes; i += 97)
                QCOMPARE(p[i], 0);
            QCOMPARE(p[bytes - 1], 0);
            PageAllocator::release(p);
        }
        PageAllocator::release(nullptr);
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
        for (int i = 1; i <= n + 2; ++i)
            got.append(PageAllocator::allocate(16));
        for (int i = 1; i <= n + 2; ++i)
            QCOMPARE(got[i - 1] == nullptr, i == n);
        QCOMPARE(PageAllocator::allocationsSinceHook(), n + 2);
        for (void *p : got)
            PageAllocator::release(p);
    }

    void hookOffAgainAfterZero()
    {
        PageAllocator::failNthAllocation(1);
        PageAllocator::failNthAllocation(0);
        void *p = PageAllocator::allocate(8);
        QVERIFY(p);
        PageAllocator::release(p);
        QCOMPARE(PageAllocator::allocationsSinceHook(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPageAllocator)
#include "test_PageAllocator.moc"
