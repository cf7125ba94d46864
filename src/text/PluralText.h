#pragma once

#include <QString>

// A message about n things: the form for one thing when n is 1, the form for many otherwise, with "%n" in it
// replaced by n. The toolkit's own "%n" choice picks a form only from a loaded translation; without one it shows
// "%n character(s)" as written.
class PluralText
{
public:
    static QString pick(qint64 n, const QString &one, const QString &many);
};
