/*
 * Only exactly 1 takes the singular; 0 and negatives take the plural.
 */
#include "PluralText.h"

QString PluralText::pick(qint64 n, const QString &one, const QString &many)
{
    QString text = n == 1 ? one : many;
    return text.replace(QLatin1String("%n"), QString::number(n));
}
