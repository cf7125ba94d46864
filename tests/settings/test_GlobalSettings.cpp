/*
 * Checks GlobalSettings against a throwaway QSettings store: the defaults, the keys write()
 * creates, values read back after a write, how out-of-range or unconvertible stored values are
 * read, the encoding names, the key names, the default application store and the percent/fraction
 * conversions. One table, a row per stored key with its default and a changed value, drives the
 * generic tests. valueOf and setValueOf route each row to the flag, number, text or enum accessors
 * by its kind. Each test makes its own TempStore.
 */
#include <QStandardPaths>
#include <QtTest>

#include "GlobalSettings.h"
#include "TempStore.h"

namespace {

// Chooses which of the four accessor pairs of GlobalSettings a row is read and written through.
enum Kind { FlagKind, NumberKind, TextKind, EnumKind };

struct Row {
    // Full key as it appears in the store, section prefix included; writeCreatesTheKeys compares
    // these against allKeys().
    const char *storeKey;
    Kind kind;
    // Index handed to the accessor that kind selects, taken from the matching GlobalSettings index
    // enum.
    int index;
    // Value a record holds before anything is set or read; a null QString here stands for an empty
    // text.
    QVariant def;
    QVariant other; // a value that is not the default
};

// Default of the output font name, shared by the table and readAgainPicksUpStoreChanges.
const QString meiryo = QStringLiteral("メイリオ");

// Built once on first call as a function-local static and returned by reference. It holds 25 rows:
// 14 flags, 3 numbers, 6 texts and 2 enums. The texts' other values carry leading and trailing
// spaces, '#', ',', ';', '=', quotes and a colon, and everyKeySurvivesRoundTrip checks they come
// back unchanged. PictureScale's other value 0 is the lowest a stored scale keeps.
const QList<Row> &rows()
{
    using G = GlobalSettings;
    static const QList<Row> r = {
        {"global/boolIgnoreCase", FlagKind, G::Flag::IgnoreCase, true, false},
        {"global/boolMatchWholeWordOnly", FlagKind, G::Flag::MatchWholeWordOnly, false, true},
        {"global/boolLoopSearch", FlagKind, G::Flag::LoopSearch, true, false},
        {"global/boolRegExp", FlagKind, G::Flag::RegExp, false, true},
        {"global/boolGrepSubDir", FlagKind, G::Flag::GrepSubDir, true, false},
        {"global/boolViewRtBtmPicture", FlagKind, G::Flag::ViewRtBtmPicture, true, false},
        {"global/boolSyncVertScroll", FlagKind, G::Flag::SyncVertScroll, false, true},
        {"global/boolSyncHorzScroll", FlagKind, G::Flag::SyncHorzScroll, false, true},
        {"global/boolignoreMocFile", FlagKind, G::Flag::ignoreMocFile, true, false},
        {"global/boolwithBOM", FlagKind, G::Flag::withBOM, false, true},
        {"global/boolwholeMap", FlagKind, G::Flag::wholeMap, true, false},
        {"global/boolviCommand", FlagKind, G::Flag::viCommand, false, true},
        {"global/boolgrepView", FlagKind, G::Flag::grepView, false, true},
        {"global/booloutputView", FlagKind, G::Flag::outputView, false, true},
        {"global/intOutputFontSize", NumberKind, G::Number::OutputFontSize, 10, 14},
        {"global/intPictureOpacity", NumberKind, G::Number::PictureOpacity, 100, 29},
        {"global/intPictureScale", NumberKind, G::Number::PictureScale, 50, 0},
        {"global/textpict1Path", TextKind, G::Text::pict1Path, QString(), QStringLiteral("/home/u/pics/a b#1.png")},
        {"global/textpict2Path", TextKind, G::Text::pict2Path, QString(), QStringLiteral("/p/x,y;z=\"q\".png")},
        {"global/textOutputFontName", TextKind, G::Text::OutputFontName, meiryo, QStringLiteral("DejaVu Sans Mono")},
        {"global/textZenCodingPath", TextKind, G::Text::ZenCodingPath, QString(), QStringLiteral("/opt/tln/zenCodingUser.txt")},
        {"global/texthtdocsRoot", TextKind, G::Text::htdocsRoot, QString(), QStringLiteral("  /srv/www ")},
        {"global/textmakerSite", TextKind, G::Text::makerSite, QString(), QStringLiteral("https://example.org:8443")},
        {"global/enumCharEncoding", EnumKind, G::Enum::CharEncoding, 0, 3},
        {"global/enumDocType", EnumKind, G::Enum::DocType, 0, 4},
    };
    return r;
}

// Reads the row through the accessor its kind selects. Every kind returns inside the switch, so
// the empty QVariant is reached only for a kind outside the enum.
QVariant valueOf(const GlobalSettings &g, const Row &r)
{
    switch (r.kind) {
    case FlagKind: return g.flag(r.index);
    case NumberKind: return g.number(r.index);
    case TextKind: return g.text(r.index);
    case EnumKind: return g.enumValue(r.index);
    }
    return {};
}

// Converts the QVariant to each setter's type: toBool for flags, toInt for numbers and enums,
// toString for texts.
void setValueOf(GlobalSettings &g, const Row &r, const QVariant &v)
{
    switch (r.kind) {
    case FlagKind: g.setFlag(r.index, v.toBool()); break;
    case NumberKind: g.setNumber(r.index, v.toInt()); break;
    case TextKind: g.setText(r.index, v.toString()); break;
    case EnumKind: g.setEnumValue(r.index, v.toInt()); break;
    }
}

// Texts compare as strings so that a null and an empty default are the same.
void compareValue(const QVariant &actual, const QVariant &expected, const char *key)
{
    // The row's key is the failure message, so a mismatch names the row that failed.
    if (expected.typeId() == QMetaType::QString || expected.isNull())
        QVERIFY2(actual.toString() == expected.toString(), key);
    else
        QVERIFY2(actual == expected, key);
}

} // namespace

