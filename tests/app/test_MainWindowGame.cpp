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
#include <QWindow>
#include <QtTest>

#include "Buffer.h"
#include "Document.h"
#include "FontSubstitutes.h"
#include "GameFinishedDlg.h"
#include "GameMgr.h"
#include "GameRecords.h"
#include "LoopbackHttpServer.h"
#include "OutlineBar.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"
#include "TLNStartPage.h"

using AppTest::Fixture;

namespace {
const QString siteKey = QStringLiteral("global/textmakerSite");

// The keys of a stage, written as its instruction names them. "'text'" is typed as it stands, "Key*n" is a key
// pressed n times, "Key>text" is a key pressed until the text at the cursor starts with text, and
// "replace:old>new" runs the replace dialog (F4) over what is selected, or the whole text. "step=words" is shown
// in the instruction as words.
using Keys = QStringList;

// The keys that take the player from where a stage starts the cursor to its first mark, and the rest of the keys
// that clear it. With named, the instruction names the rest too, each key as it is pressed, in order.
struct StageKeys
{
    Keys route;
    Keys rest;
    bool named = false;
};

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
        if (onMessage)
            onMessage(text);
        return ScriptedPrompter::message(icon, title, text, buttons, defaultButton);
    }
    // Runs while a box is being asked, before it is answered.
    std::function<void(const QString &text)> onMessage;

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

// A key as the instructions name it, as a key sequence.
QKeySequence keySequence(QString name)
{
    name.replace(QLatin1String("Enter"), QLatin1String("Return"));
    name.replace(QLatin1String("Delete"), QLatin1String("Del"));
    return QKeySequence(name);
}

// How the instruction names a step.
QString shown(const QString &step)
{
    const qsizetype words = step.indexOf(QLatin1Char('='));
    if (words > 0)
        return step.mid(words + 1);
    if (step.startsWith(QLatin1Char('\'')))
        return QStringLiteral("type \"%1\"").arg(step.mid(1, step.size() - 2));
    const qsizetype until = step.indexOf(QLatin1Char('>'));
    if (until > 0)
        return QStringLiteral("%1 to \"%2\"").arg(step.left(until), step.mid(until + 1));
    const QStringList parts = step.split(QLatin1Char('*'));
    QString key = parts.first();
    key.replace(QLatin1String(", "), QLatin1String(" "));
    return parts.size() > 1 ? key + QStringLiteral(" x") + parts.at(1) : key;
}

void press(const Keys &keys, EditView *view = nullptr)
{
    for (QString k : keys) {
        const qsizetype words = k.indexOf(QLatin1Char('='));
        if (words > 0)
            k = k.left(words);
        if (k.startsWith(QLatin1Char('\'')) && k.endsWith(QLatin1Char('\'')) && k.size() >= 2) {
            QTest::keyClicks(QApplication::focusWidget(), k.mid(1, k.size() - 2));
        } else if (k.startsWith(QLatin1String("replace:"))) {
            const QStringList parts = k.mid(8).split(QLatin1Char('>'));
            runReplaceDialog(parts.value(0), parts.value(1));
        } else if (k.contains(QLatin1Char('>'))) {
            const QKeySequence seq = keySequence(k.section(QLatin1Char('>'), 0, 0));
            const QString goal = k.section(QLatin1Char('>'), 1);
            QVERIFY2(view && !seq.isEmpty(), qPrintable(k));
            for (int i = 0; i < 100 && view->text(view->cursorPosition(), int(goal.size())) != goal; ++i)
                QTest::keySequence(QApplication::focusWidget(), seq);
            QVERIFY2(view->text(view->cursorPosition(), int(goal.size())) == goal, qPrintable(k));
        } else {
            const QStringList parts = k.split(QLatin1Char('*'));
            const QKeySequence seq = keySequence(parts.first());
            QVERIFY2(!seq.isEmpty(), qPrintable(k));
            const int n = parts.size() > 1 ? parts.at(1).toInt() : 1;
            for (int i = 0; i < n; ++i)
                QTest::keySequence(QApplication::focusWidget(), seq);
        }
    }
}

