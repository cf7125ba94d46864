// The practice game in the main window: every shipped stage played with keys, the finish with its records,
// rank and result post, and the rules that set the game view apart.
#include "AppTestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "Buffer.h"
#include "Document.h"
#include "GameFinishedDlg.h"
#include "GameMgr.h"
#include "GameRecords.h"
#include "LoopbackHttpServer.h"
#include "OutlineBar.h"
#include "ScriptedPrompter.h"
#include "TLNStartPage.h"

using AppTest::Fixture;

namespace {
const QString siteKey = QStringLiteral("global/textmakerSite");

// The keys of one stage. "'text'" is typed as it stands, "Key*n" is a key sequence pressed n times, and
// "replace:old>new" runs the replace dialog (F4) over what is selected, or the whole text.
using Keys = QStringList;

// Every box the game shows moves this clock on, as a player reading it would; the test moves it for the keys.
struct GameClock
{
    qint64 now = 1000;
};

class ClockPrompter : public ScriptedPrompter
{
public:
    explicit ClockPrompter(GameClock &clock)
        : m_clock(clock)
    {
    }
    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override
    {
        m_clock.now += 60000;
        return ScriptedPrompter::message(icon, title, text, buttons, defaultButton);
    }

private:
    GameClock &m_clock;
};

void runReplaceDialog(const QString &find, const QString &replace)
{
    QTimer::singleShot(0, [find, replace] {
        QWidget *dlg = QApplication::activeModalWidget();
        if (!dlg) {
            qWarning("no replace dialog");
            return;
        }
        auto *findCombo = dlg->findChild<QComboBox *>(QStringLiteral("findString"));
        auto *replaceCombo = dlg->findChild<QComboBox *>(QStringLiteral("replaceString"));
        findCombo->lineEdit()->clear();
        QTest::keyClicks(findCombo->lineEdit(), find);
        replaceCombo->lineEdit()->clear();
        QTest::keyClicks(replaceCombo->lineEdit(), replace);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("replaceAll")), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
}

void press(const Keys &keys)
{
    for (const QString &k : keys) {
        if (k.startsWith(QLatin1Char('\'')) && k.endsWith(QLatin1Char('\'')) && k.size() >= 2) {
            QTest::keyClicks(QApplication::focusWidget(), k.mid(1, k.size() - 2));
        } else if (k.startsWith(QLatin1String("replace:"))) {
            const QStringList parts = k.mid(8).split(QLatin1Char('>'));
            runReplaceDialog(parts.value(0), parts.value(1));
        } else {
            const QStringList parts = k.split(QLatin1Char('*'));
            const QKeySequence seq(parts.first());
            QVERIFY2(!seq.isEmpty(), qPrintable(k));
            const int n = parts.size() > 1 ? parts.at(1).toInt() : 1;
            for (int i = 0; i < n; ++i)
                QTest::keySequence(QApplication::focusWidget(), seq);
        }
    }
}

// How a player clears each shipped stage with the commands its lesson teaches.
QList<Keys> lessonKeys(int lesson)
{
    switch (lesson) {
    case 1:
        return {
            {"Down*4", "End", "Left", "' * 2'"},
            {"Down*2", "Ctrl+Right", "Ctrl+Del"},
            {"Down*2", "End", "Ctrl+Left*5", "Left", "Shift+Del"},
            {"Down*2", "End", "';'", "Down", "End", "';'", "Down", "End", "';'"},
            {"Down*4", "Shift+Down*2", "Del"},
        };
    case 2:
        return {
            {"Down*2", "Ctrl+Right", "Ctrl+Shift+Right", "'scale '"},
            {"Down*4", "Shift+Down*2", "Tab"},
            {"Down*4", "Shift+Down*2", "Shift+Tab"},
            {"Down*5", "End", "Return", "'}'"},
            {"Down*2", "Right*11", "Shift+Right*14", "'('"},
        };
    case 3:
        return {
            {"Ctrl+F", "'Helo'", "Return", "'Hello'"},
            {"Ctrl+F", "'colr'", "Return", "'color'", "F3", "'color'", "F3", "'color'", "F3", "'color'"},
            {"Down*2", "Right*4", "Ctrl+F3", "'pos'", "F3", "'pos'", "F3", "'pos'"},
            {"replace:tmp>value"},
            {"Down*3", "Shift+Down", "replace:x>y"},
        };
    case 4:
        return {
            {"Down*2", "End", "Left", "Ctrl+I", "Down", "End", "Left", "Ctrl+I"},
            {"Down*4", "Shift+Down*2", "Ctrl+K, Ctrl+C"},
            {"Down*2", "End", "Left*2", "Ctrl+K, Ctrl+1", "Down", "End", "Left*2", "Ctrl+K, Ctrl+1"},
            {"Down*5", "Shift+Down", "Ctrl+X", "Down", "Ctrl+V"},
            {"Down*2", "End", "Left", "Ctrl+I", "Down", "End", "Left*2", "Ctrl+K, Ctrl+1", "Down", "Ctrl+K, Ctrl+C",
             "Down*2", "Home", "Shift+Down", "Del"},
        };
    }
    return {};
}

// A window shown and active, with the game's clock and finish dialog in the test's hands.
struct GameWindow
{
    explicit GameWindow(Fixture &f, int finishButton = QDialog::Accepted, QString name = QStringLiteral("ann"))
        : w(f.makeShown())
    {
        w.setGameHooks([this] { return clock.now; },
                       [this, finishButton, name](GameFinishedDlg &dlg) {
                           finishMessage = dlg.message();
                           sendOffered = dlg.isSendOffered();
                           ++finishCount;
                           if (onFinish)
                               onFinish();
                           auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("userName"));
                           edit->clear();
                           // The test's key events carry ASCII only; the rest is typed as an input method would.
                           edit->insert(name);
                           const char *button = finishButton == QDialog::Accepted ? "pushButton" : "pushButton_2";
                           QPushButton *b = dlg.findChild<QPushButton *>(QString::fromLatin1(button));
                           if (b->isVisible() || !dlg.isVisible())
                               b->click();
                           else
                               dlg.reject();
                           return dlg.result();
                       });
    }
    EditView *gameView() const { return w.gameMgr() ? w.gameMgr()->gameView() : nullptr; }
    // Starts a lesson, answering Yes and then OK.
    EditView *start(ScriptedPrompter &prompter, int lesson)
    {
        prompter.answer(Prompter::Yes);
        prompter.answer(Prompter::Ok);
        w.form().action(QStringLiteral("action_Lesson%1").arg(lesson))->trigger();
        return gameView();
    }

    MainWindow &w;
    GameClock clock;
    QString finishMessage;
    bool sendOffered = false;
    int finishCount = 0;
    std::function<void()> onFinish;
};
} // namespace

