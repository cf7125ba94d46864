// The "data" and "data2" records: check word, fitting after a read, lesson records, rank, and the texts made
// from them; the finish dialog's name and layout.
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "GameFinishedDlg.h"
#include "GameRecords.h"

namespace {
// Packs each value as four little-endian bytes in order, so words({5, 6, 7}) is 12 bytes starting
// 05 00 00 00.
QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    return out;
}

// A 64-byte "data2" record with only lesson 2 filled in. Its sum 0x1'0000'0005 is over 32 bits, so
// both halves of the sum take part in the check word.
QByteArray statsRecord()
{
    QByteArray d2(64, '\0');
    GameRecords::setLessonRecord(d2, 2, {3, 0x1'0000'0005ull, 41000});
    return d2;
}
} // namespace

class TestGameRecords : public QObject
{
    Q_OBJECT

private slots:
    void checkWordIsTheDigestFolded();
    void fitRecords_data();
    void fitRecords();
    void lessonRecordsAreLittleEndian();
    void addFinishKeepsCountSumAndBest();
    void stars_data();
    void stars();
    void rankLevels_data();
    void rankLevels();
    void rankNeverFalls();
    void rankText_data();
    void rankText();
    void statisticsText();
    void finishDialogKeepsTheName();
    void finishDialogTextStartsAtTheTop_data();
    void finishDialogTextStartsAtTheTop();
};

// The expected check word is the SHA-1 digest of the record (20 bytes) read as five little-endian
// 32-bit words and combined with XOR.
void TestGameRecords::checkWordIsTheDigestFolded()
{
    const QByteArray d2 = statsRecord();
    const QByteArray digest = QCryptographicHash::hash(d2, QCryptographicHash::Sha1);
    quint32 expected = 0;
    // i takes 0, 4, 8, 12 and 16, so the digest's 20 bytes are covered exactly once.
    for (int i = 0; i < 20; i += 4)
        expected ^= quint32(uchar(digest[i])) | quint32(uchar(digest[i + 1])) << 8
                    | quint32(uchar(digest[i + 2])) << 16 | quint32(uchar(digest[i + 3])) << 24;
    QCOMPARE(GameRecords::checkWord(d2), expected);
    // A record with lesson data must not share the check word of a 64-byte record of zeros.
    QVERIFY(GameRecords::checkWord(d2) != GameRecords::checkWord(QByteArray(64, '\0')));
}

// Each row is a "data" record and whether fitRecords should keep "data2". Bytes 12 to 15 of "data"
// hold the check word of "data2"; with fewer than 13 bytes there is none to compare.
void TestGameRecords::fitRecords_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("kept");
    const QByteArray d2 = statsRecord();
    const quint32 check = GameRecords::checkWord(d2);
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("12 bytes, no check word") << words({5, 6, 7}) << true;
    // 13 to 15 bytes hold part of a check word; read from a padded copy it is compared, not read past the end.
    QTest::newRow("13 bytes matching") << words({5, 6, 7}) + QByteArray(1, char(check & 0xff)) << (check < 0x100);
    // Flipping bit 0 of the low byte makes the zero-padded word differ from the check word
    // whatever its upper bytes.
    QTest::newRow("13 bytes not matching") << words({5, 6, 7}) + QByteArray(1, char((check & 0xff) ^ 1)) << false;
    QTest::newRow("15 bytes") << words({5, 6, 7}) + QByteArray(3, '\x11') << false;
    QTest::newRow("16 bytes matching") << words({5, 6, 7, check}) << true;
    // One flipped top bit is enough to reject the record.
    QTest::newRow("16 bytes wrong") << words({5, 6, 7, check ^ 0x80000000u}) << false;
    // Bytes past the check word do not take part in the comparison.
    QTest::newRow("20 bytes matching") << words({5, 6, 7, check, 99}) << true;
}

