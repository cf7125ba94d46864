#pragma once

#include <QString>

class QComboBox;

// The settings dialogs' font choosers.
class FontFamilies
{
public:
    // Fills combo with the system's families and selects family when the system has exactly that name
    // (case-sensitive); otherwise the combo stays on its first family, so that a stored name the system lacks
    // is not replaced until the user picks one. True when the family was found.
    static bool fillCombo(QComboBox *combo, const QString &family);
};
