// The close marks of the main window's tabs, reached with the mouse as a user reaches them: a click on a tab's mark
// closes that tab (asking first about its changes), a press on a mark released elsewhere closes nothing and selects
// nothing, and a tab's text keeps clear of its mark.
#include <QtTest>

#include "AppTestUtil.h"
#include "ScriptedPrompter.h"
#include "TabBar.h"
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

    // Of many tabs a paint readies the look (the text elided) of those it shows or that are near, and of the current
    // one; the others are passed over by their place.
    void aPaintReadiesOnlyTheTabsItShows()
    {
        TabBar bar;
        const int n = 400;
        for (int i = 0; i < n; ++i)
            bar.addTab(QStringLiteral("a file named %1.txt").arg(i));
        bar.setCurrentIndex(n / 2);
        bar.resize(500, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Those within a bar's width of it too, as they may slide in while tabs are moved.
        const QRect near = bar.rect().adjusted(-bar.width(), 0, bar.width(), 0);
        int shown = 0;
        for (int i = 0; i < n; ++i)
            shown += bar.tabRect(i).intersects(near) ? 1 : 0;
        QVERIFY(shown > 0 && shown < n / 10);
        const qint64 before = WalkCounter::count(WalkCounter::PaintedTabs);
        bar.repaint();
        const qint64 readied = WalkCounter::count(WalkCounter::PaintedTabs) - before;
        // The current tab is readied twice more: for the bar's scroll area, and to be drawn over its neighbours.
        QVERIFY2(readied >= shown && readied <= shown + 2,
                 qPrintable(QStringLiteral("%1 readied, %2 shown").arg(readied).arg(shown)));
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestTabBar)
#include "test_TabBar.moc"
