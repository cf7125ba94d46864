/*
 * Flattens text with ShownName, then doubles every ampersand for menus.
 */
#include "MenuText.h"

#include "ShownName.h"

QString MenuText::asWritten(const QString &text)
{
    return ShownName::of(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}