// Each row starts from the same lesson record. A rejected check resets it to 64 zeros; an accepted
// check leaves it as built.
void TestGameRecords::fitRecords()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, kept);
    const QByteArray originalData = data;
    QByteArray d2 = statsRecord();
    QCOMPARE(GameRecords::fitRecords(data, d2), kept);
    QCOMPARE(d2, kept ? statsRecord() : QByteArray(64, '\0'));
    // "data" is only padded: launches, files and rank stay whatever the check said.
    QCOMPARE(data.size(), std::max<qsizetype>(16, originalData.size()));
    QCOMPARE(data.left(originalData.size()), originalData);
    // Only zero bytes are added.
    QVERIFY(data.mid(originalData.size()).count('\0') == data.size() - originalData.size());
}

// Each lesson takes 16 bytes at (lesson - 1) * 16, in this order: count, the sum's low word, the
// sum's high word, then best. Lesson 4 fills bytes 48 to 63.
void TestGameRecords::lessonRecordsAreLittleEndian()
{
    QByteArray d2(64, '\0');
    GameRecords::setLessonRecord(d2, 4, {0x01020304u, 0x0506070809101112ull, 0x13141516u});
    // The 64-bit sum is stored low half first: 0x09101112, then 0x05060708.
    QCOMPARE(d2.mid(48), words({0x01020304u, 0x09101112u, 0x05060708u, 0x13141516u}));
    QCOMPARE(d2.left(48), QByteArray(48, '\0'));
    const GameRecords::LessonRecord r = GameRecords::lessonRecord(d2, 4);
    QCOMPARE(r.sum, 0x0506070809101112ull);
    // Out of range lessons and short records read empty and are not written.
    QCOMPARE(GameRecords::lessonRecord(d2, 5).count, 0u);
    QByteArray shortRecord(20, '\0');
    // Lesson 2 needs bytes 16 to 31, which go past a 20-byte record, so nothing is written.
    GameRecords::setLessonRecord(shortRecord, 2, {1, 1, 1});
    QCOMPARE(shortRecord, QByteArray(20, '\0'));
    // Word 1 needs bytes 4 to 7, but a 7-byte record lacks the last one, so 0 is read.
    QCOMPARE(GameRecords::word(QByteArray(7, '\x7f'), 1), 0u);
}

// Each finish adds one to count and its milliseconds to sum, lowers best when the time is faster,
// and returns the updated record.
void TestGameRecords::addFinishKeepsCountSumAndBest()
{
    QByteArray d2(64, '\0');
    GameRecords::LessonRecord r = GameRecords::addFinish(d2, 1, 35000);
    QCOMPARE(r.count, 1u);
    QCOMPARE(r.sum, quint64(35000));
    QCOMPARE(r.best, 35000u);
    // The texts use whole seconds: 35000 ms shows as 35 sec for both average and best.
    QVERIFY(GameRecords::finishText(1, 35000, r, QString()).contains(QStringLiteral("Ave = 35 sec, Best = 35 sec")));
    r = GameRecords::addFinish(d2, 1, 36999);
    QCOMPARE(r.count, 2u);
    QCOMPARE(r.best, 35000u);
    // 71999 / 2 / 1000 in whole numbers.
    QVERIFY(GameRecords::finishText(1, 36999, r, QString()).contains(QStringLiteral("Count = 2, Ave = 35 sec, Best = 35 sec")));
    r = GameRecords::addFinish(d2, 1, 20500);
    QCOMPARE(r.best, 20500u);
    // 35000 + 36999 + 20500 = 92499.
    QCOMPARE(GameRecords::lessonRecord(d2, 1).sum, quint64(92499));
    // A finish in lesson 1 leaves the other lessons untouched.
    QCOMPARE(GameRecords::lessonRecord(d2, 2).count, 0u);
}

