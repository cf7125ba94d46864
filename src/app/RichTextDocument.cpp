#include "RichTextDocument.h"

#include <QDir>
#include <QTextEdit>
#include <QUrl>

#include "HtmlLimit.h"
#include "ReadOnlyFile.h"

RichTextDocument::RichTextDocument(QObject *parent)
    : QTextDocument(parent)
{
}

void RichTextDocument::setLocalFiles(bool allowed, const QString &folder)
{
    m_localFiles = allowed;
    m_folder = folder;
}

QImage RichTextDocument::emptyImage()
{
    static const QImage image = [] {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(Qt::transparent);
        return pixel;
    }();
    return image;
}

QVariant RichTextDocument::resolve(int type, const QUrl &name) const
{
    const bool image = type == QTextDocument::ImageResource;
    const QVariant nothing = image ? QVariant(emptyImage()) : QVariant(QString());
    if (!m_localFiles || (!image && type != QTextDocument::StyleSheetResource))
        return nothing;
    QString path;
    if (name.isLocalFile())
        path = name.toLocalFile();
    else if (name.scheme().isEmpty())
        path = name.path();
    if (path.isEmpty() || (m_folder.isEmpty() && QDir::isRelativePath(path)))
        return nothing;
    if (QDir::isRelativePath(path))
        path = QDir(m_folder).filePath(path);
    QByteArray bytes;
    if (!ReadOnlyFile::readAll(path, MaxResourceBytes, bytes))
        return nothing;
    if (!image)
        return QString::fromUtf8(bytes);
    const QImage picture = QImage::fromData(bytes);
    return picture.isNull() ? nothing : QVariant(picture);
}

QVariant RichTextDocument::loadResource(int type, const QUrl &name)
{
    // Kept until the next setHtml, as the toolkit keeps what it loads: a repaint reads nothing again.
    const QVariant answer = resolve(type, name);
    addResource(type, name, answer);
    return answer;
}

RichTextDocument *RichTextDocument::install(QTextEdit *edit)
{
    auto *doc = new RichTextDocument(edit);
    doc->setUndoRedoEnabled(edit->document()->isUndoRedoEnabled());
    doc->setDefaultFont(edit->document()->defaultFont());
    edit->setDocument(doc);
    return doc;
}

QString RichTextDocument::plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

void RichTextDocument::setHtml(QTextEdit *edit, const QString &html)
{
    edit->document()->clear();
    edit->setHtml(HtmlLimit::apply(html));
}
