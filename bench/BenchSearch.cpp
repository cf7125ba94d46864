// tln-bench find and replace: count hits, or replace all in one undo block, in a whole file.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>

#include <sys/resource.h>
#include <unistd.h>

#include "BenchCommand.h"
#include "Buffer.h"
#include "TextSearch.h"
#include "UndoMgr.h"
#include "LoadedText.h"

namespace {

// Options shared by find and replace; ok turns false on an unknown "--" option or a non-numeric
// algorithm number, and both runners then print their usage and return 2.
struct Options
{
    QStringList positional;
    int algorithm = SearchAlgorithm::Tessolin;
    unsigned flags = 0;
    bool undo = false;
    bool ok = true;
};

// Flags accumulate with |=, so a repeated flag does nothing more. A trailing "--algorithm" with no
// value, or "--undo" when allowUndo is false, falls through to the "--" test and clears ok. Any
// other argument, including one starting with a single '-', becomes positional.
Options parse(const QStringList &args, bool allowUndo)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--algorithm") && i + 1 < args.size())
            o.algorithm = args[++i].toInt(&o.ok);
        else if (a == QLatin1String("--regex"))
            o.flags |= SearchFlag::RegExp;
        else if (a == QLatin1String("--ignore-case"))
            o.flags |= SearchFlag::IgnoreCase;
        else if (a == QLatin1String("--word"))
            o.flags |= SearchFlag::WholeWordOnly;
        else if (allowUndo && a == QLatin1String("--undo"))
            o.undo = true;
        else if (a.startsWith(QLatin1String("--")))
            o.ok = false;
        else
            o.positional << a;
    }
    return o;
}

// Nanoseconds to milliseconds: 2,500,000 ns gives 2.5.
double ms(qint64 ns)
{
    return ns / 1e6;
}

// Peak resident size of the whole process so far, which never goes down. On Linux ru_maxrss is in
// kilobytes, so dividing by 1024 gives MiB.
double peakMiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Current resident size: the second field of /proc/self/statm counts resident pages. For example,
// 25600 pages of 4096 bytes give 100 MiB. Returns 0 when the file cannot be read or has too few
// fields.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}


int runFind(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const Options o = parse(args, false);
    if (!o.ok || o.positional.size() != 2) {
        err << "usage: tln-bench find FILE PATTERN [--algorithm N] [--regex] [--ignore-case] [--word]\n";
        return 2;
    }
    const QString path = o.positional[0];
    // Decimal megabytes of the file on disk, used only for the MB/s figure.
    const double mb = QFileInfo(path).size() / 1e6;
    QElapsedTimer t;
    t.start();
    LoadedText doc;
    if (!doc.load(path)) {
        err << "cannot load " << path << "\n";
        return 1;
    }
    Buffer &b = *doc.buffer();
    // The load time covers reading the file into the document.
    const qint64 loadNs = t.nsecsElapsed();

    TextSearch search;
    if (!search.setup(o.positional[1], o.flags, o.algorithm)) {
        err << "bad pattern\n";
        return 1;
    }
    // Restarting here keeps load time and pattern setup out of the find time.
    t.restart();
    long long hits = 0;
    // Each search resumes past the last match, so matches are counted without overlap. With a
    // match at 10 of length 3 the next search starts at 13. An empty regex match at 10 resumes at
    // 11; without the max with 1 it would find 10 again forever.
    for (int p = search.findForward(b, 0, -1); p >= 0; p = search.findForward(b, p + std::max(search.m_matchLength, 1), -1))
        ++hits;
    const qint64 findNs = t.nsecsElapsed();
    // The count goes to stdout and the timings to stderr, so a script can compare counts alone.
    out << hits << "\n";
    out.flush();
    err << QStringLiteral("load %1 ms, find %2 ms (%3 MB/s)%4\n")
               .arg(ms(loadNs), 0, 'f', 1)
               .arg(ms(findNs), 0, 'f', 1)
               .arg(mb / (findNs / 1e9), 0, 'f', 0)
               .arg(search.tooComplex() ? QStringLiteral(", too complex") : QString());
    return 0;
}

int runReplace(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const Options o = parse(args, true);
    if (!o.ok || o.positional.size() != 3) {
        err << "usage: tln-bench replace FILE FIND REPL [--regex] [--ignore-case] [--word] [--undo] [--algorithm N]\n";
        return 2;
    }
    const QString path = o.positional[0];
    QElapsedTimer t;
    t.start();
    LoadedText doc;
    if (!doc.load(path)) {
        err << "cannot load " << path << "\n";
        return 1;
    }
    Buffer &b = *doc.buffer();
    const qint64 loadNs = t.nsecsElapsed();

    const QString &find = o.positional[1];
    const QString &repl = o.positional[2];
    const double fileMiB = QFileInfo(path).size() / (1024.0 * 1024.0);
    // Resident size after loading, the baseline that the replace-all's memory is measured against.
    const double before = residentMiB();
    t.restart();
    int last = -1;
    int lastHit = -1;
    bool tooComplex = false;
    // The find and replacement strings are passed as UTF-16 pointers with their unit counts. last,
    // lastHit and tooComplex are filled in by the call.
    const int count = b.replaceAll(reinterpret_cast<const char16_t *>(find.utf16()), int(find.size()),
                                   reinterpret_cast<const char16_t *>(repl.utf16()), int(repl.size()), o.flags,
                                   o.algorithm, 0, last, lastHit, true, &tooComplex);
    const qint64 replaceNs = t.nsecsElapsed();
    qint64 undoNs = 0;
    // Undo is timed on its own, and only when --undo was given.
    if (o.undo) {
        t.restart();
        b.undo();
        undoNs = t.nsecsElapsed();
    }
    out << count << "\n";
    out.flush();
    err << QStringLiteral("load %1 ms, replace %2 ms").arg(ms(loadNs), 0, 'f', 1).arg(ms(replaceNs), 0, 'f', 1);
    if (o.undo)
        err << QStringLiteral(", undo %1 ms").arg(ms(undoNs), 0, 'f', 1);
    if (tooComplex)
        err << ", too complex";
    // What replace-all (and its undo) added to what the loaded text holds, against the file.
    const double added = std::max(0.0, peakMiB() - before);
    // The ratio is added memory over file size: 250 MiB added for a 100 MiB file prints 2.50. An
    // empty file prints 0 rather than dividing by zero.
    err << QStringLiteral(", %1 undo records; peak %2 MiB, added %3 MiB = %4 x file")
               .arg(b.undoMgr()->recordCount())
               .arg(peakMiB(), 0, 'f', 0)
               .arg(added, 0, 'f', 0)
               .arg(fileMiB > 0 ? added / fileMiB : 0.0, 0, 'f', 2);
    err << "\n";
    return 0;
}

// Each BenchCommand adds itself to main's command list in its constructor; main picks the command
// whose name equals the first argument.
BenchCommand findCommand("find", "find FILE PATTERN [--algorithm N] [--regex] [--ignore-case] [--word]", runFind);
BenchCommand replaceCommand("replace",
                            "replace FILE FIND REPL [--regex] [--ignore-case] [--word] [--undo] [--algorithm N]",
                            runReplace);

} // namespace
