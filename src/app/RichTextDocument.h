#pragma once

#include <QImage>
#include <QTextDocument>

class QTextEdit;

// The document of every rich-text view of the program. The toolkit's own document opens and reads whatever a
// name in the HTML points at whenever the view answers nothing (a FIFO blocks the window, /dev/zero fills the
// memory), and loads a picture by its name once more when the answer is a null picture. This one answers every
// resource itself: with local files allowed, a picture or style sheet from a regular file under the size cap,
// opened without blocking; anything else, and everything when local files are not allowed, an empty picture or
// an empty text.
class RichTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    // Pictures and style sheets larger than this are not read.
    static constexpr qint64 MaxResourceBytes = 32 * 1024 * 1024;

    explicit RichTextDocument(QObject *parent = nullptr);

    // With allowed, pictures and style sheets of local files: absolute names, and relative ones under folder
    // (none when folder is empty). Off, the default, nothing is read at all.
    void setLocalFiles(bool allowed, const QString &folder = QString());
    bool localFilesAllowed() const { return m_localFiles; }
    QString folder() const { return m_folder; }

    // The answer for a resource, never an empty QVariant and never a null picture.
    QVariant resolve(int type, const QUrl &name) const;
    // What stands for a picture that is not loaded: one transparent pixel.
    static QImage emptyImage();

    // A new document of this kind for edit (which keeps its undo setting and font); returns it.
    static RichTextDocument *install(QTextEdit *edit);
    // html shown in edit within the bounds of HtmlLimit; the resources of what edit showed before are dropped.
    static void setHtml(QTextEdit *edit, const QString &html);
    // text for a tooltip, which the toolkit lays out as HTML (loading its pictures) whenever it looks like HTML: a
    // file name such as "<img src=&#47;dev&#47;zero>" comes out escaped, any other text as it is.
    static QString plainToolTip(const QString &text);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    bool m_localFiles = false;
    QString m_folder;
};
