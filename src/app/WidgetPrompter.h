#pragma once

#include "Prompter.h"

#include <Qt>

class QWidget;

// Shows real message boxes and file dialogs, each over the dialog that is up or else over the main window.
class WidgetPrompter : public Prompter
{
public:
    int message(Icon icon, const QString &title, const QString &text, int buttons = Ok,
                int defaultButton = NoButton) override;
    int htmlMessage(Icon icon, const QString &title, const QString &html, int buttons = Ok,
                    int defaultButton = NoButton) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QStringList openFileNames(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString directoryName(const QString &caption, const QString &dir) override;

    // The filter the next file dialog starts with; used once. The plain interface has no place for it.
    void setSelectedFilter(const QString &filter) { m_selectedFilter = filter; }

    // What a box or file dialog shown now would have as its parent.
    static QWidget *parentWidget();

private:
    int show(Icon icon, const QString &title, const QString &text, Qt::TextFormat format, int buttons,
             int defaultButton);
    QString takeSelectedFilter();

    QString m_selectedFilter;
};
