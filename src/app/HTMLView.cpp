#include "HTMLView.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QUrl>
#include <QWheelEvent>

#include "EditView.h"
#include "RichTextDocument.h"

HTMLView::HTMLView(QWidget *parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    m_document = RichTextDocument::install(this);
    m_document->setLocalFiles(true);
}

void HTMLView::remember(EditView *view)
{
    m_view = view;
    m_lastFill.start();
    const QString path = view ? view->fullPath() : QString();
    m_document->setLocalFiles(true, path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
}

void HTMLView::setHtmlOf(const QString &html, EditView *view)
{
    remember(view);
    RichTextDocument::setHtml(this, html);
    finishLayout();
}

void HTMLView::setPlainTextOf(const QString &text, EditView *view)
{
    remember(view);
    // The pictures of the last fill go with it.
    document()->clear();
    setPlainText(text);
    finishLayout();
}

void HTMLView::finishLayout()
{
    // The toolkit lays a large text out in later steps of the event loop; here it is done at once, so that the
    // refresh that filled the view pays for it and its back-off counts it.
    if (QAbstractTextDocumentLayout *layout = document()->documentLayout())
        layout->documentSize();
}

void HTMLView::setFontSize(int points)
{
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    update();
}

QVariant HTMLView::loadResource(int type, const QUrl &name)
{
    return m_document->resolve(type, name);
}

void HTMLView::wheelEvent(QWheelEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::ShiftModifier))) {
        const int size = std::max(1, font().pointSize() + (e->angleDelta().y() > 0 ? 1 : -1));
        setFontSize(size);
        emit showMessage(QStringLiteral("fontSize = %1").arg(size), 5000);
        e->accept();
        return;
    }
    // The rich-text edit would zoom on its own whenever Ctrl is held; here that is scrolling too.
    if (mods & Qt::ControlModifier)
        QAbstractScrollArea::wheelEvent(e);
    else
        QTextBrowser::wheelEvent(e);
}

void HTMLView::focusInEvent(QFocusEvent *e)
{
    QTextBrowser::focusInEvent(e);
    emit focusIn();
}
