#pragma once

#include <QString>
#include <algorithm>

#include "TextSource.h"

// A text handed out at most `piece` units per read, so that a reader meets the end of what it holds anywhere;
// lostAt cuts it short there, as a source whose text went away.
class PieceSource : public TextSource
{
public:
    PieceSource(const QString &text, int64_t piece, int64_t lostAt = -1)
        : m_text(text)
        , m_piece(piece)
        , m_lostAt(lostAt)
    {
    }

    int64_t size() const override { return m_text.size(); }
    int64_t read(char16_t *dst, int64_t max) override
    {
        const int64_t end = m_lostAt >= 0 ? std::min<int64_t>(m_lostAt, m_text.size()) : m_text.size();
        const int64_t n = std::min({max, m_piece, end - m_pos});
        if (n <= 0)
            return 0;
        std::copy_n(reinterpret_cast<const char16_t *>(m_text.utf16()) + m_pos, n, dst);
        m_pos += n;
        ++m_reads;
        return n;
    }
    bool isLost() const override { return m_lostAt >= 0 && m_pos >= m_lostAt; }
    int64_t reads() const { return m_reads; }

private:
    QString m_text;
    int64_t m_piece;
    int64_t m_lostAt;
    int64_t m_pos = 0;
    int64_t m_reads = 0;
};
