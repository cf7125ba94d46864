#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/fs.h>
#include <unistd.h>

#include "Document.h"
#include "InodeFlag.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"

// Files and folders the file system keeps from being changed whatever their mode says (chattr +i, +a): a save is
// refused with a message that names the mark, and nothing is written.
class TestDocumentSaveFlags : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    }

    void markedFileIsRefusedByName_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("named");
        // The mark is on the file's folder rather than on the file.
        QTest::addColumn<bool>("onFolder");
        QTest::addColumn<bool>("existing");
        // A second name: the file would be rewritten in place instead of replaced.
        QTest::addColumn<bool>("linked");
        const QString immutable = QStringLiteral("immutable (chattr +i)");
        const QString appendOnly = QStringLiteral("append-only (chattr +a)");
        QTest::newRow("immutable") << int(FS_IMMUTABLE_FL) << immutable << false << true << false;
        QTest::newRow("append-only") << int(FS_APPEND_FL) << appendOnly << false << true << false;
        QTest::newRow("immutable, hard-linked") << int(FS_IMMUTABLE_FL) << immutable << false << true << true;
        QTest::newRow("append-only, hard-linked") << int(FS_APPEND_FL) << appendOnly << false << true << true;
        QTest::newRow("a new file, immutable folder") << int(FS_IMMUTABLE_FL) << immutable << true << false << false;
        QTest::newRow("append-only folder") << int(FS_APPEND_FL) << appendOnly << true << true << false;
        QTest::newRow("append-only folder, hard-linked") << int(FS_APPEND_FL) << appendOnly << true << true << true;
        QTest::newRow("a new file, append-only folder") << int(FS_APPEND_FL) << appendOnly << true << false << false;
    }

    void markedFileIsRefusedByName()
    {
        QFETCH(int, flag);
        QFETCH(QString, named);
        QFETCH(bool, onFolder);
        QFETCH(bool, existing);
        QFETCH(bool, linked);
        ScriptedPrompter prompter;
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/f.txt");
        QStringList names;
        if (existing) {
            QVERIFY(TestFiles::write(file, "old\n"));
            names << QStringLiteral("f.txt");
        }
        if (linked) {
            QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()), 0);
            names << QStringLiteral("f.txt.link");
        }
        Document doc;
        if (existing)
            QVERIFY(doc.load(file));
        else
            doc.setFullPath(file);
        doc.insertText(0, QStringLiteral("new "));
        {
            InodeFlag mark(onFolder ? folder : file, flag);
            if (!mark.isSet())
                QSKIP(qPrintable(mark.why()));
            QVERIFY(!doc.save());
        }
        QVERIFY(doc.isModified());
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file %1:\n").arg(file)), qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(named), qPrintable(texts[0]));
        if (onFolder)
            QVERIFY2(texts[0].contains(QStringLiteral("folder %1 is marked").arg(folder)), qPrintable(texts[0]));
        QCOMPARE(TestFiles::read(file), existing ? QByteArray("old\n") : QByteArray("<unreadable>"));
        // Nothing left beside it, not even what a save could not take away again.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name),
                 names);
        // Without the mark the same save goes through.
        QVERIFY(doc.save());
        QCOMPARE(TestFiles::read(file), existing ? QByteArray("new old\n") : QByteArray("new "));
    }
};

QTEST_GUILESS_MAIN(TestDocumentSaveFlags)
#include "test_DocumentSaveFlags.moc"
