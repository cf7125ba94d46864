#pragma once

#include <QString>
#include <QStringList>

// Command lines as the tool process reads them: split at blanks outside double quotes, three double quotes in a
// row standing for one (QProcess::splitCommand). No shell reads them, so no other character is special.
class ProcessArguments
{
public:
    static QStringList split(const QString &commandLine);
    // text written so that split() gives it back as one argument whatever it holds (blanks, quotes).
    static QString quote(const QString &text);
};
