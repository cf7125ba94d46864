#include <QApplication>
#include <QTextStream>
#include <cstring>
#include <vector>

#include "BenchCommand.h"

static std::vector<BenchCommand *> &commands()
{
    static std::vector<BenchCommand *> list;
    return list;
}

BenchCommand::BenchCommand(const char *n, const char *u, Run r)
    : name(n)
    , usage(u)
    , run(std::move(r))
{
    commands().push_back(this);
}

int main(int argc, char *argv[])
{
    // The paint bench needs widgets; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (!args.isEmpty()) {
        for (BenchCommand *c : commands()) {
            if (args.first() == QLatin1String(c->name))
                return c->run(args.mid(1));
        }
    }
    err << "usage: tln-bench COMMAND ...\n";
    for (BenchCommand *c : commands())
        err << "  tln-bench " << c->usage << "\n";
    return 2;
}
