#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include <cmath>

#include "CommandLine.h"
#include "OutputView.h"
#include "FontSubstitutes.h"
#include "GlobalSettings.h"
#include "JapaneseGlyphs.h"
#include "TabBar.h"

using AppTest::Fixture;

namespace {

const QString ipaGothicFile = QStringLiteral("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
const QString dejaVuMonoFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
constexpr int GlyphPixels = 64;

QImage canvas()
{
    QImage img(2 * GlyphPixels, 2 * GlyphPixels, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// c drawn in black at a size where its shape is plain.
QImage drawn(QFont font, QChar c)
{
    font.setPixelSize(GlyphPixels);
    QImage img = canvas();
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(GlyphPixels / 2, GlyphPixels * 3 / 2), QString(c));
    return img;
}

QImage drawn(const QRawFont &font, QChar c)
{
    QImage img = canvas();
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(font.glyphIndexesForString(QString(c)));
    run.setPositions({QPointF(GlyphPixels / 2, GlyphPixels * 3 / 2)});
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawGlyphRun(QPointF(0, 0), run);
    return img;
}

// How much the ink runs from the top left to the bottom right, as a backslash's does: the correlation of each inked
// row with the middle of its ink, 1 for a backslash, -1 for a slash, near 0 for a yen sign (two arms that meet in
// the middle, bars and a stem, all centred).
double backslashLikeness(const QImage &img)
{
    QList<double> ys;
    QList<double> xs;
    for (int y = 0; y < img.height(); ++y) {
        double sum = 0;
        int n = 0;
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) < 128) {
                sum += x;
                ++n;
            }
        }
        if (n > 0) {
            ys << y;
            xs << sum / n;
        }
    }
    if (ys.size() < 3)
        return 0;
    const double n = ys.size();
    double my = 0, mx = 0;
    for (int i = 0; i < ys.size(); ++i) {
        my += ys[i] / n;
        mx += xs[i] / n;
    }
    double cov = 0, vy = 0, vx = 0;
    for (int i = 0; i < ys.size(); ++i) {
        cov += (ys[i] - my) * (xs[i] - mx);
        vy += (ys[i] - my) * (ys[i] - my);
        vx += (xs[i] - mx) * (xs[i] - mx);
    }
    return vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0;
}

bool asciiFixedPitch(const QFont &font)
{
    const QFontMetrics m(font);
    const int w = m.horizontalAdvance(QLatin1Char('x'));
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        if (m.horizontalAdvance(QChar(c)) != w)
            return false;
    }
    return true;
}

} // namespace

// The default fonts on a machine without the Windows family the settings name: C sources show their backslashes
// (a Japanese family draws U+005C as a yen sign), kana and kanji are still drawn, and ASCII is fixed-pitch.
class TestDefaultFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTest::setUpProcess(m_settings.path());
        // As the program does at start.
        FontSubstitutes::install();
    }

    // The measure tells the two glyphs apart: a Japanese family's U+005C is no backslash, a Latin one's is.
    void measureTellsYenFromBackslash()
    {
        QVERIFY2(QFile::exists(ipaGothicFile), "scripts/deps.sh installs fonts-ipafont-gothic");
        QVERIFY2(QFile::exists(dejaVuMonoFile), "scripts/deps.sh installs fonts-dejavu-core");
        const QRawFont ipa(ipaGothicFile, GlyphPixels);
        const QRawFont dejaVu(dejaVuMonoFile, GlyphPixels);
        QVERIFY(ipa.isValid() && dejaVu.isValid());
        const double yen = backslashLikeness(drawn(ipa, QChar(0x5C)));
        const double backslash = backslashLikeness(drawn(dejaVu, QChar(0x5C)));
        const double slash = backslashLikeness(drawn(dejaVu, QChar(u'/')));
        qInfo("likeness: yen %.3f, backslash %.3f, slash %.3f", yen, backslash, slash);
        QVERIFY2(yen < 0.6, qPrintable(QString::number(yen)));
        QVERIFY2(backslash > 0.9, qPrintable(QString::number(backslash)));
        QVERIFY2(slash < -0.9, qPrintable(QString::number(slash)));
    }

    void everyTextFontDrawsBackslash()
    {
        ScriptedPrompter prompter;
        Fixture f;
        GlobalSettings stored(&f.store());
        stored.setFlag(GlobalSettings::Flag::viCommand, true);
        stored.write();
        const QString source = f.write(QStringLiteral("main.c"), "printf(\"a\\\\n\");\n/* 漢字とかな */\n");
        MainWindow &w = f.makeShown({source});
        EditView *view = f.view(0);
        QVERIFY(view);
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, ':');
        QVERIFY(w.cmdLineEdit());

        struct Place {
            const char *name;
            QFont font;
            bool fixedPitch;
        };
        const QList<Place> places = {
            {"editor view", view->font(), true},
            {"find box", w.findChild<QLineEdit *>(QStringLiteral("findLineEdit"))->font(), true},
            {"output pane", w.outputView()->font(), true},
            {"command line", w.cmdLineEdit()->font(), false},
            {"tabs", w.tabWidget()->tabBar()->font(), false},
        };
        for (const Place &place : places) {
            const QString where = QString::fromLatin1(place.name) + QStringLiteral(" (")
                                  + QFontInfo(place.font).family() + QLatin1Char(')');
            const QImage backslash = drawn(place.font, QChar(0x5C));
            const double likeness = backslashLikeness(backslash);
            QVERIFY2(likeness > 0.9, qPrintable(where + QStringLiteral(": ") + QString::number(likeness)));
            QVERIFY2(backslash != drawn(place.font, QChar(0xA5)), qPrintable(where));
            const QString kana = japaneseGlyphFault(place.font, QStringLiteral("ひらがなカタカナ漢字"));
            QVERIFY2(kana.isEmpty(), qPrintable(where + QStringLiteral(": ") + kana));
            if (place.fixedPitch)
                QVERIFY2(asciiFixedPitch(place.font), qPrintable(where));
        }
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestDefaultFonts)
#include "test_DefaultFonts.moc"
