// Commands over whole lines and the Transform menu, typed as the user types them: afterwards the selection covers
// whole lines (those it covered before), so that the next key acts on exactly them; a lone cursor stays on its
// character; Transform leaves nothing selected.
#include "AppTestUtil.h"

#include <QApplication>
#include <QMenu>
#include <QtTest>

#include "MainWindowForm.h"
#include "TextCursor.h"

using AppTest::Fixture;

namespace {
// Keys to the widget that has the keyboard, as the window system hands them over.
void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // key() needs a target widget, so it retries until something has keyboard focus rather than
    // failing while focus is still moving back to the view.
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), k, mods);
}

// Keys written as words: "Down", "S-Down" (with Shift), "C-Home" (with Ctrl), "K-C" (Ctrl+K, then Ctrl+C), or a
// single character to type.
void keys(const QString &words)
{
    // Built once per process; it covers only the keys the rows use, and any other word is treated
    // as one character to type.
    static const QHash<QString, Qt::Key> named = {
        {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up},         {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home},   {"End", Qt::Key_End},
        {"Tab", Qt::Key_Tab},   {"Delete", Qt::Key_Delete},
    };
    // Empty parts are skipped, so a trailing or doubled space, as in "C-Home " followed by the
    // row's keys, yields no empty word.
    for (const QString &word : words.split(u' ', Qt::SkipEmptyParts)) {
        // "K-C" becomes Ctrl+K then Ctrl+C; only the character at index 2 is read. Its upper-cased
        // code is the Qt::Key, since Qt's codes for A–Z and 0–9 match their Latin-1 values, so
        // "K-3" gives Qt::Key_3.
        if (word.startsWith(QLatin1String("K-"))) {
            key(Qt::Key_K, Qt::ControlModifier);
            key(Qt::Key(word.at(2).toUpper().unicode()), Qt::ControlModifier);
            continue;
        }
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        QString name = word;
        // The length check keeps a bare "S-" or "C-" from becoming an empty name; such a word
        // falls through to the one-character check and fails there.
        if (name.startsWith(QLatin1String("S-")) && name.size() > 2) {
            mods = Qt::ShiftModifier;
            name = name.mid(2);
        } else if (name.startsWith(QLatin1String("C-")) && name.size() > 2) {
            mods = Qt::ControlModifier;
            name = name.mid(2);
        }
        if (named.contains(name)) {
            key(named.value(name), mods);
        } else {
            // A multi-character word that is not in the table fails the test here; on failure
            // QCOMPARE returns from keys() only.
            QCOMPARE(name.size(), 1);
            QTRY_VERIFY(QApplication::focusWidget());
            QTest::keyClicks(QApplication::focusWidget(), name);
        }
    }
}

