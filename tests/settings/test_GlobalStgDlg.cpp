// The global settings dialog offscreen: it shows the record, changes it only on OK, and the stored settings read
// back; percentages survive the round trip through fractions.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QAbstractItemView>
#include <QApplication>
#include <QScreen>
#include <QtTest>

#include "GlobalSettings.h"
#include "GlobalStgDlg.h"
#include "ScriptedPrompter.h"
#include "TempStore.h"

using G = GlobalSettings;

namespace {
// Finds a descendant by type and object name. When none matches, it warns with the name and
// returns null, so a renamed widget is reported by name.
template <typename T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// Every field the dialog edits, as one comparable list.
QVariantList edited(const G &g)
{
    // The order is fixed so that two lists compare field by field: two enums, three flags, five
    // texts and three numbers, 13 values in all.
    return {g.enumValue(G::Enum::CharEncoding), g.flag(G::Flag::withBOM), g.enumValue(G::Enum::DocType),
            g.flag(G::Flag::wholeMap), g.text(G::Text::pict1Path), g.text(G::Text::pict2Path),
            g.number(G::Number::PictureOpacity), g.number(G::Number::PictureScale), g.text(G::Text::ZenCodingPath),
            g.text(G::Text::htdocsRoot), g.text(G::Text::OutputFontName), g.number(G::Number::OutputFontSize),
            g.flag(G::Flag::grepView)};
}
} // namespace

