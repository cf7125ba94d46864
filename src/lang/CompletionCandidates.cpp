#include "CompletionCandidates.h"

#include <QDir>
#include <QHash>
#include <QStringView>
#include <algorithm>
#include <array>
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

// isCmplWordChar, the ASCII units of nearly every name tested first.
inline bool isNameUnit(char16_t c)
{
    if (c < 128)
        return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
    return isCmplWordChar(c);
}

bool isTagStart(char16_t c)
{
    if (c < 128)
        return isAsciiLetter(c) || c == u'_';
    return QChar(c).isLetter();
}

// The open tags as a stack of interned names; a name's last place on the stack is found without a search, so
// that a long run of tags without closing tags (br, img, ...) stays linear. Each entry keeps the place of the
// entry of the same name below it, to be the last place again when it goes.
class TagStack
{
public:
    int intern(QStringView name)
    {
        const auto it = m_ids.constFind(name);
        if (it != m_ids.cend())
            return it.value();
        m_names.push_back(name.toString());
        m_lastPlace.push_back(-1);
        const int id = int(m_names.size()) - 1;
        m_ids.insert(QStringView(m_names.back()), id);
        return id;
    }

    void open(int id)
    {
        const int at = m_lastPlace[size_t(id)];
        if (at >= 0) {
            while (int(m_stack.size()) > at)
                pop();
        }
        m_stack.push_back({id, m_lastPlace[size_t(id)]});
        m_lastPlace[size_t(id)] = int(m_stack.size()) - 1;
    }

    const QString &name(int id) const { return m_names[size_t(id)]; }

    bool empty() const { return m_stack.empty(); }
    // The innermost open tag; the stack is not empty.
    int top() const { return m_stack.back().id; }
    void pop()
    {
        m_lastPlace[size_t(m_stack.back().id)] = m_stack.back().below;
        m_stack.pop_back();
    }

    void appendTo(QStringList &list) const
    {
        for (const Entry &e : m_stack)
            list.append(QStringLiteral("</") + m_names[size_t(e.id)] + QLatin1Char('>'));
    }

private:
    struct Entry
    {
        int id;
        int below; // the place of the same name further down, -1 for none
    };

    // QString storage does not move when the vector grows, so the views in m_ids stay valid.
    std::vector<QString> m_names;
    std::vector<int> m_lastPlace;
    QHash<QStringView, int> m_ids;
    std::vector<Entry> m_stack;
};

// Up to four units looked for together.
struct Marks
{
    TextReader::UnitSet set;
    int count = 0;
#if defined(__SSE2__)
    __m128i needles[4];
#endif

    void add(char16_t c)
    {
        set.add(c);
#if defined(__SSE2__)
        needles[count] = _mm_set1_epi16(static_cast<short>(c));
#endif
        ++count;
    }
};

// The units of the text straight from memory, when the stretch scanned lies on one side of the gap (it mostly
// does: the gap stays where the user types), or through a reader.
struct FlatUnits
{
    const char16_t *base;

    char16_t at(int64_t i) const { return base[i]; }

    // The first place in [from, end) of one of the marks, else end. Eight units at a time: the hops between
    // marks are short in markup.
    int64_t find(int64_t from, int64_t end, const Marks &marks) const
    {
        const char16_t *p = base + from;
        const char16_t *const e = base + end;
#if defined(__SSE2__)
        switch (marks.count) {
        case 1: p = findVector<1>(p, e, marks); break;
        case 2: p = findVector<2>(p, e, marks); break;
        case 3: p = findVector<3>(p, e, marks); break;
        default: p = findVector<4>(p, e, marks); break;
        }
        if (p < e && marks.set.contains(*p))
            return p - base;
#endif
        for (; p < e; ++p) {
            if (marks.set.contains(*p))
                return p - base;
        }
        return end;
    }

#if defined(__SSE2__)
    // The first place of a mark in whole blocks of eight, else the place after the last whole block.
    template <int N>
    static const char16_t *findVector(const char16_t *p, const char16_t *e, const Marks &marks)
    {
        for (; e - p >= 8; p += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            __m128i hit = _mm_cmpeq_epi16(a, marks.needles[0]);
            for (int k = 1; k < N; ++k)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(a, marks.needles[k]));
            if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
                return p + (__builtin_ctz(mask) >> 1);
        }
        return p;
    }
