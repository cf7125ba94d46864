#include "FontFamilies.h"

#include <QComboBox>
#include <QFontDatabase>

bool FontFamilies::fillCombo(QComboBox *combo, const QString &family)
{
    combo->addItems(QFontDatabase::families());
    const int index = combo->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        combo->setCurrentIndex(index);
        return true;
    }
    // A name the system lacks is drawn through stand-ins: the box shows the name as stored, not a family the text
    // is not drawn with.
    if (!family.isEmpty()) {
        combo->insertItem(0, family);
        combo->setCurrentIndex(0);
    }
    return false;
}
