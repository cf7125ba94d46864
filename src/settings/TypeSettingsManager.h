#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QSettings;
class TypeSettings;

// Maps file extensions to type names ("typeMap" in the store, read once) and keeps exactly one TypeSettings
// record per type name, shared by every view of that type.
class TypeSettingsManager
{
public:
    // store must outlive the manager and its records; null means the application's store.
    explicit TypeSettingsManager(QSettings *store = nullptr);
    ~TypeSettingsManager();
    TypeSettingsManager(const TypeSettingsManager &) = delete;
    TypeSettingsManager &operator=(const TypeSettingsManager &) = delete;

    // Refills the map from "typeMap", or from the built-in list when that is missing or empty.
    void loadTypeMap();
    void loadTypeMap(QSettings &store);
    static QStringList defaultTypeMap();
    // Extension (as written in the map entries) -> type name.
    const QMap<QString, QString> &typeMap() const { return m_typeMap; }

    // The probe is lower-cased; "Default" when the extension is not mapped.
    QString typeNameOfExt(const QString &ext) const;
    TypeSettings *typeSettingsOfExt(const QString &ext);
    // The one record of this exact name, made (reset, read, keyword files loaded) on first use.
    TypeSettings *typeSettings(const QString &typeName);
    // Ids outside 1 to 17 give the "Default" record.
    TypeSettings *typeSettingsOfId(int id);

    // 1 to 16 for "CPP" to "SQL" (exact names); every other name gives 17.
    static int typeId(const QString &typeName);
    // Type name of an id 0 to 17; "Default" for any other value.
    static QString typeNameOfId(int id);
    // Default extension of an id; "txt" for 0, 17 and any other value.
    static QString defaultExt(int id);

    // Writes every record made so far, in order of type name.
    void writeAll();

private:
    QSettings *m_store = nullptr;
    QMap<QString, QString> m_typeMap;
    std::map<QString, std::unique_ptr<TypeSettings>> m_cache;
};
