// The Transform menu, the token count and the dump from the window; the view's context menu in the window.
#include "AppTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "Buffer.h"

using AppTest::Fixture;

namespace {
QAction *act(MainWindow &w, const QString &name)
{
    return w.form().action(name);
}
}

class TestMainWindowTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void commandsOfThesePartsAreEnabled();
    void transformWholeFile_data();
    void transformWholeFile();
    void transformNeedsTheFocus();
    void countTokensToStatusBar();
    void contextMenuActsOnTheView();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowTools::commandsOfThesePartsAreEnabled()
{
    Fixture f;
    MainWindow &w = f.make();
    for (const char *name :
         {"action_to_lt_gt", "action_lt_gt_to", "action_TabToSpace", "action_ToUpperCase", "action_ToLowerCase",
          "action_HiraganaToKatakana", "action_KatakanaToHiragana", "action_HanKanaToZenKana",
          "action_ZenKanaToHanKana", "action_HanNumberToZenNumber", "action_ZenNumberToHanNumber",
          "action_HanAlnumToZenAlnum", "action_ZenAlnumToHanAlnum", "action_HanCharToZenChar",
          "action_ZenCharToHanChar", "action_CountTokenNumber", "action_Dump"})
        QVERIFY2(act(w, QString::fromLatin1(name))->isEnabled(), name);
}

void TestMainWindowTools::transformWholeFile_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper") << "action_ToUpperCase" << "ab\ncd\n" << "AB\nCD\n";
    QTest::newRow("lower") << "action_ToLowerCase" << "AB\nCD\n" << "ab\ncd\n";
    QTest::newRow("entities") << "action_to_lt_gt" << "<a>\n&\n" << "&lt;a&gt;\n&amp;\n";
    QTest::newRow("entities back") << "action_lt_gt_to" << "&lt;a&gt;\n" << "<a>\n";
    QTest::newRow("hiragana to katakana") << "action_HiraganaToKatakana" << "\u304b\n" << "\u30ab\n";
    QTest::newRow("katakana to hiragana") << "action_KatakanaToHiragana" << "\u30ab\n" << "\u304b\n";
    QTest::newRow("half kana to full") << "action_HanKanaToZenKana" << "\uff76\uff9e\n" << "\u30ac\n";
    QTest::newRow("full kana to half") << "action_ZenKanaToHanKana" << "\u30ac\n" << "\uff76\uff9e\n";
    QTest::newRow("digits to full") << "action_HanNumberToZenNumber" << "a1\n" << "a\uff11\n";
    QTest::newRow("digits to half") << "action_ZenNumberToHanNumber" << "\uff41\uff11\n" << "\uff411\n";
    QTest::newRow("alnum to full") << "action_HanAlnumToZenAlnum" << "a1-\n" << "\uff41\uff11-\n";
    QTest::newRow("alnum to half") << "action_ZenAlnumToHanAlnum" << "\uff41\uff11\n" << "a1\n";
    QTest::newRow("chars to full") << "action_HanCharToZenChar" << "a b\n" << "\uff41\u3000\uff42\n";
    QTest::newRow("chars to half") << "action_ZenCharToHanChar" << "\uff41\u3000\u30ab\n" << "a \uff76\n";
}

void TestMainWindowTools::transformWholeFile()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Fixture f;
    const QString path = f.write(QStringLiteral("t.txt"), text.toUtf8());
    MainWindow &w = f.makeShown({path});
    EditView *view = f.view(0);
    view->setFocus();
    QVERIFY(view->hasFocus());
    act(w, action)->trigger();
    QCOMPARE(view->allText(), expected);
    QVERIFY(view->isModified());
    // One undo step for the whole file.
    act(w, QStringLiteral("action_Undo"))->trigger();
    QCOMPARE(view->allText(), text);
    QVERIFY(!view->buffer()->canUndo());
}

void TestMainWindowTools::transformNeedsTheFocus()
{
    Fixture f;
    const QString path = f.write(QStringLiteral("t.txt"), "abc\n");
    MainWindow &w = f.makeShown({path});
    EditView *view = f.view(0);
    view->clearFocus();
    w.setFocus();
    act(w, QStringLiteral("action_ToUpperCase"))->trigger();
    act(w, QStringLiteral("action_TabToSpace"))->trigger();
    QCOMPARE(view->allText(), QStringLiteral("abc\n"));
}

void TestMainWindowTools::countTokensToStatusBar()
{
    Fixture f;
    const QString path = f.write(QStringLiteral("t.cpp"), "int a = 1; // x\n{ }\n");
    MainWindow &w = f.makeShown({path});
    // The current view, with or without the focus.
    f.view(0)->clearFocus();
    act(w, QStringLiteral("action_CountTokenNumber"))->trigger();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("count of Token = 5"));
}

void TestMainWindowTools::contextMenuActsOnTheView()
{
    Fixture f;
    const QString path = f.write(QStringLiteral("a.txt"), "hello\n");
    MainWindow &w = f.makeShown({path});
    EditView *view = f.view(w.tabWidget()->currentIndex());
    QVERIFY(view);
    // The menu that opens takes its Select All, as a click would.
    QString opened;
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&opened] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened = popup->objectName();
            if (auto *a = popup->findChild<QAction *>(QStringLiteral("action_SelectAll")))
                a->trigger();
            popup->close();
        }
    });
    picker.start(5);
    const QPoint p(view->viewport()->width() / 2, view->viewport()->height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, view->viewport()->mapToGlobal(p));
    QApplication::sendEvent(view->viewport(), &e);
    QCOMPARE(opened, QStringLiteral("EditViewPopupMenu"));
    QCOMPARE(view->selectedText(), QStringLiteral("hello\n"));
}

QTEST_MAIN(TestMainWindowTools)
#include "test_MainWindowTools.moc"
