// tln-bench grep and grepgui: the grep engine on a folder tree, printing what the output pane would get; and a grep
// in the real main window, results streamed into a grep tab, with the time to the first hit, the largest gap of the
// GUI event loop while they come, and how soon Terminate is answered.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include "BenchCommand.h"
#include "DialogRunner.h"
#include "EditView.h"
#include "GrepDlg.h"
#include "GrepEngine.h"
#include "GreppingDlg.h"
#include "MainWindow.h"

namespace {

struct GrepArgs
{
    QString dir;
    QString pattern;
    QString ext = QStringLiteral("*.*");
    GrepEngine::Options options;
    int terminateAfter = -1;
};

// DIR PATTERN [--ext LIST] [--regex] [--ignore-case] [--word], and for the window [--terminate-after MS].
bool parseGrepArgs(const QStringList &args, bool window, GrepArgs &g)
{
    g.options.ignoreCase = false;
    g.options.grepSubDir = true;
    QStringList positional;
    bool ok = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--ext") && i + 1 < args.size())
            g.ext = args[++i];
        else if (a == QLatin1String("--regex"))
            g.options.regExp = true;
        else if (a == QLatin1String("--ignore-case"))
            g.options.ignoreCase = true;
        else if (a == QLatin1String("--word"))
            g.options.wholeWordOnly = true;
        else if (window && a == QLatin1String("--terminate-after") && i + 1 < args.size())
            g.terminateAfter = args[++i].toInt(&ok);
        else if (a.startsWith(QLatin1String("--")))
            ok = false;
        else
            positional << a;
    }
    if (!ok || positional.size() != 2)
        return false;
    g.dir = GrepEngine::absoluteDir(positional[0]);
    g.pattern = positional[1];
    return true;
}

const char grepUsage[] = "grep DIR PATTERN [--ext LIST] [--regex] [--ignore-case] [--word]";
const char grepGuiUsage[] = "grepgui DIR PATTERN [--ext LIST] [--regex] [--ignore-case] [--word] [--terminate-after MS]";

int runGrep(const QStringList &args)
{
    QTextStream err(stderr);
    GrepArgs g;
    if (!parseGrepArgs(args, false, g)) {
        err << "usage: tln-bench " << grepUsage << "\n";
        return 2;
    }
    GrepEngine engine(g.options);
    QElapsedTimer clock;
    qint64 firstNs = -1;
    QObject::connect(&engine, &GrepEngine::doOutput, [&](const QString &text) {
        if (firstNs < 0)
            firstNs = clock.nsecsElapsed();
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    });
    int hits = -1;
    QObject::connect(&engine, &GrepEngine::finished, [&](int count) { hits = count; });
    clock.start();
    engine.doGrep(g.pattern, g.ext, g.dir, QString());
    const qint64 totalNs = clock.nsecsElapsed();
    std::fflush(stdout);
    std::printf("files=%d hits=%d\n", engine.filesSearched(), hits);
    err << "first output " << (firstNs < 0 ? -1.0 : firstNs / 1e6) << " ms, all " << totalNs / 1e6 << " ms\n";
    return hits < 0 ? 1 : 0;
}

// Processor time of the calling thread: a gap in it is work of the window, not waiting for a busy machine.
qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Records the events the GUI thread delivers, to tell what a long gap was spent on.
struct EventLog : QObject
{
    QElapsedTimer *clock = nullptr;
    std::vector<std::pair<qint64, QString>> seen;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (clock && clock->isValid() && QThread::currentThread() == qApp->thread())
            seen.emplace_back(clock->nsecsElapsed(), QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + QString::number(int(e->type())));
        return false;
    }
};

