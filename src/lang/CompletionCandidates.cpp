#include "CompletionCandidates.h"

#include <QDir>
#include <QHash>
#include <QStringView>
#include <algorithm>
#include <vector>

#include "Buffer.h"
#include "DataDir.h"
#include "TextReader.h"
#include "Tokenizer.h"
#include "TypeSettings.h"

Q_LOGGING_CATEGORY(lcCompletion, "tln.completion", QtWarningMsg)

const QStringList &accessSpecifierList()
{
    static const QStringList list = {
        QStringLiteral("public:"),       QStringLiteral("protected:"),       QStringLiteral("private:"),
        QStringLiteral("public slots:"), QStringLiteral("protected slots:"), QStringLiteral("private slots:"),
        QStringLiteral("signals:")};
    return list;
}

const QStringList &stdHeaderNames()
{
    static const QStringList names = QString::fromLatin1(
        "algorithm array assert.h atomic bitset cassert cctype cerrno cfenv cfloat chrono cinttypes ciso646 "
        "climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg cstdbool cstddef "
        "cstdint cstdio cstdlib cstring ctgmath ctime ctype.h cuchar cwchar cwctype deque errno.h exception "
        "fenv.h float.h forward_list fstream functional future initializer_list inttypes.h iomanip ios iosfwd "
        "iostream iso646.h istream iterator limits limits.h list locale locale.h map math.h memory mutex new "
        "numeric ostream queue random ratio regex set setjmp.h signal.h sstream stack stdarg.h stdbool.h "
        "stddef.h stdexcept stdint.h stdio.h stdlib.h streambuf string string.h system_error tgmath.h thread "
        "time.h tuple type_traits typeindex typeinfo uchar.h unordered_map unordered_set utility valarray "
        "vector wchar.h wctype.h")
                                         .split(QLatin1Char(' '));
    return names;
}

void makeStdHeaderList(QStringList &list)
{
    list.clear();
    for (const QString &name : stdHeaderNames())
        list.append(QLatin1Char('<') + name + QLatin1Char('>'));
}

bool stdHeaderCandidates(QStringList &list, const QString &typed)
{
    bool any = false;
    for (const QString &name : stdHeaderNames()) {
        if (name.startsWith(typed)) {
            list.append(name);
            any = true;
        }
    }
    return any;
}

// ---------------------------------------------------------------------------------------------------------------
// Templates

void pickAutoCmplTemplates(QStringList &list, const QString &keyword, const QString &fileText)
{
    if (keyword.isEmpty())
        return;
    const QStringList lines = fileText.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.size() > keyword.size() && line.startsWith(keyword) && !isCmplWordChar(line.at(keyword.size()).unicode()))
            list.append(line);
    }
}

void loadAutoCmplFile(QStringList &list, const QString &keyword, const QString &typeName)
{
    const QString path = DataDir::find(QStringLiteral("autoCmpl/") + typeName + QStringLiteral(".txt"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (!DataDir::readFile(path, bytes))
        return;
    pickAutoCmplTemplates(list, keyword, QString::fromUtf8(bytes));
}

namespace {

// Copies text, handing each escape (the unit after a backslash) to escape; a backslash at the end stays.
template <class Escape>
QString walkEscapes(const QString &text, Escape &&escape)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size())
            out.append(c);
        else
            escape(text.at(++i), out);
    }
    return out;
}

} // namespace

QString expandTemplate(const QString &text, const QString &lineBreak, int &cursorAt)
{
    cursorAt = -1;
    return walkEscapes(text, [&](QChar e, QString &out) {
        if (e == u't')
            out.append(QLatin1Char('\t'));
        else if (e == u'n')
            out.append(lineBreak);
        else if (e != u'c')
            out.append(e);
        else if (cursorAt < 0)
            cursorAt = int(out.size());
    });
}

QString templateDisplayText(const QString &text)
{
    return walkEscapes(text, [](QChar e, QString &out) {
        if (e == u'n' || e == u't')
            out.append(QLatin1Char(' '));
        else if (e != u'c')
            out.append(e);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// File names

bool fileNameCandidates(QStringList &list, const QString &baseDir, const QString &typedPath)
{
    QDir dir(baseDir);
    QString rest = typedPath;
    while (rest.startsWith(QLatin1String("../")) || rest.startsWith(QLatin1String("..\\"))) {
        rest.remove(0, 3);
        if (!dir.cdUp())
            return false;
    }
    QString prefix = rest;
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        // A folder that is not there has nothing to offer.
        if (!dir.cd(rest.left(slash)))
            return false;
        prefix = rest.mid(slash + 1);
    }
    qCDebug(lcCompletion).noquote() << dir.absolutePath();
    bool any = false;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : files) {
        if (name.startsWith(prefix, Qt::CaseInsensitive)) {
            list.append(name);
            any = true;
        }
    }
    const QStringList dirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : dirs) {
        if (name.startsWith(prefix, Qt::CaseInsensitive)) {
            list.append(name + QLatin1Char('/'));
            any = true;
        }
    }
    return any;
}

