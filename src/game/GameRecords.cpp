/*
 * Keeps the practice statistics in two byte arrays. data2 holds one 16-byte little-endian record
 * per lesson: count, sum of totals as low then high word, and best time in milliseconds. data
 * holds 32-bit words, among them a check word and the highest rank reached. The check word folds
 * the SHA-1 of data2 into 32 bits. fitRecords() compares it and zeroes data2 on a mismatch, then
 * pads both arrays to full size; the readers and writers take any lesson or index out of range as
 * zero or as no write. The rest turns best times into ranks and records into the texts of the
 * statistics and finish boxes.
 */
#include "GameRecords.h"

#include <QCryptographicHash>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>

namespace {
constexpr int LessonBytes = 16;

bool lessonFits(const QByteArray &data2, int lesson)
{
    // Lesson 2, for example, needs 32 bytes: its record lies at bytes 16 to 31.
    return lesson >= 1 && lesson <= GameRecords::LessonCount && lesson * LessonBytes <= data2.size();
}

quint32 readU32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

void writeU32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

// Upper bounds of best seconds, from the top rank down; a time under none of them is rank 0.
constexpr int rankBounds[GameRecords::TopRank] = {5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 24, 30, 40, 60, 80, 100, 300};
} // namespace

quint32 GameRecords::checkWord(const QByteArray &data2)
{
    const QByteArray digest = QCryptographicHash::hash(data2, QCryptographicHash::Sha1);
    quint32 word = 0;
    // SHA-1 gives 20 bytes, so five words are XORed together.
    for (int i = 0; i + 4 <= digest.size(); i += 4)
        word ^= readU32(digest, i);
    return word;
}

bool GameRecords::fitRecords(QByteArray &data, QByteArray &data2)
{
    bool kept = true;
    // A record of 12 bytes or fewer carries no check word at all, and data2 is kept unchecked.
    if (data.size() > 12) {
        // A record of 13 to 15 bytes has a partial check word: read it from a padded copy.
        QByteArray padded = data;
        if (padded.size() < DataSize)
            padded.append(QByteArray(DataSize - padded.size(), '\0'));
        // The digest is taken over data2 as stored, before it is padded below.
        if (word(padded, CheckWord) != checkWord(data2)) {
            qDebug() << "not equal";
            data2.fill('\0');
            kept = false;
        }
    }
    if (data.size() < DataSize)
        data.append(QByteArray(DataSize - data.size(), '\0'));
    if (data2.size() < Data2Size)
        data2.append(QByteArray(Data2Size - data2.size(), '\0'));
    return kept;
}

quint32 GameRecords::word(const QByteArray &data, int index)
{
    // Index 3, for example, needs 16 bytes; a shorter array reads as 0 here and ignores the write
    // in setWord.
    if (index < 0 || (index + 1) * 4 > data.size())
        return 0;
    return readU32(data, index * 4);
}

void GameRecords::setWord(QByteArray &data, int index, quint32 value)
{
    if (index < 0 || (index + 1) * 4 > data.size())
        return;
    writeU32(data, index * 4, value);
}

GameRecords::LessonRecord GameRecords::lessonRecord(const QByteArray &data2, int lesson)
{
    LessonRecord r;
    if (!lessonFits(data2, lesson))
        return r;
    const int at = (lesson - 1) * LessonBytes;
    r.count = readU32(data2, at);
    r.sum = quint64(readU32(data2, at + 4)) | (quint64(readU32(data2, at + 8)) << 32);
    r.best = readU32(data2, at + 12);
    return r;
}

void GameRecords::setLessonRecord(QByteArray &data2, int lesson, const LessonRecord &record)
{
    if (!lessonFits(data2, lesson))
        return;
    const int at = (lesson - 1) * LessonBytes;
    writeU32(data2, at, record.count);
    writeU32(data2, at + 4, quint32(record.sum));
    writeU32(data2, at + 8, quint32(record.sum >> 32));
    writeU32(data2, at + 12, record.best);
}

GameRecords::LessonRecord GameRecords::addFinish(QByteArray &data2, int lesson, int total)
{
    LessonRecord r = lessonRecord(data2, lesson);
    // A negative total counts as 0 ms.
    const quint32 t = quint32(std::max(total, 0));
    ++r.count;
    r.sum += t;
    // A best of 0 stands for no finish yet, so the first finish always sets it.
    if (r.best == 0 || t < r.best)
        r.best = t;
    setLessonRecord(data2, lesson, r);
    return r;
}

