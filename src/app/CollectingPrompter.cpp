/*
 * Installs itself as the global Prompter for its lifetime. Messages with only OK, or with no
 * button, are appended to the caller's list and answered with Ok; everything else goes to the
 * prompter installed before it.
 */
#include "CollectingPrompter.h"

CollectingPrompter::CollectingPrompter(QList<Notice> &notices)
    : m_previous(Prompter::instance())
    , m_notices(notices)
{
    Prompter::set(this);
}

CollectingPrompter::~CollectingPrompter()
{
    // The old prompter is restored only while this one is still installed, so a prompter set later
    // is not overwritten.
    if (Prompter::instance() == this)
        Prompter::set(m_previous);
}

int CollectingPrompter::message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton)
{
    // Only these two button sets are collected; a box with any choice still reaches the user.
    if (buttons == Ok || buttons == NoButton) {
        m_notices.append({icon, text});
        return Ok;
    }
    return m_previous->message(icon, title, text, buttons, defaultButton);
}

QString CollectingPrompter::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return m_previous->openFileName(caption, dir, filter);
}

QStringList CollectingPrompter::openFileNames(const QString &caption, const QString &dir, const QString &filter)
{
    return m_previous->openFileNames(caption, dir, filter);
}

QString CollectingPrompter::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return m_previous->saveFileName(caption, dir, filter);
}
