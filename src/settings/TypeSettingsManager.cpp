/*
 * Turns file extensions into type names and hands out one TypeSettings record per type name. The
 * constructor reads the extension map through SettingsStore, falling back to a built-in list of
 * "NAME = ext,ext" entries. Lookups then go from extension to name to cached record; a record is
 * made on first request, with its default extension taken from the row table by id. Records stay
 * in m_cache until the manager goes, and writeAll writes each one made so far.
 */
#include "TypeSettingsManager.h"

#include "DocType.h"
#include "SettingsStore.h"
#include "TypeSettings.h"

namespace {

struct TypeRow {
    const char *name;
    const char *ext;
};

// Indexed by DocType id, so the row order must follow the ids. Row 0 is "Default" and the last row
// is "TXT"; both have "txt".
const TypeRow typeRows[DocType::Count] = {
    {"Default", "txt"}, {"CPP", "cpp"},   {"C#", "cs"},     {"CSS", "css"},   {"F#", "fs"},    {"HLSL", "fx"},
    {"HTML", "html"},   {"JAVA", "java"}, {"JS", "js"},     {"LOG", "log"},   {"MARKDN", "md"}, {"PASCAL", "pas"},
    {"PERL", "pl"},     {"PHP", "php"},   {"PYTHON", "py"}, {"RUBY", "rb"},   {"SQL", "sql"},  {"TXT", "txt"},
};

} // namespace

TypeSettingsManager::TypeSettingsManager(QSettings *store)
    : m_store(store)
{
    loadTypeMap();
}

TypeSettingsManager::~TypeSettingsManager() = default;

QStringList TypeSettingsManager::defaultTypeMap()
{
    return {
        QStringLiteral("TXT = txt"),
        QStringLiteral("CPP = h,hpp,hxx,c,cpp,cxx,cc,cp"),
        QStringLiteral("C# = cs"),
        QStringLiteral("HTML = html,htm,php,phtml,xml"),
        QStringLiteral("CSS = css"),
        QStringLiteral("MARKDN = md"),
        QStringLiteral("JS = js"),
        QStringLiteral("JAVA = java"),
        QStringLiteral("PASCAL = pas,inc,int"),
        QStringLiteral("PERL = cgi,pl,pm,t"),
        QStringLiteral("RUBY = rb"),
        QStringLiteral("PYTHON = py"),
        QStringLiteral("F# = fs,fsi,fsx,fsscript,ml,mli"),
        QStringLiteral("SQL = sql"),
        QStringLiteral("HLSL = fx"),
        QStringLiteral("LOG = log"),
    };
}

void TypeSettingsManager::loadTypeMap()
{
    SettingsStore::use(m_store, [this](QSettings &s) { loadTypeMap(s); });
}

void TypeSettingsManager::loadTypeMap(QSettings &store)
{
    // Cleared first, so a reload drops any extension the new list no longer names.
    m_typeMap.clear();
    QStringList entries = store.value(QStringLiteral("typeMap")).toStringList();
    if (entries.isEmpty())
        entries = defaultTypeMap();
    for (const QString &entry : entries) {
        // The name is everything before the first blank, and the extensions start three units
        // later, past " = ". For example, "CPP = h,hpp" gives blank 3, name "CPP" and "h,hpp". An
        // entry without a blank is skipped. An extension listed twice keeps the later entry's
        // name, and keys are stored as written, not lower-cased.
        const int blank = entry.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        const QString typeName = entry.left(blank);
        const QStringList exts = entry.mid(blank + 3).split(QLatin1Char(','));
        for (const QString &ext : exts)
            m_typeMap.insert(ext, typeName);
    }
}

QString TypeSettingsManager::typeNameOfExt(const QString &ext) const
{
    return m_typeMap.value(ext.toLower(), QStringLiteral("Default"));
}

TypeSettings *TypeSettingsManager::typeSettingsOfExt(const QString &ext)
{
    return typeSettings(typeNameOfExt(ext));
}

TypeSettings *TypeSettingsManager::typeSettings(const QString &typeName)
{
    // std::map nodes do not move, so the returned pointer stays valid for the manager's life. A
    // new record gets its default extension from its name's id: "PHP" gives 13 and "php", while
    // "Default" and any unknown name give 17 and "txt".
    auto it = m_cache.find(typeName);
    if (it != m_cache.end())
        return it->second.get();
    auto record = std::make_unique<TypeSettings>(typeName, defaultExt(typeId(typeName)), m_store);
    TypeSettings *p = record.get();
    m_cache.emplace(typeName, std::move(record));
    return p;
}

TypeSettings *TypeSettingsManager::typeSettingsOfId(int id)
{
    return typeSettings(id >= 1 && id < DocType::Count ? typeNameOfId(id) : QStringLiteral("Default"));
}

int TypeSettingsManager::typeId(const QString &typeName)
{
    // Only the rows from CPP to SQL are compared, so "Default", "TXT" and every unknown name give
    // TXT.
    for (int id = DocType::CPP; id <= DocType::SQL; ++id) {
        if (typeName == QLatin1String(typeRows[id].name))
            return id;
    }
    return DocType::TXT;
}

QString TypeSettingsManager::typeNameOfId(int id)
{
    return id >= 0 && id < DocType::Count ? QString::fromLatin1(typeRows[id].name) : QStringLiteral("Default");
}

QString TypeSettingsManager::defaultExt(int id)
{
    return id >= 1 && id < DocType::TXT ? QString::fromLatin1(typeRows[id].ext) : QStringLiteral("txt");
}

void TypeSettingsManager::writeAll()
{
    // Walks the cache in order of type name.
    for (const auto &entry : m_cache)
        entry.second->write();
}
