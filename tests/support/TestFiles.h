#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whole files written and read back by tests.
namespace TestFiles {

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// "<unreadable>" when the file cannot be read, so that it never equals real content.
inline QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace TestFiles