void GameRecords::clear(QByteArray &data2)
{
    data2.fill('\0');
}

quint32 GameRecords::bestLessonTime(const QByteArray &data2)
{
    quint32 best = NoBestTime;
    for (int lesson = 1; lesson <= LessonCount; ++lesson) {
        const quint32 b = lessonRecord(data2, lesson).best;
        // Lessons never finished (best 0) are passed over; with none finished the result stays
        // NoBestTime.
        if (b != 0 && b < best)
            best = b;
    }
    return best;
}

int GameRecords::rankLevelOf(quint32 bestMs)
{
    // Whole seconds, truncated: 7500 ms is 7 s, which is not under 7 but is under 8, the fourth
    // bound, so the level is TopRank - 3.
    const quint32 s = bestMs / 1000;
    for (int i = 0; i < TopRank; ++i) {
        if (s < quint32(rankBounds[i]))
            return TopRank - i;
    }
    return 0;
}

int GameRecords::computeGameRank(QByteArray &data, const QByteArray &data2)
{
    const int level = rankLevelOf(bestLessonTime(data2));
    // A level is reported only when it beats the stored one; an equal or lower level returns 0 and
    // leaves data as it is.
    if (quint32(level) <= word(data, RankLevel))
        return 0;
    setWord(data, RankLevel, quint32(level));
    return level;
}

QString GameRecords::rankText(int level)
{
    // Level 0 reads "10-kyu", level 9 "1-kyu"; from 11 on, the dan count is level - 9, so 11 is
    // "2-dan".
    if (level <= 9)
        return tr("%1-kyu").arg(10 - level);
    if (level == 10)
        return tr("sho-dan");
    return tr("%1-dan").arg(level - 9);
}

QString GameRecords::stars(int total)
{
    // Bounds in milliseconds: under 20 s gives five stars, 180 s or more none.
    if (total < 20000)
        return QStringLiteral("★★★★★");
    if (total < 30000)
        return QStringLiteral("★★★★☆");
    if (total < 60000)
        return QStringLiteral("★★★☆☆");
    if (total < 120000)
        return QStringLiteral("★★☆☆☆");
    if (total < 180000)
        return QStringLiteral("★☆☆☆☆");
    return QStringLiteral("☆☆☆☆☆");
}

QString GameRecords::seconds(qint64 ms)
{
    // Six significant digits: 12345 ms is "12.345", 1234567 ms is "1234.57".
    return QString::number(double(ms) / 1000.0, 'g', 6);
}

QString GameRecords::statisticsText(const QByteArray &data2)
{
    QString text = tr("TessolinGame Statistics:\n\n");
    for (int lesson = 1; lesson <= LessonCount; ++lesson) {
        const LessonRecord r = lessonRecord(data2, lesson);
        // The count is tested first so that the average never divides by zero.
        if (r.count != 0) {
            // The average is truncated to whole seconds: a sum of 25500 ms over 2 finishes shows
            // 12.
            text += tr("Lesson-%1: Count = %2, Ave = %3 sec, Best = %4 sec\n")
                        .arg(lesson)
                        .arg(r.count)
                        .arg(r.sum / r.count / 1000)
                        .arg(seconds(r.best));
        } else {
            text += tr("Lesson-%1: Count = 0\n").arg(lesson);
        }
    }
    return text;
}

QString GameRecords::finishText(int lesson, int total, const LessonRecord &record, const QString &lessonPage)
{
    QString text = tr("<p>Lesson-%1 Finished.\n<br>totalTime = %2 sec\n<br>").arg(lesson).arg(seconds(total));
    text += stars(total);
    // Computed in 64 bits, so a large sum does not overflow.
    const quint64 average = record.count ? record.sum / record.count / 1000 : 0;
    text += tr("<br><br>Count = %1, Ave = %2 sec, Best = %3 sec\n")
                .arg(record.count)
                .arg(average)
                .arg(seconds(record.best));
    // An empty page means no ranking server, matching the dialog, which then offers no send.
    if (lessonPage.isEmpty()) {
        text += QStringLiteral("<hr>\n");
        text += tr("<p>No ranking server is set, so the result stays on this computer.");
        return text;
    }
    text += tr("<br><br>if you want to know speed-up techniques,\n");
    // Escaped because the address goes inside an HTML attribute of a rich-text box.
    text += tr("<br>see <a href=\"%1\">here</a>.").arg(lessonPage.toHtmlEscaped());
    text += QStringLiteral("<hr>\n");
    text += tr("<p>Do you want to send a result to the ranking server ?");
    return text;
}
