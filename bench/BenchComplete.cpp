// tln-bench complete and closetags: the candidates a typed key gathers at the end of a large file, word
// candidates and the closing tags still open, timed as the view asks for them.
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include "BenchCommand.h"
#include "Buffer.h"
#include "CompletionCandidates.h"
#include "IncludeFileCache.h"
#include "LoadedText.h"
#include "WordCandidates.h"

namespace {

double nth(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

bool parseRuns(const QStringList &args, QStringList &positional, int &runs)
{
    bool ok = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt(&ok);
        else
            positional << args[i];
    }
    return ok && runs > 0;
}

void report(const char *what, const std::vector<double> &times, qsizetype found)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    out << found << " candidates\n";
    out.flush();
    err << QStringLiteral("%1: first %2 ms, p50 %3 ms, p95 %4 ms, %5 runs\n")
               .arg(QLatin1String(what))
               .arg(times.front(), 0, 'f', 2)
               .arg(nth(times, 0.5), 0, 'f', 2)
               .arg(nth(times, 0.95), 0, 'f', 2)
               .arg(times.size());
}

// The prefix is typed at the end of the text (a recorded edit, as a key press makes it); then the words are
// collected as the view does for that key: the include lines, their files, then the document.
int runComplete(const QStringList &args)
{
    QTextStream err(stderr);
    QStringList positional;
    int runs = 21;
    if (!parseRuns(args, positional, runs) || positional.size() != 2 || positional[1].isEmpty()) {
        err << "usage: tln-bench complete FILE PREFIX [--runs N]\n";
        return 2;
    }
    LoadedText text;
    if (!text.load(positional[0])) {
        err << "cannot load " << positional[0] << "\n";
        return 1;
    }
    Buffer &b = *text.buffer();
    const QString prefix = positional[1];
    b.insertText(int(b.size()), QStringLiteral("\n") + prefix);
    const int start = int(b.size() - prefix.size());
    std::vector<double> times;
    qsizetype found = 0;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        QStringList includes;
        for (const QString &name : includedFileNames(b)) {
            bool ok = false;
            const QString included = IncludeFileCache::instance().text(QDir::current().absoluteFilePath(name), &ok);
            if (ok)
                includes << included;
        }
        QStringList list;
        collectWordCandidates(b, list, prefix, start, includes);
        times.push_back(t.nsecsElapsed() / 1e6);
        found = list.size();
    }
    report("complete", times, found);
    return 0;
}

int runCloseTags(const QStringList &args)
{
    QTextStream err(stderr);
    QStringList positional;
    int runs = 21;
    if (!parseRuns(args, positional, runs) || positional.size() != 1) {
        err << "usage: tln-bench closetags FILE [--runs N]\n";
        return 2;
    }
    LoadedText text;
    if (!text.load(positional[0])) {
        err << "cannot load " << positional[0] << "\n";
        return 1;
    }
    Buffer &b = *text.buffer();
    b.insertText(int(b.size()), QStringLiteral("\n<"));
    std::vector<double> times;
    qsizetype found = 0;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        QStringList list;
        closeTagCandidates(b, list, int(b.size()));
        times.push_back(t.nsecsElapsed() / 1e6);
        found = list.size();
    }
    report("closetags", times, found);
    return 0;
}

BenchCommand completeCommand("complete", "complete FILE PREFIX [--runs N]", runComplete);
BenchCommand closeTagsCommand("closetags", "closetags FILE [--runs N]", runCloseTags);

} // namespace
