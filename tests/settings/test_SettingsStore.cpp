#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "SettingsStore.h"
#include "TestFiles.h"

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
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
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_SettingsStore.moc"
