/*
 * Checks the word-completion list builder against a literal model of its rules, and checks how
 * include names are found and how include files are read. fillWithGap builds each Buffer from a
 * text with an edit made at a chosen offset, and reference spells out the ordering rules.
 * matchesTheListRules runs both on random texts, prefixes, places, include texts, seed lists and
 * reaches, and compares the resulting list and row. The remaining tests pin down nearest-first
 * ordering, an empty prefix, which include lines are read, and when IncludeFileCache reads,
 * rereads or refuses a file.
 */
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "Buffer.h"
#include "CompletionCandidates.h"
#include "IncludeFileCache.h"
#include "WordCandidates.h"

namespace {

// Inserts text with one extra '#' at split and then deletes that character, so the buffer ends
// holding exactly text but with its last edit at offset split; the tests vary split from 0 to the
// text length.
void fillWithGap(Buffer &buffer, const QString &text, qsizetype split)
{
    buffer.basicInsertText(0, text.left(split) + QStringLiteral("#") + text.mid(split));
    buffer.basicDeleteText(split, 1);
}

bool isWord(QChar c)
{
    // Uses the same word-character rule as the code under test, applied to one UTF-16 unit, so the
    // model and the collector split words alike.
    return isCmplWordChar(c.unicode());
}

// Occurrences of prefix that no word character precedes, each extended to a whole word; the search goes on
// after the word, or one unit on when an occurrence does not count.
template <class F>
void eachWord(const QString &text, const QString &prefix, F &&f, qsizetype from = 0)
{
    qsizetype p = from;
    while ((p = text.indexOf(prefix, p)) >= 0) {
        // An occurrence inside a word, such as "a" in "ba", does not count; stepping on by one
        // unit still finds overlapping occurrences.
        if (p > 0 && isWord(text.at(p - 1))) {
            ++p;
            continue;
        }
        // Extends past the prefix while word characters follow: text "abc d" with prefix "ab"
        // gives p 0, e 3 and the word "abc".
        qsizetype e = p + prefix.size();
        while (e < text.size() && isWord(text.at(e)))
            ++e;
        f(int(p), text.mid(p, e - p));
        // Resuming after the word means a later match inside it is not reported: in "aab" with
        // prefix "a", only "aab" at 0 is found.
        p = e;
    }
}

// The list rules spelt out literally: remove and append, count, and the list of words after the place.
// A reach of 0 or more keeps only the occurrences that begin within reach of start.
int reference(const QString &text, QStringList &list, const QString &prefix, int start, const QStringList &includes,
              int reach = -1)
{
    // An empty prefix leaves the list untouched and gives row 0, which emptyPrefixGivesNothing
    // also expects of the collector.
    if (prefix.isEmpty())
        return 0;
    // Words from the include texts go to the end in order of occurrence; removeAll before append
    // keeps one copy, so a word seen again moves later.
    for (const QString &inc : includes) {
        eachWord(inc, prefix, [&](int, const QString &w) {
            list.removeAll(w);
            list.append(w);
        });
    }
    // n starts at the list size after the includes, and each new word before the place adds one; a
    // word already listed only moves and adds nothing.
    int n = int(list.size());
    QStringList after;
    eachWord(text, prefix, [&](int h, const QString &w) {
        // With a reach, occurrences starting at start + reach or later are dropped, and the search
        // begins at start - reach, clamped to 0.
        if (reach >= 0 && h >= start + reach)
            return;
        // Before the place, the latest occurrence of a word ends up last, so the nearest earlier
        // word comes last among the words before.
        if (h < start) {
            if (list.contains(w)) {
                list.removeAll(w);
                list.append(w);
            } else {
                list.append(w);
                ++n;
            }
        } else if (h > start) {
            // The occurrence exactly at start is the word being typed and falls in neither branch;
            // after the place, only a word's first occurrence counts.
            if (after.contains(w))
                return;
            const qsizetype i = list.indexOf(w);
            if (i >= 0) {
                // list.size() - i is how far the listed word sits from the end, and after.size()
                // is how many after-words precede it, so the word moves only when it is nearer
                // after than before. In "fox f fa fb fc fox" with start 4, "fox" is 1 from the end
                // but 3 after-words precede it, so it stays before.
                if (after.size() >= list.size() - i)
                    return;
                // Removing does not lower n; in nearestFirst, n is 3 after "bob" leaves [baz,
                // bar], so the row is 2, which is "bat".
                list.removeAt(i);
            }
            after.append(w);
        }
    }, reach >= 0 ? std::max(0, start - reach) : 0);
    // After-words follow in order of first occurrence, nearest first.
    list.append(after);
    // The row is n - 1, or 0 when nothing was counted. For example, "ab ac ad" with prefix "a" and
    // start 3 gives [ab, ad] and row 0.
    return n > 0 ? n - 1 : 0;
}

QString randomText(QRandomGenerator &rng, int words)
{
    // The vocabulary mixes words that are prefixes of one another with words holding digits,
    // underscores, hyphens and non-ASCII characters, so word boundaries and prefix tests meet many
    // cases.
    static const QStringList vocabulary = {
        QStringLiteral("a"),     QStringLiteral("ab"),   QStringLiteral("abc"),   QStringLiteral("abd"),
        QStringLiteral("b"),     QStringLiteral("ba"),   QStringLiteral("x_y"),   QStringLiteral("_a"),
        QStringLiteral("\u00e9a"), QStringLiteral("a\u00e9"), QStringLiteral("a\u65e5"), QStringLiteral("ab1"),
        QStringLiteral("1ab"),   QStringLiteral("aab"),  QStringLiteral("a-b"),   QStringLiteral("ab-c")};
    // The empty separator runs words together, so a word in the text need not end where a
    // vocabulary entry does.
    static const QStringList separators = {QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("."),
                                           QStringLiteral("("), QStringLiteral(""),   QStringLiteral("-"),
                                           QStringLiteral("\u3000")};
    QString text;
    for (int i = 0; i < words; ++i)
        text += vocabulary.at(rng.bounded(int(vocabulary.size()))) + separators.at(rng.bounded(int(separators.size())));
    return text;
}

} // namespace

