// The type settings and global settings commands, colour themes, and how changed type settings reach the views.
#include "MainWindow.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>

#include <set>

#include "DataDir.h"
#include "Document.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "GlobalStgDlg.h"
#include "MenuText.h"
#include "TabWidget.h"
#include "TypeSettings.h"
#include "TypeStgDlg.h"
#include "TypeStgEditView.h"

QList<EditView *> MainWindow::editViews() const
{
    // Edit views in tab order. Every pane of a split page is included; a page that is not an edit
    // view is skipped.
    QList<EditView *> views;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *page = m_tabWidget->widget(i);
        if (!isSplitter(page)) {
            if (isEditView(page))
                views << static_cast<EditView *>(page);
            continue;
        }
        auto *splitter = static_cast<QSplitter *>(page);
        for (int k = 0; k < splitter->count(); ++k) {
            if (isEditView(splitter->widget(k)))
                views << static_cast<EditView *>(splitter->widget(k));
        }
    }
    return views;
}

void MainWindow::applyTypeSettings(EditView *view)
{
    TypeSettings *ts = view ? view->typeSettings() : nullptr;
    if (!ts)
        return;
    // The record is written, then its keywords are reloaded, and the line-number and wrapping
    // check marks follow the new values.
    ts->write();
    ts->loadKeyWords();
    const bool lineNum = ts->flag(TypeSettings::Flag::LineNum);
    action("action_LineNumber")->setChecked(lineNum);
    showLineNumbersForType(ts->typeName(), lineNum);
    action("action_LineBreakWinWidth")->setChecked(ts->flag(TypeSettings::Flag::LineBreakWinWidth));

    // Every pane of the type takes the new fonts; each document's map is drawn once, however many panes show it.
    std::set<Document *> maps;
    for (EditView *v : editViews()) {
        // Views match by type name, so every view using this type is refreshed, not just the given
        // one.
        if (v->typeName() != ts->typeName())
            continue;
        v->updateFont();
        Document *doc = v->document();
        // insert reports true only for the first pane of a document, so its map is built once.
        if (doc && maps.insert(doc).second)
            doc->buildWholeMap();
        v->updateView();
    }
    view->updateView();
}

void MainWindow::on_action_TypeSettings_triggered()
{
    EditView *view = currentEditView();
    if (!view || !view->typeSettings())
        return;
    // The dialog edits through a TypeStgEditView wrapped around the current view.
    TypeStgEditView target(view);
    TypeStgDlg dlg(&target, view->typeSettings(), this);
    dlg.exec();
    // The dialog changed the shared record live; Cancel keeps those changes too.
    applyTypeSettings(view);
}

void MainWindow::on_action_GlobalSettings_triggered()
{
    GlobalStgDlg dlg(m_globalSettings.get(), this);
    // On Cancel, nothing is written and no view is refreshed.
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_globalSettings->write();
    setOutputFont();
    loadCornerPictures();
    const bool map = m_globalSettings->flag(GlobalSettings::Flag::wholeMap);
    for (EditView *view : editViews()) {
        // The whole-map setting hides the vertical scroll bar; otherwise it is always shown.
        view->setVerticalScrollBarPolicy(map ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        view->updateView();
    }
}

QString MainWindow::colorThemeDir()
{
    return DataDir::find(QStringLiteral("colors"));
}

void MainWindow::aboutToShowColorTheme()
{
    QMenu *menu = m_form.menu(QStringLiteral("menu_ColorTheme"));
    // The theme list is rebuilt each time the menu opens, so added or removed files show up. Old
    // actions are deleted first, and a missing directory leaves the menu empty.
    qDeleteAll(m_colorThemeActions);
    m_colorThemeActions.clear();
    menu->clear();
    const QString dir = colorThemeDir();
    if (dir.isEmpty())
        return;
    // Lists .stg files sorted by name without regard to case; chop(4) below removes the ".stg"
    // suffix from the shown name.
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.stg")}, QDir::Files,
                                                         QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        QString name = file.fileName();
        name.chop(4);
        auto *theme = new QAction(MenuText::asWritten(name), menu);
        // The full path rides in the action's data, and colorTheme reads it back through sender().
        theme->setData(file.absoluteFilePath());
        connect(theme, &QAction::triggered, this, &MainWindow::colorTheme);
        menu->addAction(theme);
        m_colorThemeActions << theme;
    }
}

void MainWindow::colorTheme()
{
    auto *theme = qobject_cast<QAction *>(sender());
    EditView *view = currentEditView();
    if (!theme || !view || !view->typeSettings())
        return;
    // The theme loads into the current view's type record. Only a successful load writes it and
    // refreshes every view of that type.
    if (view->typeSettings()->loadStgFile(theme->data().toString(), true))
        applyTypeSettings(view);
}
