#include "CharConverter.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Buffer.h"
#include "SpliceBatch.h"

// ---------------------------------------------------------------------------------------------------------------
// One unit at a time

char16_t CharConverter::zenAlnumToHan(char16_t c)
{
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return char16_t(c - 0xFEE0);
    return c;
}

char16_t CharConverter::zenNumberToHan(char16_t c)
{
    return c >= 0xFF10 && c <= 0xFF19 ? char16_t(c - 0xFEE0) : c;
}

char16_t CharConverter::hanAlnumToZen(char16_t c)
{
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return char16_t(c + 0xFEE0);
    return c;
}

char16_t CharConverter::hanNumberToZen(char16_t c)
{
    return c >= u'0' && c <= u'9' ? char16_t(c + 0xFEE0) : c;
}

char16_t CharConverter::katakanaToHiragana(char16_t c)
{
    return c >= 0x30A1 && c <= 0x30F6 ? char16_t(c - 0x60) : c;
}

char16_t CharConverter::hiraganaToKatakana(char16_t c)
{
    return c >= 0x3041 && c <= 0x3096 ? char16_t(c + 0x60) : c;
}

char16_t CharConverter::toUpper(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    const char32_t u = QChar::toUpper(char32_t(c));
    return u <= 0xFFFF ? char16_t(u) : c;
}

char16_t CharConverter::toLower(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    const char32_t u = QChar::toLower(char32_t(c));
    return u <= 0xFFFF ? char16_t(u) : c;
}

char16_t CharConverter::zenAsciiToHan(char16_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return char16_t(c - 0xFEE0);
    return c == 0x3000 ? char16_t(0x20) : c;
}

// ---------------------------------------------------------------------------------------------------------------
// Kana tables

namespace {

constexpr char16_t HalfVoiced = 0xFF9E;
constexpr char16_t HalfSemiVoiced = 0xFF9F;

// Built once from the toolkit's compatibility mappings of the half-width block: each half-width unit's full-width
// form, and the way back for the full-width katakana.
struct KanaTables
{
    std::array<char16_t, 0x9F - 0x61 + 1> toZen{};
    // Per katakana U+30A1..U+30F6: up to two half-width units, 0 for none.
    std::array<std::array<char16_t, 2>, 0xF6 - 0xA1 + 1> toHan{};

    KanaTables()
    {
        // The half-width form of each full-width unit U+3000..U+33FF that has one.
        char16_t halfOf[0x400] = {};
        auto halfOfFull = [&halfOf](char16_t full) -> char16_t {
            return full >= 0x3000 && full < 0x3400 ? halfOf[full - 0x3000] : 0;
        };
        for (char16_t h = 0xFF61; h <= 0xFF9F; ++h) {
            const QString d = QChar::decomposition(h);
            const char16_t full = d.size() == 1 ? d.at(0).unicode() : h;
            toZen[h - 0xFF61] = full;
            if (full >= 0x3000 && full < 0x3400)
                halfOf[full - 0x3000] = h;
        }
        // The marks stand alone in full width as the spacing marks.
        toZen[HalfVoiced - 0xFF61] = 0x309B;
        toZen[HalfSemiVoiced - 0xFF61] = 0x309C;
        for (char16_t k = 0x30A1; k <= 0x30F6; ++k) {
            std::array<char16_t, 2> &out = toHan[k - 0x30A1];
            if (const char16_t h = halfOfFull(k)) {
                out[0] = h;
                continue;
            }
            // A voiced kana decomposes into its base and the combining mark, each with a half-width form.
            const QString d = QChar::decomposition(k);
            if (QChar::decompositionTag(k) == QChar::Canonical && d.size() == 2) {
                const char16_t base = halfOfFull(d.at(0).unicode());
                const char16_t mark = halfOfFull(d.at(1).unicode());
                if (base && mark) {
                    out[0] = base;
                    out[1] = mark;
                }
            }
        }
    }
};

const KanaTables &kanaTables()
{
    static const KanaTables tables;
    return tables;
}

} // namespace

int CharConverter::zenKanaToHan(char16_t c, char16_t out[2])
{
    if (c < 0x30A1 || c > 0x30F6)
        return 0;
    const std::array<char16_t, 2> &h = kanaTables().toHan[c - 0x30A1];
    if (!h[0])
        return 0;
    out[0] = h[0];
    if (!h[1])
        return 1;
    out[1] = h[1];
    return 2;
}

