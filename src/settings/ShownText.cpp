/*
 * Returns a stored text whole when its line edit still shows it, only cut short.
 */
#include "ShownText.h"

#include <QLineEdit>

QString ShownText::takenBack(const QLineEdit *edit, const QString &stored)
{
    const QString text = edit->text();
    if (stored.size() > edit->maxLength() && text == stored.left(edit->maxLength()))
        return stored;
    return text;
}
