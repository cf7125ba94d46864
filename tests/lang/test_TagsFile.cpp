/*
 * Checks tags-file reading: readTagsFile collects the entries of one name from a given file,
 * findTagsFile searches a folder and the folders above it and uses the file nearest the root, and
 * parseTagAddress splits an address into a search pattern or a line number. Tests write small tags
 * files into temporary folders and run a real ctags when it is installed. They cover unsorted,
 * sorted and case-folded files, file fields resolved against the tags file's folder, a refused
 * FIFO, and a file that another thread keeps cutting and rewriting. Where a tags file above the
 * temporary folder would change a result, the test skips or leaves that step out.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "AncestorTags.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Buffer.h"
#include "TagsFile.h"

namespace {

// Creates missing folders first; a failed open or write fails the test, though QVERIFY and
// QCOMPARE return only from this helper.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// One 'name|file|address' string per entry, in the order found, so whole results compare as lists.
QStringList describe(const TagEntries &entries)
{
    QStringList out;
    for (const TagEntry &e : entries)
        out << e.name + QLatin1Char('|') + e.file + QLatin1Char('|') + e.address;
    return out;
}

// A read failure only warns and gives an empty list.
TagEntries lookup(const QString &tagsPath, const QString &name)
{
    TagEntries entries;
    if (!readTagsFile(entries, name, tagsPath))
        qWarning("tags file not read: %s", qPrintable(tagsPath));
    return entries;
}

QStringList namesOf(const TagEntries &entries)
{
    QStringList out;
    for (const TagEntry &e : entries)
        out << e.name;
    return out;
}

// Fills the buffer with the file read as UTF-8; a file that cannot be opened leaves the buffer
// empty.
Buffer *loadBuffer(Buffer &b, const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        b.basicInsertText(0, QString::fromUtf8(f.readAll()));
    return &b;
}

} // namespace

class TestTagsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realCtagsTree();
    void nearestToRootWins();
    void fileFields();
    void linesThatAreSkipped();
    void sortOrders_data();
    void sortOrders();
    void largeSortedFile();
    void fifoIsRefused();
    void rewrittenWhileRead_data();
    void rewrittenWhileRead();
    void addresses_data();
    void addresses();
};

void TestTagsFile::realCtagsTree()
{
    const QString ctags = QStandardPaths::findExecutable(QStringLiteral("ctags"));
    if (ctags.isEmpty())
        QSKIP("ctags is not installed (scripts/deps.sh installs universal-ctags)");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    writeFile(root + QStringLiteral("/src/a.cpp"),
              "int divide(int a, int b) { return a / b; }\n"
              "const char *separator() { return \"\\\\\"; }\n"
              "int dup() { return 1; }\n");
    writeFile(root + QStringLiteral("/src/sub/b.cpp"), "\nint dup() { return 2; }\n");
    // Lookups leave out entries in moc_ source files, as fileFields shows for moc_g.cpp, so
    // 'mocOnly' must not be found.
    writeFile(root + QStringLiteral("/src/moc_a.cpp"), "int mocOnly() { return 0; }\n");

    QProcess p;
    p.setWorkingDirectory(root);
    // ctags -R run in the root writes 'tags' there, and the lookups must give its file fields as
    // absolute paths under the root.
    p.start(ctags, {QStringLiteral("-R")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString tags = root + QStringLiteral("/tags");
    QVERIFY(QFileInfo::exists(tags));

    // A line that holds '/': ctags writes it as "\/", which must be undone to find the line.
    TagEntries entries = lookup(tags, QStringLiteral("divide"));
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].file, root + QStringLiteral("/src/a.cpp"));
    QVERIFY2(entries[0].address.contains(QStringLiteral("a \\/ b")), qPrintable(entries[0].address));
    Buffer a;
    loadBuffer(a, entries[0].file);
    TagAddress address = parseTagAddress(entries[0].address);
    QCOMPARE(address.kind, TagAddress::Pattern);
    QCOMPARE(address.pattern, QStringLiteral("int divide(int a, int b) { return a / b; }"));
    QVERIFY(a.isMatchedString(a.lineStartPosition(0), address.pattern));
    // With the escapes left in, the line does not begin with it.
    const QString raw = entries[0].address.mid(2, entries[0].address.indexOf(QStringLiteral("$/;")) - 2);
    QVERIFY(!a.isMatchedString(a.lineStartPosition(0), raw));

    // A backslash is written doubled.
    entries = lookup(tags, QStringLiteral("separator"));
    QCOMPARE(entries.size(), size_t(1));
    address = parseTagAddress(entries[0].address);
    QCOMPARE(address.pattern, QStringLiteral("const char *separator() { return \"\\\\\"; }"));
    QVERIFY(a.isMatchedString(a.lineStartPosition(1), address.pattern));

    // The same name in two files gives two entries in either order, so the files are sorted before
    // comparing.
    entries = lookup(tags, QStringLiteral("dup"));
    QCOMPARE(entries.size(), size_t(2));
    QStringList files{entries[0].file, entries[1].file};
    files.sort();
    QCOMPARE(files, (QStringList{root + QStringLiteral("/src/a.cpp"), root + QStringLiteral("/src/sub/b.cpp")}));

    // Names match exactly and case-sensitively.
    QCOMPARE(lookup(tags, QStringLiteral("mocOnly")).size(), size_t(0));
    QCOMPARE(lookup(tags, QStringLiteral("Divide")).size(), size_t(0));

    // From a folder below, the tags file above is found.
    if (!ancestorsHaveTags(root)) {
        entries.clear();
        QVERIFY(findTagsFile(entries, QStringLiteral("divide"), root + QStringLiteral("/src/sub")));
        QCOMPARE(entries.size(), size_t(1));
    }
}

void TestTagsFile::nearestToRootWins()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    if (ancestorsHaveTags(tmp.path()))
        QSKIP("a folder above the temporary folder holds a tags file");
    const QString parent = tmp.path() + QStringLiteral("/p");
    const QString child = parent + QStringLiteral("/c");
    // Both folders hold a tags file. Looking up from the child reads only the parent's, so 'name',
    // found only in the child's file, is missing although findTagsFile returns true.
    writeFile(parent + QStringLiteral("/tags"), "other\tx.c\t1;\"\n");
    writeFile(child + QStringLiteral("/tags"), "name\ty.c\t2;\"\n");

    TagEntries entries;
    QVERIFY(findTagsFile(entries, QStringLiteral("name"), child));
    QVERIFY(entries.empty()); // the parent's file was read and has no entry
    // The parent's entry has its file resolved against the parent folder.
    QVERIFY(findTagsFile(entries, QStringLiteral("other"), child));
    QCOMPARE(describe(entries), QStringList{QStringLiteral("other|%1/x.c|1;\"").arg(parent)});

    entries.clear();
    // With no tags file in the temporary folder or above it, findTagsFile returns false.
    QVERIFY(!findTagsFile(entries, QStringLiteral("name"), tmp.path()));
}

void TestTagsFile::fileFields()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.path();
    // The header line gives no entry. The './' and '.\' prefixes are dropped, backslashes become
    // slashes, relative paths join the tags file's folder, absolute and UNC-style paths stay as
    // they are, and the moc_g.cpp entry is left out while moc_g.h stays.
    writeFile(dir + QStringLiteral("/tags"), "!_TAG_FILE_SORTED\t1\t/x/\n"
                                             "f\t./a.c\t1;\"\n"
                                             "f\t.\\b.c\t2;\"\n"
                                             "f\tc.c\t3;\"\n"
                                             "f\t/abs/d.c\t4;\"\n"
                                             "f\tsub\\e.c\t5;\"\n"
                                             "f\t\\\\srv\\f.c\t6;\"\n"
                                             "f\tmoc_g.cpp\t7;\"\n"
                                             "f\tmoc_g.h\t8;\"\n");
    QCOMPARE(describe(lookup(dir + QStringLiteral("/tags"), QStringLiteral("f"))),
             (QStringList{QStringLiteral("f|%1/a.c|1;\"").arg(dir), QStringLiteral("f|%1/b.c|2;\"").arg(dir),
                          QStringLiteral("f|%1/c.c|3;\"").arg(dir), QStringLiteral("f|/abs/d.c|4;\""),
                          QStringLiteral("f|%1/sub/e.c|5;\"").arg(dir), QStringLiteral("f|//srv/f.c|6;\""),
                          QStringLiteral("f|%1/moc_g.h|8;\"").arg(dir)}));
}

void TestTagsFile::linesThatAreSkipped()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString tags = tmp.path() + QStringLiteral("/tags");
    writeFile(tags, "f\n"                      // no TAB
                    "f\ta.c\n"                 // no address
                    "f\ta.c\t?back?\n"         // an address of another form
                    "  f\tb.c\t/^x$/;\"\t \r\n" // trimmed at both ends
                    "f\tc.c\t9;\"\tf\n");
    // Only the two well-formed lines come back, and fields after the address stay part of it; an
    // empty name finds nothing.
    QCOMPARE(describe(lookup(tags, QStringLiteral("f"))),
             (QStringList{QStringLiteral("f|%1/b.c|/^x$/;\"").arg(tmp.path()),
                          QStringLiteral("f|%1/c.c|9;\"\tf").arg(tmp.path())}));
    QCOMPARE(lookup(tags, QString()).size(), size_t(0));
}

void TestTagsFile::sortOrders_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("found");

    // Out of order: 'b', then 'a', then 'b' again.
    const QByteArray unsorted = "b\tf\t1;\"\na\tf\t2;\"\nb\tg\t3;\"\n";
    // Without a header, or with one that says unsorted, the whole file is read.
    QTest::newRow("no header") << unsorted << QStringLiteral("a") << QStringList{QStringLiteral("2;\"")};
    QTest::newRow("no header, both") << unsorted << QStringLiteral("b")
                                     << QStringList{QStringLiteral("1;\""), QStringLiteral("3;\"")};
    // '0' in the sorted header means unsorted, so the whole file is read.
    QTest::newRow("unsorted header") << QByteArray("!_TAG_FILE_SORTED\t0\t/x/\n") + unsorted << QStringLiteral("a")
                                     << QStringList{QStringLiteral("2;\"")};
    // A file that says it is sorted is trusted: what sorts behind a greater name is not seen.
    QTest::newRow("sorted header trusted") << QByteArray("!_TAG_FILE_SORTED\t1\t/x/\n") + unsorted
                                           << QStringLiteral("a") << QStringList();
    // Plain byte order puts capitals before '_' and '_' before lower case, giving B, Z, _a, a, b.
    const QByteArray sorted = "!_TAG_FILE_FORMAT\t2\t/x/\n!_TAG_FILE_SORTED\t1\t/x/\n"
                              "B\tf\t1;\"\nZ\tf\t2;\"\n_a\tf\t3;\"\na\tf\t4;\"\na\tg\t5;\"\nb\tf\t6;\"\n";
    QTest::newRow("sorted first") << sorted << QStringLiteral("B") << QStringList{QStringLiteral("1;\"")};
    QTest::newRow("sorted underscore") << sorted << QStringLiteral("_a") << QStringList{QStringLiteral("3;\"")};
    QTest::newRow("sorted two") << sorted << QStringLiteral("a")
                                << QStringList{QStringLiteral("4;\""), QStringLiteral("5;\"")};
    QTest::newRow("sorted last") << sorted << QStringLiteral("b") << QStringList{QStringLiteral("6;\"")};
    QTest::newRow("sorted case-sensitive") << sorted << QStringLiteral("A") << QStringList();
    QTest::newRow("sorted missing") << sorted << QStringLiteral("c") << QStringList();
    // Sorted with letters compared as capitals, as ctags --sort=foldcase writes.
    const QByteArray folded = "!_TAG_FILE_SORTED\t2\t/x/\n"
                              "a\tf\t1;\"\nB\tf\t2;\"\nb\tf\t3;\"\nxa\tf\t4;\"\nxZ\tf\t5;\"\nx_y\tf\t6;\"\n"
                              "Z\tf\t7;\"\n_a\tf\t8;\"\n";
    // Folded to capitals, '_' sorts after 'Z', giving a, B, b, xa, xZ, x_y, Z, _a; 'B' and 'b'
    // fold alike, yet each finds only its own entry.
    QTest::newRow("folded a") << folded << QStringLiteral("a") << QStringList{QStringLiteral("1;\"")};
    QTest::newRow("folded B") << folded << QStringLiteral("B") << QStringList{QStringLiteral("2;\"")};
    QTest::newRow("folded b") << folded << QStringLiteral("b") << QStringList{QStringLiteral("3;\"")};
    QTest::newRow("folded xZ") << folded << QStringLiteral("xZ") << QStringList{QStringLiteral("5;\"")};
    QTest::newRow("folded x_y") << folded << QStringLiteral("x_y") << QStringList{QStringLiteral("6;\"")};
    QTest::newRow("folded Z") << folded << QStringLiteral("Z") << QStringList{QStringLiteral("7;\"")};
    QTest::newRow("folded _a") << folded << QStringLiteral("_a") << QStringList{QStringLiteral("8;\"")};
    QTest::newRow("folded A") << folded << QStringLiteral("A") << QStringList();
}

void TestTagsFile::sortOrders()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QStringList, found);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString tags = tmp.path() + QStringLiteral("/tags");
    writeFile(tags, file);
    QStringList addresses;
    for (const TagEntry &e : lookup(tags, name))
        addresses << e.address;
    QCOMPARE(addresses, found);
}

void TestTagsFile::largeSortedFile()
{
    // Large enough that the sorted search halves many times, for both orders.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Names name000000 to name199999, padded to six digits so that byte order and folded order
    // agree; each entry's line is i+1.
    const int n = 200000;
    for (const char *order : {"1", "2"}) {
        QByteArray bytes = QByteArray("!_TAG_FILE_SORTED\t") + order + "\t/x/\n";
        for (int i = 0; i < n; ++i)
            bytes += QByteArray("name") + QByteArray::number(i).rightJustified(6, '0') + "\tsrc/f.c\t"
                + QByteArray::number(i + 1) + ";\"\tf\n";
        const QString tags = tmp.path() + QStringLiteral("/tags");
        writeFile(tags, bytes);
        // Probes at both ends, in the middle and at 4095; each must give exactly that one name and
        // its line.
        for (int i : {0, 1, 4095, n / 2, n - 2, n - 1}) {
            const QString name = QStringLiteral("name%1").arg(i, 6, 10, QLatin1Char('0'));
            const TagEntries entries = lookup(tags, name);
            QCOMPARE(namesOf(entries), QStringList{name});
            QCOMPARE(parseTagAddress(entries[0].address).line, i + 1);
        }
        // A prefix of every name, a name after them all with the same prefix, and names before and
        // after the whole range find nothing, since matches are whole names.
        QCOMPARE(lookup(tags, QStringLiteral("name")).size(), size_t(0));
        QCOMPARE(lookup(tags, QStringLiteral("name9")).size(), size_t(0));
        QCOMPARE(lookup(tags, QStringLiteral("a")).size(), size_t(0));
        QCOMPARE(lookup(tags, QStringLiteral("zzz")).size(), size_t(0));
    }
}

void TestTagsFile::fifoIsRefused()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString tags = tmp.path() + QStringLiteral("/tags");
    // A FIFO at the tags path: opening one to read would block until a writer opens it, so
    // readTagsFile must refuse it, as it refuses a folder and a missing path.
    QCOMPARE(::mkfifo(QFile::encodeName(tags).constData(), 0600), 0);
    TagEntries entries;
    QVERIFY(!readTagsFile(entries, QStringLiteral("x"), tags));
    QVERIFY(!readTagsFile(entries, QStringLiteral("x"), tmp.path()));
    QVERIFY(!readTagsFile(entries, QStringLiteral("x"), tmp.path() + QStringLiteral("/none")));
}

void TestTagsFile::rewrittenWhileRead_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("unsorted, read whole") << false;
    QTest::newRow("sorted, searched by halving") << true;
}

// ctags rewrites "tags" in place, cut to nothing and written again, while a tag jump may be reading it: the
// lookup finds the entry or nothing, and never takes the program down.
void TestTagsFile::rewrittenWhileRead()
{
    QFETCH(bool, sorted);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString tags = tmp.path() + QStringLiteral("/tags");
    // 100000 entries, with the sorted header only in the halving case; the name looked up is the
    // last entry, at the end of the file.
    QByteArray bytes = sorted ? QByteArray("!_TAG_FILE_SORTED\t1\t/x/\n") : QByteArray();
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "name" + QByteArray::number(i).rightJustified(6, '0');
        bytes += name + "\tsrc/f.c\t/^int " + name + ";$/;\"\tv\n";
    }
    writeFile(tags, bytes);
    const QString last = QStringLiteral("name%1").arg(n - 1, 6, 10, QLatin1Char('0'));

    std::atomic<bool> stop{false};
    std::atomic<int> rewrites{0};
    // The writer opens the file once and then repeats: cut it to zero, rewrite it in 64 KiB pieces
    // at their offsets, and count the pass, until stop is set or a call fails.
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(tags).constData(), O_WRONLY | O_CLOEXEC);
        while (fd >= 0 && !stop.load()) {
            if (::ftruncate(fd, 0) != 0)
                break;
            for (qsizetype at = 0; at < bytes.size() && !stop.load(); at += 65536) {
                if (::pwrite(fd, bytes.constData() + at, size_t(std::min<qsizetype>(65536, bytes.size() - at)), at) < 0)
                    break;
            }
            rewrites.fetch_add(1);
        }
        if (fd >= 0)
            ::close(fd);
    });
    // Its destructor stops and joins the writer on every way out of the test, including a failed
    // QVERIFY or QCOMPARE that returns early; a std::thread still joinable when destroyed would
    // end the program.
    struct Join
    {
        std::atomic<bool> &stop;
        std::thread &writer;
        ~Join()
        {
            stop.store(true);
            writer.join();
        }
    } join{stop, writer};

    int reads = 0;
    int found = 0;
    // At least 300 lookups, and more until the writer has made 20 passes. Each lookup may see a
    // cut or half-written file, so it may find nothing, but never more than one entry, and what it
    // finds must be whole.
    for (; reads < 300 || rewrites.load() < 20; ++reads) {
        const TagEntries entries = lookup(tags, last);
        QVERIFY(entries.size() <= 1);
        for (const TagEntry &e : entries) {
            QCOMPARE(e.file, tmp.path() + QStringLiteral("/src/f.c"));
            QVERIFY(e.address.startsWith(QStringLiteral("/^int name")));
            ++found;
        }
    }
    // Stops the writer at once; Join still joins it on return.
    stop.store(true);
    QVERIFY(rewrites.load() >= 20);
    qInfo("%d lookups during %d rewrites found the entry %d times", reads, rewrites.load(), found);
}

void TestTagsFile::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("line");

    // A pattern loses '/^', and its end '$/;"' and anything after that go too; only the escaped
    // slash and the escaped backslash are undone, other escapes stay, and the first '$/;"' ends
    // the pattern.
    QTest::newRow("pattern") << QStringLiteral("/^int f()$/;\"\tf") << int(TagAddress::Pattern)
                             << QStringLiteral("int f()") << 0;
    QTest::newRow("escaped slash") << QStringLiteral("/^a \\/ b$/;\"") << int(TagAddress::Pattern)
                                   << QStringLiteral("a / b") << 0;
    QTest::newRow("escaped backslash") << QStringLiteral("/^a \\\\ b \\\\\\/$/;\"") << int(TagAddress::Pattern)
                                       << QStringLiteral("a \\ b \\/") << 0;
    QTest::newRow("other escapes stay") << QStringLiteral("/^a\\tb\\$$/;\"") << int(TagAddress::Pattern)
                                        << QStringLiteral("a\\tb\\$") << 0;
    QTest::newRow("first end wins") << QStringLiteral("/^x$/;\"$/;\"") << int(TagAddress::Pattern)
                                    << QStringLiteral("x") << 0;
    // A pattern with no '$' before '/;"' is cut short and gives None, a line number needs ';"'
    // right after its digits, and backward '?' searches are not read; line stays 0 unless the kind
    // is Line.
    QTest::newRow("cut pattern") << QStringLiteral("/^int very_long_line/;\"") << int(TagAddress::None) << QString()
                                 << 0;
    QTest::newRow("line") << QStringLiteral("12;\"\tf") << int(TagAddress::Line) << QString() << 12;
    QTest::newRow("line without the pair") << QStringLiteral("12") << int(TagAddress::None) << QString() << 0;
    QTest::newRow("line with junk") << QStringLiteral("12x;\"") << int(TagAddress::None) << QString() << 0;
    QTest::newRow("backward search") << QStringLiteral("?^x$?") << int(TagAddress::None) << QString() << 0;
}

void TestTagsFile::addresses()
{
    QFETCH(QString, address);
    QFETCH(int, kind);
    QFETCH(QString, pattern);
    QFETCH(int, line);
    const TagAddress a = parseTagAddress(address);
    QCOMPARE(int(a.kind), kind);
    QCOMPARE(a.pattern, pattern);
    QCOMPARE(a.line, line);
}

QTEST_GUILESS_MAIN(TestTagsFile)
#include "test_TagsFile.moc"