// Milliseconds to a five-star string; each row sits on a boundary or just below one, where one
// more star goes empty.
void TestGameRecords::stars_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("stars");
    QTest::newRow("19999") << 19999 << u"★★★★★"_qs;
    QTest::newRow("20000") << 20000 << u"★★★★☆"_qs;
    QTest::newRow("29999") << 29999 << u"★★★★☆"_qs;
    QTest::newRow("30000") << 30000 << u"★★★☆☆"_qs;
    QTest::newRow("60000") << 60000 << u"★★☆☆☆"_qs;
    QTest::newRow("120000") << 120000 << u"★☆☆☆☆"_qs;
    QTest::newRow("179999") << 179999 << u"★☆☆☆☆"_qs;
    QTest::newRow("180000") << 180000 << u"☆☆☆☆☆"_qs;
}

void TestGameRecords::stars()
{
    QFETCH(int, total);
    QFETCH(QString, stars);
    QCOMPARE(GameRecords::stars(total), stars);
}

// Best time in milliseconds to a level from 0 to 18, faster times giving higher levels. NoBestTime
// and 300000 ms or more give 0.
void TestGameRecords::rankLevels_data()
{
    QTest::addColumn<quint32>("best");
    QTest::addColumn<int>("level");
    QTest::newRow("none") << GameRecords::NoBestTime << 0;
    QTest::newRow("4999") << 4999u << 18;
    QTest::newRow("5000") << 5000u << 17;
    QTest::newRow("15999") << 15999u << 10;
    QTest::newRow("16000") << 16000u << 9;
    QTest::newRow("299999") << 299999u << 1;
    QTest::newRow("300000") << 300000u << 0;
}

void TestGameRecords::rankLevels()
{
    QFETCH(quint32, best);
    QFETCH(int, level);
    QCOMPARE(GameRecords::rankLevelOf(best), level);
}

// computeGameRank returns the new level only when it rises above the level stored in "data", and
// stores it; otherwise it returns 0 and the stored level stays.
void TestGameRecords::rankNeverFalls()
{
    QByteArray data(16, '\0');
    QByteArray d2(64, '\0');
    // Without any finish there is no best time, and the rank is 0.
    QCOMPARE(GameRecords::bestLessonTime(d2), GameRecords::NoBestTime);
    QCOMPARE(GameRecords::computeGameRank(data, d2), 0);
    GameRecords::addFinish(d2, 3, 45000);
    GameRecords::addFinish(d2, 2, 70000);
    // The best over all lessons is taken: 45000 from lesson 3 beats 70000 from lesson 2.
    QCOMPARE(GameRecords::bestLessonTime(d2), 45000u);
    // 45 s lies under the bound 60: level 4.
    QCOMPARE(GameRecords::computeGameRank(data, d2), 4);
    QCOMPARE(GameRecords::word(data, GameRecords::RankLevel), 4u);
    // The same level again is no rise.
    QCOMPARE(GameRecords::computeGameRank(data, d2), 0);
    // Cleared records and a slower lesson leave the stored level.
    GameRecords::clear(d2);
    // clear zeroes the whole 64-byte record.
    QCOMPARE(d2, QByteArray(64, '\0'));
    GameRecords::addFinish(d2, 1, 200000);
    // 200000 ms gives a level below the stored 4, so there is no rise.
    QCOMPARE(GameRecords::computeGameRank(data, d2), 0);
    QCOMPARE(GameRecords::word(data, GameRecords::RankLevel), 4u);
    GameRecords::addFinish(d2, 1, 4000);
    // 4000 ms is under 4999, which gives the top level, 18.
    QCOMPARE(GameRecords::computeGameRank(data, d2), 18);
    // RankLevel is the third word. The other three words stay zero.
    QCOMPARE(data, words({0, 0, 18, 0}));
}

// The rows fit (10 - level)-kyu for levels 0 to 9, "sho-dan" for 10, and (level - 9)-dan above
// that.
void TestGameRecords::rankText_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << u"10-kyu"_qs;
    QTest::newRow("9") << 9 << u"1-kyu"_qs;
    QTest::newRow("10") << 10 << u"sho-dan"_qs;
    QTest::newRow("11") << 11 << u"2-dan"_qs;
    QTest::newRow("18") << 18 << u"9-dan"_qs;
}

