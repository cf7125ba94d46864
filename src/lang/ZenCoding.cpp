/*
 * Turns the text before the cursor on one line into an Edit that replaces it up to the line's end.
 * expandLine is the entry point and measures the leading blanks first. HTML lines go to
 * expandHtml, which expands an abbreviation through AbbreviationExpander or inserts the element
 * that follows a tag. Other types find where the command starts, try each definition file through
 * zenDefinition in order, then fall back to completeStatement's built-in loops and branches. Each
 * path reports its cursor as an offset into the inserted text, derived from a line and column by
 * offsetOf.
 */
#include "ZenCoding.h"

#include <QStringView>

#include "AbbreviationExpander.h"

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLower(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool isUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// Types whose command may begin after the line's last ")" or "{". HLSL is in this list but not in
// completeStatement's, so its commands can only match definition files.
bool isCLike(const QString &type)
{
    static const QStringList types = {QStringLiteral("CPP"), QStringLiteral("C#"),  QStringLiteral("HLSL"),
                                      QStringLiteral("JAVA"), QStringLiteral("JS"), QStringLiteral("PHP")};
    return types.contains(type);
}

// The offset of (line, column) in text whose line breaks are lineBreak; on line 0 the column counts from the start.
int offsetOf(const QString &text, const QString &lineBreak, int line, int column)
{
    qsizetype at = 0;
    for (int l = 0; l < line; ++l) {
        const qsizetype nl = text.indexOf(lineBreak, at);
        if (nl < 0)
            return int(text.size());
        at = nl + lineBreak.size();
    }
    return int(std::min<qsizetype>(at + column, text.size()));
}

// ---------------------------------------------------------------------------------------------------------------
// HTML abbreviations

// The abbreviation at the end of part: no space and nothing above 127, except inside [...] and {...}.
qsizetype abbreviationStart(const QString &part)
{
    // Walks back from the end; a closing bracket jumps to the nearest matching opener, so spaces
    // inside brackets are kept. Example: "x a[b c]" jumps from 8 to 3, steps to 2, stops at the
    // space and returns 2, giving "a[b c]". An unmatched closer stops the walk right after it.
    qsizetype i = part.size();
    while (i > 0) {
        const QChar c = part.at(i - 1);
        if (c == u']' || c == u'}') {
            const qsizetype open = part.lastIndexOf(c == u']' ? QLatin1Char('[') : QLatin1Char('{'), i - 1);
            if (open < 0)
                break;
            i = open;
            continue;
        }
        if (c == u' ' || c.unicode() > 127)
            break;
        --i;
    }
    return i;
}

// The element that follows a tag: a cell after a row, a row after a table or row end, an item after a list.
QString nextElementFor(const QString &tag)
{
    if (tag == QLatin1String("tr") || tag == QLatin1String("/td"))
        return QStringLiteral("<td></td>");
    if (tag == QLatin1String("/th"))
        return QStringLiteral("<th></th>");
    if (tag == QLatin1String("table") || tag == QLatin1String("/tr"))
        return QStringLiteral("<tr></tr>");
    if (tag == QLatin1String("ul") || tag == QLatin1String("ol") || tag == QLatin1String("/li"))
        return QStringLiteral("<li></li>");
    // Any other tag gives an empty string, which callers take as nothing to insert.
    return QString();
}

QString lowerWhenCapital(const QString &name, bool *capital = nullptr)
{
    // Only the first unit decides: "Div" becomes "div" with capital set, while "dIV" is returned
    // unchanged.
    const bool upper = !name.isEmpty() && name.at(0).isUpper();
    if (capital)
        *capital = upper;
    return upper ? name.toLower() : name;
}

ZenCoding::Edit expandHtml(const ZenCoding::Line &line, int lead)
{
    ZenCoding::Edit edit;
    const QString indent = line.text.left(lead);
    const QString t = line.text.mid(lead);
    // The line's last "<" and the ">" after it mark a tag. Its name, up to the first space, picks
    // the next element when no abbreviation follows.
    const qsizetype lt = t.lastIndexOf(QLatin1Char('<'));
    qsizetype partStart = 0;
    QString tagName;
    bool capital = false;
    if (lt >= 0) {
        const qsizetype gt = t.indexOf(QLatin1Char('>'), lt);
        // Without a ">" the part starts right after "<", so an unfinished tag's text is read as
        // the abbreviation. Example: "<ul>li*3" gives partStart 4, tagName "ul" and part "li*3".
        partStart = gt >= 0 ? gt + 1 : lt + 1;
        tagName = t.mid(lt + 1, (gt >= 0 ? gt : t.size()) - lt - 1);
        const qsizetype space = tagName.indexOf(QLatin1Char(' '));
        if (space >= 0)
            tagName.truncate(space);
        tagName = lowerWhenCapital(tagName, &capital);
    }
    const QString part = t.mid(partStart);
    const qsizetype abbrStart = abbreviationStart(part);
    const QString abbreviation = part.mid(abbrStart);
    QString result;
    int lines = 0;
    int column = 0;
    if (!abbreviation.isEmpty()) {
        // Written with the document's line breaks and the line's indent as it expands.
        result = AbbreviationExpander::expand(abbreviation, line.localeName, line.lineBreak, indent, lines, column,
                                              edit.refused);
        // A refused expansion comes back unapplied, with the reason left in edit.refused.
        if (edit.refused != ZenCoding::Refusal::None)
            return edit;
    } else {
        // Nothing typed after a tag: "<UL>" gives "<li></li>" upper-cased, and column 4 puts the
        // cursor just after the opening tag.
        result = nextElementFor(tagName);
        if (capital)
            result = result.toUpper();
        column = 4;
    }
    if (result.isEmpty())
        return edit;
    // On a later line the column is moved by the indent's length, since those lines are written
    // starting with the indent.
    if (lines > 0)
        column += int(indent.size());
    edit.applied = true;
    // Replaces only the abbreviation through the end of the line; the tag and anything before it
    // stay.
    edit.from = lead + int(partStart + abbrStart);
    edit.to = int(line.text.size());
    edit.text = result;
    edit.cursor = offsetOf(result, line.lineBreak, lines, column);
    return edit;
}

// Splits at spaces, dropping empty parts.
QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool isVariableWord(const QString &w, bool php)
{
    // With php, any word starting with "$" counts. Otherwise it needs a lower-case ASCII first
    // letter and only letters and digits: "i2" passes, "N" and "my_i" do not.
    if (w.isEmpty())
        return false;
    if (php && w.at(0) == u'$')
        return true;
    if (!isLower(w.at(0)))
        return false;
    for (QChar c : w) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c))
            return false;
    }
    return true;
}

