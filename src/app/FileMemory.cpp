/*
 * Keeps cursor lines and marks per path as packed 64-bit values whose high half leads with a
 * timestamp, and converts them to and from "value<TAB>path" text. readLines and readMarks rebuild
 * a hash from the stored text and skip malformed entries. lineEntries and markEntries flatten a
 * hash, sort it by value so the oldest come first, and drop the oldest beyond MaxEntries. Sorting
 * by value is therefore sorting by time, with the line or the letter breaking ties.
 */
#include "FileMemory.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
using Entry = std::pair<quint64, QString>;

// "value<TAB>path" with a decimal value and a non-empty path; anything else is not ours.
std::optional<Entry> parseEntry(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('\t'));
    // A path that holds a tab splits into more than two parts and is rejected.
    if (parts.size() != 2 || parts.at(1).isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 value = parts.at(0).toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return Entry{value, parts.at(1)};
}

// By value, which leads with the time: compared as numbers, since from 2043 on the values grow a twentieth digit
// and text order would put the newest first.
QStringList cutAndFormat(std::vector<Entry> entries)
{
    std::sort(entries.begin(), entries.end());
    // For example, 300 entries drop the 44 smallest values, which are the oldest.
    const size_t drop = entries.size() > size_t(FileMemory::MaxEntries) ? entries.size() - FileMemory::MaxEntries : 0;
    QStringList list;
    list.reserve(qsizetype(entries.size() - drop));
    for (size_t i = drop; i < entries.size(); ++i)
        list << QStringLiteral("%1\t%2").arg(entries[i].first).arg(entries[i].second);
    return list;
}
} // namespace

quint64 FileMemory::lineValue(qint64 now, int line)
{
    return (quint64(quint32(now)) << 32) | quint32(line);
}

quint64 FileMemory::markValue(qint64 now, char letter, int pos)
{
    // The letter replaces the low byte of the time half, so marks whose times differ only in that
    // byte sort by letter.
    const quint32 high = (quint32(now) & ~quint32(0xff)) | quint8(letter);
    return (quint64(high) << 32) | quint32(pos);
}

void FileMemory::setLine(const QString &path, int line, qint64 now)
{
    m_lines.insert(path, lineValue(now, line));
}

std::optional<int> FileMemory::line(const QString &path) const
{
    const auto it = m_lines.constFind(path);
    if (it == m_lines.cend())
        return std::nullopt;
    // The line is the low 32 bits; the cast through quint32 drops the time half.
    return int(quint32(*it));
}

void FileMemory::setMarks(const QString &path, const std::vector<Mark> &marks, qint64 now)
{
    // Removing the entry first means an empty marks list leaves no empty entry behind.
    m_marks.remove(path);
    if (marks.empty())
        return;
    QList<quint64> &values = m_marks[path];
    for (const Mark &m : marks)
        values << markValue(now, m.name, int(m.pos));
}

QList<FileMemory::MarkPlace> FileMemory::marks(const QString &path) const
{
    QList<MarkPlace> places;
    for (quint64 value : m_marks.value(path)) {
        const char letter = char(quint8(value >> 32));
        const quint32 pos = quint32(value);
        // A letter byte of 0 would ask for any free letter; a broken entry should not invent a mark.
        if (letter < 'a' || letter > 'z' || pos > quint32(std::numeric_limits<int>::max()))
            continue;
        places << MarkPlace{letter, int(pos)};
    }
    return places;
}

void FileMemory::readLines(const QStringList &entries)
{
    m_lines.clear();
    for (const QString &text : entries) {
        if (const std::optional<Entry> e = parseEntry(text))
            m_lines.insert(e->second, e->first);
    }
}

void FileMemory::readMarks(const QStringList &entries)
{
    m_marks.clear();
    for (const QString &text : entries) {
        if (const std::optional<Entry> e = parseEntry(text))
            m_marks[e->second] << e->first;
    }
}

QStringList FileMemory::lineEntries() const
{
    std::vector<Entry> entries;
    entries.reserve(size_t(m_lines.size()));
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it)
        entries.emplace_back(it.value(), it.key());
    return cutAndFormat(std::move(entries));
}

QStringList FileMemory::markEntries() const
{
    std::vector<Entry> entries;
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
        for (quint64 value : it.value())
            entries.emplace_back(value, it.key());
    }
    return cutAndFormat(std::move(entries));
}
