#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "Mark.h"

class EditView;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class MarkListDlg;
}

// The marks of every open document, one row each (line, offset in the line, file path). Jump closes with the
// current row's mark chosen; DelMark removes the current row's mark from its document.
class MarkListDlg : public QDialog
{
    Q_OBJECT

public:
    // Each mark carries the view it was found in.
    explicit MarkListDlg(const std::vector<Mark> &marks, QWidget *parent = nullptr);
    ~MarkListDlg() override;

    QTreeWidget *treeWidget() const;
    // The marks still listed, in row order.
    const std::vector<Mark> &marks() const { return m_marks; }
    // Read after the dialog was accepted.
    int chosenPosition() const { return m_chosenPosition; }
    QString chosenFilePath() const { return m_chosenFilePath; }
    // The view of the chosen mark, null when it went; an untitled view has no path to open it by.
    EditView *chosenView() const;

public Q_SLOTS:
    void accept() override;
    void delMark();

private:
    std::unique_ptr<Ui::MarkListDlg> m_ui;
    std::vector<Mark> m_marks;
    int m_chosenPosition = 0;
    QString m_chosenFilePath;
    QPointer<EditView> m_chosenView;
};
