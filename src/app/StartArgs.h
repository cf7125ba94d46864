#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The command-line convention shared by start-up and the running window. Items are in command-line order; each is
// an option as typed (first character "-"), an absolute local path with "/" separators, or a name that can name no
// file (its bytes are not UTF-8 text, hold a NUL, or are longer than the system takes), which is kept as an item of
// its own so that it can be told about instead of being taken for another file or offered as a new one.
// A "-line=N" option (any case) shows the next file opened at line N, counted from 1.
class StartArgs
{
public:
    // What a second start hands over: every option as typed, every file made absolute against currentDir. The
    // arguments and the folder are the bytes the system gave. Arguments that name no local file (empty, or a URL of
    // another scheme) are left out.
    static QStringList forHandOver(const QList<QByteArray> &args, const QByteArray &currentDir);
    // What this start's own window opens: as forHandOver, but of the options only "-line=" ones are kept.
    static QStringList forWindow(const QList<QByteArray> &args, const QByteArray &currentDir);

    // The item of a name whose bytes (absolute) can name no file, and the test for one (path gets the bytes).
    static QString unopenableItem(const QByteArray &path);
    static bool isUnopenable(const QString &item, QByteArray *path = nullptr);

    // One hand-over message: a NUL, then the items joined by TAB, each escaped so that every byte of a name comes
    // through: "\\" for a backslash, "\t" for a TAB, "\xHH" for a NUL or a byte that is not part of UTF-8 text. No
    // terminator.
    static QString toMessage(const QStringList &items);
    // The items of a received message, its bytes as they came. Options stay as sent; other items are kept only when
    // they are absolute local paths, so nothing relative, empty or URL-like reaches the window, and a name whose
    // bytes, sent raw or escaped, name no file is its unopenable item. A message without the leading NUL is of the
    // older form, the items joined by TAB without escapes, and is read that way.
    static QStringList fromMessage(const QByteArray &message);

    // True when item begins with "-line=" in any case; line (when given) gets the value, 0 when it is not a number.
    static bool isLineOption(const QString &item, int *line = nullptr);

    // Walks the items in order: a "-line=" option sets pendingLine (the last of several counts), other options are
    // ignored, each file is passed to open and then clears pendingLine, and so does each name that cannot be opened,
    // which is passed to refuse (with its bytes). open reads pendingLine for the file's line, and should clear it
    // itself when it opens a file by other means. A "-line=" after the last file stays pending.
    static void apply(const QStringList &items, int &pendingLine, const std::function<void(const QString &)> &open,
                      const std::function<void(const QByteArray &)> &refuse = {});

private:
    static QString localPath(const QByteArray &arg, const QByteArray &currentDir);
};