class TestGlobalStgDlg : public QObject
{
    Q_OBJECT

private slots:
    // Keeps any path QStandardPaths resolves under the test-mode folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void formShowsTheRecord()
    {
        TempStore store;
        G g(&store.store());
        // Encoding 4 and DocType 17 are the last entries of their lists, so the form must offer 5
        // and 18 entries.
        g.setEnumValue(G::Enum::CharEncoding, 4);
        g.setEnumValue(G::Enum::DocType, 17);
        g.setFlag(G::Flag::withBOM, false);
        g.setFlag(G::Flag::grepView, true);
        g.setText(G::Text::htdocsRoot, QStringLiteral("/srv/www"));
        g.setNumber(G::Number::PictureOpacity, 29);
        g.setNumber(G::Number::PictureScale, 150);
        // The dialog takes the record by pointer and fills its widgets from it when built.
        GlobalStgDlg dlg(&g);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("GlobalStgDlg"));
        auto *encodings = child<QComboBox>(&dlg, "charEncodingCB");
        QCOMPARE(encodings->count(), 5);
        QCOMPARE(encodings->currentText(), QStringLiteral("EUC"));
        auto *types = child<QComboBox>(&dlg, "docTypeCB");
        QCOMPARE(types->count(), 18);
        QCOMPARE(types->itemText(0), QStringLiteral("Default"));
        QCOMPARE(types->itemText(2), QStringLiteral("C#"));
        QCOMPARE(types->currentText(), QStringLiteral("TXT"));
        // With 18 visible items, the whole type list opens without scrolling.
        QCOMPARE(types->maxVisibleItems(), 18);
        QVERIFY(!child<QCheckBox>(&dlg, "withBOM")->isChecked());
        QVERIFY(child<QCheckBox>(&dlg, "wholeMap")->isChecked());
        // grepView set to true shows as the outputView radio button checked and its partner
        // outputBar unchecked.
        QVERIFY(child<QRadioButton>(&dlg, "outputView")->isChecked());
        QVERIFY(!child<QRadioButton>(&dlg, "outputBar")->isChecked());
        QCOMPARE(child<QLineEdit>(&dlg, "htdocsRoot")->text(), QStringLiteral("/srv/www"));
        // Percentages show as fractions: opacity 29 as 0.29 and scale 150 as 1.5. Opacity's spin
        // box tops out at 1.0.
        QCOMPARE(child<QDoubleSpinBox>(&dlg, "alphaSB")->value(), 0.29);
        QCOMPARE(child<QDoubleSpinBox>(&dlg, "alphaSB")->maximum(), 1.0);
        QCOMPARE(child<QDoubleSpinBox>(&dlg, "scaleSB")->value(), 1.5);
        // Nothing set the font size, so its default 10 is shown.
        QCOMPARE(child<QSpinBox>(&dlg, "fontSizeSB")->value(), 10);
        // The chooser buttons are not auto-default, so Return in the dialog goes to the OK button,
        // which is the default.
        for (const char *name : {"pict1Ref", "pict2Ref", "ZCFRef"})
            QVERIFY(!child<QPushButton>(&dlg, name)->autoDefault());
        QVERIFY(child<QPushButton>(&dlg, "pushButton")->isDefault());
    }

    // Every opacity and scale from 0 to 100 percent comes back unchanged from an untouched OK; truncating
    // 0.29 * 100 gave 28.
    void untouchedOkKeepsEveryValue()
    {
        TempStore store;
        G g(&store.store());
        // The system's first family is used so the font list can hold it; a family the system
        // lacks is covered by missingFontFamilyIsKeptUntilOneIsPicked.
        const QString family = QFontDatabase::families().value(0);
        g.setText(G::Text::OutputFontName, family);
        g.setText(G::Text::pict1Path, QStringLiteral("/p/one.png"));
        g.setText(G::Text::ZenCodingPath, QStringLiteral("/z/zen.txt"));
        // Opacity and scale both step through 0 to 100. Each goes to a fraction for its spin box
        // and back to a percentage on OK.
        for (int percent = 0; percent <= 100; ++percent) {
            g.setNumber(G::Number::PictureOpacity, percent);
            g.setNumber(G::Number::PictureScale, percent);
            const QVariantList before = edited(g);
            // A new dialog on each pass, built from the record as it stands.
            GlobalStgDlg dlg(&g);
            // Clicking OK accepts the dialog, which writes its widgets back into the record.
            child<QPushButton>(&dlg, "pushButton")->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(edited(g), before);
        }
    }

    // A value of the store that is none of a list's entries left both lists empty, and OK stored -1: the list
    // shows the default instead, and OK stores it.
    void enumOutOfRangeShowsAndStoresTheDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("text");
        const QString encoding = QStringLiteral("global/enumCharEncoding");
        const QString type = QStringLiteral("global/enumDocType");
        // There are five encodings (0 to 4) and 18 types (0 to 17). Only the last valid index
        // keeps its value; anything outside the range or non-numeric shows index 0.
        QTest::newRow("encoding, highest int") << encoding << QVariant(2147483647) << 0 << "UTF-8";
        QTest::newRow("encoding, one past the last") << encoding << QVariant(5) << 0 << "UTF-8";
        QTest::newRow("encoding, the last") << encoding << QVariant(4) << 4 << "EUC";
        QTest::newRow("encoding, -1") << encoding << QVariant(-1) << 0 << "UTF-8";
        QTest::newRow("encoding, not a number") << encoding << QVariant(QStringLiteral("abc")) << 0 << "UTF-8";
        QTest::newRow("type, -99999") << type << QVariant(-99999) << 0 << "Default";
        QTest::newRow("type, lowest int") << type << QVariant(-2147483647 - 1) << 0 << "Default";
        QTest::newRow("type, one past the last") << type << QVariant(18) << 0 << "Default";
        QTest::newRow("type, the last") << type << QVariant(17) << 17 << "TXT";
    }
    void enumOutOfRangeShowsAndStoresTheDefault()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        QFETCH(QString, text);
        TempStore store;
        // Stored before the record is built on the reopened store, so the value reaches the record
        // by reading.
        store->setValue(key, stored);
        G g(&store.reopen());
        GlobalStgDlg dlg(&g);
        // Picks the list that belongs to the key from the key's suffix.
        auto *list = child<QComboBox>(&dlg, key.endsWith(QLatin1String("DocType")) ? "docTypeCB" : "charEncodingCB");
        QCOMPARE(list->currentIndex(), shown);
        QCOMPARE(list->currentText(), text);
        // Checked for both lists, whichever key was stored.
        for (const char *name : {"charEncodingCB", "docTypeCB"})
            QVERIFY(child<QComboBox>(&dlg, name)->currentIndex() >= 0);
        child<QPushButton>(&dlg, "pushButton")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // After OK the record is written, and the store must hold the shown index, which is 0 for
        // every bad value.
        g.write();
        QCOMPARE(store.reopen().value(key).toInt(), shown);
    }

    void okStoresChangesCancelKeepsTheRecord()
    {
        TempStore store;
        {
            G g(&store.store());
            const QVariantList before = edited(g);
            GlobalStgDlg dlg(&g);
            child<QComboBox>(&dlg, "charEncodingCB")->setCurrentIndex(2);
            child<QCheckBox>(&dlg, "wholeMap")->setChecked(false);
            child<QDoubleSpinBox>(&dlg, "alphaSB")->setValue(0.5);
            // reject() closes without writing the widgets back.
            dlg.reject();
            QCOMPARE(edited(g), before);
        }
        G g(&store.store());
        // grepView true shows as outputView checked; choosing outputBar below must turn it false.
        g.setFlag(G::Flag::grepView, true);
        GlobalStgDlg dlg(&g);
        child<QComboBox>(&dlg, "charEncodingCB")->setCurrentIndex(3);
        child<QComboBox>(&dlg, "docTypeCB")->setCurrentIndex(6);
        child<QCheckBox>(&dlg, "withBOM")->setChecked(false);
        child<QCheckBox>(&dlg, "wholeMap")->setChecked(false);
        // Backslashes in a path are kept as typed.
        child<QLineEdit>(&dlg, "pict2FilePath")->setText(QStringLiteral("C:\\pics\\dog.png"));
        // Fractions 0.35 and 0.7 must come back as 35 and 70 percent.
        child<QDoubleSpinBox>(&dlg, "alphaSB")->setValue(0.35);
        child<QDoubleSpinBox>(&dlg, "scaleSB")->setValue(0.7);
        child<QSpinBox>(&dlg, "fontSizeSB")->setValue(13);
        child<QRadioButton>(&dlg, "outputBar")->setChecked(true);
        child<QPushButton>(&dlg, "pushButton")->click();
        // OK fills the record, and write() puts it into the store that the checks below read.
        g.write();

        // A record built on the reopened store checks what write() stored, not the first record's
        // memory.
        G back(&store.reopen());
        QCOMPARE(back.enumValue(G::Enum::CharEncoding), 3);
        QCOMPARE(back.codecName(), QByteArray("Shift_JIS"));
        QCOMPARE(back.enumValue(G::Enum::DocType), 6);
        QVERIFY(!back.flag(G::Flag::withBOM));
        QVERIFY(!back.flag(G::Flag::wholeMap));
        QCOMPARE(back.text(G::Text::pict2Path), QStringLiteral("C:\\pics\\dog.png"));
        QCOMPARE(back.number(G::Number::PictureOpacity), 35);
        QCOMPARE(back.number(G::Number::PictureScale), 70);
        QCOMPARE(back.number(G::Number::OutputFontSize), 13);
        QVERIFY(!back.flag(G::Flag::grepView));
        // The store the record was built on holds the written value without being reopened.
        QCOMPARE(store->value(QStringLiteral("global/intPictureOpacity")).toInt(), 35);
    }

    void refButtonsFillTheirEdits()
    {
        TempStore store;
        G g(&store.store());
        GlobalStgDlg dlg(&g);
        // Each answerFile queues the path the next file chooser returns, and each Ref click below
        // uses one.
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("/pics/a.png"));
        // pict1Ref fills pict1FilePath, pict2Ref fills pict2FilePath, ZCFRef fills
        // ZenCodingFilePath and htdocsRef fills htdocsRoot.
        child<QPushButton>(&dlg, "pict1Ref")->click();
        prompter.answerFile(QStringLiteral("/pics/b.png"));
        child<QPushButton>(&dlg, "pict2Ref")->click();
        prompter.answerFile(QStringLiteral("/zen/user.txt"));
        child<QPushButton>(&dlg, "ZCFRef")->click();
        // A backslash is a file-name character here, not a separator.
        prompter.answerFile(QStringLiteral("/srv/odd\\name"));
        child<QPushButton>(&dlg, "htdocsRef")->click();
        QCOMPARE(child<QLineEdit>(&dlg, "pict1FilePath")->text(), QStringLiteral("/pics/a.png"));
        QCOMPARE(child<QLineEdit>(&dlg, "pict2FilePath")->text(), QStringLiteral("/pics/b.png"));
        QCOMPARE(child<QLineEdit>(&dlg, "ZenCodingFilePath")->text(), QStringLiteral("/zen/user.txt"));
        QCOMPARE(child<QLineEdit>(&dlg, "htdocsRoot")->text(), QStringLiteral("/srv/odd\\name"));
        // A cancelled chooser changes nothing.
        child<QPushButton>(&dlg, "htdocsRef")->click();
        QCOMPARE(child<QLineEdit>(&dlg, "htdocsRoot")->text(), QStringLiteral("/srv/odd\\name"));
        // A chooser fills only its edit; the record takes htdocsRoot only once OK is clicked.
        QVERIFY(g.text(G::Text::htdocsRoot).isEmpty());
        child<QPushButton>(&dlg, "pushButton")->click();
        QCOMPARE(g.text(G::Text::htdocsRoot), QStringLiteral("/srv/odd\\name"));
        QCOMPARE(g.text(G::Text::ZenCodingPath), QStringLiteral("/zen/user.txt"));
    }

    // A size typed below a readable one is not taken for the output pane.
    void unreadableSizeIsNotTaken()
    {
        TempStore store;
        G g(&store.store());
        GlobalStgDlg dlg(&g);
        // Shown and exposed so that focus and key events reach the spin box.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *size = child<QSpinBox>(&dlg, "fontSizeSB");
        size->setFocus();
        QTRY_VERIFY(size->hasFocus());
        // Ctrl+A selects the whole number so the typed 0 replaces it. Tab then moves focus away,
        // so editing ends before OK is clicked.
        QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(size, QStringLiteral("0"));
        QTest::keyClick(size, Qt::Key_Tab);
        child<QPushButton>(&dlg, "pushButton")->click();
        // The typed 0 must not pass through: whatever OK stores is at least MinFontSize.
        QVERIFY(g.number(G::Number::OutputFontSize) >= G::MinFontSize);
    }

    // A stored family the system lacks is shown as stored and stays stored through OK until the user picks one, even
    // the system's first family.
    void missingFontFamilyIsKeptUntilOneIsPicked()
    {
        TempStore store;
        G g(&store.store());
        g.setText(G::Text::OutputFontName, QStringLiteral("No Such Family 123"));
        {
            // An untouched OK must keep the stored family the system lacks.
            GlobalStgDlg dlg(&g);
            QCOMPARE(child<QComboBox>(&dlg, "fontFamilyCB")->currentText(), QStringLiteral("No Such Family 123"));
            child<QPushButton>(&dlg, "pushButton")->click();
            QCOMPARE(g.text(G::Text::OutputFontName), QStringLiteral("No Such Family 123"));
        }
        {
            // Shown this time so the popup can open and take key presses.
            GlobalStgDlg dlg(&g);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            auto *box = child<QComboBox>(&dlg, "fontFamilyCB");
            box->showPopup();
            QTRY_VERIFY(box->view()->isVisible());
            // Down then Return picks the entry after the shown name. The test expects that entry
            // to be the system's first family, and OK must store it.
            QTest::keyClick(box->view(), Qt::Key_Down);
            QTest::keyClick(box->view(), Qt::Key_Return);
            child<QPushButton>(&dlg, "pushButton")->click();
            QCOMPARE(g.text(G::Text::OutputFontName), QFontDatabase::families().value(0));
        }
    }

    // A font name of 200,000 characters and paths as long, as a shared or damaged store may hold them: the name is
    // shown elided and its list stays within the screen; OK by the keyboard keeps every value whole.
    void hugeStoredStringsAreKept()
    {
        TempStore store;
        G g(&store.store());
        // 200,000 repeated characters; the prefixes keep each field's value distinct.
        const QString huge(200000, QLatin1Char('W'));
        g.setText(G::Text::OutputFontName, QStringLiteral("Family ") + huge);
        g.setText(G::Text::pict1Path, QStringLiteral("/pictures/") + huge);
        g.setText(G::Text::pict2Path, QStringLiteral("/pictures/") + huge + QStringLiteral(".png"));
        g.setText(G::Text::ZenCodingPath, QStringLiteral("/zen/") + huge);
        g.setText(G::Text::htdocsRoot, QStringLiteral("/srv/") + huge);
        const QVariantList before = edited(g);

        GlobalStgDlg dlg(&g);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *box = child<QComboBox>(&dlg, "fontFamilyCB");
        // The shown text is elided: it still starts with the family name but stays under 100
        // characters.
        QVERIFY(box->currentText().startsWith(QStringLiteral("Family WWW")));
        QVERIFY(box->currentText().size() < 100);
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        // The popup window must fit within the screen's available width despite the item's length.
        QVERIFY(box->view()->window()->width() <= dlg.screen()->availableGeometry().width());
        // Escape closes the popup without changing the choice.
        QTest::keyClick(box->view(), Qt::Key_Escape);
        QTRY_VERIFY(!box->view()->isVisible());

        QTRY_VERIFY(QApplication::focusWidget());
        // Return on whichever widget has focus goes to the default OK button. The elided text on
        // show must not replace the stored name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // edited covers all 13 fields, so a field cut short anywhere in the dialog fails here.
        QVERIFY(edited(g) == before);

        // A path the user shortens is taken as it is left.
        GlobalStgDlg again(&g);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        auto *zen = child<QLineEdit>(&again, "ZenCodingFilePath");
        zen->setFocus();
        QTRY_VERIFY(zen->hasFocus());
        // End then Backspace removes the last character, and Return accepts the dialog.
        QTest::keyClick(zen, Qt::Key_End);
        QTest::keyClick(zen, Qt::Key_Backspace);
        QTest::keyClick(zen, Qt::Key_Return);
        QCOMPARE(again.result(), int(QDialog::Accepted));
        // The record takes the shortened edit text as it is.
        QCOMPARE(g.text(G::Text::ZenCodingPath), zen->text());
        QVERIFY(zen->text().size() < huge.size());
        // A field the user did not touch keeps its full value.
        QCOMPARE(g.text(G::Text::htdocsRoot), QStringLiteral("/srv/") + huge);
    }
};

// QTEST_MAIN creates the QApplication that the dialog's widgets need.
QTEST_MAIN(TestGlobalStgDlg)
#include "test_GlobalStgDlg.moc"
