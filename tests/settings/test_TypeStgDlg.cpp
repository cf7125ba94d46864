// The type settings dialog offscreen on a live record: every change but the completion switches lands at once,
// colours through the colour and named-colour dialogs, Reset, Load and Save of ".stg" files.
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QAbstractItemView>
#include <QScreen>
#include <QtTest>

#include "DataDir.h"
#include "NamedColorDlg.h"
#include "ScriptedPrompter.h"
#include "TempStore.h"
#include "TypeSettings.h"
#include "TypeStgDlg.h"
#include "TypeStgView.h"

using TS = TypeSettings;

namespace {
// Stands in for the editor view and counts what the dialog asks of it. fonts counts updateFont
// calls, paints counts updateView calls, and lineNumbers holds every setLineNumberVisible value in
// order.
struct FakeView : TypeStgView
{
    void updateFont() override { ++fonts; }
    void updateView() override { ++paints; }
    void setLineNumberVisible(bool on) override { lineNumbers << on; }
    int fonts = 0;
    int paints = 0;
    QList<bool> lineNumbers;
};

// Finds a child widget by object name and logs the name when none is found, so the output names
// the widget the next check trips on.
template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qWarning("no child %s", qPrintable(name));
    return w;
}

QColor iconColor(QToolButton *button)
{
    // Draws the action icon at 48 by 48 and reads its centre pixel as the button's colour swatch.
    return button->defaultAction()->icon().pixmap(48, 48).toImage().pixelColor(24, 24);
}

