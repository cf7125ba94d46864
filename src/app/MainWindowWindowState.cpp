// The window's own keys in the settings store: its geometry, the tool bars and docks, the view switches and the
// per-file memory; the ":" key of an empty window.
#include "MainWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QKeyEvent>
#include <QSettings>

#include "SettingsStore.h"
#include "TabWidget.h"
#include "ViEngine.h"

namespace {
const QString geometryKey = QStringLiteral("geometry");
const QString windowStateKey = QStringLiteral("windowState");
const QString viewLineNumberKey = QStringLiteral("viewLineNumber");
const QString viewOutputKey = QStringLiteral("viewOutput");
const QString deletedCharAnimationKey = QStringLiteral("deletedCharAnimation");
const QString lineMapKey = QStringLiteral("mapFilePathToLine");
const QString marksMapKey = QStringLiteral("mapFilePathToMarks");
const QString outputDockName = QStringLiteral("Output");
constexpr int windowStateVersion = 0;
} // namespace

void MainWindow::readWindowSettings()
{
    bool lineNumber = true;
    bool output = true;
    SettingsStore::use(m_store, [&](QSettings &s) {
        // Missing or broken values leave the form's layout.
        restoreGeometry(s.value(geometryKey).toByteArray());
        restoreState(s.value(windowStateKey).toByteArray(), windowStateVersion);
        lineNumber = s.value(viewLineNumberKey, true).toBool();
        output = s.value(viewOutputKey, true).toBool();
        m_deletedCharAnimation = s.value(deletedCharAnimationKey, true).toBool();
        m_fileMemory.readLines(s.value(lineMapKey).toStringList());
        m_fileMemory.readMarks(s.value(marksMapKey).toStringList());
    });
    action("action_LineNumber")->setChecked(lineNumber);
    action("action_Output")->setChecked(output);
    if (auto *dock = findChild<QDockWidget *>(outputDockName))
        dock->setVisible(output);
    action("action_DeletedCharAnimation")->setChecked(m_deletedCharAnimation);
}

void MainWindow::writeWindowSettings()
{
    SettingsStore::use(m_store, [this](QSettings &s) {
        s.setValue(geometryKey, saveGeometry());
        s.setValue(windowStateKey, saveState(windowStateVersion));
        s.setValue(viewLineNumberKey, action("action_LineNumber")->isChecked());
        s.setValue(viewOutputKey, action("action_Output")->isChecked());
        s.setValue(deletedCharAnimationKey, action("action_DeletedCharAnimation")->isChecked());
        s.setValue(lineMapKey, m_fileMemory.lineEntries());
        s.setValue(marksMapKey, m_fileMemory.markEntries());
    });
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // With no tab no view takes the key, so the window opens the ex command line itself.
    if (m_tabWidget->count() == 0 && event->text() == QLatin1String(":")
        && m_viEngine->m_mode != ViEngine::CommandLine) {
        m_viEngine->m_cmdLineChar = u':';
        openCmdLineEdit(QLatin1Char(':'));
        return;
    }
    QMainWindow::keyPressEvent(event);
}
