/*
 * Loads and saves real files in a temporary directory and checks Document against independent
 * references. Load results are compared with one whole QTextCodec pass over the same bytes and
 * with a Buffer filled by one insertion. Chunked reading, with characters, line ends and bad bytes
 * cut by LoadChunkSize borders, must therefore give the same text, line starts and bad-byte count.
 * Other tests cover codec and byte-order-mark detection, progress signals, line ends on save,
 * failing saves, unencodable characters, non-regular files and over-long text. ScriptedPrompter
 * records each message and gives the answer a test sets for questions.
 */
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <random>

#include <sys/stat.h>

#include "Buffer.h"
#include "Document.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"

namespace {
// The lines of this text let detection settle on a Japanese codec or UTF-8 when no codec is named.
const QString Japanese = QStringLiteral("日本語のテキストです。かな、カナ、漢字。");

QByteArray encode(const QString &text, const char *codecName)
{
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    // IgnoreHeader keeps fromUnicode from writing a byte-order mark, so tests add a mark only
    // through bomOf.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->fromUnicode(text.constData(), int(text.size()), &state);
}

// Gives the byte-order mark of UTF-8 and the two UTF-16 orders, and an empty array for every other
// codec, which has no mark here.
QByteArray bomOf(const char *codecName)
{
    const QByteArray name(codecName);
    if (name == "UTF-8")
        return QByteArray("\xEF\xBB\xBF");
    if (name == "UTF-16LE")
        return QByteArray("\xFF\xFE");
    if (name == "UTF-16BE")
        return QByteArray("\xFE\xFF");
    return QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) { return TestFiles::write(path, bytes); }
QByteArray readFile(const QString &path) { return TestFiles::read(path); }

// A text whose encoded form puts splitChar across the first 1 MiB border of the load
// (counted after the mark), with Japanese lines first so that detection sees them.
QString borderText(const char *codecName, const QString &nl, const QString &splitChar, int splitAt)
{
    QString text;
    for (int i = 0; i < 20; ++i)
        text += Japanese + QString::number(i) + nl;
    const QString filler = QStringLiteral("int value = compute(alpha, beta); // filler line");
    const qsizetype target = Document::LoadChunkSize - splitAt;
    const qsizetype lineBytes = encode(filler + nl, codecName).size();
    // Filler lines stop between 64 bytes and 64 bytes plus one line short of target, since the
    // division rounds down, so the gap left is small enough to fill exactly with 'x'.
    text += (filler + nl).repeated((target - 64 - encode(text, codecName).size()) / lineBytes);
    const qsizetype have = encode(text, codecName).size();
    // An 'x' is 1 byte in the 8-bit codecs and 2 in UTF-16, so the gap divided by this gives the
    // count of 'x' needed.
    const qsizetype unit = encode(QStringLiteral("x"), codecName).size();
    text += QString((target - have) / unit, u'x');
    // If a multibyte codec's gap does not divide evenly, the split character would not sit where
    // the row says, so the test stops outright.
    if (encode(text, codecName).size() != target)
        qFatal("border text of %s misses the chunk border", codecName);
    // splitChar starts at LoadChunkSize - splitAt, so splitAt of its bytes fall before the border;
    // a 4-byte UTF-16 emoji with splitAt 2 is cut 2 | 2.
    text += splitChar + nl + Japanese + nl + QStringLiteral("last line without break");
    return text;
}

// What one whole pass of the toolkit's decoder makes of bytes, and how many bytes it finds bad.
QString referenceUtf8(const QByteArray &bytes, qint64 &invalid)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // invalidChars counts the bytes the decoder replaced along the way.
    invalid = state.invalidChars;
    // A sequence left incomplete at the end stays pending in the state. It is counted here as one
    // replacement and one bad byte, as the loader does for a cut final character.
    if (state.remainingChars > 0) {
        text += QChar(0xFFFD);
        ++invalid;
    }
    return text;
}