// How a player clears each shipped stage: the keys its instruction names, then the commands it teaches.
QList<StageKeys> lessonKeys(int lesson)
{
    switch (lesson) {
    case 1:
        return {
            {{"Down*4", "End", "Left"}, {"' * 2'"}, true},
            {{"Down*3", "Ctrl+Right"}, {"Ctrl+Delete"}, true},
            {{"Down*4", "End", "Ctrl+Left*5", "Left"}, {"Shift+Delete"}, true},
            {{"Down*3", "End"}, {"';'", "Down", "End", "';'", "Down", "End", "';'"}},
            {{"Down*5", "Shift+Down*2"}, {"Delete"}, true},
        };
    case 2:
        return {
            {{"Down*3", "Ctrl+Right"}, {"Ctrl+Shift+Right", "'scale '"}, true},
            {{"Down*5", "Shift+Down*2"}, {"Tab"}, true},
            {{"Down*5", "Shift+Down*2"}, {"Shift+Tab"}, true},
            {{"Down*6", "End"}, {"Enter", "'}'"}},
            {{"Down*4", "Ctrl+Right*3"}, {"Shift+Right*14", "'('"}, true},
        };
    case 3:
        return {
            {{"Ctrl+F", "'Helo'=type it", "Enter"}, {"'Hello'"}, true},
            {{"Ctrl+F", "'colr'=type it", "Enter"}, {"'color'", "F3", "'color'", "F3", "'color'", "F3", "'color'"}},
            {{"Down*5", "Ctrl+Right"}, {"Ctrl+F3", "'pos'", "F3", "'pos'", "F3", "'pos'"}, true},
            {{}, {"replace:tmp>value"}},
            {{"Down*4", "Shift+Down"}, {"replace:x>y"}},
        };
    case 4:
        return {
            {{"Down*3", "End", "Left"}, {"Ctrl+I", "Down", "End", "Left", "Ctrl+I"}},
            {{"Down*6", "Shift+Down*2"}, {"Ctrl+K, Ctrl+C"}, true},
            {{"Down*5", "Ctrl+Right*3"}, {"Ctrl+K, Ctrl+1", "Down", "Home", "Ctrl+Right*3", "Ctrl+K, Ctrl+1"}, true},
            {{"Down*6", "Shift+Down"}, {"Ctrl+X", "Down", "Ctrl+V"}, true},
            {{"Down*4", "End", "Left"},
             {"Ctrl+I", "Down", "End", "Left*2", "Ctrl+K, Ctrl+1", "Down", "Ctrl+K, Ctrl+C", "Down*2", "Home",
              "Shift+Down", "Delete"}},
        };
    }
    return {};
}

// The instruction at the top of the stage's text, its comment lines read as one sentence.
QString instruction(EditView *view)
{
    QStringList lines;
    for (int line = 0; line < view->lineCount(); ++line) {
        const int start = view->lineStartPosition(line);
        const int end = line + 1 < view->lineCount() ? view->lineStartPosition(line + 1) - 1 : view->textLength();
        const QString text = view->text(start, end - start);
        if (!text.startsWith(QLatin1String("// ")))
            break;
        lines << text.mid(3);
    }
    return lines.join(QLatin1Char(' '));
}

// Why the cursor after a stage's route is not at its first mark; empty when it is. At the mark means the cursor
// on the mark's start, the mark selected, or whole lines selected from the mark's line on, over the mark.
QString offTheMark(EditView *view)
{
    const std::vector<int64_t> &ranges = view->m_stageRanges;
    if (ranges.size() < 2)
        return QStringLiteral("no mark");
    const int start = int(ranges[0]);
    const int end = int(ranges[1]);
    const TextCursor *c = view->textCursor();
    const int from = c->selectionBegin();
    const int to = c->selectionEnd();
    const int markLine = view->positionToLine(start);
    const bool atMark = !view->hasSelection() && view->cursorPosition() == start;
    const bool markSelected = view->hasSelection() && from == start && to == end;
    const bool linesSelected = view->hasSelection() && from == view->lineStartPosition(markLine)
                               && to >= end && to == view->lineStartPosition(view->positionToLine(to));
    if (atMark || markSelected || linesSelected)
        return QString();
    return QStringLiteral("mark %1..%2 (line %3), cursor %4, selection %5..%6")
        .arg(start).arg(end).arg(markLine + 1).arg(view->cursorPosition()).arg(from).arg(to);
}

