#include "AppTestUtil.h"
#include "ScriptedPrompter.h"
#include "UnwritablePath.h"

#include <QComboBox>
#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

#include "CommandLine.h"
#include "DialogRunner.h"
#include "FileLists.h"
#include "GlobalSettings.h"
#include "GrepDlg.h"
#include "GreppingDlg.h"
#include "MarkListDlg.h"
#include "OutlineBar.h"
#include "OutputView.h"
#include "RemoveFFDlg.h"

using AppTest::answerDialog;
using AppTest::Fixture;

// How the main window names a document wherever it shows the name: the tab, its tool tip, the window title, the
// outline's heading and the status bar, also around a Save As that wrote nothing.
class TestMainWindowShownNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void refusedSaveAsKeepsTheNameEverywhere_data();
    void refusedSaveAsKeepsTheNameEverywhere();
    void oddNameShowsOnOneLineInTheWindow_data() { addNameRows(); }
    void oddNameShowsOnOneLineInTheWindow();
    void oddNameShowsOnOneLineInBoxes_data() { addNameRows(); }
    void oddNameShowsOnOneLineInBoxes();
    void oddNameShowsOnOneLineInLists_data() { addNameRows(); }
    void oddNameShowsOnOneLineInLists();
    void oddNameShowsOnOneLineInTheOutput_data() { addNameRows(); }
    void oddNameShowsOnOneLineInTheOutput();

private:
    static void addNameRows();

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
    return bar->entryCount() > 0 ? bar->text(0) : QString();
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
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override
    {
        ++fileDialogs;
        return ScriptedPrompter::saveFileName(caption, dir, filter);
    }
    MainWindow *window = nullptr;
    QList<QStringList> atBoxes;
    int fileDialogs = 0;
};

// How a save is refused: the write, or the user asked about characters the file cannot hold as they are.
enum class Refusal { NoFolder, ReadOnlyFolder, SizeLimit, Unencodable, Undecodable };

// A file whose folder and name hold the same odd part, and how each is shown.
struct OddFile
{
    OddFile(const Fixture &f, const QString &part, const QString &shownPart)
        : folder(f.path(part + QStringLiteral(".d")))
        , path(folder + u'/' + part + QStringLiteral(".txt"))
        , shownFolder(f.path(shownPart + QStringLiteral(".d")))
        , shownName(shownPart + QStringLiteral(".txt"))
        , shownPath(shownFolder + u'/' + shownName)
    {
        QDir().mkpath(folder);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("needle\n") != 7)
            qWarning("cannot write %s", qPrintable(path));
    }
    QString folder;
    QString path;
    QString shownFolder;
    QString shownName;
    QString shownPath;
};

// The keys go to whatever has the focus, as typed.
void keys(const QKeySequence &sequence)
{
    for (int i = 0; i < sequence.count(); ++i)
        QTest::keyClick(QApplication::focusWidget(), sequence[i].key(), sequence[i].keyboardModifiers());
}

// Opens a menu of the menu bar and then its entries by their mnemonics, as typed.
void menuKeys(MainWindow &w, Qt::Key menuKey, const QString &entries)
{
    QTest::keyClick(QApplication::focusWidget(), menuKey, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    for (const QChar c : entries) {
        QWidget *menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        QTest::keyClick(menu, c.toLatin1());
    }
    Q_UNUSED(w);
}

} // namespace

Q_DECLARE_METATYPE(Refusal)

void TestMainWindowShownNames::refusedSaveAsKeepsTheNameEverywhere_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("name");
    QTest::newRow("no such folder") << Refusal::NoFolder << false << "g.txt";
    QTest::newRow("no such folder, another type") << Refusal::NoFolder << false << "g.cpp";
    QTest::newRow("read-only folder") << Refusal::ReadOnlyFolder << false << "g.txt";
    QTest::newRow("file size limit") << Refusal::SizeLimit << false << "g.txt";
    QTest::newRow("characters the encoding cannot hold, declined") << Refusal::Unencodable << false << "g.txt";
    QTest::newRow("named, no such folder, another type") << Refusal::NoFolder << true << "g.cpp";
    QTest::newRow("named, bytes read as U+FFFD, declined") << Refusal::Undecodable << true << "g.txt";
}