// Pieces that a UTF-8 text and its faults are made of.
const char *const Utf8Pieces[] = {
    "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF",
    "\xEF\xB7\x90", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xC2\x80",
    // bad: lone continuation, cut sequences, overlong, surrogate, beyond U+10FFFF, never-lead bytes
    "\x80", "\xBF", "\xC3", "\xE3\x81", "\xF0\x9F\x98", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF",
    "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8", "\xFE", "\xFF",
};

// Text and line starts as an edit that inserts the whole text at once leaves them.
void compareWithOneInsert(const Document &doc, const QString &expected)
{
    Buffer ref;
    QVERIFY(ref.basicInsertText(0, expected));
    QCOMPARE(doc.size(), int64_t(expected.size()));
    QVERIFY(doc.text(0, doc.size()) == expected);
    const Buffer &got = *doc.buffer();
    QCOMPARE(got.lineCount(), ref.lineCount());
    // The bound is <= because the table holds lineCount + 1 starts, the last one included.
    for (int i = 0; i <= ref.lineCount(); ++i) {
        if (got.lineStartPosition(i) != ref.lineStartPosition(i))
            QFAIL(qPrintable(QStringLiteral("line %1 starts at %2, not %3")
                                 .arg(i)
                                 .arg(got.lineStartPosition(i))
                                 .arg(ref.lineStartPosition(i))));
    }
}

