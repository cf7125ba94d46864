// The recent and favourite file menus, the favourite commands, and what is remembered of each file: its cursor line
// and its marks.
#include "MainWindow.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>

#include "Document.h"
#include "EditView.h"
#include "FileLists.h"
#include "RemoveFFDlg.h"
#include "ShownName.h"
#include "TypeSettingsManager.h"

// Each menu gets FileLists::MaxFiles hidden actions made once; later fills reuse them by setting
// text, data and visibility, so the menus are never rebuilt.
void MainWindow::setupListMenus()
{
    // One slot serves every action of a menu: it learns which file to open from the sender's data,
    // not from the action's place in the list.
    const auto makeActions = [this](QMenu *menu, QList<QAction *> &actions, void (MainWindow::*slot)()) {
        for (int i = 0; i < FileLists::MaxFiles; ++i) {
            auto *a = new QAction(this);
            a->setVisible(false);
            connect(a, &QAction::triggered, this, slot);
            menu->addAction(a);
            actions << a;
        }
    };
    makeActions(m_form.menu(QStringLiteral("menuRecentFiles")), m_recentFileActions, &MainWindow::openRecentFile);
    makeActions(m_form.menu(QStringLiteral("menuFavoriteFiles")), m_favoriteFileActions,
                &MainWindow::openFavoriteFile);
    updateRecentFileMenu();
    updateFavoriteFileMenu();
}

// Shows the first n stored entries, n being the smaller of the list and the action count. With 3
// files and 10 actions, actions 0 to 2 show a file each and 3 to 9 are hidden; files beyond the
// last action are not shown.
void MainWindow::fillFileListMenu(const QString &key, const QList<QAction *> &actions)
{
    const QStringList files = FileLists::read(m_store, key);
    const int n = int(std::min<qsizetype>(files.size(), actions.size()));
    for (int i = 0; i < n; ++i) {
        const QString path = QDir::fromNativeSeparators(files.at(i));
        QAction *a = actions.at(i);
        a->setText(FileLists::menuText(i, path));
        // The path with forward slashes is what the open slots read back.
        a->setData(path);
        a->setStatusTip(ShownName::of(path));
        setFileTypeIcon(path, a);
        a->setVisible(true);
    }
    for (int i = n; i < actions.size(); ++i)
        actions.at(i)->setVisible(false);
}

void MainWindow::updateRecentFileMenu()
{
    fillFileListMenu(FileLists::recentKey, m_recentFileActions);
}

void MainWindow::updateFavoriteFileMenu()
{
    fillFileListMenu(FileLists::favoriteKey, m_favoriteFileActions);
}

void MainWindow::setFileTypeIcon(const QString &path, QAction *action)
{
    // Default has no icon; a reused action must not keep the icon of the file it showed before.
    action->setIcon(m_typeIcons.value(m_typeSettingsManager->typeNameOfExt(fileSuffix(path))));
}

// Called other than from an action, sender() is no QAction and nothing is opened.
void MainWindow::openRecentFile()
{
    if (auto *a = qobject_cast<QAction *>(sender()))
        openFile(a->data().toString(), false);
}

void MainWindow::openFavoriteFile()
{
    auto *a = qobject_cast<QAction *>(sender());
    if (!a)
        return;
    const QString path = a->data().toString();
    openFile(path, false);
    // The list is ordered by last use, also when the file could not be opened.
    FileLists::addFavoriteFile(m_store, path);
    updateFavoriteFileMenu();
}

// An untitled view has no path to list.
void MainWindow::on_actionAddThisFile_triggered()
{
    EditView *view = currentEditView();
    if (!view || view->fullPath().isEmpty())
        return;
    FileLists::addFavoriteFile(m_store, view->fullPath());
    updateFavoriteFileMenu();
}

void MainWindow::on_action_RemoveFavoriteFile_triggered()
{
    // The dialog edits the stored list itself, so the menu is filled again whatever the dialog's
    // result.
    RemoveFFDlg dlg(m_store, this);
    dlg.exec();
    updateFavoriteFileMenu();
}

// ---------------------------------------------------------------------------------------------------------------
// Per-file memory

void MainWindow::rememberLine(EditView *view)
{
    // An untitled view has no path to key its memory by.
    if (!view || view->fullPath().isEmpty())
        return;
    // The line is the cursor's line index; the time stamp in seconds goes with it.
    m_fileMemory.setLine(view->fullPath(), view->positionToLine(view->cursorPosition()),
                         QDateTime::currentSecsSinceEpoch());
}

void MainWindow::rememberMarks(EditView *view)
{
    if (!view || view->fullPath().isEmpty() || !view->document())
        return;
    std::vector<Mark> marks;
    view->document()->getMarks(marks);
    m_fileMemory.setMarks(view->fullPath(), marks, QDateTime::currentSecsSinceEpoch());
}

// Marks are restored whether or not the cursor line is.
void MainWindow::restoreRemembered(EditView *view, const QString &path, bool restoreLine)
{
    if (restoreLine) {
        // A file with no remembered line keeps its cursor where it is.
        if (const std::optional<int> line = m_fileMemory.line(path)) {
            jumpToLine(view, *line);
            view->checkAssocParen();
        }
    }
    // A mark at exactly the text's length, its very end, is still set.
    const int length = view->textLength();
    for (const FileMemory::MarkPlace &m : m_fileMemory.marks(path)) {
        // The file may have been shortened by another program since.
        if (m.pos <= length)
            view->setMark(m.pos, m.letter);
    }
}
