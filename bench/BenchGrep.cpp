// tln-bench grep: the grep engine on a folder tree, printing what the output pane would get.
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

#include "BenchCommand.h"
#include "GrepEngine.h"

namespace {

int runGrep(const QStringList &args)
{
    QTextStream err(stderr);
    GrepEngine::Options options;
    options.ignoreCase = false;
    options.grepSubDir = true;
    QString ext = QStringLiteral("*.*");
    QStringList positional;
    bool ok = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--ext") && i + 1 < args.size())
            ext = args[++i];
        else if (a == QLatin1String("--regex"))
            options.regExp = true;
        else if (a == QLatin1String("--ignore-case"))
            options.ignoreCase = true;
        else if (a == QLatin1String("--word"))
            options.wholeWordOnly = true;
        else if (a.startsWith(QLatin1String("--")))
            ok = false;
        else
            positional << a;
    }
    if (!ok || positional.size() != 2) {
        err << "usage: tln-bench grep DIR PATTERN [--ext LIST] [--regex] [--ignore-case] [--word]\n";
        return 2;
    }
    GrepEngine engine(options);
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
    engine.doGrep(positional[1], ext, GrepEngine::absoluteDir(positional[0]), QString());
    const qint64 totalNs = clock.nsecsElapsed();
    std::fflush(stdout);
    std::printf("files=%d hits=%d\n", engine.filesSearched(), hits);
    err << "first output " << (firstNs < 0 ? -1.0 : firstNs / 1e6) << " ms, all " << totalNs / 1e6 << " ms\n";
    return hits < 0 ? 1 : 0;
}

BenchCommand grepCommand("grep", "grep DIR PATTERN [--ext LIST] [--regex] [--ignore-case] [--word]", runGrep);

} // namespace
