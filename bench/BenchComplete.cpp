// tln-bench complete and closetags: the candidates a typed key gathers at the end of a large file, word
// candidates and the closing tags still open, timed as the view asks for them.
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <functional>
#include <vector>

#include "BenchCommand.h"
#include "BenchStats.h"
#include "Buffer.h"
#include "CompletionCandidates.h"
#include "IncludeFileCache.h"
#include "LoadedText.h"
#include "WordCandidates.h"

namespace {

// Loads FILE, types `typed` at its end (a recorded edit, as a key press makes it) and times collect over
// --runs runs. args: FILE, then the positional arguments the command takes.
int timeCandidates(const QStringList &args, int positionalCount, const char *what, const char *usage,
                   const std::function<QString(const QStringList &)> &typedOf,
                   const std::function<qsizetype(Buffer &, const QStringList &)> &collect)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList positional;
    int runs = 21;
    bool ok = takeRuns(args, runs, positional);
    if (!ok || runs < 1 || positional.size() != positionalCount || positional.contains(QString())) {
        err << "usage: tln-bench " << usage << "\n";
        return 2;
    }
    LoadedText text;
    if (!text.load(positional[0])) {
        err << "cannot load " << positional[0] << "\n";
        return 1;
    }
    Buffer &b = *text.buffer();
    b.insertText(int(b.size()), QStringLiteral("\n") + typedOf(positional));
    std::vector<double> times;
    qsizetype found = 0;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        found = collect(b, positional);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    out << found << " candidates\n";
    out.flush();
    err << QStringLiteral("%1: first %2 ms, p50 %3 ms, p95 %4 ms, %5 runs\n")
               .arg(QLatin1String(what))
               .arg(times.front(), 0, 'f', 2)
               .arg(percentile(times, 0.5), 0, 'f', 2)
               .arg(percentile(times, 0.95), 0, 'f', 2)
               .arg(times.size());
    return 0;
}

// The words the view collects for a key typed at the end: the include lines, their files, then the document.
int runComplete(const QStringList &args)
{
    return timeCandidates(
        args, 2, "complete", "complete FILE PREFIX [--runs N]", [](const QStringList &p) { return p[1]; },
        [](Buffer &b, const QStringList &p) {
            const QString &prefix = p[1];
            QStringList includes;
            for (const QString &name : includedFileNames(b)) {
                bool ok = false;
                const QString included =
                    IncludeFileCache::instance().text(QDir::current().absoluteFilePath(name), &ok);
                if (ok)
                    includes << included;
            }
            QStringList list;
            collectWordCandidates(b, list, prefix, int(b.size() - prefix.size()), includes);
            return list.size();
        });
}

// The closing tags offered after a "<" typed at the end.
int runCloseTags(const QStringList &args)
{
    return timeCandidates(
        args, 1, "closetags", "closetags FILE [--runs N]", [](const QStringList &) { return QStringLiteral("<"); },
        [](Buffer &b, const QStringList &) {
            QStringList list;
            closeTagCandidates(b, list, int(b.size()));
            return list.size();
        });
}

BenchCommand completeCommand("complete", "complete FILE PREFIX [--runs N]", runComplete);
BenchCommand closeTagsCommand("closetags", "closetags FILE [--runs N]", runCloseTags);

} // namespace
