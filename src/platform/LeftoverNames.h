#pragma once

#include <QByteArray>
#include <QHash>

#include <vector>

// The names in folders that look like what saves leave behind (copies of an old content, copies cut short, new
// contents that never took their file's name), each folder read once: the leftovers of thousands of files of one
// folder are looked for with one read of it, not a read of the whole folder for each file. A folder's names are
// those it had when it was read, so one is kept only while a batch of files is opened.
class LeftoverNames
{
public:
    // The names in dir (its bytes) that start with prefix, as DirScan::namesStartingWith gives them but in byte
    // order. A prefix that holds no mark of a leftover's name is looked for in the folder itself.
    std::vector<QByteArray> startingWith(const QByteArray &dir, const QByteArray &prefix);

private:
    // Of each folder read, its marked names in byte order.
    QHash<QByteArray, std::vector<QByteArray>> m_folders;
};
