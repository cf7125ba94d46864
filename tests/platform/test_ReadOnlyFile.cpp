// The reader of regular files: nothing else is opened, and no file gives more than its size told and a bound.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "ReadOnlyFile.h"

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestReadOnlyFile : public QObject
{
    Q_OBJECT

private slots:
    // "hello world" is 11 bytes, so a cap of 11 takes it whole and a cap of 10 refuses it.
    void readAllTakesPlainFilesUpToTheCap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain") << "plain.txt" << qint64(100) << true;
        QTest::newRow("exactly the cap") << "plain.txt" << qint64(11) << true;
        QTest::newRow("over the cap") << "plain.txt" << qint64(10) << false;
        QTest::newRow("empty") << "empty.txt" << qint64(0) << true;
        // The FIFO, the folder, the missing name and the device all have a large cap, so their
        // refusal comes from the kind of file, not its size.
        QTest::newRow("FIFO") << "fifo" << qint64(100) << false;
        QTest::newRow("folder") << "folder" << qint64(100) << false;
        QTest::newRow("missing") << "missing" << qint64(100) << false;
        QTest::newRow("device") << "/dev/zero" << qint64(100) << false;
        // Files of the system's own report the size 0: read to their end when it comes soon enough ...
        QTest::newRow("small system file") << "/proc/self/status" << qint64(1024 * 1024) << true;
        // ... and refused once they give more than the cap.
        QTest::newRow("endless system file") << "/proc/self/pagemap" << qint64(1024 * 1024) << false;
    }

    void readAllTakesPlainFilesUpToTheCap()
    {
        QFETCH(QString, name);
        QFETCH(qint64, cap);
        QFETCH(bool, read);
        if (name.startsWith(QLatin1String("/proc/")) && !QFile::exists(name))
            QSKIP("no /proc");
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("plain.txt"), "hello world"));
        QVERIFY(writeFile(dir.filePath("empty.txt"), QByteArray()));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const QString path = name.startsWith('/') ? name : dir.filePath(name);

        // Starting with stale content shows that a refused read leaves bytes empty rather than
        // keeping what was there.
        QByteArray bytes("left over");
        QString error;
        QCOMPARE(ReadOnlyFile::readAll(path, cap, bytes, &error), read);
        // An error text is set exactly when the read is refused.
        QCOMPARE(error.isEmpty(), read);
        if (!read) {
            QVERIFY(bytes.isEmpty());
            // Refused for its size, not for a read the system file would not take.
            if (name == QLatin1String("/proc/self/pagemap"))
                QCOMPARE(error, QStringLiteral("it gives more than %1 bytes").arg(cap));
            if (name == QLatin1String("plain.txt"))
                QCOMPARE(error, QStringLiteral("it is larger than %1 bytes").arg(cap));
        } else if (name == QLatin1String("plain.txt")) {
            QCOMPARE(bytes, QByteArray("hello world"));
        } else if (name.startsWith(QLatin1String("/proc/"))) {
            QVERIFY(bytes.startsWith("Name:"));
        } else {
            // The empty file is read successfully and yields no bytes.
            QVERIFY(bytes.isEmpty());
        }
    }

    void readsEndAtTheLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.txt");
        QVERIFY(writeFile(path, "0123456789abcdefghij"));
        ReadOnlyFile file;
        QVERIFY(file.open(path));
        QCOMPARE(file.size(), qint64(20));
        // Open sets a default limit that exceeds the reported size by BeyondSizeBytes.
        QCOMPARE(file.readLimit(), qint64(20) + ReadOnlyFile::BeyondSizeBytes);

        char data[64];
        // A limit the file keeps to reads as before.
        file.setReadLimit(20);
        QCOMPARE(file.read(data, 8), qint64(8));
        // 20 - 8 = 12 bytes remain, and the read after them returns 0 for the end.
        QCOMPARE(file.read(data, 64), qint64(12));
        QCOMPARE(file.read(data, 64), qint64(0));

        // One it goes past is an error, whatever was read before.
        QVERIFY(file.open(path));
        // Set after the second open, since open sets a limit of its own.
        file.setReadLimit(10);
        QCOMPARE(file.read(data, 4), qint64(4));
        // With 16 bytes still in the file, the read fails outright with -1 instead of returning
        // the 6 bytes below the limit.
        QCOMPARE(file.read(data, 64), qint64(-1));
        QVERIFY(file.errorString().contains(QStringLiteral("more than 10 bytes")));
    }

    void systemFilesGiveNoMoreThanTheBound()
    {
        const QString path = QStringLiteral("/proc/self/pagemap");
        ReadOnlyFile file;
        if (!file.open(path))
            QSKIP("no /proc/self/pagemap");
        // pagemap reports size 0, so its limit is BeyondSizeBytes alone.
        QCOMPARE(file.size(), qint64(0));
        std::vector<char> block(1024 * 1024);
        qint64 total = 0;
        qint64 r = 0;
        while ((r = file.read(block.data(), qint64(block.size()))) > 0)
            total += r;
        // The loop ends on -1, not 0: the file gives more, and the read past the bound is refused.
        QCOMPARE(r, qint64(-1));
        // Everything up to the bound is delivered before the refusal.
        QCOMPARE(total, ReadOnlyFile::BeyondSizeBytes);
    }
};

QTEST_GUILESS_MAIN(TestReadOnlyFile)
#include "test_ReadOnlyFile.moc"
