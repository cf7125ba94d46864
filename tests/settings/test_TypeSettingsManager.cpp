/*
 * Checks how TypeSettingsManager maps file extensions and type names to TypeSettings records,
 * using both its built-in map and a "typeMap" list read from the settings store, and how its
 * static tables convert between type ids, names and default extensions. Each test builds its own
 * manager over a fresh TempStore, and tests that need stored values to pass through the INI file
 * call reopen() before constructing it. The tests also check that records are made on first
 * request and shared across every lookup path, and that writeAll stores only the records that were
 * made.
 */
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "DataDir.h"
#include "DocType.h"
#include "TempStore.h"
#include "TypeSettings.h"
#include "TypeSettingsManager.h"

using TSM = TypeSettingsManager;

namespace {

// The extension of a file name as the shell takes it: the text after the last ".", empty when none.
QString suffixOf(const QString &fileName)
{
    // For example, "x.pas.bak" gives "bak" and "x." gives an empty string, so both rows below fall
    // through to Default. "Makefile" has no dot and gives a null string.
    const int dot = fileName.lastIndexOf('.');
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

} // namespace

class TestTypeSettingsManager : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test. m_noData, a member, already exists here and lives for the whole
    // run.
    void initTestCase()
    {
        // Keeps QStandardPaths away from the real user's locations.
        QStandardPaths::setTestModeEnabled(true);
        // Points the data directory at an empty temporary directory, so the tests see only the
        // manager's built-in values and no data files.
        DataDir::setOverrideDir(m_noData.path());
    }

