#pragma once

#include <QList>

#include "Prompter.h"

// While it lives, boxes that only tell something (nothing to choose but OK) are kept instead of shown, so that
// they can be told together in one box; questions and file dialogs go to the prompter it stands in for.
class CollectingPrompter : public Prompter
{
public:
    struct Notice
    {
        Icon icon;
        QString text;
    };

    explicit CollectingPrompter(QList<Notice> &notices);
    ~CollectingPrompter() override;
    CollectingPrompter(const CollectingPrompter &) = delete;
    CollectingPrompter &operator=(const CollectingPrompter &) = delete;

    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QStringList openFileNames(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;

private:
    Prompter *m_previous;
    QList<Notice> &m_notices;
};
