#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "Mark.h"

// The cursor line and the marks of every file that was open, so that they come back when the file opens again.
// Each value carries the time it was taken, which decides what goes when the stored lists grow too long:
//   line value = (time << 32) | line
//   mark value = (((time with its low 8 bits cleared) | letter) << 32) | position
// Stored as string lists of "value<TAB>path", one entry per line value and one per mark.
class FileMemory
{
public:
    static constexpr int MaxEntries = 256;

    struct MarkPlace
    {
        char letter;
        int pos;
    };

    static quint64 lineValue(qint64 now, int line);
    static quint64 markValue(qint64 now, char letter, int pos);

    // Replaces the remembered line of path.
    void setLine(const QString &path, int line, qint64 now);
    std::optional<int> line(const QString &path) const;
    // Replaces every remembered mark of path; no marks leave no entry.
    void setMarks(const QString &path, const std::vector<Mark> &marks, qint64 now);
    // In the order they were remembered; entries without a letter a to z are left out.
    QList<MarkPlace> marks(const QString &path) const;

    // Empty the map, then take the stored entries; malformed ones are skipped.
    void readLines(const QStringList &entries);
    void readMarks(const QStringList &entries);
    // The entries to store, oldest first and at most MaxEntries of them: the oldest go.
    QStringList lineEntries() const;
    QStringList markEntries() const;

    int lineCount() const { return int(m_lines.size()); }

private:
    QHash<QString, quint64> m_lines;
    QHash<QString, QList<quint64>> m_marks;
};
