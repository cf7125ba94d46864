/*
 * Exercises HTMLView as a shown widget. Ctrl with the wheel steps the font size and reports it
 * through showMessage. loadResource answers only with readable local files beside the viewed
 * document. Filling the view records the view the text came from. A shared fixture supplies the
 * main window and files, and initTestCase points the process at a temporary settings folder before
 * any test runs.
 */
#include "AppTestUtil.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QWheelEvent>
#include <QtTest>

#include <sys/stat.h>

#include "HTMLView.h"
#include "RichTextDocument.h"

using AppTest::Fixture;

namespace {

// Sends a vertical wheel step of delta to a point inside the viewport, synchronously, so its
// effect can be checked right after the call.
void wheel(HTMLView &view, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF pos(10, 10);
    // The pixel delta is left empty and the angle delta carries the step, 120 being one notch.
    QWheelEvent e(pos, view.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &e);
}

} // namespace

class TestHTMLView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void ctrlWheelChangesTheFontSize();
    void resourcesAreLocalFilesOnly();
    void fillRemembersTheView();

private:
    QTemporaryDir m_settings;
};

void TestHTMLView::ctrlWheelChangesTheFontSize()
{
    HTMLView view;
    // Two hundred paragraphs in a 200 by 100 view leave room to scroll for the checks at the end.
    view.setHtml(QStringLiteral("<p>text</p>").repeated(200));
    view.resize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFontSize(3);
    QSignalSpy messages(&view, &HTMLView::showMessage);

    // One notch up from size 3 gives 4 and one message, whose second argument the test expects to
    // be 5000.
    wheel(view, 120, Qt::ControlModifier);
    QCOMPARE(view.font().pointSize(), 4);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("fontSize = 4"));
    QCOMPARE(messages.at(0).at(1).toInt(), 5000);

    // Five notches down from 4 would reach -1, but the size stops at 1 and each notch still emits
    // a message, so the count goes from 1 to 6.
    for (int i = 0; i < 5; ++i)
        wheel(view, -120, Qt::ControlModifier);
    // Never below 1, and the size is still reported.
    QCOMPARE(view.font().pointSize(), 1);
    QCOMPARE(messages.count(), 6);
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("fontSize = 1"));

    // With Shift or Alt as well, or without Ctrl, the wheel scrolls.
    const int top = view.verticalScrollBar()->value();
    // A negative delta with no modifiers scrolls down, so the bar's value rises.
    wheel(view, -120, Qt::NoModifier);
    QVERIFY(view.verticalScrollBar()->value() > top);
    const int scrolled = view.verticalScrollBar()->value();
    wheel(view, -120, Qt::ControlModifier | Qt::ShiftModifier);
    wheel(view, -120, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(view.font().pointSize(), 1);
    QCOMPARE(messages.count(), 6);
    // Neither combination changes the font or emits a message, and the scroll position is only
    // checked not to have moved back up.
    QVERIFY(view.verticalScrollBar()->value() >= scrolled);
}

void TestHTMLView::resourcesAreLocalFilesOnly()
{
    Fixture f;
    const QString md = f.write(QStringLiteral("doc/a.md"), "![p](pic.png)\n");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(f.path(QStringLiteral("doc/pic.png"))));
    f.write(QStringLiteral("doc/style.css"), "p { color: red; }");
    // A folder and a FIFO named like pictures check that only regular files are read; mkfifo
    // returns 0 on success.
    QVERIFY(QDir().mkpath(f.path(QStringLiteral("doc/folder.png"))));
    QCOMPARE(::mkfifo(QFile::encodeName(f.path(QStringLiteral("doc/fifo.png"))).constData(), 0600), 0);

    MainWindow &w = f.make({md});
    auto *view = w.findChild<HTMLView *>(QStringLiteral("htmlView"));
    view->setHtmlOf(QStringLiteral("<p>x</p>"), f.view(0));

    const auto image = [&](const QString &url) {
        return view->loadResource(QTextDocument::ImageResource, QUrl(url)).value<QImage>();
    };
    // What is not read is an empty picture, never a null one: for that the toolkit would read the file itself.
    const QImage empty = RichTextDocument::emptyImage();
    QCOMPARE(empty.size(), QSize(1, 1));
    QCOMPARE(empty.pixelColor(0, 0).alpha(), 0);
    // A relative name resolves against the viewed file's folder, doc, so pic.png is found there
    // and loads at 4 by 4.
    QCOMPARE(image(QStringLiteral("pic.png")).size(), QSize(4, 4));
    QCOMPARE(image(QUrl::fromLocalFile(f.path(QStringLiteral("doc/pic.png"))).toString()).size(), QSize(4, 4));
    QCOMPARE(image(QStringLiteral("http://127.0.0.1:9/pic.png")), empty);
    QCOMPARE(image(QStringLiteral("https://example.invalid/pic.png")), empty);
    QCOMPARE(image(QStringLiteral("fifo.png")), empty);
    QCOMPARE(image(QStringLiteral("folder.png")), empty);
    QCOMPARE(image(QStringLiteral("missing.png")), empty);
    QCOMPARE(image(QStringLiteral("/dev/zero")), empty);
    QCOMPARE(image(QStringLiteral("style.css")), empty); // no picture
    QCOMPARE(view->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("style.css"))).toString(),
             QStringLiteral("p { color: red; }"));
    // A document asked for as HTML still gives a valid value, but with empty text.
    const QVariant html = view->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("a.md")));
    QVERIFY(html.isValid());
    QVERIFY(html.toString().isEmpty());

    // Without a file behind the view, relative names lead nowhere.
    view->setHtmlOf(QStringLiteral("<p>x</p>"), nullptr);
    QCOMPARE(image(QStringLiteral("pic.png")), empty);
}

void TestHTMLView::fillRemembersTheView()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("a.md"), "x\n")});
    HTMLView view;
    // Reads the view's private members: before any fill, m_lastFill is invalid and m_changeCount
    // is -1.
    QVERIFY(!view.m_lastFill.isValid());
    QCOMPARE(view.m_changeCount, -1);
    // Plain text keeps the markup as characters, and the view it came from is remembered.
    view.setPlainTextOf(QStringLiteral("<b>"), f.view(0));
    QCOMPARE(view.m_view.data(), f.view(0));
    QVERIFY(view.m_lastFill.isValid());
    QCOMPARE(view.toPlainText(), QStringLiteral("<b>"));
    // Filling from HTML with no view clears the remembered view and renders the tags away, leaving
    // only their text.
    view.setHtmlOf(QStringLiteral("<b>bold</b>"), nullptr);
    QVERIFY(view.m_view.isNull());
    QCOMPARE(view.toPlainText(), QStringLiteral("bold"));
    Q_UNUSED(w);
}

QTEST_MAIN(TestHTMLView)
#include "test_HTMLView.moc"
