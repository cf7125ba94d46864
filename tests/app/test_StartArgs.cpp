/*
 * Data-driven QtTest cases for StartArgs: each "_data" slot fills a table of rows and the slot of
 * the same name fetches its columns and compares the real result against them. forHandOver and
 * forWindow turn argument bytes plus a current folder into items, toMessage and fromMessage carry
 * items through one byte message, and apply walks items calling back for each file. Most rows
 * resolve relative names against "/work", so "a.txt" is expected as "/work/a.txt".
 */
#include "StartArgs.h"

#include <QtTest>

namespace {
// Arguments as the system gives them, from text.
QList<QByteArray> bytesOf(const QStringList &args)
{
    // Every argument is encoded as UTF-8, so rows built this way only hold valid text; bytes that
    // are no text are given as raw QList<QByteArray> rows in bytesOfTheCommandLine instead.
    QList<QByteArray> bytes;
    for (const QString &arg : args)
        bytes << arg.toUtf8();
    return bytes;
}
} // namespace

// The command-line convention: what a second start hands over, what a window opens, and how "-line=" is applied.
class TestStartArgs : public QObject
{
    Q_OBJECT

private slots:
    void forHandOver_data();
    void forHandOver();
    void forWindow_data();
    void forWindow();
    void messageRoundTrip_data();
    void messageRoundTrip();
    void bytesOfTheCommandLine_data();
    void bytesOfTheCommandLine();
    void fromMessage_data();
    void fromMessage();
    void apply_data();
    void apply();
};

// A hand-over keeps every option as typed, including case and unknown ones such as "-x", but
// resolves and cleans each name, decodes file URLs and drops other URLs and empty arguments.
void TestStartArgs::forHandOver_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("options as typed") << QStringList{"-LINE=12", "a.txt", "-x"}
                                      << QStringList{"-LINE=12", "/work/a.txt", "-x"};
    QTest::newRow("dot-dot removed") << QStringList{"sub/../b.txt"} << QStringList{"/work/b.txt"};
    QTest::newRow("absolute cleaned") << QStringList{"/data/./x//y.txt"} << QStringList{"/data/x/y.txt"};
    // Percent escapes in a file URL are decoded: "a%20b.txt" arrives as "a b.txt".
    QTest::newRow("file URL") << QStringList{"file:///tmp/a%20b.txt"} << QStringList{"/tmp/a b.txt"};
    QTest::newRow("other URL skipped") << QStringList{"https://example.org/a.txt", "c.txt"}
                                       << QStringList{"/work/c.txt"};
    QTest::newRow("empty skipped") << QStringList{"", "d.txt"} << QStringList{"/work/d.txt"};
    // "e:f.txt" has no "//" after the colon, and the expected row shows it is taken as a relative
    // name rather than a URL scheme.
    QTest::newRow("colon in a name") << QStringList{"e:f.txt"} << QStringList{"/work/e:f.txt"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void TestStartArgs::forHandOver()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    QCOMPARE(StartArgs::forHandOver(bytesOf(args), "/work"), expected);
}

void TestStartArgs::forWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");
    // Unlike forHandOver, forWindow keeps only "-line=" options, matched without regard to case,
    // and drops all others.
    QTest::newRow("other options dropped") << QStringList{"-x", "a.txt"} << QStringList{"/work/a.txt"};
    QTest::newRow("line kept in any case") << QStringList{"-Line=5", "a.txt", "-line=9"}
                                           << QStringList{"-Line=5", "/work/a.txt", "-line=9"};
    QTest::newRow("relative") << QStringList{"sub/../b.txt"} << QStringList{"/work/b.txt"};
}

void TestStartArgs::forWindow()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    QCOMPARE(StartArgs::forWindow(bytesOf(args), "/work"), expected);
}

