#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "FontSubstitutes.h"
#include "JapaneseGlyphs.h"

// The default family of the settings must show Japanese text on a machine that lacks it: kana and kanji are
// drawn with real glyphs, never the empty box of a missing one; ASCII comes from a fixed-pitch family that is
// not a Japanese one, so that U+005C is not drawn as a yen sign.
class TestFontSubstitutes : public QObject
{
    Q_OBJECT

private:
    static QImage draw(const QFont &font, const QString &text)
    {
        QImage img(64, 64, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(8, 40), text);
        return img;
    }

private slots:
    void japaneseIsDrawn()
    {
        const QStringList mapped = FontSubstitutes::install();
        QVERIFY2(mapped.size() == 2, qPrintable(mapped.join(QLatin1Char(','))));
        const QString ascii = mapped.first();
        QVERIFY(QFontDatabase::isFixedPitch(ascii));
        QVERIFY(!QFontDatabase::writingSystems(ascii).contains(QFontDatabase::Japanese));
        QVERIFY2(QFontDatabase::writingSystems(mapped.last()).contains(QFontDatabase::Japanese),
                 "no installed font covers Japanese (scripts/deps.sh installs one)");
        const QStringList lowered = {mapped.first().toLower(), mapped.last().toLower()};
        QCOMPARE(QFont::substitutes(FontSubstitutes::defaultJapaneseFamily()), lowered);
        // A second call changes nothing.
        QCOMPARE(FontSubstitutes::install(), mapped);
        QCOMPARE(QFont::substitutes(FontSubstitutes::defaultJapaneseFamily()), lowered);

        const QFont font(FontSubstitutes::defaultJapaneseFamily(), 12);
        QCOMPARE(QFontInfo(font).family(), ascii);
        QVERIFY(QFontInfo(font).fixedPitch());

        const QString text = QStringLiteral("ひらがなカタカナ漢字表示");
        const QString fault = japaneseGlyphFault(font, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Drawn one by one: each has ink, and none looks like a character the font lacks.
        const QImage missing = draw(font, QString(QChar(0x0378)));
        const QImage blank = draw(font, QString());
        for (QChar c : text) {
            const QImage img = draw(font, QString(c));
            QVERIFY2(img != blank, qPrintable(QString(c)));
            QVERIFY2(img != missing, qPrintable(QString(c)));
        }
    }
};

QTEST_MAIN(TestFontSubstitutes)
#include "test_FontSubstitutes.moc"
