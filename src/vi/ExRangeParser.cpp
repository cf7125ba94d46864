#include "ExRangeParser.h"

#include <climits>

#include "Buffer.h"
#include "SearchAlgorithm.h"
#include "SearchFlag.h"
#include "TextSearch.h"

namespace {
bool isDigitAt(const QString &s, int pos)
{
    return pos < s.size() && s.at(pos) >= u'0' && s.at(pos) <= u'9';
}

// Decimal digits from pos on; stops growing at INT_MAX, which no document reaches.
int readDecimal(const QString &s, int &pos)
{
    int64_t v = 0;
    while (isDigitAt(s, pos)) {
        v = std::min<int64_t>(v * 10 + (s.at(pos).unicode() - u'0'), INT_MAX);
        ++pos;
    }
    return int(v);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// From the unit after the opening delimiter at pos to the next unescaped delimiter; pos ends after that
// delimiter, or at the end when there is none. A backslash and the unit after it are both kept. closed tells
// whether the delimiter was found.
QString readDelimited(const QString &s, int &pos, QChar delimiter, bool &closed)
{
    QString out;
    closed = false;
    while (pos < s.size()) {
        const QChar c = s.at(pos);
        if (c == delimiter) {
            ++pos;
            closed = true;
            return out;
        }
        out += c;
        ++pos;
        if (c == u'\\' && pos < s.size())
            out += s.at(pos++);
    }
    return out;
}
} // namespace

int findExPatternLine(Buffer &buffer, const QString &pattern, bool forward, int from)
{
    TextSearch search;
    if (!search.setup(pattern, SearchFlag::RegExp, SearchAlgorithm::RegExp))
        return -1;
    int hit = -1;
    if (forward) {
        // From the line after `from`; the match on that line itself is found only by wrapping round to it.
        const int start = int(buffer.lineStartPosition(from + 1));
        // No line after it: an empty match at the end of its own line is found by wrapping round.
        hit = from + 1 < buffer.lineCount() ? search.findForward(buffer, start) : -1;
        if (hit < 0)
            hit = search.findForward(buffer, 0, start);
    } else {
        const int start = int(buffer.lineStartPosition(from));
        hit = search.findBackward(buffer, start, 0);
        if (hit < 0)
            hit = search.findBackward(buffer, -1, start);
    }
    return hit < 0 ? -1 : buffer.positionToLine(hit) + 1;
}

bool parseExAddressAtom(Buffer *buffer, ExRange &range, const QString &cmd, int &pos, int &value, char &status)
{
    if (pos >= cmd.size())
        return false;
    const QChar c = cmd.at(pos);
    switch (c.unicode()) {
    case u'+':
    case u'-':
    case u',':
    case u';':
        value = range.current;
        status = 1;
        return true;
    case u'.':
        value = range.current;
        ++pos;
        status = 1;
        return true;
    case u'$':
        value = range.last;
        ++pos;
        status = 1;
        return true;
    case u'\'':
    case u'`': {
        ++pos;
        if (pos >= cmd.size() || !buffer || cmd.at(pos) < u'a' || cmd.at(pos) > u'z') {
            status = 2;
            return false;
        }
        const int64_t at = buffer->markPosition(char(cmd.at(pos).unicode()));
        ++pos;
        if (at < 0) {
            status = 2;
            return false;
        }
        value = buffer->positionToLine(at) + 1;
        status = 1;
        return true;
    }
    case u'/':
    case u'?': {
        if (!buffer) {
            status = 2;
            return false;
        }
        ++pos;
        bool closed = false;
        const QString pattern = readDelimited(cmd, pos, c, closed);
        // From the cursor's line, whatever base a ',' set for relative addresses.
        const int from = range.cursor > 0 ? range.cursor : range.current;
        const int line = findExPatternLine(*buffer, pattern, c == u'/', std::max(from - 1, 0));
        if (line < 0) {
            status = 2;
            return false;
        }
        value = line;
        status = 1;
        return true;
    }
    default:
        if (isDigitAt(cmd, pos)) {
            value = readDecimal(cmd, pos);
            status = 1;
            return true;
        }
        return false;
    }
}

bool parseExAddress(Buffer *buffer, ExRange &range, const QString &cmd, int &pos, int &value, char &status)
{
    value = 0;
    // A previous address does not make this one an address.
    status = 0;
    if (pos < cmd.size() && cmd.at(pos) == u'%') {
        ++pos;
        // With the caller's increment, first stays 1.
        ++range.count;
        range.second = 1;
        value = range.last;
        status = 1;
        return true;
    }
    if (parseExAddressAtom(buffer, range, cmd, pos, value, status)) {
        status = 1;
        int64_t v = value;
        while (pos < cmd.size() && (cmd.at(pos) == u'+' || cmd.at(pos) == u'-')) {
            const bool plus = cmd.at(pos) == u'+';
            ++pos;
            // A bare sign counts one, so "++" is two.
            const int n = isDigitAt(cmd, pos) ? readDecimal(cmd, pos) : 1;
            v = plus ? v + n : v - n;
        }
        value = int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    }
    if (status == 1) {
        if (value < 1 || value > range.last) {
            status = 2;
            return false;
        }
        return true;
    }
    return false;
}

bool parseExRange(Buffer *buffer, ExRange &range, QString &cmd)
{
    // On entry the current line is the cursor's.
    if (range.cursor == 0)
        range.cursor = range.current;
    int pos = 0;
    while (pos < cmd.size() && isBlank(cmd.at(pos)))
        ++pos;
    char status = 0;
    char worst = 0;
    while (pos < cmd.size()) {
        int value = 0;
        if (!parseExAddress(buffer, range, cmd, pos, value, status)) {
            worst = std::max(worst, status);
            break;
        }
        ++range.count;
        range.first = range.second;
        range.second = value;
        if (pos >= cmd.size() || (cmd.at(pos) != u',' && cmd.at(pos) != u';'))
            break;
        // ',' makes the address the base of the next relative one; ';' does not.
        if (cmd.at(pos) == u',')
            range.current = value;
        ++pos;
    }
    if (worst == 2)
        return false;
    if (range.count == 0)
        range.second = range.current;
    if (range.count <= 1)
        range.first = range.second;
    // A reversed range would select backwards in the line commands.
    if (range.first > range.second)
        return false;
    cmd.remove(0, pos);
    return true;
}

void splitExCommand(const QString &rest, QString &name, bool &bang, QString &arg)
{
    int pos = 0;
    while (pos < rest.size() && isBlank(rest.at(pos)))
        ++pos;
    const int start = pos;
    while (pos < rest.size()) {
        const char16_t c = rest.at(pos).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'<' || c == u'>'))
            break;
        ++pos;
    }
    name = rest.mid(start, pos - start);
    bang = pos < rest.size() && rest.at(pos) == u'!';
    if (bang)
        ++pos;
    while (pos < rest.size() && isBlank(rest.at(pos)))
        ++pos;
    arg = rest.mid(pos);
}

