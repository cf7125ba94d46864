#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "Document.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"

// Saving through symbolic links: the system follows them, as it would for any program that opens the name, and
// decides where they lead and whether they may be followed at all.
namespace {

bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

QByteArray linkText(const QString &link)
{
    char text[4096] = {};
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return QByteArray(text, int(std::max<ssize_t>(n, 0)));
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The kernel's rule for links in sticky folders that everyone may write to; -1 where it cannot be read.
int protectedSymlinks()
{
    QFile f(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const int value = f.readAll().trimmed().toInt(&ok);
    return ok ? value : -1;
}

} // namespace

class TestDocumentSaveLinks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    }

    // s/ln leads to real/deep, where lnk says ../made.txt: the system reads that against the folder the link
    // really is in, so the file made is s/real/made.txt, and the link leads to it from then on.
    void relativeLinkBehindLinkedFolder()
    {
        ScriptedPrompter prompter;
        const QString s = path(QStringLiteral("behind-linked-folder"));
        QVERIFY(QDir().mkpath(s + QStringLiteral("/real/deep")));
        QVERIFY(makeLink(QStringLiteral("real/deep"), s + QStringLiteral("/ln")));
        QVERIFY(makeLink(QStringLiteral("../made.txt"), s + QStringLiteral("/real/deep/lnk")));
        const QString link = s + QStringLiteral("/ln/lnk");
        QVERIFY(!QFileInfo::exists(link));

        Document doc;
        doc.setFullPath(link);
        doc.insertText(0, QStringLiteral("first\n"));
        QVERIFY(doc.save());
        QCOMPARE(prompter.texts(), QStringList());
        QVERIFY(!doc.isModified());
        QCOMPARE(TestFiles::read(s + QStringLiteral("/real/made.txt")), QByteArray("first\n"));
        QVERIFY(!QFileInfo::exists(s + QStringLiteral("/made.txt")));
        QCOMPARE(linkText(s + QStringLiteral("/real/deep/lnk")), QByteArray("../made.txt"));
        QVERIFY(QFileInfo::exists(link));
        QCOMPARE(entries(s), (QStringList{QStringLiteral("ln"), QStringLiteral("real")}));
        QCOMPARE(entries(s + QStringLiteral("/real")),
                 (QStringList{QStringLiteral("deep"), QStringLiteral("made.txt")}));

        // The next save goes to the same file, through the same links, and asks nothing.
        doc.insertText(0, QStringLiteral("second "));
        QVERIFY(doc.save());
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(TestFiles::read(s + QStringLiteral("/real/made.txt")), QByteArray("second first\n"));
        QCOMPARE(linkText(s + QStringLiteral("/real/deep/lnk")), QByteArray("../made.txt"));
        QCOMPARE(entries(s + QStringLiteral("/real")),
                 (QStringList{QStringLiteral("deep"), QStringLiteral("made.txt")}));
    }

    // A save through a link to no file that is then refused (a question about the text answered No) makes nothing:
    // the link leads to no file again.
    void refusedSaveThroughLinkMakesNothing()
    {
        ScriptedPrompter prompter;
        const QString folder = path(QStringLiteral("refused-through-link"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        const QString link = folder + QStringLiteral("/lnk");
        QVERIFY(makeLink(QStringLiteral("sub/made.txt"), link));

        Document doc;
        doc.setFullPath(link);
        QVERIFY(doc.setCodec("Shift_JIS"));
        doc.insertText(0, QStringLiteral("caf\u00e9\n"));
        prompter.answer(Prompter::No);
        QVERIFY(!doc.save());
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral("cannot be written in Shift_JIS")), qPrintable(texts[0]));
        QVERIFY(doc.isModified());
        QCOMPARE(entries(folder + QStringLiteral("/sub")), QStringList());
        QCOMPARE(linkText(link), QByteArray("sub/made.txt"));
        QCOMPARE(entries(folder), (QStringList{QStringLiteral("lnk"), QStringLiteral("sub")}));
    }

    // Another user planted a link in a sticky folder that everyone may write to: root saving under that name must
    // not write where it leads, whether a file is there or not. The system refuses to follow such a link (where
    // its rule for them is on); the save says why and writes nothing anywhere.
    void othersLinkInSharedFolderIsNotFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to no file") << false;
        QTest::newRow("to a file") << true;
    }

    void othersLinkInSharedFolderIsNotFollowed()
    {
        QFETCH(bool, targetExists);
        if (::geteuid() != 0)
            QSKIP("a link of another user needs root to make");
        if (protectedSymlinks() != 1)
            QSKIP("fs.protected_symlinks is not 1 here: the system follows links of other users in shared folders");
        ScriptedPrompter prompter;
        const QString tag = QString::number(targetExists);
        const QString shared = path(QStringLiteral("shared-") + tag);
        const QString elsewhere = path(QStringLiteral("elsewhere-") + tag);
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(QDir().mkpath(elsewhere));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString target = elsewhere + QStringLiteral("/target.txt");
        if (targetExists)
            QVERIFY(TestFiles::write(target, "precious\n"));
        const QString link = shared + QStringLiteral("/todo.txt");
        QVERIFY(makeLink(target, link));
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);

        Document doc;
        doc.setFullPath(link);
        doc.insertText(0, QStringLiteral("root's notes\n"));
        QVERIFY(!doc.save());
        QVERIFY(doc.isModified());
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file %1:\n").arg(link)), qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(QStringLiteral("symbolic link of another user")), qPrintable(texts[0]));
        QCOMPARE(entries(shared), QStringList{QStringLiteral("todo.txt")});
        QCOMPARE(linkText(link), QFile::encodeName(target));
        if (targetExists) {
            QCOMPARE(TestFiles::read(target), QByteArray("precious\n"));
            QCOMPARE(entries(elsewhere), QStringList{QStringLiteral("target.txt")});
        } else {
            QCOMPARE(entries(elsewhere), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestDocumentSaveLinks)
#include "test_DocumentSaveLinks.moc"
