/*
 * Checks the document map. A Document with a MapView attached builds its whole-map image, and each
 * pixel of a row is classified by which of four distinct colours set on the CPP type it matches.
 * The expected rows show a four-pixel strip on the left, tabs spread to the tab width, block
 * comments carried into the next line, long lines clipped, and one pixel row per document line.
 * MapView hands drawDocumentMap to DocumentMapPainter::paint with its document's buffer and
 * settings.
 */
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "Document.h"
#include "DocumentMapPainter.h"
#include "DocumentView.h"
#include "TypeSettings.h"

namespace {
// Draws the map the way an editor view does, with its type's settings.
class MapView : public DocumentView
{
public:
    MapView(Document *d, TypeSettings *s) : doc(d), settings(s) {}
    void updateScrollBar() override {}
    void updateView() override {}
    void clearDocument() override { doc = nullptr; }
    // This reads doc, so doc must be set before the document asks the view to draw.
    void drawDocumentMap(QImage &image) override { DocumentMapPainter::paint(image, doc->buffer(), settings); }

    Document *doc;
    TypeSettings *settings;
};
}

class TestViewTokenizerDocumentMap : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<TypeSettings> m_cpp;

    // The colour of each pixel of row y as a letter: s strip, b background, t text, c comment.
    QString row(const QImage &image, int y, int width = 16) const
    {
        QString out;
        for (int x = 0; x < width; ++x) {
            // Pixels are matched by exact RGB, so the four colours set in initTestCase must
            // differ; any other colour shows as '?'.
            const QRgb p = image.pixel(x, y);
            if (p == m_cpp->color(TypeSettings::Color::LineNumBG).rgb())
                out += u's';
            else if (p == m_cpp->color(TypeSettings::Color::Comment).rgb())
                out += u'c';
            else if (p == m_cpp->color(TypeSettings::Color::Text).rgb())
                out += u't';
            else if (p == m_cpp->color(TypeSettings::Color::BackGround).rgb())
                out += u'b';
            else
                out += u'?';
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        m_cpp = std::make_unique<TypeSettings>(QStringLiteral("CPP"), QStringLiteral("cpp"), m_store.get());
        // A tab width of 4 is what makes a leading tab cover four map columns in strokes.
        m_cpp->setNumber(TypeSettings::Number::TabWidth, 4);
        // Four colours that tell apart.
        m_cpp->setColor(TypeSettings::Color::BackGround, QColor(255, 255, 255));
        m_cpp->setColor(TypeSettings::Color::LineNumBG, QColor(200, 200, 200));
        m_cpp->setColor(TypeSettings::Color::Text, QColor(0, 0, 0));
        m_cpp->setColor(TypeSettings::Color::Comment, QColor(0, 128, 0));
    }

    void strokes()
    {
        MapView view(nullptr, m_cpp.get()); // outlives the document, which still lists it
        Document doc;
        view.doc = &doc;
        doc.addView(&view);
        doc.insertText(0, QStringLiteral("ab\n\tx // c\n/* a\r\n  b */ y\n\t  \n  w\n"));
        doc.buildWholeMap();
        const QImage map = doc.wholeMapPixmap();
        // Six lines in the text give six rows, and the map is 100 pixels wide.
        QCOMPARE(map.size(), QSize(100, 6));
        QCOMPARE(row(map, 0), QStringLiteral("ssssttbbbbbbbbbb"));
        QCOMPARE(row(map, 1), QStringLiteral("ssssbbbbttccccbb")); // TAB: 4 columns
        QCOMPARE(row(map, 2), QStringLiteral("ssssccccbbbbbbbb"));
        QCOMPARE(row(map, 3), QStringLiteral("ssssbbccccttbbbb")); // block comment carried over
        QCOMPARE(row(map, 4), QStringLiteral("ssssbbbbttbbbbbb")); // spaces after TABs are drawn
        QCOMPARE(row(map, 5), QStringLiteral("ssssbbtbbbbbbbbb"));
        // After building, the map's revision equals the buffer's edit counter.
        QCOMPARE(doc.m_mapRevision, doc.buffer()->m_editCounter);
    }

    void longLinesClippedAndStateKept()
    {
        MapView view(nullptr, m_cpp.get()); // outlives the document, which still lists it
        Document doc;
        view.doc = &doc;
        doc.addView(&view);
        doc.insertText(0, QString(150, u'x') + QStringLiteral(" /*\nz */ q\n"));
        doc.buildWholeMap();
        const QImage map = doc.wholeMapPixmap();
        // Of 100 columns, 4 are strip, so only 96 of the 150 'x' show.
        QCOMPARE(row(map, 0, 100).count(u't'), 96);
        QCOMPARE(row(map, 1), QStringLiteral("ssssccccttbbbbbb"));
    }

    void largeDocument()
    {
        MapView view(nullptr, m_cpp.get()); // outlives the document, which still lists it
        Document doc;
        view.doc = &doc;
        doc.addView(&view);
        doc.insertText(0, QStringLiteral("int main() { return 0; } // ok\n").repeated(8000));
        doc.buildWholeMap();
        QCOMPARE(doc.wholeMapPixmap().height(), 8000);
        // The last of 8000 lines still shows the comment colour after "//".
        QCOMPARE(row(doc.wholeMapPixmap(), 7999, 40), QStringLiteral("sssstttttttttttttttttttttttttcccccbbbbbb"));
    }
};

QTEST_MAIN(TestViewTokenizerDocumentMap)
#include "test_ViewTokenizerDocumentMap.moc"