class TestGlobalSettings : public QObject
{
    Q_OBJECT

private slots:
    // Must run before any test, so that applicationStore resolves its file under the test-mode
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void freshStoreGivesDefaults()
    {
        TempStore t;
        GlobalSettings g(&t.store());
        // Every getter is called on a record built on an empty store, and each must give its row's
        // default.
        for (const Row &r : rows())
            compareValue(valueOf(g, r), r.def, r.storeKey);
        QVERIFY(t->allKeys().isEmpty()); // reading writes nothing
    }

    void writeCreatesTheKeys()
    {
        TempStore t;
        GlobalSettings g(&t.store());
        // write() without an argument writes to the store given at construction.
        g.write();
        QStringList expected;
        for (const Row &r : rows())
            expected << QString::fromLatin1(r.storeKey);
        QSettings &s = t.reopen();
        QStringList keys = s.allKeys();
        // Both lists are sorted, so only the set of names matters, not the order allKeys()
        // returns.
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        // Pins the count: 14 flags, 3 numbers, 6 texts and 2 enums.
        QCOMPARE(keys.size(), 25);
        for (const Row &r : rows())
            compareValue(s.value(QLatin1String(r.storeKey)), r.def, r.storeKey);
    }

    void everyKeySurvivesRoundTrip()
    {
        TempStore t;
        {
            // The writing record lives only in this block, so the record built below is a new
            // object that can only get its values from the store.
            GlobalSettings g(&t.store());
            for (const Row &r : rows())
                setValueOf(g, r, r.other);
            g.write();
        }
        QSettings &s = t.reopen();
        // Checks the raw stored values first, then a second record built on the same store.
        for (const Row &r : rows())
            compareValue(s.value(QLatin1String(r.storeKey)), r.other, r.storeKey);
        // No read() is called on back, so its values come from reading at construction.
        GlobalSettings back(&s);
        for (const Row &r : rows())
            compareValue(valueOf(back, r), r.other, r.storeKey);
    }

    void explicitStoreOverloads()
    {
        TempStore a;
        TempStore b;
        GlobalSettings g(&a.store());
        g.setFlag(GlobalSettings::Flag::viCommand, true);
        // The overload taking a store writes only there; the record's own store a stays empty.
        g.write(b.store());
        QVERIFY(a->allKeys().isEmpty());
        GlobalSettings other(&a.store());
        QVERIFY(!other.flag(GlobalSettings::Flag::viCommand));
        // read() with a store argument loads from that store instead of the one given at
        // construction.
        other.read(b.reopen());
        QVERIFY(other.flag(GlobalSettings::Flag::viCommand));
    }

    void readAgainPicksUpStoreChanges()
    {
        TempStore t;
        GlobalSettings g(&t.store());
        // Keys are set after g is built; g keeps what it read at construction until read() is
        // called.
        t->setValue("global/boolgrepView", true);
        t->setValue("global/enumCharEncoding", 4);
        QVERIFY(!g.flag(GlobalSettings::Flag::grepView));
        g.read();
        QVERIFY(g.flag(GlobalSettings::Flag::grepView));
        // Encoding 4 maps to EUC-JP, the same mapping codecName_data lists.
        QCOMPARE(g.codecName(), QByteArray("EUC-JP"));
        QCOMPARE(g.text(GlobalSettings::Text::OutputFontName), meiryo); // missing key keeps its default
    }

