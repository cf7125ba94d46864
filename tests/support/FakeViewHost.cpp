#include "FakeViewHost.h"

#include "TypeSettings.h"
#include "TypeSettingsManager.h"

FakeViewHost::FakeViewHost()
    : m_store(std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat))
{
    m_global = std::make_unique<GlobalSettings>(m_store.get());
    m_types = std::make_unique<TypeSettingsManager>(m_store.get());
}

FakeViewHost::~FakeViewHost() = default;

TypeSettings *FakeViewHost::typeSettings(const QString &typeName)
{
    return m_types->typeSettings(typeName);
}

TypeSettings *FakeViewHost::testTypeSettings(const QString &typeName, int fontSize)
{
    TypeSettings *ts = m_types->typeSettings(typeName);
    ts->setText(TypeSettings::Text::FontName, testFontFamily());
    ts->setNumber(TypeSettings::Number::FontSize, fontSize);
    return ts;
}
