#pragma once

#include <QString>
#include <QStringList>

// The Windows font families that the default settings name, mapped to installed families, so that a Japanese file
// never shows empty boxes and a backslash never shows as a yen sign on a machine without them.
class FontSubstitutes
{
public:
    // The family the settings name by default for text, the find box and the output pane.
    static QString defaultJapaneseFamily();

    // Unless the default family itself is installed, maps it to a fixed-pitch family that draws ASCII (U+005C as a
    // backslash), followed by the first installed family that covers Japanese for the characters the first lacks.
    // Loads Debian's font files when the font database holds no such family. Returns the families it maps to, in
    // order (the default family alone when it is installed, empty when nothing fits). Needs a GUI application;
    // safe to call more than once.
    static QStringList install();
};
