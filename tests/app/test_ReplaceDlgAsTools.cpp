// The replace dialog's Replace All, opened with F4 and filled in with keys on a shown window, against what sed -E
// (or perl, for look-arounds and whole words) makes of the same text: every match is found and judged in the text
// as it was before the replace-all, not in what the replacements before it made of it.
#include "AppTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "ReplaceDlg.h"
#include "SearchFlag.h"
#include "ToolReplace.h"

using AppTest::Fixture;

namespace {
template <typename T>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Ticks or clears a check box as the user does, with the space bar.
void setBox(ReplaceDlg &dlg, const char *name, bool on)
{
    auto *box = child<QCheckBox>(&dlg, name);
    if (box->isChecked() != on) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
}

// Replaces what a combo box holds by typed text.
void typeInto(ReplaceDlg &dlg, const char *name, const QString &text)
{
    QLineEdit *edit = child<QComboBox>(&dlg, name)->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}
} // namespace

class TestReplaceDlgAsTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }
    void replaceAll_data();
    void replaceAll();

private:
    QTemporaryDir m_settings;
};

void TestReplaceDlgAsTools::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("count");

    const unsigned ic = SearchFlag::IgnoreCase;
    const unsigned ww = SearchFlag::WholeWordOnly;
    QTest::newRow("one-space dedent") << "        foo\n  bar\n" << "^ " << "" << 0u << 2;
    QTest::newRow("^# once") << "##x\n" << "^#" << "" << 0u << 1;
    QTest::newRow("^. once a line") << "Ab\nxyz\n" << "^." << "" << 0u << 2;
    QTest::newRow("\\b\\w") << "aaa\n" << "\\b\\w" << "<\\0>" << 0u << 1;
    QTest::newRow("\\b. by a break") << "ax b\n" << "\\b." << "\\n" << 0u << 3;
    QTest::newRow("\\B hidden by context") << "abXa\n" << "A*b*\\B[^ ]" << "<\\0>" << ic << 2;
    QTest::newRow("look-behind") << "aaaa\n" << "(?<=a)a" << "b" << 0u << 3;
    QTest::newRow("whole word") << "a.x.a \n" << "." << "-" << ww << 6;
}

void TestReplaceDlgAsTools::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(unsigned, flags);
    QFETCH(int, count);
    const bool perl = ToolReplace::needsPerl(pattern, flags);
    const QString expected = ToolReplace::run(pattern, replacement, flags, true, text, perl);
    if (expected.isNull())
        QSKIP(perl ? "perl cannot be run here" : "sed cannot be run here");

    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), text.toUtf8())});
    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    bool answered = false;
    AppTest::answerDialog<ReplaceDlg>([&](ReplaceDlg &dlg) {
        setBox(dlg, "regExp", true);
        setBox(dlg, "ignoreCase", flags & SearchFlag::IgnoreCase);
        setBox(dlg, "wholeWordOnly", flags & SearchFlag::WholeWordOnly);
        typeInto(dlg, "findString", pattern);
        typeInto(dlg, "replaceString", replacement);
        // Replace All and Close, clicked.
        QTest::mouseClick(child<QPushButton>(&dlg, "replaceAll"), Qt::LeftButton);
        answered = true;
        QTest::mouseClick(child<QPushButton>(&dlg, "close"), Qt::LeftButton);
    });
    QTest::keyClick(view, Qt::Key_F4);
    QVERIFY(answered);
    QCOMPARE(view->allText(), expected);
    QVERIFY2(w.statusBar()->currentMessage().startsWith(QStringLiteral("%1 replaced,").arg(count)),
             qPrintable(w.statusBar()->currentMessage()));
    // One undo takes every replacement back.
    view->undo();
    QCOMPARE(view->allText(), text);
}

QTEST_MAIN(TestReplaceDlgAsTools)
#include "test_ReplaceDlgAsTools.moc"
