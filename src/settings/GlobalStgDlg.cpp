/*
 * Dialog for part of a GlobalSettings record. The constructor fills the encoding and type lists,
 * copies each setting into its control and wires the browse buttons. accept copies the controls
 * back and then closes, so only that path writes to the record. Percent settings are shown as
 * fractions (29 as 0.29) and rounded back. Paths picked through Prompter are put into the fields
 * with forward slashes.
 */
#include "GlobalStgDlg.h"

#include <QDir>

#include "DocType.h"
#include "FontFamilies.h"
#include "GlobalSettings.h"
#include "Prompter.h"
#include "ShownText.h"
#include "TypeSettingsManager.h"
#include "ui_GlobalStgDlg.h"

namespace {
// Only the platform's own separator is converted; elsewhere a backslash belongs to the file name.
QString chosenPath(const QString &path)
{
    return QDir::fromNativeSeparators(path);
}
} // namespace

GlobalStgDlg::GlobalStgDlg(GlobalSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::GlobalStgDlg>())
    , m_settings(settings)
{
    m_ui->setupUi(this);
    // The item index is the setting's value.
    m_ui->charEncodingCB->addItems({QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE"),
                                    QStringLiteral("Sjift_JIS"), QStringLiteral("EUC")});
    // Types are added in id order, so an item's index in docTypeCB is its DocType id. The visible
    // count lets the whole list open without a scroll bar.
    for (int id = 0; id < DocType::Count; ++id)
        m_ui->docTypeCB->addItem(TypeSettingsManager::typeNameOfId(id));
    m_ui->docTypeCB->setMaxVisibleItems(DocType::Count);

    // A read leaves enum values in range, so the index selects an existing item.
    m_ui->charEncodingCB->setCurrentIndex(m_settings->enumValue(GlobalSettings::Enum::CharEncoding));
    m_ui->withBOM->setChecked(m_settings->flag(GlobalSettings::Flag::withBOM));
    m_ui->docTypeCB->setCurrentIndex(m_settings->enumValue(GlobalSettings::Enum::DocType));
    m_ui->wholeMap->setChecked(m_settings->flag(GlobalSettings::Flag::wholeMap));
    m_ui->pict1FilePath->setText(m_settings->text(GlobalSettings::Text::pict1Path));
    m_ui->pict2FilePath->setText(m_settings->text(GlobalSettings::Text::pict2Path));
    m_ui->ZenCodingFilePath->setText(m_settings->text(GlobalSettings::Text::ZenCodingPath));
    m_ui->htdocsRoot->setText(m_settings->text(GlobalSettings::Text::htdocsRoot));
    using Number = GlobalSettings::Number;
    m_ui->alphaSB->setValue(GlobalSettings::percentToFraction(m_settings->number(Number::PictureOpacity)));
    m_ui->scaleSB->setValue(GlobalSettings::percentToFraction(m_settings->number(Number::PictureScale)));
    // fillCombo's result starts m_fontChosen. It is true when the system has the stored family, so
    // OK stores that same name. It is false when the system lacks the family, so OK leaves the
    // stored name alone unless the user picks another.
    m_fontChosen = FontFamilies::fillCombo(m_ui->fontFamilyCB, m_settings->text(GlobalSettings::Text::OutputFontName));
    m_ui->fontSizeSB->setMinimum(GlobalSettings::MinFontSize);
    m_ui->fontSizeSB->setValue(m_settings->number(GlobalSettings::Number::OutputFontSize));
    // The single grepView flag drives two buttons, one checked and the other not; accept reads
    // back only outputView.
    const bool outputTab = m_settings->flag(GlobalSettings::Flag::grepView);
    m_ui->outputView->setChecked(outputTab);
    m_ui->outputBar->setChecked(!outputTab);

    // A stored family that the system lacks stays stored until the user picks one, the first one too.
    connect(m_ui->fontFamilyCB, &QComboBox::activated, this, [this] { m_fontChosen = true; });
    // These are connected after fillCombo, so the index changes made while filling do not count as
    // a choice. activated also catches a pick of the row that is already current, which changes no
    // index.
    connect(m_ui->fontFamilyCB, &QComboBox::currentIndexChanged, this, [this] { m_fontChosen = true; });
    connect(m_ui->pushButton, &QPushButton::clicked, this, &GlobalStgDlg::accept);
    connect(m_ui->pict1Ref, &QPushButton::clicked, this, &GlobalStgDlg::refPict1FilePath);
    connect(m_ui->pict2Ref, &QPushButton::clicked, this, &GlobalStgDlg::refPict2FilePath);
    connect(m_ui->ZCFRef, &QPushButton::clicked, this, &GlobalStgDlg::ZenCodingFilePath);
    connect(m_ui->htdocsRef, &QPushButton::clicked, this, &GlobalStgDlg::htdocsRootPath);
}

