#include "TagsFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace {

enum class SortOrder { Unsorted, Sorted, FoldCase };

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// Byte order, as ctags sorts; with fold, ASCII letters compare as capitals, as its case-folded sort does.
int compareNames(QByteArrayView a, QByteArrayView b, bool fold)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(fold ? upperAscii(a[i]) : a[i]);
        const auto y = static_cast<unsigned char>(fold ? upperAscii(b[i]) : b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The first place of needle (three bytes or more) in [p, end), null when there is none. Candidates are where the
// first and the last two bytes of the needle all fit, sixteen places at a time: names in tags files often share
// their beginnings, rarely their ends.
const char *findBytes(const char *p, const char *end, QByteArrayView needle)
{
    const qsizetype m = needle.size();
    if (end - p < m)
        return nullptr;
    if (m < 3)
        return static_cast<const char *>(memmem(p, size_t(end - p), needle.data(), size_t(m)));
    const char *stop = end - m + 1; // candidates start before it
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i beforeLast = _mm_set1_epi8(needle[m - 2]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    for (; p + 16 <= stop; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m - 2));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(a, first), _mm_and_si128(_mm_cmpeq_epi8(b, beforeLast), _mm_cmpeq_epi8(c, last)))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit, needle.data(), size_t(m)) == 0)
                return p + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; p < stop; ++p) {
        if (std::memcmp(p, needle.data(), size_t(m)) == 0)
            return p;
    }
    return nullptr;
}

class TagsText
{
public:
    explicit TagsText(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    qsizetype size() const { return m_bytes.size(); }

    // The line from start, trimmed; next: where the following line starts.
    QByteArrayView line(qsizetype start, qsizetype &next) const
    {
        const char *base = m_bytes.data();
        const void *nl = std::memchr(base + start, '\n', size_t(size() - start));
        const qsizetype end = nl ? static_cast<const char *>(nl) - base : size();
        next = nl ? end + 1 : size();
        qsizetype a = start;
        qsizetype b = end;
        while (a < b && isBlankByte(base[a]))
            ++a;
        while (b > a && isBlankByte(base[b - 1]))
            --b;
        return m_bytes.sliced(a, b - a);
    }

    static QByteArrayView nameOf(QByteArrayView line, qsizetype &tab)
    {
        tab = line.indexOf('\t');
        return tab < 0 ? QByteArrayView() : line.first(tab);
    }

    // What the pseudo-tag at the top says about the order of the lines.
    SortOrder sortOrder() const
    {
        static const QByteArrayView sorted("!_TAG_FILE_SORTED\t");
        qsizetype pos = 0;
        while (pos < size()) {
            qsizetype next = 0;
            const QByteArrayView l = line(pos, next);
            if (!l.startsWith("!_"))
                break;
            if (l.startsWith(sorted) && l.size() > sorted.size()) {
                switch (l[sorted.size()]) {
                case '1': return SortOrder::Sorted;
                case '2': return SortOrder::FoldCase;
                default: return SortOrder::Unsorted;
                }
            }
            pos = next;
        }
        return SortOrder::Unsorted;
    }

private:
    QByteArrayView m_bytes;
};

QString resolveFile(const QString &tagsDir, const QString &field)
{
    QString file;
    if (field.startsWith(QLatin1String("./")) || field.startsWith(QLatin1String(".\\")))
        file = tagsDir + field.mid(1);
    else if (field.startsWith(QLatin1Char('/')) || field.startsWith(QLatin1Char('\\')))
        file = field;
    else
        file = tagsDir + QLatin1Char('/') + field;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return file;
}

bool isMocFile(const QString &file)
{
    const QString base = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    return base.startsWith(QLatin1String("moc_")) && base.endsWith(QLatin1String(".cpp"));
}

// The entry of a line whose name field is the name, when it has a file and an address of a known form.
void addEntry(TagEntries &entries, const QString &name, QByteArrayView line, qsizetype tab, const QString &tagsDir)
{
    const qsizetype second = line.indexOf('\t', tab + 1);
    if (second < 0)
        return;
    const QString file = resolveFile(tagsDir, QString::fromUtf8(line.sliced(tab + 1, second - tab - 1)));
    if (isMocFile(file))
        return;
    const QByteArrayView address = line.sliced(second + 1);
    if (address.isEmpty() || (address[0] != '/' && !(address[0] >= '0' && address[0] <= '9')))
        return;
    entries.push_back({name, file, QString::fromUtf8(address)});
}

// A tags file read with ordinary reads of bounded size. ctags rewrites the file in place (cut to nothing, then
// written again), so a mapping of it could lose its pages under the reader; a read that comes back short only
// ends the file early.
class TagsReader
{
public:
    // Bytes read at a time; a line longer than this is passed over.
    static constexpr qint64 Window = qint64(1) << 20;
    // Bytes read to find a name while halving.
    static constexpr qint64 Probe = 64 * 1024;

