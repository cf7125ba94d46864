#pragma once

#include <QByteArray>
#include <QString>

#include <array>

#include "FontFamilies.h"

class QSettings;

// The settings that do not depend on a file type. Store keys are "global/<kind><KeyName>" with the kinds
// "bool", "int", "text" and "enum".
class GlobalSettings
{
public:
    struct Flag {
        enum Key {
            IgnoreCase, MatchWholeWordOnly, LoopSearch, RegExp, GrepSubDir, ViewRtBtmPicture, SyncVertScroll,
            SyncHorzScroll, ignoreMocFile, withBOM, wholeMap, viCommand,
            grepView,   // general output goes to the "Output" view tab (the name is swapped against its use)
            outputView, // grep results go to a grep tab of their own
            Count
        };
    };
    struct Number {
        enum Key { OutputFontSize, PictureOpacity, PictureScale, Count };
    };
    struct Text {
        enum Key {
            pict1Path, pict2Path, OutputFontName, ZenCodingPath, htdocsRoot,
            makerSite, // the maker's web server (scheme and host); empty: offline
            Count
        };
    };
    struct Enum {
        enum Key { CharEncoding, DocType, Count };
    };

    // Defaults, then read. store must outlive the record; null means the application's store.
    explicit GlobalSettings(QSettings *store = nullptr);

    // A missing key gives its default.
    void read();
    void read(QSettings &store);
    void write() const;
    void write(QSettings &store) const;

    // Out-of-range indexes read as false, 0 or empty, and are ignored when set.
    bool flag(int i) const;
    void setFlag(int i, bool on);
    static constexpr int MinFontSize = FontFamilies::MinSize;
    static constexpr int MaxFontSize = FontFamilies::MaxSize;

    // What the store gives is held to 0 up to a maximum per number (PictureOpacity 100, PictureScale 10000); an
    // OutputFontSize outside MinFontSize to MaxFontSize gives the default.
    int number(int i) const;
    void setNumber(int i, int value);
    // The value for users that divide or size by it: held to 1 (MinFontSize for OutputFontSize) up to the maximum.
    int clampedNumber(int i) const;
    QString text(int i) const;
    void setText(int i, const QString &t);
    // What the store gives outside an enumeration's values (CharEncodingCount encodings, DocType::Count types)
    // gives its default.
    int enumValue(int i) const;
    void setEnumValue(int i, int value);
    // UTF-8, UTF-16LE, UTF-16BE, Shift_JIS, EUC-JP.
    static constexpr int CharEncodingCount = 5;

    // Codec name of CharEncoding for QTextCodec::codecForName; "UTF-8" for values out of range.
    QByteArray codecName() const;

    // Percent settings shown as fractions convert both ways by rounding, so an untouched value comes back the same.
    static double percentToFraction(int percent) { return percent / 100.0; }
    static int fractionToPercent(double fraction);

    static QString flagKey(int i);
    static QString numberKey(int i);
    static QString textKey(int i);
    static QString enumKey(int i);

private:
    void resetToDefaults();

    QSettings *m_store = nullptr;
    std::array<bool, Flag::Count> m_flags {};
    std::array<int, Number::Count> m_numbers {};
    std::array<QString, Text::Count> m_texts;
    std::array<int, Enum::Count> m_enums {};
};
