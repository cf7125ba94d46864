#pragma once

#include "Prompter.h"

class QWidget;

// Shows real message boxes and file dialogs over the application's active window.
class WidgetPrompter : public Prompter
{
public:
    int message(Icon icon, const QString &title, const QString &text, int buttons = Ok,
                int defaultButton = NoButton) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QStringList openFileNames(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString directoryName(const QString &caption, const QString &dir) override;

    // The filter the next file dialog starts with; used once. The plain interface has no place for it.
    void setSelectedFilter(const QString &filter) { m_selectedFilter = filter; }

private:
    static QWidget *parentWidget();
    QString takeSelectedFilter();

    QString m_selectedFilter;
};
