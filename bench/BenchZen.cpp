// tln-bench zen: an HTML abbreviation of a given size expanded as Ctrl+, expands it at the end of an indented line,
// for the check that the time grows with the abbreviation and the text written, and that refusals come at once.
#include <QElapsedTimer>
#include <QTextStream>

#include <vector>

#include "BenchCommand.h"
#include "BenchStats.h"
#include "ZenCoding.h"

namespace {

// About units units of an abbreviation of the given shape; empty for an unknown shape.
QString abbreviation(const QString &shape, int units)
{
    QString unit;
    if (shape == QLatin1String("groups")) {
        // Siblings of their own: levels, counts, numbering, classes and text in every one.
        unit = QStringLiteral("(div.box$>ul>li.item$*3>a{link})+");
    } else if (shape == QLatin1String("nest")) {
        // Blocks 40 deep, one after another: every line break carries the TABs of its depth.
        unit = QStringLiteral("(") + QStringLiteral("div>").repeated(40) + QStringLiteral("p)+");
    } else if (shape == QLatin1String("parens")) {
        // One group inside another all the way: refused as too deep.
        const int half = std::max(1, units / 2);
        return QString(half, u'(') + QStringLiteral("p") + QString(half, u')');
    } else {
        return QString();
    }
    QString text = unit.repeated(std::max<qsizetype>(1, units / unit.size()));
    text.chop(1); // the last '+'
    return text;
}

int runZen(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList positional;
    int runs = 11;
    bool ok = takeRuns(args, runs, positional);
    int units = 0;
    if (positional.size() == 2)
        units = positional[1].toInt(&ok);
    const QString text = positional.size() == 2 ? abbreviation(positional[0], units) : QString();
    if (!ok || runs < 1 || units < 1 || text.isEmpty()) {
        err << "usage: tln-bench zen groups|nest|parens UNITS [--runs N]\n";
        return 2;
    }
    ZenCoding::Line line;
    line.typeName = QStringLiteral("HTML");
    line.text = QStringLiteral("\t") + text;
    line.localeName = QStringLiteral("en_US");
    std::vector<double> times;
    ZenCoding::Edit edit;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        edit = ZenCoding::expandLine(line);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    const char *outcome = edit.applied                                       ? "expanded"
                          : edit.refused == ZenCoding::Refusal::TooLarge ? "refused: too large"
                          : edit.refused == ZenCoding::Refusal::TooDeep  ? "refused: too deep"
                                                                           : "nothing";
    out << text.size() << " units in, " << edit.text.size() << " units out, " << outcome << "\n";
    out.flush();
    err << QStringLiteral("zen: best %1 ms, p50 %2 ms, %3 runs\n")
               .arg(*std::min_element(times.begin(), times.end()), 0, 'f', 3)
               .arg(percentile(times, 0.5), 0, 'f', 3)
               .arg(times.size());
    return 0;
}

BenchCommand zenCommand("zen", "zen groups|nest|parens UNITS [--runs N]", runZen);

} // namespace
