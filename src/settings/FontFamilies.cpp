#include "FontFamilies.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>

namespace {
// Family names of the system are short; a stored one may be anything. This many average characters are shown.
constexpr int shownChars = 40;

// The whole name of a row that shows it elided.
constexpr int familyRole = Qt::UserRole;

// name elided in the middle to the width of shownChars characters. Cut by characters first, so that the text
// measured stays small whatever the name's length.
QString shownName(const QComboBox *combo, const QString &name)
{
    QString cut = name;
    if (name.size() > 4 * shownChars) {
        qsizetype head = 2 * shownChars;
        qsizetype tail = name.size() - 2 * shownChars;
        if (name.at(head).isLowSurrogate())
            ++head;
        if (name.at(tail).isLowSurrogate())
            ++tail;
        cut = name.left(head) + QChar(0x2026) + name.mid(tail);
    }
    const QFontMetrics metrics = combo->fontMetrics();
    return metrics.elidedText(cut, Qt::ElideMiddle, metrics.averageCharWidth() * shownChars);
}
} // namespace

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
        combo->insertItem(0, shownName(combo, family), family);
        combo->setCurrentIndex(0);
    }
    return false;
}

QString FontFamilies::familyAt(const QComboBox *combo, int index)
{
    if (index < 0 || index >= combo->count())
        return QString();
    const QVariant whole = combo->itemData(index, familyRole);
    return whole.isValid() ? whole.toString() : combo->itemText(index);
}

QString FontFamilies::currentFamily(const QComboBox *combo)
{
    return familyAt(combo, combo->currentIndex());
}
