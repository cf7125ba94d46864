/*
 * Turns paths into the bytes the system takes and checks them, reporting a held NUL, a name that
 * does not come back unchanged from its bytes, or lengths over the system's limits as a Fault with
 * translated text.
 */
#include "SystemPath.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>

// PATH_MAX counts the terminating NUL, so a path may hold one byte less.
static_assert(SystemPath::MaxPathBytes == PATH_MAX - 1 && SystemPath::MaxNameBytes == NAME_MAX);

namespace {
// The length of the path and of each name in it; the text itself is not looked at.
bool fits(const QByteArray &bytes)
{
    if (bytes.size() > SystemPath::MaxPathBytes)
        return false;
    qsizetype start = 0;
    for (;;) {
        // Each name ends at a slash or at the end; a leading or doubled slash gives an empty name,
        // which always fits. "/a/bc" gives names of 0, 1 and 2 bytes.
        const qsizetype slash = bytes.indexOf('/', start);
        const qsizetype end = slash < 0 ? bytes.size() : slash;
        if (end - start > SystemPath::MaxNameBytes)
            return false;
        if (slash < 0)
            return true;
        start = slash + 1;
    }
}
} // namespace

QByteArray SystemPath::encode(const QString &path)
{
    return holdsNul(path) ? QByteArray() : QFile::encodeName(path);
}

QString SystemPath::nulError()
{
    return QCoreApplication::translate("SystemPath", "The name holds a NUL character, which no file name can hold");
}

QString SystemPath::faultText(Fault fault)
{
    switch (fault) {
    case Fault::None: break;
    case Fault::HoldsNul:
        return QCoreApplication::translate("SystemPath", "its name holds a NUL character, which no file name can hold");
    case Fault::NotText: return QCoreApplication::translate("SystemPath", "its name is not UTF-8 text");
    case Fault::TooLong:
        return QCoreApplication::translate(
                   "SystemPath", "its name is longer than the system allows (%1 bytes in all, %2 in one part)")
            .arg(MaxPathBytes)
            .arg(MaxNameBytes);
    }
    return QString();
}

SystemPath::Fault SystemPath::fault(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return Fault::HoldsNul;
    // Bytes that change on decoding and encoding again would name another file once the decoded
    // name is used.
    if (QFile::encodeName(QFile::decodeName(bytes)) != bytes)
        return Fault::NotText;
    return fits(bytes) ? Fault::None : Fault::TooLong;
}

SystemPath::Fault SystemPath::fault(const QString &path)
{
    if (holdsNul(path))
        return Fault::HoldsNul;
    // A lone surrogate half has no bytes of its own: it would be written as another character.
    const QByteArray bytes = QFile::encodeName(path);
    if (QFile::decodeName(bytes) != path)
        return Fault::NotText;
    return fits(bytes) ? Fault::None : Fault::TooLong;
}

QFileInfo SystemPath::fileBehind(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the path as given is kept.
    return canonical.isEmpty() ? info : QFileInfo(canonical);
}
