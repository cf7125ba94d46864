#include "PageSplitter.h"

#include <QChildEvent>
#include <QEvent>

PageSplitter::PageSplitter(QWidget *parent)
    : QSplitter(parent)
{
}

QSize PageSplitter::sizeHint() const
{
    if (orientation() != m_hintOrientation)
        const_cast<PageSplitter *>(this)->forgetHints();
    if (!m_sizeHint.isValid()) {
        m_sizeHint = QSplitter::sizeHint();
        m_hintOrientation = orientation();
    }
    return m_sizeHint;
}

QSize PageSplitter::minimumSizeHint() const
{
    if (orientation() != m_hintOrientation)
        const_cast<PageSplitter *>(this)->forgetHints();
    if (!m_minimumSizeHint.isValid()) {
        m_minimumSizeHint = QSplitter::minimumSizeHint();
        m_hintOrientation = orientation();
    }
    return m_minimumSizeHint;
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

void PageSplitter::forgetHints()
{
    m_sizeHint = QSize();
    m_minimumSizeHint = QSize();
}
