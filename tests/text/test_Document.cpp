/*
 * Exercises Document in memory, without files: a new document's defaults, how views are listed and
 * told of changes, text and line reads, marks, clipboard copies, byte-order-mark and codec
 * settings, and the document map. FakeView counts each call Document makes on it, so a test can
 * read which views were updated and how often. Removing a document's last view deletes the
 * document. Tests that keep a document on the stack therefore leave a view listed, and declare
 * their views before the document so the views outlive it. ScriptedPrompter collects the messages
 * Document would show.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include "Document.h"
#include "DocumentView.h"
#include "ScriptedPrompter.h"

namespace {
// A DocumentView that only counts the calls Document makes on it, so tests can check which views
// were notified and how many times.
class FakeView : public DocumentView
{
public:
    // The pointer may start null when the view is made before its document; the test then sets it
    // before calling addView.
    explicit FakeView(Document *d = nullptr) : doc(d) {}
    void updateScrollBar() override { ++scrollUpdates; }
    void updateView() override { ++repaints; }
    // Document calls this on each listed view when it is destroyed; destructorClearsViews checks
    // that the pointer ends up null.
    void clearDocument() override { doc = nullptr; }
    void drawDocumentMap(QImage &image) override
    {
        ++mapDraws;
        // Only the call count and the image size are checked, never the pixels.
        image.fill(Qt::red);
    }

    Document *doc;
    int scrollUpdates = 0;
    int repaints = 0;
    int mapDraws = 0;
};
}

class TestDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDocument()
    {
        Document doc;
        QCOMPARE(doc.codecName(), QByteArray("UTF-8"));
        QCOMPARE(int(doc.newLineCode()), 1); // LF, this platform's line end
        QCOMPARE(doc.bomLength(), 0);
        QVERIFY(doc.fullPath().isEmpty());
        QVERIFY(doc.fileName().isEmpty());
        QVERIFY(!doc.lastModified().isValid());
        QVERIFY(doc.isEmpty());
        // -1 means no map has been built; mapSizeAndRevision shows that a build sets this to the
        // buffer's edit counter.
        QCOMPARE(doc.m_mapRevision, -1);
    }

    void removingLastViewDeletesDocument()
    {
        // Removing the last view deletes the document, so it lives on the heap and is watched
        // through a QPointer, which turns null when the object is deleted.
        QPointer<Document> doc = new Document;
        FakeView a(doc), b(doc);
        doc->addView(&a);
        doc->addView(&b);
        doc->removeView(&b);
        QVERIFY(doc);
        doc->removeView(&b); // not listed any more: nothing happens
        QVERIFY(doc);
        doc->removeView(&a);
        // Removing a the last listed view has deleted the document.
        QVERIFY(doc.isNull());
    }

    void destructorClearsViews()
    {
        auto *doc = new Document;
        FakeView a(doc), b(doc);
        doc->addView(&a);
        doc->addView(&b);
        // Deleting the document clears the document pointer of every view it still lists, so no
        // view keeps a dangling pointer.
        delete doc;
        QVERIFY(!a.doc);
        QVERIFY(!b.doc);
    }

    void updateOtherViews()
    {
        // Made before the document, the views outlive it: it tells those still listed that it goes.
        FakeView a, b, c;
        Document doc;
        for (FakeView *v : {&a, &b, &c}) {
            v->doc = &doc;
            doc.addView(v);
        }
        // Every listed view except the one passed gets one scroll-bar update and one repaint; the
        // passed view gets none.
        doc.updateOtherViews(&b);
        QCOMPARE(a.scrollUpdates, 1);
        QCOMPARE(a.repaints, 1);
        QCOMPARE(b.scrollUpdates, 0);
        QCOMPARE(b.repaints, 0);
        QCOMPARE(c.repaints, 1);
        doc.removeView(&a); // b and c stay listed: removing the last view would delete doc
    }

    void textAndLines()
    {
        Document doc;
        // Text of 9 characters: "ab\r\n" is 4, "cd\n" is 3 and "ef" is 2, each break kept as
        // written.
        QVERIFY(doc.insertText(0, QStringLiteral("ab\r\ncd\nef")));
        QCOMPARE(doc.text(0, 4), QStringLiteral("ab\r\n"));
        // Reading 4 characters from position 7 yields the 2 real ones plus 2 zero characters, so
        // the result has the requested length even past the end.
        QCOMPARE(doc.text(7, 4), QStringLiteral("ef") + QString(2, QChar(0)));
        // CR LF counts as one line break, and each line keeps its own break.
        QCOMPARE(doc.lineText(0), QStringLiteral("ab\r\n"));
        QCOMPARE(doc.lineText(1), QStringLiteral("cd\n"));
        QCOMPARE(doc.lineText(2), QStringLiteral("ef"));
        // An index past the last line, or a negative one, gives an empty string.
        QCOMPARE(doc.lineText(3), QString());
        QCOMPARE(doc.lineText(-1), QString());
        QVERIFY(doc.isModified());
        QVERIFY(doc.canUndo());
    }

    void textTooLargeIsRefused()
    {
        ScriptedPrompter prompter;
        Document doc;
        doc.insertText(0, QStringLiteral("x"));
        // A length of 2^62 cannot be built, so text returns an empty string and reports the
        // failure once through the prompter.
        QCOMPARE(doc.text(0, int64_t(1) << 62), QString());
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("because of No Memory, can't build a string.")});
    }

    void toggleMark()
    {
        Document doc;
        doc.insertText(0, QStringLiteral("abcdef"));
        // Each new mark takes a letter from 'a'; toggling a position that already has a mark
        // removes that mark.
        doc.toggleMark(2);
        doc.toggleMark(4);
        std::vector<Mark> marks;
        // getMarks fills the vector and returns how many marks there are.
        QCOMPARE(doc.getMarks(marks), 2);
        QCOMPARE(marks[0].name, 'a');
        QCOMPARE(marks[1].name, 'b');
        doc.toggleMark(2);
        QCOMPARE(doc.getMarks(marks), 1);
        // Only the mark at position 4 is left after the one at 2 is toggled off.
        QCOMPARE(marks[0].pos, int64_t(4));
        doc.toggleMark(1);
        doc.getMarks(marks);
        QCOMPARE(marks[0].name, 'a'); // the first free letter again
    }

    void clipboard()
    {
        Document doc;
        doc.insertText(0, QStringLiteral("hello world"));
        QClipboard *cb = QGuiApplication::clipboard();
        cb->setText(QStringLiteral("keep"));
        // A zero-length copy leaves the clipboard as it was.
        doc.copyToClipboard(0, 0);
        QCOMPARE(cb->text(), QStringLiteral("keep"));
        doc.copyToClipboard(0, 5);
        QCOMPARE(cb->text(), QStringLiteral("hello"));
        // Length 100 runs past the end of the 11-character text; with the third argument true the
        // clipboard ends up holding "hello world".
        doc.copyToClipboard(5, 100, true);
        QCOMPARE(cb->text(), QStringLiteral("hello world"));
    }

    void bomAndCodec()
    {
        ScriptedPrompter prompter;
        Document doc;
        doc.setBom(true);
        // The mark length follows the codec: 3 for the default UTF-8, 2 for UTF-16LE, and 0 for
        // Shift_JIS even when a mark is asked for.
        QCOMPARE(doc.bomLength(), 3);
        QVERIFY(doc.setCodec("UTF-16LE"));
        doc.setBom(true);
        QCOMPARE(doc.bomLength(), 2);
        QVERIFY(doc.setCodec("Shift_JIS"));
        doc.setBom(true);
        QCOMPARE(doc.bomLength(), 0);
        doc.setBom(false);
        QCOMPARE(doc.bomLength(), 0);
        // None of these settings produced a message.
        QVERIFY(prompter.texts().isEmpty());

        // An unknown codec name is refused with one message, and the earlier codec stays.
        QVERIFY(!doc.setCodec("no-such-codec"));
        QCOMPARE(doc.codecName(), QByteArray("Shift_JIS"));
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("No QTextCodec for no-such-codec.")});
    }

    void setFullPath()
    {
        Document doc;
        doc.setFullPath(QStringLiteral("/tmp/dir/name.txt"));
        QCOMPARE(doc.fullPath(), QStringLiteral("/tmp/dir/name.txt"));
        // fileName is the last component of the full path.
        QCOMPARE(doc.fileName(), QStringLiteral("name.txt"));
        Document untitled;
        // A document with no path cannot be saved.
        QVERIFY(!untitled.save());
    }

    void mapSizeAndRevision()
    {
        FakeView view; // outlives the document, which still lists it
        Document doc;
        view.doc = &doc;
        doc.addView(&view);
        QString text;
        for (int i = 0; i < 8000; ++i)
            text += QStringLiteral("line\n");
        doc.insertText(0, text);
        // 8000 lines at scale 1.0 give one pixel row per line, 100 wide, drawn once through the
        // listed view.
        doc.buildWholeMap();
        QCOMPARE(view.mapDraws, 1);
        QCOMPARE(doc.wholeMapPixmap().size(), QSize(100, 8000));
        QCOMPARE(doc.m_mapRevision, doc.buffer()->m_editCounter);
        QCOMPARE(doc.m_mapScale, 1.0);

        // Past 10,000 lines the old map stays.
        const int revision = doc.m_mapRevision;
        // These two inserts bring the text to 20000 lines, so the build leaves the map, its
        // revision and the draw count unchanged.
        doc.insertText(0, text);
        doc.insertText(0, QStringLiteral("x\n").repeated(4000));
        doc.buildWholeMap();
        QCOMPARE(view.mapDraws, 1);
        QCOMPARE(doc.wholeMapPixmap().height(), 8000);
        QCOMPARE(doc.m_mapRevision, revision);
    }

    void mapWithoutView()
    {
        Document doc;
        doc.insertText(0, QStringLiteral("a\nb\n"));
        // With no view listed the map is still sized: two line breaks give a 100 by 2 pixmap.
        doc.buildWholeMap();
        QCOMPARE(doc.wholeMapPixmap().size(), QSize(100, 2));
    }
};

// QTEST_MAIN makes the application object that the clipboard test needs.
QTEST_MAIN(TestDocument)
#include "test_Document.moc"
