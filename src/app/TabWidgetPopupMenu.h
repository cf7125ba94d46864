#pragma once

#include <QMenu>

class QAction;

// The tab bar's context menu. Its commands act on the current tab; the window connects the signals.
class TabWidgetPopupMenu : public QMenu
{
    Q_OBJECT

public:
    explicit TabWidgetPopupMenu(QWidget *parent = nullptr);

    QMenu *documentsMenu() const { return m_documentsMenu; }

signals:
    void closeAll();
    void sort();
    void copyFileName();
    void copyFullPath();

private slots:
    void on_action_CloseAll_triggered() { emit closeAll(); }
    void on_action_Sort_triggered() { emit sort(); }
    void on_action_CopyFileName_triggered() { emit copyFileName(); }
    void on_action_CopyFullPath_triggered() { emit copyFullPath(); }

private:
    QMenu *m_documentsMenu = nullptr;
};
