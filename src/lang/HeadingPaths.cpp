/*
 * Remembers the file behind each grep heading line of a buffer, in a vector sorted by line and
 * searched by binary search. The buffer's insert and delete signals shift the stored lines so they
 * follow edits. Entries are never checked on edit; find only trusts one whose line still reads as
 * its heading.
 */
#include "HeadingPaths.h"

#include <algorithm>
#include <optional>

#include "Buffer.h"

namespace {
// Comparator for lower_bound, so from(line) lands on the first entry at line or below it.
bool lineBefore(const auto &entry, int line)
{
    return entry.line < line;
}
} // namespace

HeadingPaths::HeadingPaths(Buffer *buffer, QObject *parent)
    : QObject(parent)
    , m_buffer(buffer)
{
    // Without a buffer nothing is connected, reads is always false, addShown adds nothing and find
    // always returns null.
    if (buffer) {
        connect(buffer, &Buffer::onInserted, this, &HeadingPaths::inserted);
        connect(buffer, &Buffer::onDeleted, this, &HeadingPaths::deleted);
    }
}

std::vector<HeadingPaths::Entry>::iterator HeadingPaths::from(int line)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), line, lineBefore<Entry>);
}

std::vector<HeadingPaths::Entry>::const_iterator HeadingPaths::from(int line) const
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), line, lineBefore<Entry>);
}

bool HeadingPaths::reads(int line, const QString &heading) const
{
    if (!m_buffer || line < 0 || line >= m_buffer->lineCount())
        return false;
    return getLineContent(*m_buffer, line) == heading;
}

void HeadingPaths::add(int line, const QString &heading, const QByteArray &path)
{
    auto it = from(line);
    // An entry already on this line is replaced, so each line holds at most one entry.
    if (it != m_entries.end() && it->line == line)
        *it = {line, heading, path};
    else
        m_entries.insert(it, {line, heading, path});
}

void HeadingPaths::addShown(int firstLine, const QStringList &headings, const QByteArrayList &paths)
{
    if (!m_buffer)
        return;
    const qsizetype n = std::min(headings.size(), paths.size());
    qsizetype k = 0;
    for (int line = firstLine; line < m_buffer->lineCount() && k < n; ++line) {
        if (reads(line, headings[k])) {
            add(line, headings[k], paths[k]);
            ++k;
        }
    }
}

const QByteArray *HeadingPaths::find(int line) const
{
    auto it = from(line);
    if (it == m_entries.end() || it->line != line || !reads(line, it->heading))
        return nullptr;
    return &it->path;
}

void HeadingPaths::inserted(int line, int count)
{
    if (count <= 0)
        return;
    // Output is appended at the end: usually nothing lies there or below.
    auto it = from(line);
    // Text that ends with a break typed at the start of the heading's line pushes the heading down.
    if (it != m_entries.end() && it->line == line) {
        if (!reads(line, it->heading) && reads(line + count, it->heading))
            it->line += count;
        ++it;
    }
    for (; it != m_entries.end(); ++it)
        it->line += count;
}

void HeadingPaths::deleted(int line, int count)
{
    if (count <= 0)
        return;
    // The lines after line up to line + count lost their starts; what was left of the last of them joined line.
    auto first = from(line + 1);
    auto end = from(line + count + 1);
    std::optional<Entry> moved;
    if (first != end && std::prev(end)->line == line + count && reads(line, std::prev(end)->heading)) {
        moved = std::move(*std::prev(end));
        moved->line = line;
    }
    for (auto it = end; it != m_entries.end(); ++it)
        it->line -= count;
    auto at = m_entries.erase(first, end);
    if (moved) {
        // An entry already on line is overwritten so the vector keeps one entry per line.
        if (at != m_entries.begin() && std::prev(at)->line == line)
            *std::prev(at) = std::move(*moved);
        else
            m_entries.insert(at, std::move(*moved));
    }
}
