#include "MainWindowForm.h"
#include "SingleApplication.h"
#include "StartArgs.h"

#include <QDir>
#include <QGridLayout>
#include <QLocale>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // The toolkit's Japanese codecs then map characters as the Windows code page does.
    qputenv("UNICODEMAP_JP", "cp932");

    SingleApplication app(argc, argv, SingleApplication::userServerName());
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString currentDir = QDir::currentPath();

    // A start without files while an instance runs becomes a window of its own and does not listen.
    if (!app.tryListen()) {
        const QStringList handOver = StartArgs::forHandOver(args, currentDir);
        if (!handOver.isEmpty()) {
            app.sendMessage(StartArgs::toMessage(handOver));
            return 0;
        }
    }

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

    // Stand-in for the main window until the editor view exists: the real form (menus and tool bars, greyed out)
    // over a list of what this instance was asked to open. The main window replaces all of this block.
    QMainWindow window;
    MainWindowForm form;
    form.setupUi(&window);
    window.setWindowTitle(QStringLiteral("TessolinEditor"));
    auto *list = new QPlainTextEdit(form.centralWidget());
    list->setReadOnly(true);
    form.gridLayout()->addWidget(list, 0, 0);
    list->setPlainText(QStringLiteral("The editor view is not built yet; this window lists the files it was asked to "
                                      "open."));
    int pendingLine = 0;
    const auto listFiles = [&](const QString &heading, const QStringList &items) {
        list->appendPlainText(heading);
        StartArgs::apply(items, pendingLine, [&](const QString &path) {
            list->appendPlainText(pendingLine > 0 ? QStringLiteral("  %1 (line %2)").arg(path).arg(pendingLine)
                                                  : QStringLiteral("  ") + path);
        });
    };
    listFiles(QStringLiteral("Given at start:"), windowArgs);
    window.show();
    QObject::connect(&app, &SingleApplication::onRecieved, &window, [&](const QString &message) {
        window.raise();
        window.activateWindow();
        listFiles(QStringLiteral("Handed over:"), StartArgs::fromMessage(message));
    });

    return app.exec();
}
