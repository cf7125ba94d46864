// The practice game: starting a lesson in its own tab, aborting it, the finish with its result post and rank,
// and the statistics, clearing and ranking commands.
#include "MainWindow.h"

#include <QDesktopServices>
#include <QSplitter>

#include "Document.h"
#include "EditView.h"
#include "GameMgr.h"
#include "GameRecords.h"
#include "MakerSite.h"
#include "NewLineCode.h"
#include "Prompter.h"
#include "TLNStartPage.h"
#include "TabWidget.h"

namespace {
// Title of the game's message boxes.
const QString programTitle = QStringLiteral("TessolinEditor");
}

GameSession *MainWindow::gameSession()
{
    return m_gameMgr;
}

// The hooks are handed to GameMgr only when a manager is created, so new hooks reach the game only
// after endGame has deleted the current manager.
void MainWindow::setGameHooks(std::function<qint64()> clock, std::function<int(GameFinishedDlg &)> finishRunner)
{
    m_gameClock = std::move(clock);
    m_gameFinishRunner = std::move(finishRunner);
}

// First tries the running game's view by its parent page; failing that, searches a splitter page
// for any EditView flagged m_gameView.
EditView *MainWindow::gameViewAt(int index) const
{
    QWidget *page = m_tabWidget->widget(index);
    if (!page)
        return nullptr;
    EditView *game = m_gameMgr ? m_gameMgr->gameView() : nullptr;
    if (game && game->parentWidget() == page)
        return game;
    // A game view left without its game is still closed as one.
    auto *splitter = qobject_cast<QSplitter *>(page);
    // The loop runs only when the page is a QSplitter; any other page yields nullptr.
    for (int k = 0; splitter && k < splitter->count(); ++k) {
        QWidget *w = splitter->widget(k);
        if (isEditView(w) && static_cast<EditView *>(w)->m_gameView)
            return static_cast<EditView *>(w);
    }
    return nullptr;
}

void MainWindow::on_action_Lesson1_triggered()
{
    TessolinGame(1);
}

void MainWindow::on_action_Lesson2_triggered()
{
    TessolinGame(2);
}

void MainWindow::on_action_Lesson3_triggered()
{
    TessolinGame(3);
}

void MainWindow::on_action_Lesson4_triggered()
{
    TessolinGame(4);
}

// Creates the manager lazily with the stored hooks, and starts nothing while a game is already
// active, so only one game runs at a time.
void MainWindow::TessolinGame(int lesson)
{
    if (!m_gameMgr) {
        m_gameMgr = new GameMgr(&m_data2, m_store);
        m_gameMgr->setClock(m_gameClock);
        m_gameMgr->setFinishRunner(m_gameFinishRunner);
        // For example, lesson 2 asks MakerSite for "/tln/lesson-2.html".
        m_gameMgr->setLessonPage([this](int l) {
            return MakerSite::page(m_globalSettings.get(), QStringLiteral("/tln/lesson-%1.html").arg(l), versionText())
                .toString(QUrl::FullyEncoded);
        });
    }
    if (m_gameMgr->isActive())
        return;

    EditView *view = createView();
    view->m_gameView = true;
    // The lesson texts break lines with LF; Enter must type the same break for a stage to be cleared.
    view->document()->setNewLineCode(NewLineCode::LF);
    // Queued: gameFinished deletes this view through endGame, so it must not run inside the view's
    // own emission.
    connect(view, &EditView::gameFinished, this, &MainWindow::gameFinished, Qt::QueuedConnection);
    setViewTypeSettings(view, typeSettings(QStringLiteral("CPP")));
    ++m_newDocCount;
    const QString title = tr("TessolinGame");
    addView(view, title);

    // Started before the question so the game owns its view; the timer is restarted after the
    // prompts so the time spent in them is not counted.
    m_gameMgr->start(lesson, view);
    const int answer = Prompter::question(tr("TessolinGame is a game to learn the command of the TessolinEditor. \n")
                                              + tr("A lesson consists of five editing problems.\n")
                                              + tr("It is a good grade so that the editing time of the total is short.\n")
                                              + tr("\nStart ?"),
                                          Prompter::Yes | Prompter::No);
    // Declining goes through gameFinished(false): nothing is posted, the tab closes and the
    // manager is deleted.
    if (answer != Prompter::Yes) {
        gameFinished(false, QString());
        return;
    }
    Prompter::instance()->message(Prompter::Information, programTitle, tr("Lesson-%1 #1/5\nReady ?").arg(lesson),
                                  Prompter::Ok, Prompter::Ok);
    // Checked again, since the manager may have been deleted by gameFinished in the meantime.
    if (m_gameMgr)
        m_gameMgr->restartTimer();
}