void TestStartArgs::messageRoundTrip_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("message");
    // The escaped form starts with a NUL byte and separates items by TAB, so an empty list gives a
    // message of the NUL alone.
    QTest::newRow("plain") << QStringList{"-line=3", "/a/ü b.txt", "/c/日本.txt"}
                           << QStringLiteral("\0-line=3\t/a/ü b.txt\t/c/日本.txt");
    // Every character a file name may hold comes through; a TAB in a name is no separator.
    QTest::newRow("tab, line break, quotes") << QStringList{"/a/x\ty.txt", "/b/line\nbreak", "/c/it's \"q\" 2.c"}
                                             << QStringLiteral("\0/a/x\\ty.txt\t/b/line\nbreak\t/c/it's \"q\" 2.c");
    // A backslash is doubled, which keeps it apart from the backslash escapes: "back\slash" is
    // written "back\\slash".
    QTest::newRow("backslashes") << QStringList{"/d/back\\slash\\t", "/e/\\x41"}
                                 << QStringLiteral("\0/d/back\\\\slash\\\\t\t/e/\\\\x41");
    // A name that is not UTF-8 text keeps its bytes.
    QTest::newRow("not UTF-8") << QStringList{"-line=2", StartArgs::unopenableItem("/f/bad\xff\xc3name.txt"), "/g"}
                               << QStringLiteral("\0-line=2\t/f/bad\\xff\\xc3name.txt\t/g");
    // Nor does one that holds a NUL: it is written as an escape.
    QTest::newRow("NUL") << QStringList{StartArgs::unopenableItem(QByteArray("/h/new\0junk", 11))}
                         << QStringLiteral("\0/h/new\\x00junk");
    // The leading NUL is present even with no items, so the message is never empty.
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("\0");
}

void TestStartArgs::messageRoundTrip()
{
    QFETCH(QStringList, items);
    QFETCH(QString, message);
    // The message is turned into UTF-8 bytes before decoding, as it would travel over the socket,
    // and both directions must hold for each row.
    QCOMPARE(StartArgs::toMessage(items), message);
    QCOMPARE(StartArgs::fromMessage(message.toUtf8()), items);
}

