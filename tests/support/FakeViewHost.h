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

class EditView;
class TypeSettings;
class TypeSettingsManager;
class ViEngine;

// A window for view tests: settings in a temporary store, its own two search objects, a settable vi mode
// and pictures, and a record of what the view reported.
class FakeViewHost : public ViewHost
{
public:
    FakeViewHost();
    ~FakeViewHost() override;

    GlobalSettings *globalSettings() override { return m_global.get(); }
    TypeSettings *typeSettings(const QString &typeName) override;
    int viMode() const override;
    void resetViVisualMode() override;
    void setCurrentRegister(const QString &text, bool lineWise) override;
    TextSearch *textSearch() override { return &m_textSearch; }
    TextSearch *curWordSearch() override { return &m_curWordSearch; }
    int searchAlgorithm() const override { return algorithm; }
    QPixmap cornerPicture1() const override { return picture1; }
    QPixmap cornerPicture2() const override { return picture2; }
    void showMessage(const QString &text, int) override { messages.append(text); }
    void doOutput(const QString &text) override { output.append(text); }
    // Without attachVi no parser: keys are recorded and left to the view.
    bool viProcessKeys(const QString &text, bool hasSelection) override;
    bool overwriteMode() const override { return overwrite; }
    GameSession *gameSession() override { return game; }

    void tagJumpCommand(const QString &word, const QString &directory) override
    {
        tagJumps.append(word + QLatin1Char('@') + directory);
    }

    // A real vi key parser, wired to one view the way the main window wires it to the current view, in command
    // mode; typed keys then reach it. Register replays, ex lines and ZZ are recorded, not run by a window.
    ViEngine *attachVi(EditView *view);
    ViEngine *viEngine() override { return m_vi.get(); }
    void viProcessKey(int key) override;
    void viBackSpaceInsertedText() override;
    void viStopInsertedTextRecording() override;
    bool viUndoBlockOpened() const override;
    QString viInsertedText() const override;
    void viChopInsertedText(const QString &text) override;
    // The view's textSearched sets it, as the main window's find string follows it.
    QString findString() const override { return findText; }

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
    QStringList tagJumps;
    int algorithm = SearchAlgorithm::Tessolin;
    // The running game the view's Esc check reaches; none by default.
    GameSession *game = nullptr;

    QString findText;
    QStringList exLines;
    int closeRequests = 0;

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
    std::unique_ptr<ViEngine> m_vi;
};
