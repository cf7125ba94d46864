// The file-name popup of the command line, reached by keys as a user types them: what each key does while the
// popup is shown, and keys typed faster than the window handles them while popups come and go, which must all
// reach the line, in order, and run as typed.
#include <QApplication>
#include <QListWidget>
#include <QRandomGenerator>
#include <QWindow>
#include <QtTest>

#include "AppTestUtil.h"
#include "AutoCompletionDlg.h"
#include "CommandLine.h"
#include "GlobalSettings.h"
#include "PostedKeys.h"
#include "TestSeeds.h"
#include "ViEngine.h"

using AppTest::Fixture;

using PostedKeys::postKey;

namespace {

void setViCommand(Fixture &f)
{
    GlobalSettings stored(&f.store());
    stored.setFlag(GlobalSettings::Flag::viCommand, true);
    stored.write();
}

// The process's current folder for one test: relative names on the line are looked up there.
class CurrentDir
{
public:
    explicit CurrentDir(const QString &path)
        : m_old(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentDir() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

QStringList rows(const AutoCompletionDlg *popup)
{
    QStringList r;
    for (int i = 0; popup && i < popup->list()->count(); ++i)
        r << popup->list()->item(i)->text();
    return r;
}

} // namespace

class TestCmdLineFileNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    // Each key while the popup is shown, typed to the focused widget: the line's text and cursor after it, the
    // popup's rows ("-" when it is closed) and its current row.
    void keysWhilePopupIsShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keys"); // after typed; <BS> <Ret> <Esc> <C-j>... as named below
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("current");
        // The rows narrow by what is typed, ignoring case; the line gets every character.
        QTest::newRow("opens") << "e " << "" << ":e |" << "Bravo.h alpha.txt alps beta.md café.txt sub" << "Bravo.h";
        QTest::newRow("narrows") << "e al" << "p" << ":e alp|" << "alpha.txt alps" << "alpha.txt";
        QTest::newRow("any case") << "e B" << "r" << ":e Br|" << "Bravo.h" << "Bravo.h";
        QTest::newRow("edit") << "edit b" << "" << ":edit b|" << "Bravo.h beta.md" << "Bravo.h";
        QTest::newRow("cd") << "cd s" << "" << ":cd s|" << "sub" << "sub";
        // The last character of the only row left takes it: the name as listed.
        QTest::newRow("exact") << "e alph" << "a.txt" << ":e alpha.txt|" << "-" << "";
        QTest::newRow("exact other case") << "e bR" << "avo.h" << ":e bRavo.h|" << "Bravo.h" << "Bravo.h";
        // A character that leaves no row closes the popup; it stays on the line, and the next one opens none.
        QTest::newRow("no row") << "e al" << "x" << ":e alx|" << "-" << "";
        QTest::newRow("no row, then more") << "e al" << "xp" << ":e alxp|" << "-" << "";
        // Backspace narrows back; over the start of the name it closes the popup.
        QTest::newRow("backspace") << "e alp" << "<BS>" << ":e al|" << "alpha.txt alps" << "alpha.txt";
        QTest::newRow("backspace to start") << "e a" << "<BS>" << ":e |"
                                            << "Bravo.h alpha.txt alps beta.md café.txt sub" << "Bravo.h";
        QTest::newRow("backspace over start") << "e a" << "<BS><BS>" << ":e|" << "-" << "";
        // Return takes the current row; Ctrl+J, Down and Up move it, wrapping.
        QTest::newRow("return") << "e al" << "<Ret>" << ":e alpha.txt|" << "-" << "";
        QTest::newRow("ctrl+j return") << "e al" << "<C-j><Ret>" << ":e alps|" << "-" << "";
        // Keys that are also the window's shortcuts (Ctrl+K starts two-key ones, Ctrl+, is zen coding) are the
        // popup's while it is shown.
        QTest::newRow("ctrl+k") << "e al" << "<C-k>" << ":e al|" << "alpha.txt alps" << "alps";
        QTest::newRow("ctrl+k ctrl+j") << "e al" << "<C-k><C-j>" << ":e al|" << "alpha.txt alps" << "alpha.txt";
        QTest::newRow("ctrl+comma") << "e al" << "<C-,>" << ":e al|" << "-" << "";
        QTest::newRow("down") << "e al" << "<Down>" << ":e al|" << "alpha.txt alps" << "alps";
        QTest::newRow("up wraps") << "e al" << "<Up>" << ":e al|" << "alpha.txt alps" << "alps";
        // Esc and Left close the popup only; Delete does nothing.
        QTest::newRow("esc") << "e al" << "<Esc>" << ":e al|" << "-" << "";
        QTest::newRow("esc, then more") << "e al" << "<Esc>p" << ":e alp|" << "-" << "";
        QTest::newRow("left") << "e al" << "<Left>" << ":e al|" << "-" << "";
        QTest::newRow("delete") << "e al" << "<Del>" << ":e al|" << "alpha.txt alps" << "alpha.txt";
        // A folder's name, then '/': the popup goes; the next character opens the folder's names.
        QTest::newRow("into folder") << "e su" << "b/" << ":e sub/|" << "-" << "";
        QTest::newRow("in folder") << "e su" << "b/n" << ":e sub/n|" << "nested.cpp" << "nested.cpp";
        // A character the popup does not take is typed on the line, and the rows follow the line.
        QTest::newRow("beyond ascii") << "e caf" << "é" << ":e café|" << "café.txt" << "café.txt";
        QTest::newRow("beyond ascii, no row") << "e al" << "é" << ":e alé|" << "-" << "";
    }

