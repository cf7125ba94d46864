// tln-bench load and save: a file through the document loader and saver, as the editor opens
// and writes it (encoding detection included).
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <sys/resource.h>

#include "BenchCommand.h"
#include "Document.h"

namespace {

// Maps the new-line code by its integer value: 1 is LF, 2 is CR, and every other value is reported
// as CRLF.
const char *newLineName(NewLineCode code)
{
    switch (static_cast<int>(code)) {
    case 1:
        return "LF";
    case 2:
        return "CR";
    default:
        return "CRLF";
    }
}

QString describe(const Document &doc)
{
    // bom is printed as 1 or 0 whatever the BOM's length, and units is the document's size.
    return QStringLiteral("encoding=%1 bom=%2 newline=%3 lines=%4 units=%5")
        .arg(QString::fromLatin1(doc.codecName()))
        .arg(doc.bomLength() != 0 ? 1 : 0)
        .arg(QLatin1String(newLineName(doc.newLineCode())))
        .arg(doc.lineCount())
        .arg(doc.size());
}

// getrusage reports ru_maxrss in kilobytes on Linux, and callers divide by 1024 for MiB. The
// figure is the process's peak so far, not that of one phase alone.
long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int runLoad(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: tln-bench load FILE\n";
        return 2;
    }
    QElapsedTimer t;
    // The clock starts before the Document is built, so construction counts toward the load time.
    t.start();
    Document doc;
    if (!doc.load(args[0])) {
        err << "cannot load " << args[0] << "\n";
        return 1;
    }
    err << QStringLiteral("load %1 ms, peak %2 MiB\n").arg(t.nsecsElapsed() / 1e6, 0, 'f', 1).arg(peakKiB() / 1024);
    out << describe(doc) << "\n";
    return 0;
}

int runSave(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: tln-bench save FILE OUT\n";
        return 2;
    }
    QElapsedTimer t;
    t.start();
    Document doc;
    if (!doc.load(args[0])) {
        err << "cannot load " << args[0] << "\n";
        return 1;
    }
    // The load time is kept apart so that the restarted clock measures the save alone.
    const qint64 loadNs = t.nsecsElapsed();
    t.restart();
    // Pointing the document at OUT makes save write there instead of over FILE.
    doc.setFullPath(args[1]);
    if (!doc.save()) {
        err << "cannot save " << args[1] << "\n";
        return 1;
    }
    err << QStringLiteral("load %1 ms, save %2 ms, peak %3 MiB\n")
               .arg(loadNs / 1e6, 0, 'f', 1)
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 1)
               .arg(peakKiB() / 1024);
    // bytes is the size of the written file, as encoded with the detected encoding, BOM and
    // new-line code.
    out << describe(doc) << QStringLiteral(" bytes=%1").arg(QFileInfo(args[1]).size()) << "\n";
    return 0;
}

const BenchCommand loadCommand("load", "load FILE", runLoad);
const BenchCommand saveCommand("save", "save FILE OUT", runSave);

} // namespace