#endif
};

struct GapUnits
{
    TextReader reader;

    char16_t at(int64_t i) const { return reader.at(i); }
    int64_t find(int64_t from, int64_t end, const Marks &marks) const
    {
        return reader.findFirstOf(from, end, marks.set);
    }
};

// One pass over the text. Quotes make strings only inside a tag (from "<" to ">"): an apostrophe in running text
// must not swallow the markup after it. A string in a tag that never closes is read again from inside, where
// only opening tags count.
template <class Units>
class TagScanner
{
public:
    TagScanner(Units units, TagStack &stack)
        : m_units(units)
        , m_stack(stack)
    {
        m_textSpecials.add(u'<');
        m_tagSpecials.add(u'<');
        m_tagSpecials.add(u'>');
        m_tagSpecials.add(u'"');
        m_tagSpecials.add(u'\'');
        m_doubleQuoted.add(u'"');
        m_doubleQuoted.add(u'\\');
        m_singleQuoted.add(u'\'');
        m_singleQuoted.add(u'\\');
    }

    void scan(int64_t from, int64_t end)
    {
        bool inTag = false;
        bool openOnly = false;
        int64_t p = from;
        while (p < end) {
            const Marks &specials = inTag ? m_tagSpecials : m_textSpecials;
            // Inside a tag the next mark is often the very next unit.
            if (!specials.set.contains(m_units.at(p)))
                p = m_units.find(p, end, specials);
            if (p >= end)
                return;
            const char16_t c = m_units.at(p);
            if (c == u'<') {
                p = afterAngle(p, end, openOnly, inTag);
                continue;
            }
            if (c == u'>') {
                inTag = false;
                ++p;
                continue;
            }
            const int64_t stringEnd = unclosedFrom(c) ? end : skipString(p, end, c);
            if (stringEnd == end && m_units.at(end - 1) != c) {
                qCDebug(lcCompletion) << "not closed string.";
                // Any later string of this quote also runs to the end: the scan above passed its quote as
                // an escaped unit and went on from the same place.
                unclosedFrom(c) = true;
                openOnly = true;
                ++p;
                continue;
            }
            p = stringEnd;
        }
    }

private:
    char16_t inRange(int64_t pos, int64_t end) const { return pos < end ? m_units.at(pos) : 0; }

    bool &unclosedFrom(char16_t quote) { return quote == u'"' ? m_doubleUnclosed : m_singleUnclosed; }

    // Past the string that starts with quote at p (its end, or end).
    int64_t skipString(int64_t p, int64_t end, char16_t quote) const
    {
        const Marks &set = quote == u'"' ? m_doubleQuoted : m_singleQuoted;
        int64_t q = p + 1;
        while (q < end) {
            q = m_units.find(q, end, set);
            if (q >= end)
                return end;
            if (m_units.at(q) == quote)
                return q + 1;
            q += 2; // the unit after a backslash belongs to the string
        }
        return std::min(q, end);
    }

    // The name token at p: an identifier, or a single unit from 256 up.
    int64_t nameEnd(int64_t p, int64_t end) const
    {
        if (m_units.at(p) >= 256)
            return p + 1;
        int64_t q = p + 1;
        while (q < end && isNameUnit(m_units.at(q)))
            ++q;
        return q;
    }

    void copy(int64_t from, int64_t n, char16_t *to) const
    {
        for (int64_t i = 0; i < n; ++i)
            to[i] = m_units.at(from + i);
    }