// Save As to a name that nothing was written under (the write refused, or a question about the text answered No):
// the document keeps its old name and type, and every place that shows the name shows the old one, while the
// refusal is shown and after; the recent list is as it was, and the next Ctrl+S asks for a name again (untitled)
// or saves under the old one.
void TestMainWindowShownNames::refusedSaveAsKeepsTheNameEverywhere()
{
    QFETCH(Refusal, refusal);
    QFETCH(bool, named);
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
    const QByteArray oldBytes = refusal == Refusal::Undecodable ? QByteArray("caf\xE9\n") : QByteArray("old\n");
    const QString old = named ? f.write(QStringLiteral("a.txt"), oldBytes) : QString();

    MainWindow &w = f.makeShown(named ? QStringList{old} : QStringList());
    prompter.window = &w;
    EditView *view = f.view(0);
    QTRY_VERIFY(view->hasFocus());
    prompter.takeTexts();
    if (refusal == Refusal::Unencodable)
        view->setCodecName("Shift_JIS");
    QTest::keyClicks(view, QString(refusal == Refusal::SizeLimit ? 20000 : 1, u'x'));
    // A letter Shift_JIS has no code for, typed as a key that carries it.
    if (refusal == Refusal::Unencodable)
        QTest::sendKeyEvent(QTest::Click, view, Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
    showOutline(w);
    QCOMPARE(headingOf(w), named ? QStringLiteral("a.txt") : QStringLiteral("Untitled-1"));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const QString type = view->typeName();
    const QStringList recent = FileLists::read(&f.store(), FileLists::recentKey);
    const QStringList before = shownNames(w);
    QVERIFY(before[0].endsWith(QStringLiteral(" *")));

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
    if (refusal == Refusal::Unencodable)
        QVERIFY2(texts[0].contains(QStringLiteral("cannot be written in Shift_JIS")), qPrintable(texts[0]));
    else if (refusal == Refusal::Undecodable)
        QVERIFY2(texts[0].contains(QStringLiteral("could not be read as UTF-8")), qPrintable(texts[0]));
    else
        QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file %1:\n").arg(path)), qPrintable(texts[0]));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(view->isModified());
    QCOMPARE(view->fullPath(), old);
    QCOMPARE(view->typeName(), type);
    QCOMPARE(prompter.atBoxes.size(), 1);
    QCOMPARE(prompter.atBoxes[0], before);
    QCOMPARE(shownNames(w), before);
    QCOMPARE(FileLists::read(&f.store(), FileLists::recentKey), recent);
    QCOMPARE(prompter.fileDialogs, 1);

    // Ctrl+S: an untitled document asks for a name again (cancelled here); a named one is saved under its name.
    if (refusal == Refusal::Undecodable)
        prompter.answer(Prompter::Save);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.fileDialogs, named ? 1 : 2);
    QCOMPARE(view->isModified(), !named);
    if (named)
        QVERIFY(Fixture::read(old) != oldBytes);
    QVERIFY(!QFileInfo::exists(path));
}

void TestMainWindowShownNames::addNameRows()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("shown");
    QTest::newRow("TAB") << "tab\there" << "tab\\there";
    QTest::newRow("LF") << "line\nbreak" << "line\\nbreak";
    QTest::newRow("CR LF") << "cr\r\nlf" << "cr\\r\\nlf";
    QTest::newRow("ESC") << QStringLiteral("esc\x1b") << "esc\\x1b";
    QTest::newRow("ampersand") << "Tom & Jerry" << "Tom & Jerry";
    // The window title's place for the modified mark.
    QTest::newRow("title placeholder") << "a[*]" << "a[*]";
}

// The tab (its text takes "&" as written), its tool tip, the window title, the status bar after a switch of tabs,
// the outline's heading and the recent entry's status tip show the name on one line; the stored name is kept.
void TestMainWindowShownNames::oddNameShowsOnOneLineInTheWindow()
{
    QFETCH(QString, part);
    QFETCH(QString, shown);
    ScriptedPrompter prompter;
    Fixture f;
    const OddFile odd(f, part, shown);
    const QString other = f.write(QStringLiteral("other.txt"), "other\n");
    MainWindow &w = f.makeShown({other, odd.path});
    EditView *view = w.currentEditView();
    QCOMPARE(view->fullPath(), odd.path);
    QTRY_VERIFY(view->hasFocus());
    keys(QKeySequence(QStringLiteral("Ctrl+Tab")));
    QTRY_VERIFY(f.view(0)->hasFocus());
    keys(QKeySequence(QStringLiteral("Ctrl+Tab")));
    QTRY_VERIFY(view->hasFocus());

    QCOMPARE(w.statusBar()->currentMessage(), odd.shownPath);
    QCOMPARE(w.tabWidget()->tabText(1), QString(odd.shownName).replace(u'&', QStringLiteral("&&")));
    QCOMPARE(w.tabWidget()->tabToolTip(1), odd.shownPath);
    // As the window system gets it.
    QCOMPARE(w.windowHandle()->title(), odd.shownName + QStringLiteral(" - TessolinEditor x64 ")
                                            + MainWindow::versionText() + QStringLiteral(" - ") + odd.shownPath);
    showOutline(w);
    QCOMPARE(headingOf(w), odd.shownName);
    QCOMPARE(w.recentFileActions().at(0)->data().toString(), odd.path);
    QCOMPARE(w.recentFileActions().at(0)->statusTip(), odd.shownPath);
    // Sorted tabs are named the same way.
    w.sortTabs();
    const int tab = w.tabWidget()->indexOf(view->parentWidget());
    QCOMPARE(w.tabWidget()->tabText(tab), QString(odd.shownName).replace(u'&', QStringLiteral("&&")));
    QCOMPARE(w.tabWidget()->tabToolTip(tab), odd.shownPath);
    QCOMPARE(view->fullPath(), odd.path);
    QCOMPARE(view->title(), part + QStringLiteral(".txt"));
    QCOMPARE(prompter.takeTexts(), QStringList());
}

