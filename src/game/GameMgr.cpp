/*
 * Reads each stage of a built-in lesson from the compiled-in resources and splits its markers into
 * the text the player starts from, the text to reach and the marked ranges, then hands the first
 * and third to the game view. start() must run first: it sets the lesson and loads stage 1, and
 * nextStage() then moves through the StageCount stages. The stage timer reads an injectable clock,
 * or else a steady clock. finishLesson() adds the lesson's total to the statistics in m_data2
 * before it shows the finish dialog, so a finish is counted whatever the player answers.
 */
#include "GameMgr.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <climits>

#include "Buffer.h"
#include "EditView.h"
#include "GameFinishedDlg.h"
#include "GameRecords.h"

// The lesson texts are a resource of this library; a static library links it only when asked by name.
static void initLessonResources()
{
    // A function-local static is initialised once, even across threads, so the resource is
    // registered on the first call only.
    static const bool done = [] {
        Q_INIT_RESOURCE(Lessons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
constexpr char16_t RegionOpen = u'《';
constexpr char16_t RegionBar = u'｜';
constexpr char16_t RegionClose = u'》';

qint64 steadyNow()
{
    // Readings count from the first call, not from the program start; only differences between
    // them are used.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

QString readUtf8File(const QString &path)
{
    initLessonResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

GameMgr::GameMgr(QByteArray *data2, QSettings *store)
    : m_data2(data2)
    , m_store(store)
{
    initLessonResources();
}

QString GameMgr::lessonPath(int lesson, int stage)
{
    return QStringLiteral(":/MainWindow/Resources/lesson-%1-%2.txt").arg(lesson).arg(stage);
}

QString GameMgr::tipsPath(int lesson, int stage)
{
    return QStringLiteral(":/MainWindow/Resources/tech-%1-%2.txt").arg(lesson).arg(stage);
}

LessonStage GameMgr::splitLesson(const QString &text)
{
    enum class State { Outside, Old, New };
    LessonStage s;
    State state = State::Outside;
    int skipped = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (state) {
        case State::Outside:
            if (c == RegionOpen) {
                // Positions are indices into initial: each marker and each dropped character
                // raises skipped. For "a《bc｜d》e", initial is "abce", target is "ade" and ranges is
                // {1, 3}, the span of "bc".
                s.ranges.push_back(i - skipped);
                ++skipped;
                state = State::Old;
            } else if (c == u'\r') {
                // A carriage return outside a region is dropped from both texts, so CRLF lesson
                // files compare equal to the view's text.
                ++skipped;
            } else {
                s.initial += QChar(c);
                s.target += QChar(c);
            }
            break;
        case State::Old:
            if (c == RegionBar || c == RegionClose) {
                s.ranges.push_back(i - skipped);
                ++skipped;
                state = c == RegionBar ? State::New : State::Outside;
            } else {
                // The old part goes only into the initial text; the target gets the new part
                // instead.
                s.initial += QChar(c);
            }
            break;
        case State::New:
            // Nothing of the new part, nor the closing mark, is in the initial text, so every
            // character here counts as skipped.
            ++skipped;
            if (c == RegionClose)
                state = State::Outside;
            else
                s.target += QChar(c);
            break;
        }
    }
    // A region left open ends with the text, so every start has its end.
    if (state == State::Old)
        s.ranges.push_back(n - skipped);
    return s;
}

void GameMgr::start(int lesson, EditView *view)
{
    // A second start while a game runs leaves lesson, stage and total as they are.
    if (m_active)
        return;
    m_total = 0;
    m_lesson = lesson;
    m_view = view;
    m_active = true;
    m_stage = 1;
    loadStage();
}

void GameMgr::loadStage()
{
    const LessonStage s = splitLesson(readUtf8File(lessonPath(m_lesson, m_stage)));
    m_target = s.target;
    if (m_view)
        m_view->setGameStage(s.initial, s.ranges);
}

bool GameMgr::nextStage()
{
    // At the last stage the stage stays where it is; false tells the caller the lesson is over.
    if (m_stage >= StageCount)
        return false;
    ++m_stage;
    loadStage();
    return true;
}

bool GameMgr::isCleared() const
{
    if (!m_active || !m_view)
        return false;
    // The cheap length check comes first, so the whole text is fetched only when the lengths
    // match.
    return m_view->textLength() == m_target.size() && m_view->allText() == m_target;
}

qint64 GameMgr::now() const
{
    return m_clock ? m_clock() : steadyNow();
}

int GameMgr::elapsed() const
{
    // Before restartTimer() has run, no time has passed.
    if (m_timerStart < 0)
        return 0;
    // Clamped so that a clock that goes back gives 0 and a long run stays within int.
    return int(std::clamp<qint64>(now() - m_timerStart, 0, INT_MAX));
}

void GameMgr::restartTimer()
{
    m_timerStart = now();
}

QString GameMgr::tips(int lesson, int stage) const
{
    initLessonResources();
    QFile file(tipsPath(lesson, stage));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

GameSession::FinishAnswer GameMgr::finishLesson()
{
    GameRecords::LessonRecord record;
    // Without a statistics record the dialog shows an empty record.
    if (m_data2)
        record = GameRecords::addFinish(*m_data2, m_lesson, m_total);
    const QString page = m_lessonPage ? m_lessonPage(m_lesson) : QString();
    GameFinishedDlg dlg(m_store, m_view ? m_view->window() : nullptr);
    dlg.setMessage(GameRecords::finishText(m_lesson, m_total, record, page));
    dlg.setSendOffered(!page.isEmpty());
    const int result = m_finishRunner ? m_finishRunner(dlg) : dlg.exec();
    FinishAnswer answer;
    // Accepted counts as a send only while sending is offered; with no lesson page, the one button
    // is a plain close.
    answer.send = result == QDialog::Accepted && dlg.isSendOffered();
    // Read on every answer, since userName() also stores the name.
    answer.userName = dlg.userName();
    return answer;
}
