#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTreeView>
#include <QtTest>

#include <cstdio>

#include "Buffer.h"
#include "DialogRunner.h"
#include "GlobalSettings.h"
#include "GrepDlg.h"
#include "GrepEngine.h"
#include "GreppingDlg.h"
#include "OutputLine.h"
#include "OutputView.h"
#include "TextCursor.h"
#include "WidgetPrompter.h"

using AppTest::Fixture;

namespace {
// How a test fills the grep dialog in.
struct GrepForm
{
    QString pattern;
    QString dir;
    QString ext = QStringLiteral("*.*");
    bool toTab = true;
    bool ignoreCase = false;
    bool accept = true;
    bool subDir = true;
};

// Runs both dialogs of a grep: the grep dialog filled in from form, the progress dialog until the search ends
// (or whatever duringSearch does with it). Returns what the grep dialog showed at first.
struct Seen
{
    QString pattern;
    QString ext;
    int grepDialogs = 0;
    bool helpOffered = false;
};

Seen runGrep(MainWindow &w, const GrepForm &form, bool curWord = false,
             const std::function<int(GreppingDlg &)> &duringSearch = {})
{
    Seen seen;
    DialogRunner::set([&](QDialog &d) -> int {
        if (auto *dlg = qobject_cast<GrepDlg *>(&d)) {
            ++seen.grepDialogs;
            seen.pattern = dlg->findString();
            seen.ext = dlg->extensions();
            seen.helpOffered = dlg->findChild<QPushButton *>(QStringLiteral("regexpHelp"))->isEnabled();
            if (!form.pattern.isNull())
                dlg->findChild<QComboBox *>(QStringLiteral("findString"))->setEditText(form.pattern);
            dlg->findChild<QComboBox *>(QStringLiteral("dir"))->setEditText(form.dir);
            dlg->findChild<QComboBox *>(QStringLiteral("extensions"))->setEditText(form.ext);
            dlg->findChild<QRadioButton *>(form.toTab ? QStringLiteral("grepView") : QStringLiteral("outputBar"))
                ->setChecked(true);
            dlg->findChild<QCheckBox *>(QStringLiteral("ignoreCase"))->setChecked(form.ignoreCase);
            dlg->findChild<QCheckBox *>(QStringLiteral("grepSubDir"))->setChecked(form.subDir);
            return form.accept ? QDialog::Accepted : QDialog::Rejected;
        }
        if (auto *progress = qobject_cast<GreppingDlg *>(&d)) {
            if (duringSearch)
                return duringSearch(*progress);
            // The progress dialog closes itself when the search ends.
            return progress->exec();
        }
        return int(QDialog::Rejected);
    });
    w.grep(curWord);
    DialogRunner::set(nullptr);
    return seen;
}

// Where a shown dialog, or a button of it, leaves the screen's available area; empty when nowhere.
QStringList offScreen(QDialog &dlg, const QStringList &buttons)
{
    QStringList out;
    const QRect screen = dlg.screen()->availableGeometry();
    if (dlg.frameGeometry().width() > screen.width())
        out << QStringLiteral("%1 is %2 px wide on a screen of %3")
                   .arg(dlg.objectName())
                   .arg(dlg.frameGeometry().width())
                   .arg(screen.width());
    for (const QString &name : buttons) {
        auto *button = dlg.findChild<QPushButton *>(name);
        const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!screen.contains(r))
            out << QStringLiteral("%1 of %2 at x %3").arg(name, dlg.objectName()).arg(r.x());
    }
    return out;
}

QPoint pointOfLine(EditView *view, int line)
{
    return QPoint(view->lineNumberAreaWidth() + 20, view->viewLineToY(view->docLineToViewLine(line)) + 3);
}

// Files named by their bytes, which need not be UTF-8; removed with the object, since a temporary folder cannot
// remove a name that it cannot hold.
struct RawFiles
{
    QList<QByteArray> paths;
    ~RawFiles()
    {
        for (const QByteArray &p : paths)
            std::remove(p.constData());
    }
    bool write(const QByteArray &path, const QByteArray &bytes);
};

