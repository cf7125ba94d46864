#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTextBrowser>

class EditView;
class RichTextDocument;

// The preview pane: HTML rendered by the toolkit's rich-text engine, read-only. It runs no scripts, fetches
// nothing from the network and follows no links; local pictures are shown (see RichTextDocument), and the HTML
// is bounded in size and depth before it is laid out (HtmlLimit). Ctrl+wheel changes the font size.
class HTMLView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HTMLView(QWidget *parent = nullptr);

    // Remember the view and the time, then show the text (HTML within the bounds of HtmlLimit).
    void setHtmlOf(const QString &html, EditView *view);
    void setPlainTextOf(const QString &text, EditView *view);
    void setFontSize(int points);

    // What the preview's document shows for a name; it never asks the toolkit.
    QVariant loadResource(int type, const QUrl &name) override;

    // The view the content came from; its buffer's change count when filled (-1: never).
    QPointer<EditView> m_view;
    int m_changeCount = -1;
    QElapsedTimer m_lastFill;

signals:
    void focusIn();
    void showMessage(const QString &text, int timeout);

protected:
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    void remember(EditView *view);
    void finishLayout();
    // Pictures are read from the folder of the view's file.
    RichTextDocument *m_document = nullptr;
};
