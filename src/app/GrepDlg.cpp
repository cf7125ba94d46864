#include "GrepDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>

#include "GlobalSettings.h"
#include "ShownName.h"
#include "ui_GrepDlg.h"

namespace {
// The type names that pick each extension item after the first ("*.*", every other type).
struct TypeItem
{
    const char *typeName;
    int item;
};
// Boxes as wide as this many characters, whatever they hold: the longest folder of the history would otherwise
// make the dialog wider than the screen. Long entries are elided in the middle in the list; the whole text
// stays in the box, in its tool tip and in what is searched.
constexpr int boxChars = 30;

void keepBoxNarrow(QComboBox *box)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(boxChars);
    box->view()->setTextElideMode(Qt::ElideMiddle);
    box->setToolTip(box->currentText());
    QObject::connect(box, &QComboBox::currentTextChanged, box, &QWidget::setToolTip);
}

// Each entry's whole text as its tool tip.
void addItemsWithTips(QComboBox *box, const QStringList &items)
{
    for (const QString &item : items) {
        box->addItem(item);
        box->setItemData(box->count() - 1, item, Qt::ToolTipRole);
    }
}

const TypeItem typeItems[] = {{"CPP", 1},  {"C#", 2},  {"JAVA", 3}, {"PASCAL", 4}, {"RUBY", 5}, {"PERL", 6},
                              {"PYTHON", 7}, {"HTML", 8}, {"PHP", 8},  {"JS", 9},      {"CSS", 10}, {"F#", 11},
                              {"LOG", 12}, {"SQL", 13}, {"TXT", 14}};
} // namespace

GrepDlg::GrepDlg(GlobalSettings *settings, const QStringList *dirHist, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::GrepDlg>())
    , m_settings(settings)
    , m_model(new QFileSystemModel(this))
{
    m_ui->setupUi(this);
    for (QComboBox *box : {m_ui->findString, m_ui->extensions, m_ui->dir}) {
        keepBoxNarrow(box);
        // What the user types is what is searched: an inline completion would turn "*.c" into "*.cs" of the list,
        // and take that with Enter. The drop-down still offers the list.
        box->setCompleter(nullptr);
    }
    m_ui->ignoreCase->setChecked(settings->flag(GlobalSettings::Flag::IgnoreCase));
    m_ui->wholeWordOnly->setChecked(settings->flag(GlobalSettings::Flag::MatchWholeWordOnly));
    m_ui->regExp->setChecked(settings->flag(GlobalSettings::Flag::RegExp));
    m_ui->grepSubDir->setChecked(settings->flag(GlobalSettings::Flag::GrepSubDir));
    const bool tab = settings->flag(GlobalSettings::Flag::outputView);
    m_ui->outputBar->setChecked(!tab);
    m_ui->grepView->setChecked(tab);
    connect(m_ui->regexpHelp, &QPushButton::clicked, this, &GrepDlg::regexpHelp);
    m_ui->regexpHelp->setEnabled(false);

    m_ui->extensions->addItems(extensionItems());
    if (dirHist) {
        // Oldest first, so that of two folders shown alike the newer one stands for the text.
        QStringList shown;
        for (auto it = dirHist->crbegin(); it != dirHist->crend(); ++it)
            shown.prepend(showFolder(*it));
        addItemsWithTips(m_ui->dir, shown);
    }
    const QString current = QDir::currentPath();
    m_ui->dir->setEditText(showFolder(current));

    m_model->setRootPath(current);
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    m_ui->treeView->setModel(m_model);
    for (int column = 1; column <= 3; ++column)
        m_ui->treeView->hideColumn(column);
    const QModelIndex here = m_model->index(current);
    m_ui->treeView->setCurrentIndex(here);
    m_ui->treeView->scrollTo(here);
    connect(m_ui->treeView, &QTreeView::doubleClicked, this, &GrepDlg::dirViewDoubleClicked);
    connect(m_ui->treeView, &QTreeView::clicked, this, &GrepDlg::dirViewClicked);
}

