/*
 * Implements a tab bar drawn by the style that caches each tab's measured width and a list of left
 * edges grown only as far as asked, so placing and hit-testing cost grows with the tabs looked at.
 * Edits adjust the current, pressed and hovered indices, drop the cached edges from the first
 * changed tab on, and end in tabsChanged, which places the scroll arrows, brings the current tab
 * into sight, repaints and asks for a new size. m_offset shifts every tab left; tabRect, tabAt and
 * paintEvent all take it into account, and setOffset keeps it between zero and the overflow.
 * Clicks, the wheel and the arrow keys choose tabs through setCurrentIndex, and a drag reorders
 * them through moveTab.
 */
#include "TabBar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

#include "WalkCounter.h"

namespace {
// Between the text and the close mark, as the toolkit leaves beside a tab's button.
constexpr int MarkPadding = 4;
// A wheel's notch.
constexpr int WheelStep = 120;
} // namespace

TabBar::TabBar(QWidget *parent)
    : QWidget(parent)
    , m_back(new QToolButton(this))
    , m_on(new QToolButton(this))
{
    // Tracking lets hover marks follow the mouse with no button held; the fixed vertical policy
    // keeps the bar one tab high.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    for (QToolButton *arrow : {m_back, m_on}) {
        // Auto-repeat scrolls on while an arrow is held; NoFocus keeps keyboard focus on the bar
        // itself.
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->hide();
    }
    m_back->setArrowType(Qt::LeftArrow);
    m_on->setArrowType(Qt::RightArrow);
    m_back->setAccessibleName(tr("Scroll Left"));
    m_on->setAccessibleName(tr("Scroll Right"));
    connect(m_back, &QToolButton::clicked, this, &TabBar::scrollBack);
    connect(m_on, &QToolButton::clicked, this, &TabBar::scrollOn);
}

int TabBar::insertTab(int index, const QString &text)
{
    index = std::clamp(index, 0, count());
    // The new tab's width is -1 until measured; edges left of index stay valid, so only those from
    // index on are dropped.
    m_tabs.insert(m_tabs.begin() + index, Tab{text, QString(), -1});
    forgetPlacesFrom(index);
    // Indices shift under the mouse, so hover is cleared rather than remapped.
    m_hoveredTab = m_hoveredMark = -1;
    if (m_pressedTab >= index)
        ++m_pressedTab;
    if (count() == 1) {
        m_current = 0;
        tabsChanged();
        emit currentChanged(0);
        return index;
    }
    // The same tab stays current; its index grows by one, but no currentChanged is sent for that.
    if (index <= m_current)
        ++m_current;
    tabsChanged();
    return index;
}

void TabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    m_tabs.erase(m_tabs.begin() + index);
    forgetPlacesFrom(index);
    m_hoveredTab = m_hoveredMark = m_pressedMark = -1;
    if (m_pressedTab == index) {
        m_pressedTab = -1;
        m_dragging = false;
    } else if (m_pressedTab > index) {
        --m_pressedTab;
    }
    if (index == m_current) {
        // The one now at index (the old next), or the new last: removing tab 2 of 3 while current
        // leaves count 2 and min(2, 1) = 1. An empty bar has -1.
        m_current = count() == 0 ? -1 : std::min(index, count() - 1);
        tabsChanged();
        emit currentChanged(m_current);
        return;
    }
    if (index < m_current) {
        // Same tab, smaller index, and the signal is sent so listeners can follow.
        --m_current;
        tabsChanged();
        emit currentChanged(m_current);
        return;
    }
    tabsChanged();
}

void TabBar::moveTab(int from, int to)
{
    if (from == to || from < 0 || from >= count() || to < 0 || to >= count())
        return;
    Tab moved = std::move(m_tabs[size_t(from)]);
    m_tabs.erase(m_tabs.begin() + from);
    m_tabs.insert(m_tabs.begin() + to, std::move(moved));
    // Edges left of the lower of the two positions are untouched by the move.
    forgetPlacesFrom(std::min(from, to));
    // The current tab goes with its page.
    if (m_current == from)
        m_current = to;
    else if (from < m_current && to >= m_current)
        --m_current;
    else if (from > m_current && to <= m_current)
        ++m_current;
    if (m_pressedTab == from)
        m_pressedTab = to;
    tabsChanged();
    emit tabMoved(from, to);
}

