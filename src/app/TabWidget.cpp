#include "TabWidget.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include <algorithm>

#include "TabBar.h"

namespace {
// Of the page and the bar, side by side or one over the other, the size that holds both, as the toolkit sums them.
QSize holdingBoth(const QSize &page, const QSize &bar)
{
    return {std::max(page.width(), bar.width()), page.height() + bar.height()};
}
} // namespace

TabWidget::TabWidget(QWidget *parent)
    : QWidget(parent)
    , m_bar(new TabBar(this))
    , m_stack(new QWidget(this))
    , m_waiting(new QWidget(this))
{
    m_stack->setObjectName(QStringLiteral("tabPages"));
    m_waiting->setObjectName(QStringLiteral("waitingTabPages"));
    m_waiting->hide();
    m_stack->installEventFilter(this);
    m_waiting->installEventFilter(this);
    m_bar->raise();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Keys go to the bar, which passes on what it does not take (to the window, when no page is shown).
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(m_bar);
    connect(m_bar, &TabBar::currentChanged, this, &TabWidget::barCurrentChanged);
    connect(m_bar, &TabBar::tabMoved, this, &TabWidget::barTabMoved);
    connect(m_bar, &TabBar::tabCloseRequested, this, &TabWidget::tabCloseRequested);
}

int TabWidget::insertTab(int index, QWidget *page, const QString &text)
{
    if (!page)
        return -1;
    index = std::clamp(index, 0, count());
    if (page->parentWidget() != m_stack && page->parentWidget() != m_waiting)
        moveTo(page, m_waiting);
    // Shown only while current, also when the window is shown.
    page->hide();
    m_pages.insert(m_pages.begin() + index, page);
    return m_bar->insertTab(index, text);
}

void TabWidget::moveTo(QWidget *page, QWidget *parent)
{
    if (page->parentWidget() == parent)
        return;
    const bool moving = m_moving;
    m_moving = true;
    page->setParent(parent);
    m_moving = moving;
}

void TabWidget::removeTab(int index)
{
    takeOut(index, false);
}

void TabWidget::takeOut(int index, bool deleted)
{
    if (index < 0 || index >= count())
        return;
    QWidget *page = m_pages[size_t(index)];
    m_pages.erase(m_pages.begin() + index);
    // The page that takes its place is shown as if none had been: the focus is not carried over from it.
    if (page == m_shown)
        m_shown = nullptr;
    m_bar->removeTab(index);
    if (!deleted)
        page->hide();
}

int TabWidget::currentIndex() const
{
    return m_bar->currentIndex();
}

QWidget *TabWidget::currentWidget() const
{
    return widget(currentIndex());
}

QWidget *TabWidget::widget(int index) const
{
    return index >= 0 && index < count() ? m_pages[size_t(index)] : nullptr;
}

int TabWidget::indexOf(const QWidget *page) const
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : int(found - m_pages.begin());
}

QString TabWidget::tabText(int index) const
{
    return m_bar->tabText(index);
}

void TabWidget::setTabText(int index, const QString &text)
{
    m_bar->setTabText(index, text);
}

QString TabWidget::tabToolTip(int index) const
{
    return m_bar->tabToolTip(index);
}

void TabWidget::setTabToolTip(int index, const QString &tip)
{
    m_bar->setTabToolTip(index, tip);
}

bool TabWidget::isMovable() const
{
    return m_bar->isMovable();
}

void TabWidget::setMovable(bool movable)
{
    m_bar->setMovable(movable);
}

void TabWidget::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

void TabWidget::setCurrentWidget(QWidget *page)
{
    setCurrentIndex(indexOf(page));
}

void TabWidget::barCurrentChanged(int index)
{
    showPage(index);
    emit currentChanged(index);
}

void TabWidget::barTabMoved(int from, int to)
{
    QWidget *page = m_pages[size_t(from)];
    m_pages.erase(m_pages.begin() + from);
    m_pages.insert(m_pages.begin() + to, page);
}

