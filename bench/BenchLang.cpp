// tln-bench tokenize and pair: the code tokenizer's throughput over a whole file, and the pair
// highlight of cursor moves next to a bracket without a partner.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

#include "BenchCommand.h"
#include "BenchStats.h"
#include "Buffer.h"
#include "PairCache.h"
#include "PairFinder.h"
#include "Tokenizer.h"
#include "TypeSettings.h"
#include "LoadedText.h"

namespace {

// Type settings from a throw-away store, so that the user's settings are neither read nor written.
struct BenchType
{
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<TypeSettings> settings;

    explicit BenchType(const QString &name)
    {
        store = std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        settings = std::make_unique<TypeSettings>(name, QString(), store.get());
    }
};

int runTokenize(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList positional;
    QString typeName;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--type") && i + 1 < args.size())
            typeName = args[++i];
        else
            positional << args[i];
    }
    if (positional.size() != 1) {
        err << "usage: tln-bench tokenize FILE [--type NAME]\n";
        return 2;
    }
    LoadedText text;
    if (!text.load(positional[0])) {
        err << "cannot load " << positional[0] << "\n";
        return 1;
    }
    Buffer &b = *text.buffer();
    std::unique_ptr<BenchType> type;
    if (!typeName.isEmpty())
        type = std::make_unique<BenchType>(typeName);
    const double mb = QFileInfo(positional[0]).size() / 1e6;

    QElapsedTimer t;
    t.start();
    long long tokens = 0;
    Tokenizer tk(&b, 0, b.size(), type ? type->settings.get() : nullptr);
    for (; tk.m_kind != TokenKind::End; tk.nextToken())
        ++tokens;
    const qint64 ns = t.nsecsElapsed();
    out << tokens << " tokens, " << tk.m_line << " lines\n";
    out.flush();
    err << QStringLiteral("tokenize %1 ms, %2 MB/s (%3 M units/s)\n")
               .arg(ns / 1e6, 0, 'f', 1)
               .arg(mb / (ns / 1e9), 0, 'f', 0)
               .arg(b.size() / 1e6 / (ns / 1e9), 0, 'f', 0);
    return 0;
}

int runPair(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList positional;
    int moves = 1000;
    bool cold = false;
    bool backward = false;
    bool ok = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--moves") && i + 1 < args.size())
            moves = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--cold"))
            cold = true;
        else if (args[i] == QLatin1String("--backward"))
            backward = true;
        else
            positional << args[i];
    }
    if (!ok || positional.size() != 1 || moves < 1) {
        err << "usage: tln-bench pair FILE [--moves N] [--cold] [--backward]\n";
        return 2;
    }
    LoadedText text;
    if (!text.load(positional[0])) {
        err << "cannot load " << positional[0] << "\n";
        return 1;
    }
    Buffer &b = *text.buffer();
    BenchType cpp(QStringLiteral("CPP"));

    // One "{" too many near the top: its partner is searched for up to the end of the text.
    // Backward: a "]" near the end (the generated text has no "["), searched for up to the start.
    const int line = backward ? std::max(0, b.lastLine() - 10) : std::min(10, b.lastLine());
    const int brace = static_cast<int>(b.lineStartPosition(line));
    b.insertText(brace, backward ? QStringLiteral("]") : QStringLiteral("{"));

    // The cursor steps on and off the bracket; every move recomputes the highlighted pair. Only
    // the moves onto the bracket are timed: the others find no bracket at all.
    std::vector<double> times;
    times.reserve(moves);
    int unmatched = 0;
    QElapsedTimer t;
    for (int i = 0; i < moves; ++i) {
        if (cold)
            PairCache::instance().clear();
        t.start();
        const ParenPair pair = findParenPair(cpp.settings.get(), b, brace, false);
        times.push_back(t.nsecsElapsed() / 1e6);
        unmatched += pair.isComplete() ? 0 : 1;
        findParenPair(cpp.settings.get(), b, brace + 1, false);
    }
    out << unmatched << " of " << moves << " moves onto " << (backward ? "a closing" : "an opening")
        << " bracket without a partner\n";
    out.flush();
    err << QStringLiteral("pair: first %1 ms, p50 %2 ms, p95 %3 ms, max %4 ms%5\n")
               .arg(times.front(), 0, 'f', 3)
               .arg(percentile(times, 0.5), 0, 'f', 4)
               .arg(percentile(times, 0.95), 0, 'f', 4)
               .arg(*std::max_element(times.begin(), times.end()), 0, 'f', 3)
               .arg(cold ? QStringLiteral(" (no cache)") : QString());
    return 0;
}

BenchCommand tokenizeCommand("tokenize", "tokenize FILE [--type NAME]", runTokenize);
BenchCommand pairCommand("pair", "pair FILE [--moves N] [--cold] [--backward]", runPair);

} // namespace
