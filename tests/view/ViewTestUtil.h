#pragma once

// Shared set-up of the editor-view tests: a fake window, a document with a given text and a shown view on it,
// painted into images with colours that no other layer uses.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QFontMetrics>
#include <QScreen>
#include <memory>
#include <vector>

#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "FakeViewHost.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewLineMgr.h"

namespace viewtest {

using C = TypeSettings::Color;
using F = TypeSettings::Flag;

// Distinctive colours: each layer can be found in a painted image by exact value.
inline void setTestColors(TypeSettings *ts)
{
    ts->setColor(C::Text, QColor(0, 0, 0));
    ts->setColor(C::BackGround, QColor(255, 255, 255));
    ts->setColor(C::SelText, QColor(1, 1, 1));
    ts->setColor(C::SelBG, QColor(0, 0, 250));
    ts->setColor(C::PreEditBG, QColor(250, 250, 0));
    ts->setColor(C::DelText, QColor(10, 10, 10));
    ts->setColor(C::String, QColor(0, 120, 0));
    ts->setColor(C::Digits, QColor(120, 0, 120));
    ts->setColor(C::Comment, QColor(0, 128, 128));
    ts->setColor(C::HTML, QColor(128, 0, 0));
    ts->setColor(C::URL, QColor(0, 0, 128));
    ts->setColor(C::KeyWord1, QColor(200, 0, 100));
    ts->setColor(C::KeyWord2, QColor(100, 0, 200));
    ts->setColor(C::Tab, QColor(90, 90, 90));
    ts->setColor(C::ZenSpace, QColor(91, 91, 91));
    ts->setColor(C::NewLine, QColor(92, 92, 92));
    ts->setColor(C::Eof, QColor(250, 0, 0));
    ts->setColor(C::MarkBG, QColor(0, 250, 250));
    ts->setColor(C::MatchedBG, QColor(250, 150, 0));
    ts->setColor(C::MatchedText, QColor(250, 0, 250));
    ts->setColor(C::CurWordBG, QColor(150, 250, 150));
    ts->setColor(C::MatchParenBG, QColor(250, 200, 200));
    ts->setColor(C::Cursor, QColor(0, 250, 0));
    ts->setColor(C::LineCursor, QColor(250, 100, 0));
    ts->setColor(C::LineNum, QColor(0, 0, 100));
    ts->setColor(C::LineNumBG, QColor(230, 230, 230));
    ts->setColor(C::LineModified, QColor(250, 250, 100));
    ts->setColor(C::LineSaved, QColor(100, 250, 100));
    ts->setFlag(F::LineCursor, false);
    ts->setFlag(F::CurWordBG, false);
}

// A document and a shown view on it.
struct Fixture
{
    explicit Fixture(const QString &text, const QString &typeName = QStringLiteral("CPP"), int fontSize = 12,
                     QSize size = QSize(600, 400))
    {
        ts = host.testTypeSettings(typeName, fontSize);
        setTestColors(ts);
        doc = new Document;
        doc->buffer()->basicInsertText(0, text);
        view = new EditView(&host, doc, ts);
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    ~Fixture()
    {
        delete view;
        for (EditView *v : others)
            delete v;
    }

    // Another shown view on a document of its own, with the same window and type.
    EditView *addView(const QString &text)
    {
        Document *d = new Document;
        d->buffer()->basicInsertText(0, text);
        EditView *v = new EditView(&host, d, ts);
        v->resize(view->size());
        v->show();
        others.push_back(v);
        return v;
    }
    static QImage paint(EditView *v)
    {
        QImage img(v->viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        v->paintTo(&img);
        return img;
    }
    int adv(const QString &s) const { return QFontMetrics(view->font()).horizontalAdvance(s); }

    QImage paint()
    {
        QImage img(view->viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        view->paintTo(&img);
        return img;
    }
    QImage paintLineNumbers()
    {
        QWidget *area = view->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QImage img(QSize(view->lineNumberAreaWidth(), view->viewport()->height()), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        view->paintLineNumberAreaTo(&img);
        Q_UNUSED(area);
        return img;
    }
    int lineTop(int viewLine) const { return view->viewLineToY(viewLine); }

    FakeViewHost host;
    TypeSettings *ts = nullptr;
    Document *doc = nullptr; // deleted with its last view
    EditView *view = nullptr;
    std::vector<EditView *> others;
};

// What the window shows of the view's viewport now: its part of the window's backing store, as the last real
// paints left it. Nothing is painted for the look, so state that only a later paint would put right shows as it is.
inline QImage shownViewport(EditView *v)
{
    QWidget *window = v->window();
    const QPoint at = v->viewport()->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), v->viewport()->width(), v->viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The view has the keyboard in an active window, as after a click on it.
inline bool focusView(EditView *v)
{
    v->activateWindow();
    v->setFocus();
    return QTest::qWaitForWindowActive(v) && v->hasFocus();
}

// Pixels of exactly colour c inside r.
inline int countColor(const QImage &img, const QRect &r, const QColor &c)
{
    const QRgb want = c.rgb();
    int n = 0;
    const QRect rr = r.intersected(img.rect());
    for (int y = rr.top(); y <= rr.bottom(); ++y)
        for (int x = rr.left(); x <= rr.right(); ++x)
            n += img.pixel(x, y) == want;
    return n;
}

// Leftmost column inside r with a pixel that is not the background colour; -1 when none.
inline int firstInkColumn(const QImage &img, const QRect &r, const QColor &background)
{
    const QRect rr = r.intersected(img.rect());
    for (int x = rr.left(); x <= rr.right(); ++x)
        for (int y = rr.top(); y <= rr.bottom(); ++y)
            if (img.pixel(x, y) != background.rgb())
                return x;
    return -1;
}

} // namespace viewtest
