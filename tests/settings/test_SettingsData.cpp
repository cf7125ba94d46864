/*
 * Checks the data files TypeSettings and DataDir read from the source tree. Each type's first
 * keyword list must load and match case-sensitively, except SQL. Every keyword line must be a
 * single word. Every colour theme must set each colour and nothing else, and the Default theme
 * must equal the built-in colours. DataDir must search an override folder first. initTestCase
 * points DataDir at the source data folder, and searchOrder changes that folder and restores it,
 * because the override is shared by every test.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "DataDir.h"
#include "TempStore.h"
#include "TypeSettings.h"
#include "TypeSettingsManager.h"

// The data files shipped beside the program: keyword lists and colour themes.
class TestSettingsData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Fails early if the source data folder is missing, before any test reads from it.
        QVERIFY(QDir(QStringLiteral(TLN_SOURCE_DATA_DIR)).exists());
        // Sends lookups to the source data folder, so the tests read the files kept in the source
        // tree.
        DataDir::setOverrideDir(QStringLiteral(TLN_SOURCE_DATA_DIR));
    }

    void everyTypeLoadsItsKeyWords_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("words1");
        QTest::addColumn<QStringList>("notWords1");
        // Each word in words1 must be in the type's first list and each in notWords1 must not. The
        // changed-case entries show matching is case-sensitive, while the SQL row accepts select,
        // SELECT and Where alike.
        QTest::newRow("CPP") << "CPP" << QStringList {"class", "#include", "nullptr", "_Bool"} << QStringList {"Class", "QString"};
        QTest::newRow("C#") << "C#" << QStringList {"namespace", "#region", "foreach"} << QStringList {"Namespace"};
        QTest::newRow("CSS") << "CSS" << QStringList {"color", "background-color", "z-index"} << QStringList {"Color"};
        QTest::newRow("F#") << "F#" << QStringList {"let", "match", "#light"} << QStringList {"Let"};
        QTest::newRow("HLSL") << "HLSL" << QStringList {"float4", "cbuffer", "Texture2D", "#pragma"} << QStringList {"texture2d"};
        QTest::newRow("HTML") << "HTML" << QStringList {"div", "href", "table"} << QStringList {"DIV"};
        QTest::newRow("JAVA") << "JAVA" << QStringList {"class", "synchronized", "String"} << QStringList {"string"};
        QTest::newRow("JS") << "JS" << QStringList {"function", "const", "await"} << QStringList {"Function"};
        QTest::newRow("PASCAL") << "PASCAL" << QStringList {"begin", "procedure", "Integer"} << QStringList {"BEGIN"};
        QTest::newRow("PERL") << "PERL" << QStringList {"my", "sub", "foreach"} << QStringList {"My"};
        QTest::newRow("PHP") << "PHP" << QStringList {"echo", "function", "__CLASS__"} << QStringList {"ECHO"};
        QTest::newRow("PYTHON") << "PYTHON" << QStringList {"def", "None", "lambda"} << QStringList {"none"};
        QTest::newRow("RUBY") << "RUBY" << QStringList {"def", "elsif", "__FILE__"} << QStringList {"Def"};
        QTest::newRow("SQL ignores case") << "SQL" << QStringList {"select", "SELECT", "Where", "varchar"} << QStringList {"foo"};
    }

    void everyTypeLoadsItsKeyWords()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, words1);
        QFETCH(QStringList, notWords1);
        TempStore t;
        TypeSettingsManager m(&t.store());
        // The manager returns the settings of the named type, built on the temporary store.
        TypeSettings *ts = m.typeSettings(type);
        // The type's KeyWord1File must resolve to a file path.
        QVERIFY(!TypeSettings::keyWordFilePath(ts->text(TypeSettings::Text::KeyWord1File)).isEmpty());
        // At least 20 words shows the list file was actually read.
        QVERIFY(ts->keyWords1().size() >= 20);
        for (const QString &w : words1)
            QVERIFY2(ts->isKeyWord1(w), qPrintable(w));
        for (const QString &w : notWords1)
            QVERIFY2(!ts->isKeyWord1(w), qPrintable(w));
    }

    void cppLoadsBothSets()
    {
        TempStore t;
        TypeSettings ts("CPP", "cpp", &t.store());
        // loadKeyWords() must report success. The second set holds names such as QString and
        // Q_OBJECT, matched by exact case, and these are not in the first set.
        QVERIFY(ts.loadKeyWords());
        QVERIFY(ts.isKeyWord2("QString"));
        QVERIFY(ts.isKeyWord2("Q_OBJECT"));
        QVERIFY(!ts.isKeyWord2("qstring"));
        QVERIFY(!ts.isKeyWord1("QString"));
    }

    void keyWordFilesAreClean_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = QDir(QStringLiteral(TLN_SOURCE_DATA_DIR "/keywords")).entryList({"*.txt"}, QDir::Files);
        // Exactly 15 keyword files are expected in the source folder, so adding or removing one
        // changes this count.
        QCOMPARE(files.size(), 15);
        for (const QString &f : files)
            QTest::newRow(qPrintable(f)) << f;
    }

    // Every line of a shipped list is one word that the reader keeps.
    void keyWordFilesAreClean()
    {
        QFETCH(QString, file);
        QFile f(QStringLiteral(TLN_SOURCE_DATA_DIR "/keywords/") + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Lines are split on newline only, so a line ending in a carriage return fails the pattern
        // below.
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // A word starts with a letter or an underscore, or with # and a letter, followed by
        // letters, digits, underscores or hyphens. #include, background-color and __CLASS__ pass,
        // while a line holding a space does not.
        QRegularExpression word(QStringLiteral("^(#[A-Za-z]|[A-Za-z_])[A-Za-z0-9_-]*$"));
        for (const QString &line : lines)
            QVERIFY2(word.match(line).hasMatch(), qPrintable(file + ": " + line));
    }

    void themesLoad_data()
    {
        QTest::addColumn<QString>("theme");
        const QStringList themes = QDir(QStringLiteral(TLN_SOURCE_DATA_DIR "/colors")).entryList({"*.stg"}, QDir::Files);
        // At least three themes are expected, Default.stg among them.
        QVERIFY(themes.size() >= 3);
        QVERIFY(themes.contains("Default.stg"));
        for (const QString &th : themes)
            QTest::newRow(qPrintable(th)) << th;
    }

    // A theme sets every colour with a value the parser takes, and nothing else.
    void themesLoad()
    {
        QFETCH(QString, theme);
        const QString path = DataDir::find("colors/" + theme);
        QVERIFY(!path.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // One non-empty line per colour, Color::Count lines in all, each starting with color.
        QCOMPARE(lines.size(), int(TypeSettings::Color::Count));
        for (const QString &line : lines) {
            QVERIFY2(line.startsWith("color"), qPrintable(line));
            // The text after " = " must parse as a valid QColor.
            QVERIFY2(QColor(line.section(" = ", 1)).isValid(), qPrintable(line));
        }

        TempStore t;
        TypeSettings ts("CPP", "cpp", &t.store());
        // Every colour is set to (1, 2, 3) and the Tab flag turned off first. The checks below
        // then show the file sets each colour and leaves the Tab flag alone.
        for (int i = 0; i < TypeSettings::Color::Count; ++i)
            ts.setColor(i, QColor(1, 2, 3));
        ts.setFlag(TypeSettings::Flag::Tab, false);
        QVERIFY(ts.loadStgFile(path, true));
        for (int i = 0; i < TypeSettings::Color::Count; ++i)
            QVERIFY2(ts.color(i) != QColor(1, 2, 3), qPrintable(TypeSettings::colorKey(i)));
        QVERIFY(!ts.flag(TypeSettings::Flag::Tab));
    }

    void defaultThemeIsTheDefaultColours()
    {
        TempStore t;
        // A record never loaded from a theme supplies the built-in colours to compare against.
        TypeSettings fresh("CPP", "cpp", &t.store());
        TypeSettings ts("CPP", "cpp", &t.store());
        for (int i = 0; i < TypeSettings::Color::Count; ++i)
            ts.setColor(i, Qt::magenta);
        QVERIFY(ts.loadStgFile(DataDir::find("colors/Default.stg"), true));
        for (int i = 0; i < TypeSettings::Color::Count; ++i)
            QCOMPARE(ts.color(i), fresh.color(i));
    }

    void searchOrder()
    {
        QTemporaryDir over;
        // A temporary folder holding a one-word keywords/cpp.txt serves as the override.
        QDir(over.path()).mkpath("keywords");
        QFile f(over.filePath("keywords/cpp.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("onlyhere\n");
        f.close();
        DataDir::setOverrideDir(over.path());
        // The override is searched first, and the program's own folder is also in the list.
        QCOMPARE(DataDir::searchDirs().first(), over.path());
        QVERIFY(DataDir::searchDirs().contains(QCoreApplication::applicationDirPath()));
        QCOMPARE(DataDir::find("keywords/cpp.txt"), over.filePath("keywords/cpp.txt"));
        TempStore t;
        TypeSettings ts("CPP", "cpp", &t.store());
        // A new CPP settings object gets its first keyword list from the override file, so the
        // list holds only onlyhere.
        QCOMPARE(ts.keyWords1(), QStringList {"onlyhere"});
        // A name found in no search folder gives an empty path.
        QVERIFY(DataDir::find("keywords/none-such.txt").isEmpty());
        // An empty override removes the folder from the search list.
        DataDir::setOverrideDir(QString());
        QVERIFY(!DataDir::searchDirs().contains(over.path()));
        // Restores the source data folder, since the override is shared with every test that runs
        // afterwards.
        DataDir::setOverrideDir(QStringLiteral(TLN_SOURCE_DATA_DIR));
    }
};

QTEST_GUILESS_MAIN(TestSettingsData)
#include "test_SettingsData.moc"