class TestMainWindowGame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void everyStagePlayedWithKeys_data();
    void everyStagePlayedWithKeys();
    void wrongEditDoesNotClear();
    void enterTypesTheLessonsLineEnd();
    void declinedStartClosesTheTab();
    void secondLessonWhileOneRunsDoesNothing();
    void closingTheTabAsksToAbort();
    void savingIsRefused();
    void exitEndsTheGameWithoutAskingAboutIt_data();
    void exitEndsTheGameWithoutAskingAboutIt();
    void openingAFileKeepsTheEmptiedGameView();
    void finishActsOnTheGameViewAfterAHandOver();
    void resultPostByteForByte();
    void offlineFinishSendsNothing();
    void statisticsClearAndRank();
    void startPageShowsTheNewRank();
    void endOfLessonLeavesNothingOfTheGame_data();
    void endOfLessonLeavesNothingOfTheGame();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowGame::everyStagePlayedWithKeys_data()
{
    QTest::addColumn<int>("lesson");
    for (int lesson = 1; lesson <= GameRecords::LessonCount; ++lesson)
        QTest::newRow(qPrintable(QStringLiteral("lesson %1").arg(lesson))) << lesson;
}

namespace {
// Clears the current stage with its target typed over the whole text, as a quick player would.
void typeTarget(GameWindow &g)
{
    EditView *view = g.gameView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    view->insertTextAt(0, g.w.gameMgr()->target());
}

// Plays a lesson to its end with every stage taking ms.
void playThrough(GameWindow &g, ScriptedPrompter &prompter, int lesson, int ms)
{
    g.start(prompter, lesson);
    for (int s = 1; s <= GameMgr::StageCount; ++s) {
        typeTarget(g);
        g.clock.now += ms;
        QTest::keyClick(g.gameView(), Qt::Key_Escape);
    }
    QTRY_VERIFY(!g.w.gameMgr());
}

bool holdsGameTab(MainWindow &w)
{
    for (int i = 0; i < w.tabWidget()->count(); ++i) {
        if (w.tabWidget()->tabText(i).startsWith(QLatin1String("TessolinGame")))
            return true;
    }
    return false;
}
} // namespace

