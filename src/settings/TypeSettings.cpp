/*
 * Holds one file type's display settings in fixed arrays indexed by the header's enums, with the
 * tables here giving each index its key name and default. The constructor resets every value to
 * the defaults (some chosen by the type name), then read() fills them from the settings store, and
 * write() puts them back under "type/<name>/<kind><Key>". The same values also go to and come from
 * a ".stg" text file, one "key = value" line each. After every read or load, both keyword sets are
 * rebuilt from the files named in KeyWord1File and KeyWord2File, with case folded when the
 * matching IgnoreCase flag is on.
 */
#include "TypeSettings.h"

#include "DataDir.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

struct ColorRow {
    const char *key;
    const char *def;
};

// Indexed by Color::Key: row i must stay in the enum's order. Its key is the name in the store and
// ".stg" files, and its default is a colour text that QColor parses.
const ColorRow colorRows[TypeSettings::Color::Count] = {
    {"Text", "black"},          {"BackGround", "cornsilk"}, {"SelText", "black"},
    {"SelBG", "#98FB98"},       {"PreEditBG", "#e0e0e0"},   {"DelText", "gray"},
    {"String", "purple"},       {"Digits", "chocolate"},    {"Comment", "#00c000"},
    {"HTML", "brown"},          {"URL", "blue"},            {"KeyWord1", "blue"},
    {"KeyWord2", "darkcyan"},   {"KeyWord3", "darkred"},    {"Tab", "lightblue"},
    {"ZenSpace", "lightblue"},  {"NewLine", "lightblue"},   {"EOF", "blue"},
    {"MarkBG", "lightblue"},    {"MatchedBG", "gold"},      {"MatchedText", "orange"},
    {"CurWordBG", "white"},     {"MatchParenBG", "lightgray"}, {"Cursor", "red"},
    {"LineCursor", "red"},      {"LineNum", "black"},       {"LineNumBG", "#e0e0e0"},
    {"LineModified", "yellow"}, {"LineSaved", "lightgreen"},
};

struct FlagRow {
    const char *key;
    bool def;
};

// Indexed by Flag::Key, in the same order as the enum; defaultFlag overrides some of these
// defaults for the HTML, LOG and SQL types.
const FlagRow flagRows[TypeSettings::Flag::Count] = {
    {"Tab", true},           {"ZenSpace", true},          {"NewLine", true},
    {"LineNum", true},       {"MarkBG", true},            {"HTMLTag", false},
    {"CurWordBG", true},     {"LineCursor", true},        {"JumpEOF", false},
    {"IgnoreCaseKW1", false}, {"IgnoreCaseKW2", false},   {"KeyWord1Bold", true},
    {"KeyWord2Bold", false}, {"KeyWord3Bold", false},     {"LineBreakWinWidth", false},
    {"statementCompletion", true}, {"wordCompletion", true}, {"keywordCompletion", true},
};

struct NumberRow {
    const char *key;
    int def;
    // What the store and ".stg" files may set: a tab of two billion columns or a font of that many points would
    // be built, and never drawn.
    int min;
    int max;
    // A value outside min to max gives the default instead of the nearest bound: a font size of 0 or 2^31 is a
    // broken file, and its nearest bound is no more readable than nothing.
    bool outsideIsDefault;
};

// FontSize outside its range falls back to 12, while TabWidth is clamped, e.g. 100 becomes 64 and
// -3 becomes 0.
const NumberRow numberRows[TypeSettings::Number::Count] = {
    {"FontSize", 12, TypeSettings::MinFontSize, TypeSettings::MaxFontSize, true}, {"TabWidth", 4, 0, 64, false}};

// What the store and ".stg" files give: held to the row's range, or its default when the row says so.
int boundedNumber(int i, int value)
{
    const NumberRow &row = numberRows[i];
    // Rows that clamp go to qBound below; rows marked outsideIsDefault drop any out-of-range value
    // entirely.
    if (row.outsideIsDefault && (value < row.min || value > row.max))
        return row.def;
    return qBound(row.min, value, row.max);
}

