// The view's tick at rest: a tick that changes nothing paints nothing, and a caret toggle repaints only the caret.
#include <QPaintEvent>
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

namespace {

// Every paint event of the watched widgets, with its region.
class PaintLog : public QObject
{
public:
    // One paint event: the object it went to and the region it asked to be painted.
    struct Entry
    {
        QObject *widget;
        QRegion region;
    };
    std::vector<Entry> entries;

    void watch(QWidget *w) { w->installEventFilter(this); }
    int count(QObject *w) const
    {
        return int(std::count_if(entries.begin(), entries.end(), [w](const Entry &e) { return e.widget == w; }));
    }
    QRegion region(QObject *w) const
    {
        QRegion r;
        for (const Entry &e : entries)
            if (e.widget == w)
                r += e.region;
        return r;
    }

protected:
    // The event always passes on (false), so logging never stops a widget from painting.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            entries.push_back({watched, static_cast<QPaintEvent *>(e)->region()});
        return false;
    }
};

// Runs three rounds of the event loop so that repaints queued during one round are delivered
// before the log is read.
void flush()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The caret blinks only with the focus, as timerSleepsAtRest shows, so tests that watch the caret
// wait until the window is active.
void focus(Fixture &f)
{
    f.view->activateWindow();
    f.view->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(f.view));
    QVERIFY(f.view->hasFocus());
}

// Calls the timer slot directly n times instead of waiting for the real timer, then lets the
// repaints through.
void tick(EditView *v, int n)
{
    for (int i = 0; i < n; ++i)
        v->onTimer();
    flush();
}

} // namespace

class TestEditViewTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickThatChangesNothingPaintsNothing_data();
    void tickThatChangesNothingPaintsNothing();
    void caretToggleRepaintsTheCaretOnly_data();
    void caretToggleRepaintsTheCaretOnly();
    void timerSleepsAtRest_data();
    void timerSleepsAtRest();
};

void TestEditViewTimer::tickThatChangesNothingPaintsNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("untouched") << "rest";
    QTest::newRow("mouse still over the fold column") << "hover";
    QTest::newRow("button held still inside the text") << "press";
}

void TestEditViewTimer::tickThatChangesNothingPaintsNothing()
{
    QFETCH(QString, setup);
    Fixture f(QStringLiteral("int f() {\n    return 1;\n}\nint g;\n"));
    EditView *v = f.view;
    focus(f);
    if (setup == QLatin1String("hover")) {
        QWidget *area = v->lineNumberArea();
        const QPoint at(area->width() - 2, f.lineTop(0) + v->lineHeight() / 2);
        QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
    } else if (setup == QLatin1String("press")) {
        QTest::mousePress(v->viewport(), Qt::LeftButton, {}, QPoint(5, f.lineTop(1) + v->lineHeight() / 2));
    }
    // The first tick may show what the set-up changed (the hover range); after that nothing changes.
    tick(v, 1);
    // Restarting the caret sets its blink back to the start. The 20 ticks that follow stay short
    // of the 26 a toggle takes, as caretToggleRepaintsTheCaretOnly shows.
    v->restartCaret();
    flush();
    PaintLog log;
    log.watch(v);
    log.watch(v->viewport());
    log.watch(v->lineNumberArea());
    tick(v, 20);
    // No widget of the view painted at all in twenty ticks.
    QCOMPARE(log.entries.size(), size_t(0));
    if (setup == QLatin1String("press"))
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, QPoint(5, f.lineTop(1) + v->lineHeight() / 2));
}

void TestEditViewTimer::caretToggleRepaintsTheCaretOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("lineCursor");
    QTest::newRow("bar inside a word") << "int value = 1;\nnext\n" << 6 << int(ViewHost::ViInsert) << false;
    // Position 11 is the end of "int a;\nlast", the place just before the end-of-text mark.
    QTest::newRow("bar before [EOF]") << "int a;\nlast" << 11 << int(ViewHost::ViInsert) << false;
    // Position 7 is the end of "int a;\n", on the empty line after the last break.
    QTest::newRow("bar on the empty last line") << "int a;\n" << 7 << int(ViewHost::ViInsert) << true;
    QTest::newRow("block on a keyword") << "return x;\n" << 0 << int(ViewHost::ViReplace) << true;
    QTest::newRow("half block in a comment") << "a; // note\n" << 6 << int(ViewHost::ViCommand) << false;
    QTest::newRow("bar in a selection") << "select me\n" << 4 << int(ViewHost::ViInsert) << false;
}

