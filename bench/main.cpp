#include <QApplication>
#include <QTextStream>
#include <cstring>
#include <memory>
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
    // Only the view benches (paint, keys, open, command, vi, vitest, ex, the find-box ones, the grep window, the
    // refresh, the window at rest and the hand-over) need widgets, drawn offscreen without a display; the others
    // time whole processes, so they start no more than the engine needs.
    const char *const widgetBenches[] = {"paint",   "keys",    "open",    "command", "isearch", "replacedlg",
                                         "vi",      "grepgui", "refresh", "vitest",  "ex",         "idle",
                                         "handover"};
    bool widgets = false;
    for (const char *name : widgetBenches)
        widgets = widgets || (argc > 1 && std::strcmp(argv[1], name) == 0);
    std::unique_ptr<QCoreApplication> app;
    if (widgets) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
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