    void unconvertibleAndOutOfRangeNumbers()
    {
        TempStore t;
        // A string that does not convert to an int, a negative scale, and an empty string for a
        // flag.
        t->setValue("global/intOutputFontSize", "abc");
        t->setValue("global/intPictureScale", -5);
        t->setValue("global/boolRegExp", "");
        GlobalSettings g(&t.reopen());
        QCOMPARE(g.number(GlobalSettings::Number::OutputFontSize), 10); // no size: the default
        // clampedNumber of the default 10 is still 10, since it lies inside the 6 to 256 range
        // that outputFontSizeOutOfRangeIsTheDefault pins.
        QCOMPARE(g.clampedNumber(GlobalSettings::Number::OutputFontSize), 10);
        QCOMPARE(g.number(GlobalSettings::Number::PictureScale), 0); // held to 0 up to its maximum
        // number() holds the stored -5 at 0, and clampedNumber then raises that 0 to 1.
        QCOMPARE(g.clampedNumber(GlobalSettings::Number::PictureScale), 1);
        // Opacity was never stored, so its default 100 comes through.
        QCOMPARE(g.clampedNumber(GlobalSettings::Number::PictureOpacity), 100);
        QVERIFY(!g.flag(GlobalSettings::Flag::RegExp));
    }

    // What the store gives is held to 0 up to each number's maximum: fonts and pictures of billions of points or
    // percent are never built.
    void storeNumbersAreBounded()
    {
        TempStore t;
        // INT_MAX lies outside 6 to 256 for the font size, so it gives the default rather than a
        // clamped value.
        t->setValue("global/intOutputFontSize", 2147483647);
        // 1000 percent opacity is held to 100; an INT_MAX scale is held to 10000.
        t->setValue("global/intPictureOpacity", 1000);
        t->setValue("global/intPictureScale", 2147483647);
        GlobalSettings g(&t.reopen());
        QCOMPARE(g.number(GlobalSettings::Number::OutputFontSize), 10); // no readable size: the default
        QCOMPARE(g.number(GlobalSettings::Number::PictureOpacity), 100);
        QCOMPARE(g.number(GlobalSettings::Number::PictureScale), 10000);
        QCOMPARE(g.clampedNumber(GlobalSettings::Number::PictureScale), 10000);
        // A second read() shows both ends taken as stored: scale at its maximum 10000 and opacity
        // at its minimum 0.
        t->setValue("global/intPictureScale", 10000);
        t->setValue("global/intPictureOpacity", 0);
        g.read();
        QCOMPARE(g.number(GlobalSettings::Number::PictureScale), 10000);
        QCOMPARE(g.number(GlobalSettings::Number::PictureOpacity), 0);
    }

