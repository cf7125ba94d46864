/*
 * Sends every modal run through one process-wide runner kept in a function-local static; when none
 * is set, QDialog::exec runs.
 */
#include "DialogRunner.h"

#include <QDialog>

namespace {
DialogRunner::Runner &current()
{
    static DialogRunner::Runner runner;
    return runner;
}
} // namespace

int DialogRunner::exec(QDialog &dialog)
{
    if (current())
        return current()(dialog);
    return dialog.exec();
}

void DialogRunner::set(Runner runner)
{
    current() = std::move(runner);
}