GrepDlg::~GrepDlg() = default;

QStringList GrepDlg::extensionItems()
{
    return {QStringLiteral("*.*"),
            QStringLiteral("*.h;*.cpp;*.c;*.cxx"),
            QStringLiteral("*.cs"),
            QStringLiteral("*.java"),
            QStringLiteral("*.pas;*.inc;*.int"),
            QStringLiteral("*.rb"),
            QStringLiteral("*.cgi;*.pm;*.pl;*.t"),
            QStringLiteral("*.py"),
            QStringLiteral("*.html;*.htm;*.php;*.phtml"),
            QStringLiteral("*.js"),
            QStringLiteral("*.css"),
            QStringLiteral("*.fs;*.fsi;*.fsx;*.fsscript;*.ml;*.mli"),
            QStringLiteral("*.log"),
            QStringLiteral("*.sql"),
            QStringLiteral("*.txt")};
}

void GrepDlg::setExtensionsByType(const QString &typeName)
{
    for (const TypeItem &t : typeItems) {
        if (typeName == QLatin1String(t.typeName)) {
            m_ui->extensions->setCurrentIndex(t.item);
            return;
        }
    }
    // Every other type that the type map knows takes every file.
    static const QStringList others = {QStringLiteral("Default"), QStringLiteral("HLSL"), QStringLiteral("MARKDN")};
    if (others.contains(typeName))
        m_ui->extensions->setCurrentIndex(0);
}

void GrepDlg::setFindHistory(const QStringList &patterns)
{
    m_ui->findString->clear();
    addItemsWithTips(m_ui->findString, patterns);
    m_ui->findString->lineEdit()->selectAll();
}

void GrepDlg::setFindString(const QString &text)
{
    m_ui->findString->setEditText(text);
    m_ui->findString->lineEdit()->selectAll();
}

void GrepDlg::setExclude(const QString &text)
{
    m_ui->exclude->setText(text);
}

void GrepDlg::setHelpPage(const QUrl &page)
{
    m_helpPage = page;
    m_ui->regexpHelp->setEnabled(page.isValid() && !page.isEmpty());
}

QString GrepDlg::findString() const
{
    return m_ui->findString->currentText();
}

QString GrepDlg::extensions() const
{
    return m_ui->extensions->currentText();
}

QString GrepDlg::dir() const
{
    const QString text = m_ui->dir->currentText();
    return m_shownFolders.value(text, text);
}

QString GrepDlg::showFolder(const QString &folder)
{
    const QString shown = ShownName::of(folder);
    // Of two folders shown alike, the one put in last stands for the text.
    if (shown != folder)
        m_shownFolders.insert(shown, folder);
    else
        m_shownFolders.remove(shown);
    return shown;
}

QString GrepDlg::exclude() const
{
    return m_ui->exclude->text();
}

bool GrepDlg::ignoreCase() const
{
    return m_ui->ignoreCase->isChecked();
}

bool GrepDlg::wholeWordOnly() const
{
    return m_ui->wholeWordOnly->isChecked();
}

bool GrepDlg::regExp() const
{
    return m_ui->regExp->isChecked();
}

bool GrepDlg::grepSubDir() const
{
    return m_ui->grepSubDir->isChecked();
}

bool GrepDlg::isGrepView() const
{
    return m_ui->grepView->isChecked();
}

void GrepDlg::dirViewDoubleClicked(const QModelIndex &index)
{
    m_ui->dir->setEditText(showFolder(m_model->filePath(index)));
}

void GrepDlg::dirViewClicked(const QModelIndex &index)
{
    Q_UNUSED(index);
}

void GrepDlg::regexpHelp()
{
    if (!m_helpPage.isEmpty())
        QDesktopServices::openUrl(m_helpPage);
}

void GrepDlg::keyPressEvent(QKeyEvent *e)
{
    QDialog::keyPressEvent(e);
}