// ---------------------------------------------------------------------------------------------------------------
// Tags still open

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isTagStart(char16_t c)
{
    if (c < 128)
        return isAsciiLetter(c) || c == u'_';
    return QChar(c).isLetter();
}

// The open tags as a stack of interned names; a name's last place on the stack is found without a search, so
// that a long run of tags without closing tags (br, img, ...) stays linear.
class TagStack
{
public:
    int intern(QStringView name)
    {
        const auto it = m_ids.constFind(name);
        if (it != m_ids.cend())
            return it.value();
        m_names.push_back(name.toString());
        m_places.emplace_back();
        const int id = int(m_names.size()) - 1;
        m_ids.insert(QStringView(m_names.back()), id);
        return id;
    }

    void open(int id)
    {
        std::vector<int> &places = m_places[size_t(id)];
        if (!places.empty()) {
            const int at = places.back();
            while (int(m_stack.size()) > at)
                pop();
        }
        places.push_back(int(m_stack.size()));
        m_stack.push_back(id);
    }

    void close(int id)
    {
        if (!m_stack.empty() && m_stack.back() == id)
            pop();
    }

    bool empty() const { return m_stack.empty(); }

    void appendTo(QStringList &list) const
    {
        for (int id : m_stack)
            list.append(QStringLiteral("</") + m_names[size_t(id)] + QLatin1Char('>'));
    }

private:
    void pop()
    {
        m_places[size_t(m_stack.back())].pop_back();
        m_stack.pop_back();
    }

    // QString storage does not move when the vector grows, so the views in m_ids stay valid.
    std::vector<QString> m_names;
    std::vector<std::vector<int>> m_places;
    QHash<QStringView, int> m_ids;
    std::vector<int> m_stack;
};

class TagScanner
{
public:
    TagScanner(const Buffer &buffer, TagStack &stack)
        : m_reader(buffer)
        , m_stack(stack)
    {
        m_specials.add(u'<');
        m_specials.add(u'"');
        m_specials.add(u'\'');
    }

    // Tokens of [from, end) as the code tokenizer reads them; only tag openings and closings act. In
    // openOnly mode closing tags are not looked at.
    void scan(int64_t from, int64_t end, bool openOnly)
    {
        int64_t p = from;
        while (p < end) {
            p = m_reader.findFirstOf(p, end, m_specials);
            if (p >= end)
                return;
            const char16_t c = m_reader.at(p);
            if (c == u'<') {
                p = afterAngle(p, end, openOnly);
                continue;
            }
            // A quoted string is one token; one that runs to the end is read again from inside.
            const int64_t stringEnd = skipString(p, end, c);
            if (!closed(p, stringEnd)) {
                qCDebug(lcCompletion) << "not closed string.";
                scan(p + 1, end, true);
                return;
            }
            p = stringEnd;
        }
    }

private:
    char16_t inRange(int64_t pos, int64_t end) const { return pos < end ? m_reader.at(pos) : 0; }

    // Past the string that starts with quote at p (its end, or end).
    int64_t skipString(int64_t p, int64_t end, char16_t quote) const
    {
        TextReader::UnitSet set;
        set.add(quote);
        set.add(u'\\');
        int64_t q = p + 1;
        while (q < end) {
            q = m_reader.findFirstOf(q, end, set);
            if (q >= end)
                return end;
            if (m_reader.at(q) == quote)
                return q + 1;
            q += 2; // the unit after a backslash belongs to the string
        }
        return std::min(q, end);
    }

    bool closed(int64_t begin, int64_t end) const
    {
        return m_reader.at(end - 1) == m_reader.at(begin);
    }

    // The name token at p: an identifier, or a single unit from 256 up.
    int64_t nameEnd(int64_t p, int64_t end) const
    {
        if (m_reader.at(p) >= 256)
            return p + 1;
        int64_t q = p + 1;
        while (q < end) {
            const char16_t c = m_reader.at(q);
            if (!isCmplWordChar(c))
                break;
            ++q;
        }
        return q;
    }

    int intern(int64_t from, int64_t to)
    {
        const int64_t n = to - from;
        if (n <= int64_t(sizeof(m_name) / sizeof(m_name[0]))) {
            m_reader.copy(from, n, m_name);
            return m_stack.intern(QStringView(m_name, n));
        }
        QString name(n, Qt::Uninitialized);
        m_reader.copy(from, n, reinterpret_cast<char16_t *>(name.data()));
        return m_stack.intern(name);
    }