    // Lookups here ignore case: "Main.CPP" and "x.Hxx" reach CPP through lower-case keys.
    void defaultMap_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("type");
        QTest::newRow("a.cpp") << "a.cpp" << "CPP";
        QTest::newRow("Main.CPP") << "Main.CPP" << "CPP";
        QTest::newRow("x.h") << "x.h" << "CPP";
        QTest::newRow("x.Hxx") << "x.Hxx" << "CPP";
        QTest::newRow("x.cp") << "x.cp" << "CPP";
        QTest::newRow("x.cs") << "x.cs" << "C#";
        QTest::newRow("page.php") << "page.php" << "HTML";
        QTest::newRow("x.phtml") << "x.phtml" << "HTML";
        QTest::newRow("x.XML") << "x.XML" << "HTML";
        QTest::newRow("x.css") << "x.css" << "CSS";
        QTest::newRow("x.md") << "x.md" << "MARKDN";
        QTest::newRow("x.js") << "x.js" << "JS";
        QTest::newRow("x.java") << "x.java" << "JAVA";
        QTest::newRow("x.inc") << "x.inc" << "PASCAL";
        QTest::newRow("x.t") << "x.t" << "PERL";
        QTest::newRow("x.pm") << "x.pm" << "PERL";
        QTest::newRow("x.rb") << "x.rb" << "RUBY";
        QTest::newRow("x.py") << "x.py" << "PYTHON";
        QTest::newRow("x.fsscript") << "x.fsscript" << "F#";
        QTest::newRow("x.mli") << "x.mli" << "F#";
        QTest::newRow("x.sql") << "x.sql" << "SQL";
        QTest::newRow("x.fx") << "x.fx" << "HLSL";
        QTest::newRow("x.log") << "x.log" << "LOG";
        QTest::newRow("x.txt") << "x.txt" << "TXT";
        // A name with no extension, an unknown extension and an empty extension all land on
        // Default, and so does "c++". Only the last suffix counts, so "x.pas.bak" is not PASCAL.
        QTest::newRow("Makefile") << "Makefile" << "Default";
        QTest::newRow("x.xyz") << "x.xyz" << "Default";
        QTest::newRow("x.") << "x." << "Default";
        QTest::newRow("x.pas.bak") << "x.pas.bak" << "Default";
        QTest::newRow("x.c++") << "x.c++" << "Default";
    }

    void defaultMap()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, type);
        TempStore t;
        TSM m(&t.store());
        // The name lookup and the record lookup must agree for every extension.
        QCOMPARE(m.typeNameOfExt(suffixOf(fileName)), type);
        TypeSettings *ts = m.typeSettingsOfExt(suffixOf(fileName));
        QVERIFY(ts);
        QCOMPARE(ts->typeName(), type);
        // The map built from the built-in list keeps this size no matter which extension was
        // looked up.
        QCOMPARE(m.typeMap().size(), 37);
    }

    void userMap_data()
    {
        QTest::addColumn<QStringList>("typeMap");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("type");
        QTest::newRow("only cpp: cpp") << QStringList {"CPP = cpp"} << "cpp" << "CPP";
        QTest::newRow("only cpp: h") << QStringList {"CPP = cpp"} << "h" << "Default";
        QTest::newRow("only cpp: php") << QStringList {"CPP = cpp"} << "php" << "Default";
        // Lookups lower-case the extension but user entries are stored as written. So an
        // upper-case entry such as "CPP" can never be reached.
        QTest::newRow("capitals never match") << QStringList {"CPP = CPP"} << "CPP" << "Default";
        // Entries are split on "," without trimming, so "c, h" stores " h" with its blank. A
        // lookup of "h" then misses and reaches Default.
        QTest::newRow("blank after comma: c") << QStringList {"CPP = c, h"} << "c" << "CPP";
        QTest::newRow("blank after comma: h") << QStringList {"CPP = c, h"} << "h" << "Default";
        // A line is taken only when it has " = " with blanks. "CPP=cpp" is skipped, while the next
        // line still counts.
        QTest::newRow("no blank: skipped") << QStringList {"CPP=cpp", "JS = js"} << "cpp" << "Default";
        QTest::newRow("no blank: rest kept") << QStringList {"CPP=cpp", "JS = js"} << "js" << "JS";
        // Entries are applied in order, so a repeated extension ends with the type of the last
        // line.
        QTest::newRow("later entry wins") << QStringList {"CPP = cpp", "JAVA = cpp"} << "cpp" << "JAVA";
        // The empty piece between ",," becomes a key of its own, so an empty extension finds CPP.
        QTest::newRow("empty part kept") << QStringList {"CPP = cpp,,h"} << "" << "CPP";
        // The looked-up "CSX" is lower-cased and matches the entry's "csx".
        QTest::newRow("C# entry") << QStringList {"C# = cs,csx"} << "CSX" << "C#";
        QTest::newRow("F# entry") << QStringList {"TXT = txt", "F# = fs"} << "fs" << "F#";
        // A name outside the built-in tables is still returned as the type name.
        QTest::newRow("new type name") << QStringList {"Go = go"} << "go" << "Go";
        // An empty stored list counts as no list, so the built-in map is used.
        QTest::newRow("empty list: built-in map") << QStringList {} << "h" << "CPP";
    }

    void userMap()
    {
        QFETCH(QStringList, typeMap);
        QFETCH(QString, ext);
        QFETCH(QString, type);
        TempStore t;
        // The value is set on the open store and read back through the file by reopen() below.
        t->setValue("typeMap", typeMap);
        TSM m(&t.reopen()); // through the file: one-entry lists and "#" survive the INI format
        QCOMPARE(m.typeNameOfExt(ext), type);
    }

    // The built-in map is used when no list is stored, but writeAll never saves it as a "typeMap"
    // key, even after a record was made.
    void typeMapIsNeverWritten()
    {
        TempStore t;
        {
            TSM m(&t.store());
            m.typeSettings("CPP");
            m.writeAll();
        }
        QVERIFY(!t.reopen().contains("typeMap"));
    }

    void loadTypeMapAgain()
    {
        TempStore t;
        TSM m(&t.store());
        QCOMPARE(m.typeNameOfExt("h"), QStringLiteral("CPP"));
        // The store changes after construction, and the manager does not see it until
        // loadTypeMap() is called.
        t->setValue("typeMap", QStringList {"JAVA = h"});
        m.loadTypeMap();
        QCOMPARE(m.typeNameOfExt("h"), QStringLiteral("JAVA"));
        // The stored list replaces the built-in map rather than adding to it, while the static
        // default list keeps its own size.
        QCOMPARE(m.typeMap().size(), 1);
        QCOMPARE(TSM::defaultTypeMap().size(), 16);
    }

    void typeId_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("CPP") << "CPP" << 1;
        QTest::newRow("C#") << "C#" << 2;
        QTest::newRow("CSS") << "CSS" << 3;
        QTest::newRow("F#") << "F#" << 4;
        QTest::newRow("HTML") << "HTML" << 6;
        QTest::newRow("MARKDN") << "MARKDN" << 10;
        QTest::newRow("PHP") << "PHP" << 13;
        QTest::newRow("SQL") << "SQL" << 16;
        QTest::newRow("TXT") << "TXT" << 17;
        // Default and every unknown, lower-case or empty name all give 17, the id of TXT, not 0.
        // Names are matched with case.
        QTest::newRow("Default") << "Default" << 17;
        QTest::newRow("cpp") << "cpp" << 17;
        QTest::newRow("empty") << "" << 17;
    }

    void typeId()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(TSM::typeId(name), id);
    }

    void idTables_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        const char *rows[][2] = {
            {"Default", "txt"}, {"CPP", "cpp"}, {"C#", "cs"}, {"CSS", "css"}, {"F#", "fs"}, {"HLSL", "fx"},
            {"HTML", "html"}, {"JAVA", "java"}, {"JS", "js"}, {"LOG", "log"}, {"MARKDN", "md"}, {"PASCAL", "pas"},
            {"PERL", "pl"}, {"PHP", "php"}, {"PYTHON", "py"}, {"RUBY", "rb"}, {"SQL", "sql"}, {"TXT", "txt"},
        };
        for (int id = 0; id < 18; ++id)
            QTest::newRow(rows[id][0]) << id << QString(rows[id][0]) << QString(rows[id][1]);
        // Ids outside 0..17, on either side, fall back to Default with "txt".
        QTest::newRow("18") << 18 << "Default" << "txt";
        QTest::newRow("-1") << -1 << "Default" << "txt";
    }

    void idTables()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(TSM::typeNameOfId(id), name);
        QCOMPARE(TSM::defaultExt(id), ext);
        // Only 1..16 round-trip through typeId. Id 0's name "Default" maps back to 17, and TXT is
        // left out with it.
        if (id >= 1 && id <= 16)
            QCOMPARE(TSM::typeId(name), id);
        TempStore t;
        TSM m(&t.store());
        // A manager's record for each id carries the same name and default extension as the static
        // tables.
        TypeSettings *ts = m.typeSettingsOfId(id);
        QCOMPARE(ts->typeName(), name);
        QCOMPARE(ts->defaultExt(), ext);
    }

    void docTypeIds()
    {
        QCOMPARE(int(DocType::CSharp), 2);
        QCOMPARE(int(DocType::FSharp), 4);
        QCOMPARE(int(DocType::TXT), 17);
        QCOMPARE(TSM::typeNameOfId(DocType::CSharp), QStringLiteral("C#"));
        QCOMPARE(TSM::typeNameOfId(DocType::SQL), QStringLiteral("SQL"));
    }

    // Every route to one type name, whether by id, unknown extension, name or out-of-range id,
    // returns the same record pointer.
    void oneRecordPerName()
    {
        TempStore t;
        TSM m(&t.store());
        TypeSettings *byId = m.typeSettingsOfId(0);
        TypeSettings *byExt = m.typeSettingsOfExt("zzz");
        QCOMPARE(byId, byExt);
        QCOMPARE(byId, m.typeSettings("Default"));
        QCOMPARE(byId, m.typeSettingsOfId(99));
        // TXT shares an id with Default in typeId but still has a record of its own.
        QVERIFY(byId != m.typeSettingsOfId(DocType::TXT));
        byId->setColor(TypeSettings::Color::BackGround, Qt::black); // seen through every view of the type
        QCOMPARE(byExt->color(TypeSettings::Color::BackGround), QColor(Qt::black));

        TypeSettings *cpp = m.typeSettings("CPP");
        // "CC" is lower-cased and found in the built-in map as CPP.
        QCOMPARE(cpp, m.typeSettingsOfExt("CC"));
        QCOMPARE(cpp, m.typeSettingsOfId(DocType::CPP));
        QCOMPARE(cpp->defaultExt(), QStringLiteral("cpp"));
        QCOMPARE(m.typeSettings("C#"), m.typeSettingsOfExt("cs"));
        QCOMPARE(m.typeSettings("F#")->defaultExt(), QStringLiteral("fs"));
    }

    void lowerCaseNameIsItsOwnRecord()
    {
        TempStore t;
        TSM m(&t.store());
        // Record names are matched with case. "cpp" is not a known type, so it gets Default-like
        // values: "txt" and no line comment.
        TypeSettings *lower = m.typeSettings("cpp");
        TypeSettings *upper = m.typeSettings("CPP");
        QVERIFY(lower != upper);
        QCOMPARE(lower->typeName(), QStringLiteral("cpp"));
        QCOMPARE(lower->defaultExt(), QStringLiteral("txt"));
        QVERIFY(lower->text(TypeSettings::Text::LineComment).isEmpty());
        lower->setNumber(TypeSettings::Number::TabWidth, 2);
        m.writeAll();
        // Each record writes under "type/<name>/". The untouched CPP record is written too, with
        // its tab width of 4.
        QSettings &s = t.reopen();
        QCOMPARE(s.value("type/cpp/intTabWidth").toInt(), 2);
        QCOMPARE(s.value("type/CPP/intTabWidth").toInt(), 4);
    }

    void recordsReadTheStore()
    {
        TempStore t;
        // Values are stored before the manager exists and read through the file. Each record reads
        // its keys from the store when it is made.
        t->setValue("type/C#/intTabWidth", 8);
        t->setValue("type/F#/boolLineNum", false);
        TSM m(&t.reopen());
        QCOMPARE(m.typeSettings("C#")->number(TypeSettings::Number::TabWidth), 8);
        // "fsx" reaches the F# record through the built-in map, which carries the stored false.
        QVERIFY(!m.typeSettingsOfExt("fsx")->flag(TypeSettings::Flag::LineNum));
    }

    void writeAllWritesMadeRecordsOnly()
    {
        TempStore t;
        {
            TSM m(&t.store());
            m.typeSettings("CPP")->setColor(TypeSettings::Color::Text, Qt::red);
            // Only looking up "cs" and "fs" still makes their records, so writeAll writes them
            // along with the changed CPP.
            m.typeSettingsOfExt("cs");
            m.typeSettingsOfExt("fs");
            m.writeAll();
        }
        QSettings &s = t.reopen();
        s.beginGroup("type");
        QStringList groups = s.childGroups();
        s.endGroup();
        groups.sort();
        QCOMPARE(groups, QStringList({"C#", "CPP", "F#"}));
        // Every written record writes its full set of 76 keys, not just the changed ones.
        QCOMPARE(s.allKeys().size(), 3 * 76);
        // A second manager on the same store reads the written colour back.
        TSM again(&s);
        QCOMPARE(again.typeSettings("CPP")->color(TypeSettings::Color::Text), QColor(Qt::red));
    }

private:
    // An empty directory for the data-directory override, alive for every test.
    QTemporaryDir m_noData;
};

QTEST_GUILESS_MAIN(TestTypeSettingsManager)
#include "test_TypeSettingsManager.moc"
