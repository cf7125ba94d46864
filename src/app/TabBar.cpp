#include "TabBar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

#include "WalkCounter.h"

namespace {
// Between the text and the close mark, as the toolkit leaves beside a tab's button.
constexpr int MarkPadding = 4;
} // namespace

TabBar::TabBar(QWidget *parent)
    : QTabBar(parent)
{
    setMouseTracking(true);
    connect(this, &QTabBar::tabMoved, this, [this](int from, int to) {
        for (std::vector<Size> *sizes : {&m_sizes, &m_minimumSizes}) {
            if (from < int(sizes->size()) && to < int(sizes->size())) {
                Size moved = std::move((*sizes)[from]);
                sizes->erase(sizes->begin() + from);
                sizes->insert(sizes->begin() + to, std::move(moved));
            }
        }
    });
}

QSize TabBar::closeSize() const
{
    return {style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, nullptr, this)};
}

template <typename Compute>
QSize TabBar::kept(std::vector<Size> &sizes, int index, Compute compute) const
{
    if (index < 0 || index >= count())
        return QSize();
    if (sizes.size() != size_t(count()))
        sizes.resize(size_t(count()));
    Size &entry = sizes[size_t(index)];
    const QString text = tabText(index);
    const qint64 icon = tabIcon(index).cacheKey();
    const bool selected = index == currentIndex();
    if (entry.size.isValid() && entry.text == text && entry.icon == icon && entry.selected == selected)
        return entry.size;
    entry = {text, icon, selected, compute()};
    return entry.size;
}

QSize TabBar::tabSizeHint(int index) const
{
    return kept(m_sizes, index, [this, index] {
        // Room for the close mark, as the toolkit makes it beside a button.
        QSize size = QTabBar::tabSizeHint(index);
        const QSize mark = closeSize();
        size.rwidth() += mark.width() + MarkPadding;
        size.setHeight(std::max(size.height(), mark.height()));
        return size;
    });
}

QSize TabBar::minimumTabSizeHint(int index) const
{
    // The toolkit measures the elided text through tabSizeHint.
    return kept(m_minimumSizes, index, [this, index] { return QTabBar::minimumTabSizeHint(index); });
}

void TabBar::initStyleOption(QStyleOptionTab *option, int tabIndex) const
{
    // The toolkit's paint asks for the option of every tab, its text elided, and then passes over those off the bar
    // by their place alone: with thousands of tabs that was most of a paint. Their place and shape are what it reads.
    // A tab within a bar's width of it may slide in while tabs are moved, and gets its whole option.
    if (m_painting && tabIndex != currentIndex()) {
        const QRect place = tabRect(tabIndex);
        if (!place.intersects(rect().adjusted(-width(), 0, width(), 0))) {
            option->initFrom(this);
            option->rect = place;
            option->shape = shape();
            option->tabIndex = tabIndex;
            return;
        }
    }
    if (m_painting)
        WalkCounter::add(WalkCounter::PaintedTabs, 1);
    QTabBar::initStyleOption(option, tabIndex);
    // The style lays the text out beside the mark, as beside a button.
    option->rightButtonSize = closeSize();
}

void TabBar::tabInserted(int index)
{
    for (std::vector<Size> *sizes : {&m_sizes, &m_minimumSizes}) {
        if (index <= int(sizes->size()))
            sizes->insert(sizes->begin() + index, Size());
    }
    m_hovered = -1;
    QTabBar::tabInserted(index);
}

void TabBar::tabRemoved(int index)
{
    for (std::vector<Size> *sizes : {&m_sizes, &m_minimumSizes}) {
        if (index < int(sizes->size()))
            sizes->erase(sizes->begin() + index);
    }
    m_hovered = -1;
    m_pressed = -1;
    QTabBar::tabRemoved(index);
}

void TabBar::tabLayoutChange()
{
    // The toolkit places every tab each time it lays the bar out: on every tab added, too.
    WalkCounter::add(WalkCounter::LaidOutTabs, count());
    QTabBar::tabLayoutChange();
}

