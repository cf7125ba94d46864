/*
 * Wraps the tool's command-line splitting and quoting, and reads this process's own arguments and
 * current folder as the raw bytes the system gives.
 */
#include "ProcessArguments.h"

#include <QProcess>

#include <cerrno>
#include <vector>

#include <unistd.h>

QStringList ProcessArguments::split(const QString &commandLine)
{
    return QProcess::splitCommand(commandLine);
}

QString ProcessArguments::quote(const QString &text)
{
    QString quoted = text;
    // Each quote becomes three, so a"b is written "a"""b" and split() gives it back as one
    // argument.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QList<QByteArray> ProcessArguments::own(int argc, char **argv)
{
    QList<QByteArray> args;
    for (int i = 1; i < argc && argv[i]; ++i)
        args << QByteArray(argv[i]);
    return args;
}

QByteArray ProcessArguments::currentDir()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return QByteArray(buffer.data());
        // Only ERANGE, a buffer too small, is retried, doubling from 4096 bytes until a 2 MiB
        // buffer has also failed.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return QByteArray();
        buffer.resize(buffer.size() * 2);
    }
}