void TestMainWindowGame::everyStagePlayedWithKeys()
{
    QFETCH(int, lesson);
    Fixture f;
    GameWindow g(f);
    ClockPrompter prompter(g.clock);
    EditView *view = g.start(prompter, lesson);
    QVERIFY(view);
    QCOMPARE(prompter.takeTexts().last(), QStringLiteral("Lesson-%1 #1/5\nReady ?").arg(lesson));
    QCOMPARE(f.tabTexts().last(), QStringLiteral("TessolinGame"));
    QCOMPARE(g.w.currentEditView(), view);
    const QList<Keys> stages = lessonKeys(lesson);
    QCOMPARE(stages.size(), GameMgr::StageCount);
    for (int s = 1; s <= GameMgr::StageCount; ++s) {
        QCOMPARE(g.w.gameMgr()->stage(), s);
        // The player clicks into the game view, which also brings the window back after a dialog.
        g.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g.w));
        view->setFocus();
        QTRY_VERIFY2(view->hasFocus(), qPrintable(QStringLiteral("stage %1 focus %2").arg(s).arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + QLatin1String(QApplication::focusWidget()->metaObject()->className()) : QString())));
        press(stages.at(s - 1));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const QString message = QStringLiteral("stage %1-%2, got:\n%3\nwanted:\n%4")
                                    .arg(lesson)
                                    .arg(s)
                                    .arg(view->allText(), g.w.gameMgr()->target());
        QVERIFY2(g.w.gameMgr()->isCleared(), qPrintable(message));
        g.clock.now += 2000;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Escape);
        const QStringList texts = prompter.takeTexts();
        QVERIFY2(!texts.isEmpty(), qPrintable(message));
        QVERIFY2(texts.first().startsWith(QStringLiteral("<p>Lesson-%1 #%2/5 Cleared.<br>time = 2 sec\n").arg(lesson).arg(s)),
                 qPrintable(texts.first()));
        if (s < GameMgr::StageCount)
            QCOMPARE(texts.last(), QStringLiteral("Lesson-%1 #%2/5\nReady ?").arg(lesson).arg(s + 1));
    }
    QTRY_VERIFY(!g.w.gameMgr());
    QCOMPARE(g.finishCount, 1);
    QVERIFY2(g.finishMessage.startsWith(QStringLiteral("<p>Lesson-%1 Finished.\n<br>totalTime = 10 sec\n<br>★★★★★").arg(lesson)),
             qPrintable(g.finishMessage));
    QVERIFY(g.finishMessage.contains(QStringLiteral("Count = 1, Ave = 10 sec, Best = 10 sec")));
    const GameRecords::LessonRecord r = GameRecords::lessonRecord(g.w.data2Record(), lesson);
    QCOMPARE(r.count, 1u);
    QCOMPARE(r.sum, quint64(10000));
    QCOMPARE(r.best, 10000u);
    // 10 s is under the 12 s bound: level 12.
    QCOMPARE(prompter.takeTexts(), QStringList{"Congratulations!\nYour new Rank is 3-dan."});
    QCOMPARE(g.w.dataWord(MainWindow::RankLevel), 12);
    QVERIFY(!holdsGameTab(g.w));
}

void TestMainWindowGame::wrongEditDoesNotClear()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    EditView *view = g.start(prompter, 2);
    prompter.takeTexts();
    view->setFocus();
    // The right keys with the wrong name.
    press({"Down*2", "Ctrl+Right", "Ctrl+Shift+Right", "'Scale '"});
    QVERIFY(!g.w.gameMgr()->isCleared());
    prompter.answer(Prompter::Ok);
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(prompter.takeTexts(), QStringList{"Lesson-2 #1/5\nNot Cleared."});
    QCOMPARE(g.w.gameMgr()->stage(), 1);
    QVERIFY(view->allText().contains(QStringLiteral("Scale")));
}

