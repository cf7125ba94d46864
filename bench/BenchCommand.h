#pragma once

#include <QStringList>
#include <functional>

// A subcommand of tln-bench. Each bench/*.cpp registers its own with a static BenchCommand.
struct BenchCommand
{
    using Run = std::function<int(const QStringList &args)>;
    BenchCommand(const char *name, const char *usage, Run run);

    const char *name;
    const char *usage;
    Run run;
};
