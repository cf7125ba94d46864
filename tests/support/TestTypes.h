#pragma once

#include <QSettings>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "TypeSettings.h"

// Type-settings records with their defaults, kept in a temporary settings store, one per type name
// (an empty name gives none), so tests never touch the user's configuration.
class TestTypes
{
public:
    bool isValid() const { return m_dir.isValid(); }

    TypeSettings *get(const QString &name)
    {
        if (name.isEmpty())
            return nullptr;
        auto &t = m_types[name];
        if (!t)
            t = std::make_unique<TypeSettings>(name, QString(), &m_store);
        return t.get();
    }

private:
    QTemporaryDir m_dir;
    QSettings m_store{m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat};
    std::map<QString, std::unique_ptr<TypeSettings>> m_types;
};
