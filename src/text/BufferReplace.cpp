// Buffer operations that combine the search engine with editing.
#include "Buffer.h"

#include <algorithm>

#include "TextSearch.h"

bool Buffer::isWordBegin(int64_t pos) const
{
    if (pos <= 0)
        return true;
    const char16_t before = m_text.at(pos - 1);
    return before <= 32 || charClass(before) != charClass(m_text.at(pos));
}

bool Buffer::isWordEnd(int64_t pos) const
{
    if (pos >= m_text.length())
        return true;
    const char16_t at = m_text.at(pos);
    return at <= 32 || charClass(m_text.at(pos - 1)) != charClass(at);
}

int Buffer::replaceAll(const char16_t *pattern, int patternLength, const char16_t *replacement, int replacementLength,
                       unsigned flags, int algorithm, int from, int &last, int &lastHit, bool global, bool *tooComplex)
{
    m_changeList.clear();
    lastHit = -1;
    if (last < 0 || last > m_text.length())
        last = static_cast<int>(m_text.length());
    if (tooComplex)
        *tooComplex = false;

    TextSearch search;
    const bool ok = search.setup(pattern, patternLength, flags, algorithm);
    // Back references mean something whenever the search is an expression.
    const bool expand = search.isRegExp();
    const QString plain = QString::fromUtf16(replacement, std::max(replacementLength, 0));

    openUndoBlock();
    int count = 0;
    // Hits come in text order, so each edit moves the gap only from the previous one and the
    // whole run stays linear; one undo block takes every replacement back.
    int hit = ok ? search.findForward(*this, from, last) : -1;
    while (hit >= 0) {
        const QString text = expand ? expandReplacement(plain, search.captures(), *this) : plain;
        const int matchLength = search.m_matchLength;
        const int textLength = static_cast<int>(text.size());
        if (!replaceText(hit, matchLength, text, positionToLine(hit)))
            break;
        lastHit = hit;
        last += textLength - matchLength;
        ++count;
        int next = hit + textLength;
        if (!global) {
            // On to the start of the next line, whatever break ends this one (a lone CR too).
            const int64_t lineEnd = m_lines.start(positionToLine(next) + 1);
            next = static_cast<int>(std::clamp<int64_t>(lineEnd, next, last));
        }
        hit = search.findForward(*this, next, last);
    }
    if (tooComplex)
        *tooComplex = search.tooComplex();
    closeUndoBlock();
    return count;
}

bool Buffer::markMatchedLines(const char16_t *pattern, int length, bool *tooComplex)
{
    if (tooComplex)
        *tooComplex = false;
    const int entries = m_lines.count();
    for (int i = 0; i < entries; ++i)
        m_lines.clearFlags(i, Marked);
    TextSearch search;
    if (!search.setup(pattern, length, SearchFlag::RegExp, SearchAlgorithm::RegExp))
        return false;
    // Every line but the closing entry; an empty match counts, so ^$ marks the empty lines.
    for (int i = 0; i + 1 < entries; ++i) {
        if (search.matchesLine(*this, i))
            m_lines.setFlags(i, Marked);
        if (search.tooComplex()) {
            for (int k = 0; k <= i; ++k)
                m_lines.clearFlags(k, Marked);
            if (tooComplex)
                *tooComplex = true;
            return false;
        }
    }
    return true;
}

int Buffer::findText(TextSearch &search, const char16_t *pattern, int length, int from, unsigned flags, int last,
                     int algorithm)
{
    if (!search.setup(pattern, length, flags, algorithm))
        return -1;
    return search.findForward(*this, from, last);
}

QString expandReplacement(const QString &replacement, const TextSearch::Captures &matches, const Buffer &buffer)
{
    QString out;
    out.reserve(replacement.size());
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        if (c != u'\\' || i + 1 == n) {
            out += c;
            continue;
        }
        const char16_t d = replacement[++i].unicode();
        if (d >= u'0' && d <= u'9') {
            const size_t k = d - u'0';
            if (k < matches.size() && matches[k].first >= 0)
                out += getText(buffer, matches[k].first, matches[k].second - matches[k].first);
        } else if (d == u'n') {
            out += u'\n';
        } else if (d == u'r') {
            out += u'\r';
        } else if (d == u't') {
            out += u'\t';
        } else {
            out += QChar(d);
        }
    }
    return out;
}
