#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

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
QByteArray encode(const char *codec, const QString &text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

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
    int count = -1;
    int outputs = 0;
};

Run grepHere(GrepEngine &engine, const QString &pat, const QString &ext, const QString &dir,
             const QString &exclude = QString())
{
    Run run;
    QObject::connect(&engine, &GrepEngine::doOutput, [&run](const QString &t) {
        run.text += t;
        ++run.outputs;
    });
    QObject::connect(&engine, &GrepEngine::finished, [&run](int n) { run.count = n; });
    engine.doGrep(pat, ext, dir, exclude);
    return run;
}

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
        const Run run = grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.txt"), dir.path() + QStringLiteral("/"));
        QCOMPARE(run.text, hits(dir.filePath(QStringLiteral("x/a.txt")), {{1, QStringLiteral("foo")}}));

        QCOMPARE(GrepEngine::absoluteDir(QStringLiteral("/")), QStringLiteral("/"));
        QCOMPARE(GrepEngine::absoluteDir(QStringLiteral("/usr//lib/../share/")), QStringLiteral("/usr/share"));
        // A relative folder is the current folder's now, not whichever is current when the search runs.
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString made = GrepEngine::absoluteDir(QStringLiteral("x"));
        QVERIFY(QDir::setCurrent(here));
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
        QCOMPARE(run.text, hits(dir.filePath(QStringLiteral("a.txt")), {{1, QStringLiteral("foo\n")}})
                               + hits(dir.filePath(QStringLiteral("test/b.txt")), {{1, QStringLiteral("foo\n")}}));
        QCOMPARE(run.count, 2);

        GrepEngine bad(options());
        const Run badRun = grepHere(bad, QStringLiteral("foo"), QStringLiteral("*.txt"), dir.path(),
                                    QStringLiteral("(unclosed"));
        QVERIFY(badRun.text.startsWith(QStringLiteral("* the exclusion '(unclosed' is not a valid expression")));
        QCOMPARE(badRun.count, 3);
    }

    void subfoldersOnlyWhenAsked()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.txt")), "foo\n");
        writeFile(dir.filePath(QStringLiteral("s/b.txt")), "foo\n");
        GrepEngine engine(options(false, false, false, false));
        QCOMPARE(grepHere(engine, QStringLiteral("foo"), QStringLiteral("*.*"), dir.path()).count, 1);
    }

    void badPatternFindsNothing()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.txt")), "foo\n");
        GrepEngine empty(options());
        QCOMPARE(grepHere(empty, QString(), QStringLiteral("*.*"), dir.path()).count, 0);
        GrepEngine invalid(options(false, false, true));
        const Run run = grepHere(invalid, QStringLiteral("fo(o"), QStringLiteral("*.*"), dir.path());
        QCOMPARE(run.count, 0);
        QCOMPARE(run.text, QString());
    }

    void nameFiltersAndWildcards_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        auto row = [](const char *p, const char *n, bool f) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(p), QLatin1String(n))))
                << QString::fromLatin1(p) << QString::fromLatin1(n) << f;
        };
        row("*.cpp", "a.cpp", true);
        row("*.cpp", "A.CPP", true);
        row("*.cpp", "a.cppx", false);
        row("*.phtml", "x.phtml", true);
        row("*.phtml", "x.html", false);
        row("*.ml", "x.ml", true);
        row("*.ml", "x.html", false);
        row("*.ml", "x.xml", false);
        row("*ml", "x.html", true); // why the items gained their dots
        row("a?c.*", "abc.h", true);
        row("a?c.*", "ac.h", false);
        row("[ab]*.txt", "b1.txt", true);
        row("[!ab]*.txt", "b1.txt", false);
        row("*", "Makefile", true);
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
        QCOMPARE(GrepEngine::nameFilters(QStringLiteral("*.*")), QStringList {QStringLiteral("*")});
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
        writeFile(root + QStringLiteral("/e.bin"), QByteArray("\0\0\0\0needle\x01\x02\n\xFF\xFE\0", 16));
        writeFile(root + QStringLiteral("/sub/f.txt"), "needle at the end");
        QVERIFY(::mkfifo(QFile::encodeName(root + QStringLiteral("/fifo.txt")).constData(), 0600) == 0);
        QVERIFY(QFile::link(root, root + QStringLiteral("/loop")));
        QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/link")));
        QVERIFY(QFile::link(root + QStringLiteral("/missing"), root + QStringLiteral("/broken.txt")));

        QThread thread;
        thread.start();
        auto *engine = new GrepEngine(options(true));
        engine->moveToThread(&thread);
        QString text;
        QStringList dirs;
        connect(engine, &GrepEngine::doOutput, this, [&text](const QString &t) { text += t; });
        connect(engine, &GrepEngine::greppingDir, this, [&dirs](const QString &d) { dirs << d; });
        QSignalSpy finished(engine, &GrepEngine::finished);
        QMetaObject::invokeMethod(engine, "doGrep", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("NEEDLE")),
                                  Q_ARG(QString, QStringLiteral("*.*")), Q_ARG(QString, root), Q_ARG(QString, QString()));
        QVERIFY(finished.wait(20000));
        engine->deleteLater();
        thread.quit();
        QVERIFY(thread.wait(20000));

        const QString jpHit = QStringLiteral("日本語のテキストです needle と書く\n");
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
        for (int i = 0; i < std::min(got.size(), want.size()); ++i)
            QCOMPARE(got[i], want[i]);
        QCOMPARE(got.size(), want.size());
        QCOMPARE(finished.first().first().toInt(), 8);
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
            QCOMPARE(engine.grepFile(QStringLiteral("/proc/self/mem")), 0);
            engine.flushOutput();
            QVERIFY2(run.text.startsWith(QStringLiteral("* cannot read /proc/self/mem: ")), qPrintable(run.text));
        }
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret.txt"));
        writeFile(path, "foo\n");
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
        for (int i = 0; i < 200000; ++i)
            big += "a line with a needle in it\n";
        writeFile(dir.filePath(QStringLiteral("a_big.txt")), big);
        writeFile(dir.filePath(QStringLiteral("b_next.txt")), "needle\n");
        for (bool decoded : {false, true}) {
            // An expression without a literal part takes the decoding way.
            GrepEngine engine(options(false, false, decoded));
            Run run;
            connect(&engine, &GrepEngine::doOutput, this, [&](const QString &t) {
                run.text += t;
                engine.terminate();
            });
            connect(&engine, &GrepEngine::finished, this, [&run](int n) { run.count = n; });
            engine.doGrep(decoded ? QStringLiteral("(needle)") : QStringLiteral("needle"), QStringLiteral("*.txt"),
                          dir.path(), QString());
            QVERIFY(run.count > 0);
            QVERIFY2(run.count < 200000, qPrintable(QString::number(run.count)));
            QCOMPARE(run.text.count(QStringLiteral("* grep terminated.")), 1);
            QVERIFY(run.text.endsWith(QStringLiteral("\n* grep terminated.\n")));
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
        connect(engine, &GrepEngine::doOutput, this, [&](const QString &t) {
            text += t;
            engine->terminate();
        });
        QSignalSpy finished(engine, &GrepEngine::finished);
        QMetaObject::invokeMethod(engine, "doGrep", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("needle")),
                                  Q_ARG(QString, QStringLiteral("*.txt")), Q_ARG(QString, dir.path()),
                                  Q_ARG(QString, QString()));
        QVERIFY(finished.wait(20000));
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
        const QByteArray longLine = QByteArray(300000, 'x') + "needle\r\n";
        const QString path = dir.filePath(QStringLiteral("long.txt"));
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
            QCOMPARE(got, hits(path, {{1, text}, {2, QStringLiteral("needle\r")}, {3, text}}));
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
            engine->setOutputWindow(1);
            engine->moveToThread(&thread);
            QString got;
            int outputs = 0;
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
                QCOMPARE(got.count(QLatin1Char('\n')), 300000 + 3 * 2);
            } else {
                // Nothing is taken: the engine waits after its first batch until it is told to stop.
                QTRY_VERIFY_WITH_TIMEOUT(outputs >= 1, 20000);
                engine->terminate();
                QVERIFY(finished.wait(20000));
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
        for (int i = 0; i < 50000; ++i)
            text += "needle\n";
        for (int f = 0; f < 4; ++f)
            writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(f)), text);
        GrepEngine engine(options());
        const Run run = grepHere(engine, QStringLiteral("needle"), QStringLiteral("*.txt"), dir.path());
        QCOMPARE(run.count, 200000);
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
            const bool bom = c >= 3 || (c == 5);
            QString text;
            // Some files long enough for the vector loops and many pieces.
            const int lines = round % 8 == 0   ? rng.bounded(2000, 4000)
                              : round % 4 == 0 ? rng.bounded(200, 600)
                                               : rng.bounded(1, 60);
            const bool oneBreak = rng.bounded(2) == 0;
            const QString fixedBreak = breaks[rng.bounded(3)];
            for (int l = 0; l < lines; ++l) {
                const int n = rng.bounded(0, 8);
                for (int w = 0; w < n; ++w)
                    text += words[rng.bounded(words.size())] + seps[rng.bounded(seps.size())];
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
            unsigned flags = (ignoreCase ? SearchFlag::IgnoreCase : 0u) | (wholeWord ? SearchFlag::WholeWordOnly : 0u);

            Document doc;
            QVERIFY(doc.load(path));
            Buffer &b = *doc.buffer();
            TextSearch search;
            QVERIFY(search.setup(p.text, flags | (p.regExp ? unsigned(SearchFlag::RegExp) : 0u),
                                 p.regExp ? SearchAlgorithm::RegExp : SearchAlgorithm::Tessolin));
            QString expected;
            int expectedCount = 0;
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
            QVERIFY2(got == expected, qPrintable(what + QStringLiteral("\ngot:\n") + got
                                                  + QStringLiteral("\nexpected:\n") + expected));
            QCOMPARE(count, expectedCount);
        }
    }
};

QTEST_GUILESS_MAIN(TestGrepEngine)
#include "test_GrepEngine.moc"
