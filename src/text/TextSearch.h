#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SearchAlgorithm.h"
#include "SearchFlag.h"

class Buffer;
class GapBuffer;

// A reusable search: set up once with a pattern, flags and an algorithm, then asked for the
// next hit forward or backward in a Buffer as often as needed. Literal algorithms read the two
// halves of the text store by pointer; regular expressions run line by line on contiguous runs
// (the search may move the gap for that, which changes no text).
class TextSearch
{
public:
    // Where the last regular-expression hit and each of its groups lie, as text positions
    // (begin, end); a group that took no part is (-1, -1). Positions, not pointers, so that
    // they stay valid when the gap moves.
    using Captures = std::vector<std::pair<int64_t, int64_t>>;

    // Longest pattern the bit-parallel tables hold (SBNDM needs one bit more).
    static constexpr int MaxBitPattern = 32;

    TextSearch();
    ~TextSearch();
    TextSearch(const TextSearch &) = delete;
    TextSearch &operator=(const TextSearch &) = delete;

    // False for an empty pattern, a literal pattern longer than 65,535 units and an expression
    // that does not compile; every search then gives -1.
    bool setup(const char16_t *pattern, int length, unsigned flags, int algorithm);
    bool setup(const QString &pattern, unsigned flags, int algorithm);
    void clear();

    // What a forward search makes of an expression's match of length 0.
    enum class EmptyMatch : uint8_t {
        Hit,       // a hit at its place, like any other
        NotAtFrom, // a hit, except at from itself (where the match before it ended)
        PassOver,  // no hit: the search goes on to the first longer match
    };

    // The first hit that starts at or after from and ends at or before last (last < 0 or
    // beyond the text: the text length); -1 when none. An empty hit lies at last only where a
    // line's text ends there ($ of a range's last line, never ^ of the line after it). The text
    // after the last line break is no line.
    int findForward(Buffer &buffer, int from, int last = -1, EmptyMatch empty = EmptyMatch::Hit);
    // The last hit before from (from < 0 or beyond the text: past the text's end, so that an
    // empty hit at the end is found too); -1 when none.
    int findBackward(Buffer &buffer, int from, int lowest = 0);
    // True when the expression matches somewhere in the line (without its break), an empty
    // match included.
    bool matchesLine(Buffer &buffer, int line);

    // An expression search may spend only so many backtracking steps beyond a plain scan of
    // its text before it is given up as too complex. Each search has that budget of its own,
    // except that the searches between beginBatch() and endBatch() share one (a replace-all,
    // a marking pass), so that they give up as a whole.
    void beginBatch();
    void endBatch();

    bool isValid() const { return m_searchFn != nullptr || m_regex != nullptr; }
    bool isRegExp() const { return m_algorithm == SearchAlgorithm::RegExp; }
    unsigned flags() const { return m_flags; }
    int algorithm() const { return m_algorithm; }
    int patternLength() const { return m_patternLength; }
    // Units before a search's start that the expression's look-behinds may reach, nested ones
    // too (a \b there reads one unit more); 0 for the literal algorithms.
    int64_t lookBehind() const;
    // The last search gave up on an expression that needed more than its step or memory
    // limit, or than what was left of the budget; its result was "no hit".
    bool tooComplex() const { return m_tooComplex; }
    const Captures &captures() const { return m_matches; }
    // Why the last setup of an expression failed ("missing closing parenthesis at 3"); empty
    // when it compiled or was no expression.
    const QString &errorText() const { return m_errorText; }

    // Units in the last hit: the pattern length, or the length of the last expression match.
    int m_matchLength = 0;

private:
    struct Regex;
    using SearchFn = int64_t (TextSearch::*)(const char16_t *t, int64_t lo, int64_t hi) const;
    using BackFn = int64_t (TextSearch::*)(const char16_t *t, int64_t lo, int64_t hi, int64_t sMax) const;

    bool setupRegex();
    bool allocBitTable(uint32_t fill);
    void setBits(char16_t c, uint32_t bits);

    int64_t forwardOnce(Buffer &buffer, int64_t from, int64_t last, EmptyMatch empty);
    int64_t backwardOnce(Buffer &buffer, int64_t from, int64_t lowest);
    int64_t scanForward(const GapBuffer &text, int64_t from, int64_t last) const;
    int64_t scanBackward(const GapBuffer &text, int64_t lo, int64_t hiEnd, int64_t sMax) const;

    bool equalAt(const char16_t *t) const;
    int64_t singleForward(const char16_t *t, int64_t lo, int64_t hi) const;
    int64_t bruteForward(const char16_t *t, int64_t lo, int64_t hi) const;
    int64_t quickForward(const char16_t *t, int64_t lo, int64_t hi) const;
    int64_t shiftAndForward(const char16_t *t, int64_t lo, int64_t hi) const;
    int64_t tessolinForward(const char16_t *t, int64_t lo, int64_t hi) const;
    int64_t bndmForward(const char16_t *t, int64_t lo, int64_t hi) const;
    int64_t sbndmForward(const char16_t *t, int64_t lo, int64_t hi) const;
    int64_t bruteBackward(const char16_t *t, int64_t lo, int64_t hi, int64_t sMax) const;
    int64_t quickBackward(const char16_t *t, int64_t lo, int64_t hi, int64_t sMax) const;
    int64_t shiftAndBackward(const char16_t *t, int64_t lo, int64_t hi, int64_t sMax) const;

    // emptyOptions: the PCRE2 options that keep out empty matches (none, at the start, all).
    int regexMatch(Buffer &buffer, int64_t lineStart, int64_t textEnd, int64_t pos, int64_t startLimit,
                   bool anchored, uint32_t emptyOptions, int64_t &start, int64_t &end);
    int64_t regexForward(Buffer &buffer, int64_t from, int64_t last, EmptyMatch empty);
    int64_t regexBackward(Buffer &buffer, int64_t from);

    unsigned m_flags = 0;
    bool m_ignoreCase = false;
    bool m_wholeWord = false;
    uint8_t m_algorithm = 0;
    int m_patternLength = 0;
    std::unique_ptr<uint32_t[]> m_bitTable;
    std::u16string m_pattern;
    SearchFn m_searchFn = nullptr;
    BackFn m_backFn = nullptr;
    bool m_backFromLowest = false;
    bool m_backEndsBeforeFrom = false;
    std::unique_ptr<Regex> m_regex;
    Captures m_matches;
    uint16_t m_shift[256] = {};
    uint16_t m_backShift[256] = {};
    bool m_tooComplex = false;
    bool m_batch = false;
    int64_t m_stepBudget = 0;
    int m_lineHint = 0;
    QString m_errorText;
    mutable std::vector<char16_t> m_bridge;
};

// The replacement text for one expression hit: backslash and a digit d gives group d (0 the
// whole match; nothing for a group that does not exist or took no part), backslash n, r, t
// give LF, CR, TAB, a backslash before any other unit gives that unit, and a final backslash
// stays. The group texts are read from buffer, which must not have changed since the hit.
QString expandReplacement(const QString &replacement, const TextSearch::Captures &matches, const Buffer &buffer);