// A null view is ignored; the box defaults to Cancel, and only Yes ends the game.
void MainWindow::abortGame(EditView *view)
{
    if (!view)
        return;
    if (Prompter::instance()->message(Prompter::Warning, tr("TessolinEditor"), tr("Abort TessolinGame ?"),
                                      Prompter::Yes | Prompter::Cancel, Prompter::Cancel)
        != Prompter::Yes)
        return;
    endGame(view);
}

// A view on a tab page goes with its page; a view outside the tabs is deleted on its own. The
// manager is deleted even when view is null.
void MainWindow::endGame(EditView *view)
{
    if (view) {
        const int index = m_tabWidget->indexOf(view->parentWidget());
        if (index >= 0)
            deletePage(index);
        else
            delete view;
    }
    delete m_gameMgr;
    m_gameMgr = nullptr;
}

// With no manager the game has already ended, so a repeated finish does nothing.
void MainWindow::gameFinished(bool send, const QString &userName)
{
    if (!m_gameMgr)
        return;
    // The game's own view, wherever it is: a file handed over during the finish may have made another tab current.
    EditView *view = m_gameMgr->gameView();
    // Read before endGame, which deletes the manager that holds the lesson and total.
    if (send)
        postGameResult(userName, m_gameMgr->lesson(), m_gameMgr->total());
    endGame(view);

    // A nonzero level means a new rank was reached; zero shows nothing.
    if (const int level = computeGameRank()) {
        if (m_startPage)
            m_startPage->showCounts();
        Prompter::instance()->message(Prompter::Information, programTitle,
                                      tr("Congratulations!\n") + tr("Your new Rank is %1.").arg(rankText(level)),
                                      Prompter::Ok, Prompter::Ok);
    }
}

void MainWindow::postGameResult(const QString &userName, int lesson, int duration)
{
    const QUrl url = MakerSite::address(m_globalSettings.get(), QStringLiteral("/tln/form/postGameResult.php"),
                                        {{QStringLiteral("act"), QStringLiteral("post")},
                                         {QStringLiteral("userName"), userName},
                                         {QStringLiteral("lesson"), QString::number(lesson)},
                                         {QStringLiteral("duration"), QString::number(duration)}});
    // An invalid address sends nothing.
    if (url.isValid())
        MakerSite::send(m_networkManager, url);
}

int MainWindow::computeGameRank()
{
    return GameRecords::computeGameRank(m_data, m_data2);
}

quint32 MainWindow::bestLessonTime() const
{
    return GameRecords::bestLessonTime(m_data2);
}

int MainWindow::gameRecordDigest() const
{
    // The digest is returned as int.
    return int(GameRecords::checkWord(m_data2));
}

void MainWindow::on_action_GameStatistics_triggered()
{
    Prompter::instance()->message(Prompter::Information, programTitle, GameRecords::statisticsText(m_data2),
                                  Prompter::Ok, Prompter::Ok);
}

void MainWindow::on_action_ClearGameRecord_triggered()
{
    // Records are cleared only on Yes.
    if (Prompter::question(tr("Are you sure to Clear Game Record ?"), Prompter::Yes | Prompter::No) == Prompter::Yes)
        GameRecords::clear(m_data2);
}

void MainWindow::on_action_GameRanking_triggered()
{
    const QUrl url = MakerSite::page(m_globalSettings.get(), QStringLiteral("/tln/form/gameRank.php"), versionText());
    // Without a valid address the status bar tells so for 5000 ms and no browser is opened.
    if (!url.isValid()) {
        showMessage(tr("No server is set: the ranking is not available."), 5000);
        return;
    }
    QDesktopServices::openUrl(url);
}
