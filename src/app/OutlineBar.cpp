/*
 * Draws an outline straight from a shared OutlineLayout: entry 0 is the title and entry n is
 * layout row n-1. Folding is kept as an ascending list of folded entries, and refold() turns it
 * into ascending hidden runs. entryOfRow() and rowOfEntry() then map between shown rows and
 * entries by binary search on those runs. Painting, hit tests, scrolling and keys all work in
 * rows, so after any change to m_folded, refold() must run before updateScrollBars() and any row
 * lookup. setOutline() carries fold, current and scroll state across a layout that was compared
 * with the one shown.
 */
#include "OutlineBar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>

#include "OutlineLayout.h"

namespace {

// Each icon is loaded once, on first use, and shared by every paint.
const QIcon &classIcon()
{
    static const QIcon icon(QStringLiteral(":/MainWindow/Resources/class.png"));
    return icon;
}

const QIcon &functionIcon()
{
    static const QIcon icon(QStringLiteral(":/MainWindow/Resources/func.png"));
    return icon;
}

} // namespace

OutlineBar::OutlineBar(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Row height and indent come from the style before any layout is set; changeEvent redoes them
    // on a font or style change.
    updateMetrics();
}

OutlineBar::~OutlineBar() = default;

int OutlineBar::entryCount() const
{
    // Without a layout, the title counts only once it is set; clearOutline() nulls it, which gives
    // 0.
    if (m_layout)
        return 1 + int(m_layout->size());
    return m_title.isNull() ? 0 : 1;
}

