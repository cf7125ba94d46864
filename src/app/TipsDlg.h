#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QTextEdit;

namespace Ui {
class TipsDlg;
}

// The one modeless window: short tips read from "tips.html" beside the program. Esc and Close hide it; the
// window stays for the next showing.
class TipsDlg : public QWidget
{
    Q_OBJECT

public:
    // path: the tips file; empty looks for "tips.html" among the program's data files.
    explicit TipsDlg(QWidget *parent = nullptr, const QString &path = QString());
    ~TipsDlg() override;

    // The lines of text that are tips: those starting with "<p>" or "<br>" (case-sensitive), in order.
    static QStringList tipLines(const QString &text);
    const QStringList &tips() const { return m_tips; }
    QTextEdit *textEdit() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pageTips(bool forward);

    std::unique_ptr<Ui::TipsDlg> m_ui;
    QStringList m_tips;
};