// The toggle's paint covers the caret's cell and nothing else, and what it draws there is what a whole paint draws.
void TestEditViewTimer::caretToggleRepaintsTheCaretOnly()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, mode);
    QFETCH(bool, lineCursor);
    Fixture f(text);
    EditView *v = f.view;
    f.host.setViMode(mode);
    f.ts->setFlag(F::LineCursor, lineCursor);
    // Only for the selection row: the anchor goes to 0 first, so the move to 4 selects "sele".
    if (QTest::currentDataTag() == QByteArray("bar in a selection"))
        v->textCursor()->setPosition(0);
    v->textCursor()->setPosition(pos, QTest::currentDataTag() == QByteArray("bar in a selection"));
    focus(f);
    v->restartCaret();
    v->updateView();
    flush();
    // The caret is on after the restart, so this whole paint is the caret-on picture.
    const QImage on = f.paint();
    PaintLog log;
    log.watch(v);
    log.watch(v->viewport());
    log.watch(v->lineNumberArea());
    // 26 ticks after the restart turn the caret off, with one repaint of the viewport and none of
    // the line-number area.
    tick(v, 26);
    QVERIFY(!v->isCaretOn());
    QCOMPARE(log.count(v->lineNumberArea()), 0);
    QCOMPARE(log.count(v->viewport()), 1);
    const QRect cell = log.region(v->viewport()).boundingRect();
    const int lh = v->lineHeight();
    // The repainted region is at most one line high and two W advances wide.
    QVERIFY2(cell.height() <= lh && cell.width() <= 2 * f.adv(QStringLiteral("W")),
             qPrintable(QStringLiteral("%1x%2").arg(cell.width()).arg(cell.height())));
    // The region must touch the row of the caret's view line.
    QVERIFY(cell.intersects(QRect(0, v->viewLineToY(v->textCursor()->viewLine()), v->viewport()->width(), lh)));
    // The cell drawn over the last whole paint gives what a whole paint gives now.
    QImage partial = on;
    // Painting only the logged region over the caret-on picture must give the same pixels as a
    // whole paint with the caret off.
    v->paintTo(&partial, log.region(v->viewport()));
    const QImage off = f.paint();
    QVERIFY(off != on);
    QCOMPARE(partial, off);
    // And back.
    log.entries.clear();
    // Another 26 ticks turn the caret back on with a single viewport repaint.
    tick(v, 26);
    QVERIFY(v->isCaretOn());
    QCOMPARE(log.count(v->viewport()), 1);
    QCOMPARE(log.count(v->lineNumberArea()), 0);
    partial = off;
    v->paintTo(&partial, log.region(v->viewport()));
    QCOMPARE(partial, on);
}

void TestEditViewTimer::timerSleepsAtRest_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("expected");
    QTest::newRow("focused, at rest") << "rest" << true << "blink";
    QTest::newRow("without the focus") << "rest" << false << "stopped";
    QTest::newRow("characters flying") << "particles" << true << "tick";
    QTest::newRow("characters flying, no focus") << "particles" << false << "tick";
    QTest::newRow("button held") << "press" << true << "tick";
}

// At rest the view's timer wakes only to blink the caret, and not at all without the focus; it ticks every 20 ms
// only while something moves.
void TestEditViewTimer::timerSleepsAtRest()
{
    QFETCH(QString, setup);
    QFETCH(bool, focused);
    QFETCH(QString, expected);
    Fixture f(QStringLiteral("abc def\nghi\n"));
    EditView *v = f.view;
    if (focused)
        focus(f);
    else
        v->clearFocus();
    if (setup == QLatin1String("particles")) {
        v->textCursor()->setPosition(0);
        // Selecting "abc" before spawnDeletedChars gives it characters that keep moving while the
        // test runs.
        v->textCursor()->setPosition(3, true);
        v->spawnDeletedChars();
    } else if (setup == QLatin1String("press")) {
        QTest::mousePress(v->viewport(), Qt::LeftButton, {}, QPoint(5, f.lineTop(1) + v->lineHeight() / 2));
    }
    v->restartCaret();
    // Right after a restart the timer runs at its 20 ms tick.
    QCOMPARE(v->timerInterval(), 20);
    tick(v, 2);
    // Read after two ticks, once the timer has had the chance to leave the 20 ms tick when nothing
    // moves.
    const int interval = v->timerInterval();
    if (expected == QLatin1String("blink")) {
        // The ticks left until the caret toggles, in one wait.
        QVERIFY2(interval >= 20 * 23, qPrintable(QString::number(interval)));
    } else if (expected == QLatin1String("stopped")) {
        // Without the focus and with nothing moving the timer is stopped, shown as an interval of
        // 0.
        QCOMPARE(interval, 0);
    } else {
        // Moving characters or a held button keep the 20 ms tick, with or without the focus.
        QCOMPARE(interval, 20);
    }
    if (setup == QLatin1String("press"))
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, QPoint(5, f.lineTop(1) + v->lineHeight() / 2));
}

QTEST_MAIN(TestEditViewTimer)
#include "test_EditViewTimer.moc"
