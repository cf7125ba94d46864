#pragma once

#include <QTabWidget>

// The main window's tab widget. A class of its own so that its class name can be told apart.
class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);
};
