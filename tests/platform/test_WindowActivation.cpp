// The keyboard request for a window of ours: on a platform without an X connection (the offscreen one answers the
// X11 interface all the same, with no connection behind it) nothing is asked of an X server.
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include "WindowActivation.h"

class TestWindowActivation : public QObject
{
    Q_OBJECT

private slots:
    // The second request comes when, a while after the first, no window has the keyboard: here because a box came
    // and went meanwhile. It must not reach for a connection that is not there.
    void noFocusAfterActivationOnAPlatformWithoutX();
};

void TestWindowActivation::noFocusAfterActivationOnAPlatformWithoutX()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowActivation::activate(&window);
    // Started after the activation and due later, so it comes after the second request whatever the load.
    bool pastSecondRequest = false;
    QTimer::singleShot(1000, &window, [&pastSecondRequest] { pastSecondRequest = true; });
    QTRY_COMPARE(QGuiApplication::focusWindow(), window.windowHandle());
    {
        QWidget box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTRY_COMPARE(QGuiApplication::focusWindow(), box.windowHandle());
    }
    QTRY_COMPARE(QGuiApplication::focusWindow(), static_cast<QWindow *>(nullptr));
    // Past the second request: the window is still there and nothing ended the process.
    QTRY_VERIFY(pastSecondRequest);
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestWindowActivation)
#include "test_WindowActivation.moc"
