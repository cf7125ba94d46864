#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "SearchFlag.h"

// Expressions with look-behinds inside look-behinds (and behind look-aheads, and in a called group), with what perl
// makes of them on one text: the first hit at or after each position, the last hit before each position, and every
// hit of the text bracketed (s/pattern/[$&]/g). Each hit takes at least one unit, so perl's rule for empty matches
// never comes in; no hit reaches over a line break.
namespace NestedLookBehinds {

struct Case
{
    const char *name;
    const char *pattern;
    unsigned flags;
    const char *text;
    const char *forward;  // for each position 0 to the text's length: start:length of the first hit from it, or -1
    const char *backward; // for each position 0 to the text's length: start:length of the last hit before it, or -1
    const char *bracketed;
    int count;
};

inline const QList<Case> &cases()
{
    static const QList<Case> all = {
        {"depth 2, fixed", "(?<=(?<=abc)def)g|e", 0, "abcdefg",
         "4:1 4:1 4:1 4:1 4:1 6:1 6:1 -1",
         "-1 -1 -1 -1 -1 4:1 4:1 6:1",
         "abcd[e]f[g]", 2},
        {"depth 2, fixed, two lines", "(?<=(?<=abc)def)g|e", 0, "abcdefg\nabcdefg",
         "4:1 4:1 4:1 4:1 4:1 6:1 6:1 12:1 12:1 12:1 12:1 12:1 12:1 14:1 14:1 -1",
         "-1 -1 -1 -1 -1 4:1 4:1 6:1 6:1 6:1 6:1 6:1 6:1 12:1 12:1 14:1",
         "abcd[e]f[g]\nabcd[e]f[g]", 4},
        {"depth 2, counted", "(?<=(?<=x{5})y{5})z|y", 0, "xxxxxyyyyyz",
         "5:1 5:1 5:1 5:1 5:1 5:1 6:1 7:1 8:1 9:1 10:1 -1",
         "-1 -1 -1 -1 -1 -1 5:1 6:1 7:1 8:1 9:1 10:1",
         "xxxxx[y][y][y][y][y][z]", 6},
        {"depth 3, fixed", "(?<=(?<=(?<=ab)cd)ef)g", 0, "abcdefg xbcdefg abcdefg",
         "6:1 6:1 6:1 6:1 6:1 6:1 6:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 22:1 "
         "22:1 -1",
         "-1 -1 -1 -1 -1 -1 -1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 22:1",
         "abcdef[g] xbcdefg abcdef[g]", 2},
        {"depth 3, counted", "(?<=(?<=(?<=a{2})b{2})c{2})d|c", 0, "aabbccd abbccd aabbccd",
         "4:1 4:1 4:1 4:1 4:1 5:1 6:1 11:1 11:1 11:1 11:1 11:1 12:1 19:1 19:1 19:1 19:1 19:1 19:1 19:1 20:1 21:1 -1",
         "-1 -1 -1 -1 -1 4:1 5:1 6:1 6:1 6:1 6:1 6:1 11:1 12:1 12:1 12:1 12:1 12:1 12:1 12:1 19:1 20:1 21:1",
         "aabb[c][c][d] abb[c][c]d aabb[c][c][d]", 8},
        {"\\b at the deepest start", "(?<=(?<=\\bab)cd)e|d", 0, "ab abcde xabcde abcde",
         "6:1 6:1 6:1 6:1 6:1 6:1 6:1 7:1 13:1 13:1 13:1 13:1 13:1 13:1 19:1 19:1 19:1 19:1 19:1 19:1 20:1 -1",
         "-1 -1 -1 -1 -1 -1 -1 6:1 7:1 7:1 7:1 7:1 7:1 7:1 13:1 13:1 13:1 13:1 13:1 13:1 19:1 20:1",
         "ab abc[d][e] xabc[d]e abc[d][e]", 5},
        {"\\B at the deepest start", "(?<=(?<=\\Bab)cd)e", 0, "ab abcde xabcde",
         "14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 14:1 -1",
         "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 14:1",
         "ab abcde xabcd[e]", 1},
        {"\\b inside", "(?<=(?<=ab\\b) cd)e|c", 0, "ab cde abx cde ab cde",
         "3:1 3:1 3:1 3:1 5:1 5:1 11:1 11:1 11:1 11:1 11:1 11:1 18:1 18:1 18:1 18:1 18:1 18:1 18:1 20:1 20:1 -1",
         "-1 -1 -1 -1 3:1 3:1 5:1 5:1 5:1 5:1 5:1 5:1 11:1 11:1 11:1 11:1 11:1 11:1 11:1 18:1 18:1 20:1",
         "ab [c]d[e] abx [c]de ab [c]d[e]", 5},
        {"alternatives of different lengths", "(?<=(?<=ab|wxyz)cd|q)e", 0, "abcde wxyzcde qe xyzcde",
         "4:1 4:1 4:1 4:1 4:1 12:1 12:1 12:1 12:1 12:1 12:1 12:1 12:1 15:1 15:1 15:1 -1 -1 -1 -1 -1 -1 -1 -1",
         "-1 -1 -1 -1 -1 4:1 4:1 4:1 4:1 4:1 4:1 4:1 4:1 12:1 12:1 12:1 15:1 15:1 15:1 15:1 15:1 15:1 15:1 15:1",
         "abcd[e] wxyzcd[e] q[e] xyzcde", 3},
        {"look-behind in a look-ahead in a look-behind", "(?<=(?=(?<=abc))def)g|f", 0, "abcdefg xbcdefg abcdefg",
         "5:1 5:1 5:1 5:1 5:1 5:1 6:1 13:1 13:1 13:1 13:1 13:1 13:1 13:1 21:1 21:1 21:1 21:1 21:1 21:1 21:1 21:1 "
         "22:1 -1",
         "-1 -1 -1 -1 -1 -1 5:1 6:1 6:1 6:1 6:1 6:1 6:1 6:1 13:1 13:1 13:1 13:1 13:1 13:1 13:1 13:1 21:1 22:1",
         "abcde[f][g] xbcde[f]g abcde[f][g]", 5},
        {"negative around positive", "(?<!(?<=ab)cd)e", 0, "abcde xbcde abcde",
         "10:1 10:1 10:1 10:1 10:1 10:1 10:1 10:1 10:1 10:1 10:1 -1 -1 -1 -1 -1 -1 -1",
         "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 10:1 10:1 10:1 10:1 10:1 10:1 10:1",
         "abcde xbcd[e] abcde", 1},
        {"positive around negative", "(?<=(?<!a)bc)d|c", 0, "abcd xbcd abcd",
         "2:1 2:1 2:1 7:1 7:1 7:1 7:1 7:1 8:1 12:1 12:1 12:1 12:1 -1 -1",
         "-1 -1 -1 2:1 2:1 2:1 2:1 2:1 7:1 8:1 8:1 8:1 8:1 12:1 12:1",
         "ab[c]d xb[c][d] ab[c]d", 4},
        {"called group with a look-behind", "(?(DEFINE)(?<B>b(?<=aaab)))(?<=(?&B)cd)e|c", 0, "aaabcde xaabcde aaabcde",
         "4:1 4:1 4:1 4:1 4:1 6:1 6:1 12:1 12:1 12:1 12:1 12:1 12:1 20:1 20:1 20:1 20:1 20:1 20:1 20:1 20:1 22:1 "
         "22:1 -1",
         "-1 -1 -1 -1 -1 4:1 4:1 6:1 6:1 6:1 6:1 6:1 6:1 12:1 12:1 12:1 12:1 12:1 12:1 12:1 12:1 20:1 20:1 22:1",
         "aaab[c]d[e] xaab[c]de aaab[c]d[e]", 5},
        {"longer hits", "(?<=(?<=ab)cd)ef\\w*|cd?", 0, "abcdefgh xbcdefgh abcdef",
         "2:2 2:2 2:2 4:4 4:4 11:2 11:2 11:2 11:2 11:2 11:2 11:2 20:2 20:2 20:2 20:2 20:2 20:2 20:2 20:2 20:2 "
         "22:2 22:2 -1 -1",
         "-1 -1 -1 2:2 2:2 4:4 4:4 4:4 4:4 4:4 4:4 4:4 11:2 11:2 11:2 11:2 11:2 11:2 11:2 11:2 11:2 20:2 20:2 "
         "22:2 22:2",
         "ab[cd][efgh] xb[cd]efgh ab[cd][ef]", 5},
        {"hits far apart before a deep reach", "(?<=(?<=a\\d{20})\\d{20}b)c|a|b", 0,
         "a0123456789012345678901234567890123456789bc",
         "0:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 "
         "41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 41:1 "
         "41:1 42:1 -1",
         "-1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 "
         "0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 0:1 41:1 42:1",
         "[a]0123456789012345678901234567890123456789[b][c]", 3},
        {"ignore case", "(?<=(?<=ABC)def)G|E", SearchFlag::IgnoreCase, "abcdefg aBcDeFg xbcdefg",
         "4:1 4:1 4:1 4:1 4:1 6:1 6:1 12:1 12:1 12:1 12:1 12:1 12:1 14:1 14:1 20:1 20:1 20:1 20:1 20:1 20:1 -1 -1 -1",
         "-1 -1 -1 -1 -1 4:1 4:1 6:1 6:1 6:1 6:1 6:1 6:1 12:1 12:1 14:1 14:1 14:1 14:1 14:1 14:1 20:1 20:1 20:1",
         "abcd[e]f[g] aBcD[e]F[g] xbcd[e]fg", 5},
    };
    return all;
}

// Blanks that may stand before every text without changing any of perl's hits (shifted by their number): they put
// the hits far into a long line, beyond the first window of a backward search.
constexpr int FarInto = 1500;

// A list of start:length (or -1) as pairs; -1 gives (-1, 0).
inline QList<std::pair<int, int>> hits(const char *list)
{
    QList<std::pair<int, int>> out;
    for (const QString &item : QString::fromLatin1(list).split(QLatin1Char(' '))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        out.append({parts[0].toInt(), parts.size() > 1 ? parts[1].toInt() : 0});
    }
    return out;
}

} // namespace NestedLookBehinds