    TagsReader(QFile &file, qint64 size)
        : m_file(file)
        , m_size(size)
    {
    }

    qint64 size() const { return m_size; }

    // The whole lines that start at pos, up to Window bytes (the rest of the file at its end); empty at the end.
    // next: where the following lines start.
    QByteArrayView lines(qint64 pos, qint64 &next)
    {
        for (;;) {
            const QByteArrayView got = read(pos, Window);
            if (got.isEmpty()) {
                next = m_size;
                return got;
            }
            if (pos + got.size() >= m_size) {
                next = m_size;
                return got;
            }
            const qsizetype nl = got.lastIndexOf('\n');
            if (nl >= 0) {
                next = pos + nl + 1;
                return got.first(nl + 1);
            }
            // One line longer than a window: no entry of a sane file, skipped whole.
            pos = lineAfter(pos + got.size());
            if (pos >= m_size) {
                next = m_size;
                return {};
            }
        }
    }

    // Where the first line that starts after pos begins; the size at the end.
    qint64 lineAfter(qint64 pos)
    {
        while (pos < m_size) {
            const QByteArrayView got = read(pos, Window);
            if (got.isEmpty())
                break;
            const qsizetype nl = got.indexOf('\n');
            if (nl >= 0)
                return pos + nl + 1;
            pos += got.size();
        }
        return m_size;
    }

    // A line start at or before the first line whose name is not below key.
    qint64 lowerBound(QByteArrayView key, bool fold)
    {
        qint64 lo = 0; // a line start; every line before it sorts below key
        qint64 hi = m_size;
        while (hi - lo > 4096) {
            const qint64 mid = lo + (hi - lo) / 2;
            QByteArrayView got = read(mid, Probe);
            const qsizetype nl = got.indexOf('\n');
            if (nl < 0)
                break;
            const qint64 start = mid + nl + 1;
            if (start >= hi)
                break;
            got = got.sliced(nl + 1);
            if (got.indexOf('\n') < 0)
                got = read(start, Probe);
            qsizetype end = got.indexOf('\n');
            if (end < 0)
                end = got.size();
            qsizetype next = 0;
            qsizetype tab = 0;
            const QByteArrayView name = TagsText::nameOf(TagsText(got.first(end)).line(0, next), tab);
            if (compareNames(name, key, fold) < 0)
                lo = start;
            else
                hi = start;
        }
        return lo;
    }

private:
    // Up to n bytes from pos; fewer at the end of the file, and where the file has become shorter meanwhile.
    QByteArrayView read(qint64 pos, qint64 n)
    {
        n = std::max<qint64>(std::min(n, m_size - pos), 0);
        m_buffer.resize(n);
        qint64 got = 0;
        if (n > 0 && m_file.seek(pos))
            got = std::max<qint64>(m_file.read(m_buffer.data(), n), 0);
        if (got < n)
            m_size = pos + got;
        return QByteArrayView(m_buffer.constData(), got);
    }

