#include "RichTextDocument.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>

#include "FileIdentity.h"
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

QVariant RichTextDocument::resolve(int type, const QUrl &name)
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
    // A NUL ("%00") would end the name at the system's calls and lead to another file.
    if (path.isEmpty() || path.contains(QChar(0)) || (m_folder.isEmpty() && QDir::isRelativePath(path)))
        return nothing;
    if (QDir::isRelativePath(path))
        path = QDir(m_folder).filePath(path);
    // The file, not its name, is the key: query strings, links and other paths to one picture cost one read.
    const FileIdentity file = FileIdentity::of(path);
    if (!file.exists() || !file.isRegular())
        return nothing;
    const auto key = std::make_tuple(type, file.device(), file.inode());
    if (const auto known = m_read.find(key); known != m_read.end())
        return known->second;
    QVariant answer = nothing;
    QByteArray bytes;
    if (ReadOnlyFile::readAll(path, MaxResourceBytes, bytes)) {
        if (!image) {
            answer = QString::fromUtf8(bytes);
        } else {
            const QImage picture = decode(bytes);
            // Handed over as a pixmap: the toolkit draws and measures a picture through one, and would convert
            // a picture of another format (a 1-bit PNG, for one) again at every layout and paint.
            if (!picture.isNull())
                answer = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                             ? QVariant(QPixmap::fromImage(picture))
                             : QVariant(picture);
        }
    }
    m_read.emplace(key, answer);
    return answer;
}

QImage RichTextDocument::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size, before any pixel is decoded; a picture that does not tell it is not decoded.
    const QSize size = reader.size();
    if (size.isEmpty())
        return QImage();
    const QImage::Format format = reader.imageFormat();
    const int headerBits = format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bitsPerPixel = std::max(32, headerBits);
    const qint64 cost = qint64(size.width()) * size.height() * bitsPerPixel / 8;
    if (cost > m_fillBytesLeft)
        return QImage();
    m_fillBytesLeft -= cost;
    ++m_decodedPictures;
    const QImage picture = reader.read();
    // A header that understates the picture pays for the rest.
    m_fillBytesLeft -= std::max<qint64>(picture.sizeInBytes() - cost, 0);
    return picture;
}

void RichTextDocument::clear()
{
    m_read.clear();
    m_fillBytesLeft = MaxFillBytes;
    m_decodedPictures = 0;
    QTextDocument::clear();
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
