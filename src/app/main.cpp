#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>

// Stand-in start-up until the main window lands: shows which files were asked for.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Holvarin");
    QApplication::setApplicationName("TessolinEditor");
    QStringList files = QApplication::arguments().mid(1);
    QMainWindow win;
    win.setWindowTitle("TessolinEditor");
    auto *label = new QLabel(files.isEmpty() ? QStringLiteral("TessolinEditor: no file given.")
                                             : QStringLiteral("TessolinEditor: the editor view is not built yet.\n")
                                                   + files.join('\n'),
                             &win);
    label->setMargin(16);
    win.setCentralWidget(label);
    win.resize(640, 400);
    win.show();
    return app.exec();
}
