#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Command lines as the tool process reads them: split at blanks outside double quotes, three double quotes in a
// row standing for one (QProcess::splitCommand). No shell reads them, so no other character is special.
// Also this process's own arguments and current folder as the system gives them: bytes, which need not be UTF-8
// text (the toolkit's decoded copies put U+FFFD in place of what is not, and then name another file).
class ProcessArguments
{
public:
    static QStringList split(const QString &commandLine);
    // text written so that split() gives it back as one argument whatever it holds (blanks, quotes).
    static QString quote(const QString &text);

    // The arguments after the program's name, from main's argc and argv once the application object has taken its
    // own options out of them.
    static QList<QByteArray> own(int argc, char **argv);
    // The current folder; empty when it cannot be told.
    static QByteArray currentDir();
};