    // The output pane's font size from the settings file: what no one can read gives the default.
    void outputFontSizeOutOfRangeIsTheDefault_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        // Rows span the int range. Values from 6 to 256 inclusive are kept, and anything else, a
        // non-numeric string included, reads as 10. For example, 5 gives 10, 6 gives 6 and 257
        // gives 10.
        QTest::newRow("lowest int") << QVariant(-2147483647 - 1) << 10;
        QTest::newRow("negative") << QVariant(-2) << 10;
        QTest::newRow("zero") << QVariant(0) << 10;
        QTest::newRow("below readable") << QVariant(5) << 10;
        QTest::newRow("smallest readable") << QVariant(6) << 6;
        QTest::newRow("readable") << QVariant(14) << 14;
        QTest::newRow("largest") << QVariant(256) << 256;
        QTest::newRow("too large") << QVariant(257) << 10;
        QTest::newRow("highest int") << QVariant(2147483647) << 10;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 10;
    }

    void outputFontSizeOutOfRangeIsTheDefault()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        TempStore t;
        // The value is written to the store and read by a record built on the reopened store, so
        // it goes through the read path.
        t->setValue("global/intOutputFontSize", value);
        GlobalSettings g(&t.reopen());
        QCOMPARE(g.number(GlobalSettings::Number::OutputFontSize), expected);
        QCOMPARE(g.clampedNumber(GlobalSettings::Number::OutputFontSize), expected);
        // A size set while the program runs is kept as set and drawn readable.
        g.setNumber(GlobalSettings::Number::OutputFontSize, 0);
        // setNumber keeps 0 as given, and clampedNumber raises it to 6, the smallest size the read
        // range accepts.
        QCOMPARE(g.clampedNumber(GlobalSettings::Number::OutputFontSize), 6);
    }

    void codecName_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("codec");
        // Indexes 0 to 4 each name one encoding; 7 and -1 lie outside and fall back to UTF-8, the
        // name for 0.
        QTest::newRow("0") << 0 << QByteArray("UTF-8");
        QTest::newRow("1") << 1 << QByteArray("UTF-16LE");
        QTest::newRow("2") << 2 << QByteArray("UTF-16BE");
        QTest::newRow("3") << 3 << QByteArray("Shift_JIS");
        QTest::newRow("4") << 4 << QByteArray("EUC-JP");
        QTest::newRow("7") << 7 << QByteArray("UTF-8");
        QTest::newRow("-1") << -1 << QByteArray("UTF-8");
    }

    void codecName()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, codec);
        TempStore t;
        GlobalSettings g(&t.store());
        // Set directly rather than through the store, so the mapping is tested without any bound
        // applied on reading.
        g.setEnumValue(GlobalSettings::Enum::CharEncoding, encoding);
        QCOMPARE(g.codecName(), codec);
    }

    void keyNamesAndIndexes()
    {
        // Key names are the bare member names, without the global/ section or the bool, int, text
        // or enum prefix the stored keys carry.
        QCOMPARE(GlobalSettings::flagKey(GlobalSettings::Flag::outputView), QStringLiteral("outputView"));
        QCOMPARE(GlobalSettings::numberKey(GlobalSettings::Number::PictureScale), QStringLiteral("PictureScale"));
        QCOMPARE(GlobalSettings::textKey(GlobalSettings::Text::htdocsRoot), QStringLiteral("htdocsRoot"));
        QCOMPARE(GlobalSettings::enumKey(GlobalSettings::Enum::DocType), QStringLiteral("DocType"));
        // Count is one past the last valid index and has no name.
        QVERIFY(GlobalSettings::flagKey(GlobalSettings::Flag::Count).isEmpty());
        TempStore t;
        GlobalSettings g(&t.store());
        // After setting, indexes -1 and 99 still read as false and 0, and Count as an empty text.
        g.setFlag(-1, true);
        g.setNumber(99, 5);
        QVERIFY(!g.flag(-1));
        QCOMPARE(g.number(99), 0);
        QVERIFY(g.text(GlobalSettings::Text::Count).isEmpty());
    }

    // Without a store handed in, the record uses the application's INI file under the configuration folder
    // (the test-mode folder here, so the user's real settings are never touched).
    void applicationStore()
    {
        const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // The test-mode path contains qttest; checking it first keeps the remove below away from a
        // real configuration file.
        QVERIFY(configDir.contains(QStringLiteral("qttest")));
        QString fileName;
        {
            // Scoped so this QSettings is gone before the file is removed; it only supplies the
            // file name for the organization and application names.
            QSettings app(QStringLiteral("Holvarin"), QStringLiteral("TessolinEditor"));
            fileName = app.fileName();
        }
        // On Unix-like systems QSettings places this file as organization/application.conf under
        // the generic configuration folder, and the test expects that layout.
        QCOMPARE(fileName, configDir + QStringLiteral("/Holvarin/TessolinEditor.conf"));
        // Starts with no file, so the value read later can only come from this write.
        QFile::remove(fileName);
        {
            // A record built without a store argument uses that application file.
            GlobalSettings g;
            g.setNumber(GlobalSettings::Number::PictureScale, 77);
            g.write();
        }
        // Opens the same file in INI format, which the record's write must match.
        QSettings ini(fileName, QSettings::IniFormat);
        QCOMPARE(ini.value("global/intPictureScale").toInt(), 77);
        // A fresh default record reads 77 back from the file.
        QCOMPARE(GlobalSettings().number(GlobalSettings::Number::PictureScale), 77);
        QFile::remove(fileName);
        // rmdir removes the organization folder only if it is empty.
        QDir().rmdir(QFileInfo(fileName).path());
    }

    void percentRoundTripKeepsValue()
    {
        // The two conversions must invert each other over -200 to 1000, well beyond the 0 to 100
        // the dialog shows.
        for (int p = -200; p <= 1000; ++p)
            QCOMPARE(GlobalSettings::fractionToPercent(GlobalSettings::percentToFraction(p)), p);
        // 0.29 * 100 is 28.999999999999996 as a double, so truncating would give 28; getting 29
        // shows the conversion rounds.
        QCOMPARE(GlobalSettings::fractionToPercent(0.29), 29);
        QCOMPARE(GlobalSettings::fractionToPercent(0.57), 57);
        QCOMPARE(GlobalSettings::fractionToPercent(1.0), 100);
        // NaN gives 0, and a fraction too large for an int gives INT_MAX.
        QCOMPARE(GlobalSettings::fractionToPercent(qQNaN()), 0);
        QCOMPARE(GlobalSettings::fractionToPercent(1e300), INT_MAX);
    }
};

// Runs with a QCoreApplication only, since nothing in these tests builds a widget.
QTEST_GUILESS_MAIN(TestGlobalSettings)
#include "test_GlobalSettings.moc"
