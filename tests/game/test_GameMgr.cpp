// Lesson splitting, the shipped lessons, stages in a real view and the check that Esc runs.
#include <QSignalSpy>
#include <QtTest>

#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "FakeViewHost.h"
#include "GameFinishedDlg.h"
#include "GameMgr.h"
#include "GameRecords.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"
#include "TypeSettings.h"

using Ranges = std::vector<int64_t>;
// Lets QTest data columns carry range lists, which hold start and end offsets in pairs.
Q_DECLARE_METATYPE(Ranges)

namespace {
// Every box moves the clock on, as a player reading it would.
class ClockPrompter : public ScriptedPrompter
{
public:
    explicit ClockPrompter(qint64 &clock)
        : m_clock(clock)
    {
    }
    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override
    {
        // Adds a minute per box shown, so a test can prove that time spent on boxes does not count
        // toward the stage time.
        m_clock += 60000;
        return ScriptedPrompter::message(icon, title, text, buttons, defaultButton);
    }

private:
    // Refers to the fixture's clock, so the prompter must not outlive that clock.
    qint64 &m_clock;
};

struct GameFixture
{
    GameFixture()
        : game(&data2, &host.store())
    {
        ts = host.testTypeSettings(QStringLiteral("CPP"));
        doc = new Document;
        doc->setNewLineCode(NewLineCode::LF);
        view = new EditView(&host, doc, ts);
        view->m_gameView = true;
        view->resize(600, 400);
        view->show();
        // The host holds the game, so the view's Esc check can reach it.
        host.game = &game;
        // Game time comes from the clock field, which tests advance by hand; it starts at 1000 ms.
        game.setClock([this] { return clock; });
        // Stands in for running the finish dialog: it records the message and whether sending was
        // offered, fills in a user name and accepts at once.
        game.setFinishRunner([this](GameFinishedDlg &dlg) {
            finishMessage = dlg.message();
            sendOffered = dlg.isSendOffered();
            dlg.setUserNameText(QStringLiteral("tester"));
            return int(QDialog::Accepted);
        });
    }
    ~GameFixture() { delete view; }

    void setText(const QString &text)
    {
        // Deletes everything and then inserts, so the new text goes through the view's edit calls
        // instead of a stage load.
        view->deleteTextAt(0, view->textLength());
        view->insertTextAt(0, text);
    }
    LessonStage stage(int lesson, int s) const
    {
        // Reads and splits the shipped lesson file, giving what the game should have loaded for
        // that stage.
        return GameMgr::splitLesson(readUtf8File(GameMgr::lessonPath(lesson, s)));
    }

    FakeViewHost host;
    QByteArray data2 = QByteArray(GameRecords::Data2Size, '\0');
    GameMgr game;
    TypeSettings *ts = nullptr;
    Document *doc = nullptr;
    EditView *view = nullptr;
    qint64 clock = 1000;
    QString finishMessage;
    bool sendOffered = false;
};
} // namespace

class TestGameMgr : public QObject
{
    Q_OBJECT

private slots:
    void splitLesson_data();
    void splitLesson();
    void shippedLessonsAreWellFormed();
    void missingLessonReadsEmpty();
    void startLoadsTheFirstStage();
    void nextStageStopsAfterTheFifth();
    void clearedIsAnExactComparison();
    void notClearedOkKeepsTimeRetryDropsIt();
    void notClearedHelpShowsTheTips();
    void clearedAddsTheTimeAndLoadsTheNextStage();
    void retryAfterClearCountsBothTimes();
    void finishScoresTheLessonOnce();
    void finishWithoutServerOffersNoSending();
    void rangesComeBackWhenEveryEditIsUndone();
};