bool RawFiles::write(const QByteArray &path, const QByteArray &bytes)
{
    paths << path;
    FILE *file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    return std::fclose(file) == 0 && ok;
}

// The lines of the output pane, as the user sees them.
QStringList paneLines(MainWindow &w)
{
    return w.outputView()->toPlainText().split(QLatin1Char('\n'));
}

// Clicks and double-clicks a line of the output pane, as the user opens a hit there.
void doubleClickPaneLine(MainWindow &w, int line)
{
    OutputView *pane = w.outputView();
    QTextCursor cursor(pane->document()->findBlockByNumber(line));
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
    const QPoint at = pane->cursorRect(cursor).center() + QPoint(8, 0);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, at);
}

// Double-clicks a line of a grep tab.
void doubleClickTabLine(MainWindow &w, EditView *view, int line)
{
    w.tabWidget()->setCurrentIndex(w.tabWidget()->indexOf(view->parentWidget()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOfLine(view, line));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pointOfLine(view, line));
}
} // namespace

class TestMainWindowGrep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }
    void cleanup() { DialogRunner::set(nullptr); }

    // The results stream into a tab of their own, and a double click on a hit opens its file at that line.
    void grepTabAndDoubleClick()
    {
        Fixture f;
        const QString a = f.write(QStringLiteral("src/a.cpp"), "int x;\nint foo;\n\nfoo(foo);\n");
        f.write(QStringLiteral("src/sub/b.txt"), "no\n");
        MainWindow &w = f.makeShown();
        const QString dir = QFileInfo(a).absolutePath();
        runGrep(w, {QStringLiteral("foo"), dir});
        QCOMPARE(f.tabTexts(), (QStringList {QStringLiteral("Untitled-1"), QStringLiteral("Grep1")}));
        EditView *view = f.view(1);
        QVERIFY(view->m_grepView);
        const QString expected = QStringLiteral("* grepping 'foo' at %1, *.* ...\n").arg(dir)
            + OutputLine::heading(a) + OutputLine::hitPrefix(2) + QStringLiteral("int foo;\n")
            + OutputLine::hitPrefix(4) + QStringLiteral("foo(foo);\n")
            + QStringLiteral("\n* grep finished, 2 line(s) matched.\n");
        QCOMPARE(view->allText(), expected);
        QVERIFY(!view->isModified());
        for (int line = 0; line < view->lineCount(); ++line)
            QCOMPARE(view->lineFlags(line), 0u);
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(w.globalSettings()->flag(GlobalSettings::Flag::outputView), true);
        // The pattern heads the find history, as a search from the find box would.
        QCOMPARE(f.store().value(QStringLiteral("findStringList")).toStringList().value(0), QStringLiteral("foo"));

        // "   4:foo(foo);" is line 4 of the text.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOfLine(view, 4));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pointOfLine(view, 4));
        QCOMPARE(w.currentEditView()->fullPath(), a);
        QCOMPARE(w.currentEditView()->cursorLine(), 3);

        // A second grep gets a tab of its own.
        runGrep(w, {QStringLiteral("int"), dir});
        QCOMPARE(f.tabTexts().last(), QStringLiteral("Grep2"));
    }

    void grepToTheOutputPane()
    {
        Fixture f;
        const QString a = f.write(QStringLiteral("d/a.txt"), "Foo\n");
        MainWindow &w = f.makeShown();
        runGrep(w, {QStringLiteral("foo"), QFileInfo(a).absolutePath(), QStringLiteral("*.txt"), false, true});
        QCOMPARE(w.outputView()->toPlainText(),
                 QStringLiteral("* grepping 'foo' at %1, *.txt ...\n").arg(QFileInfo(a).absolutePath())
                     + OutputLine::heading(a) + OutputLine::hitPrefix(1) + QStringLiteral("Foo\n")
                     + QStringLiteral("\n* grep finished, 1 line(s) matched.\n"));
        QCOMPARE(f.tabTexts().size(), 1);
        QTRY_VERIFY(w.outputView()->hasFocus());
    }

    // The folder is made absolute when the grep starts and goes to the head of the history, once.
    // A report on a text (a replace-all's count and time) goes when a grep starts, whether its hits go to a tab or
    // to the output pane: left standing, it reads as the grep's result.
    void grepEndsTheReportOnAText_data()
    {
        QTest::addColumn<bool>("toTab");
        QTest::newRow("grep tab") << true;
        QTest::newRow("output pane") << false;
    }

    void grepEndsTheReportOnAText()
    {
        QFETCH(bool, toTab);
        Fixture f;
        const QString a = f.write(QStringLiteral("src/a.txt"), "foo\n");
        MainWindow &w = f.makeShown({a});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        const QString report = QStringLiteral("1 replaced, 0.001 seconds elapsed.");
        w.showMessageOnText(view->document(), report);
        QCOMPARE(w.statusBar()->currentMessage(), report);
        runGrep(w, {QStringLiteral("foo"), QFileInfo(a).absolutePath(), QStringLiteral("*.*"), toTab});
        QVERIFY(w.statusBar()->currentMessage() != report);
    }

    void folderMadeAbsoluteAndRemembered()
    {
        Fixture f;
        const QString a = f.write(QStringLiteral("r/x.txt"), "foo\n");
        const QString dir = QFileInfo(a).absolutePath();
        MainWindow &w = f.makeShown();
        // Tabs of files removed by earlier tests may have left the current folder gone.
        const QString cwd = QDir::tempPath();
        QVERIFY(QDir::setCurrent(dir));
        runGrep(w, {QStringLiteral("foo"), QStringLiteral("./")});
        QVERIFY(QDir::setCurrent(cwd));
        QVERIFY(f.view(1)->allText().startsWith(QStringLiteral("* grepping 'foo' at %1, ").arg(dir)));
        GrepForm root {QStringLiteral("foo"), QStringLiteral("/"), QStringLiteral("*.none")};
        root.subDir = false;
        runGrep(w, root);
        QVERIFY(f.view(2)->allText().startsWith(QStringLiteral("* grepping 'foo' at /, ")));
        runGrep(w, {QStringLiteral("foo"), dir});
        w.close();
        QCOMPARE(f.store().value(QStringLiteral("grepDirHist")).toStringList(), (QStringList {dir, QStringLiteral("/")}));
    }

    void dialogStartsFromTheView()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.py"), "alpha beta_gamma delta\n");
        MainWindow &w = f.makeShown({path});
        EditView *view = w.currentEditView();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->textCursor()->setPosition(9);
        GrepForm cancel;
        cancel.accept = false;
        Seen seen = runGrep(w, cancel, true);
        QCOMPARE(seen.pattern, QStringLiteral("beta_gamma"));
        QCOMPARE(seen.ext, QStringLiteral("*.py"));
        QCOMPARE(view->cursorPosition(), 9);
        QVERIFY(!view->hasSelection());
        view->textCursor()->setPosition(0);
        view->textCursor()->setPosition(5, true);
        seen = runGrep(w, cancel, false);
        QCOMPARE(seen.pattern, QStringLiteral("alpha"));
        // Cancelled: nothing ran.
        QCOMPARE(f.tabTexts().size(), 1);
        // Help on expressions comes from the maker's site, when one is set.
        QVERIFY(!seen.helpOffered);
        w.globalSettings()->setText(GlobalSettings::Text::makerSite, QStringLiteral("http://127.0.0.1:9"));
        QVERIFY(runGrep(w, cancel, false).helpOffered);
        QVERIFY(!w.isGrepRunning());
    }

    // What the user types into the dialog's boxes is what is searched, though each box's list holds a longer entry
    // that starts with it; the text stays when the box is left by Enter, or by Tab and a click on Grep.
    void boxesSearchWhatIsTyped_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter in the last box") << true;
        QTest::newRow("Tab out, Grep clicked") << false;
    }
    void boxesSearchWhatIsTyped()
    {
        QFETCH(bool, byEnter);
        Fixture f;
        const QString dir = QFileInfo(f.write(QStringLiteral("src/a.c"), "needle\n")).absolutePath();
        f.write(QStringLiteral("src/b.cs"), "needle\n");
        f.write(QStringLiteral("src-more/c.c"), "needle\n");
        f.store().setValue(QStringLiteral("findStringList"), QStringList {QStringLiteral("needles")});
        f.store().setValue(QStringLiteral("grepDirHist"), QStringList {dir + QStringLiteral("-more")});
        MainWindow &w = f.makeShown();
        w.globalSettings()->setFlag(GlobalSettings::Flag::outputView, true);
        QStringList typed;
        DialogRunner::set([&](QDialog &d) -> int {
            auto *dlg = qobject_cast<GrepDlg *>(&d);
            if (!dlg)
                return d.exec();
            dlg->show();
            if (!QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }))
                return int(QDialog::Rejected);
            const QList<QPair<const char *, QString>> boxes {
                {"findString", QStringLiteral("needle")}, {"dir", dir}, {"extensions", QStringLiteral("*.c")}};
            for (const auto &[name, text] : boxes) {
                QLineEdit *edit = dlg->findChild<QComboBox *>(QLatin1String(name))->lineEdit();
                edit->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), text);
                typed << edit->text();
            }
            if (byEnter) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
            }
            return dlg->isVisible() ? int(QDialog::Rejected) : dlg->result();
        });
        w.grep(false);
        DialogRunner::set(nullptr);
        QCOMPARE(typed, (QStringList {QStringLiteral("needle"), dir, QStringLiteral("*.c")}));
        QCOMPARE(f.tabTexts().last(), QStringLiteral("Grep1"));
        const QString result = f.view(f.tabTexts().size() - 1)->allText();
        QVERIFY2(result.startsWith(QStringLiteral("* grepping 'needle' at %1, *.c ...\n").arg(dir)), qPrintable(result));
        QVERIFY2(result.endsWith(QStringLiteral("\n* grep finished, 1 line(s) matched.\n")), qPrintable(result));
    }

    void extensionItems()
    {
        const QStringList items = GrepDlg::extensionItems();
        QCOMPARE(items.size(), 15);
        QCOMPARE(items[8], QStringLiteral("*.html;*.htm;*.php;*.phtml"));
        QCOMPARE(items[11], QStringLiteral("*.fs;*.fsi;*.fsx;*.fsscript;*.ml;*.mli"));
        // Every pattern but the first names an extension: "*ml" would also take .html and .xml.
        for (const QString &item : items.mid(1)) {
            for (const QString &p : item.split(QLatin1Char(';')))
                QVERIFY2(p.startsWith(QLatin1String("*.")), qPrintable(p));
        }
        QVERIFY(!GrepEngine::wildcardMatch(items[11].split(QLatin1Char(';'))[4], QStringLiteral("index.html")));

        GlobalSettings settings;
        GrepDlg dlg(&settings, nullptr);
        dlg.setExtensionsByType(QStringLiteral("PHP"));
        QCOMPARE(dlg.extensions(), items[8]);
        dlg.setExtensionsByType(QStringLiteral("F#"));
        QCOMPARE(dlg.extensions(), items[11]);
        dlg.setExtensionsByType(QStringLiteral("NoSuchType"));
        QCOMPARE(dlg.extensions(), items[11]);
        dlg.setExtensionsByType(QStringLiteral("MARKDN"));
        QCOMPARE(dlg.extensions(), items[0]);
        // A double click in the folder tree takes that folder.
        auto *tree = dlg.findChild<QTreeView *>(QStringLiteral("treeView"));
        const QModelIndex root = tree->model()->index(0, 0);
        dlg.dirViewDoubleClicked(root);
        QCOMPARE(dlg.dir(), static_cast<QFileSystemModel *>(tree->model())->filePath(root));
    }

    // While a grep runs, another does not start; closing its tab meanwhile drops the rest of its output.
    void runningGrepAndClosedTab()
    {
        Fixture f;
        QByteArray big;
        for (int i = 0; i < 20000; ++i)
            big += "needle\n";
        for (int k = 0; k < 10; ++k)
            f.write(QStringLiteral("t/f%1.txt").arg(k), big);
        const QString dir = QFileInfo(f.path(QStringLiteral("t/f0.txt"))).absolutePath();
        MainWindow &w = f.makeShown();
        int tabsDuring = 0;
        bool dialogDuring = true;
        runGrep(w, {QStringLiteral("needle"), dir}, false, [&](GreppingDlg &progress) {
            // The grep dialog, with its folder model, is gone while the results come.
            dialogDuring = w.findChild<GrepDlg *>() != nullptr;
            // Grep again: the dialog would start a second search in a tab of its own; nothing opens.
            w.grep(false);
            tabsDuring = w.tabWidget()->count();
            w.tabCloseRequested(1);
            return progress.exec();
        });
        QCOMPARE(tabsDuring, 2);
        QVERIFY(!dialogDuring);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isGrepRunning(), 20000);
        QCOMPARE(f.tabTexts(), QStringList {QStringLiteral("Untitled-1")});
        QVERIFY(!w.outputView()->toPlainText().contains(QStringLiteral("grep finished")));
        QVERIFY(!f.view(0)->allText().contains(QStringLiteral("needle")));
    }

    // Terminate: the search stops and says so once; closing the window while a search runs waits for it.
    void terminateAndCloseWhileRunning()
    {
        Fixture f;
        QByteArray big;
        for (int i = 0; i < 100000; ++i)
            big += "needle\n";
        for (int k = 0; k < 20; ++k)
            f.write(QStringLiteral("t/f%1.txt").arg(k), big);
        const QString dir = QFileInfo(f.path(QStringLiteral("t/f0.txt"))).absolutePath();
        MainWindow &w = f.makeShown();
        runGrep(w, {QStringLiteral("needle"), dir}, false, [](GreppingDlg &) { return int(QDialog::Rejected); });
        QTRY_VERIFY_WITH_TIMEOUT(!w.isGrepRunning(), 20000);
        const QString text = f.view(1)->allText();
        QVERIFY(text.count(QStringLiteral("* grep terminated.")) <= 1);
        QVERIFY(text.endsWith(QStringLiteral(" line(s) matched.\n")));

        runGrep(w, {QStringLiteral("needle"), dir}, false, [](GreppingDlg &) { return int(QDialog::Rejected); });
        f.destroy();
    }

    // A long folder name, in the folder box and its history kept from an earlier run, and in the progress
    // dialog, leaves both dialogs on the screen with their buttons; the full path stays where it is needed.
    void dialogsStayOnTheScreenWithLongFolders()
    {
        Fixture f;
        QString dir = QFileInfo(f.write(QStringLiteral("g/a.txt"), "needle\n")).absolutePath();
        dir += QLatin1Char('/') + QString(230 - dir.size() - 1, QLatin1Char('d'));
        QCOMPARE(dir.size(), 230);
        QVERIFY(QDir().mkpath(dir));
        QFile b(dir + QStringLiteral("/b.txt"));
        QVERIFY(b.open(QIODevice::WriteOnly) && b.write("needle\n") == 7);
        b.close();
        const QString older = QStringLiteral("/") + QString(400, QLatin1Char('h'));
        f.store().setValue(QStringLiteral("grepDirHist"), QStringList {older});
        MainWindow &w = f.makeShown();

        QStringList problems;
        QString progressTip;
        QString progressText;
        DialogRunner::set([&](QDialog &d) -> int {
            // Laid out when shown; the progress dialog may be closed by the end of the search at the first turn
            // of the event loop.
            d.show();
            if (auto *dlg = qobject_cast<GrepDlg *>(&d)) {
                if (!QTest::qWaitForWindowExposed(&d))
                    problems << QStringLiteral("not shown");
                problems << offScreen(d, {QStringLiteral("pushButton"), QStringLiteral("close")});
                dlg->findChild<QComboBox *>(QStringLiteral("findString"))->setEditText(QStringLiteral("needle"));
                dlg->findChild<QComboBox *>(QStringLiteral("dir"))->setEditText(dir);
                dlg->findChild<QRadioButton *>(QStringLiteral("outputBar"))->setChecked(true);
                // The whole folder in the box and its tool tip, however it is shown.
                if (dlg->dir() != dir || dlg->findChild<QComboBox *>(QStringLiteral("dir"))->toolTip() != dir)
                    problems << QStringLiteral("the folder box lost the path");
                return QDialog::Accepted;
            }
            auto *progress = qobject_cast<GreppingDlg *>(&d);
            progress->setGreppingDir(dir);
            problems << offScreen(d, {QStringLiteral("terminate")});
            auto *label = d.findChild<QLabel *>(QStringLiteral("dir"));
            progressTip = label->toolTip();
            progressText = label->text();
            return d.isVisible() ? d.exec() : d.result();
        });
        w.grep(false);
        DialogRunner::set(nullptr);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(progressTip, dir);
        // Shown elided in the middle: both ends stay.
        QVERIFY2(progressText.contains(QChar(0x2026)) && progressText.startsWith(dir.left(5))
                     && progressText.endsWith(dir.right(5)),
                 qPrintable(progressText));
        QVERIFY2(w.outputView()->toPlainText().contains(dir + QStringLiteral("/b.txt")), qPrintable(w.outputView()->toPlainText()));

        // The next time, both folders are in the history.
        GrepDlg *seen = nullptr;
        DialogRunner::set([&](QDialog &d) -> int {
            d.show();
            if (!QTest::qWaitForWindowExposed(&d))
                problems << QStringLiteral("not shown");
            problems << offScreen(d, {QStringLiteral("pushButton"), QStringLiteral("close")});
            seen = qobject_cast<GrepDlg *>(&d);
            auto *box = d.findChild<QComboBox *>(QStringLiteral("dir"));
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i) + QLatin1Char('|') + box->itemData(i, Qt::ToolTipRole).toString();
            if (!items.contains(older + QLatin1Char('|') + older) || !items.contains(dir + QLatin1Char('|') + dir))
                problems << items;
            return QDialog::Rejected;
        });
        w.grep(false);
        DialogRunner::set(nullptr);
        QVERIFY(seen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // Files whose names hold a line break or bytes that are not UTF-8 are listed under escaped names; a double
    // click on a hit opens the real file at its line, also where another file's name reads the same as the
    // escaped one. A name that the editor cannot hold as a path is said so, not offered as a new document.
    void oddNamesOpenFromTheOutput_data()
    {
        QTest::addColumn<bool>("toTab");
        QTest::newRow("grep tab") << true;
        QTest::newRow("output pane") << false;
    }
    void oddNamesOpenFromTheOutput()
    {
        QFETCH(bool, toTab);
        ScriptedPrompter prompter;
        QTemporaryDir files;
        RawFiles raw;
        const QByteArray base = QFile::encodeName(files.path());
        // Sorted by name: the line break comes before the backslash.
        QVERIFY(raw.write(base + "/new\nline.txt", "one\nneedle broken\n"));
        QVERIFY(raw.write(base + "/new\\nline.txt", "two\nthree\nneedle backslash\n"));
        QVERIFY(raw.write(base + "/bad\xffname.txt", "needle bad\n"));
        const QString broken = files.path() + QStringLiteral("/new\nline.txt");
        const QString backslash = files.path() + QStringLiteral("/new\\nline.txt");
        const QString shownBroken = QStringLiteral("\"%1\":").arg(backslash);
        const QString shownBad = QStringLiteral("\"%1/bad\\xffname.txt\":").arg(files.path());

        Fixture f;
        MainWindow &w = f.makeShown();
        runGrep(w, {QStringLiteral("needle"), files.path(), QStringLiteral("*.*"), toTab});
        EditView *tab = toTab ? f.view(1) : nullptr;
        QStringList lines;
        if (tab) {
            for (int l = 0; l < tab->lineCount(); ++l)
                lines << tab->lineText(l).remove(QLatin1Char('\n'));
        } else {
            lines = paneLines(w);
        }
        // Both files read as one name in the output.
        QCOMPARE(lines.count(shownBroken), 2);
        const int firstHit = int(lines.indexOf(shownBroken)) + 1;
        const int secondHit = int(lines.indexOf(shownBroken, firstHit)) + 1;
        const int badHit = int(lines.indexOf(shownBad)) + 1;
        QVERIFY2(badHit > 0, qPrintable(lines.join(QLatin1Char('|'))));
        auto open = [&](int line) {
            if (tab)
                doubleClickTabLine(w, tab, line);
            else
                doubleClickPaneLine(w, line);
        };

        open(firstHit);
        QCOMPARE(w.currentEditView()->fullPath(), broken);
        QCOMPARE(w.currentEditView()->cursorLine(), 1);
        open(secondHit);
        QCOMPARE(w.currentEditView()->fullPath(), backslash);
        QCOMPARE(w.currentEditView()->cursorLine(), 2);
        QCOMPARE(prompter.takeTexts(), QStringList());

        const int tabs = w.tabWidget()->count();
        open(badHit);
        QCOMPARE(w.tabWidget()->count(), tabs);
        const QStringList said = prompter.takeTexts();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(shownBad.mid(1, shownBad.size() - 3)) && said[0].contains(QLatin1String("UTF-8")),
                 qPrintable(said[0]));
    }

    // The output pane keeps only its newest lines; the files of the hits that stay still open, whatever went
    // before them.
    void oddNamesOpenAfterThePaneDropsOldLines()
    {
        ScriptedPrompter prompter;
        QTemporaryDir files;
        RawFiles raw;
        const QByteArray base = QFile::encodeName(files.path());
        for (int k = 0; k < 30; ++k)
            QVERIFY(raw.write(base + "/f\n" + QByteArray::number(100 + k) + ".txt", "needle\nx\nneedle\nneedle\n"));
        Fixture f;
        MainWindow &w = f.makeShown();
        w.outputView()->setTailLimits(4000, 40);
        runGrep(w, {QStringLiteral("needle"), files.path(), QStringLiteral("*.*"), false});
        const QStringList lines = paneLines(w);
        QVERIFY2(lines.size() < 60 && lines[0].contains(QLatin1String("dropped")),
                 qPrintable(lines.join(QLatin1Char('|'))));
        const int last = int(lines.lastIndexOf(QStringLiteral("\"%1/f\\n129.txt\":").arg(files.path())));
        QVERIFY(last > 0);
        doubleClickPaneLine(w, last + 3);
        QCOMPARE(w.currentEditView()->fullPath(), files.path() + QStringLiteral("/f\n129.txt"));
        QCOMPARE(w.currentEditView()->cursorLine(), 3);
        QCOMPARE(prompter.takeTexts(), QStringList());
    }

    // Lines typed above a heading in a grep tab, or taken away, leave each hit with its file.
    void grepTabKeepsFilesThroughEdits()
    {
        ScriptedPrompter prompter;
        QTemporaryDir files;
        RawFiles raw;
        QVERIFY(raw.write(QFile::encodeName(files.path()) + "/a\nb.txt", "x\nneedle\n"));
        Fixture f;
        MainWindow &w = f.makeShown();
        runGrep(w, {QStringLiteral("needle"), files.path()});
        EditView *tab = f.view(1);
        const QString heading = QStringLiteral("\"%1/a\\nb.txt\":\n").arg(files.path());
        auto hitLine = [&] {
            for (int l = 0; l < tab->lineCount(); ++l) {
                if (tab->lineText(l) == heading)
                    return l + 1;
            }
            return -1;
        };
        const int before = hitLine();
        QVERIFY(before > 0);
        QTRY_VERIFY(tab->hasFocus());
        QTest::keyClick(tab, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(tab, QStringLiteral("one"));
        QTest::keyClick(tab, Qt::Key_Return);
        QTest::keyClicks(tab, QStringLiteral("two"));
        QTest::keyClick(tab, Qt::Key_Return);
        QCOMPARE(hitLine(), before + 2);
        doubleClickTabLine(w, tab, before + 2);
        QCOMPARE(w.currentEditView()->fullPath(), files.path() + QStringLiteral("/a\nb.txt"));
        QCOMPARE(w.currentEditView()->cursorLine(), 1);

        w.tabWidget()->setCurrentIndex(1);
        tab->setFocus();
        QTRY_VERIFY(tab->hasFocus());
        QTest::keyClick(tab, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(tab, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(tab, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(tab, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(tab, Qt::Key_Delete);
        QCOMPARE(hitLine(), before - 1);
        w.tabCloseRequested(2);
        doubleClickTabLine(w, tab, before - 1);
        QCOMPARE(w.currentEditView()->fullPath(), files.path() + QStringLiteral("/a\nb.txt"));
        QCOMPARE(prompter.takeTexts(), QStringList());
    }

    // Return on a hit in the output pane that opens nothing, with the real box closed by a key: the keyboard is
    // the current view's again, so the next letter goes into its text and the grep output stays as it was.
    void keyboardAfterTheBoxOfAHit_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("removed"); // the file goes before the hit is opened
        QTest::addColumn<QString>("said");
        QTest::newRow("name not UTF-8") << QByteArray("bad\xffname.txt") << false << QStringLiteral("UTF-8");
        QTest::newRow("file gone") << QByteArray("gone.txt") << true << QStringLiteral("is not exists");
    }
    void keyboardAfterTheBoxOfAHit()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, removed);
        QFETCH(QString, said);
        WidgetPrompter boxes;
        Prompter::set(&boxes);
        const auto restore = qScopeGuard([] { Prompter::set(nullptr); });
        QTemporaryDir files;
        RawFiles raw;
        const QByteArray path = QFile::encodeName(files.path()) + '/' + name;
        QVERIFY(raw.write(path, "needle\n"));
        Fixture f;
        const QString a = f.write(QStringLiteral("a.txt"), "text\n");
        MainWindow &w = f.makeShown({a});
        EditView *view = f.view(0);
        runGrep(w, {QStringLiteral("needle"), files.path(), QStringLiteral("*.*"), false});
        if (removed)
            QVERIFY(QFile::remove(QFile::decodeName(path)));
        OutputView *pane = w.outputView();
        QTRY_COMPARE(QApplication::focusWidget(), pane);
        const QString output = pane->toPlainText();
        const int hit = int(paneLines(w).indexOf(QStringLiteral("     1:needle")));
        QVERIFY2(hit > 0, qPrintable(output));
        // To the hit by keys, from the end of the output.
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        while (pane->textCursor().blockNumber() > hit)
            QTest::keyClick(pane, Qt::Key_Up);

        QStringList texts;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &closer, [&texts] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        closer.start(20);
        QTest::keyClick(pane, Qt::Key_Return);
        closer.stop();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(said), qPrintable(texts[0]));
        QCOMPARE(w.tabWidget()->count(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
        QCOMPARE(pane->toPlainText(), output);
        QCOMPARE(view->allText(), QStringLiteral("ztext\n"));
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMainWindowGrep)
#include "test_MainWindowGrep.moc"
