#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "GameSession.h"

class EditView;
class GameFinishedDlg;
class QSettings;

// A stage as its lesson text gives it: the text the player starts from, the text to reach, and the marked
// ranges of the initial text (start and end in pairs, in the order of the regions).
struct LessonStage
{
    QString initial;
    QString target;
    std::vector<int64_t> ranges;
};

// The whole file or resource decoded as UTF-8; empty when it cannot be opened.
QString readUtf8File(const QString &path);

// The state of the one running practice game: lesson, stage, the lesson's time so far, the target of the stage
// and the game view. It turns the built-in lesson texts into stages and scores a finished lesson.
class GameMgr : public GameSession
{
public:
    static constexpr int StageCount = 5;

    // Milliseconds of a steady clock; tests give their own.
    using Clock = std::function<qint64()>;
    // How the finish dialog runs; exec() unless a test drives it. Returns the dialog's result code.
    using FinishRunner = std::function<int(GameFinishedDlg &)>;
    // The address of a lesson's page on the maker's server; empty when no server is set.
    using LessonPage = std::function<QString(int lesson)>;

    // data2: the statistics record a finished lesson updates (the window's, outliving the game).
    // store: where the finish dialog keeps the player's name; null means the application's store.
    explicit GameMgr(QByteArray *data2 = nullptr, QSettings *store = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setFinishRunner(FinishRunner runner) { m_finishRunner = std::move(runner); }
    void setLessonPage(LessonPage page) { m_lessonPage = std::move(page); }

    // Starts lesson at stage 1 in view; nothing while a game runs.
    void start(int lesson, EditView *view);
    int total() const { return m_total; }
    QString target() const { return m_target; }

    // The markers of a lesson text: a region opens with 《, holds the old part, optionally ｜ and the new part,
    // and closes with 》. A region left open runs to the end of the text.
    static LessonStage splitLesson(const QString &text);
    static QString lessonPath(int lesson, int stage);
    static QString tipsPath(int lesson, int stage);

    // --- GameSession
    bool isActive() const override { return m_active; }
    EditView *gameView() const override { return m_view; }
    int lesson() const override { return m_lesson; }
    int stage() const override { return m_stage; }
    bool isCleared() const override;
    int elapsed() const override;
    void restartTimer() override;
    void addToTotal(int ms) override { m_total += ms; }
    void loadStage() override;
    bool nextStage() override;
    QString tips(int lesson, int stage) const override;
    FinishAnswer finishLesson() override;

private:
    qint64 now() const;

    bool m_active = false;
    int m_lesson = 1;
    int m_stage = 1;
    int m_total = 0;
    QString m_target;
    QPointer<EditView> m_view;
    // Clock reading when the stage timer last started; negative before it first starts.
    qint64 m_timerStart = -1;
    QByteArray *m_data2 = nullptr;
    QSettings *m_store = nullptr;
    Clock m_clock;
    FinishRunner m_finishRunner;
    LessonPage m_lessonPage;
};
