/*
 * Dialog that edits one TypeSettings record in place. The constructor first fills every widget
 * from the record and only then connects the signals; each handler writes its value into the
 * record at once and asks the view, if there is one, to follow. Colour buttons and check boxes are
 * found by object names built from the record's keys, "tb" or "chk" plus the key. Reset and Load
 * show the new values by running the same set-up again without connecting. The three completion
 * switches are stored only by accept, and colour pickers run through runDialog so that a test can
 * replace exec().
 */
#include "TypeStgDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

#include "FontFamilies.h"
#include "NamedColorDlg.h"
#include "Prompter.h"
#include "ShownName.h"
#include "ShownText.h"
#include "TypeSettings.h"
#include "TypeStgView.h"
#include "ui_TypeStgDlg.h"

namespace {
QIcon colorIcon(const QColor &color)
{
    // A plain 48 by 48 swatch of the colour, used as a button icon.
    QPixmap pixmap(48, 48);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The same filter serves Load and Save, so a saved theme is always listed by Load.
const QString stgFilter = QStringLiteral("*.stg");
} // namespace

TypeStgDlg::TypeStgDlg(TypeStgView *view, TypeSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TypeStgDlg>())
    , m_view(view)
    , m_settings(settings)
{
    m_ui->setupUi(this);
    setWindowTitle(m_settings->typeName() + QStringLiteral(" - TypeStgDlg"));

    FontFamilies::fillCombo(m_ui->fontFamilyCB, m_settings->text(TypeSettings::Text::FontName));
    // Below this the text is drawn at about a point: an empty page.
    m_ui->fontSizeSB->setMinimum(TypeSettings::MinFontSize);
    m_ui->fontSizeSB->setValue(m_settings->number(TypeSettings::Number::FontSize));
    const int tabWidth = m_settings->number(TypeSettings::Number::TabWidth);
    // A stored width other than 2, 4 or 8 leaves all three buttons unchecked.
    m_ui->tab2->setChecked(tabWidth == 2);
    m_ui->tab4->setChecked(tabWidth == 4);
    m_ui->tab8->setChecked(tabWidth == 8);
    m_ui->lineComment->setText(m_settings->text(TypeSettings::Text::LineComment));
    m_ui->blockCommentBeg->setText(m_settings->text(TypeSettings::Text::BlockCommentBeg));
    m_ui->blockCommentEnd->setText(m_settings->text(TypeSettings::Text::BlockCommentEnd));
    m_ui->keyWord1->setText(m_settings->text(TypeSettings::Text::KeyWord1File));
    m_ui->keyWord2->setText(m_settings->text(TypeSettings::Text::KeyWord2File));
    setupColorButtons(true);
    setupCheckBoxes(true);

    // Connected only now, so that filling the widgets wrote nothing into the record.
    connect(m_ui->reset, &QPushButton::clicked, this, &TypeStgDlg::onReset);
    connect(m_ui->load, &QPushButton::clicked, this, &TypeStgDlg::onLoad);
    connect(m_ui->save, &QPushButton::clicked, this, &TypeStgDlg::onSave);
    connect(m_ui->pushButton, &QPushButton::clicked, this, &TypeStgDlg::accept);
    // By the row's family: a long stored name is shown elided.
    const auto fontPicked = [this](int index) { onFontNameChanged(FontFamilies::familyAt(m_ui->fontFamilyCB, index)); };
    // A pick can emit both signals; onFontNameChanged ignores a name equal to the stored one, so
    // the record is written once.
    connect(m_ui->fontFamilyCB, &QComboBox::currentIndexChanged, this, fontPicked);
    // Picking the family the box already shows: the first one, shown over a stored name the system lacks.
    connect(m_ui->fontFamilyCB, &QComboBox::activated, this, fontPicked);
    connect(m_ui->fontSizeSB, &QSpinBox::valueChanged, this, &TypeStgDlg::onFontSizeChanged);
    connect(m_ui->tab2, &QRadioButton::toggled, this, &TypeStgDlg::onTab2);
    connect(m_ui->tab4, &QRadioButton::toggled, this, &TypeStgDlg::onTab4);
    connect(m_ui->tab8, &QRadioButton::toggled, this, &TypeStgDlg::onTab8);
    // Whichever of the three edits finishes, one handler takes back all three texts.
    for (QLineEdit *edit : {m_ui->lineComment, m_ui->blockCommentBeg, m_ui->blockCommentEnd})
        connect(edit, &QLineEdit::editingFinished, this, &TypeStgDlg::onCommentChanged);
    // textEdited comes only from typing, not from setText, so a file chosen with the browse button
    // writes the record itself.
    connect(m_ui->keyWord1, &QLineEdit::textEdited, this, &TypeStgDlg::onKeyword1Edited);
    connect(m_ui->keyWord2, &QLineEdit::textEdited, this, &TypeStgDlg::onKeyword2Edited);
    connect(m_ui->refKW1, &QPushButton::clicked, this, &TypeStgDlg::refKW1Clicked);
    connect(m_ui->refKW2, &QPushButton::clicked, this, &TypeStgDlg::refKW2Clicked);
}

TypeStgDlg::~TypeStgDlg() = default;

void TypeStgDlg::setupColorButtons(bool firstTime)
{
    for (int i = 0; i < TypeSettings::Color::Count; ++i) {
        // A colour without a matching button on the form is skipped. m_colorButtons is filled
        // again on each call; insert replaces the entry for the same index.
        auto *button = findChild<QToolButton *>(QStringLiteral("tb") + TypeSettings::colorKey(i));
        if (!button)
            continue;
        m_colorButtons.insert(i, button);
        if (firstTime) {
            // The colour index travels in the data of the default action and of both menu actions,
            // so each slot reads it back from its sender.
            connect(button, &QToolButton::clicked, this, &TypeStgDlg::btnSelectColor);
            auto *own = new QAction(button);
            own->setData(i);
            button->setDefaultAction(own);
            auto *menu = new QMenu(button);
            QAction *select = menu->addAction(tr("SelectColor"));
            select->setData(i);
            connect(select, &QAction::triggered, this, &TypeStgDlg::selectColor);
            QAction *named = menu->addAction(tr("NamedColor"));
            named->setData(i);
            connect(named, &QAction::triggered, this, &TypeStgDlg::namedColor);
            button->setMenu(menu);
            // The main part of the button opens the colour dialog; its arrow opens the menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // Refreshed on every call, so this is how Reset and Load show the record's new colours.
        button->defaultAction()->setIcon(colorIcon(m_settings->color(i)));
    }
}

void TypeStgDlg::setupCheckBoxes(bool firstTime)
{
    for (int i = 0; i < TypeSettings::Flag::Count; ++i) {
        // onCheckToggled finds the key again by dropping the first three units of the object name,
        // so the "chk" prefix and that offset must stay the same length.
        auto *box = findChild<QCheckBox *>(QStringLiteral("chk") + TypeSettings::boolKey(i));
        if (!box)
            continue;
        // In the first set-up no slot is connected yet. In later ones, a box whose state changes
        // emits toggled, so onCheckToggled writes the same value back and applies its side effects
        // to the view and keyword sets.
        box->setChecked(m_settings->flag(i));
        if (firstTime)
            connect(box, &QCheckBox::toggled, this, &TypeStgDlg::onCheckToggled);
    }
    // These three wait for OK.
    m_ui->statementCompletion->setChecked(m_settings->flag(TypeSettings::Flag::statementCompletion));
    m_ui->wordCompletion->setChecked(m_settings->flag(TypeSettings::Flag::wordCompletion));
    m_ui->keywordCompletion->setChecked(m_settings->flag(TypeSettings::Flag::keywordCompletion));
}

int TypeStgDlg::runDialog(QDialog &dialog)
{
    // A runner set by setDialogRunner replaces exec(); its return value is compared with
    // QDialog::Accepted.
    return m_runDialog ? m_runDialog(dialog) : dialog.exec();
}

void TypeStgDlg::repaint()
{
    if (m_view)
        m_view->updateView();
}

void TypeStgDlg::setColor(int index, const QColor &color)
{
    m_settings->setColor(index, color);
    // value() gives null for an index with no button, so only the record changes.
    if (QToolButton *button = m_colorButtons.value(index))
        button->defaultAction()->setIcon(colorIcon(color));
    repaint();
}

void TypeStgDlg::chooseColor(int index)
{
    // The index comes from action data; anything out of range is ignored.
    if (index < 0 || index >= TypeSettings::Color::Count)
        return;
    QColorDialog dialog(m_settings->color(index), this);
    // Cancelling, or accepting without a valid colour, leaves the record and icon unchanged.
    if (runDialog(dialog) == QDialog::Accepted && dialog.selectedColor().isValid())
        setColor(index, dialog.selectedColor());
}

void TypeStgDlg::btnSelectColor()
{
    // The slot is connected to the button's clicked signal, so the sender is the button; its
    // default action holds the index.
    auto *button = qobject_cast<QToolButton *>(sender());
    if (button && button->defaultAction())
        chooseColor(button->defaultAction()->data().toInt());
}

void TypeStgDlg::selectColor()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        chooseColor(action->data().toInt());
}

void TypeStgDlg::namedColor()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const int index = action->data().toInt();
    NamedColorDlg dialog(this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // The chosen name is turned into a colour and stored like a picked one.
    setColor(index, QColor::fromString(dialog.chosenName()));
}

void TypeStgDlg::onCheckToggled(bool on)
{
    const QObject *box = sender();
    if (!box)
        return;
    // Drops the "chk" prefix to get the flag's key; a name the record does not know gives a
    // negative index and is ignored.
    const int index = TypeSettings::boolIndex(box->objectName().mid(3));
    if (index < 0)
        return;
    m_settings->setFlag(index, on);
    if (index == TypeSettings::Flag::LineNum && m_view)
        m_view->setLineNumberVisible(on);
    // A set matched without case holds lower-cased words; it is read again for the new rule.
    if (index == TypeSettings::Flag::IgnoreCaseKW1 || index == TypeSettings::Flag::IgnoreCaseKW2)
        m_settings->loadKeyWords();
    repaint();
}

void TypeStgDlg::onReset()
{
    // After the reset, the colour buttons and check boxes are refilled from the record, and the
    // view takes the font again.
    m_settings->reset();
    setupColorButtons(false);
    setupCheckBoxes(false);
    if (m_view)
        m_view->updateFont();
    repaint();
}

void TypeStgDlg::onLoad()
{
    const QString path = Prompter::instance()->openFileName(tr("Load Color File"), QString(), stgFilter);
    // A cancelled prompt or a failed load changes nothing on the form.
    if (path.isEmpty() || !m_settings->loadStgFile(QDir::fromNativeSeparators(path), false))
        return;
    setupColorButtons(false);
    setupCheckBoxes(false);
    if (m_view)
        m_view->updateFont();
    repaint();
}

void TypeStgDlg::onSave()
{
    QString path = Prompter::instance()->saveFileName(tr("Save Color File"), QString(), stgFilter);
    if (path.isEmpty())
        return;
    // The file dialog adds no extension: a name typed without one gets the one that Load lists. The dialog asked
    // about the name typed, not about this one.
    if (QFileInfo(path).suffix().isEmpty()) {
        // A name ending in a dot gets "stg", and any other name without a suffix gets ".stg":
        // "theme." and "theme" both become "theme.stg".
        path += path.endsWith(QLatin1Char('.')) ? QStringLiteral("stg") : QStringLiteral(".stg");
        // The default answer is No, so only an explicit Yes replaces the existing file.
        if (QFileInfo::exists(path)
            && Prompter::question(tr("%1 already exists.\nDo you want to replace it?").arg(ShownName::of(path)),
                                  Prompter::Yes | Prompter::No, Prompter::No)
                   != Prompter::Yes)
            return;
    }
    // A theme the user thinks is saved but is not would be lost without a word.
    if (!m_settings->saveStgFile(QDir::fromNativeSeparators(path)))
        Prompter::warning(tr("%1 can't be saved.").arg(ShownName::of(path)));
}

void TypeStgDlg::onFontNameChanged(const QString &name)
{
    // Returning early keeps a repeated signal from reloading the font.
    if (name == m_settings->text(TypeSettings::Text::FontName))
        return;
    m_settings->setText(TypeSettings::Text::FontName, name);
    if (m_view)
        m_view->updateFont();
    repaint();
}

void TypeStgDlg::onFontSizeChanged(int size)
{
    // Each step of the spin box writes the record and reloads the view's font.
    m_settings->setNumber(TypeSettings::Number::FontSize, size);
    if (m_view)
        m_view->updateFont();
    repaint();
}

void TypeStgDlg::setTabWidth(int width)
{
    m_settings->setNumber(TypeSettings::Number::TabWidth, width);
    repaint();
}

void TypeStgDlg::onTab2(bool on)
{
    // toggled fires for the button turning off as well as the one turning on; only the one turning
    // on sets the width.
    if (on)
        setTabWidth(2);
}

void TypeStgDlg::onTab4(bool on)
{
    if (on)
        setTabWidth(4);
}

void TypeStgDlg::onTab8(bool on)
{
    if (on)
        setTabWidth(8);
}

void TypeStgDlg::onCommentChanged()
{
    // Each text is passed, with the value stored now, through ShownText::takenBack, and the result
    // goes into the record.
    const auto take = [this](int text, const QLineEdit *edit) {
        m_settings->setText(text, ShownText::takenBack(edit, m_settings->text(text)));
    };
    take(TypeSettings::Text::LineComment, m_ui->lineComment);
    take(TypeSettings::Text::BlockCommentBeg, m_ui->blockCommentBeg);
    take(TypeSettings::Text::BlockCommentEnd, m_ui->blockCommentEnd);
    repaint();
}

void TypeStgDlg::onKeyword1Edited(const QString &text)
{
    m_settings->setText(TypeSettings::Text::KeyWord1File, text);
    repaint();
}

void TypeStgDlg::onKeyword2Edited(const QString &text)
{
    m_settings->setText(TypeSettings::Text::KeyWord2File, text);
    repaint();
}

void TypeStgDlg::chooseKeyWordFile(QLineEdit *edit, int textIndex, const QString &caption)
{
    const QString path = Prompter::instance()->openFileName(caption, QString(), QString());
    if (path.isEmpty())
        return;
    // Only the platform's own separator is one; elsewhere a backslash is part of a file name.
    const QString absolute = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    // setText emits no textEdited, so the record is written on the next line as well.
    edit->setText(absolute);
    m_settings->setText(textIndex, absolute);
    repaint();
}

void TypeStgDlg::refKW1Clicked()
{
    chooseKeyWordFile(m_ui->keyWord1, TypeSettings::Text::KeyWord1File, tr("keyword-1 file"));
}

void TypeStgDlg::refKW2Clicked()
{
    chooseKeyWordFile(m_ui->keyWord2, TypeSettings::Text::KeyWord2File, tr("keyword-2 file"));
}

void TypeStgDlg::accept()
{
    // The completion switches go into the record only here, before the base class closes the
    // dialog; Cancel leaves them as they were.
    m_settings->setFlag(TypeSettings::Flag::statementCompletion, m_ui->statementCompletion->isChecked());
    m_settings->setFlag(TypeSettings::Flag::wordCompletion, m_ui->wordCompletion->isChecked());
    m_settings->setFlag(TypeSettings::Flag::keywordCompletion, m_ui->keywordCompletion->isChecked());
    QDialog::accept();
}
