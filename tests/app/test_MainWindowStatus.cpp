/*
 * Tests the main window's status bar, title widgets, the "data" and "data2" settings records,
 * hand-over messages and dropped files. Each test builds a fresh Fixture whose window reads the
 * settings directory set once in initTestCase, and finds status widgets by object name. Where a
 * test installs a ScriptedPrompter, its empty texts() at the end shows the step asked the user
 * nothing. Cursor places are read as "position(line:column)", line from 1, column from 0, and some
 * tests call emitCursorPosChanged or repaint the viewport so the report reaches the labels before
 * they are read.
 */
#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QtEndian>
#include <QtTest>

#include "Document.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "TypeSettings.h"

using AppTest::Fixture;

namespace {
// Packs each value as four little-endian bytes, in order: {5, 2} gives 05 00 00 00 02 00 00 00,
// the layout the window's data record is compared against.
QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    for (quint32 v : values) {
        char le[4];
        qToLittleEndian(v, le);
        bytes.append(le, 4);
    }
    return bytes;
}

QString labelText(MainWindow &w, const char *name)
{
    return w.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// The application delivers drop events only while a drag runs, so hand them to the window directly.
void deliver(MainWindow &w, QDropEvent *event)
{
    // QWidget::event is protected but QObject::event is public, so the call goes through a QObject
    // reference; being virtual, it still reaches the window's own override.
    static_cast<QObject &>(w).event(event);
}

QComboBox *combo(MainWindow &w, const char *name)
{
    return w.findChild<QComboBox *>(QString::fromLatin1(name));
}
} // namespace

// The status bar, the window title, the "data" record, hand-overs and dropped files.
class TestMainWindowStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void statusWidgets();
    void charCode_data();
    void charCode();
    void positionLabel();
    void labelsFollowLineCommands_data();
    void labelsFollowLineCommands();
    void switchingTabsChangesNothing();
    void splitShowsTheFocusedPane();
    void unknownCodecKeepsTheBox();
    void typeBoxAttachesType();
    void resizeShowsSize();
    void dataRecordLittleEndian();
    void dataRecordBadCheckWord();
    void handOver();
    void handOverSkipsWhatIsNotAFile();
    void drop_data();
    void drop();
    void imeOpenStatusSlot();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowStatus::statusWidgets()
{
    Fixture f;
    MainWindow &w = f.make();
    QCOMPARE(labelText(w, "modeLabel"), QStringLiteral("INS"));
    QComboBox *types = combo(w, "typeCombo");
    // Eighteen types, and only the first, "Default", has no icon; the loop checks every other
    // entry for one.
    QCOMPARE(types->count(), 18);
    QCOMPARE(types->itemText(0), QStringLiteral("Default"));
    QVERIFY(types->itemIcon(0).isNull());
    QCOMPARE(types->itemText(10), QStringLiteral("MARKDN"));
    for (int i = 1; i < types->count(); ++i)
        QVERIFY2(!types->itemIcon(i).isNull(), qPrintable(types->itemText(i)));
    QCOMPARE(combo(w, "newLineCodeCombo")->count(), 3);
    QCOMPARE(combo(w, "codecCombo")->itemText(3), QStringLiteral("Shift_JIS"));
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(!w.cornerPicture1().isNull());
    QVERIFY(!w.cornerPicture2().isNull());
}

void TestMainWindowStatus::charCode_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("expected");
    // Byte codecs show each byte as "0x.. " with a trailing space, and a CR LF pair at the cursor
    // shows both; UTF-16 codecs show code units after "U+"; past the last character the label is
    // empty.
    QTest::newRow("Shift_JIS CR LF") << QByteArray("Shift_JIS") << "a\r\nb" << 1 << "0x0d 0x0a ";
    QTest::newRow("Shift_JIS kana") << QByteArray("Shift_JIS") << "\u3042" << 0 << "0x82 0xa0 ";
    QTest::newRow("UTF-8 kana") << QByteArray("UTF-8") << "\u3042" << 0 << "0xe3 0x81 0x82 ";
    QTest::newRow("UTF-16LE CR LF") << QByteArray("UTF-16LE") << "a\r\nb" << 1 << "U+000d 000a";
    QTest::newRow("UTF-16BE letter") << QByteArray("UTF-16BE") << "a\r\nb" << 0 << "U+0061";
    QTest::newRow("lone CR") << QByteArray("UTF-8") << "a\rb" << 1 << "0x0d ";
    QTest::newRow("end of text") << QByteArray("UTF-8") << "ab" << 2 << "";
}

