// tln-bench outline, markdown and tags: the outline parser's and the Markdown converter's throughput over a whole
// file, and tag lookups in a tags file.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include "BenchCommand.h"
#include "LoadedText.h"
#include "Markdown.h"
#include "OutlineParser.h"
#include "TagsFile.h"
#include "Tokenizer.h"

namespace {

// Takes exactly one FILE, with --html and --list accepted in any position. It returns 2 on bad
// usage, 1 if loading fails, and 0 otherwise. Load time and parse time are reported separately.
int runOutline(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList positional;
    bool html = false;
    bool list = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--html"))
            html = true;
        else if (a == QLatin1String("--list"))
            list = true;
        else
            positional << a;
    }
    if (positional.size() != 1) {
        err << "usage: tln-bench outline FILE [--html] [--list]\n";
        return 2;
    }
    // This timer is read right after loading, so loadNs covers the load only and not the parse.
    QElapsedTimer total;
    total.start();
    LoadedText text;
    if (!text.load(positional[0])) {
        err << "cannot load " << positional[0] << "\n";
        return 1;
    }
    const qint64 loadNs = total.nsecsElapsed();
    Buffer &b = *text.buffer();
    // The rate is based on the file's size on disk, not on the buffer's unit count.
    const double mb = QFileInfo(positional[0]).size() / 1e6;

    QElapsedTimer t;
    t.start();
    OutlineItems items;
    // The HTML parse gets a tokenizer with default options, while the C++ parse gets one built
    // with a Skip rule for "//".
    if (html) {
        Tokenizer tk(&b, 0, b.size());
        parseHtmlOutline(items, tk);
    } else {
        Tokenizer tk(&b, 0, b.size(), Tokenizer::Skip{QStringLiteral("//"), true});
        parseCppOutline(items, tk);
    }
    // This reading covers only building the tokenizer and parsing; the optional listing below is
    // printed outside the timed part.
    const qint64 ns = t.nsecsElapsed();
    if (list) {
        for (const OutlineItem &item : items)
            out << item.line << '\t' << item.name << '\n';
    }
    out << items.size() << " items\n";
    out.flush();
    err << QStringLiteral("outline: load %1 ms, parse %2 ms, %3 MB/s\n")
               .arg(loadNs / 1e6, 0, 'f', 1)
               .arg(ns / 1e6, 0, 'f', 1)
               .arg(mb / (ns / 1e9), 0, 'f', 0);
    return 0;
}

// Takes exactly one argument and no options; only the conversion itself is timed.
int runMarkdown(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: tln-bench markdown FILE\n";
        return 2;
    }
    LoadedText text;
    if (!text.load(args[0])) {
        err << "cannot load " << args[0] << "\n";
        return 1;
    }
    const double mb = QFileInfo(args[0]).size() / 1e6;
    QElapsedTimer t;
    t.start();
    const QString html = markdownToHtml(*text.buffer());
    const qint64 ns = t.nsecsElapsed();
    // This is the QString length of the result, so it counts UTF-16 units rather than bytes.
    out << html.size() << " units of HTML\n";
    out.flush();
    err << QStringLiteral("markdown: %1 ms, %2 MB/s\n").arg(ns / 1e6, 0, 'f', 1).arg(mb / (ns / 1e9), 0, 'f', 0);
    return 0;
}

// The first argument is the tags file, and each later NAME is a separate read of it. For example,
// "tags T a b" gives two timed reads of T.
int runTags(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: tln-bench tags TAGSFILE NAME...\n";
        return 2;
    }
    for (const QString &name : args.mid(1)) {
        QElapsedTimer t;
        t.start();
        TagEntries entries;
        const bool read = readTagsFile(entries, name, args[0]);
        const qint64 ns = t.nsecsElapsed();
        // A failed read stops the run with 1, after the results already printed for earlier names.
        if (!read) {
            err << "cannot read " << args[0] << "\n";
            return 1;
        }
        out << name << ": " << entries.size() << " entries\n";
        err << QStringLiteral("tags %1: %2 ms\n").arg(name).arg(ns / 1e6, 0, 'f', 3);
    }
    return 0;
}

BenchCommand outlineCommand("outline", "outline FILE [--html] [--list]", runOutline);
BenchCommand markdownCommand("markdown", "markdown FILE", runMarkdown);
BenchCommand tagsCommand("tags", "tags TAGSFILE NAME...", runTags);

} // namespace