void TestMainWindowGame::enterTypesTheLessonsLineEnd()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    // Ordinary new documents break lines with LF on this platform; the game's must match its lesson texts.
    QCOMPARE(f.view(0)->document()->newLineCode(), NewLineCode(LF));
    EditView *view = g.start(prompter, 1);
    QCOMPARE(view->document()->newLineCode(), NewLineCode(LF));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->allText().left(1), QStringLiteral("\n"));
}

void TestMainWindowGame::declinedStartClosesTheTab()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    prompter.answer(Prompter::No);
    g.w.form().action(QStringLiteral("action_Lesson1"))->trigger();
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY(prompter.texts().first().endsWith(QStringLiteral("\nStart ?")));
    QVERIFY(!g.w.gameMgr());
    QCOMPARE(f.tabTexts(), QStringList{"Untitled-1"});
    // A new lesson can start afterwards.
    QVERIFY(g.start(prompter, 1));
}

void TestMainWindowGame::secondLessonWhileOneRunsDoesNothing()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    EditView *view = g.start(prompter, 1);
    prompter.takeTexts();
    const QStringList tabs = f.tabTexts();
    g.w.form().action(QStringLiteral("action_Lesson2"))->trigger();
    QVERIFY(prompter.texts().isEmpty());
    QCOMPARE(f.tabTexts(), tabs);
    QCOMPARE(g.gameView(), view);
    QCOMPARE(g.w.gameMgr()->lesson(), 1);
}

void TestMainWindowGame::closingTheTabAsksToAbort()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    QPointer<EditView> view = g.start(prompter, 3);
    prompter.takeTexts();
    const int index = g.w.tabWidget()->count() - 1;
    prompter.answer(Prompter::Cancel);
    g.w.tabCloseRequested(index);
    QCOMPARE(prompter.takeTexts(), QStringList{"Abort TessolinGame ?"});
    QVERIFY(view);
    QVERIFY(g.w.gameMgr());
    prompter.answer(Prompter::Yes);
    g.w.tabCloseRequested(index);
    QVERIFY(!view);
    QVERIFY(!g.w.gameMgr());
    QVERIFY(!holdsGameTab(g.w));
    // Nothing was scored.
    QCOMPARE(g.w.data2Record(), QByteArray(64, '\0'));
}

void TestMainWindowGame::savingIsRefused()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    EditView *view = g.start(prompter, 1);
    prompter.takeTexts();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("x"));
    for (const char *name : {"action_Save", "action_SaveAs"}) {
        g.w.form().action(QString::fromLatin1(name))->trigger();
        QCOMPARE(prompter.messages().last().title, QStringLiteral("TessolinGame"));
        QCOMPARE(prompter.takeTexts(), QStringList{"you can't save TessolinGame view."});
    }
    QVERIFY(view->fullPath().isEmpty());
}

void TestMainWindowGame::exitEndsTheGameWithoutAskingAboutIt_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("the file's question cancelled: the game goes on") << int(Prompter::Cancel);
    QTest::newRow("the file's edit discarded: the window closes") << int(Prompter::Discard);
}

// Exit asks about the modified file as always, but not about the game view, which it could not save; a close that
// goes through ends the game, a cancelled one leaves it running.
void TestMainWindowGame::exitEndsTheGameWithoutAskingAboutIt()
{
    QFETCH(int, answer);
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    GameWindow g(f);
    ScriptedPrompter prompter;
    EditView *file = g.w.openFile(a);
    QVERIFY(file);
    QTest::keyClicks(file, QStringLiteral("edit "));
    QPointer<EditView> view = g.start(prompter, 1);
    prompter.takeTexts();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("x"));
    QVERIFY(view->isModified());

    prompter.answer(answer);
    g.w.form().action(QStringLiteral("action_exit"))->trigger();
    QCOMPARE(prompter.takeTexts(), QStringList{"The 'a.txt' has been modified.\nDo you want to save your changes ?"});
    const bool stays = answer == Prompter::Cancel;
    QCOMPARE(g.w.isVisible(), stays);
    QCOMPARE(bool(view), stays);
    QCOMPARE(bool(g.w.gameMgr()), stays);
    QCOMPARE(Fixture::read(a), QByteArray("a\n"));
}

