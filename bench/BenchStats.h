#pragma once

#include <QStringList>

#include <algorithm>
#include <vector>

// The value below which the fraction p of the samples lie (nearest rank); 0 for none.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

// Splits a bench's arguments into "--runs N" and the positional rest; false when N is no number.
inline bool takeRuns(const QStringList &args, int &runs, QStringList &positional)
{
    bool ok = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt(&ok);
        else
            positional << args[i];
    }
    return ok;
}