void TestStartArgs::fromMessage_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("expected");
    // Without a leading NUL the message is read in the older form; either way the decoder checks
    // items again, dropping empty parts, relative names and URLs and cleaning paths.
    QTest::newRow("empty parts dropped") << QByteArray("/a.txt\t\t/b.txt\t") << QStringList{"/a.txt", "/b.txt"};
    QTest::newRow("relative dropped") << QByteArray("rel.txt\t/abs.txt") << QStringList{"/abs.txt"};
    QTest::newRow("URL dropped") << QByteArray("http://x/y\tfile:///z") << QStringList{};
    QTest::newRow("cleaned") << QByteArray("/c/../d/./e") << QStringList{"/d/e"};
    QTest::newRow("options kept") << QByteArray("-x\t-LINE=2\t/f") << QStringList{"-x", "-LINE=2", "/f"};
    // No bytes at all decode to no items rather than one empty item.
    QTest::newRow("empty message") << QByteArray() << QStringList{};
    // The older form has no escapes: a backslash is part of the name.
    QTest::newRow("older form, backslash") << QByteArray("/a\\tb\t/c\\x41") << QStringList{"/a\\tb", "/c\\x41"};
    // Escaped: what a sender made of its arguments is checked again.
    QTest::newRow("escaped, relative and empty dropped") << QByteArrayLiteral("\0rel\t\t/abs/../x\t-x")
                                                         << QStringList{"/x", "-x"};
    // An escape the decoder does not know ("\q") or one cut short ("\x4" has one hex digit) stays
    // in the name literally.
    QTest::newRow("escaped, unknown escape stands") << QByteArrayLiteral("\0/a\\qb\\x4") << QStringList{"/a\\qb\\x4"};
    // Escaped bytes that together form valid UTF-8 become an ordinary name, the same one the raw
    // bytes give in the next row.
    QTest::newRow("escaped, bytes that are UTF-8") << QByteArrayLiteral("\0/\\xc3\\xbc.txt") << QStringList{"/ü.txt"};
    QTest::newRow("escaped form, raw UTF-8") << QByteArrayLiteral("\0/\xc3\xbc.txt") << QStringList{"/ü.txt"};
    // Names that no file can have come as items that cannot be opened, whichever form holds them, raw or escaped:
    // never as the name their bytes would decode to.
    const QByteArray nul("/a/new\0junk", 11);
    QTest::newRow("escaped NUL") << QByteArrayLiteral("\0/a/new\\x00junk") << QStringList{StartArgs::unopenableItem(nul)};
    QTest::newRow("raw NUL") << QByteArray(1, '\0') + nul << QStringList{StartArgs::unopenableItem(nul)};
    QTest::newRow("older form, raw NUL") << nul << QStringList{StartArgs::unopenableItem(nul)};
    // The byte 0xC3 is followed by "(" where UTF-8 needs a continuation byte, so these bytes are
    // no text.
    const QByteArray noText("/a/rawesc\xc3\x28.txt");
    QTest::newRow("escaped, no UTF-8") << QByteArrayLiteral("\0/a/rawesc\\xc3(.txt")
                                       << QStringList{StartArgs::unopenableItem(noText)};
    QTest::newRow("raw, no UTF-8") << QByteArray(1, '\0') + noText + "\t-x"
                                   << QStringList{StartArgs::unopenableItem(noText), "-x"};
    QTest::newRow("older form, raw, no UTF-8") << "-line=2\t" + noText
                                               << QStringList{"-line=2", StartArgs::unopenableItem(noText)};
    // The system takes 4095 bytes in all and 255 in one name.
    const QByteArray longestName = "/a/" + QByteArray(255, 'n');
    // 16 parts of "/" plus 254 bytes make 4080 bytes, and "/" plus 14 more make 4095, the longest
    // whole path the rows accept; longestName has a last part of exactly 255 bytes.
    const QByteArray longestPath = ('/' + QByteArray(254, 'p')).repeated(16) + '/' + QByteArray(14, 'q');
    for (const QByteArray &fits : {longestName, longestPath})
        QTest::addRow("fits, %d bytes", int(fits.size())) << fits << QStringList{QString::fromLatin1(fits)};
    // One byte more than either limit turns the name into an unopenable item holding its bytes.
    for (const QByteArray &tooLong : {longestName + 'n', longestPath + 'q'}) {
        QTest::addRow("too long, %d bytes", int(tooLong.size()))
            << tooLong << QStringList{StartArgs::unopenableItem(tooLong)};
    }
}

// Arguments and the current folder as the system gives their bytes: a name that is no UTF-8 text (or lies in a
// folder that is not) becomes an item of its own, made absolute, and is passed to refuse by apply.
void TestStartArgs::bytesOfTheCommandLine_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("currentDir");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("text") << QList<QByteArray>{"-line=4", "a\tb.txt"} << QByteArray("/w")
                          << QStringList{"-line=4", "/w/a\tb.txt"};
    // The name is still cleaned and made absolute before it becomes unopenable: "sub/.." is gone
    // from the expected bytes.
    QTest::newRow("name not UTF-8") << QList<QByteArray>{"sub/../bad\xffname.txt"} << QByteArray("/w")
                                    << QStringList{StartArgs::unopenableItem("/w/bad\xffname.txt")};
    // Only a relative name takes the folder's bytes and fails with it; "/abs.txt" stays an
    // ordinary item.
    QTest::newRow("folder not UTF-8") << QList<QByteArray>{"a.txt", "/abs.txt"} << QByteArray("/w\xfe")
                                      << QStringList{StartArgs::unopenableItem("/w\xfe/a.txt"), "/abs.txt"};
    QTest::newRow("overlong is no UTF-8") << QList<QByteArray>{"/\xc0\xaf"} << QByteArray("/w")
                                          << QStringList{StartArgs::unopenableItem("/\xc0\xaf")};
}

