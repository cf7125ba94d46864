/*
 * Shows the editor's start page: a version label, launch and open counts, and three panes (news,
 * response and ranking) fetched from the maker site. Every request goes through one network
 * manager whose finished signal reaches replyFinished, which picks the pane by the address that
 * was asked for. With no server set, the panes show a notice, the send and rank buttons are
 * disabled and nothing is requested. The remaining methods hand the main window the send button,
 * the feedback form fields and the panes' texts.
 */
#include "TLNStartPage.h"

#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextCursor>
#include <QtDebug>

#include "GameRecords.h"
#include "MainWindow.h"
#include "MakerSite.h"
#include "RichTextDocument.h"
#include "ui_TLNStartPage.h"

TLNStartPage::TLNStartPage(MainWindow *mainWindow, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TLNStartPage>())
    , m_mainWindow(mainWindow)
{
    m_ui->setupUi(this);
    // The ranking is the server's HTML: it loads no picture or style sheet, local or remote.
    RichTextDocument::install(m_ui->rankTextEdit);
    // Strong focus lets the page take keys from a click or Tab, so keyPressEvent can see ":".
    setFocusPolicy(Qt::StrongFocus);
    const GlobalSettings *settings = m_mainWindow->globalSettings();
    const QString version = MainWindow::versionText();
    const bool online = MakerSite::isSet(settings);

    if (online) {
        // Fully encoded, then HTML-escaped in the label, so a quote or ampersand in the configured
        // address cannot end the href early.
        const QString home = MakerSite::address(settings, QStringLiteral("/tln/")).toString(QUrl::FullyEncoded);
        const QString download =
            MakerSite::address(settings, QStringLiteral("/tln/#download")).toString(QUrl::FullyEncoded);
        m_ui->label->setText(QStringLiteral("<a href=\"%1\">TessolinEditor</a> version %2\t<a href=\"%3\">Download</a>")
                                 .arg(home.toHtmlEscaped(), version, download.toHtmlEscaped()));
    } else {
        m_ui->label->setText(QStringLiteral("TessolinEditor version ") + version);
    }
    connect(m_ui->label, &QLabel::linkHovered, this, &TLNStartPage::linkHovered);
    showCounts();
    connect(m_ui->userRank, &QLabel::linkHovered, this, &TLNStartPage::linkHovered);
    connect(m_ui->updateRank, &QPushButton::clicked, this, &TLNStartPage::updateRank);

    m_networkManager = MakerSite::newManager(this);
    // The window's manager sets the timeout, so the page waits no longer than the window's own requests.
    if (QNetworkAccessManager *windowManager = m_mainWindow->networkManager())
        m_networkManager->setTransferTimeout(windowManager->transferTimeout());
    // The three replies share this one slot; replyFinished tells them apart by their requested
    // address.
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &TLNStartPage::replyFinished);

    // Returning here leaves all three addresses invalid, so updateRank sends nothing and isFor
    // matches no pane.
    if (!online) {
        const QString none = tr("No server is set, so nothing is fetched or sent.");
        m_ui->plainTextEdit->setPlainText(none);
        m_ui->response->setPlainText(none);
        m_ui->rankTextEdit->setPlainText(none);
        m_ui->sendButton->setEnabled(false);
        m_ui->updateRank->setEnabled(false);
        return;
    }
    m_newsAddress = MakerSite::page(settings, QStringLiteral("/tln/info.txt"), version);
    m_responseAddress = MakerSite::page(settings, QStringLiteral("/tln/response.txt"), version);
    m_rankAddress = MakerSite::address(settings, QStringLiteral("/tln/form/gameRank.php"));
    MakerSite::get(m_networkManager, m_newsAddress);
    MakerSite::get(m_networkManager, m_responseAddress);
    updateRank();
}

TLNStartPage::~TLNStartPage() = default;

void TLNStartPage::showCounts()
{
    m_ui->StartOpenCount->setText(tr("Started Count: %1, Opened Count: %2")
                                      .arg(quint32(m_mainWindow->dataWord(MainWindow::Launches)))
                                      .arg(quint32(m_mainWindow->dataWord(MainWindow::FilesOpened))));
    m_ui->userRank->setText(QStringLiteral("<p>") + tr("Your TessolinEditor Rank: ")
                            + rankText(int(quint32(m_mainWindow->dataWord(MainWindow::RankLevel)))));
}

void TLNStartPage::updateRank()
{
    if (m_rankAddress.isValid())
        MakerSite::get(m_networkManager, m_rankAddress);
}

void TLNStartPage::replyFinished(QNetworkReply *reply)
{
    // Scheduled first, so the reply is freed on every return path below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << reply->errorString();
        return;
    }
    // Checked before the body is read, so an oversized reply reaches no pane.
    if (MakerSite::isTooLarge(reply)) {
        qDebug() << "reply too large:" << reply->url().toString();
        return;
    }
    const QString body = QString::fromUtf8(MakerSite::body(reply));
    // The address asked for, so that a redirect within the site still reaches its pane.
    const QString address = reply->request().url().toString(QUrl::FullyEncoded);
    // A prefix match: a reply whose requested address begins with a stored one goes to that pane,
    // the news checked first; a reply matching none is dropped.
    auto isFor = [&address](const QUrl &url) {
        return url.isValid() && address.startsWith(url.toString(QUrl::FullyEncoded));
    };
    if (isFor(m_newsAddress))
        m_ui->plainTextEdit->setPlainText(body);
    else if (isFor(m_responseAddress))
        m_ui->response->setPlainText(body);
    else if (isFor(m_rankAddress))
        RichTextDocument::setHtml(m_ui->rankTextEdit, body);
}

void TLNStartPage::linkHovered(const QString &link)
{
    emit showMessage(link, 5000);
}

void TLNStartPage::keyPressEvent(QKeyEvent *e)
{
    // Every other key stays accepted and goes no further, since the base handler is not called.
    if (e->text() == QLatin1String(":"))
        m_mainWindow->openExCommandLine();
}

void TLNStartPage::selectAll()
{
    // Selects and later copies only the news pane, not the response or ranking.
    QTextCursor cursor = m_ui->plainTextEdit->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    m_ui->plainTextEdit->setTextCursor(cursor);
}

QString TLNStartPage::selectedNewsText() const
{
    // Line breaks in the selection come back as U+2029 paragraph separators, not as "\n".
    return m_ui->plainTextEdit->textCursor().selectedText();
}

void TLNStartPage::copy()
{
    m_ui->plainTextEdit->copy();
}

QPushButton *TLNStartPage::sendButton() const
{
    return m_ui->sendButton;
}

int TLNStartPage::feedbackType() const
{
    // The combo box's index, -1 when it has no current item.
    return m_ui->feedbackType->currentIndex();
}

QString TLNStartPage::userName() const
{
    return m_ui->userName->text();
}

QString TLNStartPage::userMail() const
{
    return m_ui->userMail->text();
}

QString TLNStartPage::feedbackText() const
{
    return m_ui->text->toPlainText();
}

QString TLNStartPage::newsText() const
{
    return m_ui->plainTextEdit->toPlainText();
}

QString TLNStartPage::responseText() const
{
    return m_ui->response->toPlainText();
}

QString TLNStartPage::rankingText() const
{
    return m_ui->rankTextEdit->toPlainText();
}