GlobalStgDlg::~GlobalStgDlg() = default;

void GlobalStgDlg::accept()
{
    m_settings->setEnumValue(GlobalSettings::Enum::CharEncoding, m_ui->charEncodingCB->currentIndex());
    m_settings->setFlag(GlobalSettings::Flag::withBOM, m_ui->withBOM->isChecked());
    m_settings->setEnumValue(GlobalSettings::Enum::DocType, m_ui->docTypeCB->currentIndex());
    // currentFamily gives the whole stored name, even when the row shows it elided.
    if (m_fontChosen)
        m_settings->setText(GlobalSettings::Text::OutputFontName, FontFamilies::currentFamily(m_ui->fontFamilyCB));
    m_settings->setNumber(GlobalSettings::Number::OutputFontSize, m_ui->fontSizeSB->value());
    m_settings->setFlag(GlobalSettings::Flag::grepView, m_ui->outputView->isChecked());
    const auto takePath = [this](int text, const QLineEdit *edit) {
        // The stored text goes to ShownText::takenBack together with the edit, and its result
        // replaces the stored text.
        m_settings->setText(text, ShownText::takenBack(edit, m_settings->text(text)));
    };
    takePath(GlobalSettings::Text::pict1Path, m_ui->pict1FilePath);
    takePath(GlobalSettings::Text::pict2Path, m_ui->pict2FilePath);
    takePath(GlobalSettings::Text::ZenCodingPath, m_ui->ZenCodingFilePath);
    takePath(GlobalSettings::Text::htdocsRoot, m_ui->htdocsRoot);
    // Rounded, not truncated: 0.29 is 28.999... in binary, and an untouched OK must keep 29.
    using Number = GlobalSettings::Number;
    m_settings->setNumber(Number::PictureOpacity, GlobalSettings::fractionToPercent(m_ui->alphaSB->value()));
    // A scale of 2.5 in the spin box is stored as 250.
    m_settings->setNumber(Number::PictureScale, GlobalSettings::fractionToPercent(m_ui->scaleSB->value()));
    m_settings->setFlag(GlobalSettings::Flag::wholeMap, m_ui->wholeMap->isChecked());
    QDialog::accept();
}

void GlobalStgDlg::refPict1FilePath()
{
    const QString path = Prompter::instance()->openFileName(tr("Pictue File Name"), QString(), QString());
    // An empty result, when no file is picked, leaves the field as it was.
    if (!path.isEmpty())
        m_ui->pict1FilePath->setText(chosenPath(path));
}

void GlobalStgDlg::refPict2FilePath()
{
    const QString path = Prompter::instance()->openFileName(tr("Pictue File Name"), QString(), QString());
    if (!path.isEmpty())
        m_ui->pict2FilePath->setText(chosenPath(path));
}

void GlobalStgDlg::ZenCodingFilePath()
{
    const QString path = Prompter::instance()->openFileName(tr("Zen-Coding File Name"), QString(), QString());
    if (!path.isEmpty())
        m_ui->ZenCodingFilePath->setText(chosenPath(path));
}

void GlobalStgDlg::htdocsRootPath()
{
    // Asks for a folder, not a file; an empty answer again leaves the field unchanged.
    const QString path = Prompter::instance()->directoryName(tr("HTML Docs Root Dir"), QString());
    if (!path.isEmpty())
        m_ui->htdocsRoot->setText(chosenPath(path));
}