bool isNumber(const QString &w, long long &value)
{
    bool ok = false;
    value = w.toLongLong(&ok);
    // The first-unit test rejects signed texts such as "-3", which toLongLong alone would accept.
    return ok && !w.isEmpty() && isAsciiDigit(w.at(0));
}

bool isUpperWord(const QString &w)
{
    // Upper-case letters, digits and "_" after an upper-case first letter: "MAX_N" and "N2" pass,
    // "Max" does not.
    if (w.isEmpty() || !isUpper(w.at(0)))
        return false;
    for (QChar c : w) {
        if (!isUpper(c) && !isAsciiDigit(c) && c != u'_')
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

QString ZenCoding::htmlLang(const QString &localeName)
{
    // "de_DE" gives "de". An empty name, "C" or "POSIX" gives "en".
    const QString lang = localeName.section(QLatin1Char('_'), 0, 0);
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX"))
        return QStringLiteral("en");
    return lang;
}

QString ZenCoding::expandAbbreviation(const QString &text, int &lines, int &column, const QString &localeName,
                                      Refusal *refused)
{
    // Always uses "\n" and no indent, whatever the document uses.
    static const QString lineBreak = QStringLiteral("\n");
    Refusal why = Refusal::None;
    const QString result = AbbreviationExpander::expand(text, localeName, lineBreak, QString(), lines, column, why);
    if (refused)
        *refused = why;
    return result;
}

// Looks up the command's first word as a key in a definition text of "key TAB expansion" lines,
// then writes the expansion with its escapes resolved and the remaining words filling its groups.
bool ZenCoding::zenDefinition(const QString &fileText, const QString &command, const QString &indent,
                              const QString &lineBreak, QString &out, int &cursor)
{
    QStringList args = words(command);
    if (args.isEmpty())
        return false;
    const QString key = args.takeFirst();
    QString expansion;
    bool found = false;
    const QStringList lines = fileText.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Dropping a trailing CR lets files with CRLF breaks match.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Empty lines and lines starting with white space are never keys. The first matching key
        // wins.
        if (line.isEmpty() || line.at(0).isSpace())
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0 || line.left(tab) != key)
            continue;
        expansion = line.mid(tab + 1).trimmed();
        found = true;
        break;
    }
    if (!found)
        return false;

    out.clear();
    // -1 means no "\c" was seen; expandLine then puts the cursor at the line's end.
    cursor = -1;
    static const QString groupEnd = QStringLiteral("\\}");
    // Whether another default group follows, without searching the rest of the line at every group.
    const qsizetype lastGroup = expansion.lastIndexOf(QStringLiteral("\\{"));
    for (qsizetype i = 0; i < expansion.size(); ++i) {
        const QChar c = expansion.at(i);
        // A backslash that ends the expansion is kept as itself.
        if (c != u'\\' || i + 1 == expansion.size()) {
            out.append(c);
            continue;
        }
        const QChar e = expansion.at(++i);
        if (e == u'n') {
            // Each break carries the line's indent, so multi-line expansions line up under the
            // command.
            out += lineBreak + indent;
        } else if (e == u't') {
            out.append(QLatin1Char('\t'));
        } else if (e == u's') {
            out.append(QLatin1Char(' '));
        } else if (e == u'c') {
            // Only the first "\c" sets the cursor; later ones are dropped.
            if (cursor < 0)
                cursor = int(out.size());
        } else if (e == u'{') {
            // An unclosed group takes the rest of the expansion as its default and ends the loop.
            qsizetype close = expansion.indexOf(groupEnd, i + 1);
            const QString defaultText = expansion.mid(i + 1, close < 0 ? -1 : close - i - 1);
            i = close < 0 ? expansion.size() : close + 1;
            // The last group takes every remaining word. Example: "f(\{a\}, \{b\})" with words "x
            // y z" gives "f(x, y z)". With no words left, the group's default text is used.
            const bool moreGroups = lastGroup >= i + 1;
            if (args.isEmpty())
                out += defaultText;
            else if (!moreGroups) {
                out += args.join(QLatin1Char(' '));
                args.clear();
            } else
                out += args.takeFirst();
        } else {
            // Any other escaped unit is written as itself, so "\\" gives one backslash.
            out.append(e);
        }
    }
    return true;
}

