#pragma once

#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

#include "FontFamilies.h"

class QSettings;

// Everything that depends on a file type: colours, flags, font and tab width, comment strings, keyword files and
// short texts, plus the two keyword sets. One record per type name, shared by every view of that type.
// Store keys are "type/<typeName>/<kind><KeyName>"; ".stg" files hold one "<kind><KeyName> = <value>" per line.
class TypeSettings
{
public:
    // Colour keys, in store and ".stg" order.
    struct Color {
        enum Key {
            Text, BackGround, SelText, SelBG, PreEditBG, DelText, String, Digits, Comment, HTML, URL,
            KeyWord1, KeyWord2, KeyWord3, Tab, ZenSpace, NewLine,
            Eof, // key name "EOF" (EOF itself is a C macro)
            MarkBG, MatchedBG, MatchedText, CurWordBG, MatchParenBG, Cursor, LineCursor, LineNum, LineNumBG,
            LineModified, LineSaved,
            Count
        };
    };
    struct Flag {
        enum Key {
            Tab, ZenSpace, NewLine, LineNum, MarkBG, HTMLTag, CurWordBG, LineCursor, JumpEOF,
            IgnoreCaseKW1, IgnoreCaseKW2, KeyWord1Bold, KeyWord2Bold, KeyWord3Bold, LineBreakWinWidth,
            statementCompletion, wordCompletion, keywordCompletion,
            Count
        };
    };
    struct Number {
        enum Key { FontSize, TabWidth, Count };
    };
    struct Text {
        enum Key {
            FontName, LineComment, BlockCommentBeg, BlockCommentEnd, KeyWord1File, KeyWord2File, KeyWord3File,
            ShortText0, ShortText1, ShortText2, ShortText3, ShortText4,
            ShortText5, ShortText6, ShortText7, ShortText8, ShortText9,
            ShortTextSel0, ShortTextSel1, ShortTextSel2, ShortTextSel3, ShortTextSel4,
            ShortTextSel5, ShortTextSel6, ShortTextSel7, ShortTextSel8, ShortTextSel9,
            Count
        };
    };

    // An empty name becomes "Default", an empty extension "txt". Resets, then reads the store and the keyword
    // files. store must outlive the record; null means the application's store.
    explicit TypeSettings(const QString &typeName = QString(), const QString &defaultExt = QString(),
                          QSettings *store = nullptr);

    const QString &typeName() const { return m_typeName; }
    const QString &defaultExt() const { return m_defaultExt; }

    // Every value to the type's default; the keyword sets stay as they are.
    void reset();
    // Every value from the store (the default where a key is missing or a colour does not parse), then the keyword files.
    void read();
    void read(QSettings &store);
    void write() const;
    void write(QSettings &store) const;

    bool saveStgFile(const QString &path) const;
    // False when the file cannot be opened; then nothing changes. Ends by reloading the keyword files.
    bool loadStgFile(const QString &path, bool colorsOnly);

    // Refills both keyword sets; true when both files were read.
    bool loadKeyWords();
    bool isKeyWord1(const QString &word) const;
    bool isKeyWord2(const QString &word) const;
    QStringList keyWords1() const { return QStringList(m_keyWords1.cbegin(), m_keyWords1.cend()); }
    QStringList keyWords2() const { return QStringList(m_keyWords2.cbegin(), m_keyWords2.cend()); }
    // Where a keyword file name leads: absolute names as they are, others under "keywords/" of the data folders.
    // Empty when no such file exists.
    static QString keyWordFilePath(const QString &fileName);

    // Index of a key name (exact, case-sensitive), -1 when unknown.
    static int colorIndex(const QString &keyName);
    static int boolIndex(const QString &keyName);
    static int intIndex(const QString &keyName);
    static int textIndex(const QString &keyName);
    // Key name of an index, empty when out of range.
    static QString colorKey(int i);
    static QString boolKey(int i);
    static QString intKey(int i);
    static QString textKey(int i);

    // Out-of-range indexes read as an invalid colour, false, 0 or empty, and are ignored when set.
    QColor color(int i) const;
    void setColor(int i, const QColor &c);
    bool flag(int i) const;
    void setFlag(int i, bool on);
    static constexpr int MinFontSize = FontFamilies::MinSize;
    static constexpr int MaxFontSize = FontFamilies::MaxSize;

    // The value as set (may be 0 or negative). What the store and ".stg" files give is held to 0 up to 64 for
    // TabWidth; a FontSize outside MinFontSize to MaxFontSize gives the default.
    int number(int i) const;
    void setNumber(int i, int value);
    // The value for users that divide or size by it: held to 1 (MinFontSize for FontSize) up to the maximum.
    int clampedNumber(int i) const;
    int tabWidth() const { return clampedNumber(Number::TabWidth); }
    int fontSize() const { return clampedNumber(Number::FontSize); }
    QString text(int i) const;
    void setText(int i, const QString &t);

private:
    QColor defaultColor(int i) const;
    bool defaultFlag(int i) const;
    QString defaultText(int i) const;
    QString storeKey(const char *kind, const QString &keyName) const;
    bool loadKeyWordFile(int fileText, bool ignoreCase, QSet<QString> &set) const;

    QString m_typeName;
    QString m_defaultExt;
    QSettings *m_store = nullptr;
    std::array<QColor, Color::Count> m_colors;
    std::array<bool, Flag::Count> m_flags {};
    std::array<int, Number::Count> m_numbers {};
    std::array<QString, Text::Count> m_texts;
    QSet<QString> m_keyWords1;
    QSet<QString> m_keyWords2;
};
