#include "PageSplitter.h"

#include <QChildEvent>
#include <QEvent>

PageSplitter::PageSplitter(QWidget *parent)
    : QSplitter(parent)
{
}

template <typename Compute>
QSize PageSplitter::kept(QSize &hint, Compute compute) const
{
    if (orientation() != m_hintOrientation)
        forgetHints();
    if (!hint.isValid()) {
        hint = compute();
        m_hintOrientation = orientation();
    }
    return hint;
}

QSize PageSplitter::sizeHint() const
{
    return kept(m_sizeHint, [this] { return QSplitter::sizeHint(); });
}

QSize PageSplitter::minimumSizeHint() const
{
    return kept(m_minimumSizeHint, [this] { return QSplitter::minimumSizeHint(); });
}

bool PageSplitter::event(QEvent *event)
{
    switch (event->type()) {
    // A view's hints changed, or a view was shown or hidden, while the page was shown; the page itself shown
    // (what changed while it was hidden told it nothing); its font or style.
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
        forgetHints();
        break;
    default:
        break;
    }
    return QSplitter::event(event);
}

void PageSplitter::childEvent(QChildEvent *event)
{
    forgetHints();
    QSplitter::childEvent(event);
}

void PageSplitter::forgetHints() const
{
    m_sizeHint = QSize();
    m_minimumSizeHint = QSize();
}
