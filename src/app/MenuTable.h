#pragma once

#include <span>

// The main window's menu tree, tool bars and shortcuts as data: one row per menu item in menu order. The form is
// built from it at run time (MainWindowForm) and the tests check the built form against it.
class MenuTable
{
public:
    enum Kind { Action, Separator, Menu };

    struct Item
    {
        const char *menu;               // object name of the menu it sits in; "menuBar" for the bar's menus
        Kind kind;
        const char *name = nullptr;     // object name (none for a separator)
        const char *text = nullptr;     // untranslated text, context "MainWindowClass"
        const char *shortcut = nullptr; // portable key sequence text
        bool checkable = false;
        const char *icon = nullptr;     // file name under iconPrefix
        const char *toolTip = nullptr;  // untranslated; without one the text serves
    };

    struct ToolBar
    {
        const char *formName; // the name the window's code knows it by
        const char *title;    // also its object name, which the saved window state refers to
        const char *actions[8]; // in order, nullptr after the last
    };

    // Three keys move between two actions each with the vi mode: the normal owner has the key outside vi command
    // mode, the vi owner inside it.
    struct ShortcutSwap
    {
        const char *normalOwner;
        const char *viOwner;
        const char *key;
    };

    static constexpr const char *context = "MainWindowClass";
    static constexpr const char *iconPrefix = ":/MainWindow/Resources/";

    static std::span<const Item> items();
    static std::span<const ToolBar> toolBars();
    static std::span<const ShortcutSwap> viShortcutSwaps();
};