void TestMainWindowGame::openingAFileKeepsTheEmptiedGameView()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    QPointer<EditView> view = g.start(prompter, 1);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(view->textLength(), 0);
    g.w.openFile(f.write(QStringLiteral("a.txt"), "a\n"));
    QVERIFY(view);
    QVERIFY(holdsGameTab(g.w));
    QVERIFY(g.w.gameMgr());
}

void TestMainWindowGame::finishActsOnTheGameViewAfterAHandOver()
{
    Fixture f;
    GameWindow g(f);
    const QString other = f.write(QStringLiteral("other.txt"), "other\n");
    // A file handed over while the finish dialog is up makes its tab current.
    g.onFinish = [&] { g.w.onRecieved(other); };
    ScriptedPrompter prompter;
    playThrough(g, prompter, 1, 1000);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(g.finishCount, 1);
    QVERIFY(!holdsGameTab(g.w));
    QVERIFY(f.tabTexts().contains(QStringLiteral("other.txt")));
    QCOMPARE(g.w.currentEditView()->fullPath(), other);
    // The game is over: a new lesson starts.
    QVERIFY(g.start(prompter, 2));
}

void TestMainWindowGame::resultPostByteForByte()
{
    LoopbackHttpServer server;
    Fixture f;
    f.store().setValue(siteKey, server.base());
    const QString name = u"A&B=C+D 日本"_qs;
    GameWindow g(f, QDialog::Accepted, name);
    ScriptedPrompter prompter;
    playThrough(g, prompter, 4, 3000);
    QVERIFY(g.sendOffered);
    QVERIFY(g.finishMessage.contains(
        QStringLiteral("<a href=\"%1/tln/lesson-4.html?from=0.6.058.Dev\">here</a>").arg(server.base())));
    auto posts = [&server] {
        QList<LoopbackHttpServer::Request> found;
        for (const auto &r : server.requests()) {
            if (r.target.startsWith("/tln/form/postGameResult.php"))
                found << r;
        }
        return found;
    };
    QTRY_COMPARE(posts().size(), 1);
    QCOMPARE(posts().first().method, QByteArray("GET"));
    QCOMPARE(posts().first().target,
             QByteArray("/tln/form/postGameResult.php?act=post&userName=A%26B%3DC%2BD%20%E6%97%A5%E6%9C%AC"
                        "&lesson=4&duration=15000"));
    QCOMPARE(f.store().value(QStringLiteral("userName")).toString(), name);
}

void TestMainWindowGame::offlineFinishSendsNothing()
{
    LoopbackHttpServer server;
    Fixture f;
    f.store().setValue(siteKey, QString());
    GameWindow g(f);
    ScriptedPrompter prompter;
    playThrough(g, prompter, 1, 3000);
    QVERIFY(!g.sendOffered);
    QVERIFY(!g.finishMessage.contains(QStringLiteral("<a ")));
    QTest::qWait(100);
    QVERIFY(server.requests().isEmpty());
}

void TestMainWindowGame::statisticsClearAndRank()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    playThrough(g, prompter, 2, 7000);
    playThrough(g, prompter, 2, 7400);
    prompter.takeTexts();
    g.w.form().action(QStringLiteral("action_GameStatistics"))->trigger();
    QCOMPARE(prompter.takeTexts(),
             QStringList{"TessolinGame Statistics:\n\nLesson-1: Count = 0\nLesson-2: Count = 2, Ave = 36 sec, "
                         "Best = 35 sec\nLesson-3: Count = 0\nLesson-4: Count = 0\n"});
    QCOMPARE(g.w.dataWord(MainWindow::RankLevel), 5);
    prompter.answer(Prompter::No);
    g.w.form().action(QStringLiteral("action_ClearGameRecord"))->trigger();
    QCOMPARE(GameRecords::lessonRecord(g.w.data2Record(), 2).count, 2u);
    prompter.answer(Prompter::Yes);
    g.w.form().action(QStringLiteral("action_ClearGameRecord"))->trigger();
    QCOMPARE(prompter.takeTexts().last(), QStringLiteral("Are you sure to Clear Game Record ?"));
    QCOMPARE(g.w.data2Record(), QByteArray(64, '\0'));
    QCOMPARE(g.w.dataWord(MainWindow::RankLevel), 5);
    // A slower lesson after the clearing: no rank message, and the rank stays.
    playThrough(g, prompter, 3, 20000);
    QVERIFY(!prompter.texts().join(QString()).contains(QStringLiteral("Congratulations")));
    QCOMPARE(g.w.dataWord(MainWindow::RankLevel), 5);
}