// Every line ends in a newline, so a selection of whole lines reads back with its trailing
// newline.
const QByteArray FiveLines = "int a = 1;\nint b = 2;\nint c = 3;\nint d = 4;\nint e = 5;\n";
} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies rows to the slot of the
// same name.
class TestMainWindowLineCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test. It hands the temporary directory's path to the process setup, so
    // settings for this run go there; the path lasts as long as m_settings.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    // keys select; command runs; then the view shows selected, and last (Delete over a selection) leaves after.
    void selectionAfterALineCommand_data()
    {
        // text is the file's content, select the keys after Ctrl+Home, command the key under test,
        // changed and selected the expected result, last a follow-up key, and after the text it
        // leaves.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("after");
        const QString five = QString::fromLatin1(FiveLines);
        const QString down = QStringLiteral("Down Down S-Down S-Down");
        const QString up = QStringLiteral("Down Down Down Down S-Up S-Up");
        const QString commented = QStringLiteral("int a = 1;\nint b = 2;\n//int c = 3;\n//int d = 4;\nint e = 5;\n");
        const QString cut = QStringLiteral("int a = 1;\nint b = 2;\nint e = 5;\n");
        QTest::newRow("encomment") << five << down << "K-C" << commented << "//int c = 3;\n//int d = 4;\n"
                                   << "Delete" << cut;
        QTest::newRow("encomment, cursor above") << five << up << "K-C" << commented
                                                 << "//int c = 3;\n//int d = 4;\n" << "Delete" << cut;
        // Here the selection starts and ends mid-line, at column 2 of lines c and d; the command
        // still takes both whole lines and widens the selection to them.
        QTest::newRow("encomment, inside lines") << five << "Down Down Right Right S-Down" << "K-C" << commented
                                                 << "//int c = 3;\n//int d = 4;\n" << "Delete" << cut;
        QTest::newRow("decomment") << commented << down << "K-U" << five << "int c = 3;\nint d = 4;\n" << "Delete"
                                   << cut;
        QTest::newRow("indent") << five << down << "Tab"
                                << "int a = 1;\nint b = 2;\n\tint c = 3;\n\tint d = 4;\nint e = 5;\n"
                                << "\tint c = 3;\n\tint d = 4;\n" << "Delete" << cut;
        // The selection keeps only the original lines, not the added directives, so Delete leaves
        // an empty #if/#endif pair.
        QTest::newRow("#if 0") << five << down << "K-3"
                               << "int a = 1;\nint b = 2;\n#if\t0\nint c = 3;\nint d = 4;\n#endif\nint e = 5;\n"
                               << "int c = 3;\nint d = 4;\n" << "Delete"
                               << "int a = 1;\nint b = 2;\n#if\t0\n#endif\nint e = 5;\n";
        QTest::newRow("#if 0, cursor above") << five << up << "K-3"
                                             << "int a = 1;\nint b = 2;\n#if\t0\nint c = 3;\nint d = 4;\n#endif\n"
                                                "int e = 5;\n"
                                             << "int c = 3;\nint d = 4;\n" << "Delete"
                                             << "int a = 1;\nint b = 2;\n#if\t0\n#endif\nint e = 5;\n";
        QTest::newRow("#if 1 #else") << five << down << "K-4"
                                     << "int a = 1;\nint b = 2;\n#if\t1\n#else\nint c = 3;\nint d = 4;\n#endif\n"
                                        "int e = 5;\n"
                                     << "int c = 3;\nint d = 4;\n" << "Delete"
                                     << "int a = 1;\nint b = 2;\n#if\t1\n#else\n#endif\nint e = 5;\n";
        // The text has no final newline. Shift+Down, Shift+End selects through "b();", and the
        // command adds the newline, so the selection reads "a();\nb();\n".
        QTest::newRow("#if 0 at the end") << "a();\nb();" << "S-Down S-End" << "K-3"
                                          << "#if\t0\na();\nb();\n#endif\n" << "a();\nb();\n" << "Delete"
                                          << "#if\t0\n#endif\n";
        // Without a selection the cursor stays on its character.
        QTest::newRow("encomment, no selection") << five << "Down Down Right Right Right Right" << "K-C"
                                                 << "int a = 1;\nint b = 2;\n//int c = 3;\nint d = 4;\nint e = 5;\n"
                                                 << "" << "X"
                                                 << "int a = 1;\nint b = 2;\n//int Xc = 3;\nint d = 4;\nint e = 5;\n";
        // Six Rights put the cursor before 'c' in "//int c". After the "//" is removed it is still
        // before 'c', so X gives "int Xc".
        QTest::newRow("decomment, no selection") << commented << "Down Down Right Right Right Right Right Right"
                                                 << "K-U" << "int a = 1;\nint b = 2;\nint c = 3;\n//int d = 4;\n"
                                                             "int e = 5;\n"
                                                 << "" << "X"
                                                 << "int a = 1;\nint b = 2;\nint Xc = 3;\n//int d = 4;\nint e = 5;\n";
        // With no selection only the cursor's line is wrapped. Four Rights leave the cursor before
        // 'c', so X lands there.
        QTest::newRow("#if 0, no selection") << five << "Down Down Right Right Right Right" << "K-3"
                                             << "int a = 1;\nint b = 2;\n#if\t0\nint c = 3;\n#endif\nint d = 4;\n"
                                                "int e = 5;\n"
                                             << "" << "X"
                                             << "int a = 1;\nint b = 2;\n#if\t0\nint Xc = 3;\n#endif\nint d = 4;\n"
                                                "int e = 5;\n";
    }
    void selectionAfterALineCommand()
    {
        QFETCH(QString, text);
        QFETCH(QString, select);
        QFETCH(QString, command);
        QFETCH(QString, changed);
        QFETCH(QString, selected);
        QFETCH(QString, last);
        QFETCH(QString, after);
        Fixture f;
        f.makeShown({f.write(QStringLiteral("a.cpp"), text.toLatin1())});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // Ctrl+Home first, so each selection starts from the top whatever the view's initial
        // cursor.
        keys(QStringLiteral("C-Home ") + select);
        keys(command);
        QCOMPARE(view->allText(), changed);
        // An empty expected selection marks the rows where nothing was selected.
        QCOMPARE(view->selectedText(), selected);
        // The cursor stays at the end of the selection where it was.
        if (!selected.isEmpty())
            QCOMPARE(view->cursorPosition() < view->textCursor()->anchor(), select.contains(QLatin1String("S-Up")));
        // The follow-up key acts on what the command left: Delete removes exactly the selected
        // lines, and X goes in at the cursor.
        keys(last);
        QCOMPARE(view->allText(), after);
    }

    // Edit > Transform > toUpperCase from the keyboard over a selected line, then a typed letter: the line stays
    // converted and the letter goes in after it.
    void transformLeavesNothingSelected()
    {
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("t.cpp"), FiveLines)});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        keys(QStringLiteral("C-Home Down Down S-Down"));
        QCOMPARE(view->selectedText(), QStringLiteral("int c = 3;\n"));
        // Alt+E opens Edit. Menus appear asynchronously, so the test waits until the popup is
        // active before sending keys to it directly.
        key(Qt::Key_E, Qt::AltModifier);
        QMenu *edit = w.form().menu(QStringLiteral("menu_Edit"));
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(edit));
        // The popup holds the keyboard, so X and U go to the menu widgets themselves, opening
        // Transform and then choosing toUpperCase.
        QTest::keyClick(edit, Qt::Key_X);
        QMenu *transform = w.form().menu(QStringLiteral("menuTransform_X"));
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(transform));
        QTest::keyClick(transform, Qt::Key_U);
        // Waits until the menus close and focus is back in the view; otherwise the typed Q would
        // go elsewhere.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QCOMPARE(view->allText(), QStringLiteral("int a = 1;\nint b = 2;\nINT C = 3;\nint d = 4;\nint e = 5;\n"));
        QVERIFY(!view->hasSelection());
        // With no selection left, the cursor sits at the start of line d, where the old selection
        // ended, so Q yields "Qint d".
        keys(QStringLiteral("Q"));
        QCOMPARE(view->allText(), QStringLiteral("int a = 1;\nint b = 2;\nINT C = 3;\nQint d = 4;\nint e = 5;\n"));
    }

private:
    // QTemporaryDir deletes its directory when the test object is destroyed.
    QTemporaryDir m_settings;
};

// The test class is in this .cpp, so its moc output must be included here for Q_OBJECT to link.
QTEST_MAIN(TestMainWindowLineCommands)
#include "test_MainWindowLineCommands.moc"
