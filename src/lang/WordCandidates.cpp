#include "WordCandidates.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Buffer.h"
#include "CompletionCandidates.h"
#include "Tokenizer.h"

namespace {

// Word characters by unit for the hot loops; units from 256 up are never word characters.
struct WordTable
{
    bool word[256];
    WordTable()
    {
        for (int c = 0; c < 256; ++c)
            word[c] = isCmplWordChar(char16_t(c));
    }
};

const WordTable &wordTable()
{
    static const WordTable table;
    return table;
}

// A text in up to two contiguous parts (a gap buffer's halves, or one string).
struct Units
{
    const char16_t *a = nullptr;
    int64_t na = 0;
    const char16_t *b = nullptr;
    int64_t nb = 0;

    int64_t length() const { return na + nb; }
    char16_t at(int64_t p) const
    {
        if (static_cast<uint64_t>(p) >= static_cast<uint64_t>(na + nb))
            return 0;
        return p < na ? a[p] : b[p - na];
    }
};

Units unitsOf(const Buffer &buffer)
{
    Units u;
    u.a = buffer.store().firstPart();
    u.na = buffer.store().firstPartLength();
    u.b = buffer.store().secondPart();
    u.nb = buffer.store().length() - u.na;
    return u;
}

Units unitsOf(const QString &text)
{
    Units u;
    u.a = reinterpret_cast<const char16_t *>(text.utf16());
    u.na = text.size();
    return u;
}

const char16_t *findUnit(const char16_t *p, const char16_t *e, char16_t c)
{
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
    for (; e - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
        const __m128i m = _mm_packs_epi16(_mm_cmpeq_epi16(x, needle), _mm_cmpeq_epi16(y, needle));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(m));
        if (mask)
            return p + __builtin_ctz(mask);
    }
#endif
    for (; p < e; ++p) {
        if (*p == c)
            return p;
    }
    return e;
}

// Distinct words with what ordering needs: the key of their last touch before the prefix's place (include texts
// and earlier text, in scan order; -1 when none) and their first occurrence after it (-1 when none).
class WordIndex
{
public:
    struct Word
    {
        uint64_t hash = 0;
        int64_t poolOffset = 0;
        int length = 0;
        int64_t lastKey = -1;
        int64_t firstAfter = -1;
    };

    WordIndex() { m_slots.assign(1024, -1); }

    // The word of the n units (read through u from pos); made when new.
    Word &find(const Units &u, int64_t pos, int n, uint64_t hash)
    {
        size_t mask = m_slots.size() - 1;
        size_t i = static_cast<size_t>(hash) & mask;
        while (m_slots[i] >= 0) {
            Word &w = m_words[size_t(m_slots[i])];
            if (w.hash == hash && w.length == n && equals(w, u, pos))
                return w;
            i = (i + 1) & mask;
        }
        Word w;
        w.hash = hash;
        w.length = n;
        w.poolOffset = int64_t(m_pool.size());
        m_pool.resize(m_pool.size() + size_t(n));
        for (int k = 0; k < n; ++k)
            m_pool[size_t(w.poolOffset + k)] = u.at(pos + k);
        m_slots[i] = int32_t(m_words.size());
        m_words.push_back(w);
        if (m_words.size() * 2 > m_slots.size())
            grow();
        return m_words.back();
    }

    Word &find(const QString &word)
    {
        return find(unitsOf(word), 0, int(word.size()), hashOf(unitsOf(word), 0, word.size()));
    }

    static uint64_t hashOf(const Units &u, int64_t pos, int64_t n)
    {
        uint64_t h = 0xcbf29ce484222325ull;
        for (int64_t k = 0; k < n; ++k)
            h = (h ^ u.at(pos + k)) * 0x100000001b3ull;
        return h;
    }

    std::vector<Word> &words() { return m_words; }
    QString text(const Word &w) const
    {
        return QString(reinterpret_cast<const QChar *>(m_pool.data() + w.poolOffset), w.length);
    }

private:
    bool equals(const Word &w, const Units &u, int64_t pos) const
    {
        const char16_t *s = m_pool.data() + w.poolOffset;
        for (int k = 0; k < w.length; ++k) {
            if (s[k] != u.at(pos + k))
                return false;
        }
        return true;
    }

    void grow()
    {
        std::vector<int32_t> table(m_slots.size() * 2, -1);
        const size_t mask = table.size() - 1;
        for (size_t n = 0; n < m_words.size(); ++n) {
            size_t i = static_cast<size_t>(m_words[n].hash) & mask;
            while (table[i] >= 0)
                i = (i + 1) & mask;
            table[i] = int32_t(n);
        }
        m_slots.swap(table);
    }

    std::vector<int32_t> m_slots;
    std::vector<Word> m_words;
    std::vector<char16_t> m_pool;
};