void TestGameRecords::rankText()
{
    QFETCH(int, level);
    QFETCH(QString, text);
    QCOMPARE(::rankText(level), text);
}

// All four lessons are listed. A lesson without a finish shows only its count; lesson 2 averages
// (35000 + 36999) / 2 / 1000 = 35 sec.
void TestGameRecords::statisticsText()
{
    QByteArray d2(64, '\0');
    GameRecords::addFinish(d2, 2, 35000);
    GameRecords::addFinish(d2, 2, 36999);
    QCOMPARE(GameRecords::statisticsText(d2), QStringLiteral("TessolinGame Statistics:\n\n"
                                                             "Lesson-1: Count = 0\n"
                                                             "Lesson-2: Count = 2, Ave = 35 sec, Best = 35 sec\n"
                                                             "Lesson-3: Count = 0\n"
                                                             "Lesson-4: Count = 0\n"));
}

// The name is read from the "userName" key of a scratch INI file, so the test never touches the
// user's own settings.
void TestGameRecords::finishDialogKeepsTheName()
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    store.setValue(QStringLiteral("userName"), QStringLiteral("old name"));
    GameFinishedDlg dlg(&store);
    auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("userName"));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("old name"));
    edit->setText(QStringLiteral("新しい名前 & co"));
    // pushButton_2 rejects the dialog.
    dlg.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // No still stores the name.
    QCOMPARE(dlg.userName(), QStringLiteral("新しい名前 & co"));
    QCOMPARE(store.value(QStringLiteral("userName")).toString(), QStringLiteral("新しい名前 & co"));

    // With sending not offered, the dialog's "pushButton" is hidden.
    GameFinishedDlg offline(&store);
    offline.setSendOffered(false);
    QVERIFY(offline.findChild<QPushButton *>(QStringLiteral("pushButton"))->isHidden());
}

// One row has a ranking page address and offers sending; the other has no page and does not.
void TestGameRecords::finishDialogTextStartsAtTheTop_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("with a ranking server") << QStringLiteral("http://127.0.0.1/tln/lesson-1.html?from=0.6.058.Dev");
    QTest::newRow("without one") << QString();
}

// The message's first line stands at the top of the dialog as it opens, not below an empty band.
void TestGameRecords::finishDialogTextStartsAtTheTop()
{
    QFETCH(QString, page);
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    GameFinishedDlg dlg(&store);
    dlg.setMessage(GameRecords::finishText(1, 35000, {1, 35000, 35000}, page));
    dlg.setSendOffered(!page.isEmpty());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *label = dlg.findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    // The rendered dialog is scanned from the top, inside the label's columns, for the first dark
    // pixel (gray under 128). The row where it turns up is taken as the top of the text.
    const QImage shot = dlg.grab().toImage();
    int firstInk = -1;
    for (int y = 0; y < shot.height() && firstInk < 0; ++y) {
        for (int x = label->x(); x < label->x() + label->width(); ++x) {
            if (qGray(shot.pixel(x, y)) < 128) {
                firstInk = y;
                break;
            }
        }
    }
    // The message must put some ink on the label.
    QVERIFY(firstInk >= 0);
    // The layout's margin and at most one line's leading above the first letters.
    const int lineHeight = label->fontMetrics().height();
    QVERIFY2(firstInk <= label->y() + lineHeight,
             qPrintable(QStringLiteral("first text at y %1, label at %2, line height %3, dialog %4x%5")
                            .arg(firstInk).arg(label->y()).arg(lineHeight).arg(dlg.width()).arg(dlg.height())));
}

// QTEST_MAIN builds a QApplication, which the dialog tests need for their widgets.
QTEST_MAIN(TestGameRecords)
#include "test_GameRecords.moc"
