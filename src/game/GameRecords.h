#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// The game's two records of the settings store. "data" holds four little-endian 32-bit words (starts, files
// opened, rank level, check word); "data2" four 16-byte lesson records (plays, sum of totals in ms as 64 bits,
// best total in ms, 0 for none). Every read and write goes by byte position, so short or long records are safe.
class GameRecords
{
    Q_DECLARE_TR_FUNCTIONS(GameRecords)

public:
    enum DataWord { Launches = 0, FilesOpened = 1, RankLevel = 2, CheckWord = 3 };
    static constexpr int DataSize = 16;
    static constexpr int Data2Size = 64;
    static constexpr int LessonCount = 4;
    static constexpr int TopRank = 18;
    // bestLessonTime when no lesson has a best time yet.
    static constexpr quint32 NoBestTime = 2147483647u;

    struct LessonRecord
    {
        quint32 count = 0;
        quint64 sum = 0;
        quint32 best = 0;
    };

    // Exclusive or of the five little-endian words of the SHA-1 digest of data2.
    static quint32 checkWord(const QByteArray &data2);
    // As read from the store: a data longer than 12 bytes whose check word does not fit data2 zero-fills data2
    // (keeping its length); then data is padded to 16 and data2 to 64 bytes. False when data2 was cleared.
    static bool fitRecords(QByteArray &data, QByteArray &data2);

    // A word of data; 0 past its end. Setting past the end does nothing.
    static quint32 word(const QByteArray &data, int index);
    static void setWord(QByteArray &data, int index, quint32 value);

    // Lessons count from 1; others read as empty and are not written.
    static LessonRecord lessonRecord(const QByteArray &data2, int lesson);
    static void setLessonRecord(QByteArray &data2, int lesson, const LessonRecord &record);
    // One more finished play of the lesson with total ms; the updated record.
    static LessonRecord addFinish(QByteArray &data2, int lesson, int total);
    // Zero bytes over the whole record, its length kept.
    static void clear(QByteArray &data2);

    // The smallest non-zero best time; NoBestTime when there is none.
    static quint32 bestLessonTime(const QByteArray &data2);
    // The rank level (0 to 18) that a best time in ms earns.
    static int rankLevelOf(quint32 bestMs);
    // The level of data2's best time when it is above the stored one: stored into data and returned. Otherwise
    // 0, and the stored level stays (the rank never falls).
    static int computeGameRank(QByteArray &data, const QByteArray &data2);
    // 10-kyu to 1-kyu, sho-dan, 2-dan to 9-dan.
    static QString rankText(int level);

    static QString stars(int total);
    // Seconds of ms in the shortest general form (six significant digits at most).
    static QString seconds(qint64 ms);
    static QString statisticsText(const QByteArray &data2);
    // The finish message of a lesson. lessonPage is the address of the lesson's page on the maker's server;
    // empty when no server is set, and then neither the link nor the question about sending is offered.
    static QString finishText(int lesson, int total, const LessonRecord &record, const QString &lessonPage);
};

inline QString rankText(int level)
{
    return GameRecords::rankText(level);
}
