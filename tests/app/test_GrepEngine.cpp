/*
 * Tests GrepEngine, which searches the files under a folder whose names fit a list of wildcards
 * and reports each matching line under a heading for its file. Most tests call doGrep on the
 * calling thread through grepHere, which collects the doOutput text, the finished count and the
 * headingsShown signals. Others move the engine to a QThread, start doGrep with a queued
 * invokeMethod and wait on finished. Tests that call grepFile directly call setPattern first and
 * flushOutput after, so batched output reaches the slot. Expected text is built with
 * OutputLine::heading and hitPrefix, and the random tests compare the engine with a loaded
 * Document searched by TextSearch.
 */
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Buffer.h"
#include "Document.h"
#include "GrepEngine.h"
#include "OutputLine.h"
#include "SearchAlgorithm.h"
#include "SearchFlag.h"
#include "TextSearch.h"

namespace {
// Turns text into the bytes of a named codec so test files can be written in Shift_JIS, EUC-JP,
// UTF-16 and others; callers add any byte-order mark themselves.
QByteArray encode(const char *codec, const QString &text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

// Creates missing parent folders first, so paths such as "x/a.txt" can be written directly; an
// existing file is truncated, and a short write fails the test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// By default the search is a case-sensitive plain literal that enters subfolders; tests pass flags
// by position, such as options(false, false, true) for an expression.
GrepEngine::Options options(bool ignoreCase = false, bool wholeWord = false, bool regExp = false, bool subDir = true)
{
    GrepEngine::Options o;
    o.ignoreCase = ignoreCase;
    o.wholeWordOnly = wholeWord;
    o.regExp = regExp;
    o.grepSubDir = subDir;
    return o;
}

// Runs a grep on the calling thread and gives everything it wrote and its count.
struct Run
{
    QString text;
    // Stays -1 if finished was never emitted.
    int count = -1;
    // Number of doOutput signals, used to check batching.
    int outputs = 0;
    // Every heading sent, with its file; misplaced counts those that the next piece of output did not hold.
    QStringList headings;
    // Raw bytes of each heading's file, in the order headingsShown sent them.
    QByteArrayList paths;
    int misplaced = 0;
};

// Connects to the engine's signals and runs doGrep on this thread, so every signal arrives before
// doGrep returns. The connections stay on the engine, so each engine is used with grepHere once in
// these tests.
Run grepHere(GrepEngine &engine, const QString &pat, const QString &ext, const QString &dir,
             const QString &exclude = QString())
{
    Run run;
    // Shared by both lambdas, which copy the pointer: it holds the headings of the latest
    // headingsShown until the next doOutput checks them.
    auto announced = std::make_shared<QStringList>();
    QObject::connect(&engine, &GrepEngine::headingsShown,
                     [&run, announced](const QStringList &h, const QByteArrayList &p) {
                         run.headings += h;
                         run.paths += p;
                         *announced = h;
                     });
    QObject::connect(&engine, &GrepEngine::doOutput, [&run, announced](const QString &t) {
        run.text += t;
        ++run.outputs;
        // A heading counts as placed only if it is a whole line of the very next output; the list
        // is then cleared so each heading is checked once.
        const QStringList lines = t.split(QLatin1Char('\n'));
        for (const QString &h : std::as_const(*announced))
            run.misplaced += lines.contains(h) ? 0 : 1;
        announced->clear();
    });
    QObject::connect(&engine, &GrepEngine::finished, [&run](int n) { run.count = n; });
    engine.doGrep(pat, ext, dir, exclude);
    return run;
}

// Expected output for one file: its heading, then for each hit the prefix with the 1-based line
// number and the line's text as given, break included.
QString hits(const QString &path, const QList<QPair<int, QString>> &lines)
{
    QString s = OutputLine::heading(path);
    for (const auto &l : lines)
        s += OutputLine::hitPrefix(l.first) + l.second;
    return s;
}
} // namespace

class TestGrepEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesOfTheExtensionsOnly()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.cpp")), "int foo;\nint bar;\nfoo(foo);\n");
        writeFile(dir.filePath(QStringLiteral("b.txt")), "foo\n");
        writeFile(dir.filePath(QStringLiteral("c.h")), "nothing\n");
        GrepEngine engine(options());
        // Extensions are separated by ';'. b.txt fits neither, so only a.cpp and c.h are searched,
        // which filesSearched confirms.
        const Run run = grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.h;*.cpp"), dir.path());
        QCOMPARE(run.text, hits(dir.filePath(QStringLiteral("a.cpp")),
                                {{1, QStringLiteral("int foo;\n")}, {3, QStringLiteral("foo(foo);\n")}}));
        QCOMPARE(run.count, 2);
        QCOMPARE(engine.filesSearched(), 2);
    }

    void trailingSlashAndRoot()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("x/a.txt")), "foo");
        GrepEngine engine(options());
        // A trailing slash on the folder still gives paths with a single slash, and subfolder x is
        // searched.
        const Run run = grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.txt"), dir.path() + QStringLiteral("/"));
        QCOMPARE(run.text, hits(dir.filePath(QStringLiteral("x/a.txt")), {{1, QStringLiteral("foo")}}));

        QCOMPARE(GrepEngine::absoluteDir(QStringLiteral("/")), QStringLiteral("/"));
        // absoluteDir collapses doubled slashes and '..' steps and drops a trailing slash, except
        // for the root itself.
        QCOMPARE(GrepEngine::absoluteDir(QStringLiteral("/usr//lib/../share/")), QStringLiteral("/usr/share"));
        // A relative folder is the current folder's now, not whichever is current when the search runs.
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString made = GrepEngine::absoluteDir(QStringLiteral("x"));
        QVERIFY(QDir::setCurrent(here));
        // The current folder is restored before the compare, so a failing compare cannot leave
        // later tests in the temporary folder.
        QCOMPARE(made, QDir::cleanPath(dir.filePath(QStringLiteral("x"))));
    }

    void exclusionSkipsFilesNotFolders()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.txt")), "foo\n");
        writeFile(dir.filePath(QStringLiteral("a_test.txt")), "foo\n");
        writeFile(dir.filePath(QStringLiteral("test/b.txt")), "foo\n");
        GrepEngine engine(options());
        const Run run = grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.txt"), dir.path(),
                                 QStringLiteral("test"));
        // The exclusion is applied to file names only: a_test.txt is skipped, while the folder
        // test is still entered and its b.txt searched.
        QCOMPARE(run.text, hits(dir.filePath(QStringLiteral("a.txt")), {{1, QStringLiteral("foo\n")}})
                               + hits(dir.filePath(QStringLiteral("test/b.txt")), {{1, QStringLiteral("foo\n")}}));
        QCOMPARE(run.count, 2);

        GrepEngine bad(options());
        const Run badRun = grepHere(bad, QStringLiteral("foo"), QStringLiteral("*.txt"), dir.path(),
                                    QStringLiteral("(unclosed"));
        // An exclusion that is not a valid expression is reported first and then ignored: all
        // three files are searched, giving 3 hits.
        QVERIFY(badRun.text.startsWith(QStringLiteral("* the exclusion '(unclosed' is not a valid expression")));
        QCOMPARE(badRun.count, 3);
    }

    void subfoldersOnlyWhenAsked()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.txt")), "foo\n");
        writeFile(dir.filePath(QStringLiteral("s/b.txt")), "foo\n");
        GrepEngine engine(options(false, false, false, false));
        // With grepSubDir off only a.txt in the top folder is searched, so one hit.
        QCOMPARE(grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.*"), dir.path()).count, 1);
    }

    void badPatternFindsNothing()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.txt")), "foo\n");
        GrepEngine empty(options());
        // An empty pattern gives a finished count of 0.
        QCOMPARE(grepHere(empty, QString(), QStringLiteral("*.*"), dir.path()).count, 0);
        GrepEngine invalid(options(false, false, true));
        const Run run = grepHere(invalid, QStringLiteral("fo(o"), QStringLiteral("*.*"), dir.path());
        QCOMPARE(run.count, 0);
        // An invalid expression ends the run with no output at all, not even a message.
        QCOMPARE(run.text, QString());
    }

    void nameFiltersAndWildcards_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        // Each row is named by its pattern and file name so that rows have distinct names.
        auto row = [](const char *p, const char *n, bool f) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(p), QLatin1String(n))))
                << QString::fromLatin1(p) << QString::fromLatin1(n) << f;
        };
        row("*.cpp", "a.cpp", true);
        // Matching ignores case: A.CPP fits *.cpp.
        row("*.cpp", "A.CPP", true);
        row("*.cpp", "a.cppx", false);
        row("*.phtml", "x.phtml", true);
        row("*.phtml", "x.html", false);
        row("*.ml", "x.ml", true);
        row("*.ml", "x.html", false);
        // The dot in "*.ml" must be matched, so x.html and x.xml do not fit, while "*ml" fits
        // x.html.
        row("*.ml", "x.xml", false);
        row("*ml", "x.html", true); // why the items gained their dots
        row("a?c.*", "abc.h", true);
        row("a?c.*", "ac.h", false);
        row("[ab]*.txt", "b1.txt", true);
        row("[!ab]*.txt", "b1.txt", false);
        row("*", "Makefile", true);
        // An empty pattern fits no name, which matters for the empty item a trailing ';' leaves.
        row("", "a", false);
    }

    void nameFiltersAndWildcards()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, fits);
        QCOMPARE(GrepEngine::wildcardMatch(pattern, name), fits);
    }

    void everyFileMeansEveryFile()
    {
        // "*.*" becomes "*", so names without a dot, such as Makefile, are searched too.
        QCOMPARE(GrepEngine::nameFilters(QStringLiteral("*.*")), QStringList {QStringLiteral("*")});
        // Items are trimmed of spaces, and a trailing ';' leaves an empty item that fits nothing.
        QCOMPARE(GrepEngine::nameFilters(QStringLiteral("*.h; *.cpp;")),
                 (QStringList {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QString()}));
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("Makefile")), "foo\n");
        GrepEngine engine(options());
        QCOMPARE(grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.*"), dir.path()).count, 1);
    }

    // Links, a FIFO, other encodings and a binary file, searched on a thread of its own as the window does.
    void treeInAWorkerThread()
    {
        QTemporaryDir tmp;
        const QString root = tmp.filePath(QStringLiteral("root"));
        const QString jp = QStringLiteral("日本語のテキストです needle と書く\n二行目は何もない\n");
        writeFile(root + QStringLiteral("/a.txt"), "alpha needle\nno\nneedle, needle\n");
        writeFile(root + QStringLiteral("/b_sjis.txt"), encode("Shift_JIS", jp));
        writeFile(root + QStringLiteral("/c_euc.txt"), encode("EUC-JP", jp));
        writeFile(root + QStringLiteral("/d_utf16.txt"),
                  QByteArray("\xFF\xFE", 2) + encode("UTF-16LE", QStringLiteral("x\r\nthe needle\r\n")));
        // e.bin holds zero and non-text bytes; its hit is the first 13 bytes, up to the first
        // newline, shown as Latin-1.
        writeFile(root + QStringLiteral("/e.bin"), QByteArray("\0\0\0\0needle\x01\x02\n\xFF\xFE\0", 16));
        writeFile(root + QStringLiteral("/sub/f.txt"), "needle at the end");
        // A FIFO whose name fits the filter; the expected output holds nothing for it.
        QVERIFY(::mkfifo(QFile::encodeName(root + QStringLiteral("/fifo.txt")).constData(), 0600) == 0);
        // loop points back at root, link at sub, and broken.txt at a missing target; only loop
        // gets a message, link is searched as a folder, and broken.txt gives nothing.
        QVERIFY(QFile::link(root, root + QStringLiteral("/loop")));
        QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/link")));
        QVERIFY(QFile::link(root + QStringLiteral("/missing"), root + QStringLiteral("/broken.txt")));

        QThread thread;
        thread.start();
        // ignoreCase lets NEEDLE find the lowercase needle in every file.
        auto *engine = new GrepEngine(options(true));
        engine->moveToThread(&thread);
        QString text;
        QStringList dirs;
        connect(engine, &GrepEngine::doOutput, this, [&text](const QString &t) { text += t; });
        connect(engine, &GrepEngine::greppingDir, this, [&dirs](const QString &d) { dirs << d; });
        QSignalSpy finished(engine, &GrepEngine::finished);
        // doGrep runs on the worker thread's loop; the output and greppingDir lambdas run on this
        // thread through queued connections, and finished.wait spins this thread's loop meanwhile.
        QMetaObject::invokeMethod(engine, "doGrep", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("NEEDLE")),
                                  Q_ARG(QString, QStringLiteral("*.*")), Q_ARG(QString, root), Q_ARG(QString, QString()));
        QVERIFY(finished.wait(20000));
        // The engine is deleted on its own thread through deleteLater before that thread's loop is
        // stopped.
        engine->deleteLater();
        thread.quit();
        QVERIFY(thread.wait(20000));

        const QString jpHit = QStringLiteral("日本語のテキストです needle と書く\n");
        // Files come in name order, and sub's f.txt appears twice: once through link and once
        // directly.
        QString expected = hits(root + QStringLiteral("/a.txt"), {{1, QStringLiteral("alpha needle\n")},
                                                                   {3, QStringLiteral("needle, needle\n")}})
            + hits(root + QStringLiteral("/b_sjis.txt"), {{1, jpHit}})
            + hits(root + QStringLiteral("/c_euc.txt"), {{1, jpHit}})
            + hits(root + QStringLiteral("/d_utf16.txt"), {{2, QStringLiteral("the needle\r\n")}})
            + hits(root + QStringLiteral("/e.bin"), {{1, QString::fromLatin1("\0\0\0\0needle\x01\x02\n", 13)}})
            + hits(root + QStringLiteral("/link/f.txt"), {{1, QStringLiteral("needle at the end")}})
            + QStringLiteral("* %1 leads back to a folder above it: not searched again\n").arg(root + QStringLiteral("/loop"))
            + hits(root + QStringLiteral("/sub/f.txt"), {{1, QStringLiteral("needle at the end")}});
        const QStringList got = text.split(QLatin1Char('\n'));
        const QStringList want = expected.split(QLatin1Char('\n'));
        // Comparing line by line points at the first differing line; the sizes are compared
        // afterwards.
        for (int i = 0; i < std::min(got.size(), want.size()); ++i)
            QCOMPARE(got[i], want[i]);
        QCOMPARE(got.size(), want.size());
        // 8 hit lines: two in a.txt, one each in the Shift_JIS, EUC-JP, UTF-16 and binary files,
        // and f.txt found twice.
        QCOMPARE(finished.first().first().toInt(), 8);
        // The first folder announced is the root itself.
        QCOMPARE(dirs.value(0), root);
    }

    void unreadableFilesAreReported()
    {
        {
            // A regular file whose reading fails, for root too.
            GrepEngine engine(options());
            Run run;
            connect(&engine, &GrepEngine::doOutput, this, [&run](const QString &t) { run.text += t; });
            QVERIFY(engine.setPattern(QStringLiteral("foo")));
            // grepFile reports the read failure as a message and returns 0 hits; flushOutput then
            // sends the batched text.
            QCOMPARE(engine.grepFile(QStringLiteral("/proc/self/mem")), 0);
            engine.flushOutput();
            QVERIFY2(run.text.startsWith(QStringLiteral("* cannot read /proc/self/mem: ")), qPrintable(run.text));
        }
        // Root reads regardless of permissions, so the permission case cannot be set up there.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret.txt"));
        writeFile(path, "foo\n");
        // Leaves only the owner's write bit, so opening for reading fails for any other user.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        GrepEngine engine(options());
        const Run run = grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.txt"), dir.path());
        QVERIFY2(run.text.startsWith(QStringLiteral("* cannot read %1: ").arg(path)), qPrintable(run.text));
        QCOMPARE(run.count, 0);
    }

    // The stop flag is read inside a file, not only between files.
    void terminateInsideAFile()
    {
        QTemporaryDir dir;
        QByteArray big;
        // 200000 lines with a hit each, far more than one output batch, so a stop requested in the
        // first doOutput lands while this file is still being read.
        for (int i = 0; i < 200000; ++i)
            big += "a line with a needle in it\n";
        writeFile(dir.filePath(QStringLiteral("a_big.txt")), big);
        writeFile(dir.filePath(QStringLiteral("b_next.txt")), "needle\n");
        for (bool decoded : {false, true}) {
            // An expression without a literal part takes the decoding way.
            GrepEngine engine(options(false, false, decoded));
            Run run;
            // The slot runs on this thread inside doGrep, so terminate sets the stop flag before
            // the engine reads on.
            connect(&engine, &GrepEngine::doOutput, this, [&](const QString &t) {
                run.text += t;
                engine.terminate();
            });
            connect(&engine, &GrepEngine::finished, this, [&run](int n) { run.count = n; });
            engine.doGrep(decoded ? QStringLiteral("(needle)") : QStringLiteral("needle"), QStringLiteral("*.txt"),
                          dir.path(), QString());
            QVERIFY(run.count > 0);
            // Fewer than all 200000 hits: the stop took effect within a_big.txt.
            QVERIFY2(run.count < 200000, qPrintable(QString::number(run.count)));
            QCOMPARE(run.text.count(QStringLiteral("* grep terminated.")), 1);
            QVERIFY(run.text.endsWith(QStringLiteral("\n* grep terminated.\n")));
            // b_next.txt, next by name, is never started.
            QVERIFY(!run.text.contains(QStringLiteral("b_next.txt")));
            QCOMPARE(run.text.count(QLatin1Char('\n')) - 4, run.count); // heading 2, message 2
        }
    }

    void terminateFromTheGuiThread()
    {
        QTemporaryDir dir;
        QByteArray big;
        for (int i = 0; i < 100000; ++i)
            big += "needle\n";
        for (int f = 0; f < 20; ++f)
            writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(f, 2, 10, QLatin1Char('0'))), big);
        QThread thread;
        thread.start();
        auto *engine = new GrepEngine(options());
        engine->moveToThread(&thread);
        QString text;
        // This lambda runs on the test thread through a queued connection, so terminate is called
        // from another thread while the engine works.
        connect(engine, &GrepEngine::doOutput, this, [&](const QString &t) {
            text += t;
            engine->terminate();
        });
        QSignalSpy finished(engine, &GrepEngine::finished);
        QMetaObject::invokeMethod(engine, "doGrep", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("needle")),
                                  Q_ARG(QString, QStringLiteral("*.txt")), Q_ARG(QString, dir.path()),
                                  Q_ARG(QString, QString()));
        QVERIFY(finished.wait(20000));
        // Fewer than all 2000000 hits shows the stop reached the worker; at most one termination
        // message is written.
        QVERIFY(finished.first().first().toInt() < 2000000);
        QVERIFY(text.count(QStringLiteral("* grep terminated.")) <= 1);
        engine->deleteLater();
        thread.quit();
        QVERIFY(thread.wait(20000));
    }

    // A line longer than many pieces, in both ways through the engine.
    void lineLongerThanManyPieces()
    {
        QTemporaryDir dir;
        // Each long line is 300000 'x', then needle and \r\n; with 4096-byte pieces it spans about
        // 74 pieces.
        const QByteArray longLine = QByteArray(300000, 'x') + "needle\r\n";
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        // The middle "needle\r" is a line of its own, ended by a lone carriage return, so the file
        // has three lines, each with a hit.
        writeFile(path, longLine + "needle\r" + longLine);
        for (bool decoded : {false, true}) {
            GrepEngine engine(options(false, false, decoded));
            engine.setChunkSize(4096);
            QVERIFY(engine.setPattern(decoded ? QStringLiteral("(needle)") : QStringLiteral("needle")));
            QString got;
            connect(&engine, &GrepEngine::doOutput, this, [&got](const QString &t) { got += t; });
            QCOMPARE(engine.grepFile(path), 3);
            engine.flushOutput();
            const QString text = QString::fromLatin1(longLine);
            // The long lines are shown whole: 300 KB stays under the 4 MiB long-line limit that
            // the sparse-file test meets.
            QCOMPARE(got, hits(path, {{1, text}, {2, QStringLiteral("needle\r")}, {3, text}}));
        }
    }

    // An expression that backtracks long on every line of a 104 KB file: one budget for the whole file, so it is
    // given up after a few lines, with one line that says so; the next file is searched as usual.
    void tooComplexFileGivenUpOnce_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("UTF-8, searched in its bytes") << QByteArray("UTF-8");
        QTest::newRow("UTF-16, decoded") << QByteArray("UTF-16LE");
    }

    void tooComplexFileGivenUpOnce()
    {
        QFETCH(QByteArray, codec);
        QTemporaryDir dir;
        // Each line is 29 'a', then X, a space, b and a break: 33 characters, so 104 KiB gives
        // 106496 / 33 = 3227 lines. (a|aa)+b fails on every line, because X stands between the a's
        // and the b, only after trying many splits of the a's.
        const QString line = QString(29, QLatin1Char('a')) + QStringLiteral("X b\n");
        const int lines = 104 * 1024 / int(line.size());
        QByteArray bytes = encode(codec.constData(), line.repeated(lines));
        if (codec == "UTF-16LE")
            bytes.prepend("\xFF\xFE");
        const QString hard = dir.filePath(QStringLiteral("a_hard.txt"));
        writeFile(hard, bytes);
        writeFile(dir.filePath(QStringLiteral("b_plain.txt")), "aab\n");
        GrepEngine engine(options(false, false, true));
        // The single hit is in b_plain.txt; a_hard.txt adds only the note.
        const Run run = grepHere(engine, QStringLiteral("(a|aa)+b"), QStringLiteral("*.txt"), dir.path());
        QCOMPARE(run.count, 1);
        QCOMPARE(run.text.count(QStringLiteral("too complex")), 1);
        const QRegularExpression note(QStringLiteral("^\\* (.*): the expression is too complex for this file: "
                                                     "not searched from line (\\d+) on$"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = note.match(run.text);
        QVERIFY2(m.hasMatch(), qPrintable(run.text));
        QCOMPARE(m.captured(1), hard);
        // Given up early, not after a long time on every line.
        QVERIFY2(m.captured(2).toInt() < lines / 10, qPrintable(m.captured(2)));
        QVERIFY(run.text.endsWith(hits(dir.filePath(QStringLiteral("b_plain.txt")), {{1, QStringLiteral("aab\n")}})));
    }

    // A sparse file of 64 MiB, one line of it: what the engine holds stays a few MiB. A literal is looked for in
    // pieces of the line and a hit shown without its text; an expression passes the line over with a note.
    void sparseFileHeldInPieces_data()
    {
        QTest::addColumn<bool>("regExp");
        QTest::newRow("literal") << false;
        QTest::newRow("expression") << true;
    }

    void sparseFileHeldInPieces()
    {
        QFETCH(bool, regExp);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sparse.txt"));
        const qint64 size = qint64(64) << 20;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(QByteArray(64 * 1024, 'x')) > 0);
            QVERIFY(f.resize(size));
            QVERIFY(f.seek(size));
            QVERIFY(f.write("needle\nneedle again\n") > 0);
        }
        GrepEngine engine(options(false, false, regExp));
        const Run run = grepHere(engine, regExp ? QStringLiteral("need+le") : QStringLiteral("needle"),
                                 QStringLiteral("*.txt"), dir.path());
        QString expected = OutputLine::heading(path);
        if (regExp) {
            expected.prepend(QStringLiteral("* %1: line 1 is longer than 4 MiB: not searched with the expression\n")
                                 .arg(path));
        } else {
            expected += OutputLine::hitPrefix(1) + GrepEngine::longLineText();
        }
        expected += OutputLine::hitPrefix(2) + QStringLiteral("needle again\n");
        QCOMPARE(run.text, expected);
        QCOMPARE(run.count, regExp ? 1 : 2);
        // The most the engine held at once must stay below 24 MiB, far under the 64 MiB line.
        QVERIFY2(engine.peakHeld() < (qint64(24) << 20), qPrintable(QString::number(engine.peakHeld())));
    }

    // Lines longer than the limit, made tiny, in every encoding and in pieces of every size: each hit of a
    // loaded document's search is found on its line, shown whole or, on a long line, as the long-line text; an
    // expression may pass a long line over with a note instead.
    void longLinesAgainstLoadedDocuments()
    {
        // A fixed seed, so every run makes the same 150 files.
        QRandomGenerator rng(20250301);
        const QStringList words = {QStringLiteral("foo"), QStringLiteral("Foo"), QStringLiteral("foobar"),
                                   QStringLiteral("_foo"), QStringLiteral("日本"), QStringLiteral("x"),
                                   QStringLiteral("テスト"), QStringLiteral("bar"), QStringLiteral("1234")};
        const QStringList seps = {QStringLiteral(" "), QStringLiteral(""), QStringLiteral("."),
                                  QStringLiteral("あ")};
        const QStringList breaks = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
        // UTF-8 is listed twice so it is drawn more often; index 3, UTF-16LE, gets a byte-order
        // mark below.
        const char *codecs[] = {"UTF-8", "Shift_JIS", "EUC-JP", "UTF-16LE", "UTF-8"};
        const struct
        {
            QString text;
            bool regExp;
        } patterns[] = {{QStringLiteral("foo"), false},
                        {QStringLiteral("日本"), false},
                        {QStringLiteral("foobar"), false},
                        {QStringLiteral("fo+b"), true},
                        {QStringLiteral("テ.ト"), true}};
        QTemporaryDir dir;
        for (int round = 0; round < 150; ++round) {
            const int c = rng.bounded(int(std::size(codecs)));
            const QString lineBreak = breaks[rng.bounded(3)];
            QStringList lines;
            // Beyond the first read of 4 KiB, which takes smaller files whole.
            for (int l = rng.bounded(60, 160); l > 0; --l) {
                QString line;
                for (int w = rng.bounded(0, 40); w > 0; --w)
                    line += words[rng.bounded(words.size())] + seps[rng.bounded(seps.size())];
                lines << line;
            }
            const QString text = lines.join(lineBreak) + (rng.bounded(2) ? lineBreak : QString());
            QByteArray bytes = encode(codecs[c], text);
            if (c == 3)
                bytes.prepend("\xFF\xFE");
            const QString path = dir.filePath(QStringLiteral("l%1.txt").arg(round));
            writeFile(path, bytes);

            const auto &p = patterns[rng.bounded(int(std::size(patterns)))];
            const bool wholeWord = rng.bounded(3) == 0;
            const unsigned flags = (wholeWord ? unsigned(SearchFlag::WholeWordOnly) : 0u)
                | (p.regExp ? unsigned(SearchFlag::RegExp) : 0u);
            Document doc;
            QVERIFY(doc.load(path));
            Buffer &b = *doc.buffer();
            TextSearch search;
            QVERIFY(search.setup(p.text, flags, p.regExp ? SearchAlgorithm::RegExp : SearchAlgorithm::Tessolin));
            QList<int> expectedLines;
            // The reference: each document hit gives its line, then the search resumes at the next
            // line's start, so each line counts once; it stops when no later line exists.
            for (int from = 0;;) {
                const int h = search.findForward(b, from);
                if (h < 0)
                    break;
                const int l = b.positionToLine(h);
                expectedLines << l;
                const int next = int(b.lineStartPosition(l + 1));
                if (next <= h || next >= b.size())
                    break;
                from = next;
            }

            // A long-line limit of 16 to 79 bytes and pieces of 1 to 63 bytes make many lines long
            // and split across pieces.
            const qint64 limit = rng.bounded(16, 80);
            GrepEngine engine(options(false, wholeWord, p.regExp));
            engine.setLongLine(limit);
            engine.setChunkSize(rng.bounded(1, 64));
            QVERIFY(engine.setPattern(p.text));
            QString got;
            connect(&engine, &GrepEngine::doOutput, this, [&got](const QString &t) { got += t; });
            const int count = engine.grepFile(path);
            engine.flushOutput();
            const QString what = QStringLiteral("round %1, %2, pattern %3, word %4, limit %5\n%6")
                                     .arg(round)
                                     .arg(QLatin1String(codecs[c]), p.text)
                                     .arg(wholeWord)
                                     .arg(limit)
                                     .arg(got);
            // Long enough to be held in pieces: more bytes than the limit, with its break.
            auto mayBeLong = [&](int l) { return encode(codecs[c], getLineText(b, l)).size() > limit; };
            const QString notePrefix = QStringLiteral("* %1: line ").arg(path);
            QList<int> hitLines;
            QList<int> passedLines;
            const QStringList outLines = got.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            for (int i = 0; i < outLines.size(); ++i) {
                const QString &o = outLines[i];
                // Empty strings from the split and the heading line, the quoted path with a colon,
                // hold no hit.
                if (o.isEmpty() || o == QStringLiteral("\"%1\":").arg(path))
                    continue;
                if (o.startsWith(notePrefix)) {
                    // A note names a 1-based line; it is allowed only for an expression, on a line
                    // that may be long.
                    const int l = o.mid(notePrefix.size()).section(QLatin1Char(' '), 0, 0).toInt() - 1;
                    QVERIFY2(p.regExp && mayBeLong(l), qPrintable(what));
                    passedLines << l;
                    continue;
                }
                // A hit line gives its 1-based number through OutputLine::hitNumber; the text
                // after the first colon is what was shown.
                const int l = OutputLine::hitNumber(o) - 1;
                QVERIFY2(l >= 0, qPrintable(what));
                hitLines << l;
                const QString shown = o.mid(o.indexOf(QLatin1Char(':')) + 1);
                // The long-line text is allowed only for a literal on a line that may be long;
                // otherwise the shown text must equal the document's line without its break.
                if (shown + QLatin1Char('\n') == GrepEngine::longLineText()) {
                    QVERIFY2(!p.regExp && mayBeLong(l), qPrintable(what));
                } else {
                    QString line = getLineText(b, l);
                    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
                        line.chop(1);
                    QVERIFY2(shown == line, qPrintable(what));
                }
            }
            QCOMPARE(count, int(hitLines.size()));
            // Every hit of the document is shown or its line passed over, in order, and nothing else.
            QList<int> shownOrPassed = hitLines + passedLines;
            std::sort(shownOrPassed.begin(), shownOrPassed.end());
            // Passed lines with no reference hit are removed, so a note may fall on any long line,
            // but every reference line must be shown or passed.
            for (int l : std::as_const(passedLines)) {
                if (!expectedLines.contains(l))
                    shownOrPassed.removeOne(l);
            }
            // Not QList's ==: on two empty lists it hands memcmp null pointers, which the sanitizer reports.
            QVERIFY2(std::ranges::equal(shownOrPassed, expectedLines), qPrintable(what));
        }
    }

    // Names are shown one line each: bytes that are not UTF-8 and control characters escaped.
    void shownNames_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("a b-c.txt") << QStringLiteral("a b-c.txt");
        QTest::newRow("UTF-8") << QByteArray("日本 ü 😀.txt") << QStringLiteral("日本 ü 😀.txt");
        // Bytes that are not valid UTF-8 become \x and two lowercase hex digits each.
        QTest::newRow("not UTF-8") << QByteArray("caf\xE9\xFF.txt") << QStringLiteral("caf\\xe9\\xff.txt");
        // Overlong forms, surrogates and code points above U+10FFFF count as invalid, and each of
        // their bytes is escaped separately.
        QTest::newRow("overlong, surrogate, beyond") << QByteArray("\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80")
                                                     << QStringLiteral("\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80");
        // A sequence cut short at the end has its bytes escaped, while the 'a' before it stays.
        QTest::newRow("cut short") << QByteArray("a\xE6\x97") << QStringLiteral("a\\xe6\\x97");
        QTest::newRow("breaks") << QByteArray("a\nb\rc\td") << QStringLiteral("a\\nb\\rc\\td");
        // C0 controls and DEL are escaped by byte, and the C1 control U+0085 as \x85 though it was
        // two UTF-8 bytes.
        QTest::newRow("controls") << QByteArray("\x1B[1m\x7F\xC2\x85") << QStringLiteral("\\x1b[1m\\x7f\\x85");
        QTest::newRow("line and paragraph separators") << QByteArray("a\xE2\x80\xA8" "b\xE2\x80\xA9")
                                                       << QStringLiteral("a\\u2028b\\u2029");
    }

    void shownNames()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        QCOMPARE(GrepEngine::shownName(raw), shown);
    }

    // Names that are not UTF-8 are read and listed, in folders of such names too.
    void namesThatAreNotUtf8()
    {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        // The folder name ends in byte 0xE9, which is not valid UTF-8 on its own.
        const QByteArray folder = base + "/dir\xE9";
        // The temporary folder cannot remove names that it cannot hold: they go first.
        const auto removeNames = qScopeGuard([&] {
            ::unlink((base + "/bad\xFF\xFEname.txt").constData());
            ::unlink((folder + "/inner.txt").constData());
            ::rmdir(folder.constData());
        });
        // Raw mkdir and open create the names from their exact bytes.
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        for (const QByteArray &name : {base + "/bad\xFF\xFEname.txt", folder + "/inner.txt"}) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "needle\n", 7), ssize_t(7));
            ::close(fd);
        }
        GrepEngine engine(options());
        const Run run = grepHere(engine, QStringLiteral("needle"), QStringLiteral("*.txt"), dir.path());
        // The expected paths show the bad bytes escaped, while the files are still read under
        // their raw names.
        const QString bad = dir.path() + QStringLiteral("/bad\\xff\\xfename.txt");
        const QString inner = dir.path() + QStringLiteral("/dir\\xe9/inner.txt");
        QCOMPARE(run.text,
                 hits(bad, {{1, QStringLiteral("needle\n")}}) + hits(inner, {{1, QStringLiteral("needle\n")}}));
        QCOMPARE(run.count, 2);
        // Each heading goes with the bytes of its file, just before the output that holds it.
        QCOMPARE(run.headings, (QStringList {OutputLine::headingText(bad), OutputLine::headingText(inner)}));
        // paths carry the raw bytes, so each escaped heading travels with the real name of its
        // file.
        QCOMPARE(run.paths, (QByteArrayList {base + "/bad\xFF\xFEname.txt", folder + "/inner.txt"}));
        QCOMPARE(run.misplaced, 0);
    }

    // A name that holds line breaks cannot make a heading of its own: every line of the output that names a file
    // names the one file, escaped.
    void namesWithLineBreaksForgeNothing()
    {
        QTemporaryDir dir;
        // The name holds a newline, a fake heading line, a fake hit prefix after a carriage
        // return, and a U+2028 separator.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/a\n\"evil.txt\":\n     1:b\r     7:c\xE2\x80\xA8" "d.txt";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x\nneedle\n", 9), ssize_t(9));
        ::close(fd);
        GrepEngine engine(options());
        const Run run = grepHere(engine, QStringLiteral("needle"), QStringLiteral("*.txt"), dir.path());
        // Every break in the name is escaped, so the whole name stays on its heading line.
        const QString shown = dir.path() + QStringLiteral("/a\\n\"evil.txt\":\\n     1:b\\r     7:c\\u2028d.txt");
        QCOMPARE(run.text, hits(shown, {{2, QStringLiteral("needle\n")}}));
        const QStringList lines = run.text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const OutputLine o = OutputLine::parse([&lines](int k) { return lines[k]; }, i, false);
            if (o.kind == OutputLine::Kind::None)
                continue;
            QCOMPARE(int(o.kind), int(OutputLine::Kind::File));
            QCOMPARE(o.file, shown);
            QVERIFY(o.line == -1 || o.line == 2);
        }
    }

    // A receiver sets the pace: the engine sends no more than the window before batches are taken, and a stop
    // ends its waiting.
    void receiverSetsThePace()
    {
        QTemporaryDir dir;
        QByteArray text;
        for (int i = 0; i < 100000; ++i)
            text += "a needle on every line\n";
        for (int f = 0; f < 3; ++f)
            writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(f)), text);
        for (bool taking : {true, false}) {
            QThread thread;
            thread.start();
            auto *engine = new GrepEngine(options());
            // A window of 1: the engine may send one batch before it must hear outputTaken.
            engine->setOutputWindow(1);
            engine->moveToThread(&thread);
            QString got;
            int outputs = 0;
            // Runs on this thread; when taking, each batch is acknowledged at once, letting the
            // engine go on.
            connect(engine, &GrepEngine::doOutput, this, [&, engine](const QString &t) {
                got += t;
                ++outputs;
                if (taking)
                    engine->outputTaken();
            });
            QSignalSpy finished(engine, &GrepEngine::finished);
            QMetaObject::invokeMethod(engine, "doGrep", Qt::QueuedConnection,
                                      Q_ARG(QString, QStringLiteral("needle")), Q_ARG(QString, QStringLiteral("*.*")),
                                      Q_ARG(QString, dir.path()), Q_ARG(QString, QString()));
            if (taking) {
                QVERIFY(finished.wait(20000));
                QCOMPARE(finished.first().first().toInt(), 300000);
                // All 300000 hit lines, plus two heading lines for each of the three files.
                QCOMPARE(got.count(QLatin1Char('\n')), 300000 + 3 * 2);
            } else {
                // Nothing is taken: the engine waits after its first batch until it is told to stop.
                QTRY_VERIFY_WITH_TIMEOUT(outputs >= 1, 20000);
                engine->terminate();
                QVERIFY(finished.wait(20000));
                // A small bound on outputs shows the engine waited instead of sending on;
                // terminate ended that wait and finished was still emitted.
                QVERIFY2(outputs <= 3, qPrintable(QString::number(outputs)));
                QVERIFY(got.endsWith(QStringLiteral("\n* grep terminated.\n")));
                QVERIFY(finished.first().first().toInt() < 300000);
            }
            engine->deleteLater();
            thread.quit();
            QVERIFY(thread.wait(20000));
        }
    }

    // Output comes in batches, not one signal per hit.
    void outputIsBatched()
    {
        QTemporaryDir dir;
        QByteArray text;
        // 50000 hits in each of four files.
        for (int i = 0; i < 50000; ++i)
            text += "needle\n";
        for (int f = 0; f < 4; ++f)
            writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(f)), text);
        GrepEngine engine(options());
        const Run run = grepHere(engine, QStringLiteral("needle"), QStringLiteral("*.txt"), dir.path());
        QCOMPARE(run.count, 200000);
        // Fewer than 200 signals for 200000 hits means more than 1000 hits per signal on average.
        QVERIFY2(run.outputs < 200, qPrintable(QString::number(run.outputs)));
    }

    // Every way through the engine (raw bytes, bytes confirmed by decoding, decoding whole) against the plain
    // search of a loaded document, on random files in every encoding and line end, read in pieces of random size.
    void randomFilesAgainstLoadedDocuments()
    {
        QRandomGenerator rng(20240612);
        const QStringList words = {QStringLiteral("foo"), QStringLiteral("Foo"), QStringLiteral("FOO"),
                                   QStringLiteral("foobar"), QStringLiteral("_foo"), QStringLiteral("barfoo"),
                                   QStringLiteral("日本"), QStringLiteral("日本語"), QStringLiteral("ｆｏｏ"),
                                   QStringLiteral("テスト"), QStringLiteral("x"), QStringLiteral("f.o"),
                                   QStringLiteral("("), QStringLiteral("=="), QStringLiteral("1234")};
        const QStringList seps = {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("\t"),
                                  QStringLiteral(""), QStringLiteral("."), QStringLiteral("あ")};
        const QStringList breaks = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
        // UTF-8 appears twice; the second entry, index 5, is written with a UTF-8 byte-order mark.
        const char *codecs[] = {"UTF-8", "Shift_JIS", "EUC-JP", "UTF-16LE", "UTF-16BE", "UTF-8"};
        struct Pattern
        {
            QString text;
            bool regExp;
        };
        const Pattern patterns[] = {{QStringLiteral("foo"), false},   {QStringLiteral("日本"), false},
                                    {QStringLiteral("f.o"), false},   {QStringLiteral("=="), false},
                                    {QStringLiteral("fo+\\b"), true}, {QStringLiteral("\\bfoo$"), true},
                                    {QStringLiteral("[a-z]oo"), true}, {QStringLiteral("(foo|bar)b"), true},
                                    {QStringLiteral("x\\(?"), true},  {QStringLiteral("日本.テ"), true},
                                    // Empty matches are hits: empty lines, and lines that end without foo too.
                                    {QStringLiteral("^$"), true},     {QStringLiteral("(foo)?$"), true}};
        QTemporaryDir dir;
        for (int round = 0; round < 120; ++round) {
            const int c = rng.bounded(6);
            // Indexes 3, 4 and 5 get a byte-order mark: UTF-16LE, UTF-16BE and the second UTF-8.
            const bool bom = c >= 3 || (c == 5);
            QString text;
            // Some files long enough for the vector loops and many pieces.
            const int lines = round % 8 == 0   ? rng.bounded(2000, 4000)
                              : round % 4 == 0 ? rng.bounded(200, 600)
                                               : rng.bounded(1, 60);
            // Half the files use one break throughout; the others mix \n, \r\n and \r line by
            // line.
            const bool oneBreak = rng.bounded(2) == 0;
            const QString fixedBreak = breaks[rng.bounded(3)];
            for (int l = 0; l < lines; ++l) {
                const int n = rng.bounded(0, 8);
                for (int w = 0; w < n; ++w)
                    text += words[rng.bounded(words.size())] + seps[rng.bounded(seps.size())];
                // The last line ends with a break only half of the time.
                if (l + 1 < lines || rng.bounded(2))
                    text += oneBreak ? fixedBreak : breaks[rng.bounded(3)];
            }
            QByteArray bytes = encode(codecs[c], text);
            if (bom) {
                const QByteArray marks[] = {"", "", "", QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF"),
                                            QByteArray("\xEF\xBB\xBF")};
                bytes.prepend(marks[c]);
            }
            const QString path = dir.filePath(QStringLiteral("r%1.txt").arg(round));
            writeFile(path, bytes);

            const Pattern &p = patterns[rng.bounded(int(std::size(patterns)))];
            const bool ignoreCase = rng.bounded(2);
            const bool wholeWord = rng.bounded(3) == 0;
            // The case and whole-word flags go both to the reference search and to the engine's
            // options.
            unsigned flags = (ignoreCase ? SearchFlag::IgnoreCase : 0u) | (wholeWord ? SearchFlag::WholeWordOnly : 0u);

            Document doc;
            QVERIFY(doc.load(path));
            Buffer &b = *doc.buffer();
            TextSearch search;
            QVERIFY(search.setup(p.text, flags | (p.regExp ? unsigned(SearchFlag::RegExp) : 0u),
                                 p.regExp ? SearchAlgorithm::RegExp : SearchAlgorithm::Tessolin));
            QString expected;
            int expectedCount = 0;
            // One heading before the first hit, then each hit line with its full text and break.
            for (int from = 0;;) {
                const int h = search.findForward(b, from);
                if (h < 0)
                    break;
                const int l = b.positionToLine(h);
                if (expectedCount++ == 0)
                    expected += OutputLine::heading(path);
                expected += OutputLine::hitPrefix(l + 1) + getLineText(b, l);
                const int next = int(b.lineStartPosition(l + 1));
                if (next <= h || next >= b.size())
                    break;
                from = next;
            }

            GrepEngine engine(options(ignoreCase, wholeWord, p.regExp));
            // Two rounds in three read in pieces of 1 to 63 bytes; the rest keep the engine's
            // default piece size.
            if (rng.bounded(3))
                engine.setChunkSize(rng.bounded(1, 64));
            QVERIFY(engine.setPattern(p.text));
            QString got;
            connect(&engine, &GrepEngine::doOutput, this, [&got](const QString &t) { got += t; });
            const int count = engine.grepFile(path);
            engine.flushOutput();
            const QString what = QStringLiteral("round %1, %2, pattern %3, case %4, word %5")
                                     .arg(round)
                                     .arg(QLatin1String(codecs[c]), p.text)
                                     .arg(ignoreCase)
                                     .arg(wholeWord);
            // The whole text must match, and the returned count must equal the number of hit
            // lines.
            QVERIFY2(got == expected, qPrintable(what + QStringLiteral("\ngot:\n") + got
                                                  + QStringLiteral("\nexpected:\n") + expected));
            QCOMPARE(count, expectedCount);
        }
    }
};

// Runs with a QCoreApplication, which gives the event loop that the threaded tests need for queued
// signals and QSignalSpy::wait.
QTEST_GUILESS_MAIN(TestGrepEngine)
#include "test_GrepEngine.moc"
