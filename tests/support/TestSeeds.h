#pragma once

#include <QList>
#include <QtGlobal>
#include <initializer_list>

// The seeds of a random model test: the defaults, or only the one TLN_SEED names, to replay it.
inline QList<quint32> testSeeds(std::initializer_list<quint32> defaults)
{
    bool ok = false;
    const quint32 s = qEnvironmentVariable("TLN_SEED").toUInt(&ok);
    if (ok)
        return {s};
    return QList<quint32>(defaults);
}
