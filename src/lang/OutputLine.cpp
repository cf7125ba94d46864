/*
 * Writes and reads back the lines of grep-style output: quoted file headings, hit lines that start
 * with a right-aligned number and a colon, and tab-separated tag lines. parse classifies one line,
 * fetched through the lineAt callback, by its index. For hit and other lines it walks upward to
 * the nearest heading to find the file. parseHeading reads the heading forms from the end of the
 * line, because a path may itself hold quotes. Line numbers count only when made of ASCII digits
 * that fit an int.
 */
#include "OutputLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <climits>

namespace {
// Shared by tagLine and parse, so a tag line written here is recognised when read back.
const QLatin1String tagPrefix("tag: ");

// Only ASCII digits count: other digit characters ("²", Arabic-Indic) do not convert to a line number.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The number made of the ASCII digits of text; -1 when text is empty, holds anything else or overflows.
int toLineNumber(QStringView text)
{
    if (text.isEmpty())
        return -1;
    // A 64-bit sum lets the check below catch overflow before narrowing: "2147483648" passes
    // INT_MAX and gives -1.
    qint64 value = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - '0');
        if (value > INT_MAX)
            return -1;
    }
    return static_cast<int>(value);
}

QStringView withoutLineBreak(QStringView text)
{
    while (!text.isEmpty() && (text.back() == QLatin1Char('\n') || text.back() == QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// The number before the first ':' (blanks around it allowed), -1 when there is none.
int numberBeforeColon(QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A colon at index 0 leaves nothing before it, so it counts the same as no colon.
    if (colon <= 0)
        return -1;
    return toLineNumber(text.left(colon).trimmed());
}
} // namespace

QString OutputLine::heading(const QString &path)
{
    return QLatin1Char('\n') + headingText(path) + QLatin1Char('\n');
}

QString OutputLine::headingText(const QString &path)
{
    return QLatin1Char('"') + path + QStringLiteral("\":");
}

bool OutputLine::takeFileOfBytes(const QByteArray &path)
{
    const QString decoded = QFile::decodeName(path);
    // The path is taken only if its bytes survive decoding and re-encoding unchanged; otherwise
    // file keeps its old value.
    if (QFile::encodeName(decoded) != path)
        return false;
    file = decoded;
    return true;
}

QString OutputLine::unopenableText(const QString &shownPath, SystemPath::Fault fault)
{
    // Both NotText and None fall through to the message about a name that is not UTF-8.
    if (fault != SystemPath::Fault::NotText && fault != SystemPath::Fault::None)
        return QCoreApplication::translate("OutputLine", "'%1'\ncannot be opened: %2.")
            .arg(shownPath, SystemPath::faultText(fault));
    return QCoreApplication::translate(
               "OutputLine", "'%1'\ncannot be opened: its name is not UTF-8 text. Rename the file to open it.")
        .arg(shownPath);
}

QString OutputLine::hitPrefix(int line)
{
    QString s;
    appendHitPrefix(s, line);
    return s;
}

void OutputLine::appendHitPrefix(QString &to, int line)
{
    // Written digit by digit: grep writes one for every matching line.
    char16_t digits[12];
    int n = 0;
    // Negating through unsigned handles INT_MIN without signed overflow. Ten digits plus a sign
    // fit in the twelve places.
    unsigned value = line < 0 ? 0u - unsigned(line) : unsigned(line);
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value);
    if (line < 0)
        digits[n++] = u'-';
    for (int pad = n; pad < 6; ++pad)
        to += QLatin1Char(' ');
    while (n > 0)
        to += QChar(digits[--n]);
    to += QLatin1Char(':');
}

QString OutputLine::tagLine(const QString &name, const QString &file, const QString &address)
{
    return tagPrefix + name + QLatin1Char('\t') + file + QLatin1Char('\t') + address;
}

int OutputLine::hitNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const qsizetype digits = i;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    // At least one digit must be followed directly by ':'. "  12:x" gives 12, while "12 :" gives
    // -1.
    if (i == digits || i >= text.size() || text[i] != QLatin1Char(':'))
        return -1;
    return toLineNumber(text.mid(digits, i - digits));
}

