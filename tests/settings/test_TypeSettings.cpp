/*
 * Tests a per-type record of editor settings, made of colours, on/off flags, two numbers and
 * texts, against a scratch store from TempStore and against ".stg" text files. Helpers set a
 * non-default value in every slot, compare two records slot by slot and render one slot as its
 * ".stg" text. The tests cover per-type defaults and reset, round trips through the store and
 * through ".stg" files with their exact line layout, key lookups, keyword-file loading, range
 * limits on numbers, and refusal of data files that are not plain files or are too large.
 * initTestCase must run first so that no keyword file is found unless a test names one.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "DataDir.h"
#include "TempStore.h"
#include "TypeSettings.h"

#include <sys/stat.h>

using TS = TypeSettings;

namespace {

// The 18 type names, used as data rows for both round-trip tests; their case matters, as the "cpp"
// and "sql" rows of perTypeDefaults show.
const QStringList allTypeNames = {
    "Default", "CPP", "C#", "CSS", "F#", "HLSL", "HTML", "JAVA", "JS",
    "LOG", "MARKDN", "PASCAL", "PERL", "PHP", "PYTHON", "RUBY", "SQL", "TXT",
};

// Expected default colour of each colour slot, in slot order, as the lower-case "#rrggbb" text
// QColor::name() gives; tableDefaults compares these entry by entry.
const char *const defaultColors[TS::Color::Count] = {
    "#000000", "#fff8dc", "#000000", "#98fb98", "#e0e0e0", "#808080", "#800080", "#d2691e", "#00c000", "#a52a2a",
    "#0000ff", "#0000ff", "#008b8b", "#8b0000", "#add8e6", "#add8e6", "#add8e6", "#0000ff", "#add8e6", "#ffd700",
    "#ffa500", "#ffffff", "#d3d3d3", "#ff0000", "#ff0000", "#000000", "#e0e0e0", "#ffff00", "#90ee90",
};

// Writes raw bytes, byte-order marks and broken lines included, so the tests control exactly what
// a reader sees.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // The file is flushed and closed when f goes out of scope at the end of the function.
    QFile f(path);
    // QVERIFY returns from this helper only, so a failed open ends the helper but not the calling
    // test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A value of every kind that differs from every default, distinct per index and type.
void setNonDefaults(TS &ts, int seed)
{
    // Each channel is derived from the index and the seed and reduced modulo 256 to stay a valid
    // byte; for example seed 3 and index 0 give red 33, green 3 and blue 159.
    for (int i = 0; i < TS::Color::Count; ++i)
        ts.setColor(i, QColor::fromRgb((i * 37 + seed * 11) % 256, (i * 91 + 3) % 256, (seed * 53 + i) % 256));
    // Inverting every flag makes each one differ from its default, whatever that default is.
    for (int i = 0; i < TS::Flag::Count; ++i)
        ts.setFlag(i, !ts.flag(i));
    // Seeds from 0 to 49 give sizes from 7 to 56, inside the range that reads back unchanged.
    ts.setNumber(TS::Number::FontSize, 7 + seed);
    // Tab width 0 checks that the stored number survives while tabWidth() reports at least 1.
    ts.setNumber(TS::Number::TabWidth, 0); // kept as stored; users read the clamped value
    // Texts carrying commas, semicolons, '#', '=', quotes, backslashes, non-Latin letters and '@'
    // or '%' prefixes, so a round trip shows that the store's and the ".stg" format's special
    // characters come back unchanged.
    const QStringList odd = {QStringLiteral("a,b"), QStringLiteral("#x;y"), QStringLiteral("k = v"),
                             QStringLiteral("\"q\""), QStringLiteral("日本語"), QStringLiteral("/*,*/"),
                             QStringLiteral("@Variant"), QStringLiteral("back\\slash"), QStringLiteral("%U0041")};
    // Nine texts are cycled over all text slots, and the index and seed are appended so no two
    // slots hold the same text; for example slot 1 with seed 3 gets "#x;y103".
    for (int i = 0; i < TS::Text::Count; ++i)
        ts.setText(i, odd[i % odd.size()] + QString::number(i * 100 + seed));
    // An empty keyword-file name leaves the keyword sets empty, so loading a record never reaches
    // for a file that is not there.
    ts.setText(TS::Text::KeyWord1File, QString()); // keep keyword loading out of this
    ts.setText(TS::Text::KeyWord2File, QString());
}

// Compares all four groups of slots and names the failing key, and for texts also both values, in
// the failure message.
void compareAll(const TS &a, const TS &b)
{
    for (int i = 0; i < TS::Color::Count; ++i)
        QVERIFY2(a.color(i) == b.color(i), qPrintable(TS::colorKey(i)));
    for (int i = 0; i < TS::Flag::Count; ++i)
        QVERIFY2(a.flag(i) == b.flag(i), qPrintable(TS::boolKey(i)));
    for (int i = 0; i < TS::Number::Count; ++i)
        QVERIFY2(a.number(i) == b.number(i), qPrintable(TS::intKey(i)));
    for (int i = 0; i < TS::Text::Count; ++i)
        QVERIFY2(a.text(i) == b.text(i), qPrintable(TS::textKey(i) + ": " + a.text(i) + " / " + b.text(i)));
}

// The value of one setting as text, as a ".stg" line would give it.
QString valueText(const TS &ts, const QString &kind, const QString &key)
{
    // Unknown names give index -1; the accessors treat an out-of-range index as empty or invalid
    // (see outOfRangeAccessIsHarmless), so a wrong key makes the comparison fail instead of
    // crashing.
    if (kind == "color")
        return ts.color(TS::colorIndex(key)).name();
    // Flags are rendered as "on" or "off", the only words the ".stg" format writes.
    if (kind == "bool")
        return ts.flag(TS::boolIndex(key)) ? "on" : "off";
    if (kind == "int")
        return QString::number(ts.number(TS::intIndex(key)));
    // Any kind other than color, bool or int is taken as text.
    return ts.text(TS::textIndex(key));
}

} // namespace

class TestTypeSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so the settings below are in force for all of them.
    void initTestCase()
    {
        // Keeps QStandardPaths from resolving to the user's real folders while the tests run.
        QStandardPaths::setTestModeEnabled(true);
        // m_noData is a member, so its empty folder lives for the whole test run and stays valid
        // for every test.
        DataDir::setOverrideDir(m_noData.path()); // no keyword files unless a test names one
    }

    // An empty type name becomes "Default" and an empty extension becomes "txt"; given names are
    // kept as they are.
    void emptyNamesBecomeDefaults()
    {
        TempStore t;
        TS ts(QString(), QString(), &t.store());
        QCOMPARE(ts.typeName(), QStringLiteral("Default"));
        QCOMPARE(ts.defaultExt(), QStringLiteral("txt"));
        TS cpp("CPP", "cpp", &t.store());
        QCOMPARE(cpp.typeName(), QStringLiteral("CPP"));
        QCOMPARE(cpp.defaultExt(), QStringLiteral("cpp"));
    }

    // TXT has no per-type texts or flags of its own, so it shows the shared table defaults alone.
    void tableDefaults()
    {
        TempStore t;
        TS ts("TXT", "txt", &t.store());
        for (int i = 0; i < TS::Color::Count; ++i)
            QCOMPARE(ts.color(i).name(), QString::fromLatin1(defaultColors[i]));
        // One expected value per flag, in slot order; the count must match TS::Flag::Count or the
        // array will not compile.
        const bool flagDefaults[TS::Flag::Count] = {true, true, true, true, true, false, true, true, false,
                                                    false, false, true, false, false, false, true, true, true};
        for (int i = 0; i < TS::Flag::Count; ++i)
            QVERIFY2(ts.flag(i) == flagDefaults[i], qPrintable(TS::boolKey(i)));
        QCOMPARE(ts.number(TS::Number::FontSize), 12);
        QCOMPARE(ts.number(TS::Number::TabWidth), 4);
        QCOMPARE(ts.text(TS::Text::FontName), QStringLiteral("メイリオ"));
        // Starts at 1 because text slot 0 is the font name, the only text with a value for TXT.
        for (int i = 1; i < TS::Text::Count; ++i)
            QVERIFY2(ts.text(i).isEmpty(), qPrintable(TS::textKey(i)));
        // Only constructing and reading the record must leave the store without any key.
        QVERIFY(t->allKeys().isEmpty()); // reading writes nothing
    }

    // Each row gives a type name, its five expected comment and keyword-file texts in the order
    // named below, and which of four flags are on.
    void perTypeDefaults_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("texts"); // LineComment, BlockCommentBeg, BlockCommentEnd, KeyWord1File, KeyWord2File
        QTest::addColumn<QStringList>("flagsOn"); // of HTMLTag, JumpEOF, IgnoreCaseKW1, IgnoreCaseKW2
        QTest::newRow("CPP") << "CPP" << QStringList {"//", "/*", "*/", "cpp.txt", "Qt5.txt"} << QStringList {};
        QTest::newRow("C#") << "C#" << QStringList {"//", "/*", "*/", "cs.txt", ""} << QStringList {};
        QTest::newRow("F#") << "F#" << QStringList {"//", "(*", "*)", "fs.txt", ""} << QStringList {};
        QTest::newRow("CSS") << "CSS" << QStringList {"", "/*", "*/", "css.txt", ""} << QStringList {};
        QTest::newRow("RUBY") << "RUBY" << QStringList {"#", "=begin", "=end", "ruby.txt", ""} << QStringList {};
        QTest::newRow("JAVA") << "JAVA" << QStringList {"//", "/*", "*/", "java.txt", ""} << QStringList {};
        QTest::newRow("JS") << "JS" << QStringList {"//", "/*", "*/", "JavaScript.txt", ""} << QStringList {};
        QTest::newRow("PERL") << "PERL" << QStringList {"#", "=pod", "=cut", "perl.txt", ""} << QStringList {};
        QTest::newRow("PASCAL") << "PASCAL" << QStringList {"//", "{", "}", "Pascal.txt", ""} << QStringList {};
        QTest::newRow("PHP") << "PHP" << QStringList {"//", "/*", "*/", "php.txt", ""} << QStringList {};
        QTest::newRow("PYTHON") << "PYTHON" << QStringList {"#", "", "", "python.txt", ""} << QStringList {};
        QTest::newRow("SQL") << "SQL" << QStringList {"--", "/*", "*/", "SQL.txt", ""}
                             << QStringList {"IgnoreCaseKW1", "IgnoreCaseKW2"};
        QTest::newRow("HLSL") << "HLSL" << QStringList {"//", "/*", "*/", "HLSL.txt", ""} << QStringList {};
        QTest::newRow("HTML") << "HTML" << QStringList {"", "<!--", "-->", "html.txt", ""} << QStringList {"HTMLTag"};
        QTest::newRow("LOG") << "LOG" << QStringList {"", "", "", "", ""} << QStringList {"JumpEOF"};
        QTest::newRow("Default") << "Default" << QStringList {"", "", "", "", ""} << QStringList {};
        QTest::newRow("TXT") << "TXT" << QStringList {"", "", "", "", ""} << QStringList {};
        QTest::newRow("MARKDN") << "MARKDN" << QStringList {"", "", "", "", ""} << QStringList {};
        // The lower-case rows show that a type name must match exactly to get its own defaults;
        // otherwise it gets the shared ones.
        QTest::newRow("cpp (names are exact)") << "cpp" << QStringList {"", "", "", "", ""} << QStringList {};
        QTest::newRow("sql (names are exact)") << "sql" << QStringList {"", "", "", "", ""} << QStringList {};
    }

    // Checks the defaults once right after construction and again after every text and flag was
    // changed and reset() was called.
    void perTypeDefaults()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, flagsOn);
        TempStore t;
        TS ts(type, QString(), &t.store());
        // The check covers the font name, five per-type texts, one text that is always empty and
        // the four flags that differ by type.
        auto check = [&] {
            QCOMPARE(ts.text(TS::Text::FontName), QStringLiteral("メイリオ"));
            QCOMPARE(ts.text(TS::Text::LineComment), texts[0]);
            QCOMPARE(ts.text(TS::Text::BlockCommentBeg), texts[1]);
            QCOMPARE(ts.text(TS::Text::BlockCommentEnd), texts[2]);
            QCOMPARE(ts.text(TS::Text::KeyWord1File), texts[3]);
            QCOMPARE(ts.text(TS::Text::KeyWord2File), texts[4]);
            QVERIFY(ts.text(TS::Text::KeyWord3File).isEmpty());
            for (const char *f : {"HTMLTag", "JumpEOF", "IgnoreCaseKW1", "IgnoreCaseKW2"})
                QVERIFY2(ts.flag(TS::boolIndex(f)) == flagsOn.contains(f), f);
        };
        // The first check, before any change, is the construction defaults.
        check();
        // Reset (the dialog's button) gives the same defaults after changes.
        for (int i = 0; i < TS::Text::Count; ++i)
            ts.setText(i, "changed");
        // Inverting each flag makes sure reset() must restore every flag, not only those that
        // differ from the table.
        for (int i = 0; i < TS::Flag::Count; ++i)
            ts.setFlag(i, !ts.flag(i));
        ts.reset();
        check();
    }

    // Short texts have defaults for HTML and for the C-like types; JAVA has none, so the defaults
    // are chosen by type and not by comment style.
    void shortTextDefaults()
    {
        TempStore t;
        TS html("HTML", "html", &t.store());
        QCOMPARE(html.text(TS::Text::ShortText0), QStringLiteral("<p>"));
        QCOMPARE(html.text(TS::Text::ShortText1), QStringLiteral("<br>"));
        QCOMPARE(html.text(TS::Text::ShortTextSel0), QStringLiteral("<a href=\"\">,</a>"));
        QCOMPARE(html.text(TS::Text::ShortTextSel1), QStringLiteral("<b>,</b>"));
        QVERIFY(html.text(TS::Text::ShortText2).isEmpty());
        // One store serves all three records; nothing is written, so no record sees another's
        // values.
        for (const char *type : {"CPP", "C#", "CSS"}) {
            TS ts(type, QString(), &t.store());
            QCOMPARE(ts.text(TS::Text::ShortTextSel0), QStringLiteral("/*,*/"));
            QVERIFY(ts.text(TS::Text::ShortText0).isEmpty());
        }
        TS java("JAVA", "java", &t.store());
        QVERIFY(java.text(TS::Text::ShortTextSel0).isEmpty());
    }

    // One row per name in allTypeNames; stgWriteThenReadEqual reuses these rows.
    void everyKeySurvivesStoreRoundTrip_data()
    {
        QTest::addColumn<QString>("type");
        for (const QString &type : allTypeNames)
            QTest::newRow(qPrintable(type)) << type;
    }

    // Writes a record full of non-default values, reopens the store and checks the key layout,
    // then reads a new record back and compares every slot.
    void everyKeySurvivesStoreRoundTrip()
    {
        QFETCH(QString, type);
        TempStore t;
        TS written(type, QString(), &t.store());
        // The seed is the type's hash modulo 50, so it runs from 0 to 49 and differs between
        // types.
        setNonDefaults(written, int(qHash(type) % 50));
        written.write();

        // Reopening reads what was really written instead of what the open object may still hold
        // in memory.
        QSettings &s = t.reopen();
        QStringList keys = s.allKeys();
        // 29 colours, 18 flags, 2 numbers and 27 texts make 76 keys, with one key for each slot
        // and nothing else.
        QCOMPARE(keys.size(), 76);
        // Every key is stored under a group per type, so "type/CPP/colorText" is the text colour
        // of CPP.
        const QString prefix = "type/" + type + "/";
        for (int i = 0; i < TS::Color::Count; ++i) {
            const QString key = prefix + "color" + TS::colorKey(i);
            QVERIFY2(keys.contains(key), qPrintable(key));
            const QString stored = s.value(key).toString();
            // Colours are stored as "#" and six lower-case hex digits, matching QColor::name().
            QVERIFY(QRegularExpression("^#[0-9a-f]{6}$").match(stored).hasMatch());
        }
        for (int i = 0; i < TS::Flag::Count; ++i)
            QVERIFY(keys.contains(prefix + "bool" + TS::boolKey(i)));
        QVERIFY(keys.contains(prefix + "intFontSize"));
        QVERIFY(keys.contains(prefix + "intTabWidth"));
        for (int i = 0; i < TS::Text::Count; ++i)
            QVERIFY(keys.contains(prefix + "text" + TS::textKey(i)));

        TS back(type, QString(), &s);
        compareAll(written, back);
        // The stored 0 is read back as 0, while tabWidth() gives 1 for use.
        QCOMPARE(back.number(TS::Number::TabWidth), 0);
        QCOMPARE(back.tabWidth(), 1);
    }

    // Type names that contain '#' or differ by one character ("C", "C#", "F#") must map to
    // distinct groups in the store.
    void keysOfDifferentTypesStayApart()
    {
        TempStore t;
        TS cs("C#", "cs", &t.store());
        cs.setColor(TS::Color::Text, Qt::red);
        cs.write();
        TS c("C", "c", &t.store());
        c.write();
        TS fs("F#", "fs", &t.store());
        // F# was never written, so it still shows the default text colour even though C# changed
        // its own.
        QCOMPARE(fs.color(TS::Color::Text).name(), QStringLiteral("#000000"));
        QSettings &s = t.reopen();
        QCOMPARE(s.value("type/C#/colorText").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(s.value("type/C/colorText").toString(), QStringLiteral("#000000"));
        // The comma operator enters the "type" group before childGroups() is evaluated, and
        // endGroup() follows on the next line.
        QStringList groups = (s.beginGroup("type"), s.childGroups());
        s.endGroup();
        groups.sort();
        // Only the two records that called write() have groups; constructing F# added none.
        QCOMPARE(groups, QStringList({"C", "C#"}));
        TS back("C#", "cs", &s);
        QCOMPARE(back.color(TS::Color::Text), QColor(Qt::red));
    }

    // Stored values that do not parse fall back to defaults, numbers out of range are clamped, and
    // a stored empty text counts as set.
    void storeValuesThatDoNotParse()
    {
        TempStore t;
        // Written through t before reopen(), so the record reads these values from the file.
        t->setValue("type/CPP/colorText", "notacolour");
        t->setValue("type/CPP/colorBackGround", "Red");
        t->setValue("type/CPP/colorSelBG", "");
        t->setValue("type/CPP/intTabWidth", -3);
        t->setValue("type/CPP/intFontSize", "big");
        t->setValue("type/CPP/textLineComment", "");
        TS ts("CPP", "cpp", &t.reopen());
        // "notacolour" is no valid colour and leaves the default, while "Red" below is a colour
        // name QColor accepts.
        QCOMPARE(ts.color(TS::Color::Text).name(), QStringLiteral("#000000")); // kept the default
        QCOMPARE(ts.color(TS::Color::BackGround), QColor(Qt::red));
        // An empty colour text also leaves the default.
        QCOMPARE(ts.color(TS::Color::SelBG).name(), QStringLiteral("#98fb98"));
        // -3 is raised to 0, the bottom of the allowed range.
        QCOMPARE(ts.number(TS::Number::TabWidth), 0); // held to 0 up to 64
        QCOMPARE(ts.tabWidth(), 1);
        // "big" is no number; the default 12 is used instead of 0.
        QCOMPARE(ts.number(TS::Number::FontSize), 12); // no size: the default, never an invisible one
        QCOMPARE(ts.fontSize(), 12);
        QCOMPARE(ts.text(TS::Text::LineComment), QString()); // an empty text is a value, not a missing key
        QCOMPARE(ts.text(TS::Text::BlockCommentBeg), QStringLiteral("/*"));
    }

    // Same rows as the store round trip: one per type name.
    void stgWriteThenReadEqual_data() { everyKeySurvivesStoreRoundTrip_data(); }

    // Saves a record full of non-default values to a ".stg" file, loads it into a record on
    // another store and compares every slot.
    void stgWriteThenReadEqual()
    {
        QFETCH(QString, type);
        TempStore t;
        QTemporaryDir dir;
        const QString path = dir.filePath(type + ".stg");
        TS written(type, QString(), &t.store());
        setNonDefaults(written, 3);
        QVERIFY(written.saveStgFile(path));

        // A separate store makes sure the values that come back can only have come from the file.
        TempStore other;
        TS back(type, QString(), &other.store());
        QVERIFY(back.loadStgFile(path, false));
        compareAll(written, back);

        // Defaults too: a file from an untouched record brings a changed record back to the defaults.
        TS fresh(type, QString(), &other.store());
        // A record with defaults only is saved over the same file, so loading it must also turn
        // changed slots back to their defaults.
        QVERIFY(fresh.saveStgFile(path));
        QVERIFY(back.loadStgFile(path, false));
        compareAll(fresh, back);
    }

    // Fixes the exact ".stg" layout: one "key = value" line per slot in slot order, LF line ends
    // only, a final newline, and lower-case hex colours.
    void stgFileFormat()
    {
        TempStore t;
        QTemporaryDir dir;
        const QString path = dir.filePath("cpp.stg");
        TS ts("CPP", "cpp", &t.store());
        ts.setColor(TS::Color::Text, QColor("#ABCDEF"));
        ts.setFlag(TS::Flag::Tab, false);
        ts.setNumber(TS::Number::TabWidth, 8);
        ts.setText(TS::Text::ShortText3, "  x = y  ");
        QVERIFY(ts.saveStgFile(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.endsWith('\n'));
        QVERIFY(!bytes.contains('\r'));
        // Dropping the final newline before splitting gives 76 lines and no empty 77th.
        const QList<QByteArray> lines = bytes.chopped(1).split('\n');
        QCOMPARE(lines.size(), 76);
        // The colour set as "#ABCDEF" is written in lower case.
        QCOMPARE(lines[0], QByteArray("colorText = #abcdef"));
        QCOMPARE(lines[1], QByteArray("colorBackGround = #fff8dc"));
        QCOMPARE(lines[17], QByteArray("colorEOF = #0000ff"));
        QCOMPARE(lines[28], QByteArray("colorLineSaved = #90ee90"));
        QCOMPARE(lines[29], QByteArray("boolTab = off"));
        QCOMPARE(lines[30], QByteArray("boolZenSpace = on"));
        QCOMPARE(lines[46], QByteArray("boolkeywordCompletion = on"));
        QCOMPARE(lines[47], QByteArray("intFontSize = 12"));
        QCOMPARE(lines[48], QByteArray("intTabWidth = 8"));
        QCOMPARE(lines[49], QString("textFontName = メイリオ").toUtf8());
        QCOMPARE(lines[50], QByteArray("textLineComment = //"));
        QCOMPARE(lines[53], QByteArray("textKeyWord1File = cpp.txt"));
        QCOMPARE(lines[55], QByteArray("textKeyWord3File = "));
        // Text is written as it is, blanks at both ends included; reading trims the end again (see
        // the "text trimmed at the end" row).
        QCOMPARE(lines[59], QByteArray("textShortText3 =   x = y  "));
        QCOMPARE(lines[66], QByteArray("textShortTextSel0 = /*,*/"));
        QCOMPARE(lines[75], QByteArray("textShortTextSel9 = "));
    }

    // Each row is a whole ".stg" file, plus the kind and key of one slot and the text that slot
    // must have after loading into a CPP record.
    void stgLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // "red" is parsed as a colour name and comes back as its hex form.
        QTest::newRow("colour") << QByteArray("colorText = red\n") << "color" << "Text" << "#ff0000";
        // The separator must be " = " with blanks; without them the line is ignored and the
        // default stays.
        QTest::newRow("no blank") << QByteArray("colorText=red\n") << "color" << "Text" << "#000000";
        QTest::newRow("no equals sign keeps the colour") << QByteArray("colorText black\n") << "color" << "Text" << "#000000";
        QTest::newRow("unknown colour keeps it") << QByteArray("colorText = nocolour\n") << "color" << "Text" << "#000000";
        QTest::newRow("empty colour keeps it") << QByteArray("colorText = \n") << "color" << "Text" << "#000000";
        // A leading UTF-8 byte-order mark is skipped and does not spoil the first key.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "colorText = red\n") << "color" << "Text" << "#ff0000";
        QTest::newRow("blanks around") << QByteArray("  \tcolorText = red \t\n") << "color" << "Text" << "#ff0000";
        QTest::newRow("CR LF") << QByteArray("boolTab = off\r\ncolorText = #00ff00\r\n") << "color" << "Text" << "#00ff00";
        QTest::newRow("no final break") << QByteArray("colorText = #123456") << "color" << "Text" << "#123456";
        // Lines are applied in order, so a repeated key ends with its last value.
        QTest::newRow("later line wins") << QByteArray("colorText = red\ncolorText = blue\n") << "color" << "Text" << "#0000ff";
        QTest::newRow("kind is case-sensitive") << QByteArray("ColorText = red\n") << "color" << "Text" << "#000000";
        QTest::newRow("key is case-sensitive") << QByteArray("colortext = red\n") << "color" << "Text" << "#000000";
        QTest::newRow("EOF") << QByteArray("colorEOF = red\n") << "color" << "EOF" << "#ff0000";
        QTest::newRow("flag on") << QByteArray("boolHTMLTag = on\n") << "bool" << "HTMLTag" << "on";
        // Only the exact word "on" turns a flag on; any other value turns it off.
        QTest::newRow("flag On is off") << QByteArray("boolTab = On\n") << "bool" << "Tab" << "off";
        QTest::newRow("flag true is off") << QByteArray("boolTab = true\n") << "bool" << "Tab" << "off";
        QTest::newRow("number") << QByteArray("intTabWidth = 8\n") << "int" << "TabWidth" << "8";
        // A number value that does not parse is read as 0, not as the default.
        QTest::newRow("number not a number") << QByteArray("intTabWidth = abc\n") << "int" << "TabWidth" << "0";
        QTest::newRow("number zero kept") << QByteArray("intTabWidth = 0\n") << "int" << "TabWidth" << "0";
        // Numbers from a file are held to 0 up to their maximum: a tab of two billion columns is never built.
        QTest::newRow("tab width negative is 0") << QByteArray("intTabWidth = -2\n") << "int" << "TabWidth" << "0";
        QTest::newRow("tab width at most") << QByteArray("intTabWidth = 64\n") << "int" << "TabWidth" << "64";
        // Tab widths are clamped to at most 64, so 2147483647 becomes 64.
        QTest::newRow("tab width too large") << QByteArray("intTabWidth = 2147483647\n") << "int" << "TabWidth" << "64";
        // A font size above 256 becomes the default 12, not the largest size.
        QTest::newRow("font size too large") << QByteArray("intFontSize = 257\n") << "int" << "FontSize" << "12";
        QTest::newRow("text") << QByteArray("textLineComment = ;;\n") << "text" << "LineComment" << ";;";
        // The split happens at the first " = ", so later ones stay part of the text.
        QTest::newRow("text with equals") << QByteArray("textShortText0 = a = b\n") << "text" << "ShortText0" << "a = b";
        QTest::newRow("text utf-8") << QString("textFontName = 游ゴシック\n").toUtf8() << "text" << "FontName" << "游ゴシック";
        QTest::newRow("text trimmed at the end") << QByteArray("textShortText1 = x  \n") << "text" << "ShortText1" << "x";
        // Unknown keys are skipped without touching known slots.
        QTest::newRow("unknown key") << QByteArray("colorNothing = red\ntextNothing = x\n") << "color" << "Text" << "#000000";
        // Lines without a usable key, including bytes that are not valid UTF-8, are skipped and
        // the flag keeps its default.
        QTest::newRow("garbage") << QByteArray("garbage\n\n = \n\xff\xfe\n") << "bool" << "Tab" << "on";
        // A line too short to hold a kind and a key changes nothing.
        QTest::newRow("short line") << QByteArray("int T\n") << "int" << "TabWidth" << "4";
    }

    // Each row loads its file into a fresh CPP record and compares one slot, rendered as ".stg"
    // text, with the expected value.
    void stgLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TempStore t;
        QTemporaryDir dir;
        const QString path = dir.filePath("t.stg");
        writeFile(path, content);
        TS ts("CPP", "cpp", &t.store());
        QVERIFY(ts.loadStgFile(path, false));
        QCOMPARE(valueText(ts, kind, key), expected);
    }

    // With the second argument true only colour lines are applied; the flag, number and text lines
    // in the same file are ignored.
    void stgColorsOnly()
    {
        TempStore t;
        QTemporaryDir dir;
        const QString path = dir.filePath("theme.stg");
        writeFile(path, "colorText = red\nboolTab = off\nintTabWidth = 8\ntextLineComment = x\ncolorEOF = green\n");
        TS ts("CPP", "cpp", &t.store());
        QVERIFY(ts.loadStgFile(path, true));
        QCOMPARE(ts.color(TS::Color::Text), QColor(Qt::red));
        QCOMPARE(ts.color(TS::Color::Eof), QColor("green"));
        QVERIFY(ts.flag(TS::Flag::Tab));
        QCOMPARE(ts.number(TS::Number::TabWidth), 4);
        QCOMPARE(ts.text(TS::Text::LineComment), QStringLiteral("//"));
    }

    // A load that fails returns false and leaves the record as it was; saving into a folder that
    // does not exist returns false.
    void stgMissingFileChangesNothing()
    {
        TempStore t;
        QTemporaryDir dir;
        TS ts("CPP", "cpp", &t.store());
        ts.setColor(TS::Color::Text, Qt::blue);
        QVERIFY(!ts.loadStgFile(dir.filePath("none.stg"), false));
        QCOMPARE(ts.color(TS::Color::Text), QColor(Qt::blue));
        QVERIFY(!ts.saveStgFile(dir.filePath("no/such/dir/x.stg")));
    }

    // A line break inside a text is written raw, so reading splits it: the text ends at the break
    // and the rest is parsed as a line of its own.
    void stgTextWithLineBreakSplits()
    {
        TempStore t;
        QTemporaryDir dir;
        const QString path = dir.filePath("t.stg");
        TS ts("CPP", "cpp", &t.store());
        ts.setText(TS::Text::ShortText0, "first\nboolTab = off");
        ts.setText(TS::Text::ShortText1, "a\nb");
        QVERIFY(ts.saveStgFile(path));
        TS back("CPP", "cpp", &t.store());
        QVERIFY(back.loadStgFile(path, false));
        QCOMPARE(back.text(TS::Text::ShortText0), QStringLiteral("first"));
        QCOMPARE(back.text(TS::Text::ShortText1), QStringLiteral("a"));
        QVERIFY(!back.flag(TS::Flag::Tab)); // the second line parsed on its own
    }

    // Keyword files are read line by line, with the byte-order mark skipped and blanks and the CR
    // of a CRLF trimmed.
    void keyWordFileLines()
    {
        TempStore t;
        QTemporaryDir dir;
        const QString path = dir.filePath("kw.txt");
        // Of these lines only "#include", "Mixed", "_x", "first", "spaced" and "日本" become words;
        // the others, empty lines included, are dropped.
        writeFile(path, "\xEF\xBB\xBF" "first\n#include\n#1\n_x\n9x\n#\n\n  spaced  \r\nMixed\n日本\n-minus\n");
        TS ts("TXT", "txt", &t.store());
        ts.setText(TS::Text::KeyWord1File, path);
        // loadKeyWords() returns false here because set 2 has no file, even though set 1 was
        // loaded.
        QVERIFY(!ts.loadKeyWords()); // set 2 has no file
        QStringList words = ts.keyWords1();
        words.sort();
        QCOMPARE(words, QStringList({"#include", "Mixed", "_x", "first", "spaced", "日本"}));
        QVERIFY(ts.isKeyWord1("Mixed"));
        // Without its ignore-case flag, set 1 matches case exactly.
        QVERIFY(!ts.isKeyWord1("mixed"));
        QVERIFY(ts.keyWords2().isEmpty());

        // Set 2 reads the same file with IgnoreCaseKW2 on: its words are kept in lower case and
        // any case of a word matches.
        ts.setText(TS::Text::KeyWord2File, path);
        ts.setFlag(TS::Flag::IgnoreCaseKW2, true);
        QVERIFY(ts.loadKeyWords());
        QVERIFY(ts.keyWords2().contains("mixed"));
        QVERIFY(!ts.keyWords2().contains("Mixed"));
        QVERIFY(ts.isKeyWord2("MIXED"));
        QVERIFY(ts.isKeyWord2("#INCLUDE"));
        // The ignore-case flag of set 2 does not affect set 1.
        QVERIFY(!ts.isKeyWord1("MIXED"));

        // A missing or empty name empties the set.
        ts.setText(TS::Text::KeyWord1File, dir.filePath("missing.txt"));
        // An empty name counts as no file, as a missing one does.
        ts.setText(TS::Text::KeyWord2File, QString());
        QVERIFY(!ts.loadKeyWords());
        QVERIFY(ts.keyWords1().isEmpty());
        QVERIFY(ts.keyWords2().isEmpty());
    }

    // Numbers from the store are held to 0 up to their maximum: a tab width of 2147483647 built a string of that
    // many spaces before the window appeared.
    void storeNumbersAreBounded_data()
    {
        // Each row gives the number's key, the value put in the store, the expected stored number
        // and the expected number in use.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("used");
        QTest::newRow("tab width") << "TabWidth" << QVariant(8) << 8 << 8;
        QTest::newRow("huge tab width") << "TabWidth" << QVariant(2147483647) << 64 << 64;
        // Text that is no number reads as 0; for the tab width the value in use is then 1.
        QTest::newRow("tab width no number") << "TabWidth" << QVariant(QStringLiteral("wide")) << 0 << 1;
        // The lowest int is clamped to 0 and then used as 1.
        QTest::newRow("lowest tab width") << "TabWidth" << QVariant(-2147483647 - 1) << 0 << 1;
        QTest::newRow("huge font") << "FontSize" << QVariant(2147483647) << 12 << 12;
        QTest::newRow("largest font") << "FontSize" << QVariant(256) << 256 << 256;
    }

    // The value is written under the CPP group, the store is reopened, and both number() and
    // clampedNumber() are checked.
    void storeNumbersAreBounded()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, number);
        QFETCH(int, used);
        TempStore t;
        t->setValue("type/CPP/int" + key, stored);
        TS ts("CPP", "cpp", &t.reopen());
        QCOMPARE(ts.number(TS::intIndex(key)), number);
        QCOMPARE(ts.clampedNumber(TS::intIndex(key)), used);
    }

    // A font size that no one can read comes from a broken settings or ".stg" file: it gives the default size,
    // wherever it comes from, instead of a page that looks empty.
    void fontSizeOutOfRangeIsTheDefault_data()
    {
        // From a file or the store, any size outside 6 to 256, or no number at all, becomes the
        // default 12.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("lowest int") << QVariant(-2147483647 - 1) << 12;
        QTest::newRow("negative") << QVariant(-2) << 12;
        QTest::newRow("zero") << QVariant(0) << 12;
        QTest::newRow("one") << QVariant(1) << 12;
        QTest::newRow("below readable") << QVariant(5) << 12;
        QTest::newRow("smallest readable") << QVariant(6) << 6;
        QTest::newRow("default") << QVariant(12) << 12;
        QTest::newRow("large") << QVariant(72) << 72;
        QTest::newRow("largest") << QVariant(256) << 256;
        QTest::newRow("too large") << QVariant(257) << 12;
        QTest::newRow("highest int") << QVariant(2147483647) << 12;
        QTest::newRow("not a number") << QVariant(QStringLiteral("big")) << 12;
    }

    // The same value goes through the store and then through a ".stg" file, and both must give the
    // same result.
    void fontSizeOutOfRangeIsTheDefault()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        TempStore t;
        t->setValue("type/CPP/intFontSize", value);
        TS fromStore("CPP", "cpp", &t.reopen());
        QCOMPARE(fromStore.number(TS::Number::FontSize), expected);
        QCOMPARE(fromStore.fontSize(), expected);

        QTemporaryDir dir;
        const QString path = dir.filePath("size.stg");
        // QVariant::toString() gives the same text the store would hold, so both paths parse the
        // same value.
        writeFile(path, "intFontSize = " + value.toString().toUtf8() + "\n");
        TempStore clean;
        TS fromFile("CPP", "cpp", &clean.store());
        // The size starts at 20, so a result of 12 shows that the file's out-of-range value was
        // replaced by the default and not skipped.
        fromFile.setNumber(TS::Number::FontSize, 20);
        QVERIFY(fromFile.loadStgFile(path, false));
        QCOMPARE(fromFile.number(TS::Number::FontSize), expected);
        QCOMPARE(fromFile.fontSize(), expected);
    }

    // A size set while the program runs (the dialog's box, the wheel) is kept as set, and drawn readable.
    void fontSizeSetIsDrawnReadable_data()
    {
        // A size set at run time is stored as given; fontSize() clamps it to 6 up to 256 for
        // drawing.
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("drawn");
        QTest::newRow("zero") << 0 << 6;
        QTest::newRow("below readable") << 3 << 6;
        QTest::newRow("readable") << 9 << 9;
        QTest::newRow("too large") << 300 << 256;
    }

    void fontSizeSetIsDrawnReadable()
    {
        QFETCH(int, set);
        QFETCH(int, drawn);
        TempStore t;
        TS ts("CPP", "cpp", &t.store());
        ts.setNumber(TS::Number::FontSize, set);
        QCOMPARE(ts.number(TS::Number::FontSize), set);
        QCOMPARE(ts.fontSize(), drawn);
    }

    // Keyword files and ".stg" files are read only when they are plain files of at most the data-file size:
    // /dev/zero grew the memory by gigabytes, a FIFO blocked the start for good.
    void dataFilesThatAreNoPlainFilesAreRefused_data()
    {
        // A device, a FIFO, a folder and a sparse file one byte over the cap; every row creates
        // all of them and uses only one.
        QTest::addColumn<QString>("name");
        QTest::newRow("device") << "/dev/zero";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("larger than the cap") << "large.txt";
    }

    // Each kind of path is refused as a keyword file named in the store and as one named in a
    // ".stg" file, and is also refused as a ".stg" file itself.
    void dataFilesThatAreNoPlainFilesAreRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // Only the path is created; the FIFO is never opened here, since opening it would block
        // without a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        {
            // Words first, then a hole up to one byte past the cap.
            QFile large(dir.filePath("large.txt"));
            QVERIFY(large.open(QIODevice::WriteOnly));
            large.write("alpha\nbeta\n");
            // Growing the file with resize() leaves a hole, so the file is one byte over
            // DataDir::MaxFileBytes without writing that many bytes.
            QVERIFY(large.resize(DataDir::MaxFileBytes + 1));
        }
        // "/dev/zero" is absolute and used as it is; the other names are in the temporary folder.
        const QString path = name.startsWith('/') ? name : dir.filePath(name);

        // Through the store, as at the start.
        TempStore t;
        // The keyword file is named in the store, and the record reads it while being constructed.
        t->setValue("type/TXT/textKeyWord1File", path);
        TS fromStore("TXT", "txt", &t.reopen());
        QVERIFY(fromStore.keyWords1().isEmpty());
        QVERIFY(!fromStore.loadKeyWords());

        // Through a ".stg" file that names it; and the ".stg" file itself.
        writeFile(dir.filePath("shared.stg"), "textKeyWord1File = " + path.toUtf8() + "\nintTabWidth = 8\n");
        TS ts("TXT", "txt", &t.store());
        ts.setText(TS::Text::KeyWord1File, QString());
        // The ".stg" file itself is a small plain file and loads: its texts are taken, but the
        // keyword set it names stays empty.
        QVERIFY(ts.loadStgFile(dir.filePath("shared.stg"), false));
        QCOMPARE(ts.text(TS::Text::KeyWord1File), path);
        QVERIFY(ts.keyWords1().isEmpty());
        // Loading the refused path as a ".stg" file fails and leaves the tab width at 8 from the
        // load before.
        QVERIFY(!ts.loadStgFile(path, false));
        QCOMPARE(ts.number(TS::Number::TabWidth), 8);
    }

    // Loading a ".stg" file that names a keyword file reloads the keywords without a separate call
    // to loadKeyWords().
    void stgLoadReloadsKeyWords()
    {
        TempStore t;
        QTemporaryDir dir;
        writeFile(dir.filePath("kw.txt"), "alpha\nbeta\n");
        writeFile(dir.filePath("t.stg"), "textKeyWord1File = " + dir.filePath("kw.txt").toUtf8() + "\n");
        TS ts("TXT", "txt", &t.store());
        QVERIFY(ts.keyWords1().isEmpty());
        QVERIFY(ts.loadStgFile(dir.filePath("t.stg"), false));
        QVERIFY(ts.isKeyWord1("beta"));
    }

    // Each row gives a kind, a key name and the slot index it must map to, or -1 for no slot.
    void keyIndexes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("color Text") << "color" << "Text" << 0;
        QTest::newRow("color EOF") << "color" << "EOF" << 17;
        // Key lookups are case-sensitive: "EOF" is slot 17 and "eof" is no slot.
        QTest::newRow("color eof") << "color" << "eof" << -1;
        QTest::newRow("color LineSaved") << "color" << "LineSaved" << 28;
        QTest::newRow("bool Tab") << "bool" << "Tab" << 0;
        QTest::newRow("bool HTMLTag") << "bool" << "HTMLTag" << 5;
        QTest::newRow("bool keywordCompletion") << "bool" << "keywordCompletion" << 17;
        QTest::newRow("bool KeywordCompletion") << "bool" << "KeywordCompletion" << -1;
        QTest::newRow("int TabWidth") << "int" << "TabWidth" << 1;
        QTest::newRow("int Text") << "int" << "Text" << -1;
        QTest::newRow("text FontName") << "text" << "FontName" << 0;
        QTest::newRow("text ShortText0") << "text" << "ShortText0" << 7;
        QTest::newRow("text ShortTextSel9") << "text" << "ShortTextSel9" << 26;
        // An empty key maps to no slot.
        QTest::newRow("text empty") << "text" << "" << -1;
    }

    // Chooses the lookup that matches the kind; any kind other than color, bool or int uses the
    // text lookup.
    void keyIndexes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, index);
        int got = kind == "color" ? TS::colorIndex(key)
                  : kind == "bool" ? TS::boolIndex(key)
                  : kind == "int"  ? TS::intIndex(key)
                                   : TS::textIndex(key);
        QCOMPARE(got, index);
    }

    // Every slot's key name maps back to the same slot, and an index out of range has an empty key
    // name.
    void keyNamesRoundTrip()
    {
        for (int i = 0; i < TS::Color::Count; ++i)
            QCOMPARE(TS::colorIndex(TS::colorKey(i)), i);
        for (int i = 0; i < TS::Flag::Count; ++i)
            QCOMPARE(TS::boolIndex(TS::boolKey(i)), i);
        for (int i = 0; i < TS::Number::Count; ++i)
            QCOMPARE(TS::intIndex(TS::intKey(i)), i);
        for (int i = 0; i < TS::Text::Count; ++i)
            QCOMPARE(TS::textIndex(TS::textKey(i)), i);
        QVERIFY(TS::colorKey(TS::Color::Count).isEmpty());
        QVERIFY(TS::textKey(-1).isEmpty());
    }

    // Setters ignore indexes out of range, and getters for them return an invalid colour, false, 0
    // or empty text; number index 5 is out of range because there are only two numbers.
    void outOfRangeAccessIsHarmless()
    {
        TempStore t;
        TS ts("CPP", "cpp", &t.store());
        ts.setColor(-1, Qt::red);
        ts.setFlag(TS::Flag::Count, true);
        ts.setNumber(5, 9);
        ts.setText(100, "x");
        QVERIFY(!ts.color(-1).isValid());
        QVERIFY(!ts.flag(TS::Flag::Count));
        QCOMPARE(ts.number(5), 0);
        QVERIFY(ts.text(100).isEmpty());
    }

private:
    // An empty folder that initTestCase sets as the data folder, so default keyword files are not
    // found during the tests.
    QTemporaryDir m_noData;
};

QTEST_GUILESS_MAIN(TestTypeSettings)
#include "test_TypeSettings.moc"