void TestMainWindowStatus::charCode()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(QString, expected);
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    // The codec is set before the text goes in, so the bytes shown are those of that codec.
    QVERIFY(view->document()->setCodec(codec));
    view->insertTextAt(0, text);
    view->textCursor()->setPosition(pos);
    view->emitCursorPosChanged();
    QCOMPARE(labelText(w, "charCodeLabel"), expected);
}

void TestMainWindowStatus::positionLabel()
{
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("ab\ncdef"));
    view->textCursor()->setPosition(6);
    view->emitCursorPosChanged();
    QCOMPARE(labelText(w, "curPosLabel"), QStringLiteral("6(2:3)"));
}

void TestMainWindowStatus::labelsFollowLineCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("after");
    // The selection ends up over the whole lines the command worked on, the cursor at their end.
    QTest::newRow("encomment") << "action_Encomment" << QByteArray("int a;\n  int bb;\nint c;\n") << 7 << 20
                               << "28(4:0)";
    // The 26-character text loses its two "//" marks, four characters, leaving 22, the end of the
    // last of its three lines.
    QTest::newRow("decomment") << "action_Decomment" << QByteArray("int a;\n//int bb;\n//int c;\n") << 7 << 20
                               << "22(4:0)";
    QTest::newRow("#if") << "action_SharpIfCommentOut" << QByteArray("int a;\n  int bb;\nint c;\n") << 7 << 19
                         << "30(5:0)";
}

// The commands edit the lines around the cursor: the status bar shows the line, column and character it now
// stands on, at the next paint, without waiting for a move.
void TestMainWindowStatus::labelsFollowLineCommands()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, pos);
    QFETCH(QString, after);
    Fixture f;
    const QString path = f.write(QStringLiteral("a.cpp"), text);
    MainWindow &w = f.makeShown({path});
    EditView *view = f.view(0);
    view->textCursor()->setPosition(anchor);
    view->textCursor()->setPosition(pos, true);
    view->viewport()->repaint();
    // Taken before the command, so the check below shows the paint after the command refreshed the
    // character label too.
    const QString code = labelText(w, "charCodeLabel");
    AppTest::act(w, action.toLatin1().constData())->trigger();
    view->viewport()->repaint();
    QCOMPARE(labelText(w, "curPosLabel"), after);
    QVERIFY(labelText(w, "charCodeLabel") != code);
    // Nothing is left to report.
    const QString code2 = labelText(w, "charCodeLabel");
    // A second report after the paint changes neither label, so the paint had already brought them
    // to the final place.
    view->emitCursorPosChanged();
    QCOMPARE(labelText(w, "curPosLabel"), after);
    QCOMPARE(labelText(w, "charCodeLabel"), code2);
}

