#include "ProcessArguments.h"

#include <QProcess>

QStringList ProcessArguments::split(const QString &commandLine)
{
    return QProcess::splitCommand(commandLine);
}

QString ProcessArguments::quote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