void TestGameMgr::splitLesson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Ranges>("ranges");
    // 《old｜new》 marks one change: old stays in the initial text, new goes into the target, and the
    // range covers old's offsets in the initial text. Here b sits at 1..2.
    QTest::newRow("delete") << u"a《b》c"_qs << u"abc"_qs << u"ac"_qs << Ranges{1, 2};
    QTest::newRow("replace") << u"a《b｜x》c"_qs << u"abc"_qs << u"axc"_qs << Ranges{1, 2};
    // An empty old part gives an empty range at the insertion point, 1..1.
    QTest::newRow("insert") << u"a《｜x》c"_qs << u"ac"_qs << u"axc"_qs << Ranges{1, 1};
    QTest::newRow("adjacent deletions") << u"《a》《b》"_qs << u"ab"_qs << QString() << Ranges{0, 1, 1, 2};
    QTest::newRow("adjacent replacements") << u"《a｜xy》《b｜z》"_qs << u"ab"_qs << u"xyz"_qs << Ranges{0, 1, 1, 2};
    // The insertion's empty range and the deletion's range share offset 0, so ranges are sorted
    // but may touch.
    QTest::newRow("insert then delete") << u"《｜x》《a》b"_qs << u"ab"_qs << u"xb"_qs << Ranges{0, 0, 0, 1};
    // A CR outside the marks is dropped from both texts, which moves the offsets: c sits at 3 in
    // "a\nbcd".
    QTest::newRow("CR outside") << u"a\r\nb《c》d\r\n"_qs << u"a\nbcd\n"_qs << u"a\nbd\n"_qs << Ranges{3, 4};
    // Inside an old part the CR is kept in the initial text, so the range 1..3 spans the CR and
    // the newline.
    QTest::newRow("CR inside the old part") << u"a《\r\n｜\n》b"_qs << u"a\r\nb"_qs << u"a\nb"_qs << Ranges{1, 3};
    // Dropping the CR puts y at offset 2, after x and the newline.
    QTest::newRow("CR after a region") << u"《x》\r\n《y》"_qs << u"x\ny"_qs << u"\n"_qs << Ranges{0, 1, 2, 3};
    // An unclosed part runs to the end of the text; without a bar, all of it is old.
    QTest::newRow("unclosed old part") << u"ab《cd"_qs << u"abcd"_qs << u"ab"_qs << Ranges{2, 4};
    QTest::newRow("unclosed new part") << u"ab《c｜d"_qs << u"abc"_qs << u"abd"_qs << Ranges{2, 3};
    // A mark opened at the very end gives an empty range at the end, 2..2.
    QTest::newRow("unclosed at the end") << u"ab《"_qs << u"ab"_qs << u"ab"_qs << Ranges{2, 2};
    QTest::newRow("no markers") << u"plain\n"_qs << u"plain\n"_qs << u"plain\n"_qs << Ranges{};
    // A bar or closing mark with no opening mark stays as plain text in both.
    QTest::newRow("bar and close outside") << u"a｜b》c"_qs << u"a｜b》c"_qs << u"a｜b》c"_qs << Ranges{};
    QTest::newRow("empty") << QString() << QString() << QString() << Ranges{};
}

void TestGameMgr::splitLesson()
{
    QFETCH(QString, text);
    QFETCH(QString, initial);
    QFETCH(QString, target);
    QFETCH(Ranges, ranges);
    const LessonStage s = GameMgr::splitLesson(text);
    QCOMPARE(s.initial, initial);
    QCOMPARE(s.target, target);
    QCOMPARE(s.ranges, ranges);
}

void TestGameMgr::shippedLessonsAreWellFormed()
{
    // Every lesson and every stage shipped as a resource.
    for (int lesson = 1; lesson <= GameRecords::LessonCount; ++lesson) {
        for (int stage = 1; stage <= GameMgr::StageCount; ++stage) {
            const QByteArray name = QStringLiteral("lesson %1-%2").arg(lesson).arg(stage).toUtf8();
            const QString text = readUtf8File(GameMgr::lessonPath(lesson, stage));
            QVERIFY2(!text.isEmpty(), name);
            QVERIFY2(!text.contains(QLatin1Char('\r')), name);
            QVERIFY2(!GameMgr().tips(lesson, stage).isEmpty(), name);
            // Opened and closed in turn, never nested.
            int depth = 0;
            for (QChar c : text) {
                // depth rises at each opening mark and falls at each closing one. Any value other
                // than 0 or 1 means nesting or a stray close.
                depth += c == u'《' ? 1 : c == u'》' ? -1 : 0;
                QVERIFY2(depth == 0 || depth == 1, name);
            }
            QVERIFY2(depth == 0, name);
            const LessonStage s = GameMgr::splitLesson(text);
            // Each stage must require at least one change.
            QVERIFY2(s.initial != s.target, name);
            // Ranges come in start and end pairs, sorted, and stay within the initial text.
            QVERIFY2(!s.ranges.empty() && s.ranges.size() % 2 == 0, name);
            QVERIFY2(std::is_sorted(s.ranges.begin(), s.ranges.end()), name);
            QVERIFY2(s.ranges.back() <= s.initial.size(), name);
            for (const QString &t : {s.initial, s.target}) {
                QVERIFY2(!t.contains(u'《') && !t.contains(u'》') && !t.contains(u'｜'), name);
                QVERIFY2(t.endsWith(QLatin1Char('\n')), name);
            }
        }
    }
}

