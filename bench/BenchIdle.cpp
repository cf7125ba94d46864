// tln-bench idle FILE: what the window costs while nothing happens. The main window opens FILE at 1270 x 770 with
// the keyboard in its view (the caret blinking), settles, and then only runs its event loop: the processor time of
// the process and of the GUI thread, the GUI thread's wake-ups and the view's paints, over --seconds (20).
// Run it offscreen or, with DISPLAY set, in a real X server, where the flushes to the server count too.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPaintEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include "BenchCommand.h"
#include "EditView.h"
#include "MainWindow.h"

namespace {

double seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Wake-ups of the calling thread: the times it gave the processor up to wait.
long wakeUps()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

class PaintCount : public QObject
{
public:
    int paints = 0;
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// The application's own quit would close the window.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int runIdle(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList positional;
    int secs = 20;
    bool ok = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            secs = args[++i].toInt(&ok);
        else
            positional << args[i];
    }
    if (!ok || secs < 1 || positional.size() != 1) {
        err << "usage: tln-bench idle FILE [--seconds N]\n";
        return 2;
    }
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    MainWindow w({QFileInfo(positional[0]).absoluteFilePath()}, &store);
    w.resize(1270, 770);
    w.show();
    w.activateWindow();
    EditView *view = w.currentEditView();
    if (!view) {
        err << "cannot open " << positional[0] << "\n";
        return 1;
    }
    // The first paints, the outline and the idle-time lexing of a fresh window are not what rest costs.
    runFor(1000);
    w.activateWindow();
    for (int i = 0; i < 50 && !w.isActiveWindow(); ++i)
        runFor(20);
    view->setFocus();
    runFor(2000);
    PaintCount paints;
    view->viewport()->installEventFilter(&paints);
    const auto measure = [&](const QString &what) {
        paints.paints = 0;
        paints.pixels = 0;
        const double process = seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double gui = seconds(CLOCK_THREAD_CPUTIME_ID);
        const long woken = wakeUps();
        QElapsedTimer wall;
        wall.start();
        runFor(secs * 1000);
        const double elapsed = wall.nsecsElapsed() / 1e9;
        out << QStringLiteral("at rest, %1 (%2 lines, 1270 x 770, %3), %4, %5 s: %6 % of a core (GUI thread %7 %), "
                              "%8 wake-ups/s of the GUI thread, %9 paints/s of the view of %10 pixels each\n")
                   .arg(QFileInfo(positional[0]).fileName())
                   .arg(view->lineCount())
                   .arg(QGuiApplication::platformName(), what)
                   .arg(secs)
                   .arg(100.0 * (seconds(CLOCK_PROCESS_CPUTIME_ID) - process) / elapsed, 0, 'f', 2)
                   .arg(100.0 * (seconds(CLOCK_THREAD_CPUTIME_ID) - gui) / elapsed, 0, 'f', 2)
                   .arg((wakeUps() - woken) / elapsed, 0, 'f', 1)
                   .arg(paints.paints / elapsed, 0, 'f', 1)
                   .arg(paints.paints ? paints.pixels / paints.paints : 0);
        out.flush();
    };
    measure(view->hasFocus() ? QStringLiteral("the view focused, its caret blinking")
                             : QStringLiteral("the view not focused (the window was not activated)"));
    // The keyboard elsewhere in the window: the caret stands still.
    w.findChild<QWidget *>(QStringLiteral("htmlView"))->setFocus();
    runFor(100);
    measure(QStringLiteral("the keyboard in the preview pane"));
    return 0;
}

BenchCommand idleCommand("idle", "idle FILE [--seconds N]", runIdle);

} // namespace
