/*
 * Builds the tab bar's context menu: four named actions and a Documents submenu holding a
 * placeholder action. connectSlotsByName then joins each action to the on_<object name>_triggered
 * slot that re-emits it as a signal.
 */
#include "TabWidgetPopupMenu.h"

#include <QAction>
#include <QMetaObject>

TabWidgetPopupMenu::TabWidgetPopupMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("TabWidgetPopupMenu"));
    resize(156, 138);
    const auto add = [this](const char *name, const char *text) {
        auto *a = new QAction(tr(text), this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
    };
    // Each object name must match a slot name exactly, or connectSlotsByName leaves that action
    // unconnected.
    add("action_CloseAll", QT_TR_NOOP("&CloseAll"));
    add("action_Sort", QT_TR_NOOP("&Sort"));
    add("action_CopyFileName", QT_TR_NOOP("CopyFile&Name"));
    add("action_CopyFullPath", QT_TR_NOOP("CopyFull&Path"));
    m_documentsMenu = new QMenu(tr("&Documents"), this);
    m_documentsMenu->setObjectName(QStringLiteral("menu_Documents"));
    auto *dummy = new QAction(tr("dummy"), m_documentsMenu);
    dummy->setObjectName(QStringLiteral("actionDummy"));
    m_documentsMenu->addAction(dummy);
    addMenu(m_documentsMenu);
    QMetaObject::connectSlotsByName(this);
}
