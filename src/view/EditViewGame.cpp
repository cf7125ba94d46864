// The practice game's view: loading a stage, and the check that Esc runs.
#include "EditView.h"

#include "Buffer.h"
#include "Document.h"
#include "GameSession.h"
#include "Prompter.h"
#include "TextCursor.h"
#include "ViewHost.h"

namespace {
const QString gameTitle = QStringLiteral("TessolinGame");

// Turns milliseconds into seconds with up to six significant digits; for example, 12345 becomes
// "12.345".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}
} // namespace

// Replaces the text with basicInsertText, resets the cursor and auto-indent, and keeps the stage
// ranges both in the view and in the buffer. The view is marked as a game view even when there is
// no buffer.
void EditView::setGameStage(const QString &initialText, const std::vector<int64_t> &ranges)
{
    m_gameView = true;
    Buffer *b = buffer();
    if (!b)
        return;
    b->clear();
    // Ranges are stored after the text goes in, so the insertion does not shift them.
    b->m_gameRanges.clear();
    b->basicInsertText(0, initialText);
    ++b->m_editCounter;
    m_textCursor->setBoxSelectionMode(false);
    m_textCursor->setPosition(0);
    checkAssocParen();
    m_stageRanges = ranges;
    b->m_gameRanges = ranges;
    m_autoIndentPos = -1;
    invalidateLineStates();
    updateScrollBar();
    makeCursorVisible(false);
    // The stage clock starts again at zero and then gathers time across every later check.
    m_gameTime = 0;
    emit modifiedChanged();
    emitCursorPosChanged();
    updateView();
}

void EditView::checkLesson()
{
    GameSession *game = m_mainWindow ? m_mainWindow->gameSession() : nullptr;
    if (!game || !game->isActive() || game->gameView() != this)
        return;
    const int lesson = game->lesson();
    const int stage = game->stage();
    Prompter *prompter = Prompter::instance();
    // Each check adds the elapsed time, whether or not the stage is cleared. A 3000 ms failed try
    // followed by a 2000 ms clear is reported as 5 sec.
    m_gameTime += game->elapsed();

    if (game->isCleared()) {
        game->addToTotal(m_gameTime);
        QString text = tr("<p>Lesson-%1 #%2/5 Cleared.<br>time = %3 sec\n").arg(lesson).arg(stage).arg(seconds(m_gameTime));
        const QString tips = game->tips(lesson, stage);
        if (!tips.isNull())
            text += tr("<hr>\n") + tips;
        // The lesson's own HTML, numbers and tips only: shown laid out.
        const int answer =
            prompter->htmlMessage(Prompter::Question, gameTitle, text, Prompter::Ok | Prompter::Retry, Prompter::Ok);
        // Retry loads the same stage again. Otherwise the session moves on, and when there is no
        // next stage the lesson ends.
        if (answer == Prompter::Retry) {
            game->loadStage();
        } else if (!game->nextStage()) {
            const GameSession::FinishAnswer finish = game->finishLesson();
            emit gameFinished(finish.send, finish.userName);
            // Returns before the timer restarts, since the lesson is over.
            return;
        }
        // The stage is read again here, so the box names the stage just loaded or moved to.
        prompter->message(Prompter::Information, tr("TessolinEditor"),
                          tr("Lesson-%1 #%2/5\nReady ?").arg(lesson).arg(game->stage()), Prompter::Ok);
    } else {
        const int answer = prompter->message(Prompter::Warning, gameTitle,
                                             tr("Lesson-%1 #%2/5\nNot Cleared.").arg(lesson).arg(stage),
                                             Prompter::Ok | Prompter::Retry | Prompter::Help, Prompter::Ok);
        if (answer == Prompter::Help) {
            const QString tips = game->tips(lesson, stage);
            prompter->htmlMessage(Prompter::Information, gameTitle,
                                  tips.isNull() ? tr("<p>couldn't open help file.") : tips, Prompter::Ok);
        } else if (answer == Prompter::Retry) {
            game->loadStage();
        }
    }
    // The time spent reading the boxes does not count.
    game->restartTimer();
}
