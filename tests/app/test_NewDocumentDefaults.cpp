#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QtTest>

#include "Document.h"
#include "GlobalSettings.h"

using AppTest::Fixture;

// A new document typed and saved as a user does it: File > New, keys, Ctrl+S and a name. On this platform it is
// written with LF breaks and no byte-order mark, so that a script runs and a compiler sees no stray CR; a stored
// setting, the status-bar boxes and an opened file's own line ends still decide.
class TestNewDocumentDefaults : public QObject
{
    Q_OBJECT

private:
    static QComboBox *combo(MainWindow &w, const char *name)
    {
        return w.findChild<QComboBox *>(QString::fromLatin1(name));
    }

    // File > New from the keyboard; the new view has the focus.
    static EditView *newDocument(Fixture &f, MainWindow &w)
    {
        const int before = w.tabWidget()->count();
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        if (w.tabWidget()->count() != before + 1)
            return nullptr;
        EditView *view = f.view(w.tabWidget()->currentIndex());
        if (!view || !QTest::qWaitFor([view] { return view->hasFocus(); }))
            return nullptr;
        return view;
    }

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void typedScriptIsSavedForThePlatform_data()
    {
        QTest::addColumn<QVariant>("storedMark"); // global/boolwithBOM, none when invalid
        QTest::addColumn<int>("lineEndBox");      // index chosen in the status bar, -1 for none
        QTest::addColumn<bool>("markBox");        // the status bar's BOM box ticked
        QTest::addColumn<QByteArray>("expected");
        const QByteArray lf("#!/bin/sh\necho hi\n");
        const QByteArray mark("\xEF\xBB\xBF");
        QTest::newRow("fresh settings") << QVariant() << -1 << false << lf;
        QTest::newRow("stored mark on") << QVariant(true) << -1 << false << mark + lf;
        QTest::newRow("stored mark off") << QVariant(false) << -1 << false << lf;
        QTest::newRow("CRLF chosen") << QVariant() << 0 << false << QByteArray("#!/bin/sh\r\necho hi\r\n");
        QTest::newRow("CR chosen") << QVariant() << 2 << false << QByteArray("#!/bin/sh\recho hi\r");
        QTest::newRow("BOM ticked") << QVariant() << -1 << true << mark + lf;
    }

    void typedScriptIsSavedForThePlatform()
    {
        QFETCH(QVariant, storedMark);
        QFETCH(int, lineEndBox);
        QFETCH(bool, markBox);
        QFETCH(QByteArray, expected);
        ScriptedPrompter prompter;
        Fixture f;
        if (storedMark.isValid()) {
            GlobalSettings stored(&f.store());
            stored.setFlag(GlobalSettings::Flag::withBOM, storedMark.toBool());
            stored.write();
        }
        MainWindow &w = f.makeShown();
        EditView *view = newDocument(f, w);
        QVERIFY(view);
        const bool markExpected = expected.startsWith("\xEF\xBB\xBF");
        QCOMPARE(combo(w, "newLineCodeCombo")->currentText(), QStringLiteral("LF"));
        auto *bom = w.findChild<QCheckBox *>(QStringLiteral("bomCheckBox"));
        QCOMPARE(bom->isChecked(), markExpected && !markBox);
        if (lineEndBox >= 0)
            combo(w, "newLineCodeCombo")->setCurrentIndex(lineEndBox);
        if (markBox)
            QTest::mouseClick(bom, Qt::LeftButton);
        QTRY_VERIFY(view->hasFocus());

        QTest::keyClicks(view, QStringLiteral("#!/bin/sh"));
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QStringLiteral("echo hi"));
        QTest::keyClick(view, Qt::Key_Return);
        const QString path = f.path(QStringLiteral("hi.sh"));
        prompter.answerFile(path);
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(view->fullPath(), path);
        QCOMPARE(Fixture::read(path), expected);

        if (expected == "#!/bin/sh\necho hi\n") {
            QProcess sh;
            sh.start(QStringLiteral("sh"), {path});
            QVERIFY(sh.waitForFinished(30000));
            QCOMPARE(sh.readAllStandardError(), QByteArray());
            QCOMPARE(sh.readAllStandardOutput(), QByteArray("hi\n"));
        }
    }

    // An opened file keeps the line ends and the mark it has, whatever new documents get.
    void openedFileKeepsItsOwn_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("CR LF") << QByteArray("int a;\r\n") << QByteArray("int a;\r\nb = 2;\r\n");
        QTest::newRow("mark and LF") << QByteArray("\xEF\xBB\xBFint a;\n") << QByteArray("\xEF\xBB\xBFint a;\nb = 2;\n");
        QTest::newRow("LF") << QByteArray("int a;\n") << QByteArray("int a;\nb = 2;\n");
        // No break of its own to keep: it gets what a new document gets.
        QTest::newRow("empty") << QByteArray() << QByteArray("b = 2;\n");
        QTest::newRow("one line, no break") << QByteArray("int a;") << QByteArray("int a;b = 2;\n");
    }

    void openedFileKeepsItsOwn()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        ScriptedPrompter prompter;
        Fixture f;
        const QString path = f.write(QStringLiteral("main.c"), content);
        MainWindow &w = f.makeShown({path});
        EditView *view = f.view(0);
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("b = 2;"));
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Fixture::read(path), expected);
        Q_UNUSED(w);
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestNewDocumentDefaults)
#include "test_NewDocumentDefaults.moc"
