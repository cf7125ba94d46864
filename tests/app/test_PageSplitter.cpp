// A tab's page keeps its size hints between layouts, and they follow what they are made of: a view added, a view's
// own hints changed while the page is shown or while it is hidden, a view hidden, the orientation turned.
#include <QtTest>

#include "PageSplitter.h"

namespace {
// A view whose hints the test sets, and which counts how often it is asked for them.
class HintedWidget : public QWidget
{
public:
    QSize hint{100, 50};
    mutable int asked = 0;

    void setHint(QSize size)
    {
        hint = size;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        ++asked;
        return hint;
    }
    QSize minimumSizeHint() const override
    {
        ++asked;
        return hint / 2;
    }
};
} // namespace

class TestPageSplitter : public QObject
{
    Q_OBJECT

private slots:
    // The window tells its pages from other widgets by the class name.
    void isToldAsASplitter()
    {
        PageSplitter page;
        QCOMPARE(QByteArray(page.metaObject()->className()), QByteArray("QSplitter"));
        QVERIFY(qobject_cast<QSplitter *>(&page));
    }

    void hintsAreWorkedOutOnceUntilSomethingChanges()
    {
        PageSplitter page;
        auto *view = new HintedWidget;
        page.addWidget(view);
        QCOMPARE(page.sizeHint(), QSize(100, 50));
        QCOMPARE(page.minimumSizeHint(), QSize(50, 25));
        const int asked = view->asked;
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(page.sizeHint(), QSize(100, 50));
            QCOMPARE(page.minimumSizeHint(), QSize(50, 25));
        }
        QCOMPARE(view->asked, asked);
    }

    void hintsFollowTheViews()
    {
        QWidget window;
        auto *page = new PageSplitter(&window);
        auto *first = new HintedWidget;
        page->addWidget(first);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(page->sizeHint(), QSize(100, 50));

        // A second view side by side; the handle between them counts in the minimum.
        auto *second = new HintedWidget;
        page->addWidget(second);
        QTRY_COMPARE(page->sizeHint(), QSize(200, 50));
        QVERIFY(page->minimumSizeHint().width() > 100);

        // A view's own hint changes while the page is shown.
        first->setHint(QSize(300, 80));
        QTRY_COMPARE(page->sizeHint(), QSize(400, 80));

        // The orientation turned.
        page->setOrientation(Qt::Vertical);
        QTRY_COMPARE(page->sizeHint(), QSize(300, 130));

        // A view hidden.
        second->hide();
        QTRY_COMPARE(page->sizeHint(), QSize(300, 80));

        // A hint that changes while the page is hidden, as the pages behind the current tab are.
        page->hide();
        first->setHint(QSize(500, 90));
        QCoreApplication::processEvents();
        page->show();
        QTRY_COMPARE(page->sizeHint(), QSize(500, 90));
        QCOMPARE(page->minimumSizeHint(), QSize(250, 45));
    }
};

QTEST_MAIN(TestPageSplitter)
#include "test_PageSplitter.moc"
