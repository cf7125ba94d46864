#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;

// The modal list of the explicit completion commands. The typed filter lives inside it; the caller inserts the
// choice after exec() returns Accepted, deletes a character on BackSpaceResult, and does nothing on Rejected.
class CompletionWidget : public QDialog
{
    Q_OBJECT

public:
    static constexpr int BackSpaceResult = 8;

    // view: the widget it opens for (not owned; the dialog is a window of its own).
    CompletionWidget(QWidget *view, const QStringList &candidates, const QString &prefix);

    int count() const;
    void setCurrentRow(int row);
    QString currentText() const;
    QString filter() const { return m_filter; }
    QListWidget *list() const { return m_list; }

Q_SIGNALS:
    void textChanged(const QString &filter);

public Q_SLOTS:
    void currentRowChanged(int row);
    void itemDoubleClicked(QListWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void refill();

    QStringList m_candidates;
    QString m_filter;
    QListWidget *m_list = nullptr;
};