    // The name at [from, to) is the name of id.
    bool isName(int id, int64_t from, int64_t to) const
    {
        const QString &name = m_stack.name(id);
        if (name.size() != to - from)
            return false;
        for (int64_t i = from; i < to; ++i) {
            if (m_units.at(i) != name.at(i - from).unicode())
                return false;
        }
        return true;
    }

    // The id of the name at [from, to). The last id seen for a length and first and last unit is tried before
    // the table of names: a page uses few names, over and over.
    int idOf(int64_t from, int64_t to)
    {
        const int64_t n = to - from;
        int &cached = m_recent[size_t((n * 31 + m_units.at(from) * 7 + m_units.at(to - 1)) & 255)];
        if (cached >= 0 && isName(cached, from, to))
            return cached;
        if (n <= int64_t(sizeof(m_name) / sizeof(m_name[0]))) {
            copy(from, n, m_name);
            cached = m_stack.intern(QStringView(m_name, n));
        } else {
            QString name(n, Qt::Uninitialized);
            copy(from, n, reinterpret_cast<char16_t *>(name.data()));
            cached = m_stack.intern(name);
        }
        return cached;
    }

    // Past the name that ends at e, and past a '>' right after it.
    int64_t afterName(int64_t e, int64_t end, bool &inTag) const
    {
        if (inRange(e, end) != u'>')
            return e;
        inTag = false;
        return e + 1;
    }

    bool isCommentStart(int64_t p, int64_t end) const
    {
        return inRange(p + 1, end) == u'!' && inRange(p + 2, end) == u'-' && inRange(p + 3, end) == u'-';
    }

    int64_t afterAngle(int64_t p, int64_t end, bool openOnly, bool &inTag)
    {
        const char16_t next = inRange(p + 1, end);
        if (next == u'<') // "<<" and "<<=" are one token
            return inRange(p + 2, end) == u'=' ? p + 3 : p + 2;
        if (next == u'=')
            return p + 2;
        // A comment is text: its apostrophes are prose.
        if (next && !isCommentStart(p, end))
            inTag = isTagStart(next) || next == u'/' || next == u'!' || next == u'?';
        if (next && isTagStart(next)) {
            const int64_t e = nameEnd(p + 1, end);
            m_stack.open(idOf(p + 1, e));
            return afterName(e, end, inTag);
        }
        if (!openOnly && next == u'/' && !m_stack.empty()) {
            const char16_t first = inRange(p + 2, end);
            if (first && isTagStart(first)) {
                const int64_t e = nameEnd(p + 2, end);
                // Only the innermost open tag can close, so the name is compared with it, not looked up.
                if (isName(m_stack.top(), p + 2, e))
                    m_stack.pop();
                return afterName(e, end, inTag);
            }
        }
        return p + 1;
    }

    Units m_units;
    TagStack &m_stack;
    Marks m_textSpecials;
    Marks m_tagSpecials;
    // What ends or escapes in a string of each quote.
    Marks m_doubleQuoted;
    Marks m_singleQuoted;
    bool m_singleUnclosed = false;
    bool m_doubleUnclosed = false;
    char16_t m_name[64];
    std::array<int, 256> m_recent = filledRecent();

    static std::array<int, 256> filledRecent()
    {
        std::array<int, 256> a;
        a.fill(-1);
        return a;
    }
};

} // namespace

bool closeTagCandidates(const Buffer &buffer, QStringList &list, int pos)
{
    const char16_t at = buffer.charAt(pos);
    if ((at < 256 && (at == u'_' || QChar(at).isLetter())) || pos <= 0 || buffer.charAt(pos - 1) != u'<')
        return false;
    TagStack stack;
    const GapBuffer &store = buffer.store();
    if (pos <= store.firstPartLength())
        TagScanner<FlatUnits>(FlatUnits{store.firstPart()}, stack).scan(0, pos);
    else if (store.firstPartLength() == 0)
        TagScanner<FlatUnits>(FlatUnits{store.secondPart()}, stack).scan(0, pos);
    else
        TagScanner<GapUnits>(GapUnits{TextReader(buffer)}, stack).scan(0, pos);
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
