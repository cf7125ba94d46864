#pragma once

#include <QString>

class EditView;

// What the game view's check on Esc needs from the running practice game. The game layer implements it; the
// view reaches it through its window (ViewHost::gameSession), so the view never knows the game's classes.
class GameSession
{
public:
    // The player's answer in the finish dialog.
    struct FinishAnswer
    {
        bool send = false;
        QString userName;
    };

    virtual ~GameSession() = default;

    virtual bool isActive() const = 0;
    virtual EditView *gameView() const = 0;
    virtual int lesson() const = 0;
    virtual int stage() const = 0;
    // The view's text equals the stage's target.
    virtual bool isCleared() const = 0;
    // Milliseconds since the stage clock was last restarted; 0 before it first starts.
    virtual int elapsed() const = 0;
    virtual void restartTimer() = 0;
    virtual void addToTotal(int ms) = 0;
    // Loads the current stage again from its initial text.
    virtual void loadStage() = 0;
    // False after the last stage: the lesson is over.
    virtual bool nextStage() = 0;
    // The tips text of a stage; a null string when there is none.
    virtual QString tips(int lesson, int stage) const = 0;
    // Scores the finished lesson, updates its records and asks the player in the finish dialog.
    virtual FinishAnswer finishLesson() = 0;
};