QAction *menuEntry(QToolButton *button, const QString &text)
{
    // Matches the whole entry text exactly and gives nullptr when no entry has it.
    for (QAction *a : button->menu()->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// A record of the given type with default extension "cpp" on a fresh store. store is declared
// before ts, so it is built first and ts can take its store().
struct Fixture
{
    explicit Fixture(const QString &type = QStringLiteral("CPP"))
        : ts(type, QStringLiteral("cpp"), &store.store())
    {
    }
    // Each call builds a new dialog on the same record and view, and the caller owns it. Only one
    // dialog exists at a time in these tests.
    std::unique_ptr<TypeStgDlg> open()
    {
        auto dlg = std::make_unique<TypeStgDlg>(&view, &ts);
        return dlg;
    }
    TempStore store;
    TS ts;
    FakeView view;
};

// Colours every dialog the runner sees: the colour dialog with color, the named-colour dialog by filter.
TypeStgDlg::DialogRunner choose(const QColor &color, const QString &filter = QString(), int *runs = nullptr)
{
    // Copies color, filter and the runs pointer. The counter a test passes must outlive the
    // runner.
    return [=](QDialog &d) {
        if (runs)
            ++*runs;
        if (auto *colors = qobject_cast<QColorDialog *>(&d)) {
            colors->setCurrentColor(color);
            colors->accept();
        } else if (auto *named = qobject_cast<NamedColorDlg *>(&d)) {
            named->filterEdit()->setText(filter);
            named->accept();
        }
        // After accept() this is Accepted. A dialog of any other class is left alone and its
        // current result is returned.
        return d.result();
    };
}
} // namespace

class TestTypeStgDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Unlike the manager tests, this points the data directory at the source data directory
        // named by the build.
        DataDir::setOverrideDir(QStringLiteral(TLN_SOURCE_DATA_DIR));
    }

    void formHasItsWidgets()
    {
        Fixture f;
        auto dlg = f.open();
        // The title is the type name followed by " - TypeStgDlg".
        QCOMPARE(dlg->windowTitle(), QStringLiteral("CPP - TypeStgDlg"));
        // A button for every colour but KeyWord3, each with its two menu entries.
        for (int i = 0; i < TS::Color::Count; ++i) {
            // colorButton gives null for KeyWord3, the one colour with no button.
            QToolButton *button = dlg->colorButton(i);
            if (i == TS::Color::KeyWord3) {
                QVERIFY(!button);
                continue;
            }
            QVERIFY2(button, qPrintable(TS::colorKey(i)));
            QCOMPARE(button->objectName(), QStringLiteral("tb") + TS::colorKey(i));
            QVERIFY(menuEntry(button, QStringLiteral("SelectColor")));
            QVERIFY(menuEntry(button, QStringLiteral("NamedColor")));
            // Each swatch starts out showing the record's colour.
            QCOMPARE(iconColor(button), f.ts.color(i));
        }
        for (const char *name : {"chkTab", "chkZenSpace", "chkNewLine", "chkMarkBG", "chkCurWordBG", "chkLineNum",
                                 "chkHTMLTag", "chkLineCursor", "chkIgnoreCaseKW1", "chkIgnoreCaseKW2",
                                 "chkKeyWord1Bold", "chkKeyWord2Bold", "statementCompletion", "wordCompletion",
                                 "keywordCompletion"})
            QVERIFY2(dlg->findChild<QCheckBox *>(QString::fromLatin1(name)), name);
        for (const char *name : {"lineComment", "blockCommentBeg", "blockCommentEnd", "keyWord1", "keyWord2"})
            QVERIFY2(dlg->findChild<QLineEdit *>(QString::fromLatin1(name)), name);
        for (const char *name : {"refKW1", "refKW2", "reset", "load", "save", "pushButton"})
            QVERIFY2(dlg->findChild<QPushButton *>(QString::fromLatin1(name)), name);
        // The font size box allows up to 99.
        QCOMPARE(child<QSpinBox>(dlg.get(), "fontSizeSB")->maximum(), 99);
    }

    void fillingWritesNothing()
    {
        // Opening the dialog must leave the record and the view untouched, even when stored values
        // match no widget.
        Fixture f;
        f.ts.setNumber(TS::Number::TabWidth, 3);
        f.ts.setText(TS::Text::FontName, QStringLiteral("No Such Family 123"));
        f.ts.setFlag(TS::Flag::statementCompletion, false);
        auto dlg = f.open();
        QCOMPARE(f.ts.text(TS::Text::FontName), QStringLiteral("No Such Family 123"));
        // A family the system lacks is shown in row 0, but the record keeps its stored name.
        QCOMPARE(child<QComboBox>(dlg.get(), "fontFamilyCB")->currentIndex(), 0);
        QCOMPARE(f.ts.number(TS::Number::TabWidth), 3);
        // A tab width of 3 matches none of the 2, 4 and 8 radio buttons, so none is checked and 3
        // stays stored.
        for (const char *tab : {"tab2", "tab4", "tab8"})
            QVERIFY(!child<QRadioButton>(dlg.get(), tab)->isChecked());
        // The CPP record's starting values: size 12, line comment "//", second keyword file
        // "Qt5.txt".
        QCOMPARE(child<QSpinBox>(dlg.get(), "fontSizeSB")->value(), 12);
        QCOMPARE(child<QLineEdit>(dlg.get(), "lineComment")->text(), QStringLiteral("//"));
        QCOMPARE(child<QLineEdit>(dlg.get(), "keyWord2")->text(), QStringLiteral("Qt5.txt"));
        QVERIFY(!child<QCheckBox>(dlg.get(), "statementCompletion")->isChecked());
        QCOMPARE(f.view.fonts, 0);
        QCOMPARE(f.view.paints, 0);
        // An installed family is selected as it is named.
        const QString family = QFontDatabase::families().value(1);
        if (!family.isEmpty()) {
            f.ts.setText(TS::Text::FontName, family);
            auto again = f.open();
            QCOMPARE(child<QComboBox>(again.get(), "fontFamilyCB")->currentText(), family);
        }
    }

    // A name the system lacks (the default family is drawn through stand-ins) is shown as it is stored, in a row of
    // its own above the system's families, not as a family it is not drawn with; picking a family writes it.
    void missingFamilyIsShownAsStored()
    {
        Fixture f;
        f.ts.setText(TS::Text::FontName, QStringLiteral("No Such Family 123"));
        auto dlg = f.open();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        auto *box = child<QComboBox>(dlg.get(), "fontFamilyCB");
        QCOMPARE(box->currentText(), QStringLiteral("No Such Family 123"));
        // Every system family plus the one extra row for the stored name.
        QCOMPARE(box->count(), int(QFontDatabase::families().size()) + 1);
        QCOMPARE(f.view.fonts, 0);
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        // Down moves from row 0, the stored name, to row 1, which holds families()[0]. Return
        // picks it, writes the record and updates the font once.
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCOMPARE(f.ts.text(TS::Text::FontName), QFontDatabase::families().value(0));
        QCOMPARE(f.view.fonts, 1);
    }

    // A stored family name and comment strings of 200,000 characters: the name is shown elided and its list stays
    // within the screen; the name stays whole when the user picks its own row again, the comments when Return
    // ends an untouched edit.
    void hugeStoredStringsAreKept()
    {
        Fixture f;
        // 200,000 is longer than QLineEdit's default maximum length of 32767, so writing an edit's
        // text back would cut these strings.
        const QString huge(200000, QLatin1Char('W'));
        const QString name = QStringLiteral("Family ") + huge;
        f.ts.setText(TS::Text::FontName, name);
        f.ts.setText(TS::Text::LineComment, QStringLiteral("//") + huge);
        f.ts.setText(TS::Text::BlockCommentBeg, QStringLiteral("/*") + huge);
        auto dlg = f.open();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        auto *box = child<QComboBox>(dlg.get(), "fontFamilyCB");
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(box->currentText().startsWith(QStringLiteral("Family WWW")));
        // Only the combo box text is elided, while the record keeps the whole name.
        QVERIFY(box->currentText().size() < 100);
        QCOMPARE(f.ts.text(TS::Text::FontName), name);

        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        QVERIFY(box->view()->window()->width() <= dlg->screen()->availableGeometry().width());
        // Picking the name's own row again writes nothing and asks for no font update.
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(f.ts.text(TS::Text::FontName), name);
        QCOMPARE(f.view.fonts, 0);

        auto *comment = child<QLineEdit>(dlg.get(), "lineComment");
        comment->setFocus();
        QTRY_VERIFY(comment->hasFocus());
        QTest::keyClick(comment, Qt::Key_Return);
        QCOMPARE(f.ts.text(TS::Text::LineComment), QStringLiteral("//") + huge);
        QCOMPARE(f.ts.text(TS::Text::BlockCommentBeg), QStringLiteral("/*") + huge);
        QCOMPARE(f.ts.text(TS::Text::BlockCommentEnd), QStringLiteral("*/"));
    }

    void colourDialogChangesTheLiveRecord()
    {
        Fixture f;
        auto dlg = f.open();
        int runs = 0;
        // Every colour dialog this dialog opens now goes through choose(), which picks 0x123456
        // and accepts.
        dlg->setDialogRunner(choose(QColor(0x12, 0x34, 0x56), QString(), &runs));
        QToolButton *text = dlg->colorButton(TS::Color::Text);
        text->click();
        QCOMPARE(runs, 1); // one click, one dialog
        QCOMPARE(f.ts.color(TS::Color::Text), QColor(0x12, 0x34, 0x56));
        QCOMPARE(iconColor(text), QColor(0x12, 0x34, 0x56));
        // Changes land on the live record at once, and the view is asked to repaint.
        QVERIFY(f.view.paints > 0);
        // The menu entry does the same for its own colour.
        menuEntry(dlg->colorButton(TS::Color::SelBG), QStringLiteral("SelectColor"))->trigger();
        QCOMPARE(f.ts.color(TS::Color::SelBG), QColor(0x12, 0x34, 0x56));
        // A cancelled colour dialog changes nothing.
        dlg->setDialogRunner([](QDialog &d) { d.reject(); return d.result(); });
        dlg->colorButton(TS::Color::Comment)->click();
        // The CPP record's starting comment colour, unchanged.
        QCOMPARE(f.ts.color(TS::Color::Comment), QColor(QStringLiteral("#00c000")));
        // Closing without OK keeps what was changed.
        dlg->reject();
        QCOMPARE(f.ts.color(TS::Color::Text), QColor(0x12, 0x34, 0x56));
    }

    void namedColourByItsName()
    {
        Fixture f;
        auto dlg = f.open();
        dlg->setDialogRunner(choose(QColor(), QStringLiteral("gold")));
        menuEntry(dlg->colorButton(TS::Color::String), QStringLiteral("NamedColor"))->trigger();
        // Filtering by "gold" and accepting picks that named colour, #ffd700.
        QCOMPARE(f.ts.color(TS::Color::String), QColor(0xff, 0xd7, 0x00));
        QCOMPARE(iconColor(dlg->colorButton(TS::Color::String)), QColor(0xff, 0xd7, 0x00));
        // A filter that lists nothing leaves the dialog open and the colour as it was.
        dlg->setDialogRunner(choose(QColor(), QStringLiteral("Gold")));
        menuEntry(dlg->colorButton(TS::Color::String), QStringLiteral("NamedColor"))->trigger();
        QCOMPARE(f.ts.color(TS::Color::String), QColor(0xff, 0xd7, 0x00));
    }

    void checkBoxesSetTheirFlags()
    {
        Fixture f;
        auto dlg = f.open();
        // Each check box writes its flag at once.
        child<QCheckBox>(dlg.get(), "chkLineNum")->setChecked(false);
        QVERIFY(!f.ts.flag(TS::Flag::LineNum));
        // Only the line-number box calls setLineNumberVisible. The other boxes below leave the
        // list at one entry.
        QCOMPARE(f.view.lineNumbers, QList<bool>{false});
        child<QCheckBox>(dlg.get(), "chkTab")->setChecked(false);
        QVERIFY(!f.ts.flag(TS::Flag::Tab));
        child<QCheckBox>(dlg.get(), "chkKeyWord2Bold")->setChecked(true);
        QVERIFY(f.ts.flag(TS::Flag::KeyWord2Bold));
        QCOMPARE(f.view.lineNumbers.size(), 1);
        // A set matched without case holds lower-cased words at once.
        QVERIFY(f.ts.isKeyWord1(QStringLiteral("while")));
        QVERIFY(!f.ts.isKeyWord1(QStringLiteral("WHILE")));
        child<QCheckBox>(dlg.get(), "chkIgnoreCaseKW1")->setChecked(true);
        QVERIFY(f.ts.isKeyWord1(QStringLiteral("WHILE")));
    }

    void completionSwitchesWaitForOk()
    {
        // These switches are held by the dialog and written only on OK.
        Fixture f;
        {
            auto dlg = f.open();
            child<QCheckBox>(dlg.get(), "statementCompletion")->setChecked(false);
            child<QCheckBox>(dlg.get(), "wordCompletion")->setChecked(false);
            QVERIFY(f.ts.flag(TS::Flag::statementCompletion));
            dlg->reject();
            // Reject drops the pending switch changes.
            QVERIFY(f.ts.flag(TS::Flag::statementCompletion));
            QVERIFY(f.ts.flag(TS::Flag::wordCompletion));
        }
        auto dlg = f.open();
        child<QCheckBox>(dlg.get(), "statementCompletion")->setChecked(false);
        child<QCheckBox>(dlg.get(), "keywordCompletion")->setChecked(false);
        // "pushButton" is the dialog's OK button, and it applies every pending switch.
        child<QPushButton>(dlg.get(), "pushButton")->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(!f.ts.flag(TS::Flag::statementCompletion));
        // wordCompletion was not touched in this dialog, so it stays on.
        QVERIFY(f.ts.flag(TS::Flag::wordCompletion));
        QVERIFY(!f.ts.flag(TS::Flag::keywordCompletion));
    }

    // Sizes typed into the box below a readable one are not taken: the text would be drawn at about a point.
    void unreadableSizeIsNotTaken()
    {
        Fixture f;
        auto dlg = f.open();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        auto *size = child<QSpinBox>(dlg.get(), "fontSizeSB");
        size->setFocus();
        QTRY_VERIFY(size->hasFocus());
        for (const char *typed : {"0", "3"}) {
            // Ctrl+A selects the box text so the typed digits replace it. Return then commits the
            // value.
            QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(size, QString::fromLatin1(typed));
            QTest::keyClick(size, Qt::Key_Return);
            // After "0" and after "3" the record still holds a size of at least MinFontSize.
            QVERIFY2(f.ts.number(TS::Number::FontSize) >= TS::MinFontSize, typed);
        }
        QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(size, QStringLiteral("9"));
        QTest::keyClick(size, Qt::Key_Return);
        // A size of 9 is taken, so MinFontSize is at most 9.
        QCOMPARE(f.ts.number(TS::Number::FontSize), 9);
    }

    void fontTabCommentAndKeywordEdits()
    {
        Fixture f;
        auto dlg = f.open();
        auto *families = child<QComboBox>(dlg.get(), "fontFamilyCB");
        // Skipped when the box has a single row. Otherwise choosing row 1 writes its family and
        // updates the font once.
        if (families->count() > 1) {
            families->setCurrentIndex(1);
            QCOMPARE(f.ts.text(TS::Text::FontName), families->itemText(1));
            QCOMPARE(f.view.fonts, 1);
        }
        const int fonts = f.view.fonts;
        child<QSpinBox>(dlg.get(), "fontSizeSB")->setValue(17);
        QCOMPARE(f.ts.number(TS::Number::FontSize), 17);
        // A size change writes the record and asks for exactly one more font update.
        QCOMPARE(f.view.fonts, fonts + 1);

        child<QRadioButton>(dlg.get(), "tab8")->click();
        QCOMPARE(f.ts.number(TS::Number::TabWidth), 8);
        child<QRadioButton>(dlg.get(), "tab2")->click();
        QCOMPARE(f.ts.number(TS::Number::TabWidth), 2);

        child<QLineEdit>(dlg.get(), "lineComment")->setText(QStringLiteral("#"));
        child<QLineEdit>(dlg.get(), "blockCommentBeg")->setText(QStringLiteral("(*"));
        QCOMPARE(f.ts.text(TS::Text::LineComment), QStringLiteral("//")); // not before editing finishes
        emit child<QLineEdit>(dlg.get(), "blockCommentEnd")->editingFinished();
        QCOMPARE(f.ts.text(TS::Text::LineComment), QStringLiteral("#"));
        QCOMPARE(f.ts.text(TS::Text::BlockCommentBeg), QStringLiteral("(*"));
        QCOMPARE(f.ts.text(TS::Text::BlockCommentEnd), QStringLiteral("*/"));

        auto *kw1 = child<QLineEdit>(dlg.get(), "keyWord1");
        kw1->selectAll();
        // The keyword file name is written on each keystroke, with no editingFinished needed.
        QTest::keyClicks(kw1, QStringLiteral("my.txt"));
        QCOMPARE(f.ts.text(TS::Text::KeyWord1File), QStringLiteral("my.txt"));
    }

    void keywordFileByDialogKeepsBackslashes()
    {
        Fixture f;
        QTemporaryDir dir;
        // The backslash is part of the file name, and the record must keep the path exactly as the
        // file dialog gave it.
        const QString path = dir.filePath(QStringLiteral("key\\words.txt"));
        auto dlg = f.open();
        ScriptedPrompter prompter;
        prompter.answerFile(path);
        child<QPushButton>(dlg.get(), "refKW2")->click();
        QCOMPARE(f.ts.text(TS::Text::KeyWord2File), path);
        QCOMPARE(child<QLineEdit>(dlg.get(), "keyWord2")->text(), path);
        // Cancelled: nothing changes.
        child<QPushButton>(dlg.get(), "refKW1")->click();
        QCOMPARE(f.ts.text(TS::Text::KeyWord1File), QStringLiteral("cpp.txt"));
    }

    void resetRefreshesButtonsAndBoxes()
    {
        // An HTML record, so Reset has HTML defaults to restore: HTMLTag on and a blue URL colour.
        Fixture f(QStringLiteral("HTML"));
        f.ts.setFlag(TS::Flag::HTMLTag, false);
        f.ts.setColor(TS::Color::URL, Qt::red);
        auto dlg = f.open();
        QVERIFY(!child<QCheckBox>(dlg.get(), "chkHTMLTag")->isChecked());
        // Reset writes the defaults to the record and refreshes the check boxes and colour
        // swatches.
        child<QPushButton>(dlg.get(), "reset")->click();
        QVERIFY(f.ts.flag(TS::Flag::HTMLTag));
        QVERIFY(child<QCheckBox>(dlg.get(), "chkHTMLTag")->isChecked());
        QCOMPARE(f.ts.color(TS::Color::URL), QColor(Qt::blue));
        QCOMPARE(iconColor(dlg->colorButton(TS::Color::URL)), QColor(Qt::blue));
        // One connection per button still: a click opens one dialog.
        int runs = 0;
        // A second runner call here would mean Reset had connected the button again.
        dlg->setDialogRunner(choose(Qt::green, QString(), &runs));
        dlg->colorButton(TS::Color::URL)->click();
        QCOMPARE(runs, 1);
    }

    void loadAndSaveStgFiles()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString theme = dir.filePath(QStringLiteral("theme.stg"));
        {
            QFile file(theme);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Colours may be given by name, and flags as "off".
            file.write("colorText = red\nboolTab = off\nintTabWidth = 8\ntextLineComment = ;;\n");
        }
        auto dlg = f.open();
        ScriptedPrompter prompter;
        // A file that cannot be read changes nothing.
        prompter.answerFile(dir.filePath(QStringLiteral("missing.stg")));
        child<QPushButton>(dlg.get(), "load")->click();
        QCOMPARE(f.ts.color(TS::Color::Text), QColor(Qt::black));

        prompter.answerFile(theme);
        child<QPushButton>(dlg.get(), "load")->click();
        // After loading, the swatches and check boxes are refreshed from the record.
        QCOMPARE(f.ts.color(TS::Color::Text), QColor(Qt::red));
        QCOMPARE(iconColor(dlg->colorButton(TS::Color::Text)), QColor(Qt::red));
        QVERIFY(!f.ts.flag(TS::Flag::Tab));
        QVERIFY(!child<QCheckBox>(dlg.get(), "chkTab")->isChecked());
        QCOMPARE(f.ts.number(TS::Number::TabWidth), 8);
        // The record takes the loaded comment while the edit keeps showing "//".
        QCOMPARE(f.ts.text(TS::Text::LineComment), QStringLiteral(";;"));
        // The other widgets keep what they showed.
        QCOMPARE(child<QLineEdit>(dlg.get(), "lineComment")->text(), QStringLiteral("//"));

        const QString saved = dir.filePath(QStringLiteral("saved.stg"));
        prompter.answerFile(saved);
        child<QPushButton>(dlg.get(), "save")->click();
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // split() on a text ended by LF yields one empty piece after the last line.
        QCOMPARE(lines.size(), 77); // 76 lines, each ended by LF
        // Colours are saved as "#rrggbb", so "red" comes back as #ff0000.
        QCOMPARE(lines.first(), QByteArray("colorText = #ff0000"));
        // A successful save shows no message.
        QVERIFY(prompter.texts().isEmpty());
        // A file that cannot be written is reported.
        prompter.answerFile(dir.filePath(QStringLiteral("no/such/dir/x.stg")));
        child<QPushButton>(dlg.get(), "save")->click();
        QCOMPARE(prompter.texts().size(), 1);
    }

    // Save writes a name typed without an extension with ".stg", so that Load, which lists "*.stg", finds it.
    void savedNameGetsStgExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // "mytheme." loses its dot and gains ".stg". A name with any other extension is written as
        // typed.
        QTest::newRow("no extension") << "mytheme" << "mytheme.stg";
        QTest::newRow("ends with a dot") << "mytheme." << "mytheme.stg";
        QTest::newRow(".stg typed") << "mytheme.stg" << "mytheme.stg";
        QTest::newRow("another extension") << "my.theme" << "my.theme";
    }

    void savedNameGetsStgExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Fixture f;
        QTemporaryDir dir;
        f.ts.setColor(TS::Color::Text, QColor(Qt::blue));
        auto dlg = f.open();
        ScriptedPrompter prompter;
        prompter.answerFile(dir.filePath(typed));
        child<QPushButton>(dlg.get(), "save")->click();
        QVERIFY(prompter.texts().isEmpty());
        // The directory holds exactly one file, under the expected name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});

        // Load, with its one filter, lists it and reads it back.
        if (QDir::match(QStringLiteral("*.stg"), written)) {
            f.ts.setColor(TS::Color::Text, QColor(Qt::black));
            prompter.answerFile(dir.filePath(written));
            child<QPushButton>(dlg.get(), "load")->click();
            QCOMPARE(f.ts.color(TS::Color::Text), QColor(Qt::blue));
        }
    }

    // The name with ".stg" may be a file the file dialog did not ask about: it is not written over unasked.
    void addedExtensionAsksBeforeReplacing()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("theme.stg"));
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("colorText = red\n");
        }
        auto dlg = f.open();
        ScriptedPrompter prompter;
        // "theme" becomes "theme.stg", a file the file dialog never warned about.
        prompter.answerFile(dir.filePath(QStringLiteral("theme")));
        // Answering No to the replace question must leave the existing file as it was.
        prompter.answer(Prompter::No);
        child<QPushButton>(dlg.get(), "save")->click();
        QStringList texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        // The question names the full path with ".stg" added.
        QVERIFY2(texts[0].startsWith(existing + QStringLiteral(" already exists.")), qPrintable(texts[0]));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("theme.stg")});
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("colorText = red\n"));
        file.close();

        prompter.answerFile(dir.filePath(QStringLiteral("theme")));
        // Answering Yes replaces the file with the record, whose text colour is black.
        prompter.answer(Prompter::Yes);
        child<QPushButton>(dlg.get(), "save")->click();
        QCOMPARE(prompter.takeTexts().size(), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("colorText = #000000"));
    }
};

QTEST_MAIN(TestTypeStgDlg)
#include "test_TypeStgDlg.moc"
