#include "AppTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCoreApplication>
#include <QStatusBar>
#include <QtTest>

#include "AutoCompletionDlg.h"
#include "Document.h"
#include "GlobalSettings.h"
#include "TextCursor.h"

using AppTest::Fixture;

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
        const QString path = f.write(QStringLiteral("a.cpp"), "int value;\n");
        MainWindow &w = f.makeShown({path});
        EditView *view = f.view(0);
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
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