void TestMainWindowGame::startPageShowsTheNewRank()
{
    Fixture f;
    GameWindow g(f);
    ScriptedPrompter prompter;
    g.w.form().action(QStringLiteral("action_StartPage"))->trigger();
    QLabel *rank = g.w.startPage()->findChild<QLabel *>(QStringLiteral("userRank"));
    QCOMPARE(rank->text(), QStringLiteral("<p>Your TessolinEditor Rank: 10-kyu"));
    playThrough(g, prompter, 1, 1000);
    QCOMPARE(rank->text(), QStringLiteral("<p>Your TessolinEditor Rank: 8-dan"));
}

namespace {
// A modal box runs the event loop, and with it the window's one-second refresh.
class TickingPrompter : public ScriptedPrompter
{
public:
    explicit TickingPrompter(MainWindow &w)
        : m_window(w)
    {
    }
    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override
    {
        m_window.onTimer();
        return ScriptedPrompter::message(icon, title, text, buttons, defaultButton);
    }

private:
    MainWindow &m_window;
};
} // namespace

void TestMainWindowGame::endOfLessonLeavesNothingOfTheGame_data()
{
    QTest::addColumn<bool>("played");
    QTest::newRow("lesson played to its end") << true;
    QTest::newRow("No at the start question") << false;
}

// The game's tab goes and the start page becomes current: the outline and the status bar show nothing of the game
// from that moment on, before any other tab is chosen.
void TestMainWindowGame::endOfLessonLeavesNothingOfTheGame()
{
    QFETCH(bool, played);
    Fixture f;
    GameWindow g(f);
    TickingPrompter prompter(g.w);
    g.w.form().action(QStringLiteral("action_StartPage"))->trigger();
    g.w.raiseDockTab(QStringLiteral("Outline"));
    auto *bar = g.w.findChild<OutlineBar *>(QStringLiteral("outlineBar"));
    QTRY_VERIFY(!bar->visibleRegion().isEmpty());
    auto *position = g.w.findChild<QLabel *>(QStringLiteral("curPosLabel"));
    auto *code = g.w.findChild<QLabel *>(QStringLiteral("charCodeLabel"));
    auto *types = g.w.findChild<QComboBox *>(QStringLiteral("typeCombo"));

    if (played) {
        QVERIFY(g.start(prompter, 1));
        // What the game showed while it ran.
        QCOMPARE(bar->topLevelItem(0)->text(0), QStringLiteral("TessolinGame"));
        QCOMPARE(position->text(), QStringLiteral("0(1:0)"));
        QCOMPARE(types->currentText(), QStringLiteral("CPP"));
        for (int s = 1; s <= GameMgr::StageCount; ++s) {
            typeTarget(g);
            QTest::keyClick(g.gameView(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!g.w.gameMgr());
    } else {
        prompter.answer(Prompter::No);
        g.w.form().action(QStringLiteral("action_Lesson1"))->trigger();
        QVERIFY(!g.w.gameMgr());
        QVERIFY(prompter.texts().first().endsWith(QStringLiteral("\nStart ?")));
    }
    QVERIFY(!holdsGameTab(g.w));
    QVERIFY(isStartPage(g.w.currentView()));
    QCOMPARE(bar->topLevelItemCount(), 0);
    QVERIFY(!bar->m_view);
    QCOMPARE(position->text(), QString());
    QCOMPARE(code->text(), QString());
    QCOMPARE(types->currentText(), QString());

    // Back on the document the status bar shows its own again.
    g.w.tabWidget()->setCurrentIndex(0);
    QCOMPARE(position->text(), QStringLiteral("0(1:0)"));
    QCOMPARE(types->currentText(), f.view(0)->typeName());
}

QTEST_MAIN(TestMainWindowGame)
#include "test_MainWindowGame.moc"