void TabWidget::showPage(int index)
{
    QWidget *next = widget(index);
    QWidget *previous = m_shown;
    if (next == previous)
        return;
    QWidget *focus = window()->focusWidget();
    const bool focusWasOnPrevious = focus && previous && previous->isAncestorOf(focus);
    if (previous) {
        previous->clearFocus();
        previous->hide();
        moveTo(previous, m_waiting);
    }
    m_shown = next;
    if (!next)
        return;
    moveTo(next, m_stack);
    next->setGeometry(m_stack->rect());
    next->raise();
    next->show();
    // The focus goes on to the page shown when it was on the one hidden: to the widget that had it there, else to
    // the first of the page's own that takes it, else to the page. Only the page is looked through: the window's
    // whole focus chain holds every widget of every tab.
    if (!focusWasOnPrevious)
        return;
    if (QWidget *own = next->focusWidget()) {
        own->setFocus();
        return;
    }
    const QList<QWidget *> inside = next->findChildren<QWidget *>();
    for (QWidget *w : inside) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(next)
            && w->isEnabled()) {
            w->setFocus();
            return;
        }
    }
    next->setFocus();
}

void TabWidget::initFrameOption(QStyleOptionTabWidgetFrame *option) const
{
    // As the toolkit's tab widget tells its style about itself, with no corner widgets.
    option->initFrom(this);
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option->shape = QTabBar::RoundedNorth;
    option->tabBarRect = m_bar->geometry();
    option->tabBarSize = m_bar->isVisibleTo(this) ? m_bar->sizeHint() : QSize();
    option->leftCornerWidgetSize = QSize(0, 0);
    option->rightCornerWidgetSize = QSize(0, 0);
    option->selectedTabRect = m_bar->tabRect(m_bar->currentIndex()).translated(option->tabBarRect.topLeft());
}

void TabWidget::layOut()
{
    QStyleOptionTabWidgetFrame option;
    initFrameOption(&option);
    m_bar->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this));
    m_panel = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    m_stack->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this));
    if (m_shown)
        m_shown->setGeometry(m_stack->rect());
    update();
}

QSize TabWidget::sizeHint() const
{
    QStyleOptionTabWidgetFrame option;
    initFrameOption(&option);
    option.state = QStyle::State_None;
    // The current page's, not the largest of all pages: that would look at every page.
    const QWidget *page = currentWidget();
    const QSize size =
        holdingBoth(page ? page->sizeHint() : QSize(), m_bar->sizeHint().boundedTo(QSize(200, 200)));
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, size, this);
}

QSize TabWidget::minimumSizeHint() const
{
    QStyleOptionTabWidgetFrame option;
    initFrameOption(&option);
    option.state = QStyle::State_None;
    const QWidget *page = currentWidget();
    const QSize size = holdingBoth(page ? page->minimumSizeHint().expandedTo(page->minimumSize()) : QSize(),
                                   m_bar->minimumSizeHint());
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, size, this);
}

bool TabWidget::event(QEvent *event)
{
    // The bar's size changed with its tabs.
    if (event->type() == QEvent::LayoutRequest)
        layOut();
    return QWidget::event(event);
}

bool TabWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A page deleted, or given another parent, takes its tab with it; a deleted one is not looked at any more.
    if ((watched == m_stack || watched == m_waiting) && event->type() == QEvent::ChildRemoved && !m_moving) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        const auto found = std::find(m_pages.begin(), m_pages.end(), child);
        if (found != m_pages.end())
            takeOut(int(found - m_pages.begin()), true);
    }
    return QWidget::eventFilter(watched, event);
}

void TabWidget::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initFrameOption(&option);
    option.rect = m_panel;
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

void TabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void TabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layOut();
}

void TabWidget::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab go round the tabs, as in the toolkit's tab widget.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && count() > 1
        && (event->modifiers() & Qt::ControlModifier)) {
        const int step = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
        setCurrentIndex((currentIndex() + step + count()) % count());
        if (!QApplication::focusWidget())
            m_bar->setFocus();
        return;
    }
    event->ignore();
}

void TabWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        layOut();
    QWidget::changeEvent(event);
}
