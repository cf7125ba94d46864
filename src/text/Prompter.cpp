/*
 * Routes message boxes through one installed Prompter, falling back to a recording one that
 * answers with defaults.
 */
#include "Prompter.h"

#include <QtDebug>
#include <atomic>

namespace {
const QString Title = QStringLiteral("TessolinEditor");
// Atomic so that set() and instance() may run on different threads.
std::atomic<Prompter *> g_prompter{nullptr};

Prompter *fallback()
{
    // A function-local static, built once on first use.
    static RecordingPrompter p;
    return &p;
}
}

Prompter *Prompter::instance()
{
    Prompter *p = g_prompter.load();
    return p ? p : fallback();
}

void Prompter::set(Prompter *prompter)
{
    g_prompter.store(prompter);
}

int Prompter::warning(const QString &text, int buttons, int defaultButton)
{
    return instance()->message(Warning, Title, text, buttons, defaultButton);
}

int Prompter::question(const QString &text, int buttons, int defaultButton)
{
    return instance()->message(Question, Title, text, buttons, defaultButton);
}

void Prompter::information(const QString &text)
{
    instance()->message(Information, Title, text, Ok, Ok);
}

int RecordingPrompter::message(Icon, const QString &title, const QString &text, int buttons, int defaultButton)
{
    messages << text;
    qDebug().noquote() << title << ":" << text;
    return defaultAnswer(buttons, defaultButton);
}

int Prompter::defaultAnswer(int buttons, int defaultButton)
{
    if (defaultButton != NoButton)
        return defaultButton;
    // No default given: the lowest set bit wins, so Yes|No answers Yes; no buttons answers Ok.
    for (int bit = 0; bit < 32; ++bit) {
        if (buttons & (1 << bit))
            return 1 << bit;
    }
    return Ok;
}
