#pragma once

#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>

#include "GlobalSettings.h"
#include "TextSearch.h"
#include "TypeSettingsManager.h"
#include "ViewHost.h"

// The window of a benched editor view: settings in a scratch store, so that the user's settings are neither read
// nor written.
class BenchHost : public ViewHost
{
public:
    BenchHost()
        : m_store(m_dir.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat)
        , m_global(&m_store)
        , m_types(&m_store)
    {
    }
    GlobalSettings *globalSettings() override { return &m_global; }
    TypeSettings *typeSettings(const QString &name) override { return m_types.typeSettings(name); }
    int viMode() const override { return ViInsert; }
    void resetViVisualMode() override {}
    void setCurrentRegister(const QString &, bool) override {}
    TextSearch *textSearch() override { return &m_find; }
    TextSearch *curWordSearch() override { return &m_curWord; }
    QPixmap cornerPicture1() const override { return QPixmap(); }
    QPixmap cornerPicture2() const override { return QPixmap(); }
    void showMessage(const QString &, int) override {}
    void doOutput(const QString &) override {}

private:
    QTemporaryDir m_dir;
    QSettings m_store;
    GlobalSettings m_global;
    TypeSettingsManager m_types;
    TextSearch m_find;
    TextSearch m_curWord;
};