int runGrepGui(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    GrepArgs g;
    if (!parseGrepArgs(args, true, g)) {
        err << "usage: tln-bench " << grepGuiUsage << "\n";
        return 2;
    }

    // Settings of their own, never the user's.
    QTemporaryDir settingsDir;
    QSettings store(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    MainWindow window(QStringList(), &store);
    window.resize(1200, 800);
    window.show();

    QElapsedTimer clock;
    EventLog log;
    log.clock = &clock;
    if (qEnvironmentVariableIsSet("TLN_GAPS"))
        qApp->installEventFilter(&log);
    qint64 firstHitNs = -1;
    qint64 maxGapNs = 0;      // while results stream in, from the first hit on
    qint64 maxGapCpuNs = 0;   // the same gaps counted in the GUI thread's own processor time
    qint64 openingGapNs = 0;  // before it: the dialog and the tab appear
    qint64 terminateNs = -1;
    int ticks = 0;
    EditView *view = nullptr;
    int headerLength = 0;
    DialogRunner::set([&](QDialog &d) -> int {
        if (auto *dlg = qobject_cast<GrepDlg *>(&d)) {
            dlg->findChild<QComboBox *>(QStringLiteral("findString"))->setEditText(g.pattern);
            dlg->findChild<QComboBox *>(QStringLiteral("dir"))->setEditText(g.dir);
            dlg->findChild<QComboBox *>(QStringLiteral("extensions"))->setEditText(g.ext);
            dlg->findChild<QCheckBox *>(QStringLiteral("ignoreCase"))->setChecked(g.options.ignoreCase);
            dlg->findChild<QCheckBox *>(QStringLiteral("wholeWordOnly"))->setChecked(g.options.wholeWordOnly);
            dlg->findChild<QCheckBox *>(QStringLiteral("regExp"))->setChecked(g.options.regExp);
            dlg->findChild<QCheckBox *>(QStringLiteral("grepSubDir"))->setChecked(true);
            dlg->findChild<QRadioButton *>(QStringLiteral("grepView"))->setChecked(true);
            return QDialog::Accepted;
        }
        auto *progress = qobject_cast<GreppingDlg *>(&d);
        if (!progress)
            return int(QDialog::Rejected);
        view = window.currentEditView();
        headerLength = view ? view->textLength() : 0;
        // A timer that fires as often as the loop lets it: the longest time between two of its ticks is the
        // longest the window could not answer.
        QTimer tick;
        QElapsedTimer sinceTick;
        qint64 cpuAtTick = threadCpuNs();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 gap = sinceTick.nsecsElapsed();
            sinceTick.start();
            const qint64 cpu = threadCpuNs();
            if (firstHitNs >= 0)
                maxGapCpuNs = std::max(maxGapCpuNs, cpu - cpuAtTick);
            cpuAtTick = cpu;
            if (ticks++ > 0)
                (firstHitNs < 0 ? openingGapNs : maxGapNs) = std::max(firstHitNs < 0 ? openingGapNs : maxGapNs, gap);
            if (ticks > 1 && gap > 20000000 && qEnvironmentVariableIsSet("TLN_GAPS")) {
                const qint64 now = clock.nsecsElapsed();
                fprintf(stderr, "GAP %.1f ms ending at %.1f ms\n", gap / 1e6, now / 1e6);
                for (size_t k = 0; k < log.seen.size(); ++k) {
                    const qint64 next = k + 1 < log.seen.size() ? log.seen[k + 1].first : now;
                    if (log.seen[k].first > now - gap && next - log.seen[k].first > 5000000)
                        fprintf(stderr, "   %.1f ms in %s\n", (next - log.seen[k].first) / 1e6, qPrintable(log.seen[k].second));
                }
            }
            if (firstHitNs < 0 && view && view->textLength() > headerLength)
                firstHitNs = clock.nsecsElapsed();
        });
        tick.start(0);
        sinceTick.start();
        if (g.terminateAfter >= 0) {
            QTimer::singleShot(g.terminateAfter, progress, [&, progress] {
                terminateNs = clock.nsecsElapsed();
                progress->reject(); // what the Terminate button does
            });
        }
        clock.start();
        return progress->exec();
    });
    window.grep(false);
    // After Terminate the search still has to notice and report its end.
    while (window.isGrepRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 endNs = clock.nsecsElapsed();
    DialogRunner::set(nullptr);

    const QString text = view ? view->allText() : QString();
    const QString tail = text.section(QLatin1Char('\n'), -2);
    out << "first hit in the tab after " << (firstHitNs < 0 ? -1.0 : firstHitNs / 1e6) << " ms; all in "
        << endNs / 1e6 << " ms; " << view->lineCount() << " lines in the tab\n"
        << "largest event-loop gap while results streamed " << maxGapNs / 1e6 << " ms (" << maxGapCpuNs / 1e6
        << " ms of the GUI thread's processor time; " << ticks << " ticks); before the first hit, while the dialog"
        << " and the tab appeared, " << openingGapNs / 1e6 << " ms\n";
    if (terminateNs >= 0)
        out << "Terminate at " << terminateNs / 1e6 << " ms, answered after " << (endNs - terminateNs) / 1e6
            << " ms (" << (text.contains(QStringLiteral("* grep terminated.")) ? "terminated" : "had finished")
            << ")\n";
    out << "last line: " << tail.trimmed() << "\n";
    window.close();
    return 0;
}

BenchCommand grepCommand("grep", grepUsage, runGrep);
BenchCommand grepGuiCommand("grepgui", grepGuiUsage, runGrepGui);

} // namespace
