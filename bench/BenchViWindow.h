#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "GlobalSettings.h"
#include "MainWindow.h"

// The main window with vi command mode on, shown offscreen, its settings in a scratch store: the user's are
// neither read nor written.
struct BenchViWindow
{
    BenchViWindow()
        : store(dir.filePath(QStringLiteral("vi.ini")), QSettings::IniFormat)
    {
        {
            GlobalSettings global(&store);
            global.setFlag(GlobalSettings::Flag::viCommand, true);
            global.write();
        }
        window = std::make_unique<MainWindow>(QStringList(), &store);
        window->resize(1200, 900);
        window->show();
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    QSettings store;
    std::unique_ptr<MainWindow> window;
};