void TabBar::forgetSizes()
{
    m_sizes.clear();
    m_minimumSizes.clear();
}

QRect TabBar::closeRect(int index) const
{
    const QRect tab = tabRect(index);
    if (!tab.isValid())
        return QRect();
    QStyleOptionTab option;
    initStyleOption(&option, index);
    QRect mark = style()->subElementRect(QStyle::SE_TabBarTabRightButton, &option, this);
    mark.setSize(closeSize());
    return mark;
}

int TabBar::closeAt(const QPoint &pos) const
{
    const int index = tabAt(pos);
    return index >= 0 && closeRect(index).contains(pos) ? index : -1;
}

void TabBar::paintEvent(QPaintEvent *event)
{
    m_painting = true;
    QTabBar::paintEvent(event);
    m_painting = false;
    // A dragged tab is drawn where the mouse takes it, and the others make room for it as it goes.
    if (m_dragging)
        return;
    QPainter painter(this);
    const QRect visible = event->rect();
    for (int i = 0; i < count(); ++i) {
        // Of thousands of tabs a few are shown: the others are passed over at the cost of their place.
        if (!tabRect(i).intersects(visible) || !isTabVisible(i))
            continue;
        const QRect mark = closeRect(i);
        if (!mark.intersects(visible))
            continue;
        // As the toolkit's own close button draws itself.
        QStyleOption option;
        option.initFrom(this);
        option.rect = mark;
        option.state |= QStyle::State_AutoRaise;
        if (isEnabled() && i == m_hovered && m_pressed < 0)
            option.state |= QStyle::State_Raised;
        if (i == m_pressed && i == m_hovered)
            option.state |= QStyle::State_Sunken;
        if (i == currentIndex())
            option.state |= QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &option, &painter, this);
    }
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int mark = closeAt(event->position().toPoint());
        if (mark >= 0) {
            // The tab is neither selected nor dragged by its mark.
            m_pressed = mark;
            m_hovered = mark;
            update(closeRect(mark));
            event->accept();
            return;
        }
        m_tabPressed = true;
        m_pressPos = event->position().toPoint();
    }
    QTabBar::mousePressEvent(event);
}

void TabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of two quick clicks on marks: a press like the first, never a double click on the tab.
    if (event->button() == Qt::LeftButton && closeAt(event->position().toPoint()) >= 0) {
        mousePressEvent(event);
        return;
    }
    QTabBar::mouseDoubleClickEvent(event);
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int hovered = closeAt(pos);
    if (hovered != m_hovered) {
        if (m_hovered >= 0)
            update(closeRect(m_hovered));
        m_hovered = hovered;
        if (m_hovered >= 0)
            update(closeRect(m_hovered));
    }
    if (m_pressed >= 0) {
        event->accept();
        return;
    }
    if (m_tabPressed && !m_dragging && isMovable() && (event->buttons() & Qt::LeftButton)
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed >= 0) {
        const int pressed = m_pressed;
        m_pressed = -1;
        update(closeRect(pressed));
        event->accept();
        if (closeAt(event->position().toPoint()) == pressed)
            emit tabCloseRequested(pressed);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_tabPressed = false;
        if (m_dragging) {
            m_dragging = false;
            update();
        }
    }
    QTabBar::mouseReleaseEvent(event);
}

void TabBar::leaveEvent(QEvent *event)
{
    if (m_hovered >= 0)
        update(closeRect(m_hovered));
    m_hovered = -1;
    QTabBar::leaveEvent(event);
}

void TabBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetSizes();
    QTabBar::changeEvent(event);
}

bool TabBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int mark = closeAt(help->pos());
        if (mark >= 0) {
            QToolTip::showText(help->globalPos(), tr("Close Tab"), this, closeRect(mark));
            return true;
        }
    }
    return QTabBar::event(event);
}
