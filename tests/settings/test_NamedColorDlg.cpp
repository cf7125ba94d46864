// The named colour table and its dialog: 140 CSS/SVG names with their colours, narrowed by a case-sensitive
// prefix, OK and double-click choosing.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "NamedColorDlg.h"

class TestNamedColorDlg : public QObject
{
    Q_OBJECT

private slots:
    // Each colour is held as a 0x00BBGGRR value. For example, aliceblue #F0F8FF is 0x00FFF8F0, and
    // gold #FFD700 is 0x0000D7FF.
    void tableHoldsTheNamedColours()
    {
        const auto &table = NamedColorDlg::colorTable();
        QCOMPARE(int(table.size()), 140);
        QStringList names;
        for (const auto &row : table) {
            const QString name = QString::fromLatin1(row.name);
            names << name;
            // Each value is the toolkit's colour of the same name.
            QVERIFY2(NamedColorDlg::toColor(row.bgr) == QColor::fromString(name), row.name);
            // The top byte must be zero, since only three 8-bit channels are held.
            QVERIFY(row.bgr <= 0x00ffffff);
        }
        QStringList sorted = names;
        sorted.sort();
        // Names must be in ascending order, with no duplicates.
        QCOMPARE(names, sorted);
        QCOMPARE(names.removeDuplicates(), 0);
        // The seven grey and gray spellings listed are left out; lightgrey is the one spelling
        // kept.
        for (const char *alias : {"darkgrey", "darkslategrey", "dimgrey", "grey", "lightgray", "lightslategrey",
                                  "slategrey"})
            QVERIFY2(!names.contains(QString::fromLatin1(alias)), alias);
        QVERIFY(names.contains(QStringLiteral("lightgrey")));
        QCOMPARE(table.front().bgr, 0x00FFF8F0u); // aliceblue
        for (const auto &row : table) {
            if (qstrcmp(row.name, "gold") == 0)
                QCOMPARE(row.bgr, 0x0000D7FFu);
            if (qstrcmp(row.name, "lightgrey") == 0)
                QCOMPARE(row.bgr, 0x00D3D3D3u);
        }
    }

    void filterIsACaseSensitivePrefix()
    {
        NamedColorDlg dlg;
        QListWidget *list = dlg.listWidget();
        QCOMPARE(list->count(), 140);
        // The first row, aliceblue, starts as current.
        QCOMPARE(list->currentItem()->text(), QStringLiteral("aliceblue"));
        // Each row has a 20 x 20 swatch filled with its colour.
        const QImage swatch = list->item(1)->icon().pixmap(20, 20).toImage();
        QCOMPARE(swatch.pixelColor(0, 0), QColor(0xfa, 0xeb, 0xd7));
        QCOMPARE(swatch.pixelColor(19, 19), QColor(0xfa, 0xeb, 0xd7));

        QTest::keyClicks(dlg.filterEdit(), QStringLiteral("dark"));
        // 17 names start with dark, and the current row moves to the first of them.
        QCOMPARE(list->count(), 17);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("darkblue"));
        for (int i = 0; i < list->count(); ++i)
            QVERIFY(list->item(i)->text().startsWith(QStringLiteral("dark")));
        // Only a prefix counts: "red" is not in "darkred".
        dlg.filterEdit()->setText(QStringLiteral("red"));
        QCOMPARE(list->count(), 1);
        dlg.filterEdit()->setText(QStringLiteral("Dark"));
        // A capital D matches nothing, since matching is case-sensitive.
        QCOMPARE(list->count(), 0);
        QSignalSpy accepted(&dlg, &QDialog::accepted);
        // OK with an empty list neither accepts nor sets a name.
        dlg.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QCOMPARE(accepted.size(), 0);
        QVERIFY(dlg.chosenName().isEmpty());
        dlg.filterEdit()->clear();
        QCOMPARE(list->count(), 140);
    }

    void okChoosesTheCurrentName()
    {
        NamedColorDlg dlg;
        QVERIFY(dlg.findChild<QPushButton *>(QStringLiteral("pushButton"))->isDefault());
        dlg.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.chosenName(), QStringLiteral("aliceblue"));

        NamedColorDlg other;
        other.filterEdit()->setText(QStringLiteral("lime"));
        // The filter lime leaves lime and limegreen, so row 1 is limegreen.
        other.listWidget()->setCurrentRow(1);
        // Calling accept() directly records the current name as well.
        other.accept();
        QCOMPARE(other.chosenName(), QStringLiteral("limegreen"));
    }

    void doubleClickChoosesAtOnce()
    {
        NamedColorDlg dlg;
        QListWidget *list = dlg.listWidget();
        QListWidgetItem *item = list->item(10);
        // Emitting the signal stands in for a double-click. Row 10 is blueviolet, and the dialog
        // accepts at once.
        emit list->itemDoubleClicked(item);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.chosenName(), QStringLiteral("blueviolet"));
    }
};

QTEST_MAIN(TestNamedColorDlg)
#include "test_NamedColorDlg.moc"