void OutlineBar::clearOutline()
{
    m_title = QString();
    m_layout.reset();
    m_folded.clear();
    m_current = -1;
    refold();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void OutlineBar::setOutline(const QString &title, std::shared_ptr<const OutlineLayout> layout)
{
    // Nothing shown and nothing to show: the scroll position is left alone.
    if (m_title.isNull() && !layout && title.isNull())
        return;
    if (layout == m_layout && title == m_title && !m_title.isNull())
        return;
    // Runs when the layout changes or on the first show after a clear. A change of title alone
    // only reaches the text update below.
    if (layout != m_layout || m_title.isNull()) {
        // Only a layout diffed against exactly the one shown has sameFront leading rows and
        // sameBack trailing rows that correspond.
        const bool kept = layout && m_layout && !m_title.isNull() && layout->comparedWith() == m_layout;
        const int oldCount = entryCount();
        const int newCount = 1 + (layout ? int(layout->size()) : 0);
        const int front = kept ? int(layout->sameFront()) : 0;
        const int back = kept ? int(layout->sameBack()) : 0;
        // Where an entry shown now goes: the title and the shared runs stay, the rest goes.
        const auto map = [&](int entry) {
            if (entry < 0 || !kept)
                return entry == 0 && !m_title.isNull() ? 0 : -1;
            // Example: 11 entries now and 13 after, front 3, back 2. Entries 0 to 3 keep their
            // numbers, old 9 and 10 become 11 and 12, and 4 to 8 map to -1.
            if (entry <= front)
                return entry;
            if (entry >= oldCount - back)
                return entry + newCount - oldCount;
            return -1;
        };
        // The first shown row and its pixel offset, so the same entry can be put back on top after
        // the change.
        const int firstRow = verticalScrollBar()->value() / std::max(1, m_rowHeight);
        const int offset = verticalScrollBar()->value() % std::max(1, m_rowHeight);
        const int top = kept ? map(firstRow < rowCount() ? entryOfRow(firstRow) : -1) : -1;
        const int current = map(m_current);
        std::vector<int> folded;
        // Folds and the current entry are mapped while m_layout and m_title still describe the old
        // outline, which map relies on.
        for (const int entry : m_folded) {
            const int now = map(entry);
            if (now >= 0)
                folded.push_back(now);
        }
        m_layout = std::move(layout);
        m_title = title.isNull() ? QStringLiteral("") : title;
        m_folded.clear();
        // A mapped fold is kept only if that entry still has children in the new layout.
        for (const int entry : folded) {
            if (hasChildren(entry))
                m_folded.push_back(entry);
        }
        m_current = current;
        // Both updateScrollBars() and rowOfEntry() read the hidden runs, so refold() comes first.
        refold();
        updateScrollBars();
        const int topRow = top >= 0 ? rowOfEntry(top) : -1;
        // A top entry that is still shown returns to its row and pixel offset. Otherwise a kept
        // outline keeps its scroll value, and a new one starts at the top.
        verticalScrollBar()->setValue(topRow >= 0 ? topRow * m_rowHeight + offset
                                      : kept  ? verticalScrollBar()->value()
                                              : 0);
    }
    // A null title is stored as empty, so a null m_title means only "cleared".
    m_title = title.isNull() ? QStringLiteral("") : title;
    viewport()->update();
}

QString OutlineBar::text(int entry) const
{
    if (entry == 0)
        return m_title;
    if (!m_layout || entry < 0 || entry > int(m_layout->size()))
        return QString();
    return m_layout->text(size_t(entry - 1)).toString();
}

int OutlineBar::depth(int entry) const
{
    if (!m_layout || entry <= 0 || entry > int(m_layout->size()))
        return 0;
    return m_layout->row(size_t(entry - 1)).depth;
}

QVariant OutlineBar::data(int entry, int role) const
{
    if (entry < 0 || entry >= entryCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return text(entry);
    case Qt::DecorationRole:
        if (entry > 0) {
            switch (m_layout->row(size_t(entry - 1)).icon) {
            case OutlineLayout::ClassIcon: return classIcon();
            case OutlineLayout::FunctionIcon: return functionIcon();
            case OutlineLayout::NoIcon: break;
            }
        }
        return QVariant();
    case LineRole:
        if (entry > 0) {
            const uint32_t line = m_layout->row(size_t(entry - 1)).line;
            // A line of 0 means the entry has no line, so LineRole gives nothing.
            if (line > 0)
                return int(line);
        }
        return QVariant();
    default:
        return QVariant();
    }
}

int OutlineBar::subtreeEnd(int entry) const
{
    // The title's subtree is everything. For other entries, the result is one past the last entry
    // under it: a row end of 6 for entry 4 gives 7, so entries 5 and 6 lie under it.
    if (entry == 0)
        return entryCount();
    return int(m_layout->row(size_t(entry - 1)).end) + 1;
}

bool OutlineBar::hasChildren(int entry) const
{
    return entry >= 0 && entry < entryCount() && subtreeEnd(entry) > entry + 1;
}

bool OutlineBar::isExpanded(int entry) const
{
    // m_folded is kept ascending, which binary_search needs.
    return hasChildren(entry) && !std::binary_search(m_folded.begin(), m_folded.end(), entry);
}

void OutlineBar::setExpanded(int entry, bool expanded)
{
    if (!hasChildren(entry) || isExpanded(entry) == expanded)
        return;
    // The first entry in view stays first.
    const int firstRow = verticalScrollBar()->value() / m_rowHeight;
    const int offset = verticalScrollBar()->value() % m_rowHeight;
    const int top = firstRow < rowCount() ? entryOfRow(firstRow) : -1;
    // Thanks to the early return, the entry is present when unfolding and absent when folding;
    // lower_bound keeps the order.
    const auto at = std::lower_bound(m_folded.begin(), m_folded.end(), entry);
    if (expanded)
        m_folded.erase(at);
    else
        m_folded.insert(at, entry);
    // The current entry, when it is folded away, gives way to the entry that hides it.
    if (!expanded && m_current > entry && m_current < subtreeEnd(entry))
        m_current = entry;
    refold();
    updateScrollBars();
    const int topRow = top >= 0 ? rowOfEntry(top) : -1;
    if (topRow >= 0)
        verticalScrollBar()->setValue(topRow * m_rowHeight + offset);
    viewport()->update();
}

void OutlineBar::refold()
{
    m_hidden.clear();
    m_hiddenTotal = 0;
    // Example: folds at 2 (subtree end 6), 4 (end 5) and 8 (end 10). Fold 2 hides 3 to 5, giving
    // {3,3,0}; fold 4 lies inside that run and is skipped; fold 8 hides 9, giving {9,1,3}. The
    // total is 4.
    for (const int entry : m_folded) {
        // A fold inside a hidden run changes nothing.
        if (!m_hidden.empty() && entry < m_hidden.back().start + m_hidden.back().count)
            continue;
        const int count = subtreeEnd(entry) - entry - 1;
        if (count <= 0)
            continue;
        m_hidden.push_back({entry + 1, count, m_hiddenTotal});
        m_hiddenTotal += count;
    }
}

int OutlineBar::entryOfRow(int row) const
{
    // The last run that starts at or before the row: the row lies after it.
    const auto after = std::upper_bound(m_hidden.begin(), m_hidden.end(), row,
                                        [](int r, const Hidden &h) { return r < h.start - h.before; });
    // With the runs above, run {3,3,0} starts at row 3 and {9,1,3} at row 6. Row 5 gives 5+0+3 =
    // entry 8, and row 6 gives 6+3+1 = entry 10.
    if (after == m_hidden.begin())
        return row;
    const Hidden &h = *(after - 1);
    return row + h.before + h.count;
}

int OutlineBar::rowOfEntry(int entry) const
{
    if (entry < 0 || entry >= entryCount())
        return -1;
    const auto after = std::upper_bound(m_hidden.begin(), m_hidden.end(), entry,
                                        [](int e, const Hidden &h) { return e < h.start; });
    if (after == m_hidden.begin())
        return entry;
    const Hidden &h = *(after - 1);
    // With the same runs, entry 4 lies inside {3,3} and is hidden, while entry 10 gives row 10-3-1
    // = 6.
    if (entry < h.start + h.count)
        return -1;
    return entry - h.before - h.count;
}

int OutlineBar::parentOf(int entry) const
{
    // Walks back to the nearest earlier entry of smaller depth; depth 1 or less sits directly
    // under the title.
    const int d = depth(entry);
    if (entry <= 0)
        return -1;
    if (d <= 1)
        return 0;
    for (int e = entry - 1; e > 0; --e) {
        if (depth(e) < d)
            return e;
    }
    return 0;
}

QRect OutlineBar::entryRect(int entry) const
{
    const int row = rowOfEntry(entry);
    if (row < 0)
        return QRect();
    return QRect(0, row * m_rowHeight - verticalScrollBar()->value(), viewport()->width(), m_rowHeight);
}

int OutlineBar::entryAt(const QPoint &pos) const
{
    if (pos.y() < 0)
        return -1;
    // The sum is taken in 64 bits, and the row is checked against rowCount before it is mapped.
    const qint64 row = (qint64(pos.y()) + verticalScrollBar()->value()) / m_rowHeight;
    return row < rowCount() ? entryOfRow(int(row)) : -1;
}

void OutlineBar::scrollToEntry(int entry)
{
    const int row = rowOfEntry(entry);
    if (row < 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int top = row * m_rowHeight;
    // Scrolls as little as possible: up to the row's top, or down until its bottom meets the
    // viewport's bottom.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + m_rowHeight > bar->value() + viewport()->height())
        bar->setValue(top + m_rowHeight - viewport()->height());
}

void OutlineBar::setCurrentEntry(int entry)
{
    // An entry out of range leaves no entry current.
    m_current = entry >= 0 && entry < entryCount() ? entry : -1;
    if (m_current >= 0)
        scrollToEntry(m_current);
    viewport()->update();
}

void OutlineBar::jumpToCurrent()
{
    // An invalid value gives 0 here, so the title, entries without a line and no current entry
    // emit nothing.
    const int line = data(m_current, LineRole).toInt();
    if (line > 0)
        emit jump(line - 1);
}

void OutlineBar::updateMetrics()
{
    // The height is measured on a sample item with a 16x16 icon, the size drawEntry uses, so all
    // rows share it. The minimum of 1 keeps the divisions by m_rowHeight defined.
    m_indent = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.text = QStringLiteral("Xg");
    option.icon = classIcon();
    option.decorationSize = QSize(16, 16);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.widget = this;
    m_rowHeight = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

void OutlineBar::updateScrollBars()
{
    QScrollBar *bar = verticalScrollBar();
    const qint64 height = qint64(rowCount()) * m_rowHeight;
    // Example: 1000 rows of 20 px in a 300 px viewport give a maximum of 19700; the product is
    // taken in 64 bits and clamped to int.
    bar->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(m_rowHeight);
}

QRect OutlineBar::branchRect(int entry, int y) const
{
    return QRect(depth(entry) * m_indent, y, m_indent, m_rowHeight);
}

void OutlineBar::drawEntry(QPainter &painter, int entry, int y)
{
    // The text starts one indent to the right of the branch indicator, which branchRect places at
    // depth times indent.
    const int left = (depth(entry) + 1) * m_indent;
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.widget = this;
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.rect = QRect(left, y, viewport()->width() - left, m_rowHeight);
    option.text = text(entry);
    option.features = QStyleOptionViewItem::HasDisplay;
    const QVariant icon = data(entry, Qt::DecorationRole);
    if (icon.isValid()) {
        option.icon = icon.value<QIcon>();
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    option.decorationSize = QSize(16, 16);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    // initFrom may set focus and hover; focus is added back only for the current entry.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (isActiveWindow())
        option.state |= QStyle::State_Active;
    const bool current = entry == m_current;
    if (current) {
        option.state |= QStyle::State_Selected;
        if (hasFocus())
            option.state |= QStyle::State_HasFocus;
        // Styles that ask for it paint the selection across the whole row, branch area included.
        if (style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &option, this)) {
            QStyleOptionViewItem row = option;
            row.rect = QRect(0, y, viewport()->width(), m_rowHeight);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &row, &painter, this);
        }
    }
    if (hasChildren(entry)) {
        QStyleOption branch;
        branch.initFrom(this);
        branch.rect = branchRect(entry, y);
        branch.state = QStyle::State_Item | QStyle::State_Children | QStyle::State_Enabled;
        if (isExpanded(entry))
            branch.state |= QStyle::State_Open;
        if (current)
            branch.state |= QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
    }
    style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
}

void OutlineBar::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int value = verticalScrollBar()->value();
    const int rows = rowCount();
    qint64 drawn = 0;
    // Only rows that meet the viewport are drawn, and m_largestBatch records the most drawn at
    // once.
    for (int row = value / m_rowHeight; row < rows; ++row) {
        const int y = row * m_rowHeight - value;
        if (y >= viewport()->height())
            break;
        drawEntry(painter, entryOfRow(row), y);
        ++drawn;
    }
    m_largestBatch = std::max(m_largestBatch, drawn);
}

void OutlineBar::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

// paintEvent reads the scroll value itself, so a repaint is all that scrolling needs.
void OutlineBar::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool OutlineBar::event(QEvent *e)
{
    // Every key comes to keyPressEvent, Tab too, which would otherwise move the focus.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QAbstractScrollArea::event(e);
}

bool OutlineBar::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int entry = entryAt(help->pos());
        // The tip shows the entry's full text, which the row may elide, and stays while the mouse
        // is inside the entry's rect.
        if (entry >= 0)
            QToolTip::showText(help->globalPos(), text(entry), viewport(), entryRect(entry));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void OutlineBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int entry = entryAt(e->position().toPoint());
    if (entry < 0)
        return;
    const QRect rect = entryRect(entry);
    // A click on the branch indicator toggles the fold; any click also makes the entry current.
    if (hasChildren(entry) && branchRect(entry, rect.y()).contains(e->position().toPoint()))
        setExpanded(entry, !isExpanded(entry));
    setCurrentEntry(entry);
}

