/*
 * Keeps the unread rest of the snapshot as an ordered list of pieces, each either a range of the
 * live Buffer's text or units copied aside. The constructor registers with the Buffer, which calls
 * replacing() before each edit so that touched pieces are split, copied or shifted. read() drains
 * pieces from the front. Too many pieces or too much kept text calls lose(), and read() then
 * returns 0.
 */
#include "TextSnapshot.h"

#include <algorithm>

#include "Buffer.h"

namespace {
// Edits all over the unread text (a replacement on every line, say) would split it into ever more pieces, each
// edit walking them all: past this many the snapshot gives up.
constexpr size_t MaxPieces = 4096;
// 16 << 20 = 16,777,216 units kept aside at most, unless setKeepLimit changes it.
constexpr int64_t DefaultKeepLimit = int64_t(16) << 20;
} // namespace

TextSnapshot::TextSnapshot(Buffer &buffer)
    : m_buffer(&buffer)
    , m_size(buffer.size())
    , m_keepLimit(DefaultKeepLimit)
{
    // An empty Buffer gets no pieces, so read() returns 0 at once.
    if (m_size > 0)
        m_pieces.push_back({0, m_size, {}});
    buffer.m_snapshots.push_back(this);
}

TextSnapshot::~TextSnapshot()
{
    if (m_buffer)
        std::erase(m_buffer->m_snapshots, this);
}

int64_t TextSnapshot::read(char16_t *dst, int64_t max)
{
    if (m_lost)
        return 0;
    int64_t n = 0;
    size_t used = 0;
    while (n < max && used < m_pieces.size()) {
        Piece &p = m_pieces[used];
        const int64_t take = std::min(max - n, p.length);
        // Live pieces are read at their current Buffer position; kept pieces from their copy, past
        // what was already read.
        if (p.kept.empty()) {
            m_buffer->copyText(p.pos, dst + n, take);
        } else {
            std::copy_n(p.kept.data() + p.pos, take, dst + n);
        }
        p.pos += take;
        p.length -= take;
        n += take;
        if (p.length == 0) {
            // A live piece's kept is empty, so only kept pieces lower the held count.
            m_keptNow -= int64_t(p.kept.size());
            ++used;
        }
    }
    m_pieces.erase(m_pieces.begin(), m_pieces.begin() + std::ptrdiff_t(used));
    m_position += n;
    return n;
}

void TextSnapshot::replacing(int64_t pos, int64_t removed, int64_t added)
{
    if (m_lost)
        return;
    const int64_t end = pos + removed;
    const int64_t delta = added - removed;
    size_t i = 0;
    while (i < m_pieces.size()) {
        Piece &p = m_pieces[i];
        const int64_t a = p.pos;
        const int64_t b = a + p.length;
        // Kept pieces never move with edits, and live pieces wholly before the edit stay as they
        // are.
        if (!p.kept.empty() || b <= pos) {
            ++i;
            continue;
        }
        if (a >= end) {
            p.pos += delta;
            ++i;
            continue;
        }
        // The edit reaches into this piece: what lies before it stays, what it removes is copied aside, what
        // lies after it moves.
        std::vector<Piece> parts;
        // Example: piece [5, 20), edit at 10 removing 4, adding 1: parts are live [5, 10), kept 4
        // units, and live 6 units from 14 + (-3) = 11.
        if (a < pos)
            parts.push_back({a, pos - a, {}});
        const int64_t from = std::max(a, pos);
        const int64_t to = std::min(b, end);
        if (to > from) {
            if (m_keptNow + (to - from) > m_keepLimit) {
                lose();
                return;
            }
            Piece kept{0, to - from, std::u16string(size_t(to - from), u'\0')};
            m_buffer->copyText(from, kept.kept.data(), to - from);
            m_keptNow += to - from;
            m_keptUnits += to - from;
            parts.push_back(std::move(kept));
        }
        if (b > end)
            parts.push_back({end + delta, b - end, {}});
        if (m_pieces.size() - 1 + parts.size() > MaxPieces) {
            lose();
            return;
        }
        m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(i));
        m_pieces.insert(m_pieces.begin() + std::ptrdiff_t(i), std::make_move_iterator(parts.begin()),
                        std::make_move_iterator(parts.end()));
        // Steps past the new parts, which already match the edited text.
        i += parts.size();
    }
}

void TextSnapshot::lose()
{
    m_lost = true;
    m_pieces.clear();
    m_keptNow = 0;
}
