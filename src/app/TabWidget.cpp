#include "TabWidget.h"

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
{
}
