// The main window's tabs, reached with the mouse and the wheel as a user reaches them: a click on a tab's mark closes
// that tab (asking first about its changes), a press on a mark released elsewhere closes nothing and selects
// nothing, a tab's text keeps clear of its mark, a dragged tab takes its page along, arrows scroll tabs wider than
// the bar; and thousands of tabs are placed and drawn at the cost of those added and shown.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include "AppTestUtil.h"
#include "ScriptedPrompter.h"
#include "TabBar.h"
#include "TabWidget.h"
#include "WalkCounter.h"

using AppTest::Fixture;

class TestTabBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void aClickOnAMarkClosesItsTab()
    {
        ScriptedPrompter prompter;
        Fixture f;
        const QStringList files{f.write(QStringLiteral("a.txt"), "a\n"), f.write(QStringLiteral("b.txt"), "b\n"),
                                f.write(QStringLiteral("c.txt"), "c\n")};
        MainWindow &w = f.makeShown(files);
        auto *bar = qobject_cast<TabBar *>(w.tabWidget()->tabBar());
        QVERIFY(bar);
        QCOMPARE(w.tabWidget()->currentIndex(), 2);

        // Pressed on b's mark and let go over a: nothing closes, and b is not selected by its mark.
        QTest::mousePress(bar, Qt::LeftButton, {}, bar->closeRect(1).center());
        QTest::mouseMove(bar, bar->tabRect(0).center());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(f.tabTexts(), (QStringList{"a.txt", "b.txt", "c.txt"}));
        QCOMPARE(w.tabWidget()->currentIndex(), 2);

        // A click on b's mark closes b; c stays the current tab.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->closeRect(1).center());
        QCOMPARE(f.tabTexts(), (QStringList{"a.txt", "c.txt"}));
        QCOMPARE(w.currentEditView()->fullPath(), files[2]);

        // A changed text is asked about first; Cancel keeps its tab.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(w.tabWidget()->currentIndex(), 0);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("changed "));
        prompter.answer(Prompter::Cancel);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->closeRect(0).center());
        QCOMPARE(f.tabTexts(), (QStringList{"a.txt *", "c.txt"}));
        QCOMPARE(prompter.texts().size(), 1);
        QVERIFY(prompter.texts().first().contains(QStringLiteral("has been modified")));
        prompter.answer(Prompter::Discard);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->closeRect(0).center());
        QCOMPARE(f.tabTexts(), QStringList{"c.txt"});
    }

    // Each tab is wide enough for its text and its mark side by side, however long or short its name, and the
    // mark lies within the tab.
    void textKeepsClearOfTheMark()
    {
        Fixture f;
        const QStringList files{f.write(QStringLiteral("x"), "x\n"),
                                f.write(QStringLiteral("a rather long file name to see the mark beside.txt"), "y\n"),
                                f.write(QStringLiteral("日本語の名前.txt"), "z\n")};
        MainWindow &w = f.makeShown(files);
        w.resize(2000, w.height());
        auto *bar = qobject_cast<TabBar *>(w.tabWidget()->tabBar());
        QVERIFY(bar);
        QTRY_VERIFY(bar->tabRect(2).right() < bar->width());
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            const QRect mark = bar->closeRect(i);
            QVERIFY2(tab.contains(mark), qPrintable(bar->tabText(i)));
            QVERIFY2(mark.left() - tab.left() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)),
                     qPrintable(bar->tabText(i)));
        }
    }

    // Of many tabs a paint draws those it shows and no others.
    void aPaintDrawsOnlyTheTabsItShows()
    {
        TabBar bar;
        const int n = 400;
        for (int i = 0; i < n; ++i)
            bar.addTab(QStringLiteral("a file named %1.txt").arg(i));
        bar.setCurrentIndex(n / 2);
        bar.resize(500, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        int shown = 0;
        for (int i = 0; i < n; ++i)
            shown += bar.tabRect(i).intersects(bar.rect()) ? 1 : 0;
        QVERIFY(shown > 0 && shown < n / 10);
        QVERIFY(bar.tabRect(n / 2).intersects(bar.rect()));
        const qint64 before = WalkCounter::count(WalkCounter::PaintedTabs);
        bar.repaint();
        const qint64 drawn = WalkCounter::count(WalkCounter::PaintedTabs) - before;
        // Those under the scroll arrows at most are left out.
        QVERIFY2(drawn <= shown && drawn >= shown - 2,
                 qPrintable(QStringLiteral("%1 drawn, %2 shown").arg(drawn).arg(shown)));
    }

    // A tab added at the end is placed alone, on a bar that is shown and has to show the newest tab: thousands of
    // tabs are placed about once each, not once for every tab added after them.
    void tabsAddedAtTheEndArePlacedOnce()
    {
        TabWidget tabs;
        tabs.resize(600, 300);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        const int n = 3000;
        const qint64 before = WalkCounter::count(WalkCounter::LaidOutTabs);
        for (int i = 0; i < n; ++i) {
            tabs.addTab(new QWidget, QStringLiteral("file %1.txt").arg(i));
            tabs.setCurrentIndex(i);
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const qint64 placed = WalkCounter::count(WalkCounter::LaidOutTabs) - before;
        QVERIFY2(placed <= 2 * n, qPrintable(QString::number(placed)));
        // The newest is current, shown, and in sight beside the arrows.
        QCOMPARE(tabs.currentIndex(), n - 1);
        QVERIFY(tabs.currentWidget()->isVisible());
        const QRect last = tabs.tabBar()->tabRect(n - 1);
        QVERIFY(last.left() >= 0 && last.right() < tabs.tabBar()->width());
    }

    // Dragged with the mouse, a tab takes its page along: each tab still shows its own file, and the tab dragged
    // stays the current one.
    void aDraggedTabTakesItsPage()
    {
        Fixture f;
        const QStringList files{f.write(QStringLiteral("a.txt"), "a\n"), f.write(QStringLiteral("b.txt"), "b\n"),
                                f.write(QStringLiteral("c.txt"), "c\n")};
        MainWindow &w = f.makeShown(files);
        w.resize(1200, w.height());
        auto *bar = w.tabWidget()->tabBar();
        QTRY_VERIFY(bar->tabRect(2).right() < bar->width());
        QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(w.tabWidget()->currentIndex(), 0);
        // In steps, as a hand moves it, to beyond the last tab's middle.
        const QPoint from = bar->tabRect(0).center();
        const QPoint to(bar->tabRect(2).right() - 2, from.y());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(bar, from + (to - from) * step / 10);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QCOMPARE(f.tabTexts(), (QStringList{"b.txt", "c.txt", "a.txt"}));
        QCOMPARE(w.tabWidget()->currentIndex(), 2);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QFileInfo(f.view(i)->fullPath()).fileName(), f.tabTexts().at(i));
        QCOMPARE(w.currentEditView()->fullPath(), files[0]);
        QVERIFY(f.view(2)->isVisible());
        QVERIFY(!f.view(0)->isVisible());
    }

    // Tabs wider than the bar scroll: arrows come, the current tab is in sight, the left arrow brings the tabs
    // before it in whole, and an arrow that can go no further is off.
    void arrowsBringHiddenTabsIn()
    {
        TabWidget tabs;
        for (int i = 0; i < 40; ++i)
            tabs.addTab(new QWidget, QStringLiteral("tab %1").arg(i));
        tabs.setCurrentIndex(39);
        tabs.resize(400, 200);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        TabBar *bar = tabs.tabBar();
        auto *back = bar->findChildren<QToolButton *>().value(0);
        auto *on = bar->findChildren<QToolButton *>().value(1);
        QVERIFY(back && on && back->isVisible() && on->isVisible());
        QVERIFY(bar->tabRect(39).right() <= back->x());
        QVERIFY(!on->isEnabled());
        QVERIFY(back->isEnabled());
        int clicks = 0;
        while (back->isEnabled() && clicks < 100) {
            const int firstShown = bar->tabAt(QPoint(1, bar->height() / 2));
            QTest::mouseClick(back, Qt::LeftButton);
            ++clicks;
            // Each click brings in at least one more tab at the left, whole.
            const int now = bar->tabAt(QPoint(1, bar->height() / 2));
            QVERIFY2(now < firstShown || bar->tabRect(now).left() == 0, qPrintable(QString::number(now)));
        }
        QVERIFY(clicks > 1 && clicks < 40);
        QCOMPARE(bar->tabRect(0).left(), 0);
        QVERIFY(on->isEnabled());
        // A click on a tab makes it current; the current one is still drawn where it is.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(tabs.currentIndex(), 1);
    }

    // A page deleted takes its tab; the current one's going shows the next, or the one before at the end; a tab taken
    // out before the current one tells the current tab's new place.
    void deletedPagesTakeTheirTabs()
    {
        TabWidget tabs;
        QList<QWidget *> pages;
        for (int i = 0; i < 4; ++i) {
            pages << new QWidget;
            tabs.addTab(pages.last(), QStringLiteral("p%1").arg(i));
        }
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QSignalSpy changed(&tabs, &TabWidget::currentChanged);
        tabs.setCurrentIndex(1);
        QCOMPARE(changed.count(), 1);
        delete pages[1];
        QCOMPARE(tabs.count(), 3);
        QCOMPARE(tabs.tabText(1), QStringLiteral("p2"));
        QCOMPARE(tabs.currentWidget(), pages[2]);
        QVERIFY(pages[2]->isVisible());
        QCOMPARE(changed.last().at(0).toInt(), 1);
        tabs.removeTab(0);
        QCOMPARE(changed.last().at(0).toInt(), 0);
        QCOMPARE(tabs.currentWidget(), pages[2]);
        QVERIFY(!pages[0]->isVisible());
        delete pages[0];
        tabs.setCurrentIndex(1);
        delete pages[3];
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.currentWidget(), pages[2]);
        QVERIFY(pages[2]->isVisible());
        delete pages[2];
        QCOMPARE(tabs.count(), 0);
        QCOMPARE(changed.last().at(0).toInt(), -1);
        // With no tab the arrow keys choose none; they go on to the window.
        QTest::keyClick(tabs.tabBar(), Qt::Key_Left);
        QTest::keyClick(tabs.tabBar(), Qt::Key_Right);
        QCOMPARE(tabs.currentIndex(), -1);
    }

    // The focus goes along to the page shown when it was on the page hidden: to the widget of the new page that had
    // it last, else to the first of that page's widgets that takes it.
    void theFocusGoesToThePageShown()
    {
        TabWidget tabs;
        QList<QLineEdit *> edits;
        for (int i = 0; i < 3; ++i) {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            auto *label = new QLabel(QStringLiteral("page %1").arg(i));
            layout->addWidget(label);
            edits << new QLineEdit;
            layout->addWidget(edits.last());
            tabs.addTab(page, QStringLiteral("t%1").arg(i));
        }
        tabs.show();
        tabs.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&tabs));
        edits[0]->setFocus();
        QTRY_VERIFY(edits[0]->hasFocus());
        tabs.setCurrentIndex(2);
        QTRY_VERIFY(edits[2]->hasFocus());
        tabs.setCurrentIndex(1);
        QTRY_VERIFY(edits[1]->hasFocus());
        tabs.setCurrentIndex(2);
        QTRY_VERIFY(edits[2]->hasFocus());
        // Not on a page: the focus stays where it is.
        tabs.tabBar()->setFocus();
        QTRY_VERIFY(tabs.tabBar()->hasFocus());
        tabs.setCurrentIndex(0);
        QVERIFY(tabs.tabBar()->hasFocus());
    }

    // A notch of the wheel over the bar chooses the tab before or after the current one.
    void theWheelChoosesANeighbour()
    {
        TabWidget tabs;
        for (int i = 0; i < 3; ++i)
            tabs.addTab(new QWidget, QStringLiteral("t%1").arg(i));
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        TabBar *bar = tabs.tabBar();
        const QPointF at = bar->tabRect(0).center();
        auto turn = [&](int delta) {
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
        };
        turn(-120);
        QCOMPARE(tabs.currentIndex(), 1);
        turn(-60);
        QCOMPARE(tabs.currentIndex(), 1);
        turn(-60);
        QCOMPARE(tabs.currentIndex(), 2);
        turn(-120);
        QCOMPARE(tabs.currentIndex(), 2);
        turn(240);
        QCOMPARE(tabs.currentIndex(), 0);
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestTabBar)
#include "test_TabBar.moc"