// Boxes that name the file show the name on one line of their own text: the question before a new document,
// the one before unsaved changes go, and the one before a save writes over another program's change.
void TestMainWindowShownNames::oddNameShowsOnOneLineInBoxes()
{
    QFETCH(QString, part);
    QFETCH(QString, shown);
    ScriptedPrompter prompter;
    Fixture f;
    const OddFile odd(f, part, shown);
    MainWindow &w = f.makeShown({odd.path});
    EditView *view = w.currentEditView();
    QTRY_VERIFY(view->hasFocus());

    // A recent file that is gone, chosen from the keyboard: Alt+F, Recent Files (1), its entry (1).
    const QString gone = odd.folder + QStringLiteral("/gone ") + part;
    f.store().setValue(FileLists::recentKey, QStringList {gone});
    w.updateRecentFileMenu();
    prompter.answer(Prompter::No);
    menuKeys(w, Qt::Key_F, QStringLiteral("11"));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(prompter.takeTexts(), QStringList {QStringLiteral("'%1'\nis not exists.\nNew Document ?")
                                                    .arg(odd.shownFolder + QStringLiteral("/gone ") + shown)});

    // Changed on disk, then saved: the question names the file.
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(view, QStringLiteral("x"));
    {
        QFile file(odd.path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("changed elsewhere\n");
    }
    prompter.answer(Prompter::Cancel);
    keys(QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(prompter.takeTexts(),
             QStringList {QStringLiteral("%1\nhas been changed on disk since it was opened or saved.\n"
                                         "Do you want to overwrite it?")
                              .arg(odd.shownPath)});

    // Closing the modified tab asks, by the document's name.
    prompter.answer(Prompter::Cancel);
    keys(QKeySequence(QStringLiteral("Ctrl+W")));
    QCOMPARE(prompter.takeTexts(),
             QStringList {QStringLiteral("The '%1' has been modified.\nDo you want to save your changes ?")
                              .arg(odd.shownName)});
    QCOMPARE(w.tabWidget()->count(), 1);
    QCOMPARE(view->fullPath(), odd.path);
}

// Lists that name the file give it one line of one row, and act on the file itself: the mark list jumps to the
// mark, the favourites dialog removes the stored entry, and the grep dialog's folder box searches the folder.
void TestMainWindowShownNames::oddNameShowsOnOneLineInLists()
{
    QFETCH(QString, part);
    QFETCH(QString, shown);
    ScriptedPrompter prompter;
    Fixture f;
    const OddFile odd(f, part, shown);
    MainWindow &w = f.makeShown({odd.path});
    EditView *view = w.currentEditView();
    QTRY_VERIFY(view->hasFocus());

    // A mark at the end of the text, and the list of marks from the Search menu.
    keys(QKeySequence(QStringLiteral("Ctrl+End")));
    keys(QKeySequence(QStringLiteral("Ctrl+K, Ctrl+K")));
    keys(QKeySequence(QStringLiteral("Ctrl+Home")));
    QString markRow;
    answerDialog<MarkListDlg>([&](MarkListDlg &dlg) {
        QTreeWidget *tree = dlg.treeWidget();
        if (tree->topLevelItemCount() == 1) {
            markRow = tree->topLevelItem(0)->text(2);
            tree->setCurrentItem(tree->topLevelItem(0));
        }
        dlg.accept();
    });
    menuKeys(w, Qt::Key_K, QStringLiteral("ml"));
    QCOMPARE(markRow, odd.shownPath);
    QCOMPARE(w.currentEditView(), view);
    QCOMPARE(view->cursorPosition(), 7);

    // The favourite, added and removed again from the File menu's favourites.
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    menuKeys(w, Qt::Key_F, QStringLiteral("f@"));
    QCOMPARE(FileLists::read(&f.store(), FileLists::favoriteKey), QStringList {odd.path});
    QStringList favouriteRows;
    answerDialog<RemoveFFDlg>([&](RemoveFFDlg &dlg) {
        auto *list = dlg.findChild<QListWidget *>(QStringLiteral("listWidget"));
        for (int i = 0; i < list->count(); ++i)
            favouriteRows << list->item(i)->text();
        dlg.findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
        dlg.accept();
    });
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    menuKeys(w, Qt::Key_F, QStringLiteral("f-"));
    QCOMPARE(favouriteRows, QStringList {odd.shownPath});
    QCOMPARE(FileLists::read(&f.store(), FileLists::favoriteKey), QStringList());

    // Grep from the file's tab: the folder box shows its folder, and the search runs there.
    QString folderBox;
    DialogRunner::set([&](QDialog &d) -> int {
        if (auto *dlg = qobject_cast<GrepDlg *>(&d)) {
            auto *dir = dlg->findChild<QComboBox *>(QStringLiteral("dir"));
            folderBox = dir->currentText();
            dlg->findChild<QComboBox *>(QStringLiteral("findString"))->setEditText(QStringLiteral("needle"));
            dlg->findChild<QComboBox *>(QStringLiteral("extensions"))->setEditText(QStringLiteral("*.*"));
            dlg->findChild<QRadioButton *>(QStringLiteral("grepView"))->setChecked(true);
            return QDialog::Accepted;
        }
        if (auto *progress = qobject_cast<GreppingDlg *>(&d))
            return progress->exec();
        return int(QDialog::Rejected);
    });
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    keys(QKeySequence(QStringLiteral("Shift+F4")));
    DialogRunner::set(nullptr);
    QCOMPARE(folderBox, odd.shownFolder);
    EditView *grepTab = w.currentEditView();
    QVERIFY(grepTab != view);
    const QStringList lines = grepTab->allText().split(u'\n');
    QVERIFY2(lines.size() >= 4, qPrintable(lines.join(u'|')));
    QCOMPARE(lines[0], QStringLiteral("* grepping 'needle' at %1, *.* ...").arg(odd.shownFolder));
    QVERIFY2(lines.contains(QStringLiteral("\"%1\":").arg(odd.shownPath)), qPrintable(lines.join(u'|')));
    QVERIFY2(lines.contains(QStringLiteral("     1:needle")), qPrintable(lines.join(u'|')));
    QCOMPARE(prompter.takeTexts(), QStringList());
}

// In vi command mode, ":pwd" names the file's folder in the status bar, and ":P" prints the line under a heading
// that names the file on one line; a jump from the printed line opens the file itself.
void TestMainWindowShownNames::oddNameShowsOnOneLineInTheOutput()
{
    QFETCH(QString, part);
    QFETCH(QString, shown);
    ScriptedPrompter prompter;
    Fixture f;
    {
        GlobalSettings stored(&f.store());
        stored.setFlag(GlobalSettings::Flag::viCommand, true);
        stored.write();
    }
    const OddFile odd(f, part, shown);
    MainWindow &w = f.makeShown({odd.path});
    EditView *view = w.currentEditView();
    QTRY_VERIFY(view->hasFocus());
    const auto exLine = [&](const QString &line) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(":"));
        CommandLine *edit = w.cmdLineEdit();
        QTRY_VERIFY(edit && edit->hasFocus());
        QTest::keyClicks(edit, line);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(view->hasFocus());
    };
    exLine(QStringLiteral("pwd"));
    QCOMPARE(w.statusBar()->currentMessage(), odd.shownFolder);
    exLine(QStringLiteral("P"));
    OutputView *out = w.outputView();
    QCOMPARE(out->toPlainText(), QStringLiteral("\"%1\":\n 1: needle\n").arg(odd.shownPath));

    // With the file's tab closed, Return on the printed line opens it again.
    w.tabCloseRequested(w.tabWidget()->indexOf(view->parentWidget()));
    QCOMPARE(w.tabWidget()->count(), 0);
    out->setTextCursor(QTextCursor(out->document()->findBlockByNumber(1)));
    out->setFocus();
    QTest::keyClick(out, Qt::Key_Return);
    QVERIFY(w.currentEditView());
    QCOMPARE(w.currentEditView()->fullPath(), odd.path);
    QCOMPARE(prompter.takeTexts(), QStringList());
}

QTEST_MAIN(TestMainWindowShownNames)
#include "test_MainWindowShownNames.moc"