char16_t CharConverter::hanAsciiToZen(char16_t c)
{
    switch (c) {
    case u' ': return 0x3000;
    case u'"': return 0x201D;
    case u'\'': return 0x2019;
    case u'-': return 0x2010;
    case u'\\': return 0xFFE5;
    default: break;
    }
    return c >= 0x21 && c <= 0x7E ? char16_t(c + 0xFEE0) : c;
}

char16_t CharConverter::hanKanaToZen(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F ? kanaTables().toZen[c - 0xFF61] : c;
}

char16_t CharConverter::markedKana(char16_t kana, char16_t mark)
{
    // The kana whose voiced form is the next code point, and those (ha to ho) whose semi-voiced form follows it.
    static const char16_t voiced[] = {0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,
                                      0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB};
    const bool takesVoiced = std::find(std::begin(voiced), std::end(voiced), kana) != std::end(voiced);
    if (mark == HalfVoiced && takesVoiced)
        return char16_t(kana + 1);
    if (mark == HalfSemiVoiced && takesVoiced && kana >= 0x30CF)
        return char16_t(kana + 2);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Conversions

CharConverter CharConverter::units(UnitConverter f)
{
    return CharConverter(Kind::Units, f);
}

CharConverter CharConverter::zenToHan(bool allChars)
{
    return CharConverter(Kind::ZenToHan, nullptr, allChars);
}

CharConverter CharConverter::hanToZen(bool allChars)
{
    return CharConverter(Kind::HanToZen, nullptr, allChars);
}

CharConverter CharConverter::tabToSpace(TabSpaces spaces)
{
    return CharConverter(Kind::TabToSpace, nullptr, false, std::move(spaces));
}

CharConverter CharConverter::ltGtToChar()
{
    return CharConverter(Kind::LtGtToChar);
}

CharConverter CharConverter::charToLtGt()
{
    return CharConverter(Kind::CharToLtGt);
}

namespace {

// The text of a buffer read in place, through whichever part of the gap buffer holds a position.
class Source
{
public:
    explicit Source(const Buffer &buffer)
        : m_buffer(buffer)
    {
    }
    // pos is of the text as it was; the edits made since moved it on by shift().
    char16_t at(int64_t pos)
    {
        pos += m_shift;
        if (pos < m_lo || pos >= m_hi) {
            const GapBuffer &g = m_buffer.store();
            if (pos < 0 || pos >= g.length())
                return 0;
            if (pos < g.gapPos()) {
                m_lo = 0;
                m_hi = g.gapPos();
                m_base = g.data();
            } else {
                m_lo = g.gapPos();
                m_hi = g.length();
                m_base = g.data() + g.gapLen();
            }
        }
        return m_base[pos];
    }
    int64_t shift() const { return m_shift; }
    // After edits made on the way the parts have moved, and the text from pos on with them.
    void setShift(int64_t shift)
    {
        m_shift = shift;
        m_lo = 1;
        m_hi = 0;
    }

private:
    const Buffer &m_buffer;
    const char16_t *m_base = nullptr;
    int64_t m_lo = 1;
    int64_t m_hi = 0;
    int64_t m_shift = 0;
};

bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Each rule looks at the unit c at pos (inside [pos, end)): when it changes something it appends the new units to
// out and returns how many old units they replace; 0 leaves the unit as it is.
struct UnitsRule
{
    CharConverter::UnitConverter f;
    const char16_t *table;
    int apply(Source &, int64_t, int64_t, char16_t c, std::u16string &out) const
    {
        const char16_t d = table ? table[c] : f(c);
        if (d == c)
            return 0;
        out.push_back(d);
        return 1;
    }
};

struct ZenToHanRule
{
    bool allChars;
    int apply(Source &, int64_t, int64_t, char16_t c, std::u16string &out) const
    {
        if (allChars) {
            const char16_t d = CharConverter::zenAsciiToHan(c);
            if (d != c) {
                out.push_back(d);
                return 1;
            }
        }
        char16_t h[2];
        const int n = CharConverter::zenKanaToHan(c, h);
        if (n == 0)
            return 0;
        out.append(h, size_t(n));
        return 1;
    }
};

struct HanToZenRule
{
    bool allChars;
    int apply(Source &src, int64_t pos, int64_t end, char16_t c, std::u16string &out) const
    {
        if (allChars && c >= 0x20 && c <= 0x7E) {
            out.push_back(CharConverter::hanAsciiToZen(c));
            return 1;
        }
        if (c < 0xFF61 || c > 0xFF9F)
            return 0;
        const char16_t zen = CharConverter::hanKanaToZen(c);
        // The mark joins only when it lies inside the range too.
        if (pos + 1 < end) {
            const char16_t mark = src.at(pos + 1);
            if (const char16_t joined = CharConverter::markedKana(zen, mark)) {
                out.push_back(joined);
                return 2;
            }
        }
        out.push_back(zen);
        return 1;
    }
};

struct TabRule
{
    const CharConverter::TabSpaces *spaces;
    int apply(Source &src, int64_t pos, int64_t end, char16_t c, std::u16string &out) const
    {
        if (c != u'\t')
            return 0;
        int64_t q = pos + 1;
        while (q < end && src.at(q) == u'\t')
            ++q;
        // The view measures the text as it stands.
        const int n = std::max(0, (*spaces)(int(pos + src.shift()), int(q + src.shift())));
        out.append(size_t(n), u' ');
        return int(q - pos);
    }
};

// Whether the units at pos, all inside [pos, end), are those of s.
bool matchesAt(Source &src, int64_t pos, int64_t end, const char16_t *s, int n)
{
    if (end - pos < n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (src.at(pos + i) != s[i])
            return false;
    }
    return true;
}

struct LtGtToCharRule
{
    int apply(Source &src, int64_t pos, int64_t end, char16_t c, std::u16string &out) const
    {
        if (c != u'&')
            return 0;
        if (matchesAt(src, pos, end, u"&lt;", 4)) {
            out.push_back(u'<');
            return 4;
        }
        if (matchesAt(src, pos, end, u"&gt;", 4)) {
            out.push_back(u'>');
            return 4;
        }
        if (matchesAt(src, pos, end, u"&amp;", 5)) {
            out.push_back(u'&');
            return 5;
        }
        return 0;
    }
};

struct CharToLtGtRule
{
    int apply(Source &, int64_t, int64_t, char16_t c, std::u16string &out) const
    {
        switch (c) {
        case u'&': out.append(u"&amp;"); return 1;
        case u'<': out.append(u"&lt;"); return 1;
        case u'>': out.append(u"&gt;"); return 1;
        default: return 0;
        }
    }
};

// New units gathered from which a walk has them made on the way.
constexpr int64_t ChunkUnits = int64_t(1) << 22;

// One walk over the range: the replacements go to a batch that makes them in one pass, so the walk reads the text
// as it was, through the shift of what was made on the way. Changes that touch make one replacement; the others
// their own.
template <class Rule>
class Pass
{
public:
    // Without a batch the walk only counts the replacements and their new units.
    Pass(Buffer &buffer, const Rule &rule, SpliceBatch *batch, std::initializer_list<int *> follow)
        : m_src(buffer)
        , m_rule(rule)
        , m_batch(batch)
    {
        for (int *p : follow)
            m_follow.push_back(Follow{p, *p});
    }

    int64_t units() const { return m_units; }
    int64_t removed() const { return m_removed; }
    int64_t growth() const { return m_growth; }

    // The number of replacements; end and the positions to follow are where they will be once they are made.
    int64_t walk(int64_t from, int64_t &end)
    {
        int64_t pos = from;
        while (pos < end) {
            const char16_t c = m_src.at(pos);
            if (isBreak(c)) {
                flush();
                ++pos;
                continue;
            }
            m_piece.clear();
            const int k = m_rule.apply(m_src, pos, end, c, m_piece);
            if (k == 0) {
                ++pos;
                flush();
                continue;
            }
            if (m_runStart < 0 || pos != m_runEnd || m_text.size() >= size_t(CharConverter::MaxStretch)) {
                flush();
                m_runStart = pos;
            }
            m_text += m_piece;
            pos += k;
            m_runEnd = pos;
        }
        flush();
        end += m_shift;
        for (const Follow &f : m_follow)
            *f.at = static_cast<int>(f.done ? f.to : f.from + f.shift);
        return m_runs;
    }

private:
    struct Follow
    {
        int *at;
        int64_t from; // where it is in the text as it was
        int64_t shift = 0;
        int64_t to = 0;
        bool done = false;
    };

    // Ends the pending replacement.
    void flush()
    {
        if (m_runStart < 0)
            return;
        const int64_t n = m_runEnd - m_runStart;
        const int64_t m = int64_t(m_text.size());
        ++m_runs;
        m_units += m;
        m_removed += n;
        m_growth += std::max<int64_t>(0, m - n);
        if (m_batch) {
            m_batch->replace(int(m_runStart + m_batch->shift()), int(n), m_text.data(), int(m));
            // The new texts of a whole large text are not held at once: what is gathered is made on the way.
            if (m_batch->pendingUnits() >= ChunkUnits) {
                m_batch->commitSoFar();
                m_src.setShift(m_batch->shift());
            }
        }
        const int64_t delta = m - n;
        for (Follow &f : m_follow) {
            if (f.done)
                continue;
            if (f.from >= m_runEnd) {
                f.shift += delta;
            } else if (f.from > m_runStart) {
                f.to = m_runStart + f.shift + std::min(f.from - m_runStart, m);
                f.done = true;
            }
        }
        m_shift += delta;
        m_runStart = -1;
        m_text.clear();
    }

    Source m_src;
    const Rule &m_rule;
    SpliceBatch *m_batch;
    std::vector<Follow> m_follow;
    int64_t m_runs = 0;
    int64_t m_units = 0;
    int64_t m_removed = 0;
    int64_t m_growth = 0;
    int64_t m_shift = 0;
    int64_t m_runStart = -1;
    int64_t m_runEnd = -1;
    std::u16string m_text;
    std::u16string m_piece;
};

template <class Rule>
int64_t convertRange(Buffer &buffer, const Rule &rule, int from, int &end, std::initializer_list<int *> follow)
{
    int64_t last = end;
    // A first walk counts, so that the room for the replacements is taken, and faulted in, once.
    Pass<Rule> plan(buffer, rule, nullptr, {});
    const int64_t runs = plan.walk(from, last);
    if (runs == 0)
        return 0;
    last = end;
    {
        // Room for one piece of the new texts, and the edits that come with it.
        const int64_t units = std::min(plan.units(), ChunkUnits + CharConverter::MaxStretch);
        SpliceBatch batch(buffer, plan.units() > 0 ? runs * units / plan.units() + 1 : runs, units);
        // Made in pieces, the edits would otherwise grow the text and the undo records piece by piece.
        if (plan.units() > units)
            batch.reserveText(from, plan.growth(), plan.removed() + (last - from) / 8 + 64);
        Pass<Rule>(buffer, rule, &batch, follow).walk(from, last);
    }
    end = int(last);
    return runs;
}

} // namespace

int64_t CharConverter::run(Buffer &buffer, int from, int &end, std::initializer_list<int *> follow) const
{
    const int size = int(buffer.size());
    from = std::clamp(from, 0, size);
    end = std::clamp(end, from, size);
    if (from == end)
        return 0;
    switch (m_kind) {
    case Kind::Units: {
        // A long range looks every unit up in a table rather than calling the converter.
        std::vector<char16_t> table;
        if (end - from > 0x10000) {
            table.resize(0x10000);
            for (int c = 0; c < 0x10000; ++c)
                table[size_t(c)] = m_unit(char16_t(c));
        }
        return convertRange(buffer, UnitsRule{m_unit, table.empty() ? nullptr : table.data()}, from, end, follow);
    }
    case Kind::ZenToHan: return convertRange(buffer, ZenToHanRule{m_allChars}, from, end, follow);
    case Kind::HanToZen: return convertRange(buffer, HanToZenRule{m_allChars}, from, end, follow);
    case Kind::TabToSpace: return convertRange(buffer, TabRule{&m_tabSpaces}, from, end, follow);
    case Kind::LtGtToChar: return convertRange(buffer, LtGtToCharRule{}, from, end, follow);
    case Kind::CharToLtGt: return convertRange(buffer, CharToLtGtRule{}, from, end, follow);
    }
    return 0;
}