void OutlineBar::mouseDoubleClickEvent(QMouseEvent *)
{
    jumpToCurrent();
}

void OutlineBar::moveCurrent(int entry)
{
    // Out-of-range targets, such as the title's parent of -1, are ignored.
    if (entry >= 0 && entry < entryCount())
        setCurrentEntry(entry);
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
    const int rows = rowCount();
    // With no current entry the row is -1: Up and Down both go to row 0, and PageDown goes to row
    // page.
    const int row = m_current >= 0 ? rowOfEntry(m_current) : -1;
    const int page = std::max(1, viewport()->height() / m_rowHeight);
    switch (e->key()) {
    case Qt::Key_Up:
        if (rows > 0)
            moveCurrent(entryOfRow(std::max(0, row - 1)));
        return;
    case Qt::Key_Down:
        if (rows > 0)
            moveCurrent(entryOfRow(std::min(rows - 1, row + 1)));
        return;
    case Qt::Key_PageUp:
        if (rows > 0)
            moveCurrent(entryOfRow(std::max(0, row - page)));
        return;
    case Qt::Key_PageDown:
        if (rows > 0)
            moveCurrent(entryOfRow(std::min(rows - 1, std::max(row, 0) + page)));
        return;
    case Qt::Key_Home:
        if (rows > 0)
            moveCurrent(0);
        return;
    case Qt::Key_End:
        if (rows > 0)
            moveCurrent(entryOfRow(rows - 1));
        return;
    case Qt::Key_Left:
        // Left folds an open entry, or else moves to its parent.
        if (isExpanded(m_current))
            setExpanded(m_current, false);
        else
            moveCurrent(parentOf(m_current));
        return;
    case Qt::Key_Right:
        if (hasChildren(m_current)) {
            if (!isExpanded(m_current))
                setExpanded(m_current, true);
            else
                moveCurrent(m_current + 1);
        }
        return;
    case Qt::Key_Plus:
        setExpanded(m_current, true);
        return;
    case Qt::Key_Minus:
        setExpanded(m_current, false);
        return;
    case Qt::Key_Asterisk:
        if (m_current >= 0) {
            // The entry and everything under it unfolds.
            const int end = subtreeEnd(m_current);
            // Folds inside the subtree are removed; erase_if keeps the rest ascending.
            std::erase_if(m_folded, [&](int f) { return f >= m_current && f < end; });
            refold();
            updateScrollBars();
            viewport()->update();
        }
        return;
    default:
        break;
    }
    // Printable text without Ctrl or Alt goes to type-ahead; other keys are ignored so the parent
    // can take them.
    if (!text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        keyboardSearch(text);
        return;
    }
    e->ignore();
}