// Finds every occurrence of prefix that no word character precedes, extends it over the word characters that
// follow, and hands (start, end) to hit, which returns false to stop. The search goes on after each word. Only
// occurrences that start in [from, to) are found; the text around the range still decides where words end.
template <class Hit>
void scanWords(const Units &u, const QString &prefix, Hit &&hit, int64_t from = 0, int64_t to = -1)
{
    const WordTable &table = wordTable();
    auto isWord = [&table](char16_t c) { return c < 256 && table.word[c]; };
    const char16_t c0 = prefix.at(0).unicode();
    const char16_t *pre = reinterpret_cast<const char16_t *>(prefix.utf16());
    const int64_t m = prefix.size();
    const int64_t length = u.length();
    const int64_t stop = to < 0 ? length : std::min(to, length);
    int64_t p = std::max<int64_t>(from, 0);
    while (p < stop) {
        const char16_t *base;
        int64_t lo, hi;
        if (p < u.na) {
            base = u.a;
            lo = 0;
            hi = std::min(u.na, stop);
        } else {
            base = u.b;
            lo = u.na;
            hi = stop;
        }
        const char16_t *end = base + (hi - lo);
        const char16_t *q = findUnit(base + (p - lo), end, c0);
        if (q == end) {
            p = hi;
            continue;
        }
        const int64_t h = lo + (q - base);
        if (h > 0 && isWord(u.at(h - 1))) {
            p = h + 1;
            continue;
        }
        int64_t k = 1;
        while (k < m && u.at(h + k) == pre[k])
            ++k;
        if (k < m || h + m > length) {
            p = h + 1;
            continue;
        }
        int64_t e = h + m;
        while (e < length && isWord(u.at(e)))
            ++e;
        if (!hit(h, e))
            return;
        p = e;
    }
}

// Present entries of the words before, counted from any index to the end, as entries leave.
class Fenwick
{
public:
    explicit Fenwick(size_t n)
        : m_tree(n + 1, 0)
    {
        for (size_t i = 1; i <= n; ++i) {
            m_tree[i] += 1;
            const size_t j = i + (i & (~i + 1));
            if (j <= n)
                m_tree[j] += m_tree[i];
        }
        m_count = int64_t(n);
    }
    void remove(size_t index)
    {
        for (size_t i = index + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] -= 1;
        --m_count;
    }
    // Present entries at or after index.
    int64_t fromIndex(size_t index) const
    {
        int64_t before = 0;
        for (size_t i = index; i > 0; i -= i & (~i + 1))
            before += m_tree[i];
        return m_count - before;
    }

private:
    std::vector<int64_t> m_tree;
    int64_t m_count = 0;
};

} // namespace

int collectWordCandidates(const Buffer &buffer, QStringList &list, const QString &prefix, int start,
                          const QStringList &includeTexts, int64_t reach)
{
    if (prefix.isEmpty())
        return 0;
    WordIndex index;
    int64_t key = 0;
    // What the list holds already counts as offered, in its order.
    for (const QString &word : std::as_const(list))
        index.find(word).lastKey = key++;
    for (const QString &text : includeTexts) {
        const Units u = unitsOf(text);
        scanWords(u, prefix, [&](int64_t h, int64_t e) {
            index.find(u, h, int(e - h), WordIndex::hashOf(u, h, e - h)).lastKey = key++;
            return true;
        });
    }
    const Units u = unitsOf(buffer);
    scanWords(u, prefix, [&](int64_t h, int64_t e) {
        if (h == start)
            return true;
        WordIndex::Word &w = index.find(u, h, int(e - h), WordIndex::hashOf(u, h, e - h));
        if (h < start)
            w.lastKey = key++;
        else if (w.firstAfter < 0)
            w.firstAfter = h;
        return true;
    }, reach < 0 ? 0 : int64_t(start) - reach, reach < 0 ? -1 : int64_t(start) + reach);

    std::vector<WordIndex::Word> &words = index.words();
    std::vector<size_t> before;
    std::vector<size_t> after;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].lastKey >= 0)
            before.push_back(i);
        if (words[i].firstAfter >= 0)
            after.push_back(i);
    }
    std::sort(before.begin(), before.end(),
              [&words](size_t x, size_t y) { return words[x].lastKey < words[y].lastKey; });
    std::sort(after.begin(), after.end(),
              [&words](size_t x, size_t y) { return words[x].firstAfter < words[y].firstAfter; });
    const int n = int(before.size());

    // A word found after the place moves there unless the words already there outnumber its distance from the
    // end of the words before (it is at least as near before as after).
    std::vector<int64_t> placeBefore(words.size(), -1);
    for (size_t i = 0; i < before.size(); ++i)
        placeBefore[before[i]] = int64_t(i);
    Fenwick present(before.size());
    std::vector<bool> moved(before.size(), false);
    std::vector<size_t> afterList;
    for (size_t w : after) {
        const int64_t at = placeBefore[w];
        if (at < 0) {
            afterList.push_back(w);
            continue;
        }
        if (int64_t(afterList.size()) >= present.fromIndex(size_t(at)))
            continue;
        present.remove(size_t(at));
        moved[size_t(at)] = true;
        afterList.push_back(w);
    }

    // The words before in the order of their last touch (the caller's entries among them), then those after.
    QStringList result;
    result.reserve(qsizetype(before.size() + afterList.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        if (!moved[i])
            result.append(index.text(words[before[i]]));
    }
    for (size_t w : afterList)
        result.append(index.text(words[w]));
    list = result;
    return n > 0 ? n - 1 : 0;
}

QStringList includedFileNames(const Buffer &buffer)
{
    QStringList names;
    const int count = buffer.lineTable().count();
    const int lines = std::min(100, count);
    for (int line = 0; line < lines; ++line) {
        const int64_t from = buffer.lineStartPosition(line);
        // An include line is short: a long line (minified code) is not read whole for it.
        const int64_t to = std::min<int64_t>(from + 4096, line + 1 < count ? buffer.lineStartPosition(line + 1)
                                                                          : buffer.size());
        if (from >= to)
            continue;
        Tokenizer tk(&buffer, from, to);
        if (!tk.is(u'#') || tk.nextText() != QLatin1String("include") || tk.nextToken() != TokenKind::String)
            continue;
        const QString quoted = tk.text();
        if (quoted.size() >= 2)
            names.append(quoted.mid(1, quoted.size() - 2));
    }
    return names;
}