void TestGameMgr::missingLessonReadsEmpty()
{
    // A lesson with no resource reads as an empty string instead of failing.
    QVERIFY(readUtf8File(QStringLiteral(":/MainWindow/Resources/lesson-9-9.txt")).isEmpty());
    QVERIFY(GameMgr().tips(9, 9).isNull());
    GameFixture f;
    // Starting that lesson loads an empty stage with no ranges.
    f.game.start(9, f.view);
    QCOMPARE(f.view->textLength(), 0);
    QVERIFY(f.view->m_stageRanges.empty());
    // A stage without text is cleared by its first check.
    QVERIFY(f.game.isCleared());
}

void TestGameMgr::startLoadsTheFirstStage()
{
    GameFixture f;
    // Left-over text checks that start replaces whatever the view held.
    f.setText(QStringLiteral("left over\n"));
    QVERIFY(!f.game.isActive());
    f.game.start(2, f.view);
    const LessonStage s = f.stage(2, 1);
    QVERIFY(f.game.isActive());
    QCOMPARE(f.game.lesson(), 2);
    QCOMPARE(f.game.stage(), 1);
    QCOMPARE(f.game.total(), 0);
    QCOMPARE(f.view->allText(), s.initial);
    QCOMPARE(f.game.target(), s.target);
    QCOMPARE(f.view->m_stageRanges, s.ranges);
    // Both the view and its buffer keep their own copy of the stage ranges.
    QCOMPARE(f.view->buffer()->m_gameRanges, s.ranges);
    QCOMPARE(f.view->cursorPosition(), 0);
    // Loading a stage is not an edit: the view is unmodified and has no undo, so undo cannot bring
    // back the left-over text.
    QVERIFY(!f.view->isModified());
    QVERIFY(!f.view->buffer()->canUndo());
    QCOMPARE(f.view->gameTime(), 0);
    // Another start while the game runs changes nothing.
    f.game.start(3, f.view);
    QCOMPARE(f.game.lesson(), 2);
    QCOMPARE(f.view->allText(), s.initial);
}

void TestGameMgr::nextStageStopsAfterTheFifth()
{
    GameFixture f;
    f.game.start(1, f.view);
    for (int stage = 2; stage <= 5; ++stage) {
        QVERIFY(f.game.nextStage());
        QCOMPARE(f.game.stage(), stage);
        QCOMPARE(f.view->allText(), f.stage(1, stage).initial);
    }
    // After the fifth stage nextStage returns false and the stage stays at 5.
    QVERIFY(!f.game.nextStage());
    QCOMPARE(f.game.stage(), 5);
}

