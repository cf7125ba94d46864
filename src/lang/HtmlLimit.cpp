#include "HtmlLimit.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <vector>

namespace HtmlLimit {

namespace {

// How the view's parser nests an element. Void elements never hold children; the others close what the
// parser closes for them (a new cell the cell before, a new row the row before, ...).
enum class Kind {
    Other, Void, Table, Section, Caption, Row, Cell, Column, Paragraph, ListItem, DefList, DefTerm, DefData
};

struct KnownName
{
    const char *name;
    Kind kind;
};

// The first rows get fixed ids, used below.
const KnownName knownNames[] = {
    {"table", Kind::Table},   {"tr", Kind::Row},          {"thead", Kind::Section}, {"tbody", Kind::Section},
    {"tfoot", Kind::Section}, {"dl", Kind::DefList},      {"dt", Kind::DefTerm},    {"td", Kind::Cell},
    {"th", Kind::Cell},       {"caption", Kind::Caption}, {"colgroup", Kind::Column}, {"col", Kind::Column},
    {"p", Kind::Paragraph},   {"li", Kind::ListItem},     {"dd", Kind::DefData},    {"img", Kind::Void},
    {"br", Kind::Void},       {"hr", Kind::Void},         {"meta", Kind::Void},
};
enum FixedId { TableId, RowId, TheadId, TbodyId, TfootId, DlId, DtId };

// Layout work of a tag beyond its characters, and of a cell: measured against plain text, a cell costs about as
// much as sixty characters.
constexpr qint64 TagWork = 16;
constexpr qint64 CellWork = 64;

bool isTableStructure(Kind k)
{
    return k == Kind::Section || k == Kind::Caption || k == Kind::Row || k == Kind::Cell || k == Kind::Column;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == ':' || u == '.';
}

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

class Limiter
{
public:
    Limiter()
    {
        for (const KnownName &k : knownNames)
            intern(QString::fromLatin1(k.name), k.kind);
    }

    QString run(QStringView html);

private:
    struct Entry
    {
        int id;
        Kind kind;
        bool kept;
    };

    int intern(const QString &name, Kind kind = Kind::Other)
    {
        const auto it = m_ids.constFind(name);
        if (it != m_ids.cend())
            return it.value();
        const int id = int(m_names.size());
        m_ids.insert(name, id);
        m_names.push_back(name);
        m_kinds.push_back(kind);
        m_at.emplace_back();
        return id;
    }
    // Stack index of the innermost open element with this id, -1 when none is open.
    int nearest(int id) const { return m_at[size_t(id)].empty() ? -1 : m_at[size_t(id)].back(); }
    bool insideDroppedTable() const
    {
        const int t = nearest(TableId);
        return t >= 0 && !m_stack[size_t(t)].kept;
    }
    void push(int id, Kind kind, bool kept);
    // Closes every element from stack index size up, as the parser closes them without a tag.
    void popTo(int size);
    void closeImplicitly(int id, Kind kind);

    // At in[i] == '<': one tag, comment or declaration, or the '<' as text. Moves i past what it read.
    void tag(QStringView in, qsizetype &i);
    void openTag(const QString &name, const QString &attributes, bool selfClosing);
    void closeTag(const QString &name);
    // Written out, with the layout work it brings at the present depth.
    void write(const QString &text, qint64 work);

