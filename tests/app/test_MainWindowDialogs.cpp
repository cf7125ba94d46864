// The small dialogs on a real window (jump to a line, the mark list, tips, diff, about), the help pages and the
// menus rewritten when they open.
#include "AppTestUtil.h"
#include "GlobalSettings.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "DiffDlg.h"
#include "Document.h"
#include "JumpDlg.h"
#include "MarkListDlg.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"
#include "TipsDlg.h"
#include "TypeSettings.h"

using AppTest::Fixture;
using AppTest::act;
using AppTest::answerDialog;

namespace {
// Registered as the http handler of QDesktopServices, so help pages are recorded instead of opened
// in a browser. open must be a slot because the handler is called by name.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in the order the pages were asked for.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

// Each test makes its own Fixture. Dialogs are answered through answerDialog, whose handler gets
// the dialog that the next trigger opens.
class TestMainWindowDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void commandsAreEnabled()
    {
        Fixture f;
        // The help pages are offered only with a site to show them from.
        f.store().setValue(QStringLiteral("global/textmakerSite"), QStringLiteral("http://127.0.0.1:8/"));
        MainWindow &w = f.make();
        for (const char *name : {"action_JumpToLine", "action_MarksList", "action_OnePointTips", "action_Diff",
                                 "action_About", "action_RegExpHelp", "action_FAQ", "action_Tutorial",
                                 "action_ShortCutKey"})
            QVERIFY2(act(w, name)->isEnabled(), name);
        // Removed again so the site does not stay in the store.
        f.store().remove(QStringLiteral("global/textmakerSite"));
    }

    void jumpOffersEveryLine()
    {
        Fixture f;
        MainWindow &w = f.make({f.write(QStringLiteral("a.txt"), "one\ntwo\nthree\n")});
        EditView *view = f.view(0);
        view->textCursor()->setPosition(5);
        int maximum = 0;
        int start = 0;
        answerDialog<JumpDlg>([&](JumpDlg &dlg) {
            maximum = dlg.maximumLine();
            start = dlg.lineNumber();
            dlg.setLineNumber(3);
            dlg.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        });
        act(w, "action_JumpToLine")->trigger();
        // The empty line after the last break counts.
        QCOMPARE(maximum, 4);
        QCOMPARE(start, 2);
        QCOMPARE(view->cursorPosition(), 8);
        // Close does nothing.
        answerDialog<JumpDlg>([&](JumpDlg &dlg) {
            dlg.setLineNumber(1);
            dlg.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
        });
        act(w, "action_JumpToLine")->trigger();
        QCOMPARE(view->cursorPosition(), 8);

        w.on_action_New_triggered();
        JumpDlg empty(f.view(1));
        // An empty new view still offers one line.
        QCOMPARE(empty.maximumLine(), 1);
        JumpDlg noBreak(view);
        QCOMPARE(noBreak.windowTitle(), QStringLiteral("JumpDlg"));
    }

    // Marks in a titled and an untitled view: every mark is listed with its line, offset and path; each row
    // jumps to its own view, the untitled one too; deleting rows removes exactly their marks.
    void markListOverTwoViews()
    {
        // Made before the window, so it records any prompt the window raises. The empty texts list
        // below means the jumps asked nothing.
        ScriptedPrompter prompter;
        Fixture f;
        MainWindow &w = f.make({f.write(QStringLiteral("a.txt"), "alpha\nbeta\ngamma\n")});
        EditView *titled = f.view(0);
        titled->setMark(7, 'a');
        titled->setMark(12, 'b');
        w.on_action_New_triggered();
        EditView *untitled = f.view(1);
        untitled->insertTextAt(0, QStringLiteral("one\ntwo\n"));
        untitled->setMark(5, 'a');
        w.tabWidget()->setCurrentIndex(0);

        // Collects the marks of every open view, so it gives three, two of them from a tab that is
        // not current.
        const std::vector<Mark> marks = w.allMarks();
        QCOMPARE(int(marks.size()), 3);
        QStringList rows;
        answerDialog<MarkListDlg>([&](MarkListDlg &dlg) {
            QTreeWidget *tree = dlg.treeWidget();
            QCOMPARE(tree->headerItem()->text(0), QStringLiteral("line"));
            QCOMPARE(tree->headerItem()->text(2), QStringLiteral("filePath"));
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = tree->topLevelItem(i);
                rows << item->text(0) + QLatin1Char(' ') + item->text(1) + QLatin1Char(' ') + item->text(2);
            }
            // The third row is the untitled view's mark. Jumping to it must switch tabs and put
            // the cursor at 5.
            tree->setCurrentItem(tree->topLevelItem(2));
            dlg.findChild<QPushButton *>(QStringLiteral("jump"))->click();
        });
        act(w, "action_MarksList")->trigger();
        // The untitled view has no path, so its row ends after the offset, as "2 1 ".
        QCOMPARE(rows, (QStringList{"2 1 " + titled->fullPath(), "3 1 " + titled->fullPath(), "2 1 "}));
        QCOMPARE(w.currentEditView(), untitled);
        QCOMPARE(untitled->cursorPosition(), 5);
        QVERIFY(prompter.texts().isEmpty());

