/*
 * Shows clipboard history entries as single-line rows, cut to DisplayLength, and remembers which
 * row was chosen. The constructor fills and connects the list; accept, reached through the Paste
 * button or a double click, stores the current row before closing.
 */
#include "ClipboardHistDlg.h"

#include "ui_ClipboardHistDlg.h"

ClipboardHistDlg::ClipboardHistDlg(const QStringList &history, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ClipboardHistDlg)
{
    ui->setupUi(this);
    for (const QString &entry : history)
        ui->listWidget->addItem(rowText(entry));
    // Starting on the first, newest row lets Paste work without a click.
    ui->listWidget->setCurrentRow(0);
    connect(ui->listWidget, &QListWidget::itemDoubleClicked, this, &ClipboardHistDlg::itemDoubleClicked);
}

ClipboardHistDlg::~ClipboardHistDlg()
{
    delete ui;
}

QString ClipboardHistDlg::rowText(const QString &entry)
{
    // A list row lays out its whole text: a copied file of many megabytes would stall the dialog.
    QString t = entry.size() > DisplayLength ? entry.left(DisplayLength) + QStringLiteral("...") : entry;
    // "\r\n" is replaced first so that a two-character line break becomes one space, not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QStringLiteral("  "));
    return t;
}

void ClipboardHistDlg::accept()
{
    // The row is stored before the dialog closes, so chosenRow is valid once exec returns.
    m_row = ui->listWidget->currentRow();
    QDialog::accept();
}

void ClipboardHistDlg::itemDoubleClicked(QListWidgetItem *)
{
    accept();
}
