#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "ScriptedPrompter.h"
#include "SettingsStore.h"
#include "TestFiles.h"
#include "UnwritablePath.h"

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

enum class Store { Writable, ReadOnlyFile, ReadOnlyFolder, FolderIsAFile, FileIsAFolder };

// What the system says to a user who may not write (root is stopped by the immutable attribute instead).
QString deniedText()
{
    return qt_error_string(::geteuid() == 0 ? EPERM : EACCES);
}
} // namespace

// The program's own settings store holds recent file paths and search history: a new one is the user's alone, an
// existing one keeps working as it is.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    mode_t m_umask = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The usual mask, under which files and folders are made readable by everyone.
        m_umask = ::umask(022);
    }
    void cleanupTestCase() { ::umask(m_umask); }

    // Written for real, through the store's own write (a new file put in place of the old) and its sync.
    void newStoreIsPrivate()
    {
        const QString base = m_dir.filePath(QStringLiteral("new/config"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base);
        SettingsStore::use(nullptr, [](QSettings &store) {
            store.setValue(QStringLiteral("recentFileList"), QStringList{QStringLiteral("/home/u/private.txt")});
            store.sync();
            QCOMPARE(store.status(), QSettings::NoError);
        });
        const QString folder = base + QStringLiteral("/Holvarin");
        const QString file = folder + QStringLiteral("/TessolinEditor.conf");
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(base), mode_t(0700));
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("new"))), mode_t(0700));
        // Written again: the file stays private.
        SettingsStore::use(nullptr, [](QSettings &store) {
            QCOMPARE(store.value(QStringLiteral("recentFileList")).toStringList(),
                     QStringList{QStringLiteral("/home/u/private.txt")});
            store.setValue(QStringLiteral("exCmdHist"), QStringList{QStringLiteral("w")});
        });
        QCOMPARE(modeOf(file), mode_t(0600));
        QVERIFY(TestFiles::read(file).contains("exCmdHist"));
    }

    // A store made before is read and written as it is; its modes are the user's business.
    void existingStoreKeepsWorking()
    {
        const QString base = m_dir.filePath(QStringLiteral("old"));
        const QString folder = base + QStringLiteral("/Holvarin");
        const QString file = folder + QStringLiteral("/TessolinEditor.conf");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TestFiles::write(file, "[General]\nsearchAlgorithm=2\n"));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base);
        SettingsStore::use(nullptr, [](QSettings &store) {
            QCOMPARE(store.value(QStringLiteral("searchAlgorithm")).toInt(), 2);
            store.setValue(QStringLiteral("viewOutput"), false);
            store.sync();
            QCOMPARE(store.status(), QSettings::NoError);
        });
        QCOMPARE(modeOf(file), mode_t(0644));
        QCOMPARE(modeOf(folder), mode_t(0755));
        const QByteArray text = TestFiles::read(file);
        QVERIFY(text.contains("searchAlgorithm=2"));
        QVERIFY(text.contains("viewOutput=false"));
    }

    void unwritableStoreIsToldOnce_data()
    {
        QTest::addColumn<Store>("kind");
        QTest::addColumn<QString>("reason"); // empty: no message
        QTest::newRow("writable") << Store::Writable << QString();
        QTest::newRow("read-only file") << Store::ReadOnlyFile << deniedText();
        QTest::newRow("read-only folder") << Store::ReadOnlyFolder << deniedText();
        QTest::newRow("folder is a file") << Store::FolderIsAFile << qt_error_string(ENOTDIR);
        QTest::newRow("store is a folder") << Store::FileIsAFolder << qt_error_string(EISDIR);
    }

    // Reads and several writes of the program's own store: a store that cannot be written is told once, with its
    // file and the reason, and left as it was; a writable one is told nothing.
    void unwritableStoreIsToldOnce()
    {
        QFETCH(Store, kind);
        QFETCH(QString, reason);
        const QString base = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString folder = base + QStringLiteral("/Holvarin");
        const QString file = folder + QStringLiteral("/TessolinEditor.conf");
        const QByteArray old = "[General]\nsearchAlgorithm=2\n";
        QVERIFY(QDir().mkpath(base));
        if (kind == Store::FolderIsAFile) {
            QVERIFY(TestFiles::write(folder, old));
        } else if (kind == Store::FileIsAFolder) {
            QVERIFY(QDir().mkpath(file));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(TestFiles::write(file, old));
        }
        std::unique_ptr<UnwritablePath> readOnly;
        if (kind == Store::ReadOnlyFile || kind == Store::ReadOnlyFolder) {
            readOnly = std::make_unique<UnwritablePath>(kind == Store::ReadOnlyFile ? file : folder);
            if (!readOnly->isSet())
                QSKIP(qPrintable(readOnly->why()));
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base);

        ScriptedPrompter prompter;
        int algorithm = 0;
        SettingsStore::use(nullptr,
                           [&](QSettings &s) { algorithm = s.value(QStringLiteral("searchAlgorithm")).toInt(); });
        SettingsStore::use(nullptr, [](QSettings &s) { s.setValue(QStringLiteral("searchAlgorithm"), 4); });
        SettingsStore::use(nullptr, [](QSettings &s) {
            s.setValue(QStringLiteral("recentFileList"), QStringList{QStringLiteral("/home/u/a.txt")});
        });
        SettingsStore::use(nullptr, [](QSettings &s) { s.setValue(QStringLiteral("viewOutput"), false); });

        const QList<ScriptedPrompter::Message> told = prompter.messages();
        if (reason.isEmpty()) {
            QVERIFY2(told.isEmpty(), qPrintable(prompter.texts().join(u'\n')));
            QVERIFY(TestFiles::read(file).contains("searchAlgorithm=4"));
            return;
        }
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].title, QStringLiteral("TessolinEditor"));
        QCOMPARE(told[0].icon, Prompter::Warning);
        QVERIFY2(told[0].text.contains(file), qPrintable(told[0].text));
        QVERIFY2(told[0].text.contains(reason), qPrintable(told[0].text));
        if (kind == Store::ReadOnlyFolder)
            QVERIFY2(told[0].text.contains(folder), qPrintable(told[0].text));
        if (kind == Store::ReadOnlyFile || kind == Store::ReadOnlyFolder) {
            QCOMPARE(algorithm, 2);
            QCOMPARE(TestFiles::read(file), old);
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{QStringLiteral("TessolinEditor.conf")});
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_SettingsStore.moc"
