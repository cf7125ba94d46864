#pragma once

#include <QString>
#include <QStringView>

// Bounds on HTML before a rich-text view lays it out. The toolkit's layout has none: tables nested 20 deep take
// half a minute, 40 deep never finish, and a few thousand levels overflow the stack.
namespace HtmlLimit {

// Tables inside tables, counted from the outermost.
constexpr int MaxTableDepth = 8;
// Open elements of any kind, tables included.
constexpr int MaxDepth = 64;
// Layout work read at most, in units of HTML weighted by where they stand: every level of tables around a
// unit doubles what the layout spends on it, and each tag (each cell more so) costs more than a character.
// Plain prose is cut after about this many units; the rest is left out and a note says so.
constexpr qint64 MaxWork = 4 * 1024 * 1024;

// html in the form a rich-text view may be given: the beginning of it that fits MaxWork (then a note at the end
// says that the rest is not shown), tables at most MaxTableDepth and other elements at most MaxDepth deep. A
// deeper tag is left out and its content joins the level above (a left-out cell becomes a blank, a row a line
// break). Every tag comes out in one plain form (name lower-cased, attribute values quoted, comments and
// declarations dropped) and a '<' that starts no tag comes out as "&lt;", so that the view reads exactly the
// nesting counted here. Time and memory are linear in the length of html.
QString apply(QStringView html);

} // namespace HtmlLimit
