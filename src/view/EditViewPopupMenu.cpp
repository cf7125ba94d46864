/*
 * Builds a context menu of six edit actions from a static table, giving each action an object name
 * so that connectSlotsByName can wire matching slots. Icons come from the resource path, and a row
 * without one gets none.
 */
#include "EditViewPopupMenu.h"

#include <QAction>
#include <QIcon>

EditViewPopupMenu::EditViewPopupMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("EditViewPopupMenu"));
    resize(164, 201);
    setWindowTitle(tr("EditViewPopupMenu"));
    struct Row
    {
        const char *name;
        const char *text;
        const char *icon;
    };
    static const Row rows[] = {
        {"action_Undo", QT_TR_NOOP("&Undo"), "Undo.png"},   {"action_Redo", QT_TR_NOOP("&Redo"), "Redo.png"},
        {"action_Cut", QT_TR_NOOP("Cu&t"), "Cut.png"},      {"action_Copy", QT_TR_NOOP("&Copy"), "Copy.png"},
        {"action_Paste", QT_TR_NOOP("&Paste"), "Paste.png"}, {"action_SelectAll", QT_TR_NOOP("Select&All"), nullptr},
    };
    int i = 0;
    for (const Row &row : rows) {
        auto *action = new QAction(tr(row.text), this);
        action->setObjectName(QString::fromLatin1(row.name));
        if (row.icon)
            action->setIcon(QIcon(QStringLiteral(":/MainWindow/Resources/") + QString::fromLatin1(row.icon)));
        addAction(action);
        // The separator goes after the second row, splitting undo and redo from the clipboard
        // actions.
        if (++i == 2)
            addSeparator();
    }
    // Must come after the named actions exist, or no slot gets connected to them.
    QMetaObject::connectSlotsByName(this);
}
