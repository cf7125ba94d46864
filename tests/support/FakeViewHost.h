#pragma once

#include <QPixmap>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "GlobalSettings.h"
#include "TextSearch.h"
#include "ViewHost.h"

class TypeSettings;
class TypeSettingsManager;

// A window for view tests: settings in a temporary store, its own two search objects, a settable vi mode
// and pictures, and a record of what the view reported.
class FakeViewHost : public ViewHost
{
public:
    FakeViewHost();
    ~FakeViewHost() override;

    GlobalSettings *globalSettings() override { return m_global.get(); }
    TypeSettings *typeSettings(const QString &typeName) override;
    int viMode() const override { return m_viMode; }
    void resetViVisualMode() override { ++visualResets; }
    void setCurrentRegister(const QString &text, bool lineWise) override
    {
        registerText = text;
        registerLineWise = lineWise;
    }
    TextSearch *textSearch() override { return &m_textSearch; }
    TextSearch *curWordSearch() override { return &m_curWordSearch; }
    int searchAlgorithm() const override { return algorithm; }
    QPixmap cornerPicture1() const override { return picture1; }
    QPixmap cornerPicture2() const override { return picture2; }
    void showMessage(const QString &text, int) override { messages.append(text); }
    void doOutput(const QString &text) override { output.append(text); }
    // No parser here: keys are recorded and left to the view.
    bool viProcessKeys(const QString &text, bool) override
    {
        viKeys.append(text);
        return false;
    }
    bool overwriteMode() const override { return overwrite; }
    GameSession *gameSession() override { return game; }

    void setViMode(int mode) { m_viMode = mode; }
    // A type record in the temporary store, with the fixed test font.
    TypeSettings *testTypeSettings(const QString &typeName, int fontSize = 12);
    QSettings &store() { return *m_store; }
    QString tempPath() const { return m_dir.path(); }

    QPixmap picture1;
    QPixmap picture2;
    QStringList messages;
    QStringList output;
    QString registerText;
    bool registerLineWise = false;
    int visualResets = 0;
    QStringList viKeys;
    bool overwrite = false;
    int algorithm = SearchAlgorithm::Tessolin;
    // The running game the view's Esc check reaches; none by default.
    GameSession *game = nullptr;

    // The font every view test uses, so that pixel widths are the same on every machine.
    static QString testFontFamily() { return QStringLiteral("DejaVu Sans Mono"); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<GlobalSettings> m_global;
    std::unique_ptr<TypeSettingsManager> m_types;
    TextSearch m_textSearch;
    TextSearch m_curWordSearch;
    int m_viMode = ViInsert;
};
