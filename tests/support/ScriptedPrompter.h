#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "Prompter.h"

// A Prompter for tests: answers boxes and file dialogs from queues, records every text it
// was shown, and installs itself for its lifetime (the previous one comes back afterwards).
class ScriptedPrompter : public Prompter
{
public:
    struct Message {
        Icon icon;
        QString title;
        QString text;
        int buttons;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter &) = delete;
    ScriptedPrompter &operator=(const ScriptedPrompter &) = delete;

    // Next answers, in order. A box with no queued answer gets its default button, or the
    // first of its buttons; a file or folder dialog with none is cancelled.
    void answer(int button) { m_answers.append(button); }
    void answerFile(const QString &path) { m_files.append(path); }

    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QStringList openFileNames(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString directoryName(const QString &caption, const QString &dir) override;

    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    // Texts shown so far, and forgets them.
    QStringList takeTexts();
    int unusedAnswers() const { return static_cast<int>(m_answers.size()); }

private:
    Prompter *m_previous;
    QList<int> m_answers;
    QStringList m_files;
    QList<Message> m_messages;
};
