#include "HTMLView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>

#include "EditView.h"

namespace {
// Larger files are not read: a preview must not stall on them.
constexpr qint64 MaxResourceBytes = 32 * 1024 * 1024;
} // namespace

HTMLView::HTMLView(QWidget *parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

void HTMLView::remember(EditView *view)
{
    m_view = view;
    m_lastFill.start();
    const QString path = view ? view->fullPath() : QString();
    m_baseDir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

void HTMLView::setHtmlOf(const QString &html, EditView *view)
{
    remember(view);
    setHtml(html);
}

void HTMLView::setPlainTextOf(const QString &text, EditView *view)
{
    remember(view);
    setPlainText(text);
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
    // Pictures and style sheets from local regular files only: nothing from the network, and no FIFO or device
    // that would block the reader.
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource)
        return QVariant();
    QString path;
    if (name.isLocalFile())
        path = name.toLocalFile();
    else if (name.scheme().isEmpty())
        path = name.path();
    if (path.isEmpty() || (m_baseDir.isEmpty() && QDir::isRelativePath(path)))
        return QVariant();
    if (QDir::isRelativePath(path))
        path = QDir(m_baseDir).filePath(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxResourceBytes)
        return QVariant();
    if (type == QTextDocument::StyleSheetResource) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QVariant(QString::fromUtf8(file.readAll())) : QVariant();
    }
    const QImage image(path);
    return image.isNull() ? QVariant() : QVariant(image);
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
