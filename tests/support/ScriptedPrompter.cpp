/*
 * Stands in for the global Prompter while it lives, answering from queued values and recording
 * each message box it was asked to show.
 */
#include "ScriptedPrompter.h"

ScriptedPrompter::ScriptedPrompter()
    : m_previous(Prompter::instance())
{
    Prompter::set(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    // Restores only if still installed, so a prompter set later is not displaced.
    if (Prompter::instance() == this)
        Prompter::set(m_previous);
}

int ScriptedPrompter::message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton)
{
    // Recorded before answering, so queued answers and defaults both leave a trace.
    m_messages.append({icon, title, text, buttons});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return defaultAnswer(buttons, defaultButton);
}

QString ScriptedPrompter::openFileName(const QString &, const QString &, const QString &)
{
    // This, saveFileName and directoryName take from one shared queue in order, and openFileNames
    // empties it at once.
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QStringList ScriptedPrompter::openFileNames(const QString &, const QString &, const QString &)
{
    QStringList all = m_files;
    m_files.clear();
    return all;
}

QString ScriptedPrompter::saveFileName(const QString &, const QString &, const QString &)
{
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QString ScriptedPrompter::directoryName(const QString &, const QString &)
{
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList list;
    for (const Message &m : m_messages)
        list << m.text;
    return list;
}

QStringList ScriptedPrompter::takeTexts()
{
    QStringList list = texts();
    // Only the messages are forgotten; queued answers and files stay.
    m_messages.clear();
    return list;
}
