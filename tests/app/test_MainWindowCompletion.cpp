#include "AppTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCoreApplication>
#include <QStatusBar>
#include <QtTest>

#include <QListWidget>

#include "AutoCompletionDlg.h"
#include "Document.h"
#include "GlobalSettings.h"
#include "PostedKeys.h"
#include "TextCursor.h"
#include "ViEngine.h"

using AppTest::Fixture;

namespace {
// Typed into the view one key at a time: "\r" is Return, "\x1b" Esc.
void typeKeys(QWidget *view, const QString &keys)
{
    for (const QChar c : keys) {
        if (c == QLatin1Char('\r'))
            QTest::keyClick(view, Qt::Key_Return);
        else if (c == QChar(0x1b))
            QTest::keyClick(view, Qt::Key_Escape);
        else
            QTest::keyClicks(view, QString(c));
    }
}

// The file in a shown window, its view with the keyboard and the cursor at the end of the text; null when the view
// does not get the keyboard.
EditView *atEndOfShownFile(Fixture &f, const QString &name, const QByteArray &text)
{
    f.makeShown({f.write(name, text)});
    EditView *view = f.view(0);
    if (!QTest::qWaitFor([view] { return view->hasFocus(); }))
        return nullptr;
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    return view;
}
} // namespace

// The completion and zen-coding commands of the window.
class TestMainWindowCompletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void commandsAreEnabled()
    {
        Fixture f;
        MainWindow &w = f.make();
        for (const char *name : {"action_ZenCoding", "action_DynCompletion", "action_KeywordCompletion",
                                 "action_EditZenCoding"})
            QVERIFY2(w.form().action(QString::fromLatin1(name))->isEnabled(), name);
        QCOMPARE(w.form().action(QStringLiteral("action_ZenCoding"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    }

    // The word popup keeps the typed letters, not the window's commands: a shortcut pressed while it is up runs its
    // command on the text without a popup over it, and Alt with a letter opens its menu instead of typing the letter.
    void popupGivesWayToShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Ctrl+Z undoes the letters") << int(Qt::Key_Z) << int(Qt::ControlModifier)
                                                   << QStringLiteral("int value;\n") << QString();
        QTest::newRow("Alt+E opens the Edit menu") << int(Qt::Key_E) << int(Qt::AltModifier)
                                                   << QStringLiteral("int value;\nva") << QStringLiteral("menu_Edit");
    }

    void popupGivesWayToShortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, menu);
        Fixture f;
        EditView *view = atEndOfShownFile(f, QStringLiteral("a.cpp"), "int value;\n");
        QVERIFY(view);
        MainWindow &w = f.window();
        QTest::keyClicks(view, QStringLiteral("va"));
        QTRY_VERIFY(view->autoCmplDlg());
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(view->allText(), text);
        QVERIFY(!view->autoCmplDlg());
        if (!menu.isEmpty()) {
            QMenu *shown = w.form().menu(menu);
            QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(shown));
            QTest::keyClick(shown, Qt::Key_Escape);
        }
    }

    // A run of typing undoes as one step, whether the word list came and went on the way, decided itself on the
    // last letter typed, or added the rest of the word that was chosen.
    void typingUndoesAsOneStep_data()
    {
        QTest::addColumn<bool>("vi");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("typed");
        const QString entry = QStringLiteral("entry = 1\n");
        const QString end = QStringLiteral("entry = 1 # end\n");
        QTest::newRow("the list decides on the last letter") << false << entry << QStringLiteral("entry")
                                                              << QStringLiteral("entry = 1\nentry");
        QTest::newRow("the list goes for want of rows") << false << entry << QStringLiteral("entries")
                                                         << QStringLiteral("entry = 1\nentries");
        QTest::newRow("the rest of the word chosen") << false << entry << QStringLiteral("en\r")
                                                     << QStringLiteral("entry = 1\nentry");
        QTest::newRow("the list goes at a letter it does not have") << false << entry << QStringLiteral("end")
                                                                     << QStringLiteral("entry = 1\nend");
        QTest::newRow("vi: the list goes at a letter it does not have")
            << true << entry << QStringLiteral("o# end\x1b") << QStringLiteral("entry = 1\n# end\n");
        QTest::newRow("vi: the list decides") << true << entry << QStringLiteral("o# entry\x1b")
                                               << QStringLiteral("entry = 1\n# entry\n");
        QTest::newRow("vi: the list decides on the end of a short word")
            << true << end << QStringLiteral("o# end\x1b") << QStringLiteral("entry = 1 # end\n# end\n");
        QTest::newRow("vi: the rest of the word chosen") << true << entry << QStringLiteral("o# ent\r\x1b")
                                                         << QStringLiteral("entry = 1\n# entry\n");
    }

    void typingUndoesAsOneStep()
    {
        QFETCH(bool, vi);
        QFETCH(QString, file);
        QFETCH(QString, keys);
        QFETCH(QString, typed);
        Fixture f;
        GlobalSettings stored(&f.store());
        stored.setFlag(GlobalSettings::Flag::viCommand, vi);
        stored.write();
        const QString path = f.write(QStringLiteral("a.txt"), file.toUtf8());
        MainWindow &w = f.makeShown({path});
        EditView *view = f.view(0);
        view->document()->setNewLineCode(LF);
        QTRY_VERIFY(view->hasFocus());
        if (!vi)
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        bool listCame = false;
        for (const QChar c : keys) {
            typeKeys(view, QString(c));
            listCame = listCame || view->isAutoCmplOpen();
        }
        QVERIFY(listCame);
        QCOMPARE(view->allText(), typed);
        QVERIFY(!view->isAutoCmplOpen());
        if (vi)
            QTest::keyClicks(view, QStringLiteral("u"));
        else
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->allText(), file);
        QCOMPARE(w.viMode(), vi ? int(ViEngine::Command) : int(ViEngine::Insert));
    }

    // A decision of the list (a double click on a row) and two keys typed right after it, all waiting before the
    // program gets to them: the candidate goes in first and both keys after it, in their order.
    void keysAfterAQueuedDecisionKeepTheirOrder()
    {
        Fixture f;
        EditView *view = atEndOfShownFile(f, QStringLiteral("a.py"), "def f(a):\n    return a\n");
        QVERIFY(view);
        QTest::keyClicks(view, QStringLiteral("de"));
        AutoCompletionDlg *dlg = view->autoCmplDlg();
        QVERIFY(dlg);
        const QList<QListWidgetItem *> rows = dlg->list()->findItems(QStringLiteral("def"), Qt::MatchExactly);
        QVERIFY(!rows.isEmpty());
        QListWidget *list = dlg->list();
        const QPoint at = list->visualItemRect(rows.first()).center();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QSignalSpy decisions(dlg, &AutoCompletionDlg::decided);
        // The two presses of a double click, the second one a double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(decisions.count(), 1);
        PostedKeys::postKey(view, QLatin1Char(' '));
        PostedKeys::postKey(view, QLatin1Char('g'));
        QCOMPARE(view->allText(), QStringLiteral("def f(a):\n    return a\nde"));
        QTRY_COMPARE(view->allText(), QStringLiteral("def f(a):\n    return a\ndef g"));
    }

    // Keys typed faster than the program takes them, all waiting at once while the list opens and decides itself.
    void keysTypedAheadOfTheListAllArrive()
    {
        Fixture f;
        EditView *view = atEndOfShownFile(f, QStringLiteral("a.py"), "def f(a):\n    return a\n");
        QVERIFY(view);
        for (const QChar c : QStringLiteral("def g(a):"))
            PostedKeys::postKey(view, c);
        QTRY_COMPARE(view->allText(), QStringLiteral("def f(a):\n    return a\ndef g(a):"));
    }

    void zenCodingActsOnTheFocusedView()
    {
        Fixture f;
        const QString page = f.write(QStringLiteral("page.html"), "<body>\nul>li*3");
        MainWindow &w = f.makeShown({page});
        EditView *view = f.view(0);
        view->document()->setNewLineCode(LF);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->textCursor()->setPosition(view->textLength());
        QTest::keyClick(view, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(view->allText(), QStringLiteral("<body>\n<ul>\n\t<li></li>\n\t<li></li>\n\t<li></li>\n</ul>"));
        QCOMPARE(view->cursorPosition(), int(QStringLiteral("<body>\n<ul>\n\t<li>").size()));
        // Without the focus the command leaves the view alone.
        view->clearFocus();
        w.form().action(QStringLiteral("action_ZenCoding"))->trigger();
        QCOMPARE(view->allText().size(), QStringLiteral("<body>\n<ul>\n\t<li></li>\n\t<li></li>\n\t<li></li>\n</ul>").size());
    }

    // A slip of the keys must not take the editor down: the window says why and the text stays as it was.
    void refusedAbbreviationsSayWhy_data()
    {
        QTest::addColumn<QByteArray>("abbreviation");
        QTest::addColumn<QString>("message");
        QTest::newRow("huge count") << QByteArray("li*10000000")
                                    << QStringLiteral("The abbreviation is too large to expand.");
        QTest::newRow("counts that multiply") << QByteArray("ul>li*255>i*555>i*555")
                                              << QStringLiteral("The abbreviation is too large to expand.");
        QTest::newRow("deep groups") << QByteArray(100000, '(') + "p" + QByteArray(100000, ')')
                                     << QStringLiteral("The abbreviation is nested too deeply to expand.");
    }

    void refusedAbbreviationsSayWhy()
    {
        QFETCH(QByteArray, abbreviation);
        QFETCH(QString, message);
        Fixture f;
        const QString page = f.write(QStringLiteral("page.html"), "<body>\n\t" + abbreviation);
        MainWindow &w = f.makeShown({page});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        const QString before = view->allText();
        view->textCursor()->setPosition(view->textLength());
        QTest::keyClick(view, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(w.statusBar()->currentMessage(), message);
        QCOMPARE(view->allText(), before);
        QVERIFY(!view->isModified());
        QCOMPARE(view->cursorPosition(), view->textLength());
    }

    void editZenCodingOpensTheUsersFile()
    {
        Fixture f;
        MainWindow &w = f.make();
        QVERIFY(w.globalSettings()->text(GlobalSettings::Text::ZenCodingPath).isEmpty());
        w.form().action(QStringLiteral("action_EditZenCoding"))->trigger();
        const QString path = w.globalSettings()->text(GlobalSettings::Text::ZenCodingPath);
        QVERIFY(path.endsWith(QLatin1String("/zenCodingUser.txt")));
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isWritable());
        QCOMPARE(f.store().value(QStringLiteral("global/textZenCodingPath")).toString(), path);
        EditView *view = qobject_cast<EditView *>(w.currentView());
        QVERIFY(view);
        QCOMPARE(view->fullPath(), path);
        const QString nl = view->newLineText();
        QCOMPARE(view->allText(), QStringLiteral("\tZen-Coding User file") + nl
                                      + QStringLiteral("\tFormat: <Key> <Tab> <Expanded-Text>") + nl + nl);
        // Open already: the same tab again, nothing added.
        const int tabs = w.tabWidget()->count();
        w.form().action(QStringLiteral("action_EditZenCoding"))->trigger();
        QCOMPARE(w.tabWidget()->count(), tabs);
        QCOMPARE(view->allText().count(QStringLiteral("Zen-Coding User file")), 1);
        QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).size() > 0);
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMainWindowCompletion)
#include "test_MainWindowCompletion.moc"