    void keysWhilePopupIsShown()
    {
        QFETCH(QString, typed);
        QFETCH(QString, keys);
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QFETCH(QString, current);
        Fixture f;
        setViCommand(f);
        for (const char *name : {"alpha.txt", "alps", "beta.md", "Bravo.h", "café.txt", "sub/nested.cpp"})
            f.write(QString::fromUtf8(name), "x\n");
        const CurrentDir here(QFileInfo(f.path(QStringLiteral("alps"))).absolutePath());
        MainWindow &w = f.makeShown();
        f.view(0)->setFocus();
        QTRY_VERIFY(f.view(0)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), ':');
        CommandLine *cmd = w.cmdLineEdit();
        QVERIFY(cmd && cmd->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), typed);
        // Named keys with the texts the window system gives them.
        struct Named
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char *text;
        };
        static const QHash<QString, Named> named = {
            {QStringLiteral("BS"), {Qt::Key_Backspace, Qt::NoModifier, "\b"}},
            {QStringLiteral("Ret"), {Qt::Key_Return, Qt::NoModifier, "\r"}},
            {QStringLiteral("Esc"), {Qt::Key_Escape, Qt::NoModifier, "\x1b"}},
            {QStringLiteral("Left"), {Qt::Key_Left, Qt::NoModifier, ""}},
            {QStringLiteral("Del"), {Qt::Key_Delete, Qt::NoModifier, "\x7f"}},
            {QStringLiteral("C-j"), {Qt::Key_J, Qt::ControlModifier, "\n"}},
            {QStringLiteral("C-k"), {Qt::Key_K, Qt::ControlModifier, "\x0b"}},
            {QStringLiteral("C-,"), {Qt::Key_Comma, Qt::ControlModifier, ","}},
            {QStringLiteral("Down"), {Qt::Key_Down, Qt::NoModifier, ""}},
            {QStringLiteral("Up"), {Qt::Key_Up, Qt::NoModifier, ""}},
        };
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Whatever a key left queued runs before the next, as when keys come slowly.
            QCoreApplication::processEvents();
            Named k{Qt::Key(keys.at(i).toUpper().unicode()), Qt::NoModifier, nullptr};
            QString text(keys.at(i));
            if (keys.at(i) == u'<') {
                const qsizetype end = keys.indexOf(u'>', i);
                k = named.value(keys.mid(i + 1, end - i - 1));
                text = QString::fromLatin1(k.text);
                i = end;
            }
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), k.key, text, k.modifiers);
        }
        QCoreApplication::processEvents();
        QVERIFY(cmd->isVisible());
        QCOMPARE(QApplication::focusWidget(), cmd);
        QCOMPARE(cmd->text().insert(cmd->cursorPosition(), u'|'), line);
        AutoCompletionDlg *popup = w.fileNamePopup();
        QCOMPARE(popup ? rows(popup).join(u' ') : QStringLiteral("-"), shown);
        if (popup) {
            QCOMPARE(popup->currentCandidate(), current);
            QVERIFY(popup->isVisible());
            QVERIFY(!popup->isActiveWindow());
        }
        // Nothing ran on the way.
        QVERIFY(w.exCmdHist().isEmpty());
    }

    // A double click on a row takes it; the line losing the keyboard takes the popup away.
    void mouseAndFocus()
    {
        Fixture f;
        setViCommand(f);
        for (const char *name : {"alpha.txt", "alps"})
            f.write(QString::fromLatin1(name), "x\n");
        const CurrentDir here(QFileInfo(f.path(QStringLiteral("alps"))).absolutePath());
        MainWindow &w = f.makeShown();
        f.view(0)->setFocus();
        QTRY_VERIFY(f.view(0)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), ':');
        CommandLine *cmd = w.cmdLineEdit();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("e a"));
        AutoCompletionDlg *popup = w.fileNamePopup();
        QVERIFY(popup);
        QListWidget *list = popup->list();
        const QPoint second = list->viewport()->mapTo(popup, list->visualItemRect(list->item(1)).center());
        QTest::mouseDClick(popup->windowHandle(), Qt::LeftButton, Qt::NoModifier, second);
        QTRY_VERIFY(!w.fileNamePopup());
        QCOMPARE(cmd->text(), QStringLiteral(":e alps"));
        QCOMPARE(QApplication::focusWidget(), cmd);
        QTest::keyClick(cmd, Qt::Key_Backspace);
        QTest::keyClick(cmd, Qt::Key_Backspace);
        QVERIFY(w.fileNamePopup());
        f.view(0)->setFocus();
        QVERIFY(!w.fileNamePopup());
    }

    // Keys typed faster than the window handles them, the popup opening, narrowing, deciding and closing on the
    // way: every command line reads as typed and runs in its turn.
    void fastKeysReachTheLineWholeAndInOrder()
    {
        const QStringList stems = {QStringLiteral("config"),  QStringLiteral("control"), QStringLiteral("command"),
                                   QStringLiteral("compile"), QStringLiteral("render"),  QStringLiteral("reader"),
                                   QStringLiteral("record"),  QStringLiteral("list"),    QStringLiteral("long")};
        const QStringList folders = {QStringLiteral("src/"), QStringLiteral("src/editor/"),
                                     QStringLiteral("src/editorial/"), QStringLiteral("docs/"), QString()};
        for (quint32 seed : testSeeds({33, 34})) {
            Fixture f;
            setViCommand(f);
            QRandomGenerator rng(seed);
            // Many names with common beginnings; no name begins with a whole other name.
            QStringList files;
            for (const QString &folder : folders) {
                for (int i = 0; i < 40; ++i) {
                    const QString name = folder + stems.at(rng.bounded(int(stems.size()))) + QLatin1Char('_')
                                         + stems.at(rng.bounded(int(stems.size()))) + QString::number(i)
                                         + (i % 2 ? QStringLiteral(".cpp") : QStringLiteral(".h"));
                    f.write(name, "x\n");
                    files << name;
                }
            }
            // Whole names: a name on the line is looked up from the current folder for the popup, but from the
            // current file's folder when it runs.
            const QString root = QFileInfo(f.path(files.first())).absolutePath() + QStringLiteral("/../");
            MainWindow &w = f.makeShown();
            f.view(0)->setFocus();
            QTRY_VERIFY(f.view(0)->hasFocus());
            QString keys;
            QStringList ran;
            while (keys.size() < 3000) {
                const QString name = QDir::cleanPath(root + files.takeAt(rng.bounded(int(files.size()))));
                const QString command = rng.bounded(3) ? QStringLiteral("e ") : QStringLiteral("edit ");
                keys += QLatin1Char(':') + command;
                for (qsizetype i = 0; i < name.size(); ++i) {
                    keys += name.at(i);
                    // Now and then a slip taken back, never after the last character: a name typed whole and
                    // taken as listed leaves no popup for Return to answer.
                    if (i + 1 < name.size() && rng.bounded(10) == 0)
                        keys += QStringLiteral("q\b");
                }
                keys += QLatin1Char('\r');
                ran << command + name;
            }
            int popups = 0;
            for (QChar c : std::as_const(keys)) {
                postKey(&w, c);
                // The program catches up between bursts of a few keys.
                if (rng.bounded(4) == 0) {
                    QCoreApplication::processEvents();
                    popups += w.fileNamePopup() != nullptr;
                }
            }
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            const qsizetype kept = std::min<qsizetype>(ran.size(), MainWindow::ExHistoryMax);
            QCOMPARE(w.exCmdHist(), ran.mid(ran.size() - kept));
            QVERIFY(!w.cmdLineEdit()->isVisible());
            QVERIFY2(popups > 200, qPrintable(QString::number(popups)));
            QCOMPARE(w.viMode(), int(ViEngine::Command));
            // Every named file is open, in the order named (the first in place of the empty start document).
            const QStringList opened = f.tabTexts();
            QStringList named;
            for (const QString &command : std::as_const(ran))
                named << QFileInfo(command.section(QLatin1Char(' '), 1)).fileName();
            QCOMPARE(opened, named);
        }
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestCmdLineFileNames)
#include "test_CmdLineFileNames.moc"
