#include "OutlineBar.h"

#include <QKeyEvent>

OutlineBar::OutlineBar(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
}

void OutlineBar::jumpToCurrent()
{
    const QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    const int line = item->data(0, LineRole).toInt();
    if (line > 0)
        emit jump(line - 1);
}

bool OutlineBar::event(QEvent *e)
{
    // Every key comes to keyPressEvent, Tab too, which would otherwise move the focus.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QTreeWidget::event(e);
}

void OutlineBar::mouseDoubleClickEvent(QMouseEvent *)
{
    jumpToCurrent();
}

void OutlineBar::keyPressEvent(QKeyEvent *e)
{
    const QString text = e->text();
    if (text == QLatin1String("\r") || text == QLatin1String("\n")) {
        jumpToCurrent();
        return;
    }
    if (e->key() == Qt::Key_Tab) {
        emit tabPressed();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void OutlineBar::focusInEvent(QFocusEvent *e)
{
    QTreeWidget::focusInEvent(e);
    emit focusIn();
}