bool ZenCoding::completeStatement(const QString &typeName, const QString &command, const QString &indent,
                                  const QString &lineBreak, QChar before, QString &out, int &cursor)
{
    const QStringList w = words(command);
    if (w.isEmpty())
        return false;
    const QString nl = lineBreak;
    // The body line is indented one TAB deeper than the command's line.
    const QString body = nl + indent + QLatin1Char('\t');
    int line = 0;
    int column = 0;
    const bool cStyle = typeName == QLatin1String("CPP") || typeName == QLatin1String("C#")
                        || typeName == QLatin1String("JAVA") || typeName == QLatin1String("JS")
                        || typeName == QLatin1String("PHP");
    if (cStyle) {
        const bool php = typeName == QLatin1String("PHP");
        const QString type = typeName == QLatin1String("JS") ? QStringLiteral("var ")
                             : php                          ? QString()
                                                            : QStringLiteral("int ");
        const QString close = body + nl + indent + QLatin1Char('}');
        if (w.first() == QLatin1String("f") || w.first() == QLatin1String("for")) {
            if (w.size() == 1) {
                out = php ? QStringLiteral("for ($i = 0; $i < N; ++$i) {")
                          : QStringLiteral("for (") + type + QStringLiteral("i = 0; i < N; ++i) {");
            } else {
                QStringList rest = w.mid(1);
                bool down = false;
                // A trailing "-" asks for a loop that counts down.
                if (rest.last() == QLatin1String("-")) {
                    down = true;
                    rest.removeLast();
                }
                qsizetype k = 0;
                QString var = php ? QStringLiteral("$i") : QStringLiteral("i");
                if (k < rest.size() && isVariableWord(rest.at(k), php)) {
                    var = rest.at(k++);
                    if (php && !var.startsWith(QLatin1Char('$')))
                        var.prepend(QLatin1Char('$'));
                }
                QString start;
                if (k < rest.size()) {
                    const QChar c = rest.at(k).at(0);
                    // A capitalised start such as "N" is taken only for a down loop. In an up loop
                    // such a word is left for the end bound.
                    if (isLower(c) || isAsciiDigit(c) || (down && isUpper(c)))
                        start = rest.at(k++);
                }
                QString cmp;
                static const QStringList comparisons = {QStringLiteral("<="), QStringLiteral("<"),
                                                        QStringLiteral(">="), QStringLiteral(">"),
                                                        QStringLiteral("!="), QStringLiteral("==")};
                if (k < rest.size() && comparisons.contains(rest.at(k)))
                    cmp = rest.at(k++);
                QString end;
                if (k < rest.size()) {
                    const QChar c = rest.at(k).at(0);
                    if (isAsciiLetter(c) || c == u'_' || isAsciiDigit(c))
                        end = rest.at(k++);
                }
                // A single bound is the upper one: "f j 10" counts j from 0 while j < 10.
                if (!start.isEmpty() && cmp.isEmpty() && end.isEmpty() && !down) {
                    end = start;
                    start = QStringLiteral("0");
                }
                long long s = 0;
                long long e = 0;
                // Numeric bounds that fall make the loop count down. Example: "f 10 0" starts i at
                // 10 and tests "--i >= 0" with no step part.
                if (!start.isEmpty() && !end.isEmpty() && isNumber(start, s) && isNumber(end, e) && e < s)
                    down = true;
                if (start.isEmpty())
                    start = down ? QStringLiteral("N") : QStringLiteral("0");
                if (end.isEmpty())
                    end = down ? QStringLiteral("0") : QStringLiteral("N");
                if (cmp.isEmpty())
                    cmp = down ? QStringLiteral(">=") : QStringLiteral("<");
                out = QStringLiteral("for (") + type + QLatin1Char(' ') + var + QStringLiteral(" = ") + start
                      + QStringLiteral("; ");
                if (down)
                    out += QStringLiteral("--") + var + QLatin1Char(' ') + cmp + QLatin1Char(' ') + end
                           + QStringLiteral("; ");
                else
                    out += var + QLatin1Char(' ') + cmp + QLatin1Char(' ') + end + QStringLiteral("; ++") + var;
                out += QStringLiteral(") {");
            }
            out += close;
            line = 1;
        } else if (w.size() == 2 && w.at(0) == QLatin1String("}") && w.at(1) == QLatin1String("e")) {
            // "} e" continues an if with an else block.
            out = QStringLiteral("} else {") + close;
            line = 1;
        } else if (w.first() == QLatin1String("ei")
                   || (w.size() >= 2 && w.at(0) == QLatin1String("}") && w.at(1) == QLatin1String("ei"))) {
            // "ei" or "} ei" makes an else-if; the remaining words form the condition, or "true"
            // when none are given.
            const bool brace = w.first() == QLatin1String("}");
            const QStringList cond = w.mid(brace ? 2 : 1);
            out = brace ? QStringLiteral("} ") : QString();
            out += cond.isEmpty() ? QStringLiteral("else if (true) {")
                                  : QStringLiteral("else if (") + cond.join(QLatin1Char(' ')) + QStringLiteral(") {");
            out += close;
            line = 1;
        } else if (w.first() == QLatin1String("r")) {
            out = QStringLiteral("return");
            if (w.size() > 1)
                out += QLatin1Char(' ') + w.mid(1).join(QLatin1Char(' '));
            out += QLatin1Char(';');
            // A return stays on one line, with the cursor after the ";".
            column = int(out.size());
        } else {
            return false;
        }
        if (line == 1)
            column = int(indent.size()) + 1;
        cursor = offsetOf(out, nl, line, column);
        // before holds the ")" or "{" that expandLine found ahead of the command; it stays empty
        // when the command starts at the indent.
        if (before == u'{') {
            // The closing brace goes on the result's last line; a cursor there stays before it.
            out += QStringLiteral(" }");
            if (!out.mid(cursor).contains(nl))
                cursor += 2;
        }
        return true;
    }
    if (typeName == QLatin1String("RUBY") && w.first() == QLatin1String("f")) {
        if (w.size() == 1) {
            out = QStringLiteral("for i in 1..N do");
        } else {
            QStringList rest = w.mid(1);
            QString var = QStringLiteral("i");
            if (isVariableWord(rest.first(), false))
                var = rest.takeFirst();
            QString range = QStringLiteral("1..N");
            // A single upper-case word or number becomes the upper bound of "1..". Any other words
            // are written as the range verbatim: "f n 10" gives "for n in 1..10".
            if (rest.size() == 1 && (isUpperWord(rest.first()) || isAsciiDigit(rest.first().at(0))))
                range = QStringLiteral("1..") + rest.first();
            else if (!rest.isEmpty())
                range = rest.join(QLatin1Char(' '));
            out = QStringLiteral("for ") + var + QStringLiteral(" in ") + range;
        }
        // Ruby closes the block with "end" at the command's indent, and the cursor goes to the
        // body line after its TAB.
        out += body + nl + QStringLiteral("end");
        cursor = offsetOf(out, nl, 1, int(indent.size()) + 1);
        return true;
    }
    if (typeName == QLatin1String("PYTHON") && w.first() == QLatin1String("f")) {
        if (w.size() == 1) {
            out = QStringLiteral("for i in range(N):");
        } else {
            QStringList rest = w.mid(1);
            QString var = QStringLiteral("i");
            if (isVariableWord(rest.first(), false))
                var = rest.takeFirst();
            const QString bound = rest.isEmpty() ? QStringLiteral("N") : rest.join(QLatin1Char(' '));
            out = QStringLiteral("for ") + var + QStringLiteral(" in range(") + bound + QStringLiteral("):");
        }
        // Python has no closing line; the cursor ends on the body line after its indent and TAB.
        out += body;
        cursor = int(out.size());
        return true;
    }
    return false;
}