QString TabBar::tabText(int index) const
{
    return index >= 0 && index < count() ? m_tabs[size_t(index)].text : QString();
}

void TabBar::setTabText(int index, const QString &text)
{
    if (index < 0 || index >= count() || m_tabs[size_t(index)].text == text)
        return;
    m_tabs[size_t(index)].text = text;
    m_tabs[size_t(index)].width = -1;
    forgetPlacesFrom(index);
    tabsChanged();
}

QString TabBar::tabToolTip(int index) const
{
    return index >= 0 && index < count() ? m_tabs[size_t(index)].toolTip : QString();
}

void TabBar::setTabToolTip(int index, const QString &tip)
{
    // The tip is not drawn, so no repaint or relayout is needed.
    if (index >= 0 && index < count())
        m_tabs[size_t(index)].toolTip = tip;
}

void TabBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    // A tab being dragged stays the current one until it is let go.
    if (m_dragging)
        return;
    m_current = index;
    makeVisible(index);
    update();
    emit currentChanged(index);
}

// ---------------------------------------------------------------------------------------------------------------
// Sizes and places

QSize TabBar::closeSize() const
{
    return {style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, nullptr, this)};
}

int TabBar::tabHeight() const
{
    if (m_tabHeight < 0) {
        // As the toolkit's bar measures a tab beside a button: the text's line, the mark, the style's frame.
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.rightButtonSize = closeSize();
        const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
        // Height only: width does not matter here, and the result is cached until forgetSizes.
        const QSize content(0, std::max(fontMetrics().height(), option.rightButtonSize.height()) + vframe);
        m_tabHeight = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, content, this).height();
    }
    return m_tabHeight;
}

int TabBar::tabWidth(int index) const
{
    const Tab &tab = m_tabs[size_t(index)];
    if (tab.width < 0) {
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.text = tab.text;
        option.rightButtonSize = closeSize();
        const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
        const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
        const int text = fontMetrics().size(Qt::TextShowMnemonic, tab.text).width();
        // The close mark's width and padding are added so text and mark fit side by side.
        const QSize content(text + hframe + option.rightButtonSize.width() + MarkPadding,
                            std::max(fontMetrics().height(), option.rightButtonSize.height()) + vframe);
        // The cache is written from a const method, so the struct is cast; -1 marks it unmeasured.
        const_cast<Tab &>(tab).width = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, content, this).width();
    }
    return tab.width;
}

int TabBar::leftOf(int index) const
{
    index = std::clamp(index, 0, count());
    // Grows m_left one tab at a time from the last edge kept. Example: widths 50 and 60 give {0,
    // 50, 110}, so leftOf(2) = 110, the whole width.
    while (int(m_left.size()) <= index) {
        const int placed = int(m_left.size()) - 1;
        m_left.push_back(m_left.back() + tabWidth(placed));
        WalkCounter::add(WalkCounter::LaidOutTabs, 1);
    }
    return m_left[size_t(index)];
}

int TabBar::firstEndingAfter(int x) const
{
    // Places are made as far as asked for, so the search looks in those made and makes more only past them.
    if (leftOf(count()) <= x)
        return count();
    // m_left[k+1] is tab k's right edge, so the first edge above x less one is the tab. With {0,
    // 50, 110}: x = 49 gives 0, x = 50 gives 1.
    const auto end = std::upper_bound(m_left.begin() + 1, m_left.end(), x);
    return int(end - m_left.begin()) - 1;
}

void TabBar::forgetPlacesFrom(int index)
{
    // Keeps m_left[0..index]; index 0 keeps only the leading 0.
    if (int(m_left.size()) > index + 1)
        m_left.resize(size_t(std::max(index, 0)) + 1);
}

void TabBar::forgetSizes()
{
    for (Tab &tab : m_tabs)
        tab.width = -1;
    m_tabHeight = -1;
    m_left.assign(1, 0);
}

int TabBar::shownWidth() const
{
    // The arrows sit at the right end, so the back arrow's x is where shown tabs stop.
    return m_back->isHidden() ? width() : m_back->x();
}

QRect TabBar::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return QRect();
    return QRect(leftOf(index) - m_offset, 0, tabWidth(index), tabHeight());
}

