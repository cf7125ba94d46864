#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

#include "SystemPath.h"

// What a line of output points at, and the line forms that grep and the tag lookup write. The output pane, the
// "Output" view and the grep tabs read lines with the one parse below, so that what one writes the others open.
//
// Forms read:
//   tag: NAME<TAB>FILE<TAB>ADDRESS        a tag entry (a first field starting with a double quote is skipped)
//   "FILE"(LINE): ...                     a file and a line
//   "FILE":                               a grep heading: the file
//     123:text                            a grep hit under its heading (the number right-aligned in six places)
//   123 anything                          a line of the current view (output pane only, not under a heading)
//   anything else                         the nearest heading above, at the number before the first ':'
class OutputLine
{
public:
    enum class Kind { None, ViewLine, File, Tag };

    // The text of line i without its line break, for 0 <= i < the number of lines.
    using LineAt = std::function<QString(int)>;

    Kind kind = Kind::None;
    // ViewLine: a line of the current view counted from 0. File: counted from 1, -1 when none is named.
    int line = -1;
    QString file;    // File and Tag
    QString name;    // Tag
    QString address; // Tag: the ex address of the entry, as the tags file holds it
    // File: the index of the line whose text named the file (the heading above, or the line itself).
    int headingLine = -1;

    // viewLines: a line that starts with a number and is no hit under a heading names a line of the current
    // view (the output pane); otherwise it is read as any other line (editor views).
    static OutputLine parse(const LineAt &lineAt, int index, bool viewLines);

    // The grep heading of a file, with the blank line before it.
    static QString heading(const QString &path);
    // The heading's own line, without a break: the path in double quotes and a colon.
    static QString headingText(const QString &path);
    // A hit's prefix: the line number (from 1) right-aligned in six places and a colon.
    static QString hitPrefix(int line);
    static void appendHitPrefix(QString &to, int line);
    static QString tagLine(const QString &name, const QString &file, const QString &address);

    // The number of a hit line ("  12:text" gives 12); -1 when the line has another form.
    static int hitNumber(QStringView text);
    // The file (and line, -1 for none) of a line that starts with a double quote; false when it names none.
    static bool parseHeading(QStringView text, QString &file, int &line);

    // File: takes the file from its bytes (what grep kept beside a heading) in place of the name shown; false, the
    // shown name left, when the bytes are no UTF-8, which file names in the program are (they would name another
    // file).
    bool takeFileOfBytes(const QByteArray &path);
    // What the user is told for a name that can name no file (by default one that is no UTF-8 text), shown as the
    // output shows it.
    static QString unopenableText(const QString &shownPath, SystemPath::Fault fault = SystemPath::Fault::NotText);
};