    int64_t afterAngle(int64_t p, int64_t end, bool openOnly)
    {
        const char16_t next = inRange(p + 1, end);
        if (next == u'<') // "<<" and "<<=" are one token
            return inRange(p + 2, end) == u'=' ? p + 3 : p + 2;
        if (next == u'=')
            return p + 2;
        if (next && isTagStart(next)) {
            const int64_t e = nameEnd(p + 1, end);
            m_stack.open(intern(p + 1, e));
            return e;
        }
        if (!openOnly && next == u'/' && !m_stack.empty()) {
            const char16_t first = inRange(p + 2, end);
            if (first && isTagStart(first)) {
                const int64_t e = nameEnd(p + 2, end);
                m_stack.close(intern(p + 2, e));
                return e;
            }
        }
        return p + 1;
    }

    TextReader m_reader;
    TagStack &m_stack;
    TextReader::UnitSet m_specials;
    char16_t m_name[64];
};

} // namespace

bool closeTagCandidates(const Buffer &buffer, QStringList &list, int pos)
{
    const char16_t at = buffer.charAt(pos);
    if ((at < 256 && (at == u'_' || QChar(at).isLetter())) || pos <= 0 || buffer.charAt(pos - 1) != u'<')
        return false;
    TagStack stack;
    TagScanner scanner(buffer, stack);
    scanner.scan(0, pos, false);
    if (stack.empty())
        return false;
    stack.appendTo(list);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Keywords

bool keywordCandidates(const TypeSettings *settings, QStringList &list, const QString &prefix)
{
    if (!settings)
        return false;
    QStringList found;
    for (const QStringList &set : {settings->keyWords1(), settings->keyWords2()}) {
        for (const QString &word : set) {
            if (!word.startsWith(prefix))
                continue;
            const qsizetype tab = word.indexOf(QLatin1Char('\t'));
            found.append(tab < 0 ? word : word.left(tab));
        }
    }
    if (found.isEmpty())
        return false;
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    list.append(found);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Names being typed in include lines and src attributes

namespace {

// A string token that ends with its quote unescaped.
bool isClosedString(const QString &token)
{
    if (token.size() < 2 || token.back() != token.front())
        return false;
    qsizetype backslashes = 0;
    for (qsizetype i = token.size() - 2; i > 0 && token.at(i) == u'\\'; --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

} // namespace

bool includeNameContext(const Buffer &buffer, int lineStart, int cursor, FileNameContext &out)
{
    if (cursor <= lineStart)
        return false;
    Tokenizer tk(&buffer, lineStart, cursor);
    if (!tk.is(u'#') || tk.nextText() != QLatin1String("include"))
        return false;
    tk.skipBlanks();
    const int open = int(tk.m_position);
    if (open >= cursor)
        return false;
    const char16_t quote = buffer.charAt(open);
    if (quote != u'"' && quote != u'<')
        return false;
    out.angle = quote == u'<';
    out.closing = out.angle ? QStringLiteral(">") : QStringLiteral("\"");
    out.typed = getText(buffer, open + 1, cursor - open - 1);
    if (out.typed.contains(out.closing))
        return false;
    const qsizetype slash = out.typed.lastIndexOf(QLatin1Char('/'));
    out.prefix = slash < 0 ? out.typed : out.typed.mid(slash + 1);
    out.start = slash < 0 ? open + 1 : open + 1 + int(slash) + 1;
    return true;
}

bool srcAttributeContext(const Buffer &buffer, int lineStart, int cursor, FileNameContext &out)
{
    if (cursor <= lineStart)
        return false;
    QString last[3];
    int lastStart = 0;
    for (Tokenizer tk(&buffer, lineStart, cursor); tk.kind() != TokenKind::End; tk.nextToken()) {
        last[0] = std::move(last[1]);
        last[1] = std::move(last[2]);
        last[2] = tk.text();
        lastStart = tk.m_tokenStart;
    }
    const QString &value = last[2];
    if (last[0].compare(QLatin1String("src"), Qt::CaseInsensitive) != 0 || last[1] != QLatin1String("=")
        || value.isEmpty() || value.at(0) != u'"')
        return false;
    // The value must still be open at the cursor.
    if (lastStart + value.size() != cursor || isClosedString(value))
        return false;
    out.angle = false;
    out.closing = QStringLiteral("\"");
    out.typed = value.mid(1);
    const qsizetype slash = out.typed.lastIndexOf(QLatin1Char('/'));
    out.prefix = slash < 0 ? out.typed : out.typed.mid(slash + 1);
    out.start = lastStart + 1 + (slash < 0 ? 0 : int(slash) + 1);
    return true;
}
