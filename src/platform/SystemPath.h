#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

// File names as the system calls take them: bytes that end at the first NUL. A name that holds a NUL would reach
// them cut short and name another file, so every name on its way to a system call is turned into bytes here, and
// refused whole when it holds one. Also the other reasons a name can name no file at all, so that what comes in
// (arguments, hand-overs, dialogs, output lines) is refused at once, never offered as a new document.
class SystemPath
{
public:
    enum class Fault {
        None,
        HoldsNul, // no file name can hold a NUL
        NotText,  // its bytes are no UTF-8 text, which names in the program are
        TooLong,  // longer than the system takes, as a whole or in one of its parts
    };

    // The longest path and the longest name in it, in bytes without the ending NUL (PATH_MAX and NAME_MAX).
    static constexpr qsizetype MaxPathBytes = 4095;
    static constexpr qsizetype MaxNameBytes = 255;

    // The bytes of path for a system call. A path that holds a NUL gives none (empty), which every call refuses
    // as no such file, instead of bytes cut short at the NUL that name another file.
    static QByteArray encode(const QString &path);
    static bool holdsNul(const QString &path) { return path.contains(QChar(u'\0')); }
    // What is told when a name holding a NUL is refused.
    static QString nulError();

    // Why the bytes of a path, or a path, can name no file; Fault::None when they can.
    static Fault fault(const QByteArray &bytes);
    static Fault fault(const QString &path);
    // The reason as the user is told it, to follow "cannot be opened: " and the like; empty for Fault::None.
    static QString faultText(Fault fault);

    // The file path names, by its canonical name when it exists: the copies a save leaves beside a file are named
    // after the file that a link or another path leads to.
    static QFileInfo fileBehind(const QString &path);
};