// The game view's text area and line-number area as a paint draws them now.
QImage viewPaint(EditView *view)
{
    QImage img(view->viewport()->size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    view->paintTo(&img);
    return img;
}

QImage lineNumberPaint(EditView *view)
{
    QImage img(QSize(view->lineNumberAreaWidth(), view->viewport()->height()), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    view->paintLineNumberAreaTo(&img);
    return img;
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
    void initTestCase()
    {
        AppTest::setUpProcess(m_settings.path());
        // As the program's start does: the default font family is the installed fixed-pitch one.
        FontSubstitutes::install();
    }

    void everyStagePlayedWithKeys_data();
    void everyStagePlayedWithKeys();
    void everyInstructionFitsTheDefaultWindow();
    void readyBoxShowsTheNewStageAlone_data();
    void readyBoxShowsTheNewStageAlone();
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
    void finishDialogTakesTheTypedName_data();
    void finishDialogTakesTheTypedName();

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
    const QList<StageKeys> stages = lessonKeys(lesson);
    QCOMPARE(stages.size(), GameMgr::StageCount);
    for (int s = 1; s <= GameMgr::StageCount; ++s) {
        const QString where = QStringLiteral("stage %1-%2: ").arg(lesson).arg(s);
        QCOMPARE(g.w.gameMgr()->stage(), s);
        // The player clicks into the game view, which also brings the window back after a dialog.
        g.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g.w));
        view->setFocus();
        QTRY_VERIFY2(view->hasFocus(), qPrintable(where + QStringLiteral("no focus")));
        // The instruction names the way to the mark from where the stage puts the cursor, and that way gets there.
        const StageKeys &keys = stages.at(s - 1);
        QStringList steps;
        for (const QString &k : keys.route)
            steps << shown(k);
        const QString route = steps.join(QStringLiteral(", "));
        QVERIFY2(instruction(view).contains(route),
                 qPrintable(where + QStringLiteral("the instruction does not say \"%1\": %2").arg(route, instruction(view))));
        // Each key of the rest is named as it is pressed, in order; words may stand between them.
        if (keys.named) {
            qsizetype at = 0;
            for (const QString &k : keys.rest) {
                const qsizetype found = instruction(view).indexOf(shown(k), at);
                QVERIFY2(found >= 0, qPrintable(where + QStringLiteral("the instruction does not go on with \"%1\": %2")
                                                            .arg(shown(k), instruction(view))));
                at = found + shown(k).size();
            }
        }
        QCOMPARE(view->cursorPosition(), 0);
        QVERIFY(!view->hasSelection());
        press(keys.route, view);
        if (!keys.route.isEmpty()) {
            QTRY_VERIFY(!QApplication::activeModalWidget());
            const QString off = offTheMark(view);
            QVERIFY2(off.isEmpty(), qPrintable(where + route + QStringLiteral(": ") + off));
        }
        press(keys.rest, view);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const QString message = where + QStringLiteral("got:\n%1\nwanted:\n%2").arg(view->allText(), g.w.gameMgr()->target());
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

// A first start without a window manager keeps the form's size; the game view is what the docks leave of it. Every
// instruction line must end inside the view, and the lines that the document map covers must end left of the map.
void TestMainWindowGame::everyInstructionFitsTheDefaultWindow()
{
    Fixture f;
    GameWindow g(f);
    QCOMPARE(g.w.size(), QSize(753, 450));
    ScriptedPrompter prompter;
    QStringList misfits;
    for (int lesson = 1; lesson <= GameRecords::LessonCount; ++lesson) {
        EditView *view = g.start(prompter, lesson);
        QVERIFY(view);
        for (int stage = 1; stage <= GameMgr::StageCount; ++stage) {
            if (stage > 1)
                QVERIFY(g.w.gameMgr()->nextStage());
            // A paint lays the stage out and draws its map.
            viewPaint(view);
            const int width = view->viewport()->width();
            const QImage map = view->document()->wholeMapPixmap();
            const int mapHeight = map.isNull() ? 0 : std::min(map.height(), view->viewport()->height());
            for (int line = 0; line < view->lineCount(); ++line) {
                const int start = view->lineStartPosition(line);
                const int end = line + 1 < view->lineCount() ? view->lineStartPosition(line + 1) - 1 : view->textLength();
                const QString text = view->text(start, end - start);
                if (!text.startsWith(QLatin1String("//")))
                    break;
                const bool underMap = view->viewLineToY(line) < mapHeight;
                const int room = underMap ? width - map.width() : width;
                const int right = view->linePositionToX(line, end - start);
                if (right > room)
                    misfits << QStringLiteral("%1-%2 line %3: %4 px of %5%6: %7")
                                   .arg(lesson).arg(stage).arg(line + 1).arg(right).arg(room)
                                   .arg(underMap ? QStringLiteral(" (left of the map)") : QString(), text);
            }
        }
        prompter.answer(Prompter::Yes);
        g.w.abortGame(view);
        QVERIFY(!g.w.gameMgr());
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
}

void TestMainWindowGame::readyBoxShowsTheNewStageAlone_data()
{
    everyStagePlayedWithKeys_data();
}

// While "Ready ?" is asked, the game view shows the new stage as a view that never held another one would: nothing
// of the stage before (the pair highlight at its cursor, its block in the margin, its map) is left in it.
void TestMainWindowGame::readyBoxShowsTheNewStageAlone()
{
    QFETCH(int, lesson);
    Fixture f;
    GameWindow g(f);
    ClockPrompter prompter(g.clock);
    EditView *view = g.start(prompter, lesson);
    QVERIFY(view);
    QStringList stale;
    int asked = 0;
    prompter.onMessage = [&](const QString &text) {
        if (!text.endsWith(QLatin1String("Ready ?")))
            return;
        ++asked;
        const int stage = g.w.gameMgr()->stage();
        const LessonStage s = GameMgr::splitLesson(readUtf8File(GameMgr::lessonPath(lesson, stage)));
        auto *doc = new Document;
        EditView fresh(&g.w, doc, view->typeSettings());
        fresh.setAttribute(Qt::WA_DontShowOnScreen);
        fresh.m_gameView = true;
        fresh.resize(view->size());
        fresh.show();
        fresh.setGameStage(s.initial, s.ranges);
        if (fresh.viewport()->size() != view->viewport()->size()) {
            stale << QStringLiteral("stage %1: viewport sizes differ").arg(stage);
            return;
        }
        view->restartCaret();
        fresh.restartCaret();
        if (viewPaint(view) != viewPaint(&fresh))
            stale << QStringLiteral("stage %1: text area").arg(stage);
        if (lineNumberPaint(view) != lineNumberPaint(&fresh))
            stale << QStringLiteral("stage %1: line-number area").arg(stage);
    };
    const QList<StageKeys> stages = lessonKeys(lesson);
    for (int s = 1; s <= GameMgr::StageCount; ++s) {
        g.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g.w));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        press(stages.at(s - 1).route, view);
        press(stages.at(s - 1).rest, view);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(g.w.gameMgr()->isCleared());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Escape);
    }
    QTRY_VERIFY(!g.w.gameMgr());
    QCOMPARE(asked, GameMgr::StageCount - 1);
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QStringLiteral("; "))));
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
    press({"Down*3", "Ctrl+Right", "Ctrl+Shift+Right", "'Scale '"});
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
    g.onFinish = [&] { g.w.onRecieved(other.toUtf8()); };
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

