#include "FontFamilies.h"

#include <QComboBox>
#include <QFontDatabase>

bool FontFamilies::fillCombo(QComboBox *combo, const QString &family)
{
    combo->addItems(QFontDatabase::families());
    const int index = combo->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index >= 0;
}
