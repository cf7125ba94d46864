#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QSettings;

namespace Ui {
class GameFinishedDlg;
}

// The end of a lesson: its score and statistics, the player's name, and whether to send the result.
class GameFinishedDlg : public QDialog
{
    Q_OBJECT

public:
    // store: where "userName" lives; null means the application's store.
    explicit GameFinishedDlg(QSettings *store = nullptr, QWidget *parent = nullptr);
    ~GameFinishedDlg() override;

    void setMessage(const QString &text);
    QString message() const;
    // Without a server there is nothing to send: Yes goes and No becomes a plain close.
    void setSendOffered(bool offered);
    bool isSendOffered() const { return m_sendOffered; }
    void setUserNameText(const QString &name);
    // The typed name, stored under "userName" whatever the answer.
    QString userName() const;

private:
    std::unique_ptr<Ui::GameFinishedDlg> m_ui;
    QSettings *m_store = nullptr;
    bool m_sendOffered = true;
};
