#include "FontSubstitutes.h"
#include "MainWindow.h"
#include "ProcessArguments.h"
#include "Prompter.h"
#include "SingleApplication.h"
#include "StartArgs.h"
#include "WidgetPrompter.h"
#include "WindowActivation.h"

#include <QDir>
#include <QLocale>
#include <QTranslator>

#include <csignal>

int main(int argc, char *argv[])
{
    // The toolkit's Japanese codecs then map characters as the Windows code page does.
    qputenv("UNICODEMAP_JP", "cp932");
    // A save beyond the file size limit then fails with its reason instead of ending the program and every unsaved
    // document with it.
    std::signal(SIGXFSZ, SIG_IGN);

    SingleApplication app(argc, argv, SingleApplication::userServerName());
    // As bytes: a name that is not UTF-8 text must not turn into another name.
    const QList<QByteArray> args = ProcessArguments::own(argc, argv);
    const QByteArray currentDir = ProcessArguments::currentDir();

    // A start without files while an instance runs becomes a window of its own and does not listen.
    if (!app.tryListen()) {
        const QStringList handOver = StartArgs::forHandOver(args, currentDir);
        if (!handOver.isEmpty()) {
            app.sendMessage(StartArgs::toMessage(handOver));
            return 0;
        }
    }

    // The default font family of the settings is a Windows one: map it to an installed Japanese family.
    FontSubstitutes::install();

    QCoreApplication::setOrganizationName(QStringLiteral("Holvarin"));
    QCoreApplication::setApplicationName(QStringLiteral("TessolinEditor"));

    const QString locale = QLocale::system().name();
    const QString appDir = QCoreApplication::applicationDirPath();
    QTranslator translator;
    if (translator.load(QStringLiteral("tln_") + locale, appDir))
        QCoreApplication::installTranslator(&translator);
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qt_") + locale, appDir))
        QCoreApplication::installTranslator(&qtTranslator);

    const QStringList windowArgs = StartArgs::forWindow(args, currentDir);

    WidgetPrompter prompter;
    Prompter::set(&prompter);

    int result = 0;
    {
        MainWindow window(windowArgs);
        QObject::connect(&app, &SingleApplication::imeOpenStatusChanged, &window, &MainWindow::imeOpenStatusChanged);
        window.show();
        // Without a window manager nothing else gives the new window the keyboard: letters would reach it under
        // the pointer, but no shortcut or menu key would work until a click.
        WindowActivation::activate(&window);
        QObject::connect(&app, &SingleApplication::onRecieved, &window, &MainWindow::onRecieved);
        result = app.exec();
    }
    Prompter::set(nullptr);
    return result;
}