bool splitSubstArgs(const QString &arg, QString &pat, QString &rep, QString &opt)
{
    pat.clear();
    rep.clear();
    opt.clear();
    if (arg.isEmpty())
        return false;
    const QChar delimiter = arg.at(0);
    int pos = 1;
    bool closed = false;
    pat = readDelimited(arg, pos, delimiter, closed);
    if (!closed)
        return true;
    rep = readDelimited(arg, pos, delimiter, closed);
    if (closed)
        opt = arg.mid(pos);
    return true;
}

bool splitGlobalArgs(const QString &arg, QString &pat, QString &command)
{
    pat.clear();
    command.clear();
    if (arg.isEmpty())
        return false;
    int pos = 1;
    bool closed = false;
    pat = readDelimited(arg, pos, arg.at(0), closed);
    if (closed)
        command = arg.mid(pos);
    return true;
}

ExDestResult parseExDest(Buffer *buffer, const ExRange &range, const QString &arg, int &dest)
{
    const QString text = arg.trimmed();
    if (text.isEmpty())
        return ExDestResult::SyntaxError;
    int pos = 0;
    if (isDigitAt(text, 0)) {
        const int n = readDecimal(text, pos);
        if (pos == text.size()) {
            if (n > range.last)
                return ExDestResult::OutOfRange;
            dest = n;
            return ExDestResult::Ok;
        }
        pos = 0;
    }
    // Any other line address ("$", ".", "'a", "/pat/", with offsets) names the line after which they go.
    ExRange r = range;
    int value = 0;
    char status = 0;
    if (!parseExAddress(buffer, r, text, pos, value, status))
        return status == 2 ? ExDestResult::OutOfRange : ExDestResult::SyntaxError;
    if (pos != text.size())
        return ExDestResult::SyntaxError;
    dest = value;
    return ExDestResult::Ok;
}
