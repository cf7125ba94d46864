#include "AppTestUtil.h"
#include "ScriptedPrompter.h"
#include "UnwritablePath.h"

#include <QDockWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

#include "FileLists.h"
#include "OutlineBar.h"

using AppTest::Fixture;

// How the main window names a document wherever it shows the name: the tab, its tool tip, the window title, the
// outline's heading and the status bar, also after a Save As that could not write.
class TestMainWindowShownNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void refusedSaveAsShowsTheNewNameEverywhere_data();
    void refusedSaveAsShowsTheNewNameEverywhere();

private:
    QTemporaryDir m_settings;
};

namespace {

OutlineBar *barOf(MainWindow &w)
{
    return w.findChild<OutlineBar *>(QStringLiteral("outlineBar"));
}

QString headingOf(MainWindow &w)
{
    OutlineBar *bar = barOf(w);
    return bar->topLevelItemCount() > 0 ? bar->topLevelItem(0)->text(0) : QString();
}

// Ctrl+K, Ctrl+O on the focused widget: the outline dock shows and keeps following the current document.
void showOutline(MainWindow &w)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(barOf(w)->hasFocus());
}

// Every place that shows the current document's name: tab text, its tool tip, window title, outline heading and
// status message.
QStringList shownNames(MainWindow &w)
{
    const int tab = w.tabWidget()->currentIndex();
    return {w.tabWidget()->tabText(tab), w.tabWidget()->tabToolTip(tab), w.windowTitle(), headingOf(w),
            w.statusBar()->currentMessage()};
}

// Notes what the window shows at each box, while the box is up.
class NamesAtBoxes : public ScriptedPrompter
{
public:
    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override
    {
        if (window)
            atBoxes << shownNames(*window);
        return ScriptedPrompter::message(icon, title, text, buttons, defaultButton);
    }
    MainWindow *window = nullptr;
    QList<QStringList> atBoxes;
};

// How a write is refused.
enum class Refusal { NoFolder, ReadOnlyFolder, SizeLimit };

} // namespace

Q_DECLARE_METATYPE(Refusal)

void TestMainWindowShownNames::refusedSaveAsShowsTheNewNameEverywhere_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("name");
    QTest::newRow("no such folder") << Refusal::NoFolder << "g.txt";
    QTest::newRow("no such folder, another type") << Refusal::NoFolder << "g.cpp";
    QTest::newRow("read-only folder") << Refusal::ReadOnlyFolder << "g.txt";
    QTest::newRow("file size limit") << Refusal::SizeLimit << "g.txt";
}

// Save As of an untitled document to a name that cannot be written: the save is refused with a message, the
// document keeps the new name, and every place that shows the name shows that one at once.
void TestMainWindowShownNames::refusedSaveAsShowsTheNewNameEverywhere()
{
    QFETCH(Refusal, refusal);
    QFETCH(QString, name);
    NamesAtBoxes prompter;
    Fixture f;
    const QString folder = f.path(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = (refusal == Refusal::NoFolder ? f.path(QStringLiteral("gone")) : folder) + u'/' + name;
    std::unique_ptr<UnwritablePath> readOnly;
    if (refusal == Refusal::ReadOnlyFolder) {
        readOnly = std::make_unique<UnwritablePath>(folder);
        if (!readOnly->isSet())
            QSKIP(qPrintable(readOnly->why()));
    }

    MainWindow &w = f.makeShown();
    prompter.window = &w;
    EditView *view = f.view(0);
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(view, QString(refusal == Refusal::SizeLimit ? 20000 : 1, u'x'));
    showOutline(w);
    QCOMPARE(headingOf(w), QStringLiteral("Untitled-1"));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());

    prompter.answerFile(path);
    rlimit saved {};
    if (refusal == Refusal::SizeLimit) {
        // As the program does: a write past the limit fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const rlimit small {4096, saved.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    if (refusal == Refusal::SizeLimit)
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    const QStringList texts = prompter.takeTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file %1:\n").arg(path)), qPrintable(texts[0]));
    QVERIFY(!QFileInfo(path).exists() || refusal == Refusal::SizeLimit);
    QVERIFY(view->isModified());
    // The document has taken the name; everything that shows it agrees, from the moment it is taken: while the
    // refusal is shown, and after.
    QCOMPARE(view->fullPath(), path);
    const QStringList expected {name + QStringLiteral(" *"), path,
                                name + QStringLiteral(" - TessolinEditor x64 ") + MainWindow::versionText() + QStringLiteral(" - ") + path, name, path};
    QCOMPARE(prompter.atBoxes.size(), 1);
    QCOMPARE(prompter.atBoxes[0], expected);
    QCOMPARE(shownNames(w), expected);
    QCOMPARE(FileLists::read(&f.store(), FileLists::recentKey).value(0), path);
}

QTEST_MAIN(TestMainWindowShownNames)
#include "test_MainWindowShownNames.moc"