int invalidInWarning(const QStringList &texts)
{
    if (texts.isEmpty())
        return 0;
    // Only the first message is read; a message without a count gives -1, so it never matches a
    // real count.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" holds (\\d+) byte")).match(texts.first());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}

class TestDocumentLoadSave : public QObject
{
    Q_OBJECT

private:
    // Every file a test writes lives here and is removed with the directory.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void roundTrip_data()
    {
        // The codec column is what detection must choose, since roundTrip loads without naming a
        // codec.
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QString>("nl");
        // 0 for CR LF, 1 for LF and 2 for CR, as the rows pair them with nl.
        QTest::addColumn<int>("newLineCode");
        QTest::addColumn<QString>("splitChar");
        QTest::addColumn<int>("splitAt"); // bytes of splitChar before the border
        const QString emoji = QStringLiteral("\U0001F600");
        const QString a = QStringLiteral("あ");
        const QString kanji = QStringLiteral("漢");
        QTest::newRow("utf-8 crlf") << QByteArray("UTF-8") << false << "\r\n" << 0 << a << 1;
        QTest::newRow("utf-8 lf") << QByteArray("UTF-8") << false << "\n" << 1 << a << 2;
        QTest::newRow("utf-8 cr") << QByteArray("UTF-8") << false << "\r" << 2 << emoji << 3;
        QTest::newRow("utf-8 bom crlf") << QByteArray("UTF-8") << true << "\r\n" << 0 << emoji << 1;
        QTest::newRow("utf-16le bom lf") << QByteArray("UTF-16LE") << true << "\n" << 1 << emoji << 2;
        QTest::newRow("utf-16be bom crlf") << QByteArray("UTF-16BE") << true << "\r\n" << 0 << emoji << 2;
        QTest::newRow("shift_jis crlf") << QByteArray("Shift_JIS") << false << "\r\n" << 0 << kanji << 1;
        QTest::newRow("shift_jis cr") << QByteArray("Shift_JIS") << false << "\r" << 2 << a << 1;
        QTest::newRow("euc-jp lf") << QByteArray("EUC-JP") << false << "\n" << 1 << kanji << 1;
    }

    // Load, save unedited (same bytes), edit, save, reload.
    void roundTrip()
    {
        QFETCH(QByteArray, codec);
        QFETCH(bool, bom);
        QFETCH(QString, nl);
        QFETCH(int, newLineCode);
        QFETCH(QString, splitChar);
        QFETCH(int, splitAt);
        ScriptedPrompter prompter;
        const QString text = borderText(codec.constData(), nl, splitChar, splitAt);
        const QByteArray mark = bom ? bomOf(codec.constData()) : QByteArray();
        const QByteArray bytes = mark + encode(text, codec.constData());
        const QString file = path(QStringLiteral("rt.txt"));
        QVERIFY(writeFile(file, bytes));

        Document doc;
        // No codec is named, so codec, mark and line end all come from detection.
        QVERIFY(doc.load(file));
        QCOMPARE(doc.codecName(), codec);
        // The remembered mark length is the mark's byte count, or 0 for rows without one.
        QCOMPARE(doc.bomLength(), mark.size());
        QCOMPARE(int(doc.newLineCode()), newLineCode);
        QCOMPARE(doc.size(), int64_t(text.size()));
        QVERIFY(doc.text(0, doc.size()) == text);
        QVERIFY(!doc.isModified());
        QCOMPARE(doc.fullPath(), QFileInfo(file).absoluteFilePath());
        QCOMPARE(doc.fileName(), QStringLiteral("rt.txt"));

        QVERIFY(doc.save());
        // An unedited save writes back exactly the loaded bytes, mark and line ends included.
        QVERIFY(readFile(file) == bytes);

        QString edited = text;
        const QString insert = QStringLiteral("編集") + nl;
        edited.insert(7, insert);
        // After the insert the text is N characters long and 3 are removed at N - 5; edited is
        // then N - 3 long, so edited.size() - 2 below is that same N - 5.
        edited.remove(edited.size() - 5, 3);
        QVERIFY(doc.insertText(7, insert));
        QVERIFY(doc.deleteText(int(edited.size()) - 2, 3));
        QVERIFY(doc.text(0, doc.size()) == edited);
        QVERIFY(doc.isModified());
        QVERIFY(doc.save());
        QVERIFY(!doc.isModified());
        // The mark is written again after an edit.
        QVERIFY(readFile(file) == mark + encode(edited, codec.constData()));

        Document again;
        QVERIFY(again.load(file));
        QVERIFY(again.text(0, again.size()) == edited);
        // No message came up anywhere in the round trip.
        QVERIFY(prompter.texts().isEmpty());
    }

    void mixedLineEndsKeepTheirOwn()
    {
        const QString text = QStringLiteral("a\r\nb\nc\rd\r\n");
        const QString file = path(QStringLiteral("mixed.txt"));
        QVERIFY(writeFile(file, text.toUtf8()));
        Document doc;
        QVERIFY(doc.load(file));
        // Four breaks of three kinds, CR LF, LF, CR and CR LF again, give 4 lines.
        QCOMPARE(doc.lineCount(), 4);
        // Choosing LF does not rewrite existing breaks: the save gives back the original bytes,
        // each line with its own break.
        doc.setNewLineCode(static_cast<NewLineCode>(1));
        doc.setModified(true);
        QVERIFY(doc.save());
        QCOMPARE(readFile(file), text.toUtf8());
    }

    void progress()
    {
        QString line = Japanese + QStringLiteral("\n");
        QByteArray bytes;
        while (bytes.size() < 3 * Document::LoadChunkSize)
            bytes += line.toUtf8();
        bytes.truncate(3 * Document::LoadChunkSize); // may cut a character: only the progress counts here
        const QString file = path(QStringLiteral("progress.txt"));
        QVERIFY(writeFile(file, bytes));
        ScriptedPrompter prompter;
        Document doc;
        QSignalSpy spy(&doc, &Document::fileLoading);
        QVERIFY(doc.load(file));
        QList<int> values;
        for (const auto &args : spy)
            values << args.at(0).toInt();
        // One signal at the start and one after each of the three full chunks, with the percentage
        // rounded down: one third gives 33.
        QCOMPARE(values, QList<int>({0, 33, 66, 100}));

        QVERIFY(writeFile(file, QByteArray()));
        spy.clear();
        // Loading an empty file replaces the earlier text and signals 100 once.
        QVERIFY(doc.load(file));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 100);
        QVERIFY(doc.isEmpty());
    }

    // Past 21 MiB the percentage would overflow 32 bits.
    void progressOfLargeFile()
    {
        // 680158 lines of 37 bytes make 25165846 bytes, just over 24 MiB, so 24 full chunks and a
        // short one give 26 signals with the first.
        const QByteArray bytes = QByteArray("abcdefghijklmnopqrstuvwxyz0123456789\n").repeated(24 * 1048576 / 37 + 1);
        const QString file = path(QStringLiteral("large.txt"));
        QVERIFY(writeFile(file, bytes));
        Document doc;
        QSignalSpy spy(&doc, &Document::fileLoading);
        QVERIFY(doc.load(file));
        int last = -1;
        for (const auto &args : spy) {
            const int v = args.at(0).toInt();
            QVERIFY2(v >= last && v <= 100, qPrintable(QString::number(v)));
            last = v;
        }
        QCOMPARE(spy.size(), 26);
        // 22 * 100 * 1048576 is 2306867200, past 2^31 - 1, so the expected value is worked out in
        // 64 bits; divided by 25165846 it gives 91.
        QCOMPARE(spy.at(22).at(0).toInt(), int(22LL * 100 * 1048576 / bytes.size()));
        QCOMPARE(doc.size(), int64_t(bytes.size()));
        // The 24 MiB file is removed at once rather than left for the directory's cleanup.
        QFile::remove(file);
    }

    void bomKeptAndDropped()
    {
        const QString file = path(QStringLiteral("bom.txt"));
        const QByteArray body = QStringLiteral("x\r\n").toUtf8() + Japanese.toUtf8();
        QVERIFY(writeFile(file, QByteArray("\xEF\xBB\xBF") + body));
        Document doc;
        QVERIFY(doc.load(file));
        // The mark is not part of the text: the first character is the 'x' after it.
        QCOMPARE(doc.charAt(0), u'x');
        doc.setModified(true);
        QVERIFY(doc.save());
        QCOMPARE(readFile(file), QByteArray("\xEF\xBB\xBF") + body);
        // Turning the mark off and on again changes only the first three bytes written.
        doc.setBom(false);
        QVERIFY(doc.save());
        QCOMPARE(readFile(file), body);
        doc.setBom(true);
        QVERIFY(doc.save());
        QCOMPARE(readFile(file), QByteArray("\xEF\xBB\xBF") + body);
    }

    // The mark skipped on a reload with a chosen codec is the one in the file.
    void reloadWithChosenCodec()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("reload.txt"));
        QVERIFY(writeFile(file, QByteArray("\xEF\xBB\xBF") + QByteArray("abc\n")));
        Document doc;
        QVERIFY(doc.load(file));
        QCOMPARE(doc.bomLength(), 3);

        QVERIFY(writeFile(file, QByteArray("\xFF\xFE") + encode(QStringLiteral("xyz\n"), "UTF-16LE")));
        // With the codec named, the file's own mark is still skipped and remembered: 2 bytes here,
        // with LF as the line end.
        QVERIFY(doc.load(file, "UTF-16LE"));
        QCOMPARE(doc.text(0, doc.size()), QStringLiteral("xyz\n"));
        QCOMPARE(doc.codecName(), QByteArray("UTF-16LE"));
        QCOMPARE(doc.bomLength(), 2);
        QCOMPARE(int(doc.newLineCode()), 1);

        // No mark in the file: nothing is skipped.
        QVERIFY(writeFile(file, encode(QStringLiteral("pq"), "UTF-16BE")));
        QVERIFY(doc.load(file, "UTF-16BE"));
        QCOMPARE(doc.text(0, doc.size()), QStringLiteral("pq"));

        // A mark that was not remembered is skipped too.
        Document plain;
        QVERIFY(writeFile(file, QByteArray("abc")));
        QVERIFY(plain.load(file));
        // The first load found no mark, so nothing was remembered.
        QCOMPARE(plain.bomLength(), 0);
        QVERIFY(writeFile(file, QByteArray("\xEF\xBB\xBF") + Japanese.toUtf8()));
        QVERIFY(plain.load(file, "UTF-8"));
        QCOMPARE(plain.text(0, plain.size()), Japanese);
        QCOMPARE(plain.bomLength(), 3);
        QVERIFY(prompter.texts().isEmpty());
    }

    void reloadTellsTheViews()
    {
        const QString file = path(QStringLiteral("views.txt"));
        QVERIFY(writeFile(file, QByteArray("one\ntwo\n")));
        Document doc;
        QVERIFY(doc.load(file));
        // The spy is attached before the reload, so it counts each time the reload clears the
        // buffer.
        QSignalSpy cleared(doc.buffer(), &Buffer::onCleared);
        const int counter = doc.buffer()->m_editCounter;
        QVERIFY(writeFile(file, QByteArray("three\n")));
        QVERIFY(doc.load(file));
        QVERIFY(cleared.size() >= 1);
        // A reload raises the edit counter by exactly one, leaves the text unmodified and empties
        // the undo history.
        QCOMPARE(doc.buffer()->m_editCounter, counter + 1);
        QVERIFY(!doc.isModified());
        QVERIFY(!doc.canUndo());
    }

    void unknownCodecKeepsDocument()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("codec.txt"));
        QVERIFY(writeFile(file, QByteArray("abc")));
        Document doc;
        QVERIFY(doc.load(file));
        QVERIFY(doc.setCodec("EUC-JP"));
        // An unknown codec fails the load before anything changes: the codec and the text stay as
        // they were, and exactly one message comes up.
        QVERIFY(!doc.load(file, "no-such-codec"));
        QCOMPARE(prompter.takeTexts(), QStringList{QStringLiteral("No QTextCodec for no-such-codec.")});
        QCOMPARE(doc.codecName(), QByteArray("EUC-JP"));
        QCOMPARE(doc.text(0, doc.size()), QStringLiteral("abc"));
    }

    void truncatedFinalCharacter_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString text = Japanese + QStringLiteral("\n");
        // Each file ends in an incomplete character, for UTF-16LE an odd last byte, which must
        // become one U+FFFD.
        QTest::newRow("utf-8") << QByteArray("UTF-8") << text.toUtf8() + QByteArray("\xE3\x81") << text + QChar(0xFFFD);
        QTest::newRow("shift_jis") << QByteArray("Shift_JIS") << encode(text, "Shift_JIS") + QByteArray("\x93")
                                   << text + QChar(0xFFFD);
        QTest::newRow("euc-jp") << QByteArray("EUC-JP") << encode(text, "EUC-JP") + QByteArray("\xA4")
                                << text + QChar(0xFFFD);
        QTest::newRow("utf-16le") << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE") + encode(text, "UTF-16LE") + "a"
                                  << text + QChar(0xFFFD);
    }

    void truncatedFinalCharacter()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("cut.txt"));
        QVERIFY(writeFile(file, bytes));
        Document doc;
        QVERIFY(doc.load(file));
        QCOMPARE(doc.codecName(), codec);
        QCOMPARE(doc.text(0, doc.size()), expected);
        const QStringList texts = prompter.takeTexts();
        // One warning reports the single bad byte, and the replacement alone does not mark the
        // document modified.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral(" 1 byte")), qPrintable(texts[0]));
        QVERIFY(!doc.isModified());
    }

    // Bad bytes anywhere, one of them across the chunk border, give one warning with their count.
    void invalidBytesCountedOnce()
    {
        ScriptedPrompter prompter;
        QByteArray bytes = Japanese.toUtf8() + "\n\xFF" + "x\n";
        while (bytes.size() < Document::LoadChunkSize - 1)
            bytes += "0123456789abcdef\n";
        // The padding stops one byte short of the border so the lead byte appended next is the
        // last byte of the first chunk.
        bytes.truncate(Document::LoadChunkSize - 1);
        bytes += "\xC3"; // a lead byte at the end of the first chunk
        bytes += "(\n\xFE\xFEz\n";
        const QString file = path(QStringLiteral("bad.txt"));
        QVERIFY(writeFile(file, bytes));
        Document doc;
        QVERIFY(doc.load(file));
        QCOMPARE(doc.codecName(), QByteArray("UTF-8"));
        const QStringList texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        // Four bad bytes: one early, the cut lead byte at the border, and two near the end, all in
        // one warning.
        QVERIFY2(texts[0].contains(QStringLiteral(" 4 byte")), qPrintable(texts[0]));
        QVERIFY(doc.text(0, doc.size()).endsWith(QStringLiteral("\uFFFD(\n\uFFFD\uFFFDz\n")));
    }

    void saveFailureKeepsModified()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("full.txt"));
        QVERIFY(writeFile(file, QByteArray("abc\n").repeated(10000)));
        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(0, QStringLiteral("x"));
        // Writing to /dev/full fails, so save must report the failure and keep the document
        // modified.
        doc.setFullPath(QStringLiteral("/dev/full"));
        QVERIFY(!doc.save());
        QVERIFY(doc.isModified());
        QStringList texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file /dev/full:\n")), qPrintable(texts[0]));
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile()); // still the device

        // A path whose directory does not exist fails the same way with one message.
        doc.setFullPath(path(QStringLiteral("no-such-dir/x.txt")));
        QVERIFY(!doc.save());
        QVERIFY(doc.isModified());
        texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts[0].startsWith(QStringLiteral("Cannot write file ")));
    }

    void saveThroughLink()
    {
        const QString target = path(QStringLiteral("target.txt"));
        const QString link = path(QStringLiteral("link.txt"));
        QVERIFY(writeFile(target, QByteArray("old\n")));
        QVERIFY(QFile::link(target, link));
        Document doc;
        QVERIFY(doc.load(link));
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        // The save writes through the link into its target, and the link stays a link.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(target), QByteArray("new old\n"));
    }

    void unencodableCharacters()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("sjis.txt"));
        const QByteArray original = encode(Japanese + QStringLiteral("\r\n"), "Shift_JIS");
        QVERIFY(writeFile(file, original));
        Document doc;
        QVERIFY(doc.load(file));
        QCOMPARE(doc.codecName(), QByteArray("Shift_JIS"));
        // Shift_JIS has no code for these two characters, as the message count below confirms.
        doc.insertText(0, QStringLiteral("\U0001F600\u00E9"));

        // Answering No refuses the save: the file keeps its old bytes and the document stays
        // modified.
        prompter.answer(Prompter::No);
        QVERIFY(!doc.save());
        QVERIFY(doc.isModified());
        QCOMPARE(readFile(file), original);
        QStringList texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("2 character(s) of ")), qPrintable(texts[0]));

        // Answering Yes saves with other bytes for the two characters; the old text still ends the
        // file since the insertion was at position 0.
        prompter.answer(Prompter::Yes);
        QVERIFY(doc.save());
        QVERIFY(!doc.isModified());
        QCOMPARE(prompter.takeTexts().size(), 1);
        QVERIFY(readFile(file).endsWith(original));
        QVERIFY(readFile(file) != original);

        // A lone surrogate has no UTF-8 form either, even at the very end.
        Document utf8;
        utf8.setFullPath(path(QStringLiteral("lone.txt")));
        // A lone high surrogate at the end of the text.
        utf8.insertText(0, QStringLiteral("a") + QChar(0xD800));
        prompter.answer(Prompter::No);
        QVERIFY(!utf8.save());
        QCOMPARE(prompter.takeTexts().size(), 1);
        // UTF-16 keeps it as it is.
        QVERIFY(utf8.setCodec("UTF-16LE"));
        QVERIFY(utf8.save());
        QVERIFY(prompter.takeTexts().isEmpty());
        // The UTF-16LE bytes of 'a' and the surrogate as they are, with no mark, since this
        // document's mark setting stays off.
        QCOMPARE(readFile(utf8.fullPath()), QByteArray("a\0\0\xD8", 4));
    }

    void onlyRegularFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("fifo") << QStringLiteral("fifo") << QByteArray();
        QTest::newRow("fifo, codec chosen") << QStringLiteral("fifo") << QByteArray("UTF-8");
        QTest::newRow("dev zero") << QStringLiteral("/dev/zero") << QByteArray();
        QTest::newRow("directory") << QStringLiteral(".") << QByteArray();
    }

    void onlyRegularFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, codec);
        ScriptedPrompter prompter;
        const QString fifo = path(QStringLiteral("fifo"));
        // The fifo is made once in the shared directory and reused by later rows.
        if (!QFileInfo::exists(fifo))
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString p = file.startsWith(u'/') ? file : path(file);
        Document doc;
        doc.insertText(0, QStringLiteral("kept"));
        // Each path that is not a regular file is refused with one "Cannot read file" message, and
        // the text already in the document stays.
        QVERIFY(!doc.load(p, codec));
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot read file ")), qPrintable(texts[0]));
        QCOMPARE(doc.text(0, doc.size()), QStringLiteral("kept"));
    }

    void tooLongTextRefused()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("huge.txt"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sparse: a UTF-16 mark and 2^32 + 2 bytes of zeros make 2^31 + 1 units.
            QCOMPARE(f.write("\xFF\xFE", 2), qint64(2));
            // 2 mark bytes plus 2^32 + 2 zero bytes total 2^32 + 4, which is 2^31 + 1 UTF-16
            // units.
            if (!f.resize((qint64(1) << 32) + 4))
                QSKIP("no sparse file here");
        }
        Document doc;
        doc.insertText(0, QStringLiteral("kept"));
        QVERIFY(!doc.load(file));
        // The huge file is removed before the checks, since a failed check returns from the test
        // at once.
        QFile::remove(file);
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        // The message must name 2147483648, which is 2^31.
        QVERIFY2(texts[0].contains(QStringLiteral("2147483648")), qPrintable(texts[0]));
        QCOMPARE(doc.text(0, doc.size()), QStringLiteral("kept"));
    }

    // Random UTF-8, good and bad, over several chunks: the same text, bad-byte count and line
    // table as one whole pass of the toolkit's decoder and one insertion.
    void utf8MatchesWholeDecode()
    {
        // A new seed on each run, unless TLN_SEED gives one to repeat a failing run; the seed is
        // printed when a round fails.
        unsigned seed = QRandomGenerator::global()->generate();
        if (qEnvironmentVariableIsSet("TLN_SEED"))
            seed = qEnvironmentVariable("TLN_SEED").toUInt();
        std::mt19937 rng(seed);
        for (int round = 0; round < 6; ++round) {
            // Never a byte-order mark first: the loader rightly takes that as the file's mark, not as text.
            QByteArray bytes("x");
            // Each round is two chunks plus up to 4095 bytes, so the load reads at least three
            // chunks.
            const qsizetype target = Document::LoadChunkSize * 2 + qsizetype(rng() % 4096);
            while (bytes.size() < target) {
                const unsigned pick = rng() % 100;
                if (pick < 70) {
                    // ASCII runs, long and short, with every kind of line end
                    const int len = int(rng() % (pick < 10 ? 3000 : 60));
                    for (int i = 0; i < len; ++i)
                        bytes += char('a' + rng() % 26);
                    const char *const ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n", ""};
                    bytes += ends[rng() % 6];
                } else {
                    bytes += Utf8Pieces[rng() % (sizeof(Utf8Pieces) / sizeof(Utf8Pieces[0]))];
                }
            }
            // Sequences cut by the chunk border, good and bad.
            const qsizetype border = Document::LoadChunkSize - qsizetype(rng() % 4);
            // The first ten pieces are the good ones; the chosen one overwrites 4 bytes from one
            // before that border, so it straddles the border.
            bytes.replace(border - 1, 4, Utf8Pieces[rng() % 10]);
            ScriptedPrompter prompter;
            const QString file = path(QStringLiteral("random.txt"));
            QVERIFY(writeFile(file, bytes));
            Document doc;
            // Naming UTF-8 leaves detection out of the comparison, whatever bad bytes the round
            // holds.
            QVERIFY(doc.load(file, "UTF-8"));
            qint64 invalid = 0;
            const QString expected = referenceUtf8(bytes, invalid);
            compareWithOneInsert(doc, expected);
            if (QTest::currentTestFailed())
                qWarning("seed %u, round %d", seed, round);
            // The warning's count must equal what the single pass found, 0 meaning no warning at
            // all.
            QCOMPARE(invalidInWarning(prompter.takeTexts()), int(invalid));
        }
    }

    // Long ASCII runs (past the prefetch threshold) with the first non-ASCII and bad bytes
    // late, characters split by chunk borders, CR LF split by a chunk border.
    void largeUtf8File_data()
    {
        QTest::addColumn<QByteArray>("nl");
        QTest::addColumn<int>("ending"); // 0: a short last chunk, 1: whole chunks only, 2: a cut character
        QTest::newRow("lf") << QByteArray("\n") << 0;
        QTest::newRow("crlf") << QByteArray("\r\n") << 0;
        QTest::newRow("lf whole chunks") << QByteArray("\n") << 1;
        QTest::newRow("crlf cut character") << QByteArray("\r\n") << 2;
    }

    void largeUtf8File()
    {
        QFETCH(QByteArray, nl);
        QFETCH(int, ending);
        const QByteArray line = "    int value = compute(alpha, beta); // an ordinary line of code" + nl;
        QByteArray bytes;
        bytes.reserve(Document::PrefaultBytes + 4 * Document::LoadChunkSize);
        while (bytes.size() < Document::PrefaultBytes + 3 * Document::LoadChunkSize)
            bytes += line;
        const QByteArray kana = "\xE3\x81\x82"; // 3 bytes
        // The inline notes give how many bytes fall on each side of the border.
        bytes.replace(5 * Document::LoadChunkSize - 1, 3, kana); // 1 byte | 2 bytes
        bytes.replace(6 * Document::LoadChunkSize - 2, 4, "\xF0\x9F\x98\x80"); // 2 | 2
        bytes.replace(7 * Document::LoadChunkSize - 1, 2, "\r\n"); // CR | LF
        bytes.replace(8 * Document::LoadChunkSize - 1, 2, "\xC3("); // bad lead byte at the border
        // A lone bad byte 100 bytes into a chunk rather than at a border.
        bytes.replace(9 * Document::LoadChunkSize + 100, 1, "\xFF");
        bytes += kana + "tail";
        if (ending == 1)
            bytes += QByteArray(Document::LoadChunkSize - bytes.size() % Document::LoadChunkSize, 'x');
        if (ending == 2)
            bytes += "\xE3\x81";
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("large.txt"));
        QVERIFY(writeFile(file, bytes));
        Document doc;
        QSignalSpy progress(&doc, &Document::fileLoading);
        QVERIFY(doc.load(file));
        QCOMPARE(doc.codecName(), QByteArray("UTF-8"));
        qint64 invalid = 0;
        const QString expected = referenceUtf8(bytes, invalid);
        // Two bad bytes, the lead byte at a border and the lone one, plus the cut final character
        // when ending is 2.
        QCOMPARE(invalid, qint64(ending == 2 ? 3 : 2));
        compareWithOneInsert(doc, expected);
        QCOMPARE(invalidInWarning(prompter.takeTexts()), int(invalid));
        // The last progress signal reaches 100 however the file ends.
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QVERIFY(!doc.isModified());

        // Loading again over the old text gives the same.
        QVERIFY(doc.load(file));
        compareWithOneInsert(doc, expected);
    }

    void missingFile()
    {
        ScriptedPrompter prompter;
        Document doc;
        QVERIFY(!doc.load(path(QStringLiteral("missing.txt"))));
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts[0].startsWith(QStringLiteral("Cannot read file ")));
        // A failed load leaves the path empty.
        QVERIFY(doc.fullPath().isEmpty());
    }
};

// QTEST_MAIN makes the application object and runs every private slot as a test.
QTEST_MAIN(TestDocumentLoadSave)
#include "test_DocumentLoadSave.moc"