    QFile &m_file;
    qint64 m_size;
    QByteArray m_buffer;
};

// The entries of the name among whole lines read from an unsorted file: only where the name and a TAB stand, a
// line holds the name as its first field when nothing but blanks comes before it.
void collectUnsorted(TagEntries &entries, const QString &name, const QByteArray &key, QByteArrayView bytes,
                     const QString &tagsDir)
{
    const TagsText text(bytes);
    const QByteArray needle = key + '\t';
    const char *base = bytes.data();
    qsizetype from = 0;
    while (from < text.size()) {
        const char *hit = findBytes(base + from, base + text.size(), needle);
        if (!hit)
            break;
        const qsizetype at = hit - base;
        qsizetype start = at;
        while (start > 0 && base[start - 1] != '\n' && isBlankByte(base[start - 1]))
            --start;
        qsizetype next = at + 1;
        if (start == 0 || base[start - 1] == '\n') {
            const QByteArrayView l = text.line(start, next);
            qsizetype tab = 0;
            if (TagsText::nameOf(l, tab) == QByteArrayView(key))
                addEntry(entries, name, l, tab, tagsDir);
        }
        from = next;
    }
}

// The entries of the name among whole lines of a sorted file; false once a line sorts after the name.
bool collectSorted(TagEntries &entries, const QString &name, const QByteArray &key, QByteArrayView bytes, bool fold,
                   const QString &tagsDir)
{
    const TagsText text(bytes);
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype next = 0;
        const QByteArrayView l = text.line(pos, next);
        pos = next;
        qsizetype tab = 0;
        const QByteArrayView field = TagsText::nameOf(l, tab);
        if (tab < 0)
            continue;
        if (compareNames(key, field, fold) < 0)
            return false; // the rest sorts after the name
        if (field == QByteArrayView(key))
            addEntry(entries, name, l, tab, tagsDir);
    }
    return true;
}

void collect(TagEntries &entries, const QString &name, TagsReader &reader, const QString &tagsDir)
{
    const QByteArray key = name.toUtf8();
    if (key.isEmpty())
        return;
    qint64 next = 0;
    // The pseudo-tags stand at the top.
    const SortOrder order = TagsText(reader.lines(0, next)).sortOrder();
    if (order == SortOrder::Unsorted) {
        for (qint64 pos = 0; pos < reader.size(); pos = next)
            collectUnsorted(entries, name, key, reader.lines(pos, next), tagsDir);
        return;
    }
    const bool fold = order == SortOrder::FoldCase;
    for (qint64 pos = reader.lowerBound(key, fold); pos < reader.size(); pos = next) {
        if (!collectSorted(entries, name, key, reader.lines(pos, next), fold, tagsDir))
            return;
    }
}

} // namespace

bool readTagsFile(TagEntries &entries, const QString &name, const QString &tagsPath)
{
    const QFileInfo info(tagsPath);
    // Only regular files: opening a FIFO named "tags" would wait for a writer.
    if (!info.isFile())
        return false;
    QFile file(tagsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QString tagsDir = info.absolutePath();
    const qint64 size = file.size();
    if (size <= 0)
        return true;
    TagsReader reader(file, size);
    collect(entries, name, reader, tagsDir);
    return true;
}

bool findTagsFile(TagEntries &entries, const QString &name, const QString &directory)
{
    QStringList chain;
    QDir dir(QDir(directory).absolutePath());
    for (;;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    // The tags file nearest the root wins.
    for (const QString &d : std::as_const(chain)) {
        if (readTagsFile(entries, name, QDir(d).filePath(QStringLiteral("tags"))))
            return true;
    }
    return false;
}

QString unescapeTagPattern(QStringView pattern)
{
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size() && (pattern[i + 1] == u'/' || pattern[i + 1] == u'\\')) {
            out += pattern[++i];
            continue;
        }
        out += c;
    }
    return out;
}

TagAddress parseTagAddress(const QString &address)
{
    TagAddress a;
    if (address.startsWith(QLatin1String("/^"))) {
        const qsizetype end = address.indexOf(QLatin1String("$/;"), 2);
        if (end >= 0) {
            a.kind = TagAddress::Pattern;
            a.pattern = unescapeTagPattern(QStringView(address).sliced(2, end - 2));
        }
    } else if (!address.isEmpty() && address.at(0).isDigit()) {
        const qsizetype end = address.indexOf(QLatin1String(";\""));
        bool ok = false;
        const int line = end >= 0 ? QStringView(address).first(end).toInt(&ok) : 0;
        if (ok) {
            a.kind = TagAddress::Line;
            a.line = line;
        }
    }
    return a;
}