// Indexed by Text::Key; unlike the other tables there is no default column, because defaultText
// works the defaults out per type.
const char *const textKeys[TypeSettings::Text::Count] = {
    "FontName", "LineComment", "BlockCommentBeg", "BlockCommentEnd", "KeyWord1File", "KeyWord2File",
    "KeyWord3File", "ShortText0", "ShortText1", "ShortText2", "ShortText3", "ShortText4", "ShortText5",
    "ShortText6", "ShortText7", "ShortText8", "ShortText9", "ShortTextSel0", "ShortTextSel1",
    "ShortTextSel2", "ShortTextSel3", "ShortTextSel4", "ShortTextSel5", "ShortTextSel6", "ShortTextSel7",
    "ShortTextSel8", "ShortTextSel9",
};

// Per-type text defaults beyond FontName.
struct TypeTexts {
    const char *type;
    const char *lineComment;
    const char *blockBeg;
    const char *blockEnd;
    const char *keyWord1File;
    const char *keyWord2File;
    const char *shortText0;
    const char *shortText1;
    const char *shortTextSel0;
    const char *shortTextSel1;
};

// A type is found by an exact, case-sensitive name match. Types not listed here, and text keys
// with no column (KeyWord3File, ShortText2 to 9, ShortTextSel2 to 9), default to empty.
const TypeTexts typeTexts[] = {
    {"CPP", "//", "/*", "*/", "cpp.txt", "Qt5.txt", "", "", "/*,*/", ""},
    {"C#", "//", "/*", "*/", "cs.txt", "", "", "", "/*,*/", ""},
    {"F#", "//", "(*", "*)", "fs.txt", "", "", "", "", ""},
    {"CSS", "", "/*", "*/", "css.txt", "", "", "", "/*,*/", ""},
    {"RUBY", "#", "=begin", "=end", "ruby.txt", "", "", "", "", ""},
    {"JAVA", "//", "/*", "*/", "java.txt", "", "", "", "", ""},
    {"JS", "//", "/*", "*/", "JavaScript.txt", "", "", "", "", ""},
    {"PERL", "#", "=pod", "=cut", "perl.txt", "", "", "", "", ""},
    {"PASCAL", "//", "{", "}", "Pascal.txt", "", "", "", "", ""},
    {"PHP", "//", "/*", "*/", "php.txt", "", "", "", "", ""},
    {"PYTHON", "#", "", "", "python.txt", "", "", "", "", ""},
    {"SQL", "--", "/*", "*/", "SQL.txt", "", "", "", "", ""},
    {"HLSL", "//", "/*", "*/", "HLSL.txt", "", "", "", "", ""},
    {"HTML", "", "<!--", "-->", "html.txt", "", "<p>", "<br>", "<a href=\"\">,</a>", "<b>,</b>"},
};

const TypeTexts *typeTextsOf(const QString &typeName)
{
    // Linear search; the first row whose name matches wins.
    for (const TypeTexts &t : typeTexts) {
        if (typeName == QLatin1String(t.type))
            return &t;
    }
    return nullptr;
}

template <size_t N>
int indexOfKey(const QString &keyName, const char *const (&keys)[N])
{
    // Compares exactly and case-sensitively; with duplicate keys the first one found is used.
    for (size_t i = 0; i < N; ++i) {
        if (keyName == QLatin1String(keys[i]))
            return static_cast<int>(i);
    }
    return -1;
}

template <typename Row, size_t N>
int indexOfRow(const QString &keyName, const Row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (keyName == QLatin1String(rows[i].key))
            return static_cast<int>(i);
    }
    return -1;
}

// The lines of a UTF-8 file, a leading byte-order mark dropped. False when the file cannot be read (also a FIFO,
// a device or a file over the data-file cap).
bool readUtf8Lines(const QString &path, QStringList &lines)
{
    QByteArray bytes;
    if (!DataDir::readFile(path, bytes))
        return false;
    // Splits on '\n' only, so a CRLF file leaves '\r' at line ends and a final newline adds an
    // empty last line; every caller trims each line and skips empty ones.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    return true;
}

// A colour text that the parser refuses keeps the fallback.
QColor parseColor(const QString &text, const QColor &fallback)
{
    // An unparseable text keeps the caller's colour: read() passes the default, while loadStgFile
    // passes the current colour.
    QColor c(text);
    return c.isValid() ? c : fallback;
}

} // namespace

