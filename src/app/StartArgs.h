#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The command-line convention shared by start-up and the running window. Items are in command-line order; each is
// either an option as typed (first character "-") or an absolute local path with "/" separators.
// A "-line=N" option (any case) shows the next file opened at line N, counted from 1.
class StartArgs
{
public:
    // What a second start hands over: every option as typed, every file made absolute against currentDir.
    // Arguments that name no local file (empty, or a URL of another scheme) are left out.
    static QStringList forHandOver(const QStringList &args, const QString &currentDir);
    // What this start's own window opens: as forHandOver, but of the options only "-line=" ones are kept.
    static QStringList forWindow(const QStringList &args, const QString &currentDir);

    // One hand-over message: the items joined by TAB, no terminator.
    static QString toMessage(const QStringList &items);
    // The items of a received message. Options stay as sent; other items are kept only when they are absolute
    // local paths, so nothing relative, empty or URL-like reaches the window.
    static QStringList fromMessage(const QString &message);

    // True when item begins with "-line=" in any case; line (when given) gets the value, 0 when it is not a number.
    static bool isLineOption(const QString &item, int *line = nullptr);

    // Walks the items in order: a "-line=" option sets pendingLine (the last of several counts), other options are
    // ignored, each file is passed to open and then clears pendingLine. open reads pendingLine for the file's line,
    // and should clear it itself when it opens a file by other means. A "-line=" after the last file stays pending.
    static void apply(const QStringList &items, int &pendingLine, const std::function<void(const QString &)> &open);

private:
    static QString localPath(const QString &arg, const QString &currentDir);
};