void TestStartArgs::bytesOfTheCommandLine()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, currentDir);
    QFETCH(QStringList, items);
    // These rows hold only "-line=" options and names, so forHandOver and forWindow must agree,
    // and the message must carry unopenable items through unchanged.
    QCOMPARE(StartArgs::forHandOver(args, currentDir), items);
    QCOMPARE(StartArgs::forWindow(args, currentDir), items);
    QCOMPARE(StartArgs::fromMessage(StartArgs::toMessage(items).toUtf8()), items);

    // Starting at 7 shows the pending line is used up by the first name even when that name is
    // refused.
    int pending = 7;
    QStringList opened;
    QList<QByteArray> refused;
    StartArgs::apply(
        items, pending, [&](const QString &path) { opened << path; },
        [&](const QByteArray &path) { refused << path; });
    QStringList expectedOpened;
    QList<QByteArray> expectedRefused;
    // The expected split is derived from the items themselves: isUnopenable also yields the raw
    // bytes refuse should get, and options reach neither callback.
    for (const QString &item : std::as_const(items)) {
        QByteArray bytes;
        if (StartArgs::isUnopenable(item, &bytes))
            expectedRefused << bytes;
        else if (!item.startsWith(u'-'))
            expectedOpened << item;
    }
    QCOMPARE(opened, expectedOpened);
    QCOMPARE(refused, expectedRefused);
    // The pending line was for the first name, whether it opened or not.
    QCOMPARE(pending, 0);
}

void TestStartArgs::fromMessage()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, expected);
    QCOMPARE(StartArgs::fromMessage(message), expected);
}

void TestStartArgs::apply_data()
{
    QTest::addColumn<int>("pendingBefore");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("opened"); // "path:line" as each file is opened
    QTest::addColumn<int>("pendingAfter");
    // The "-line=" rows show matching without regard to case, a value of 0 for anything that is
    // not a number that fits, the last of several winning, and the line applying only to the next
    // file.
    QTest::newRow("upper case") << 0 << QStringList{"-LINE=12", "/a"} << QStringList{"/a:12"} << 0;
    QTest::newRow("not a number") << 0 << QStringList{"-line=abc", "/a"} << QStringList{"/a:0"} << 0;
    QTest::newRow("next file only") << 0 << QStringList{"-line=5", "/a", "/b"} << QStringList{"/a:5", "/b:0"} << 0;
    // A "-line=" after the last file is left in pending for a later call rather than being lost.
    QTest::newRow("trailing stays pending") << 0 << QStringList{"/a", "-line=9"} << QStringList{"/a:0"} << 9;
    QTest::newRow("last of several") << 0 << QStringList{"-line=1", "-line=7", "/a"} << QStringList{"/a:7"} << 0;
    QTest::newRow("other option ignored") << 0 << QStringList{"-x", "/a"} << QStringList{"/a:0"} << 0;
    QTest::newRow("pending from before") << 4 << QStringList{"/a", "/b"} << QStringList{"/a:4", "/b:0"} << 0;
    // Empty items are skipped without using up the pending line.
    QTest::newRow("empty items skipped") << 3 << QStringList{"", "/a"} << QStringList{"/a:3"} << 0;
    QTest::newRow("overflow is no number") << 0 << QStringList{"-line=99999999999", "/a"} << QStringList{"/a:0"}
                                           << 0;
}

void TestStartArgs::apply()
{
    QFETCH(int, pendingBefore);
    QFETCH(QStringList, items);
    QFETCH(QStringList, opened);
    QFETCH(int, pendingAfter);
    int pending = pendingBefore;
    QStringList seen;
    StartArgs::apply(items, pending,
                     [&](const QString &path) { seen << path + QLatin1Char(':') + QString::number(pending); });
    QCOMPARE(seen, opened);
    QCOMPARE(pending, pendingAfter);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since StartArgs needs no window.
QTEST_GUILESS_MAIN(TestStartArgs)
#include "test_StartArgs.moc"