ZenCoding::Edit ZenCoding::expandLine(const Line &line)
{
    Edit edit;
    const QString &t = line.text;
    int lead = 0;
    while (lead < t.size() && isBlank(t.at(lead)))
        ++lead;
    const bool html = line.typeName == QLatin1String("HTML");
    // Only blanks before the cursor: only HTML acts, and only when the line above ends with a tag.
    if (lead == t.size()) {
        // Only blanks before the cursor: in HTML, the element that follows the last tag above.
        if (!html || line.firstLine || !line.above.endsWith(QLatin1Char('>')))
            return edit;
        const qsizetype lt = line.above.lastIndexOf(QLatin1Char('<'));
        if (lt < 0)
            return edit;
        // The text between the last "<" above and its final ">", e.g. "TR" becomes "tr" and yields
        // "<td></td>". Unlike expandHtml, a capital is not carried into the inserted element.
        const QString tag = lowerWhenCapital(line.above.mid(lt + 1, line.above.size() - lt - 2));
        const QString next = nextElementFor(tag);
        if (next.isEmpty())
            return edit;
        edit.applied = true;
        edit.from = edit.to = int(t.size());
        edit.text = next;
        // 4 lands after the opening tag of each element nextElementFor can return.
        edit.cursor = 4;
        return edit;
    }
    if (html)
        return expandHtml(line, lead);

    int start = lead;
    QChar before;
    // The command may follow the line's last ")" or "{" when a letter comes next after blanks.
    // Example: "if (ok) {r 0" makes "r 0" the command with "{" as before.
    if (isCLike(line.typeName)) {
        const qsizetype paren = t.lastIndexOf(QLatin1Char(')'));
        const qsizetype brace = t.lastIndexOf(QLatin1Char('{'));
        const qsizetype at = std::max(paren, brace);
        if (at >= lead) {
            qsizetype p = at + 1;
            while (p < t.size() && isBlank(t.at(p)))
                ++p;
            if (p < t.size() && isAsciiLetter(t.at(p))) {
                start = int(p);
                before = t.at(at);
            }
        }
    }
    const QString command = t.mid(start);
    const QString indent = t.left(lead);
    QString out;
    int cursor = -1;
    // Definition files come before the built-ins, so a file's key can override "f" or "r".
    for (const QString &file : line.definitions) {
        if (zenDefinition(file, command, indent, line.lineBreak, out, cursor)) {
            edit.applied = true;
            edit.from = start;
            edit.to = int(t.size());
            edit.text = out;
            edit.cursor = std::max(cursor, 0);
            edit.cursorToLineEnd = cursor < 0;
            return edit;
        }
    }
    if (completeStatement(line.typeName, command, indent, line.lineBreak, before, out, cursor)) {
        edit.applied = true;
        edit.from = start;
        edit.to = int(t.size());
        edit.text = out;
        edit.cursor = cursor;
    }
    return edit;
}
