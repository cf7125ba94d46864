#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class GlobalSettings;
class QFileSystemModel;
class QModelIndex;

namespace Ui {
class GrepDlg;
}

// Asks what to grep for, in which files and folder, and where the results go. The options start from the global
// settings; the caller reads them back after the dialog closes.
class GrepDlg : public QDialog
{
    Q_OBJECT

public:
    // dirHist: the folder history, newest first (shown, not changed).
    GrepDlg(GlobalSettings *settings, const QStringList *dirHist, QWidget *parent = nullptr);
    ~GrepDlg() override;

    // The file patterns of the extension item of a type name; other names leave the choice as it is.
    void setExtensionsByType(const QString &typeName);
    // The items of the extension box, in their order.
    static QStringList extensionItems();

    void setFindHistory(const QStringList &patterns);
    void setFindString(const QString &text);
    void setExclude(const QString &text);
    // The page the Help button opens; none: no help is offered.
    void setHelpPage(const QUrl &page);

    QString findString() const;
    QString extensions() const;
    // The folder as named: one that the dialog put in the box is shown on one line (ShownName), and stands for
    // itself while the box reads as it was put.
    QString dir() const;
    QString exclude() const;
    bool ignoreCase() const;
    bool wholeWordOnly() const;
    bool regExp() const;
    bool grepSubDir() const;
    // The results go to a grep tab of their own.
    bool isGrepView() const;

public Q_SLOTS:
    void dirViewDoubleClicked(const QModelIndex &index);
    void dirViewClicked(const QModelIndex &index);
    void regexpHelp();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    // How the folder box shows folder; the folder is found again from what is shown.
    QString showFolder(const QString &folder);

    std::unique_ptr<Ui::GrepDlg> m_ui;
    GlobalSettings *m_settings;
    QFileSystemModel *m_model;
    QUrl m_helpPage;
    // Folders put in the folder box whose shown text differs from them, by that text.
    QHash<QString, QString> m_shownFolders;
};