void OutlineBar::keyboardSearch(const QString &text)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    // Keys typed in quick succession make one word; a new word starts after the current entry.
    const bool more = m_searchTime.isValid() && m_searchTime.elapsed() < QApplication::keyboardInputInterval();
    m_search = more ? m_search + text : text;
    m_searchTime.start();
    // A continued word is matched from the current entry, which may still fit it, and a new word
    // from the next row. The loop wraps around to row 0.
    const int from = m_current >= 0 ? rowOfEntry(m_current) + (more ? 0 : 1) : 0;
    for (int k = 0; k < rows; ++k) {
        const int entry = entryOfRow((std::max(from, 0) + k) % rows);
        const QString shown = entry == 0 ? m_title : QString();
        // Layout text is read as a view, so no string is made per entry looked at.
        const QStringView name = entry == 0 ? QStringView(shown) : m_layout->text(size_t(entry - 1));
        if (name.startsWith(m_search, Qt::CaseInsensitive)) {
            setCurrentEntry(entry);
            return;
        }
    }
}

void OutlineBar::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
    emit focusIn();
}

void OutlineBar::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void OutlineBar::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    // Row height and indent depend on font and style, and the scroll range depends on row height.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        updateMetrics();
        updateScrollBars();
        viewport()->update();
    }
}
