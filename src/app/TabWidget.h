#pragma once

#include <QTabWidget>

// The main window's tab widget. A class of its own so that its class name can be told apart. Its tabs have close
// marks (TabBar), which stay quick with thousands of tabs.
class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);
};