class TestWordCandidates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesTheListRules()
    {
        // A fixed seed makes every run draw the same 600 rounds.
        QRandomGenerator rng(20240611);
        static const QStringList prefixes = {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("b"),
                                             QStringLiteral("x"), QStringLiteral("a-"), QStringLiteral("\u00e9"),
                                             QStringLiteral("_")};
        for (int round = 0; round < 600; ++round) {
            const QString text = randomText(rng, rng.bounded(1, 60));
            const QString prefix = prefixes.at(rng.bounded(int(prefixes.size())));
            QStringList includes;
            for (int k = rng.bounded(3); k > 0; --k)
                includes.append(randomText(rng, rng.bounded(1, 10)));
            // Mostly a place where the prefix begins, sometimes anywhere.
            QList<int> hits;
            eachWord(text, prefix, [&hits](int h, const QString &) { hits.append(h); });
            // When the prefix occurs, three rounds in four place start on one of its occurrences;
            // otherwise start is any offset from 0 to the text length.
            const int start = !hits.isEmpty() && rng.bounded(4) != 0 ? hits.at(rng.bounded(int(hits.size())))
                                                                     : rng.bounded(int(text.size()) + 1);
            QStringList seed;
            // One round in five starts from a non-empty list, to cover entries that were already
            // there.
            if (rng.bounded(5) == 0)
                seed << QStringLiteral("abc") << QStringLiteral("zz");
            Buffer b;
            fillWithGap(b, text, rng.bounded(int(text.size()) + 1));
            // One round in three uses a reach from 0 to 39; the rest use -1, meaning no limit.
            const int reach = rng.bounded(3) == 0 ? rng.bounded(40) : -1;
            QStringList expected = seed;
            // Model and collector start from equal copies of the seed, so the whole resulting
            // lists can be compared.
            const int expectedRow = reference(text, expected, prefix, start, includes, reach);
            QStringList actual = seed;
            const int row = collectWordCandidates(b, actual, prefix, start, includes, reach);
            // The inputs are logged before QCOMPARE fails, because a random round is otherwise
            // hard to rebuild.
            if (actual != expected || row != expectedRow) {
                qWarning() << "round" << round << "text" << text << "prefix" << prefix << "start" << start
                           << "includes" << includes << "reach" << reach;
                QCOMPARE(actual, expected);
                QCOMPARE(row, expectedRow);
            }
        }
    }

    void nearestFirst()
    {
        // Before the place by last occurrence, nearest last; after it by first occurrence, nearest first.
        const QString text = QStringLiteral("bob bar baz bar be| bat bob bin bat");
        Buffer b;
        fillWithGap(b, text, 7);
        const int start = int(text.indexOf(QLatin1String("be|")));
        QStringList list;
        const int row = collectWordCandidates(b, list, QStringLiteral("b"), start);
        QCOMPARE(list, QStringList({QStringLiteral("baz"), QStringLiteral("bar"), QStringLiteral("bat"),
                                    QStringLiteral("bob"), QStringLiteral("bin")}));
        // "bob" is nearer after the place than before it, so it moved there and the row moved with it.
        QCOMPARE(list.at(row), QStringLiteral("bat"));
        // A word just before and far after stays with the words before.
        Buffer c;
        fillWithGap(c, QStringLiteral("fox f fa fb fc fox"), 3);
        list.clear();
        // Start 4 is the lone "f", which is the word being typed and so is left out.
        collectWordCandidates(c, list, QStringLiteral("f"), 4);
        QCOMPARE(list, QStringList({QStringLiteral("fox"), QStringLiteral("fa"), QStringLiteral("fb"),
                                    QStringLiteral("fc")}));
    }

    void emptyPrefixGivesNothing()
    {
        Buffer b;
        fillWithGap(b, QStringLiteral("alpha beta"), 3);
        QStringList list;
        QCOMPARE(collectWordCandidates(b, list, QString(), 0), 0);
        QVERIFY(list.isEmpty());
    }

    void includedNamesFromTheFirstLines()
    {
        // Only quoted includes count, with or without a space after '#' and with a trailing
        // comment; the angle-bracket include and the quoted #define are left out.
        QString text = QStringLiteral("#include \"a.h\"\n# include \"sub/b.h\" // x\n#include <c>\n#define \"d.h\"\n");
        for (int i = 0; i < 96; ++i)
            text += QStringLiteral("x\n");
        text += QStringLiteral("#include \"late.h\"\n");
        Buffer b;
        // The edit offset 20 lies inside the second include line.
        fillWithGap(b, text, 20);
        QCOMPARE(includedFileNames(b), QStringList({QStringLiteral("a.h"), QStringLiteral("sub/b.h")}));
    }

    // Include files: only regular files below the limit are read, without a message, and only once while
    // they stay as they are.
    void includeFilesAreReadSafely()
    {
        QTemporaryDir dir;
        IncludeFileCache &cache = IncludeFileCache::instance();
        // The cache is one shared instance, so it is cleared before reads are counted.
        cache.clear();
        const QString path = dir.filePath(QStringLiteral("a.h"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("int alpha;\n");
        f.close();
        bool ok = false;
        // Reads are compared against this baseline rather than against zero.
        const int reads = cache.readCount();
        QCOMPARE(cache.text(path, &ok), QStringLiteral("int alpha;\n"));
        QVERIFY(ok);
        QCOMPARE(cache.text(path, &ok), QStringLiteral("int alpha;\n"));
        // The second request is answered without reading, so only one read is counted.
        QCOMPARE(cache.readCount(), reads + 1);
        // A change of time and size is read again.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("int beta;\n");
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The modification time is moved a minute ahead so that it differs even when both writes
        // fall within the same second; the size also changes, from 11 to 10 bytes.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(cache.text(path, &ok), QStringLiteral("int beta;\n"));
        QCOMPARE(cache.readCount(), reads + 2);

        // UTF-16 with a byte-order mark is decoded.
        const QString wide = dir.filePath(QStringLiteral("w.h"));
        QFile w(wide);
        QVERIFY(w.open(QIODevice::WriteOnly));
        // A little-endian byte-order mark, followed by the string's UTF-16 units in the host's
        // byte order.
        w.write("\xff\xfe", 2);
        const QString t = QStringLiteral("wide_word");
        w.write(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        w.close();
        QCOMPARE(cache.text(wide, &ok), t);

        // A folder, a pipe, a device and a file at the limit are never read; the pipe would block.
        const int before = cache.readCount();
        QCOMPARE(cache.text(dir.path(), &ok), QString());
        QVERIFY(!ok);
        const QString fifo = dir.filePath(QStringLiteral("pipe.h"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(cache.text(fifo, &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(cache.text(QStringLiteral("/dev/zero"), &ok), QString());
        QVERIFY(!ok);
        const QString big = dir.filePath(QStringLiteral("big.h"));
        QFile g(big);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // A file of exactly MaxSize bytes is refused, so the limit is exclusive.
        QVERIFY(g.resize(IncludeFileCache::MaxSize));
        g.close();
        QCOMPARE(cache.text(big, &ok), QString());
        QVERIFY(!ok);
        // A missing file gives an empty text as well.
        QCOMPARE(cache.text(dir.filePath(QStringLiteral("missing.h")), &ok), QString());
        QCOMPARE(cache.readCount(), before);
    }
};

QTEST_GUILESS_MAIN(TestWordCandidates)
#include "test_WordCandidates.moc"
