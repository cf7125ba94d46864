#pragma once

#include <QImage>
#include <QTextDocument>

#include <map>
#include <tuple>

class QTextEdit;

// The document of every rich-text view of the program. The toolkit's own document opens and reads whatever a
// name in the HTML points at whenever the view answers nothing (a FIFO blocks the window, /dev/zero fills the
// memory), and loads a picture by its name once more when the answer is a null picture. This one answers every
// resource itself: with local files allowed, a picture or style sheet from a regular file under the size cap,
// opened without blocking; anything else, and everything when local files are not allowed, an empty picture or
// an empty text. A fill (from one clear() to the next) reads each file once, whatever name leads to it, and
// decodes pictures within a budget of pixels, so that one small text naming large pictures many times costs no
// more than a few of them.
class RichTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    // Pictures and style sheets larger than this are not read.
    static constexpr qint64 MaxResourceBytes = 32 * 1024 * 1024;
    // The decoded pictures of one fill, counted at no less than 32 bits a pixel by the size their headers give
    // before anything is decoded: as much as the toolkit lets one picture take, and a second or so of decoding.
    // A picture beyond what is left is not decoded and shows as emptyImage().
    static constexpr qint64 MaxFillBytes = 128 * 1024 * 1024;

    explicit RichTextDocument(QObject *parent = nullptr);

    // With allowed, pictures and style sheets of local files: absolute names, and relative ones under folder
    // (none when folder is empty). Off, the default, nothing is read at all.
    void setLocalFiles(bool allowed, const QString &folder = QString());
    bool localFilesAllowed() const { return m_localFiles; }
    QString folder() const { return m_folder; }

    // The answer for a resource, never an empty QVariant and never a null picture.
    QVariant resolve(int type, const QUrl &name);
    // What stands for a picture that is not loaded: one transparent pixel.
    static QImage emptyImage();

    // A new document of this kind for edit (which keeps its undo setting and font); returns it.
    static RichTextDocument *install(QTextEdit *edit);
    // html shown in edit within the bounds of HtmlLimit; the resources of what edit showed before are dropped.
    static void setHtml(QTextEdit *edit, const QString &html);
    // text for a tooltip, which the toolkit lays out as HTML (loading its pictures) whenever it looks like HTML: a
    // file name such as "<img src=&#47;dev&#47;zero>" comes out escaped, any other text as it is.
    static QString plainToolTip(const QString &text);

    // Drops what the last fill read, and starts a new fill with the whole budget.
    void clear() override;
    // Pictures decoded in this fill: what it cost, however many names led to them.
    int decodedPictures() const { return m_decodedPictures; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    // bytes decoded as a picture within what is left of the budget; a null picture when it does not fit or load.
    QImage decode(const QByteArray &bytes);

    bool m_localFiles = false;
    QString m_folder;
    // This fill's answers by resource type and file (device, inode).
    std::map<std::tuple<int, quint64, quint64>, QVariant> m_read;
    qint64 m_fillBytesLeft = MaxFillBytes;
    int m_decodedPictures = 0;
};
