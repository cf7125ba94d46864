#pragma once

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// A settings store in an INI file of a temporary folder; reopen() drops the open store so values are read back
// from the file, not from the store's cache.
class TempStore
{
public:
    TempStore() { reopen(); }

    QSettings &store() { return *m_store; }
    QSettings *operator->() { return m_store.get(); }
    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    QSettings &reopen()
    {
        if (m_store)
            m_store->sync();
        m_store.reset();
        m_store = std::make_unique<QSettings>(path(), QSettings::IniFormat);
        return *m_store;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
};