        // A double click jumps as well, here to the titled file.
        answerDialog<MarkListDlg>([](MarkListDlg &dlg) {
            QTreeWidgetItem *item = dlg.treeWidget()->topLevelItem(1);
            dlg.treeWidget()->setCurrentItem(item);
            emit dlg.treeWidget()->itemDoubleClicked(item, 0);
        });
        act(w, "action_MarksList")->trigger();
        QCOMPARE(w.currentEditView(), titled);
        QCOMPARE(titled->cursorPosition(), 12);

        // Two deletions in a row: the rows that stay still jump to their own marks.
        answerDialog<MarkListDlg>([](MarkListDlg &dlg) {
            QTreeWidget *tree = dlg.treeWidget();
            // Deleting row 0 removes the mark at 7. The rows then close up, so row 1 becomes the
            // untitled view's mark at 5. After both deletions, only the mark at 12 is left.
            tree->setCurrentItem(tree->topLevelItem(0));
            dlg.delMark();
            tree->setCurrentItem(tree->topLevelItem(1));
            dlg.delMark();
            QCOMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(int(dlg.marks().size()), 1);
            tree->setCurrentItem(tree->topLevelItem(0));
            dlg.accept();
        });
        // The cursor is moved away first, so reaching 12 proves that the accept jumped.
        titled->textCursor()->setPosition(0);
        act(w, "action_MarksList")->trigger();
        QCOMPARE(titled->cursorPosition(), 12);
        std::vector<Mark> left;
        titled->document()->getMarks(left);
        QCOMPARE(int(left.size()), 1);
        QCOMPARE(int(left.front().pos), 12);
        untitled->document()->getMarks(left);
        QVERIFY(left.empty());
        // No row chosen: Jump does nothing.
        MarkListDlg none(w.allMarks());
        none.treeWidget()->setCurrentItem(nullptr);
        none.accept();
        QCOMPARE(none.result(), int(QDialog::Rejected));
    }

    void tipsWindow()
    {
        Fixture f;
        MainWindow &w = f.make();
        act(w, "action_OnePointTips")->trigger();
        // The window keeps one tips dialog and shows it again, so the pointer stays the same
        // across triggers.
        TipsDlg *tips = w.tipsDlg();
        QVERIFY(tips && tips->isVisible());
        QCOMPARE(tips->windowTitle(), QStringLiteral("One Point Tips"));
        QVERIFY(tips->tips().size() > 10);
        QVERIFY(tips->textEdit()->toPlainText().contains(QStringLiteral("F8")));
        QVERIFY(tips->textEdit()->isReadOnly());
        QTest::keyClick(tips, Qt::Key_Escape);
        QVERIFY(!tips->isVisible());
        act(w, "action_OnePointTips")->trigger();
        QCOMPARE(w.tipsDlg(), tips);
        QVERIFY(tips->isVisible());
        // Shown again while open: it stays open.
        act(w, "action_OnePointTips")->trigger();
        QVERIFY(tips->isVisible());
        tips->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QVERIFY(!tips->isVisible());
    }

    void tipLinesAreCaseSensitive()
    {
        // Only lines that start with lowercase "<p>" or "<br>" in column 0 count. "<P>", "<BR>"
        // and the indented "<p>" are dropped. Lines are split at '\n' alone, so "\r" stays on the
        // first tip.
        QCOMPARE(TipsDlg::tipLines(QStringLiteral("<html>\n<p>one</p>\r\n<P>upper</P>\n <p>indented\n<br>two\n<BR>x")),
                 (QStringList{"<p>one</p>\r", "<br>two"}));
        // A tips file that cannot be read gives the "coming soon" text and no tips.
        TipsDlg missing(nullptr, QDir::temp().filePath(QStringLiteral("no-such-tips-file.html")));
        QCOMPARE(missing.textEdit()->toPlainText(), QStringLiteral("coming soon"));
        QVERIFY(missing.tips().isEmpty());
    }

    void diffNeedsTheFocusedView()
    {
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "a\n")});
        // The diff command needs a focused view, so focus is given before the trigger.
        f.view(0)->setFocus();
        bool seen = false;
        answerDialog<DiffDlg>([&](DiffDlg &dlg) {
            seen = dlg.windowTitle() == QStringLiteral("DiffDlg") && dlg.findChild<QLineEdit *>(QStringLiteral("opFilePath"));
            dlg.reject();
        });
        act(w, "action_Diff")->trigger();
        QVERIFY(seen);
    }

    void aboutNamesVersionAndToolkit()
    {
        Fixture f;
        MainWindow &w = f.make();
        // The site is cleared so the about text is the offline one.
        w.globalSettings()->setText(GlobalSettings::Text::makerSite, QString());
        QString title;
        QString text;
        answerDialog<QMessageBox>([&](QMessageBox &box) {
            title = box.windowTitle();
            text = box.text();
            box.close();
        });
        act(w, "action_About")->trigger();
        QCOMPARE(title, QStringLiteral("about TessolinEditor"));
        QVERIFY(text.contains(QStringLiteral(" version 0.6.058.Dev")));
        // qVersion gives the Qt version at run time, so the text names the library actually
        // loaded.
        QVERIFY(text.contains(QString::fromLatin1(qVersion())));
        // Offline: no link to the maker's site.
        QVERIFY(!text.contains(QStringLiteral("/tln/")));
        w.globalSettings()->setText(GlobalSettings::Text::makerSite, QStringLiteral("http://127.0.0.1:8/"));
        // With a site, the name becomes a link to the site with "tln/" appended.
        QVERIFY(w.aboutText().contains(QStringLiteral("<a href=\"http://127.0.0.1:8/tln/\">TessolinEditor</a>")));
        w.globalSettings()->setText(GlobalSettings::Text::makerSite, QString());
    }

    void helpPagesOnlyWithAMakerSite()
    {
        UrlCatcher catcher;
        // From here on, opening any http URL calls catcher.open.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        Fixture f;
        f.store().remove(QStringLiteral("global/textmakerSite"));
        MainWindow &w = f.make();
        const char *const names[] = {"action_RegExpHelp", "action_FAQ", "action_Tutorial", "action_ShortCutKey"};
        for (const char *name : names) {
            // Without a site, each help action is hidden, and triggering it opens nothing.
            QVERIFY2(!act(w, name)->isVisible(), name);
            act(w, name)->trigger();
        }
        QVERIFY(catcher.urls.isEmpty());

        w.globalSettings()->setText(GlobalSettings::Text::makerSite, QStringLiteral("http://127.0.0.1:8/"));
        // Visibility is rebuilt only when the menu opens, so setting the site alone would leave
        // the actions hidden.
        emit w.form().menu(QStringLiteral("menu_Other"))->aboutToShow();
        for (const char *name : names) {
            QVERIFY2(act(w, name)->isVisible(), name);
            act(w, name)->trigger();
        }
        QCOMPARE(catcher.urls.size(), 4);
        // Each page is the site, "tln/", the page name and a "from" query carrying the version
        // string.
        QCOMPARE(catcher.urls.at(0).toString(), QStringLiteral("http://127.0.0.1:8/tln/regexp.html?from=0.6.058.Dev"));
        QCOMPARE(catcher.urls.at(1).toString(), QStringLiteral("http://127.0.0.1:8/tln/FAQ.html?from=0.6.058.Dev"));
        QCOMPARE(catcher.urls.at(2).toString(), QStringLiteral("http://127.0.0.1:8/tln/tutorial.html?from=0.6.058.Dev"));
        QCOMPARE(catcher.urls.at(3).toString(), QStringLiteral("http://127.0.0.1:8/tln/shortcut.html?from=0.6.058.Dev"));
        w.globalSettings()->setText(GlobalSettings::Text::makerSite, QString());
        // Unset before catcher goes out of scope, so the handler does not outlive it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void shortTextMenuShowsTheTypesTexts()
    {
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.html"), "<p>text</p>\n")});
        EditView *view = f.view(0);
        view->setFocus();
        QMenu *menu = w.form().menu(QStringLiteral("menu_ShortText"));
        emit menu->aboutToShow();
        // With no selection, the html type offers single tags, and a slot with no text shows as
        // two quotes.
        QCOMPARE(act(w, "action_ShortText1")->text(), QStringLiteral("'<br>'"));
        QCOMPARE(act(w, "action_ShortText0")->text(), QStringLiteral("'<p>'"));
        QCOMPARE(act(w, "action_ShortText5")->text(), QStringLiteral("''"));
        view->textCursor()->setPosition(3);
        view->textCursor()->setPosition(7, true);
        emit menu->aboutToShow();
        // With "text" selected between 3 and 7, the texts become opening and closing pairs shown
        // with a comma between them.
        QCOMPARE(act(w, "action_ShortText1")->text(), QStringLiteral("'<b>,</b>'"));
        QCOMPARE(act(w, "action_ShortText0")->text(), QStringLiteral("'<a href=\"\">,</a>'"));
        // Opened from the keyboard, the menu bar has the focus; the texts are still the current view's.
        view->typeSettings()->setText(TypeSettings::Text::ShortTextSel1, QStringLiteral("x&y"));
        // A TAB would start the shortcut column: it is shown as an escape, like a line break.
        view->typeSettings()->setText(TypeSettings::Text::ShortTextSel0, QStringLiteral("\t<li>\n"));
        // Opening from the keyboard gives the menu bar the focus, but the texts still come from
        // the current view.
        w.menuBar()->setFocus();
        emit menu->aboutToShow();
        // The '&' is doubled so the menu shows it instead of taking it as a mnemonic.
        QCOMPARE(act(w, "action_ShortText1")->text(), QStringLiteral("'x&&y'"));
        QCOMPARE(act(w, "action_ShortText0")->text(), QStringLiteral("'\\t<li>\\n'"));
        // No editor view: nothing changes.
        w.tabCloseRequested(0);
        emit menu->aboutToShow();
        QCOMPARE(act(w, "action_ShortText1")->text(), QStringLiteral("'x&&y'"));
    }

    void inputMenuShowsTodaysDates()
    {
        // todayMenuTexts builds four entries with mnemonics &0 to &3: full year/month/day,
        // two-digit year/month/day, month/day, and day-abbreviated month-year. It is static, so
        // the format is checked on fixed days.
        QCOMPARE(MainWindow::todayMenuTexts(QDate(2026, 3, 5)),
                 (QStringList{"(&0)'2026/03/05'", "(&1)'26/03/05'", "(&2)'03/05'", "(&3)'05-Mar-2026'"}));
        QCOMPARE(MainWindow::todayMenuTexts(QDate(2025, 12, 31)).at(3), QStringLiteral("(&3)'31-Dec-2025'"));
        Fixture f;
        MainWindow &w = f.make();
        emit w.form().menu(QStringLiteral("menu_Input"))->aboutToShow();
        // The window uses today's date, so only the prefixes can be compared.
        QCOMPARE(act(w, "action_Today3")->text().left(5), QStringLiteral("(&3)'"));
        QVERIFY(act(w, "action_Today")->text().startsWith(QStringLiteral("(&0)'")));
    }

    // Closing a dialog gives the window the keyboard back, shortcuts and all, without a click into it.
    void shortcutsWorkAfterADialogCloses()
    {
        // As the user closes it: once it has the keyboard.
        const auto closeOnceActive = [](QDialog &dlg) {
            // Waits until the dialog has the keyboard before closing it, as a user would.
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            dlg.reject();
        };
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "")});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClicks(view, QStringLiteral("ab"));
        // The replace dialog (F4) and the jump dialog (Ctrl+G), each shown and closed for real.
        answerDialog<QDialog>(closeOnceActive);
        QTest::keyClick(view, Qt::Key_F4);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        // Ctrl+Z works only if the window got the keyboard back. The two typed letters undo as one
        // step, leaving the text empty.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->allText(), QString());
        answerDialog<QDialog>(closeOnceActive);
        QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        // Ctrl+R redoes the typing, giving "ab" back, after the second dialog closes.
        QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(view->allText(), QStringLiteral("ab"));
    }

private:
    // Holds the settings directory passed to setUpProcess for the whole run.
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMainWindowDialogs)
#include "test_MainWindowDialogs.moc"