int TabBar::tabAt(const QPoint &pos) const
{
    // Points under the arrows or beside the bar hit no tab.
    if (pos.y() < 0 || pos.y() >= tabHeight() || pos.x() < 0 || pos.x() >= shownWidth())
        return -1;
    const int index = firstEndingAfter(pos.x() + m_offset);
    return index < count() ? index : -1;
}

QSize TabBar::sizeHint() const
{
    return {leftOf(count()), tabHeight()};
}

QSize TabBar::minimumSizeHint() const
{
    // Room for the arrows and a piece of a tab, as the toolkit's bar leaves.
    return {2 * m_on->sizeHint().width() + 75, tabHeight()};
}

void TabBar::placeArrows()
{
    QStyleOption option;
    option.initFrom(this);
    const bool needed = leftOf(count()) > width();
    if (needed) {
        // Where the style puts them, each as wide as it says an arrow is.
        const int arrow = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, &option, this);
        QRect back = style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
        QRect on = style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
        // Falls back to both arrows at the right end when the style gives no place for them.
        if (back.isEmpty() || on.isEmpty()) {
            back = QRect(width() - 2 * arrow, 0, arrow, height());
            on = QRect(width() - arrow, 0, arrow, height());
        }
        // Each rect is narrowed to the arrow width, keeping its right edge.
        back.setX(back.right() + 1 - arrow);
        back.setWidth(arrow);
        on.setX(on.right() + 1 - arrow);
        on.setWidth(arrow);
        m_back->setGeometry(back);
        m_on->setGeometry(on);
    }
    m_back->setVisible(needed);
    m_on->setVisible(needed);
    // Without arrows everything fits, so scrolling resets to 0; with them the present offset is
    // clamped again.
    setOffset(needed ? m_offset : 0);
}

void TabBar::setOffset(int offset)
{
    // Example: tabs 500 wide shown in 300 allow offsets 0 to 200.
    const int most = std::max(0, leftOf(count()) - shownWidth());
    offset = std::clamp(offset, 0, most);
    m_back->setEnabled(offset > 0);
    m_on->setEnabled(offset < most);
    if (offset != m_offset) {
        m_offset = offset;
        // Tabs moved under the mouse, so the old hover no longer applies.
        m_hoveredTab = m_hoveredMark = -1;
        update();
    }
}

void TabBar::makeVisible(int index)
{
    if (index < 0 || index >= count())
        return;
    const int left = leftOf(index);
    const int right = leftOf(index + 1);
    if (left < m_offset)
        setOffset(left);
    else if (right > m_offset + shownWidth())
        setOffset(right - shownWidth());
    else
        setOffset(m_offset);
}

void TabBar::scrollBack()
{
    // The tab cut off at the left, or the one before the first shown, comes in whole.
    const int first = firstEndingAfter(m_offset);
    // Example with edges 0, 50, 110, 180: offset 80 cuts tab 1, giving offset 50; from offset 50
    // tab 1 is whole, so tab 0 comes in, giving offset 0.
    const int index = first < count() && leftOf(first) < m_offset ? first : first - 1;
    if (index >= 0)
        setOffset(leftOf(index));
}

void TabBar::scrollOn()
{
    // The tab cut off at the right, or the one after the last shown, comes in whole.
    const int last = firstEndingAfter(m_offset + shownWidth() - 1);
    // Same test at the right edge: the last tab touching the shown area, if cut, else the next, is
    // aligned to end at its right edge.
    const int index = last < count() && leftOf(last + 1) > m_offset + shownWidth() ? last : last + 1;
    if (index < count())
        setOffset(leftOf(index + 1) - shownWidth());
}

void TabBar::tabsChanged()
{
    // The arrows go first because shownWidth, which makeVisible uses, depends on them.
    placeArrows();
    makeVisible(m_current);
    update();
    updateGeometry();
}

// ---------------------------------------------------------------------------------------------------------------
// Paint