TypeSettings::TypeSettings(const QString &typeName, const QString &defaultExt, QSettings *store)
    : m_typeName(typeName.isEmpty() ? QStringLiteral("Default") : typeName),
      m_defaultExt(defaultExt.isEmpty() ? QStringLiteral("txt") : defaultExt),
      m_store(store)
{
    // The type's defaults depend on m_typeName, which the initializer list has already set. read()
    // then replaces every value and loads the keyword sets.
    reset();
    read();
}

QColor TypeSettings::defaultColor(int i) const
{
    return QColor(QLatin1String(colorRows[i].def));
}

bool TypeSettings::defaultFlag(int i) const
{
    // Per-type exceptions to the table: HTML shows tags, LOG jumps to the end of the file, and SQL
    // keywords ignore case.
    if (i == Flag::HTMLTag && m_typeName == QLatin1String("HTML"))
        return true;
    if (i == Flag::JumpEOF && m_typeName == QLatin1String("LOG"))
        return true;
    if ((i == Flag::IgnoreCaseKW1 || i == Flag::IgnoreCaseKW2) && m_typeName == QLatin1String("SQL"))
        return true;
    return flagRows[i].def;
}

QString TypeSettings::defaultText(int i) const
{
    // The same font for every type, including types without a typeTexts row.
    if (i == Text::FontName)
        return QStringLiteral("メイリオ");
    const TypeTexts *t = typeTextsOf(m_typeName);
    if (!t)
        return QString();
    // Starts empty, so any text key that has no per-type column comes back as an empty string.
    const char *s = "";
    switch (i) {
    case Text::LineComment: s = t->lineComment; break;
    case Text::BlockCommentBeg: s = t->blockBeg; break;
    case Text::BlockCommentEnd: s = t->blockEnd; break;
    case Text::KeyWord1File: s = t->keyWord1File; break;
    case Text::KeyWord2File: s = t->keyWord2File; break;
    case Text::ShortText0: s = t->shortText0; break;
    case Text::ShortText1: s = t->shortText1; break;
    case Text::ShortTextSel0: s = t->shortTextSel0; break;
    case Text::ShortTextSel1: s = t->shortTextSel1; break;
    default: break;
    }
    return QString::fromUtf8(s);
}

void TypeSettings::reset()
{
    // The keyword sets are left alone, so they still reflect the old files until loadKeyWords
    // runs.
    for (int i = 0; i < Color::Count; ++i)
        m_colors[i] = defaultColor(i);
    for (int i = 0; i < Flag::Count; ++i)
        m_flags[i] = defaultFlag(i);
    for (int i = 0; i < Number::Count; ++i)
        m_numbers[i] = numberRows[i].def;
    for (int i = 0; i < Text::Count; ++i)
        m_texts[i] = defaultText(i);
}

QString TypeSettings::storeKey(const char *kind, const QString &keyName) const
{
    // There is no separator between kind and key name, e.g. "type/CPP/colorText" or
    // "type/Default/intTabWidth".
    return QStringLiteral("type/") + m_typeName + QLatin1Char('/') + QLatin1String(kind) + keyName;
}

void TypeSettings::read()
{
    // When m_store is null this opens the application's store and syncs it afterwards, even though
    // it only reads.
    SettingsStore::use(m_store, [this](QSettings &s) { read(s); });
}

void TypeSettings::read(QSettings &store)
{
    for (int i = 0; i < Color::Count; ++i) {
        const QString key = storeKey("color", colorKey(i));
        // contains() is checked first so that both a missing key and a stored text that fails to
        // parse give the default colour.
        m_colors[i] = store.contains(key) ? parseColor(store.value(key).toString(), defaultColor(i))
                                          : defaultColor(i);
    }
    for (int i = 0; i < Flag::Count; ++i)
        m_flags[i] = store.value(storeKey("bool", boolKey(i)), defaultFlag(i)).toBool();
    for (int i = 0; i < Number::Count; ++i)
        m_numbers[i] = boundedNumber(i, store.value(storeKey("int", intKey(i)), numberRows[i].def).toInt());
    for (int i = 0; i < Text::Count; ++i)
        m_texts[i] = store.value(storeKey("text", textKey(i)), defaultText(i)).toString();
    // This must come last, because it uses the KeyWord1File and KeyWord2File texts and the
    // IgnoreCase flags that were just read.
    loadKeyWords();
}

void TypeSettings::write() const
{
    SettingsStore::use(m_store, [this](QSettings &s) { write(s); });
}

