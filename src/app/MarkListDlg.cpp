/*
 * Lists the given marks in a tree, one row per mark, and keeps m_marks in step with the rows, so a
 * row's index is its mark's index. accept() records the current row's position, full path and view
 * before it closes the dialog. delMark() takes the current row's mark off its document, then drops
 * both the list entry and the row.
 */
#include "MarkListDlg.h"

#include <QTreeWidget>

#include "Document.h"
#include "EditView.h"
#include "ShownName.h"
#include "ui_MarkListDlg.h"

MarkListDlg::MarkListDlg(const std::vector<Mark> &marks, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::MarkListDlg>())
    , m_marks(marks)
{
    m_ui->setupUi(this);
    QTreeWidget *tree = m_ui->treeWidget;
    tree->setHeaderLabels({tr("line"), tr("offset"), tr("filePath")});
    for (const Mark &mark : m_marks) {
        const EditView *view = mark.view;
        const int pos = static_cast<int>(mark.pos);
        // Without a view, the line is 0 and the offset is the raw position. With a view, position
        // 57 on a line that starts at 50 shows offset 7, and the line is shown counted from 1.
        const int line = view ? view->positionToLine(pos) : 0;
        const int offset = view ? pos - view->lineStartPosition(line) : pos;
        auto *item = new QTreeWidgetItem(tree);
        item->setText(0, QString::number(line + 1));
        item->setText(1, QString::number(offset));
        const QString path = view ? view->fullPath() : QString();
        // The row shows the name on one line; the file goes with it as it is.
        item->setText(2, ShownName::of(path));
        item->setData(2, Qt::UserRole, path);
    }
    // A double click accepts with the clicked item as the current one.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &MarkListDlg::accept);
    connect(m_ui->delMark, &QPushButton::clicked, this, &MarkListDlg::delMark);
}

MarkListDlg::~MarkListDlg() = default;

QTreeWidget *MarkListDlg::treeWidget() const
{
    return m_ui->treeWidget;
}

EditView *MarkListDlg::chosenView() const
{
    return m_chosenView;
}

void MarkListDlg::accept()
{
    QTreeWidgetItem *item = m_ui->treeWidget->currentItem();
    const int row = item ? m_ui->treeWidget->indexOfTopLevelItem(item) : -1;
    // With no current row, or a row outside the list, the dialog stays open and nothing is chosen.
    if (row < 0 || row >= static_cast<int>(m_marks.size()))
        return;
    m_chosenPosition = static_cast<int>(m_marks[row].pos);
    m_chosenFilePath = item->data(2, Qt::UserRole).toString();
    // Held in a QPointer, so chosenView() turns null if the view is destroyed afterwards.
    m_chosenView = m_marks[row].view;
    QDialog::accept();
}

void MarkListDlg::delMark()
{
    QTreeWidgetItem *item = m_ui->treeWidget->currentItem();
    const int row = item ? m_ui->treeWidget->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= static_cast<int>(m_marks.size()))
        return;
    const Mark mark = m_marks[row];
    // Toggling at the mark's own position takes it off its document. A mark without a view or
    // document only leaves the list.
    if (mark.view && mark.view->document()) {
        mark.view->document()->toggleMark(static_cast<int>(mark.pos));
        mark.view->updateView();
    }
    // Rows and list stay aligned, so the remaining rows still name their own marks.
    m_marks.erase(m_marks.begin() + row);
    // Deleting the item also removes its row from the tree.
    delete item;
}