void TabBar::initStyleOption(QStyleOptionTab *option, int index) const
{
    // As the toolkit's bar readies a tab's look.
    option->initFrom(this);
    // Focus and hover as initFrom sets them are the widget's; they are set per tab below.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option->rect = tabRect(index);
    option->row = 0;
    option->shape = QTabBar::RoundedNorth;
    option->text = m_tabs[size_t(index)].text;
    option->rightButtonSize = closeSize();
    option->documentMode = false;
    option->features |= QStyleOptionTab::HasFrame;
    option->tabIndex = index;
    const bool current = index == m_current;
    if (current)
        option->state |= QStyle::State_Selected;
    if (current && hasFocus())
        option->state |= QStyle::State_HasFocus;
    if (isActiveWindow())
        option->state |= QStyle::State_Active;
    if (!m_dragging && index == m_hoveredTab)
        option->state |= QStyle::State_MouseOver;
    // Sunken only on a plain press, not while dragging or holding the mark.
    if (index == m_pressedTab && !m_dragging && m_pressedMark < 0)
        option->state |= QStyle::State_Sunken;
    if (index > 0 && index - 1 == m_current)
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else if (index + 1 < count() && index + 1 == m_current)
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    else
        option->selectedPosition = QStyleOptionTab::NotAdjacent;
    const bool first = index == 0;
    const bool last = index == count() - 1;
    option->position = first && last ? QStyleOptionTab::OnlyOneTab
                       : first       ? QStyleOptionTab::Beginning
                       : last        ? QStyleOptionTab::End
                                     : QStyleOptionTab::Middle;
}

QRect TabBar::closeRect(int index) const
{
    if (index < 0 || index >= count())
        return QRect();
    QStyleOptionTab option;
    initStyleOption(&option, index);
    return markRect(option);
}

QRect TabBar::markRect(const QStyleOptionTab &option) const
{
    QRect mark = style()->subElementRect(QStyle::SE_TabBarTabRightButton, &option, this);
    mark.setSize(closeSize());
    return mark;
}

void TabBar::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    const QRect dirty = event->rect();
    const int shown = shownWidth();
    const int first = firstEndingAfter(m_offset + std::max(dirty.left(), 0));
    // The dirty rect's right is clamped to the shown width so tabs under the arrows are not drawn;
    // end is one past the last tab touched.
    const int end = std::min(count(), firstEndingAfter(m_offset + std::min(dirty.right(), shown - 1)) + 1);
    auto drawTab = [&](int i) {
        WalkCounter::add(WalkCounter::PaintedTabs, 1);
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTab, option);
        const QRect mark = markRect(option);
        // The tab body is always drawn, the mark only when it needs repainting.
        if (!mark.intersects(dirty))
            return;
        // As the toolkit's own close button draws itself.
        QStyleOption markOption;
        markOption.initFrom(this);
        markOption.rect = mark;
        markOption.state |= QStyle::State_AutoRaise;
        if (isEnabled() && i == m_hoveredMark && m_pressedMark < 0)
            markOption.state |= QStyle::State_Raised;
        // Sunken only while the pressed mark is still under the mouse, so dragging off it shows it
        // released.
        if (i == m_pressedMark && i == m_hoveredMark)
            markOption.state |= QStyle::State_Sunken;
        if (i == m_current)
            markOption.state |= QStyle::State_Selected;
        painter.drawPrimitive(QStyle::PE_IndicatorTabClose, markOption);
    };
    for (int i = first; i < end; ++i) {
        if (i != m_current)
            drawTab(i);
    }
    // The current tab over its neighbours.
    if (m_current >= first && m_current < end)
        drawTab(m_current);
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeArrows();
    makeVisible(m_current);
}

void TabBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeArrows();
    makeVisible(m_current);
}

void TabBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Cached widths and height were measured in the old font or style.
        forgetSizes();
        tabsChanged();
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse, wheel, keys, tool tips

int TabBar::closeAt(const QPoint &pos) const
{
    const int index = tabAt(pos);
    return index >= 0 && closeRect(index).contains(pos) ? index : -1;
}

void TabBar::setHovered(int tab, int mark)
{
    if (tab == m_hoveredTab && mark == m_hoveredMark)
        return;
    // Repaints the old and the new hovered tab; tabRect(-1) is empty, so -1 repaints nothing.
    for (int i : {m_hoveredTab, tab})
        update(tabRect(i));
    m_hoveredTab = tab;
    m_hoveredMark = mark;
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored so the parent can handle other buttons.
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int mark = closeAt(pos);
    if (mark >= 0) {
        // The tab is neither chosen nor dragged by its mark.
        m_pressedMark = mark;
        setHovered(mark, mark);
        update(closeRect(mark));
        return;
    }
    const int tab = tabAt(pos);
    if (tab < 0) {
        event->ignore();
        return;
    }
    m_pressedTab = tab;
    // Kept to measure the drag threshold from.
    m_pressPos = pos;
    setCurrentIndex(tab);
    update(tabRect(tab));
}

void TabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of two quick clicks on marks: a press like the first, never a double click on the tab.
    if (event->button() == Qt::LeftButton && closeAt(event->position().toPoint()) >= 0) {
        // The toolkit sends a double click in place of the second press, so it is handled as a
        // press.
        mousePressEvent(event);
        return;
    }
    event->ignore();
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_pressedMark >= 0) {
        const int mark = closeAt(pos);
        // Keeps the hovered mark current so the pressed mark draws sunken only while under the
        // mouse.
        setHovered(mark >= 0 ? mark : tabAt(pos), mark);
        update(closeRect(m_pressedMark));
        return;
    }
    if (m_pressedTab >= 0 && m_movable && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            update();
        }
        if (m_dragging) {
            // The tab takes the place of a neighbour once the mouse passes that one's middle.
            const int x = std::clamp(pos.x(), 0, std::max(shownWidth() - 1, 0)) + m_offset;
            int to = m_pressedTab;
            // Example, edges 0, 50, 110 and widths 50, 60, 70, tab 1 dragged: x = 146 reaches 110
            // + 35, so it moves to 2.
            while (to + 1 < count() && x >= leftOf(to + 1) + tabWidth(to + 1) / 2)
                ++to;
            while (to > 0 && x < leftOf(to - 1) + tabWidth(to - 1) / 2)
                --to;
            if (to != m_pressedTab)
                moveTab(m_pressedTab, to);
            makeVisible(m_pressedTab);
            return;
        }
    }
    setHovered(tabAt(pos), closeAt(pos));
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (m_pressedMark >= 0) {
        const int pressed = m_pressedMark;
        m_pressedMark = -1;
        update(closeRect(pressed));
        // A close is requested only when released over the same mark that was pressed.
        if (closeAt(event->position().toPoint()) == pressed)
            emit tabCloseRequested(pressed);
        return;
    }
    if (m_pressedTab >= 0)
        update(tabRect(m_pressedTab));
    m_pressedTab = -1;
    if (m_dragging) {
        m_dragging = false;
        update();
    }
}

void TabBar::wheelEvent(QWheelEvent *event)
{
    // A notch of the wheel chooses the tab before or after the current one.
    const QPoint angle = event->angleDelta();
    // The larger axis is used, so horizontal wheels work too; the remainder is kept for the next
    // event.
    m_wheelDelta += std::abs(angle.y()) > std::abs(angle.x()) ? angle.y() : angle.x();
    const int steps = m_wheelDelta / WheelStep;
    if (steps == 0 || count() == 0)
        return;
    m_wheelDelta -= steps * WheelStep;
    // Turning up (positive) goes back: two events of 60 make one step from m_current to m_current
    // - 1, clamped, no wrap-around.
    setCurrentIndex(std::clamp(m_current - steps, 0, count() - 1));
}

void TabBar::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) || count() == 0) {
        event->ignore();
        return;
    }
    // In right-to-left layouts the right key goes back.
    const bool back = event->key() == (isRightToLeft() ? Qt::Key_Right : Qt::Key_Left);
    setCurrentIndex(std::clamp(m_current + (back ? -1 : 1), 0, count() - 1));
}

void TabBar::leaveEvent(QEvent *event)
{
    setHovered(-1, -1);
    QWidget::leaveEvent(event);
}

bool TabBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int mark = closeAt(help->pos());
        if (mark >= 0) {
            // The mark's rect bounds the tip, so it hides when the mouse leaves the mark.
            QToolTip::showText(help->globalPos(), tr("Close Tab"), this, closeRect(mark));
            return true;
        }
        const int tab = tabAt(help->pos());
        if (tab >= 0 && !m_tabs[size_t(tab)].toolTip.isEmpty()) {
            QToolTip::showText(help->globalPos(), m_tabs[size_t(tab)].toolTip, this, tabRect(tab));
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        // Returns true after ignoring, so no tip is left showing from an earlier tab.
        return true;
    }
    if (event->type() == QEvent::HoverLeave)
        setHovered(-1, -1);
    return QWidget::event(event);
}