void TestGameMgr::clearedIsAnExactComparison()
{
    GameFixture f;
    f.game.start(1, f.view);
    const QString target = f.game.target();
    QVERIFY(!f.game.isCleared());
    // A trailing blank, a change of case or CRLF line ends each fail the check, so nothing is
    // normalized.
    f.setText(target);
    QVERIFY(f.game.isCleared());
    f.setText(target + QLatin1Char(' '));
    QVERIFY(!f.game.isCleared());
    f.setText(target.toUpper());
    QVERIFY(!f.game.isCleared());
    QString crlf = target;
    f.setText(crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    QVERIFY(!f.game.isCleared());
}

void TestGameMgr::notClearedOkKeepsTimeRetryDropsIt()
{
    GameFixture f;
    ScriptedPrompter prompter;
    f.game.start(1, f.view);
    // restartTimer takes the current clock as the stage start, so the 5000 ms added next is the
    // stage time.
    f.game.restartTimer();
    f.clock += 5000;
    f.view->insertTextAt(0, QStringLiteral("x"));
    prompter.answer(Prompter::Ok);
    f.view->escapeKey();
    QCOMPARE(prompter.messages().size(), 1);
    const ScriptedPrompter::Message m = prompter.messages().first();
    QCOMPARE(m.icon, Prompter::Warning);
    QCOMPARE(m.title, QStringLiteral("TessolinGame"));
    QCOMPARE(m.text, QStringLiteral("Lesson-1 #1/5\nNot Cleared."));
    QCOMPARE(m.buttons, int(Prompter::Ok | Prompter::Retry | Prompter::Help));
    // Not cleared, answered with Ok: the running time of 5000 ms is kept.
    QCOMPARE(f.view->gameTime(), 5000);
    // OK: the player goes on with the edit made.
    QVERIFY(f.view->allText().startsWith(QLatin1Char('x')));

    f.clock += 2000;
    prompter.answer(Prompter::Retry);
    f.view->escapeKey();
    // Retry reloads the stage's initial text, sets its time back to 0 and adds nothing to the
    // total.
    QCOMPARE(f.view->gameTime(), 0);
    QCOMPARE(f.view->allText(), f.stage(1, 1).initial);
    QVERIFY(!f.view->isModified());
    QCOMPARE(f.game.stage(), 1);
    QCOMPARE(f.game.total(), 0);
}

void TestGameMgr::notClearedHelpShowsTheTips()
{
    GameFixture f;
    ScriptedPrompter prompter;
    f.game.start(1, f.view);
    prompter.answer(Prompter::Help);
    // Help brings a second box, an information box holding this stage's tips. The stage stays at
    // 1.
    f.view->escapeKey();
    QCOMPARE(prompter.messages().size(), 2);
    QCOMPARE(prompter.messages().at(1).icon, Prompter::Information);
    QCOMPARE(prompter.messages().at(1).text, f.game.tips(1, 1));
    QCOMPARE(f.game.stage(), 1);
}

void TestGameMgr::clearedAddsTheTimeAndLoadsTheNextStage()
{
    GameFixture f;
    ClockPrompter prompter(f.clock);
    f.game.start(1, f.view);
    f.game.restartTimer();
    // 12.5 seconds pass before the target is put in; the ClockPrompter then adds a minute for each
    // box.
    f.clock += 12500;
    f.setText(f.game.target());
    f.view->escapeKey();
    QCOMPARE(prompter.messages().size(), 2);
    const ScriptedPrompter::Message cleared = prompter.messages().at(0);
    QCOMPARE(cleared.title, QStringLiteral("TessolinGame"));
    QCOMPARE(cleared.buttons, int(Prompter::Ok | Prompter::Retry));
    // The Cleared box shows 12500 ms as 12.5 sec and appends the stage tips.
    QCOMPARE(cleared.text, QStringLiteral("<p>Lesson-1 #1/5 Cleared.<br>time = 12.5 sec\n<hr>\n") + f.game.tips(1, 1));
    QCOMPARE(prompter.messages().at(1).text, QStringLiteral("Lesson-1 #2/5\nReady ?"));
    QCOMPARE(f.game.stage(), 2);
    // Only the 12500 ms is added; the two minutes of boxes are not.
    QCOMPARE(f.game.total(), 12500);
    QCOMPARE(f.view->allText(), f.stage(1, 2).initial);
    // The two minutes spent on the boxes do not count: the next check sees only what comes after them.
    f.clock += 1000;
    f.view->escapeKey();
    QCOMPARE(f.view->gameTime(), 1000);
}

void TestGameMgr::retryAfterClearCountsBothTimes()
{
    GameFixture f;
    ScriptedPrompter prompter;
    f.game.start(1, f.view);
    // Two nextStage calls reach stage 3 without playing the earlier ones.
    f.game.nextStage();
    f.game.nextStage();
    f.game.restartTimer();
    f.clock += 3000;
    f.setText(f.game.target());
    // Retry on the Cleared box replays stage 3, yet its 3000 ms stays in the total. Clearing it
    // again adds 4000, giving 7000.
    prompter.answer(Prompter::Retry);
    f.view->escapeKey();
    QCOMPARE(prompter.messages().at(1).text, QStringLiteral("Lesson-1 #3/5\nReady ?"));
    QCOMPARE(f.game.stage(), 3);
    QCOMPARE(f.view->allText(), f.stage(1, 3).initial);
    f.clock += 4000;
    f.setText(f.game.target());
    f.view->escapeKey();
    QCOMPARE(f.game.total(), 7000);
    QCOMPARE(f.game.stage(), 4);
}

void TestGameMgr::finishScoresTheLessonOnce()
{
    GameFixture f;
    ScriptedPrompter prompter;
    // The page address contains an & that must appear as &amp; in the finish HTML.
    f.game.setLessonPage([](int lesson) { return QStringLiteral("http://127.0.0.1:9/tln/lesson-%1.html?a=1&b=2").arg(lesson); });
    QSignalSpy finished(f.view, &EditView::gameFinished);
    f.game.start(3, f.view);
    f.game.restartTimer();
    for (int stage = 1; stage <= 5; ++stage) {
        // 3999 ms per stage over five stages totals 19995 ms, shown as 19.995 sec; the average
        // shows as 19 sec.
        f.clock += 3999;
        f.setText(f.game.target());
        f.view->escapeKey();
    }
    // gameFinished fires once, with the dialog accepted and the runner's user name, which is also
    // saved in the store.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("tester"));
    QCOMPARE(f.host.store().value(QStringLiteral("userName")).toString(), QStringLiteral("tester"));
    QVERIFY(f.sendOffered);
    QVERIFY(f.finishMessage.startsWith(QStringLiteral("<p>Lesson-3 Finished.\n<br>totalTime = 19.995 sec\n<br>★★★★★")));
    QVERIFY(f.finishMessage.contains(QStringLiteral("Count = 1, Ave = 19 sec, Best = 19.995 sec")));
    QVERIFY(f.finishMessage.contains(
        QStringLiteral("<a href=\"http://127.0.0.1:9/tln/lesson-3.html?a=1&amp;b=2\">here</a>")));
    // The lesson record in data2 holds one play, with sum and best both 19995.
    const GameRecords::LessonRecord r = GameRecords::lessonRecord(f.data2, 3);
    QCOMPARE(r.count, 1u);
    QCOMPARE(r.sum, quint64(19995));
    QCOMPARE(r.best, 19995u);
    // The fifth Cleared box ends the check: no Ready box after it.
    QCOMPARE(prompter.messages().last().text.left(27), QStringLiteral("<p>Lesson-3 #5/5 Cleared.<b"));
}

void TestGameMgr::finishWithoutServerOffersNoSending()
{
    GameFixture f;
    ScriptedPrompter prompter;
    QSignalSpy finished(f.view, &EditView::gameFinished);
    f.game.start(1, f.view);
    // No lesson page is set here, and the clock never moves, so each stage takes 0 ms.
    for (int stage = 1; stage <= 5; ++stage) {
        f.setText(f.game.target());
        f.view->escapeKey();
    }
    QCOMPARE(finished.size(), 1);
    // The runner pressed the only button there is; nothing is to be sent.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // Without a lesson page, the finish message has no link and no sending offer.
    QVERIFY(!f.sendOffered);
    QVERIFY(!f.finishMessage.contains(QStringLiteral("<a ")));
    QVERIFY(!f.finishMessage.contains(QStringLiteral("ranking server ?")));
}

void TestGameMgr::rangesComeBackWhenEveryEditIsUndone()
{
    GameFixture f;
    f.game.start(1, f.view);
    const Ranges ranges = f.view->m_stageRanges;
    // Inserting three characters in front shifts the buffer's first range by 3.
    f.view->insertTextAt(0, QStringLiteral("abc"));
    QCOMPARE(f.view->buffer()->m_gameRanges.front(), ranges.front() + 3);
    f.view->buffer()->undo();
    QVERIFY(!f.view->isModified());
    QImage img(f.view->viewport()->size(), QImage::Format_RGB32);
    // The ranges are compared after a paint into an offscreen image, once the undo has left the
    // view unmodified.
    f.view->paintTo(&img);
    QCOMPARE(f.view->buffer()->m_gameRanges, ranges);
}

// QTEST_MAIN provides a full application object, which the shown EditView needs.
QTEST_MAIN(TestGameMgr)
#include "test_GameMgr.moc"
