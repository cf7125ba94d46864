#pragma once

#include <QString>

// The Windows font families that the default settings name, mapped to installed families that cover the same
// writing system, so that a Japanese file never shows empty boxes on a machine without them.
class FontSubstitutes
{
public:
    // The family the settings name by default for text, the find box and the output pane.
    static QString defaultJapaneseFamily();

    // Maps the default family to the first installed family that covers Japanese (loading the Debian Japanese
    // font files when the font database holds none) unless the default family itself is installed. Returns the
    // family it maps to, empty when there is none. Needs a GUI application; safe to call more than once.
    static QString install();
};
