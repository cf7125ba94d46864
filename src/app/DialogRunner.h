#pragma once

#include <functional>

class QDialog;

// Runs the shell's own modal dialogs. Tests put a runner in that fills a dialog in and closes it, so that nothing
// waits for a user; the program runs them as they are.
class DialogRunner
{
public:
    using Runner = std::function<int(QDialog &dialog)>;

    // The dialog's result (QDialog::Accepted or Rejected).
    static int exec(QDialog &dialog);
    // An empty runner goes back to QDialog::exec.
    static void set(Runner runner);
};
