// Completion and zen-coding commands of the window: they act on the focused editor view.
#include "MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "EditView.h"
#include "GlobalSettings.h"
#include "TextCursor.h"

void MainWindow::on_action_ZenCoding_triggered()
{
    if (EditView *view = focusedEditView())
        view->zenCoding();
}

void MainWindow::on_action_DynCompletion_triggered()
{
    if (EditView *view = focusedEditView())
        view->doCompletion(false);
}

void MainWindow::on_action_KeywordCompletion_triggered()
{
    if (EditView *view = focusedEditView())
        view->doCompletion(true);
}

void MainWindow::on_action_EditZenCoding_triggered()
{
    QString path = m_globalSettings->text(GlobalSettings::Text::ZenCodingPath);
    if (path.isEmpty()) {
        QString dir = QCoreApplication::applicationDirPath();
        // An installed program's folder is not the user's to write; the user's data folder is.
        if (!QFileInfo(dir).isWritable()) {
            dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(dir);
        }
        path = dir + QStringLiteral("/zenCodingUser.txt");
        m_globalSettings->setText(GlobalSettings::Text::ZenCodingPath, path);
        m_globalSettings->write();
    }
    EditView *view = openFile(path, true);
    if (!view || view->textLength() != 0)
        return;
    QString head = tr("\tZen-Coding User file\n") + tr("\tFormat: <Key> <Tab> <Expanded-Text>\n\n");
    head.replace(QLatin1Char('\n'), view->newLineText());
    // Typed text would drop a leading TAB as a control character; this goes in as it stands.
    view->textCursor()->insertText(head);
    emit view->modifiedChanged();
    view->updateView();
}
