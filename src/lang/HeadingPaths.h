#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class Buffer;

// The files that the grep headings of an output text stand for, kept beside their lines: a heading shows its name
// escaped, and the shown text cannot tell the file back (a name may read as another's escaped one). The lines
// follow the edits of the text; a heading whose line no longer reads as it did is not trusted.
class HeadingPaths : public QObject
{
    Q_OBJECT

public:
    explicit HeadingPaths(Buffer *buffer, QObject *parent = nullptr);

    // heading: the text of line, without its break; path: the file as its bytes.
    void add(int line, const QString &heading, const QByteArray &path);
    // Output just appended from firstLine on: each of headings, in order, at the first line after the one before
    // that reads as it, with the file of the same index in paths.
    void addShown(int firstLine, const QStringList &headings, const QByteArrayList &paths);
    // The file of the heading at line while that line still reads as it did; null otherwise.
    const QByteArray *find(int line) const;
    int count() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        int line;
        QString heading;
        QByteArray path;
    };
    // count lines came after line, or went after it.
    void inserted(int line, int count);
    void deleted(int line, int count);
    bool reads(int line, const QString &heading) const;
    // The first entry on line or after it.
    std::vector<Entry>::iterator from(int line);
    std::vector<Entry>::const_iterator from(int line) const;

    QPointer<Buffer> m_buffer;
    std::vector<Entry> m_entries; // by line
};