void TypeSettings::write(QSettings &store) const
{
    for (int i = 0; i < Color::Count; ++i)
        store.setValue(storeKey("color", colorKey(i)), m_colors[i].name());
    for (int i = 0; i < Flag::Count; ++i)
        store.setValue(storeKey("bool", boolKey(i)), m_flags[i]);
    for (int i = 0; i < Number::Count; ++i)
        store.setValue(storeKey("int", intKey(i)), m_numbers[i]);
    for (int i = 0; i < Text::Count; ++i)
        store.setValue(storeKey("text", textKey(i)), m_texts[i]);
}

bool TypeSettings::saveStgFile(const QString &path) const
{
    QString out;
    // Every line looks like "colorText = #000000". Flags are written as "on" or "off".
    for (int i = 0; i < Color::Count; ++i)
        out += QStringLiteral("color") + colorKey(i) + QStringLiteral(" = ") + m_colors[i].name() + QLatin1Char('\n');
    for (int i = 0; i < Flag::Count; ++i)
        out += QStringLiteral("bool") + boolKey(i) + QStringLiteral(" = ")
               + (m_flags[i] ? QStringLiteral("on") : QStringLiteral("off")) + QLatin1Char('\n');
    for (int i = 0; i < Number::Count; ++i)
        out += QStringLiteral("int") + intKey(i) + QStringLiteral(" = ") + QString::number(m_numbers[i])
               + QLatin1Char('\n');
    for (int i = 0; i < Text::Count; ++i)
        out += QStringLiteral("text") + textKey(i) + QStringLiteral(" = ") + m_texts[i] + QLatin1Char('\n');

    // QSaveFile writes to a temporary file and replaces path only at commit(). A failed write
    // returns without committing, which leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = out.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool TypeSettings::loadStgFile(const QString &path, bool colorsOnly)
{
    QStringList lines;
    if (!readUtf8Lines(path, lines))
        return false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // The first blank ends the key. The value starts three characters later, skipping " = ".
        // For example, in "intTabWidth = 8" the blank is at 11, the key is mid(3, 8) = "TabWidth"
        // and the value is mid(14) = "8".
        const int blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        // Values are not trimmed beyond the whole-line trim, so a text's trailing blanks are
        // dropped. Unknown keys are ignored, and a later duplicate line overrides an earlier one.
        const QString value = line.mid(blank + 3);
        auto keyAfter = [&](int prefixLen) { return line.mid(prefixLen, blank - prefixLen); };
        if (line.startsWith(QLatin1String("color"))) {
            const int i = colorIndex(keyAfter(5));
            if (i >= 0)
                m_colors[i] = parseColor(value, m_colors[i]);
            continue;
        }
        // With colorsOnly every other line is skipped, but the keyword sets are still reloaded at
        // the end.
        if (colorsOnly)
            continue;
        if (line.startsWith(QLatin1String("bool"))) {
            const int i = boolIndex(keyAfter(4));
            if (i >= 0)
                m_flags[i] = value == QLatin1String("on");
        } else if (line.startsWith(QLatin1String("int"))) {
            const int i = intIndex(keyAfter(3));
            if (i >= 0)
                m_numbers[i] = boundedNumber(i, value.toInt());
        } else if (line.startsWith(QLatin1String("text"))) {
            const int i = textIndex(keyAfter(4));
            if (i >= 0)
                m_texts[i] = value;
        }
    }
    loadKeyWords();
    // Returns true once the file was read, even if no line matched a key.
    return true;
}

QString TypeSettings::keyWordFilePath(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    // An absolute name is used only if the file exists; otherwise no path is returned and the set
    // stays empty.
    if (QDir::isAbsolutePath(fileName))
        return QFile::exists(fileName) ? fileName : QString();
    return DataDir::find(QStringLiteral("keywords/") + fileName);
}

