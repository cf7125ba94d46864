#include "GameFinishedDlg.h"

#include "SettingsStore.h"
#include "ui_GameFinishedDlg.h"

namespace {
const QString userNameKey = QStringLiteral("userName");
}

GameFinishedDlg::GameFinishedDlg(QSettings *store, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::GameFinishedDlg>())
    , m_store(store)
{
    m_ui->setupUi(this);
    QString name;
    SettingsStore::use(m_store, [&](QSettings &s) { name = s.value(userNameKey).toString(); });
    m_ui->userName->setText(name);
    // The last name is offered; a name typed at once takes its place.
    m_ui->userName->selectAll();
}

GameFinishedDlg::~GameFinishedDlg() = default;

void GameFinishedDlg::setMessage(const QString &text)
{
    m_ui->label->setText(text);
}

QString GameFinishedDlg::message() const
{
    return m_ui->label->text();
}

void GameFinishedDlg::setSendOffered(bool offered)
{
    m_sendOffered = offered;
    m_ui->pushButton->setVisible(offered);
    m_ui->pushButton_2->setText(offered ? tr("&No") : tr("&Close"));
    m_ui->pushButton_2->setDefault(!offered);
}

void GameFinishedDlg::setUserNameText(const QString &name)
{
    m_ui->userName->setText(name);
    // The last name is offered; a name typed at once takes its place.
    m_ui->userName->selectAll();
}

QString GameFinishedDlg::userName() const
{
    const QString name = m_ui->userName->text();
    SettingsStore::use(m_store, [&](QSettings &s) { s.setValue(userNameKey, name); });
    return name;
}
