#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

class Buffer;

// Character conversions of a range of a Buffer: case, full-width and half-width letters, digits, ASCII and
// katakana, katakana and hiragana, TABs to spaces, and the HTML entities of "<", ">" and "&".
//
// A conversion rewrites only what changes, as one undo step. Changed stretches of one line that lie close
// together become one replacement (a replacement costs about as much undo memory as a few dozen units it keeps
// unchanged); stretches on different lines never do, so that no unchanged line is marked as modified. A whole
// file costs two passes over the text, not one edit per character.
class CharConverter
{
public:
    // One unit in, one unit out; the unit itself when no rule applies.
    using UnitConverter = char16_t (*)(char16_t);
    // The number of spaces that take the width of the run of TABs [from, to) where it stands.
    using TabSpaces = std::function<int(int from, int to)>;

    static char16_t zenAlnumToHan(char16_t c);
    static char16_t zenNumberToHan(char16_t c);
    static char16_t hanAlnumToZen(char16_t c);
    static char16_t hanNumberToZen(char16_t c);
    static char16_t katakanaToHiragana(char16_t c);
    static char16_t hiraganaToKatakana(char16_t c);
    // Simple one-character case mappings; a surrogate unit stays as it is.
    static char16_t toUpper(char16_t c);
    static char16_t toLower(char16_t c);
    // Full-width ASCII (U+FF01 to U+FF5E) and the ideographic space to ASCII.
    static char16_t zenAsciiToHan(char16_t c);

    // The half-width form of a full-width katakana (U+30A1 to U+30F6): one unit, or the base kana and its
    // voiced or semi-voiced mark; written to out, the count returned. 0 for a kana without a half-width form
    // and for any other unit.
    static int zenKanaToHan(char16_t c, char16_t out[2]);
    // The full-width form of a unit from U+0020 to U+007E; the unit itself otherwise (U+007F too).
    static char16_t hanAsciiToZen(char16_t c);
    // The full-width form of a half-width unit from U+FF61 to U+FF9F (the marks become the spacing marks); the
    // unit itself otherwise.
    static char16_t hanKanaToZen(char16_t c);
    // The one full-width kana that a full-width kana followed by a half-width mark (U+FF9E voiced, U+FF9F
    // semi-voiced) makes; 0 when the kana takes no such mark.
    static char16_t markedKana(char16_t kana, char16_t mark);

    // The conversions.
    static CharConverter units(UnitConverter f);
    // Full-width katakana to half-width; with allChars full-width ASCII and the ideographic space too.
    static CharConverter zenToHan(bool allChars);
    // Half-width katakana to full-width, joining a kana and a following mark where they make one kana; with
    // allChars ASCII too.
    static CharConverter hanToZen(bool allChars);
    static CharConverter tabToSpace(TabSpaces spaces);
    // "&lt;", "&gt;" and "&amp;" that lie wholly inside the range to their characters, in one pass.
    static CharConverter ltGtToChar();
    static CharConverter charToLtGt();

    // Converts [from, end) of buffer as one undo step (none when nothing changes); end follows the changes of
    // length, so that exactly the units the range held are converted. Each position in follow moves with the
    // text around it (one inside a replaced stretch stays at most as far into it as the stretch is long).
    // Returns the number of replacements made.
    int64_t run(Buffer &buffer, int from, int &end, std::initializer_list<int *> follow = {}) const;

    enum class Kind { Units, ZenToHan, HanToZen, TabToSpace, LtGtToChar, CharToLtGt };
    Kind kind() const { return m_kind; }

    // A replacement holds at most about this many units, so that its new text stays small.
    static constexpr int MaxStretch = 1 << 16;

private:
    explicit CharConverter(Kind kind, UnitConverter unit = nullptr, bool allChars = false, TabSpaces spaces = {})
        : m_kind(kind)
        , m_unit(unit)
        , m_allChars(allChars)
        , m_tabSpaces(std::move(spaces))
    {
    }

    Kind m_kind;
    UnitConverter m_unit;
    bool m_allChars;
    TabSpaces m_tabSpaces;
};