void TestMainWindowStatus::switchingTabsChangesNothing()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "utf8\n");
    // A BOM FF FE followed by "b", CR, LF in UTF-16LE, so the codec, CRLF and BOM are all detected
    // from the bytes.
    const QString b = f.write(QStringLiteral("b.txt"), QByteArray("\xff\xfe" "b\0\r\0\n\0", 8));
    MainWindow &w = f.make({a, b});
    QCOMPARE(f.view(1)->codecName(), QByteArray("UTF-16LE"));
    QCOMPARE(combo(w, "codecCombo")->currentText(), QStringLiteral("UTF-16LE"));
    QCOMPARE(combo(w, "newLineCodeCombo")->currentText(), QStringLiteral("CRLF"));
    QVERIFY(w.findChild<QCheckBox *>(QStringLiteral("bomCheckBox"))->isChecked());
    // Switching tabs moves the boxes to each tab's own settings; the checks after show this writes
    // nothing back, leaving both documents unmodified and the BOM still two bytes.
    w.tabWidget()->setCurrentIndex(0);
    QCOMPARE(combo(w, "codecCombo")->currentText(), QStringLiteral("UTF-8"));
    QCOMPARE(combo(w, "newLineCodeCombo")->currentText(), QStringLiteral("LF"));
    QVERIFY(!w.findChild<QCheckBox *>(QStringLiteral("bomCheckBox"))->isChecked());
    w.tabWidget()->setCurrentIndex(1);
    QCOMPARE(combo(w, "codecCombo")->currentText(), QStringLiteral("UTF-16LE"));
    QVERIFY(!f.view(0)->isModified());
    QVERIFY(!f.view(1)->isModified());
    QCOMPARE(f.view(1)->document()->bomLength(), 2);
    QCOMPARE(f.view(0)->document()->newLineCode(), LF);
    QCOMPARE(f.view(1)->document()->newLineCode(), CRLF);
}

