/*
 * Keeps the global settings in four fixed arrays (flags, numbers, texts, enums). Each array is
 * described by a row table that holds the store key name and the default at the index of its
 * header enum. The constructor sets defaults and then reads. read and write go through
 * SettingsStore with m_store, and every key is "global/" plus the kind plus the row's name.
 * Numbers and enums are bounded only when read from the store; the setters take any value, and
 * clampedNumber bounds the number again for callers that need it.
 */
#include "GlobalSettings.h"

#include "DocType.h"
#include "SettingsStore.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// One row per Flag::Key at that key's index, holding the name after "global/bool" and the value a
// missing key gives.
struct FlagRow {
    const char *key;
    bool def;
};

// New documents get no byte-order mark unless the store says so: on this platform a mark breaks "#!" lines and
// shows as stray bytes to compilers and diff.
const FlagRow flagRows[GlobalSettings::Flag::Count] = {
    {"IgnoreCase", true},        {"MatchWholeWordOnly", false}, {"LoopSearch", true},
    {"RegExp", false},           {"GrepSubDir", true},          {"ViewRtBtmPicture", true},
    {"SyncVertScroll", false},   {"SyncHorzScroll", false},     {"ignoreMocFile", true},
    {"withBOM", false},          {"wholeMap", true},            {"viCommand", false},
    {"grepView", false},         {"outputView", false},
};

struct NumberRow {
    const char *key;
    int def;
    // What the store may set: fonts and pictures of billions of points or percent would be built, never drawn.
    int min;
    int max;
    // Outside min to max the default, not the nearest bound: a font of 0 points is a broken file, not a choice.
    bool outsideIsDefault;
};

const NumberRow numberRows[GlobalSettings::Number::Count] = {
    {"OutputFontSize", 10, GlobalSettings::MinFontSize, GlobalSettings::MaxFontSize, true},
    {"PictureOpacity", 100, 0, 100, false},
    {"PictureScale", 50, 0, 10000, false}};

// What the store gives: held to the row's range, or its default when the row says so.
int boundedNumber(int i, int value)
{
    const NumberRow &row = numberRows[i];
    // An OutputFontSize of 0 from the store gives 10, because it is outside 6 to 256 and its row
    // says so. A PictureOpacity of 150 gives 100, and -5 gives 0.
    if (row.outsideIsDefault && (value < row.min || value > row.max))
        return row.def;
    return qBound(row.min, value, row.max);
}

struct EnumRow {
    const char *key;
    int def;
    // The values are 0 up to count - 1; the store gives the default for any other, as no list entry shows it.
    int count;
};

const EnumRow enumRows[GlobalSettings::Enum::Count] = {
    {"CharEncoding", 0, GlobalSettings::CharEncodingCount}, {"DocType", DocType::Default, DocType::Count}};

int boundedEnum(int i, int value)
{
    const EnumRow &row = enumRows[i];
    // A CharEncoding of 7 or -1 gives 0, and a DocType equal to DocType::Count gives
    // DocType::Default.
    return value >= 0 && value < row.count ? value : row.def;
}

struct TextRow {
    const char *key;
    const char *def;
};

const TextRow textRows[GlobalSettings::Text::Count] = {
    {"pict1Path", ""}, {"pict2Path", ""}, {"OutputFontName", "メイリオ"}, {"ZenCodingPath", ""}, {"htdocsRoot", ""},
    {"makerSite", ""}};

QString key(const char *kind, const char *name)
{
    // The kind and the name are joined with no separator: key("int", "PictureScale") is
    // "global/intPictureScale".
    return QStringLiteral("global/") + QLatin1String(kind) + QString::fromUtf8(name);
}

} // namespace

GlobalSettings::GlobalSettings(QSettings *store)
    : m_store(store)
{
    // Defaults come first, so every field holds a value even where read leaves it untouched.
    resetToDefaults();
    read();
}

void GlobalSettings::resetToDefaults()
{
    for (int i = 0; i < Flag::Count; ++i)
        m_flags[i] = flagRows[i].def;
    for (int i = 0; i < Number::Count; ++i)
        m_numbers[i] = numberRows[i].def;
    for (int i = 0; i < Text::Count; ++i)
        m_texts[i] = QString::fromUtf8(textRows[i].def);
    for (int i = 0; i < Enum::Count; ++i)
        m_enums[i] = enumRows[i].def;
}

void GlobalSettings::read()
{
    SettingsStore::use(m_store, [this](QSettings &s) { read(s); });
}