void TestMainWindowGame::finishDialogTakesTheTypedName_data()
{
    QTest::addColumn<int>("typed");
    QTest::newRow("as it comes up, before its activation") << 0;
    QTest::newRow("once it is active") << 1;
    QTest::newRow("after another window had the keyboard") << 2;
}

// The name typed into the finish dialog is the name stored, whenever the keys come: the window system may hand
// them to the dialog's window before it activates the dialog (a window manager does that late, or not at all,
// right after the Cleared box closed).
void TestMainWindowGame::finishDialogTakesTheTypedName()
{
    QFETCH(int, typed);
    Fixture f;
    GameWindow g(f);
    QString focused;
    g.w.setGameHooks([&g] { return g.clock.now; }, [&](GameFinishedDlg &dlg) {
        QTimer::singleShot(0, &dlg, [&] {
            QWindow *window = dlg.windowHandle();
            if (typed > 0 && QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; }))
                focused = QApplication::focusWidget()->objectName();
            if (typed > 1) {
                QWidget other;
                other.resize(100, 100);
                other.show();
                other.activateWindow();
                (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; });
                other.close();
                dlg.activateWindow();
                (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; });
            }
            for (const char c : {'z', 'e', 'd'})
                QTest::keyClick(window, c);
            QTest::keyClick(window, Qt::Key_Return);
        });
        return dlg.exec();
    });
    // The last name is offered, and typing replaces it.
    f.store().setValue(QStringLiteral("userName"), QStringLiteral("ann"));
    ScriptedPrompter prompter;
    playThrough(g, prompter, 1, 1000);
    QCOMPARE(f.store().value(QStringLiteral("userName")).toString(), QStringLiteral("zed"));
    if (typed > 0)
        QCOMPARE(focused, QStringLiteral("userName"));
}

QTEST_MAIN(TestMainWindowGame)
#include "test_MainWindowGame.moc"