bool OutputLine::parseHeading(QStringView text, QString &file, int &line)
{
    text = withoutLineBreak(text);
    if (text.size() < 2 || text[0] != QLatin1Char('"'))
        return false;
    // A path may hold double quotes itself, so the forms are read from the end of the line. Grep's own heading
    // comes first: a path may even hold "(1):".
    if (text.size() > 3 && text.endsWith(QLatin1String("\":"))) {
        file = text.mid(1, text.size() - 3).toString();
        line = -1;
        return true;
    }
    for (qsizetype k = text.lastIndexOf(QLatin1String("\"(")); k > 1; k = text.lastIndexOf(QLatin1String("\"("), k - 1)) {
        const qsizetype close = text.indexOf(QLatin1String("):"), k + 2);
        const int n = close < 0 ? -1 : toLineNumber(text.mid(k + 2, close - k - 2));
        if (n < 0)
            continue;
        file = text.mid(1, k - 1).toString();
        line = n;
        return true;
    }
    // Fallback: the first quote after the opening one ends the path. A following "(n)" supplies
    // the line; otherwise the line is -1.
    const qsizetype quote = text.indexOf(QLatin1Char('"'), 1);
    if (quote <= 1)
        return false;
    file = text.mid(1, quote - 1).toString();
    line = -1;
    if (quote + 1 < text.size() && text[quote + 1] == QLatin1Char('(')) {
        const qsizetype close = text.indexOf(QLatin1Char(')'), quote + 2);
        if (close > 0)
            line = toLineNumber(text.mid(quote + 2, close - quote - 2));
    }
    return true;
}

OutputLine OutputLine::parse(const LineAt &lineAt, int index, bool viewLines)
{
    OutputLine result;
    if (index < 0)
        return result;
    const QString whole = lineAt(index);
    const QStringView text = withoutLineBreak(whole);
    if (text.isEmpty())
        return result;

    if (text.startsWith(tagPrefix)) {
        const QStringList fields = text.mid(tagPrefix.size()).toString().split(QLatin1Char('\t'));
        // A first field that starts with a quote is skipped. The rest after the file are joined
        // again, so tabs inside the address survive.
        const int k = fields.first().startsWith(QLatin1Char('"')) ? 1 : 0;
        if (fields.size() < k + 3)
            return result;
        result.kind = Kind::Tag;
        result.name = fields[k];
        result.file = fields[k + 1];
        result.address = fields.mid(k + 2).join(QLatin1Char('\t'));
        return result;
    }

    if (text[0] == QLatin1Char('"')) {
        if (parseHeading(text, result.file, result.line)) {
            result.kind = Kind::File;
            result.headingLine = index;
        }
        return result;
    }

    if (isAsciiDigit(text[0])) {
        // A hit at line 100000 or later fills all six places, so its number starts the line: under a heading
        // (only hit lines between) it is still a hit of that file.
        const int hit = hitNumber(text);
        if (hit >= 0) {
            // Walks up through consecutive hit lines until it reaches a heading. Any other line
            // stops the walk, leaving the view-line or nearest-heading handling below.
            for (int k = index - 1; k >= 0; --k) {
                const QString above = lineAt(k);
                if (above.startsWith(QLatin1Char('"'))) {
                    if (parseHeading(above, result.file, result.line)) {
                        result.kind = Kind::File;
                        result.line = hit;
                        result.headingLine = k;
                    }
                    return result;
                }
                if (hitNumber(above) < 0)
                    break;
            }
        }
        // Leading digits are read as a 1-based line and stored 0-based. A value of 0 or an
        // overflow leaves the result empty.
        if (viewLines) {
            qsizetype end = 0;
            while (end < text.size() && isAsciiDigit(text[end]))
                ++end;
            const int n = toLineNumber(text.left(end));
            if (n >= 1) {
                result.kind = Kind::ViewLine;
                result.line = n - 1;
            }
            return result;
        }
    }

    // Any other line takes its file from the nearest heading above. Its line comes from the number
    // before its own colon, or -1. The heading's own line number is discarded.
    for (int k = index - 1; k >= 0; --k) {
        const QString above = lineAt(k);
        if (!above.startsWith(QLatin1Char('"')))
            continue;
        int inHeading = -1;
        if (parseHeading(above, result.file, inHeading)) {
            result.kind = Kind::File;
            result.line = numberBeforeColon(text);
            result.headingLine = k;
        }
        return result;
    }
    return result;
}