void GlobalSettings::read(QSettings &store)
{
    // A missing key gives the row's default. Numbers and enums read from the store are then
    // bounded, while flags and texts are taken as stored.
    for (int i = 0; i < Flag::Count; ++i)
        m_flags[i] = store.value(key("bool", flagRows[i].key), flagRows[i].def).toBool();
    for (int i = 0; i < Number::Count; ++i)
        m_numbers[i] = boundedNumber(i, store.value(key("int", numberRows[i].key), numberRows[i].def).toInt());
    for (int i = 0; i < Text::Count; ++i)
        m_texts[i] = store.value(key("text", textRows[i].key), QString::fromUtf8(textRows[i].def)).toString();
    for (int i = 0; i < Enum::Count; ++i)
        m_enums[i] = boundedEnum(i, store.value(key("enum", enumRows[i].key), enumRows[i].def).toInt());
}

void GlobalSettings::write() const
{
    SettingsStore::use(m_store, [this](QSettings &s) { write(s); });
}

void GlobalSettings::write(QSettings &store) const
{
    // Values are written as held, without bounds. A number set out of range through setNumber is
    // stored that way and bounded again by the next read.
    for (int i = 0; i < Flag::Count; ++i)
        store.setValue(key("bool", flagRows[i].key), m_flags[i]);
    for (int i = 0; i < Number::Count; ++i)
        store.setValue(key("int", numberRows[i].key), m_numbers[i]);
    for (int i = 0; i < Text::Count; ++i)
        store.setValue(key("text", textRows[i].key), m_texts[i]);
    for (int i = 0; i < Enum::Count; ++i)
        store.setValue(key("enum", enumRows[i].key), m_enums[i]);
}

bool GlobalSettings::flag(int i) const
{
    return i >= 0 && i < Flag::Count && m_flags[i];
}

void GlobalSettings::setFlag(int i, bool on)
{
    if (i >= 0 && i < Flag::Count)
        m_flags[i] = on;
}

int GlobalSettings::number(int i) const
{
    return i >= 0 && i < Number::Count ? m_numbers[i] : 0;
}

void GlobalSettings::setNumber(int i, int value)
{
    if (i >= 0 && i < Number::Count)
        m_numbers[i] = value;
}

int GlobalSettings::clampedNumber(int i) const
{
    // The lower bound is at least 1 so that callers may divide by the value. A PictureOpacity of 0
    // gives 1, a PictureScale of 20000 gives 10000, and an OutputFontSize of 3 gives 6. An index
    // out of range gives 1.
    return i >= 0 && i < Number::Count ? qBound(std::max(1, numberRows[i].min), m_numbers[i], numberRows[i].max) : 1;
}

QString GlobalSettings::text(int i) const
{
    return i >= 0 && i < Text::Count ? m_texts[i] : QString();
}

void GlobalSettings::setText(int i, const QString &t)
{
    if (i >= 0 && i < Text::Count)
        m_texts[i] = t;
}

int GlobalSettings::enumValue(int i) const
{
    return i >= 0 && i < Enum::Count ? m_enums[i] : 0;
}

void GlobalSettings::setEnumValue(int i, int value)
{
    if (i >= 0 && i < Enum::Count)
        m_enums[i] = value;
}

QByteArray GlobalSettings::codecName() const
{
    // The cases follow the order of the dialog's encoding list. Value 0, and any value out of
    // range set through setEnumValue, fall to UTF-8.
    switch (m_enums[Enum::CharEncoding]) {
    case 1: return QByteArrayLiteral("UTF-16LE");
    case 2: return QByteArrayLiteral("UTF-16BE");
    case 3: return QByteArrayLiteral("Shift_JIS");
    case 4: return QByteArrayLiteral("EUC-JP");
    default: return QByteArrayLiteral("UTF-8");
    }
}

int GlobalSettings::fractionToPercent(double fraction)
{
    // 0.29 * 100 is 28.999... and rounds to 29.
    const double p = std::round(fraction * 100.0);
    // Results beyond the int range are held to INT_MIN or INT_MAX before the cast, because casting
    // an out-of-range double to int is undefined. NaN fails this test, since every comparison with
    // NaN is false.
    if (!(p > -2147483648.0)) // also catches NaN
        return std::isnan(p) ? 0 : INT_MIN;
    if (p > 2147483647.0)
        return INT_MAX;
    return static_cast<int>(p);
}

QString GlobalSettings::flagKey(int i)
{
    // Gives the bare row name without "global/" and the kind, e.g. "withBOM" for Flag::withBOM;
    // empty for an index out of range.
    return i >= 0 && i < Flag::Count ? QLatin1String(flagRows[i].key) : QString();
}

QString GlobalSettings::numberKey(int i)
{
    return i >= 0 && i < Number::Count ? QLatin1String(numberRows[i].key) : QString();
}

QString GlobalSettings::textKey(int i)
{
    return i >= 0 && i < Text::Count ? QLatin1String(textRows[i].key) : QString();
}

QString GlobalSettings::enumKey(int i)
{
    return i >= 0 && i < Enum::Count ? QLatin1String(enumRows[i].key) : QString();
}
