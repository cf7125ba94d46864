#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class MainWindow;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

namespace Ui {
class TLNStartPage;
}

// The start page tab: the program version, the usage counts and the game rank, and from the maker's server the
// news, the answers to feedback and the game ranking, with a form that sends feedback. Without a server set it
// sends nothing and says so in its panes.
class TLNStartPage : public QWidget
{
    Q_OBJECT

public:
    explicit TLNStartPage(MainWindow *mainWindow, QWidget *parent = nullptr);
    ~TLNStartPage() override;

    // The usage counts and the rank as the window's records hold them now.
    void showCounts();
    // Selects the whole news text.
    void selectAll();
    QString selectedNewsText() const;
    // The selected news text to the clipboard.
    void copy();
    QNetworkAccessManager *networkManager() const { return m_networkManager; }
    QPushButton *sendButton() const;

    // The feedback form.
    int feedbackType() const;
    QString userName() const;
    QString userMail() const;
    QString feedbackText() const;

    // The three panes as shown.
    QString newsText() const;
    QString responseText() const;
    QString rankingText() const;

signals:
    void showMessage(const QString &text, int timeout = 0);

public slots:
    // Fetches the game ranking again.
    void updateRank();
    void replyFinished(QNetworkReply *reply);
    void linkHovered(const QString &link);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TLNStartPage> m_ui;
    MainWindow *m_mainWindow = nullptr;
    QNetworkAccessManager *m_networkManager = nullptr;
    QUrl m_newsAddress;
    QUrl m_responseAddress;
    QUrl m_rankAddress;
};