    QString m_out;
    QHash<QString, int> m_ids;
    std::vector<QString> m_names;
    std::vector<Kind> m_kinds;
    // Per id, the stack indexes of its open elements, innermost last: a close tag finds its element at once.
    std::vector<std::vector<int>> m_at;
    // Every open element, left-out ones too, so that their close tags are left out as well.
    std::vector<Entry> m_stack;
    int m_depth = 0;  // open elements written
    int m_tables = 0; // open tables written
    qint64 m_work = 0;
    // A tag ran to the end of the text: from there on every '<' is text.
    bool m_plain = false;
};

void Limiter::push(int id, Kind kind, bool kept)
{
    m_at[size_t(id)].push_back(int(m_stack.size()));
    m_stack.push_back({id, kind, kept});
    if (kept) {
        ++m_depth;
        if (kind == Kind::Table)
            ++m_tables;
    }
}

void Limiter::popTo(int size)
{
    while (int(m_stack.size()) > std::max(size, 0)) {
        const Entry e = m_stack.back();
        m_stack.pop_back();
        m_at[size_t(e.id)].pop_back();
        if (e.kept) {
            --m_depth;
            if (e.kind == Kind::Table)
                --m_tables;
        }
    }
}

void Limiter::closeImplicitly(int id, Kind kind)
{
    switch (kind) {
    case Kind::Paragraph:
    case Kind::ListItem:
        if (!m_stack.empty() && m_stack.back().id == id)
            popTo(int(m_stack.size()) - 1);
        break;
    case Kind::Cell: {
        // Within the same table only; a cell of an inner table without a row stays inside (counted deeper).
        const int row = nearest(RowId);
        if (row >= 0 && row > nearest(TableId))
            popTo(row + 1);
        break;
    }
    case Kind::Row: {
        const int parent = std::max({nearest(TableId), nearest(TheadId), nearest(TbodyId), nearest(TfootId)});
        if (parent >= 0)
            popTo(parent + 1);
        break;
    }
    case Kind::Section:
    case Kind::Caption:
        if (const int table = nearest(TableId); table >= 0)
            popTo(table + 1);
        break;
    case Kind::DefTerm:
        if (const int list = nearest(DlId); list >= 0)
            popTo(list + 1);
        break;
    case Kind::DefData:
        if (const int parent = std::max(nearest(DlId), nearest(DtId)); parent >= 0)
            popTo(parent + 1);
        break;
    default:
        break;
    }
}

void Limiter::write(const QString &text, qint64 work)
{
    m_out += text;
    m_work += (qint64(text.size()) + work) << m_tables;
}

void Limiter::openTag(const QString &name, const QString &attributes, bool selfClosing)
{
    const int id = intern(name);
    const Kind kind = m_kinds[size_t(id)];
    const QString tag =
        QLatin1Char('<') + name + attributes + (selfClosing ? QStringLiteral(" />") : QStringLiteral(">"));
    if (kind == Kind::Void || selfClosing) {
        if (!(isTableStructure(kind) && insideDroppedTable()))
            write(tag, TagWork);
        return;
    }
    closeImplicitly(id, kind);
    bool keep = m_depth < MaxDepth;
    if (kind == Kind::Table)
        keep = keep && m_tables < MaxTableDepth;
    else if (isTableStructure(kind))
        keep = keep && !insideDroppedTable();
    if (keep)
        write(tag, kind == Kind::Cell ? CellWork : TagWork);
    else if (kind == Kind::Cell)
        write(QStringLiteral(" "), 0);
    else if (kind == Kind::Row)
        write(QStringLiteral("<br />"), TagWork);
    push(id, kind, keep);
}

void Limiter::closeTag(const QString &name)
{
    const auto it = m_ids.constFind(name);
    const int at = it == m_ids.cend() ? -1 : nearest(it.value());
    // A close tag of nothing open is left out, as the parser ignores it.
    if (at < 0)
        return;
    const bool kept = m_stack[size_t(at)].kept;
    popTo(at);
    if (kept)
        write(QLatin1String("</") + name + QLatin1Char('>'), TagWork);
}

void Limiter::tag(QStringView in, qsizetype &i)
{
    const qsizetype n = in.size();
    auto asText = [&] {
        write(QStringLiteral("&lt;"), 0);
        ++i;
    };
    // A tag without an end: nothing of it is read as a tag.
    auto restAsText = [&] {
        m_plain = true;
        asText();
    };
    if (i + 1 >= n)
        return asText();
    const QChar c = in[i + 1];
    if (c == u'!' || c == u'?') {
        // Comments and declarations are left out, up to their end (to the end of the text when there is none).
        if (in.sliced(i + 2).startsWith(u"--")) {
            const qsizetype end = in.indexOf(u"-->", i + 4);
            i = end < 0 ? n : end + 3;
        } else {
            const qsizetype end = in.indexOf(u'>', i + 2);
            i = end < 0 ? n : end + 1;
        }
        return;
    }
    if (c == u'/') {
        if (i + 2 >= n || !isAsciiLetter(in[i + 2]))
            return asText();
        qsizetype j = i + 2;
        while (j < n && isNameChar(in[j]))
            ++j;
        const qsizetype end = in.indexOf(u'>', j);
        if (end < 0)
            return restAsText();
        closeTag(in.sliced(i + 2, j - i - 2).toString().toLower());
        i = end + 1;
        return;
    }
    if (!isAsciiLetter(c))
        return asText();

    qsizetype j = i + 1;
    while (j < n && isNameChar(in[j]))
        ++j;
    const QString name = in.sliced(i + 1, j - i - 1).toString().toLower();
    QString attributes;
    bool selfClosing = false;
    for (;;) {
        while (j < n && isSpace(in[j]))
            ++j;
        if (j >= n)
            return restAsText();
        const QChar a = in[j];
        if (a == u'>') {
            ++j;
            break;
        }
        if (a == u'/' && j + 1 < n && in[j + 1] == u'>') {
            selfClosing = true;
            j += 2;
            break;
        }
        if (!isNameChar(a)) {
            ++j; // neither name nor value: left out
            continue;
        }
        const qsizetype nameStart = j;
        while (j < n && isNameChar(in[j]))
            ++j;
        const QString attribute = in.sliced(nameStart, j - nameStart).toString().toLower();
        qsizetype k = j;
        while (k < n && isSpace(in[k]))
            ++k;
        if (k >= n || in[k] != u'=') {
            attributes += QLatin1Char(' ') + attribute;
            continue;
        }
        ++k;
        while (k < n && isSpace(in[k]))
            ++k;
        if (k >= n)
            return restAsText();
        QStringView value;
        if (in[k] == u'"' || in[k] == u'\'') {
            const qsizetype close = in.indexOf(in[k], k + 1);
            if (close < 0)
                return restAsText();
            value = in.sliced(k + 1, close - k - 1);
            j = close + 1;
        } else {
            qsizetype e = k;
            while (e < n && !isSpace(in[e]) && in[e] != u'>' && !(in[e] == u'/' && e + 1 < n && in[e + 1] == u'>'))
                ++e;
            value = in.sliced(k, e - k);
            j = e;
        }
        // Entities stay for the view to read; quotes and angle brackets can no longer end anything.
        QString quoted;
        quoted.reserve(value.size() + 2);
        for (const QChar v : value) {
            if (v == u'"')
                quoted += QLatin1String("&quot;");
            else if (v == u'<')
                quoted += QLatin1String("&lt;");
            else if (v == u'>')
                quoted += QLatin1String("&gt;");
            else
                quoted += v;
        }
        attributes += QLatin1Char(' ') + attribute + QLatin1String("=\"") + quoted + QLatin1Char('"');
    }
    openTag(name, attributes, selfClosing);
    i = j;
}

QString Limiter::run(QStringView in)
{
    m_out.reserve(std::min<qsizetype>(in.size(), MaxWork) + 256);
    bool cut = false;
    qsizetype i = 0;
    while (i < in.size()) {
        if (m_work >= MaxWork) {
            cut = true;
            break;
        }
        const qsizetype lt = in.indexOf(u'<', i);
        const qsizetype textEnd = lt < 0 ? in.size() : lt;
        // Text, as much of it as the work left allows at this depth.
        const qint64 room = (MaxWork - m_work) >> m_tables;
        const qsizetype take = qsizetype(std::min<qint64>(textEnd - i, std::max<qint64>(room, 1)));
        m_out += in.sliced(i, take);
        m_work += qint64(take) << m_tables;
        i += take;
        if (i < textEnd) {
            cut = true;
            break;
        }
        if (lt < 0)
            break;
        if (m_plain) {
            write(QStringLiteral("&lt;"), 0);
            ++i;
        } else {
            tag(in, i);
        }
    }
    if (cut) {
        // The note stands after everything that was open.
        for (auto e = m_stack.crbegin(); e != m_stack.crend(); ++e) {
            if (e->kept)
                m_out += QLatin1String("</") + m_names[size_t(e->id)] + QLatin1Char('>');
        }
        m_out += QLatin1String("<hr /><p><b>")
                 + QCoreApplication::translate("HtmlLimit", "Only the beginning of this text is shown: the rest is "
                                                            "too large for this view.")
                       .toHtmlEscaped()
                 + QLatin1String("</b></p>");
    }
    return m_out;
}

} // namespace

QString apply(QStringView html)
{
    return Limiter().run(html);
}

} // namespace HtmlLimit
