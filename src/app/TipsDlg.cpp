/*
 * Fills the tips window. It finds the tips file, keeps only its tip lines and shows them as rich
 * text, with pictures taken from the file's directory; when the file cannot be read it shows
 * "coming soon". Two buttons page through the text, and Esc hides the window.
 */
#include "TipsDlg.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>

#include "DataDir.h"
#include "RichTextDocument.h"
#include "ui_TipsDlg.h"

TipsDlg::TipsDlg(QWidget *parent, const QString &path)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TipsDlg>())
{
    m_ui->setupUi(this);
    setWindowTitle(tr("One Point Tips"));
    // When no data file is found, file stays empty and so does the pictures' base directory.
    const QString file = path.isEmpty() ? DataDir::find(QStringLiteral("tips.html")) : path;
    // Pictures of the tips come from beside the file.
    RichTextDocument::install(m_ui->textEdit)
        ->setLocalFiles(true, file.isEmpty() ? QString() : QFileInfo(file).absolutePath());
    QByteArray bytes;
    if (DataDir::readFile(file, bytes)) {
        m_tips = tipLines(QString::fromUtf8(bytes));
        RichTextDocument::setHtml(m_ui->textEdit, m_tips.join(QLatin1Char('\n')));
    } else {
        m_ui->textEdit->setText(tr("coming soon"));
    }
    // The tips are one text; these page through it.
    connect(m_ui->pushButton_2, &QPushButton::clicked, this, [this] { pageTips(false); });
    connect(m_ui->pushButton_3, &QPushButton::clicked, this, [this] { pageTips(true); });
}

TipsDlg::~TipsDlg() = default;

QStringList TipsDlg::tipLines(const QString &text)
{
    QStringList tips;
    // Lines are split on LF only, so a CRLF file keeps a trailing CR on each tip; a line with
    // leading spaces is not a tip.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("<p>")) || line.startsWith(QLatin1String("<br>")))
            tips << line;
    }
    return tips;
}

QTextEdit *TipsDlg::textEdit() const
{
    return m_ui->textEdit;
}

void TipsDlg::pageTips(bool forward)
{
    // Moves by the scroll bar's page step, as its own page up and down do.
    m_ui->textEdit->verticalScrollBar()->triggerAction(forward ? QAbstractSlider::SliderPageStepAdd
                                                               : QAbstractSlider::SliderPageStepSub);
}

void TipsDlg::keyPressEvent(QKeyEvent *event)
{
    // Esc is matched by the key's text, the character 0x1b, not by its key code; every other key
    // goes to the base class.
    if (event->text() == QString(QChar(0x1b))) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
