// Grep: the dialog, the search on the grep thread with its progress dialog, and where the results go.
#include "MainWindow.h"

#include <QSettings>
#include <QThread>

#include <limits>
#include <memory>

#include "DialogRunner.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "GrepDlg.h"
#include "GrepEngine.h"
#include "GreppingDlg.h"
#include "OutputView.h"
#include "MakerSite.h"
#include "SettingsStore.h"
#include "ShownName.h"
#include "StringHistory.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "WindowActivation.h"

void MainWindow::setupGrep()
{
    m_grepThread = new QThread(this);
    m_grepThread->setObjectName(QStringLiteral("grep"));
    m_grepThread->start();
}

void MainWindow::stopGrep()
{
    if (!m_grepThread)
        return;
    if (m_grepEngine)
        m_grepEngine->terminate();
    m_grepThread->quit();
    m_grepThread->wait();
    // The thread has ended, so nothing can be running the engine any more.
    delete m_grepEngine.data();
}

bool MainWindow::isGrepRunning() const
{
    return !m_grepEngine.isNull();
}

void MainWindow::on_action_Grep_triggered()
{
    grep(false);
}

void MainWindow::on_action_GrepCurWord_triggered()
{
    grep(true);
}

void MainWindow::grep(bool curWord)
{
    if (m_grepEngine)
        return;
    // The dialog goes before the search starts: its folder model would go on watching and re-reading folders
    // on the GUI thread while the results stream in.
    auto dlg = std::make_unique<GrepDlg>(m_globalSettings.get(), &m_grepDirHist, this);
    dlg->setFindHistory(StringHistory::read(m_store, QStringLiteral("findStringList")));
    SettingsStore::use(m_store, [&dlg](QSettings &s) { dlg->setExclude(s.value(QStringLiteral("grepExclude")).toString()); });
    dlg->setHelpPage(MakerSite::page(m_globalSettings.get(), QStringLiteral("/tln/regexp.html"), versionText()));
    QWidget *current = currentView();
    if (isFocusedEditView(current)) {
        auto *view = static_cast<EditView *>(current);
        if (curWord) {
            // On a copy: the view's own cursor stays where it is.
            TextCursor cursor = *view->textCursor();
            cursor.movePosition(MoveOp::StartOfWord);
            cursor.movePosition(MoveOp::RunEnd, true);
            dlg->setFindString(cursor.selectedText());
        } else if (view->isOneLineSelection()) {
            dlg->setFindString(view->selectedText());
        }
    }
    if (isEditView(current))
        dlg->setExtensionsByType(static_cast<EditView *>(current)->typeName());
    if (DialogRunner::exec(*dlg) != QDialog::Accepted)
        return;

    const QString pattern = dlg->findString();
    const QString ext = dlg->extensions();
    const QString exclude = dlg->exclude();
    // Made absolute here: the current folder follows the current tab, and the search runs later elsewhere.
    const QString dir = GrepEngine::absoluteDir(dlg->dir());
    SettingsStore::use(m_store, [&exclude](QSettings &s) { s.setValue(QStringLiteral("grepExclude"), exclude); });
    m_globalSettings->setFlag(GlobalSettings::Flag::IgnoreCase, dlg->ignoreCase());
    m_globalSettings->setFlag(GlobalSettings::Flag::MatchWholeWordOnly, dlg->wholeWordOnly());
    m_globalSettings->setFlag(GlobalSettings::Flag::RegExp, dlg->regExp());
    m_globalSettings->setFlag(GlobalSettings::Flag::GrepSubDir, dlg->grepSubDir());
    m_globalSettings->setFlag(GlobalSettings::Flag::outputView, dlg->isGrepView());
    m_grepDirHist = StringHistory::added(m_grepDirHist, dir, std::numeric_limits<int>::max());
    setFindString(pattern);
    // The status bar now speaks of the grep: a report on a text (a replace-all's count) would read as its result.
    endTextMessage();

    GrepEngine::Options options;
    options.ignoreCase = dlg->ignoreCase();
    options.wholeWordOnly = dlg->wholeWordOnly();
    options.regExp = dlg->regExp();
    options.grepSubDir = dlg->grepSubDir();
    m_grepToTab = dlg->isGrepView();
    dlg.reset();
    auto *engine = new GrepEngine(options);
    // Two batches on their way at most: the window appends each before the next is sent.
    engine->setOutputWindow(2);
    m_grepEngine = engine;
    engine->moveToThread(m_grepThread);
    connect(engine, &GrepEngine::finished, this, &MainWindow::grepFinished);

    // The files of the headings in the next piece of output, which the engine sends just before it.
    struct Headings
    {
        QStringList lines;
        QByteArrayList paths;
    };
    auto headings = std::make_shared<Headings>();
    connect(engine, &GrepEngine::headingsShown, this,
            [headings](const QStringList &lines, const QByteArrayList &paths) { *headings = {lines, paths}; });
    const QString header = QStringLiteral("* grepping '%1' at %2, %3 ...\n").arg(pattern, ShownName::of(dir), ext);
    if (m_grepToTab) {
        ++m_grepCount;
        EditView *view = createView();
        addView(view, QStringLiteral("Grep%1").arg(m_grepCount));
        view->m_grepView = true;
        m_grepTabView = view;
        connect(engine, &GrepEngine::doOutput, this, [this, engine, headings](const QString &text) {
            doOutputToGrepView(text, headings->lines, headings->paths);
            *headings = {};
            engine->outputTaken();
        });
        doOutputToGrepView(header);
    } else {
        connect(engine, &GrepEngine::doOutput, this, [this, engine, headings](const QString &text) {
            doOutputToBar(text, headings->lines, headings->paths);
            *headings = {};
            engine->outputTaken();
        });
        m_outputView->clear();
        doOutput(header);
    }

    GreppingDlg progress;
    connect(engine, &GrepEngine::greppingDir, &progress, &GreppingDlg::setGreppingDir);
    connect(engine, &GrepEngine::finished, &progress, &QDialog::reject);
    QMetaObject::invokeMethod(
        engine, [engine, pattern, ext, dir, exclude] { engine->doGrep(pattern, ext, dir, exclude); },
        Qt::QueuedConnection);
    DialogRunner::exec(progress);
    // The progress dialog was a window of its own.
    WindowActivation::activate(this);
    // Terminate: the engine stops at its next piece of work and reports its end as usual.
    if (m_grepEngine)
        m_grepEngine->terminate();
    if (!m_grepToTab)
        m_outputView->setFocus();
}

void MainWindow::grepFinished(int count)
{
    if (m_grepEngine)
        m_grepEngine->deleteLater();
    m_grepEngine = nullptr;
    const QString message = QStringLiteral("\n* grep finished, %1 line(s) matched.\n").arg(count);
    if (!m_grepToTab) {
        doOutput(message);
        return;
    }
    // A grep tab closed during the search takes its end with it.
    EditView *view = m_grepTabView;
    if (!view)
        return;
    doOutputToGrepView(message);
    m_grepTabView = nullptr;
    view->setModified(false);
    view->clearAllLineFlags();
    view->updateView();
    view->setFocus();
}
