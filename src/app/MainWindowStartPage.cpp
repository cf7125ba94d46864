// The start page tab and its feedback form.
#include "MainWindow.h"

#include <QNetworkReply>
#include <QPushButton>

#include "MakerSite.h"
#include "Prompter.h"
#include "TLNStartPage.h"
#include "TabWidget.h"
#include "ViEngine.h"

TLNStartPage *MainWindow::startPage() const
{
    return m_startPage;
}

void MainWindow::on_action_StartPage_triggered()
{
    // The page is created once and kept; closeStartPage deletes it and resets the pointer, so the
    // next call builds a fresh one.
    if (!m_startPage) {
        auto *page = new TLNStartPage(this);
        connect(page, &TLNStartPage::showMessage, this, &MainWindow::showMessage);
        connect(page->sendButton(), &QPushButton::clicked, this, &MainWindow::onSendClicked);
        m_startPage = page;
    }
    int index = m_tabWidget->indexOf(m_startPage);
    // If the page was created but is not in a tab, it is added; in either case its tab becomes
    // current.
    if (index < 0)
        index = m_tabWidget->addTab(m_startPage, tr("StartPage"));
    m_tabWidget->setCurrentIndex(index);
}

void MainWindow::closeStartPage(int index)
{
    // The tab is removed before the page is deleted. m_startPage is reset so that no dangling
    // pointer remains for the next start-page command.
    QWidget *page = m_tabWidget->widget(index);
    m_tabWidget->removeTab(index);
    delete page;
    m_startPage = nullptr;
}

void MainWindow::openExCommandLine()
{
    // The parser opens the line when it enters command-line mode; a line already open stays as it is.
    m_viEngine->m_cmdLineChar = u':';
    m_viEngine->setMode(ViEngine::CommandLine);
}

void MainWindow::onSendClicked()
{
    TLNStartPage *page = m_startPage;
    if (!page)
        return;
    // An empty message warns and sends nothing.
    if (page->feedbackText().isEmpty()) {
        Prompter::warning(tr("text is Empty.\nCould you input a Question/Problem/Idea/Message to Text Area."));
        return;
    }
    // The form fields go into the request address. An invalid address means no server is set, and
    // the user is told that nothing was sent.
    const QUrl url = MakerSite::address(m_globalSettings.get(), QStringLiteral("/tln/form/postFeedback.php"),
                                        {{QStringLiteral("act"), QStringLiteral("post")},
                                         {QStringLiteral("type"), QString::number(page->feedbackType())},
                                         {QStringLiteral("userName"), page->userName()},
                                         {QStringLiteral("userMail"), page->userMail()},
                                         {QStringLiteral("text"), page->feedbackText()}});
    if (!url.isValid()) {
        Prompter::warning(tr("No server is set, so the message was not sent."));
        return;
    }
    QNetworkReply *reply = MakerSite::get(m_networkManager, url);
    // Thanks only for a message the server took.
    connect(reply, &QNetworkReply::finished, this, [reply] {
        // deleteLater frees the reply only back in the event loop, so it can still be read below.
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError)
            Prompter::information(QStringLiteral("thanks > the Message has been sent."));
        else
            Prompter::warning(tr("The message could not be sent:\n%1").arg(reply->errorString()));
    });
}
