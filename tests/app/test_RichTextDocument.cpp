// The rich-text views of the window answer every resource themselves, and get their HTML bounded: Markdown
// previews of pictures that are devices, FIFOs or large files, nested tables in the preview, the start page's
// ranking from a real server on 127.0.0.1, and the tips.
#include "AppTestUtil.h"

#include <QDockWidget>
#include <QHelpEvent>
#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QToolTip>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "FileAccessWatch.h"
#include "HTMLView.h"
#include "HtmlLimit.h"
#include "LoopbackHttpServer.h"
#include "RichTextDocument.h"
#include "TLNStartPage.h"
#include "TabBar.h"
#include "TipsDlg.h"
#include "WidgetPrompter.h"

using AppTest::Fixture;

namespace {

HTMLView *previewOf(MainWindow &w)
{
    return w.findChild<HTMLView *>(QStringLiteral("htmlView"));
}

int tableDepth(QTextFrame *frame)
{
    int deepest = 0;
    for (QTextFrame *child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child) + (qobject_cast<QTextTable *>(child) ? 1 : 0));
    return deepest;
}

// Painted once, so that every picture it names was asked for.
void paint(QTextEdit *edit)
{
    edit->resize(500, 400);
    (void)edit->viewport()->grab();
}

QImage pictureOf(QTextEdit *edit, const QString &name)
{
    return edit->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
}

// True when shown is text, or text with a part of its middle cut out and one ellipsis in its place.
bool keptEnds(const QString &shown, const QString &text)
{
    if (shown == text)
        return true;
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    if (cut < 0 || shown.indexOf(QChar(0x2026), cut + 1) >= 0)
        return false;
    const QStringView head = QStringView(shown).left(cut);
    const QStringView tail = QStringView(shown).mid(cut + 1);
    return head.size() + tail.size() < text.size() && text.startsWith(head) && text.endsWith(tail);
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

QByteArray nestedTables(int n, const QByteArray &inner)
{
    return QByteArray("<table><tr><td>").repeated(n) + inner + QByteArray("</td></tr></table>").repeated(n);
}

// A white square of BigSide pixels: a few kilobytes of 1-bit PNG, 36 MB once drawn. Such a picture decodes to a
// format the screen does not take, and is converted for every use unless a converted copy is kept.
constexpr int BigSide = 3000;
const QByteArray &bigPng()
{
    static const QByteArray bytes = [] {
        QImage picture(BigSide, BigSide, QImage::Format_Mono);
        picture.fill(1);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    }();
    return bytes;
}

// One fill of the preview by the window's refresh, due at once, and the paint that shows it (which asks for every
// picture it draws); returns the document filled.
RichTextDocument *fill(MainWindow &w)
{
    HTMLView *preview = previewOf(w);
    preview->m_lastFill.invalidate();
    w.onTimer();
    (void)preview->viewport()->grab();
    return qobject_cast<RichTextDocument *>(preview->document());
}

} // namespace

class TestRichTextDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    // A 24-byte Markdown file naming /dev/zero filled the memory; one naming a FIFO blocked before the window
    // appeared; a picture over the size cap was read whole by the toolkit all the same.
    void previewPicturesThatAreNoPlainFilesShowEmpty_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("device") << "/dev/zero";
        QTest::newRow("FIFO") << "fifo.png";
        QTest::newRow("FIFO by its full name") << "%1/fifo.png";
        QTest::newRow("over the cap") << "large.png";
        QTest::newRow("over the cap by its full name") << "%1/large.png";
        QTest::newRow("folder") << "folder";
        QTest::newRow("web") << "http://127.0.0.1:9/p.png";
    }

    void previewPicturesThatAreNoPlainFilesShowEmpty()
    {
        QFETCH(QString, name);
        Fixture f;
        const QString folder = f.path(QStringLiteral("doc"));
        name.replace(QStringLiteral("%1"), folder);
        const QString md = f.write(QStringLiteral("doc/a.md"), "before ![p](" + name.toUtf8() + ") after\n");
        QVERIFY(makeFifo(f.path(QStringLiteral("doc/fifo.png"))));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("doc/folder"))));
        {
            QFile large(f.path(QStringLiteral("doc/large.png")));
            QVERIFY(large.open(QIODevice::WriteOnly));
            QVERIFY(large.resize(RichTextDocument::MaxResourceBytes + 1));
        }
        FileAccessWatch largeWatch(f.path(QStringLiteral("doc/large.png")));
        QVERIFY(largeWatch.isValid());
        // Started in the folder of the file, as from a shell there.
        const QString startedIn = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        const auto back = qScopeGuard([&] { QDir::setCurrent(startedIn); });

        MainWindow &w = f.makeShown({md});
        QVERIFY(w.findChild<QDockWidget *>(QStringLiteral("HTML"))->isVisible());
        w.onTimer();
        HTMLView *preview = previewOf(w);
        QCOMPARE(preview->m_view.data(), f.view(0));
        paint(preview);
        QCOMPARE(preview->toPlainText().trimmed(), QStringLiteral("before \uFFFC after"));
        QCOMPARE(pictureOf(preview, name), RichTextDocument::emptyImage());
        QVERIFY(!largeWatch.read());
    }

    void previewShowsPlainPictures()
    {
        Fixture f;
        const QString md = f.write(QStringLiteral("doc/a.md"), "![p](pic.png)\n");
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(f.path(QStringLiteral("doc/pic.png"))));
        MainWindow &w = f.makeShown({md});
        w.onTimer();
        paint(previewOf(w));
        QCOMPARE(pictureOf(previewOf(w), QStringLiteral("pic.png")).size(), QSize(4, 3));
    }

    // Thirty lines "![i](big.png?N)" naming one PNG of 4000 pixels squared froze the window for two minutes: every
    // name was read and decoded at full size on its own, and thirty copies of the picture were no better. A fill
    // decodes a file once, whatever name leads to it, and no more pixels in all than its budget; the toolkit gets
    // each picture as a pixmap, converted once, since it draws and lays out through one.
    void previewDecodesEachPictureOnceWithinABudget()
    {
        struct Group
        {
            QString names; // of picture N
            bool oneFile;
        };
        const QList<Group> groups = {{QStringLiteral("big.png?%1"), true},
                                     {QStringLiteral("links/%1.png"), true}, // hard and symbolic by turns
                                     {QStringLiteral("copies/%1.png"), false}};
        constexpr int Pictures = 30;
        Fixture f;
        const QString big = f.write(QStringLiteral("doc/big.png"), bigPng());
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("doc/links"))));
        QByteArray text;
        for (const Group &group : groups) {
            for (int n = 1; n <= Pictures; ++n) {
                const QString name = group.names.arg(n);
                const QByteArray path = QFile::encodeName(f.path(QStringLiteral("doc/") + name));
                if (name.startsWith(QLatin1String("links/")))
                    QVERIFY(n % 2 ? ::link(QFile::encodeName(big).constData(), path.constData()) == 0
                                  : ::symlink("../big.png", path.constData()) == 0);
                else if (!group.oneFile)
                    f.write(QStringLiteral("doc/") + name, bigPng());
                text += "![i](" + name.toUtf8() + ")\n";
            }
        }
        MainWindow &w = f.makeShown({f.write(QStringLiteral("doc/many.md"), text),
                                     f.write(QStringLiteral("doc/once.md"), "![i](big.png)\n")});
        HTMLView *preview = previewOf(w);
        EditView *many = f.view(0);
        EditView *once = f.view(1);
        QCOMPARE(w.currentEditView(), once);
        QTRY_VERIFY(once->hasFocus());
        QTest::keyClick(once, Qt::Key_Space);
        RichTextDocument *doc = fill(w);
        QVERIFY(doc);
        QCOMPARE(preview->m_view.data(), once);
        QCOMPARE(doc->decodedPictures(), 1);
        QTest::keyClick(once, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.currentEditView(), many);
        doc = fill(w);
        QVERIFY(doc);
        QCOMPARE(preview->m_view.data(), many);

        const qint64 pictureBytes = qint64(BigSide) * BigSide * 4;
        const int copiesShown = int((RichTextDocument::MaxFillBytes - pictureBytes) / pictureBytes);
        QVERIFY(copiesShown >= 1);
        // The one file once, and of the copies what the budget holds; a second paint decodes nothing.
        QCOMPARE(doc->decodedPictures(), 1 + copiesShown);
        (void)preview->viewport()->grab();
        QCOMPARE(doc->decodedPictures(), 1 + copiesShown);
        const QImage first = pictureOf(preview, groups[0].names.arg(1));
        QCOMPARE(first.size(), QSize(BigSide, BigSide));
        const QPixmap firstPixmap =
            doc->resource(QTextDocument::ImageResource, QUrl(groups[0].names.arg(1))).value<QPixmap>();
        QSet<qint64> decoded;
        for (const Group &group : groups) {
            int shown = 0;
            for (int n = 1; n <= Pictures; ++n) {
                const QImage picture = pictureOf(preview, group.names.arg(n));
                if (picture == RichTextDocument::emptyImage())
                    continue;
                QCOMPARE(picture.size(), QSize(BigSide, BigSide));
                // Converted for the screen once: the document holds the pixmap the toolkit draws.
                const QVariant held = doc->resource(QTextDocument::ImageResource, QUrl(group.names.arg(n)));
                QCOMPARE(held.typeId(), int(QMetaType::QPixmap));
                if (group.oneFile) {
                    QCOMPARE(held.value<QPixmap>().cacheKey(), firstPixmap.cacheKey());
                    QCOMPARE(picture.cacheKey(), first.cacheKey());
                }
                decoded.insert(picture.cacheKey());
                ++shown;
            }
            QCOMPARE(shown, group.oneFile ? Pictures : copiesShown);
        }
        QCOMPARE(decoded.size(), 1 + copiesShown);
    }

    // 20 levels of tables took half a minute to lay out, 40 never ended, 3000 overflowed the stack.
    void previewOfNestedTablesIsBounded_data()
    {
        QTest::addColumn<int>("levels");
        QTest::newRow("40") << 40;
        QTest::newRow("3000") << 3000;
    }

    void previewOfNestedTablesIsBounded()
    {
        QFETCH(int, levels);
        Fixture f;
        const QString md = f.write(QStringLiteral("t.md"), "start\n\n" + nestedTables(levels, "inner") + "\n");
        MainWindow &w = f.makeShown({md});
        w.onTimer();
        HTMLView *preview = previewOf(w);
        paint(preview);
        QCOMPARE(tableDepth(preview->document()->rootFrame()), HtmlLimit::MaxTableDepth);
        QVERIFY(preview->toPlainText().startsWith(QStringLiteral("start")));
        if (levels == 40)
            QVERIFY(preview->toPlainText().contains(QStringLiteral("inner")));
        else
            QVERIFY(preview->toPlainText().contains(QStringLiteral("Only the beginning of this text is shown")));
    }

    // The ranking is the server's HTML: it reads nothing, not even a plain picture, and its tables are bounded.
    void startPageRankingLoadsNothing()
    {
        QTemporaryDir dir;
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString pic = dir.filePath(QStringLiteral("pic.png"));
        QVERIFY(picture.save(pic));
        FileAccessWatch picWatch(pic);
        QVERIFY(picWatch.isValid());

        LoopbackHttpServer server;
        QVERIFY(server.isListening());
        const QByteArray body = "<p>rank <img src=\"/dev/zero\"><img src=\"" + pic.toUtf8() + "\"></p>"
                                + nestedTables(40, "deep") + "<p>end</p>";
        server.setReply("/tln/form/gameRank.php", {200, body});
        server.setReply("/tln/info.txt", {200, "news"});
        server.setReply("/tln/response.txt", {200, "answers"});
        Fixture f;
        f.store().setValue(QStringLiteral("global/textmakerSite"), server.base());
        MainWindow &w = f.makeWithStartPage();
        w.show();
        TLNStartPage *page = w.startPage();
        QVERIFY(page);
        QTRY_VERIFY(page->rankingText().contains(QStringLiteral("end")));
        auto *rank = page->findChild<QTextEdit *>(QStringLiteral("rankTextEdit"));
        paint(rank);
        QVERIFY(rank->toPlainText().contains(QStringLiteral("deep")));
        QCOMPARE(tableDepth(rank->document()->rootFrame()), HtmlLimit::MaxTableDepth);
        QCOMPARE(pictureOf(rank, QStringLiteral("/dev/zero")), RichTextDocument::emptyImage());
        QCOMPARE(pictureOf(rank, pic), RichTextDocument::emptyImage());
        QVERIFY(!picWatch.opened());
        // The form's settings of the pane stay.
        QVERIFY(!rank->document()->isUndoRedoEnabled());
        QVERIFY(rank->isReadOnly());
    }

    void tipsAreReadAsDataFiles()
    {
        QTemporaryDir dir;
        // The tips file itself a FIFO: the window says "coming soon" instead of waiting for a writer.
        QVERIFY(makeFifo(dir.filePath(QStringLiteral("fifo.html"))));
        TipsDlg fromFifo(nullptr, dir.filePath(QStringLiteral("fifo.html")));
        QVERIFY(fromFifo.tips().isEmpty());
        QCOMPARE(fromFifo.textEdit()->toPlainText(), QStringLiteral("coming soon"));

        // A tip's picture: a plain file beside the tips is shown, a FIFO is not opened.
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("tip.png"))));
        QVERIFY(makeFifo(dir.filePath(QStringLiteral("pipe.png"))));
        const QString tips = dir.filePath(QStringLiteral("tips.html"));
        QFile file(tips);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html>\n<p>one <img src=\"tip.png\">\n<p>two <img src=\"pipe.png\">\n");
        file.close();
        TipsDlg dlg(nullptr, tips);
        QCOMPARE(dlg.tips().size(), 2);
        paint(dlg.textEdit());
        QCOMPARE(pictureOf(dlg.textEdit(), QStringLiteral("tip.png")).size(), QSize(2, 2));
        QCOMPARE(pictureOf(dlg.textEdit(), QStringLiteral("pipe.png")), RichTextDocument::emptyImage());
    }

    // The toolkit lays out a tooltip or a message that looks like HTML as HTML, and loads its pictures: a file
    // in a folder named "<img src=fifo>" hung the window when its tab was hovered, or a box named it.
    void fileNamesLikeHtmlStayText()
    {
        Fixture f;
        // The window works in the folder of the file it opened, so the picture's name leads beside the file.
        const QString path = f.write(QStringLiteral("d<img src=fifo>e/a.txt"), "text\n");
        QVERIFY(makeFifo(f.path(QStringLiteral("d<img src=fifo>e/fifo"))));
        QVERIFY(Qt::mightBeRichText(path));
        MainWindow &w = f.makeShown({path});
        auto *bar = w.tabWidget()->findChild<TabBar *>();
        QCOMPARE(bar->count(), 1);
        const QPoint at = bar->tabRect(0).center();
        QHelpEvent hover(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &hover);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), Qt::convertFromPlainText(path));
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel"))
                (void)top->grab(); // laid out and painted
        }
        QToolTip::hideText();

        WidgetPrompter prompter;
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&shown, &format] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            (void)box->grab(); // laid out and painted
            shown = box->text();
            format = box->textFormat();
            box->reject();
        });
        const QString line = QStringLiteral("Cannot read file %1:").arg(path);
        prompter.message(Prompter::Warning, QStringLiteral("TessolinEditor"), line + QStringLiteral("\nno."),
                         Prompter::Ok, Prompter::Ok);
        QCOMPARE(format, Qt::PlainText);
        // A name wider than the box loses its middle, however long the temporary folder is; its ends stay as text.
        const QStringList lines = shown.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], QStringLiteral("no."));
        QVERIFY2(keptEnds(lines[0], line), qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(QStringLiteral("/d<img src=fifo>e/a.txt:")), qPrintable(lines[0]));
        QCOMPARE(w.findChildren<QMessageBox *>().size(), 0);
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestRichTextDocument)
#include "test_RichTextDocument.moc"
