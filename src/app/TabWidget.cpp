#include "TabWidget.h"

#include "TabBar.h"

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    auto *bar = new TabBar(this);
    setTabBar(bar);
    // The toolkit passes the request on only for its own close buttons.
    connect(bar, &QTabBar::tabCloseRequested, this, &QTabWidget::tabCloseRequested);
}
