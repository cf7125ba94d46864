#include "LeftoverNames.h"

#include <algorithm>

#include "AtomicFile.h"
#include "DirScan.h"
#include "InPlaceFile.h"
#include "SystemPath.h"

namespace {
// What the name of every leftover holds: the copies' suffix, or a partial copy's infix when a long name gave way to
// its hash, or a new content's infix.
const std::vector<QByteArray> &marks()
{
    static const std::vector<QByteArray> all{SystemPath::encode(InPlaceFile::backupSuffix()),
                                             SystemPath::encode(InPlaceFile::partialInfix()),
                                             SystemPath::encode(AtomicFile::temporaryInfix())};
    return all;
}

bool marked(const QByteArray &name)
{
    return std::any_of(marks().cbegin(), marks().cend(), [&name](const QByteArray &m) { return name.contains(m); });
}
} // namespace

std::vector<QByteArray> LeftoverNames::startingWith(const QByteArray &dir, const QByteArray &prefix)
{
    if (!marked(prefix))
        return DirScan::namesStartingWith(dir, prefix);
    auto folder = m_folders.find(dir);
    if (folder == m_folders.end()) {
        std::vector<QByteArray> names = DirScan::namesHolding(dir, marks());
        std::sort(names.begin(), names.end());
        folder = m_folders.insert(dir, std::move(names));
    }
    std::vector<QByteArray> found;
    for (auto it = std::lower_bound(folder->cbegin(), folder->cend(), prefix);
         it != folder->cend() && it->startsWith(prefix); ++it)
        found.push_back(*it);
    return found;
}