bool TypeSettings::loadKeyWordFile(int fileText, bool ignoreCase, QSet<QString> &set) const
{
    // Cleared first, so a missing or unreadable file leaves an empty set and returns false.
    set.clear();
    const QString path = keyWordFilePath(m_texts[fileText]);
    QStringList lines;
    if (path.isEmpty() || !readUtf8Lines(path, lines))
        return false;
    for (const QString &raw : lines) {
        const QString word = raw.trimmed();
        if (word.isEmpty())
            continue;
        const QChar first = word.at(0);
        // Only lines that start with a letter or '_', or with '#' followed by a letter (e.g.
        // "#include"), count as words. Other lines, such as numbers or punctuation, are dropped.
        // Each trimmed line is one entry, inner blanks included.
        const bool keep = first.isLetter() || first == QLatin1Char('_')
                          || (word.size() >= 2 && first == QLatin1Char('#') && word.at(1).isLetter());
        if (keep)
            set.insert(ignoreCase ? word.toLower() : word);
    }
    return true;
}

bool TypeSettings::loadKeyWords()
{
    // Both files are loaded even if the first one fails.
    const bool ok1 = loadKeyWordFile(Text::KeyWord1File, m_flags[Flag::IgnoreCaseKW1], m_keyWords1);
    const bool ok2 = loadKeyWordFile(Text::KeyWord2File, m_flags[Flag::IgnoreCaseKW2], m_keyWords2);
    return ok1 && ok2;
}

bool TypeSettings::isKeyWord1(const QString &word) const
{
    // The set was lowered under the flag as it stood at load time. After changing IgnoreCaseKW1
    // with setFlag, call loadKeyWords so the lookup and the set agree.
    return m_keyWords1.contains(m_flags[Flag::IgnoreCaseKW1] ? word.toLower() : word);
}

bool TypeSettings::isKeyWord2(const QString &word) const
{
    return m_keyWords2.contains(m_flags[Flag::IgnoreCaseKW2] ? word.toLower() : word);
}

int TypeSettings::colorIndex(const QString &keyName) { return indexOfRow(keyName, colorRows); }
int TypeSettings::boolIndex(const QString &keyName) { return indexOfRow(keyName, flagRows); }
int TypeSettings::intIndex(const QString &keyName) { return indexOfRow(keyName, numberRows); }
int TypeSettings::textIndex(const QString &keyName) { return indexOfKey(keyName, textKeys); }

QString TypeSettings::colorKey(int i)
{
    // Checked so callers may pass any int; -1 from the index functions gives an empty name.
    return i >= 0 && i < Color::Count ? QLatin1String(colorRows[i].key) : QString();
}

QString TypeSettings::boolKey(int i)
{
    return i >= 0 && i < Flag::Count ? QLatin1String(flagRows[i].key) : QString();
}

QString TypeSettings::intKey(int i)
{
    return i >= 0 && i < Number::Count ? QLatin1String(numberRows[i].key) : QString();
}

QString TypeSettings::textKey(int i)
{
    return i >= 0 && i < Text::Count ? QLatin1String(textKeys[i]) : QString();
}

QColor TypeSettings::color(int i) const
{
    return i >= 0 && i < Color::Count ? m_colors[i] : QColor();
}

void TypeSettings::setColor(int i, const QColor &c)
{
    if (i >= 0 && i < Color::Count)
        m_colors[i] = c;
}

bool TypeSettings::flag(int i) const
{
    // An out-of-range index reads as false.
    return i >= 0 && i < Flag::Count && m_flags[i];
}

void TypeSettings::setFlag(int i, bool on)
{
    if (i >= 0 && i < Flag::Count)
        m_flags[i] = on;
}

int TypeSettings::number(int i) const
{
    return i >= 0 && i < Number::Count ? m_numbers[i] : 0;
}

void TypeSettings::setNumber(int i, int value)
{
    // Unlike the store and ".stg" paths, no range is applied here; clampedNumber handles the
    // limits when the value is read.
    if (i >= 0 && i < Number::Count)
        m_numbers[i] = value;
}

int TypeSettings::clampedNumber(int i) const
{
    // The floor is at least 1, so a TabWidth of 0 reads as 1 and 100 reads as 64. An out-of-range
    // index gives 1.
    return i >= 0 && i < Number::Count ? qBound(std::max(1, numberRows[i].min), m_numbers[i], numberRows[i].max) : 1;
}

QString TypeSettings::text(int i) const
{
    // An out-of-range index gives an empty string.
    return i >= 0 && i < Text::Count ? m_texts[i] : QString();
}

void TypeSettings::setText(int i, const QString &t)
{
    if (i >= 0 && i < Text::Count)
        m_texts[i] = t;
}