// Both panes of a split tab report their cursors, the one without the focus too when an edit in the other moves its
// cursor; the status bar shows the focused pane's alone, and the other's as soon as it takes the focus.
void TestMainWindowStatus::splitShowsTheFocusedPane()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), "int f()\n{\n    a;\n    b;\n}\nint g;\n")});
    AppTest::act(w, "action_SplitVertical")->trigger();
    auto *page = qobject_cast<QSplitter *>(w.tabWidget()->currentWidget());
    QCOMPARE(page->count(), 2);
    auto *upper = qobject_cast<EditView *>(page->widget(0));
    auto *lower = qobject_cast<EditView *>(page->widget(1));
    // The label as a view's own report makes it.
    const auto placeOf = [](EditView *view) {
        const int pos = view->cursorPosition();
        const int line = view->positionToLine(pos);
        return QStringLiteral("%1(%2:%3)").arg(pos).arg(line + 1).arg(pos - view->lineStartPosition(line));
    };
    const auto repaintBoth = [&] {
        upper->viewport()->repaint();
        lower->viewport()->repaint();
    };
    repaintBoth();

    // In the lower pane: the body of f collapsed, the cursor on its first line.
    QTest::mouseClick(lower->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(lower->hasFocus());
    QTest::keyClick(lower, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(lower, Qt::Key_Down);
    QTest::keyClick(lower, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(lower, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(lower, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keySequence(lower, QKeySequence(QStringLiteral("Ctrl+K, Ctrl+S")));
    repaintBoth();
    QCOMPARE(lower->cursorPosition(), 8);
    QCOMPARE(labelText(w, "curPosLabel"), QStringLiteral("8(2:0)"));

    // The focus into the upper pane: the lower one, leaving, paints and reports its cursor again.
    QSignalSpy lowerReports(lower, &EditView::cursorPosChanged);
    upper->setFocus();
    QTRY_VERIFY(upper->hasFocus());
    QCOMPARE(w.currentView(), upper);
    QTRY_VERIFY(!lowerReports.isEmpty());
    QCOMPARE(labelText(w, "curPosLabel"), placeOf(upper));

    // Typed at the start of the upper pane: the lower pane, whose cursor lies behind the edit, reports it again.
    lowerReports.clear();
    QTest::keyClick(upper, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(upper, QStringLiteral("xy"));
    QTRY_VERIFY(!lowerReports.isEmpty());
    // The upper pane's cursor stands after "xy", before the "i" of "int", whose byte 0x69 the
    // character label shows.
    QCOMPARE(labelText(w, "curPosLabel"), QStringLiteral("2(1:2)"));
    QCOMPARE(labelText(w, "charCodeLabel"), QStringLiteral("0x69 "));

    // The focus alone, without a key, brings the other pane's place.
    lower->setFocus();
    QTRY_VERIFY(lower->hasFocus());
    QCOMPARE(labelText(w, "curPosLabel"), placeOf(lower));
    // Without this, the previous check could pass with the label unchanged from the upper pane.
    QVERIFY(placeOf(lower) != placeOf(upper));
    // A click both focuses and moves the cursor, which reports at the next paint.
    QTest::mouseClick(upper->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(upper->hasFocus());
    QTRY_COMPARE(labelText(w, "curPosLabel"), placeOf(upper));
}

void TestMainWindowStatus::unknownCodecKeepsTheBox()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    // Changing the box changes the current view's codec, as the next line shows.
    combo(w, "codecCombo")->setCurrentIndex(2); // UTF-16BE, for the current view
    QCOMPARE(f.view(0)->codecName(), QByteArray("UTF-16BE"));
    w.on_action_New_triggered();
    QCOMPARE(combo(w, "codecCombo")->currentText(), QStringLiteral("UTF-8"));
    QVERIFY(f.view(1)->document()->setCodec("ISO-8859-1"));
    w.tabWidget()->setCurrentIndex(0);
    // Leaving and coming back makes the box refresh for tab 1.
    w.tabWidget()->setCurrentIndex(1);
    // A codec the box does not list leaves it showing the previous tab's.
    QCOMPARE(combo(w, "codecCombo")->currentText(), QStringLiteral("UTF-16BE"));
    QCOMPARE(f.view(1)->codecName(), QByteArray("ISO-8859-1"));
    QCOMPARE(f.view(0)->codecName(), QByteArray("UTF-16BE"));
}

void TestMainWindowStatus::typeBoxAttachesType()
{
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    QComboBox *types = combo(w, "typeCombo");
    types->setCurrentIndex(types->findText(QStringLiteral("HTML")));
    QCOMPARE(view->typeName(), QStringLiteral("HTML"));
    // An HTML view carries a second settings object of type "JS"; switching to RUBY drops it.
    QVERIFY(view->jsTypeSettings());
    QCOMPARE(view->jsTypeSettings()->typeName(), QStringLiteral("JS"));
    types->setCurrentIndex(types->findText(QStringLiteral("RUBY")));
    QCOMPARE(view->typeName(), QStringLiteral("RUBY"));
    QVERIFY(!view->jsTypeSettings());
}

void TestMainWindowStatus::resizeShowsSize()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    w.resize(800, 600);
    // QTRY because the message follows the resize through the event loop.
    QTRY_COMPARE(w.statusBar()->currentMessage(), QStringLiteral("800x600"));
}

void TestMainWindowStatus::dataRecordLittleEndian()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    const QByteArray data2(64, '\x07');
    // Words are Launches, FilesOpened, a third word, and a check word computed from data2; the
    // check word matches, so data2 is kept.
    f.store().setValue(QStringLiteral("data"), words({0x01020304, 5, 2, MainWindow::checkWordOf(data2)}));
    f.store().setValue(QStringLiteral("data2"), data2);
    MainWindow &w = f.makeShown();
    // The launch of the window adds one to Launches: 0x01020304 becomes 0x01020305.
    QCOMPARE(w.dataWord(MainWindow::Launches), 0x01020305);
    QCOMPARE(w.data2Record(), data2);
    w.openFile(a);
    QCOMPARE(w.dataWord(MainWindow::FilesOpened), 6);
    QVERIFY(w.close());
    f.store().sync();
    const QByteArray data = f.store().value(QStringLiteral("data")).toByteArray();
    // Closing writes the record back with the same layout, the first word's low byte first.
    QCOMPARE(data, words({0x01020305, 6, 2, MainWindow::checkWordOf(data2)}));
    QCOMPARE(data.left(4), QByteArray("\x05\x03\x02\x01", 4));
}

void TestMainWindowStatus::dataRecordBadCheckWord()
{
    Fixture f;
    // 0x12345678 does not match data2's check word, so data2 is zeroed below, while the words
    // themselves are still read: Launches 7 plus this launch gives 8.
    f.store().setValue(QStringLiteral("data"), words({7, 8, 3, 0x12345678}));
    f.store().setValue(QStringLiteral("data2"), QByteArray(64, '\x01'));
    MainWindow &w = f.make();
    QCOMPARE(w.data2Record(), QByteArray(64, '\0'));
    QCOMPARE(w.dataWord(MainWindow::Launches), 8);
    QCOMPARE(w.dataWord(MainWindow::FilesOpened), 8);
    QCOMPARE(w.dataWord(MainWindow::RankLevel), 3);

    // A short record is padded, not checked.
    Fixture g;
    g.store().setValue(QStringLiteral("data"), QByteArray("\x02\0\0\0", 4));
    g.store().setValue(QStringLiteral("data2"), QByteArray(3, '\x09'));
    MainWindow &v = g.make();
    // A four-byte record is padded to four words and data2 to 64 bytes with zeros; Launches 2 plus
    // this launch gives 3.
    QCOMPARE(v.dataRecord().size(), 16);
    QCOMPARE(v.data2Record(), QByteArray(3, '\x09') + QByteArray(61, '\0'));
    QCOMPARE(v.dataWord(MainWindow::Launches), 3);
}

void TestMainWindowStatus::handOver()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QByteArray lines = "1\n2\n3\n4\n5\n";
    const QString a = f.write(QStringLiteral("a.txt"), lines);
    const QString b = f.write(QStringLiteral("b.txt"), lines);
    const QString c = f.write(QStringLiteral("c.txt"), lines);
    MainWindow &w = f.makeShown();
    w.onRecieved(QStringLiteral("-LINE=2\t%1\t-x\t-line=4").arg(a).toUtf8());
    QCOMPARE(f.tabTexts(), QStringList{"a.txt"});
    QCOMPARE(f.view(0)->cursorLine(), 1);
    // A "-line=" after the last file waits for the next file opened, and only that one.
    QCOMPARE(w.m_pendingLine, 4);
    EditView *viewB = w.openFile(b);
    QCOMPARE(viewB->cursorLine(), 3);
    EditView *viewC = w.openFile(c);
    // The pending line was taken by b, so c opens at its first line.
    QCOMPARE(viewC->cursorLine(), 0);
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowStatus::handOverSkipsWhatIsNotAFile()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    // A URL, a relative path and an empty field open nothing, and the trailing "-line=3" has no
    // file to apply to.
    w.onRecieved("http://example.com/x.txt\trelative.txt\t\t-line=3");
    QCOMPARE(f.tabTexts(), QStringList{"Untitled-1"});
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowStatus::drop_data()
{
    QTest::addColumn<bool>("withText");
    QTest::newRow("urls") << false;
    QTest::newRow("urls with their paths as text") << true;
}

void TestMainWindowStatus::drop()
{
    QFETCH(bool, withText);
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    const QString b = f.write(QStringLiteral("b.txt"), "b\n");
    MainWindow &w = f.make();

    QMimeData files;
    // The https URL is passed over; the two local files open in the order listed.
    files.setUrls({QUrl::fromLocalFile(b), QUrl(QStringLiteral("https://example.com/c.txt")), QUrl::fromLocalFile(a)});
    if (withText)
        files.setText(b + QLatin1Char('\n') + a);
    QDropEvent dropFiles(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    deliver(w, &dropFiles);
    QCOMPARE(f.tabTexts(), (QStringList{"b.txt", "a.txt"}));

    QMimeData text;
    text.setText(QStringLiteral("some words"));
    QDropEvent dropText(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    deliver(w, &dropText);
    // A drop of plain text opens no tab.
    QCOMPARE(w.tabWidget()->count(), 2);
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowStatus::imeOpenStatusSlot()
{
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    // No source of the signal on this platform; the slot answers the application's signal all the same, with
    // and without a view.
    QVERIFY(QMetaObject::invokeMethod(&w, "imeOpenStatusChanged"));
    QVERIFY(!view->isAutoCmplOpen());
    QCOMPARE(w.tabWidget()->count(), 1);
    w.closeAllTabs();
    // Called again after every tab is closed, so the slot runs with no current view.
    QVERIFY(QMetaObject::invokeMethod(&w, "imeOpenStatusChanged"));
}

QTEST_MAIN(TestMainWindowStatus)
#include "test_MainWindowStatus.moc"
