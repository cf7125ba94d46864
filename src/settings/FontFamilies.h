#pragma once

#include <QString>

class QComboBox;

// The settings dialogs' font choosers.
class FontFamilies
{
public:
    // Font sizes in points that are drawn readably; below the least a text shows as an empty page.
    static constexpr int MinSize = 6;
    static constexpr int MaxSize = 256;

    // Fills combo with the system's families and selects family when the system has exactly that name
    // (case-sensitive); a stored name the system lacks gets a row of its own at the top and is selected, so that it
    // is shown and kept until the user picks another. That row shows a long name elided in the middle, so that no
    // stored name makes the dialog wider than the screen. True when the system has the family.
    static bool fillCombo(QComboBox *combo, const QString &family);

    // The family of a row as stored, whole, whatever the row shows; empty for no row.
    static QString familyAt(const QComboBox *combo, int index);
    static QString currentFamily(const QComboBox *combo);
};
