// Key presses on a real view: typing with auto-indent and brace alignment, Enter among blanks, Backspace and
// Delete, Esc, Tab and Shift+Tab, the surround and line-shift helpers, filtered control keys, include lines.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditViewKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs with a QApplication from QTEST_MAIN and sends real key events through QTest, so the
    // view's own key handling is exercised rather than calls on the buffer.
    void typingAutoIndentsAndAlignsBraces();
    void alignOpenBraceUnderBlockHead();
    void enterAmongBlanks_data();
    void enterAmongBlanks();
    void backspace_data();
    void backspace();
    void deleteKey();
    void escRemovesUntouchedIndent();
    void escDropsSelectionAndBox();
    void crLfDocumentEnterAndEsc();
    void shiftTab();
    void ctrlAndControlTextNotInserted();
    void surroundSelection();
    void braceOverSelectionInCLikeType();
    void spaceShiftsSelectedLines();
    void caseLabelAligns();
    void directiveGoesToColumnZero();
    void arrowKeys();
    void ctrlUpAtTopDoesNothing();
    void pageDownMovesCursor();
    void viCommandModeTakesKeys();
    void overwriteMode();
    void includeCandidates();
    void includeLineTests();
    void popupKeysReachTheText();
};

// A view on text with LF line ends, the cursor at `at`.
struct KeyFixture : Fixture
{
    // Positions in every test are plain offsets into the given text, so the LF code must be set
    // before the cursor is placed; a view left on CRLF would insert two characters per Enter and
    // break the expected strings.
    KeyFixture(const QString &text, int at, const QString &type = QStringLiteral("CPP"))
        : Fixture(text, type)
    {
        doc->setNewLineCode(LF);
        view->textCursor()->setPosition(at);
    }
    QString text() const { return view->allText(); }
    int pos() const { return view->cursorPosition(); }
};

void TestEditViewKeys::typingAutoIndentsAndAlignsBraces()
{
    // Offset 10 is the end of "  void f()" (2 blanks plus 8 characters), just before its line end;
    // that original "\n" stays last in every later comparison.
    KeyFixture f(QStringLiteral("  void f()\n"), 10);
    QTest::keyClick(f.view, Qt::Key_Return);
    QTest::keyClicks(f.view, QStringLiteral("{"));
    // The brace lines up with the head of the function, not with a body.
    QCOMPARE(f.text(), QStringLiteral("  void f()\n  {\n"));
    QTest::keyClick(f.view, Qt::Key_Return);
    QTest::keyClicks(f.view, QStringLiteral("if (x)"));
    QTest::keyClick(f.view, Qt::Key_Return);
    QTest::keyClicks(f.view, QStringLiteral("y();"));
    QTest::keyClick(f.view, Qt::Key_Return);
    // After the one-statement body the indentation goes back to the if.
    QTest::keyClicks(f.view, QStringLiteral("z();"));
    QTest::keyClick(f.view, Qt::Key_Return);
    // A closing brace typed on a more deeply indented line takes its opening brace's indentation.
    QTest::keyClick(f.view, Qt::Key_Tab);
    QTest::keyClicks(f.view, QStringLiteral("}"));
    QCOMPARE(f.text(), QStringLiteral("  void f()\n  {\n      if (x)\n          y();\n      z();\n  }\n"));
    // The typed brace and its partner are the highlighted pair.
    QCOMPARE(f.view->m_parenPos, f.pos() - 1);
    QCOMPARE(f.view->m_matchPos, f.view->lineStartPosition(1) + 2);
}

void TestEditViewKeys::alignOpenBraceUnderBlockHead()
{
    // "  if (a)" has 8 characters, the newline makes 9 and the two TABs end at 11, the end of
    // text; the "{" replaces both TABs with the two blanks of the if line.
    KeyFixture f(QStringLiteral("  if (a)\n\t\t"), 11);
    QTest::keyClicks(f.view, QStringLiteral("{"));
    QCOMPARE(f.text(), QStringLiteral("  if (a)\n  {"));
    // After a line that already ends with "{" the brace stays where it is.
    KeyFixture g(QStringLiteral("  if (a) {\n\t\t"), 13);
    QTest::keyClicks(g.view, QStringLiteral("{"));
    QCOMPARE(g.text(), QStringLiteral("  if (a) {\n\t\t{"));
}

void TestEditViewKeys::enterAmongBlanks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("expected");

    // Each row gives the file type, the text, the cursor offset and the full text expected after
    // one Enter; "Default" rows check the blank handling without the C-like indentation rules.
    QTest::newRow("blanks right of cursor go") << "Default" << "a   b" << 1 << "a\nb";
    // At offset 3 the cursor follows "  a"; the blanks and TAB after it are dropped and the new
    // line gets the two blank indentation of its line instead.
    QTest::newRow("indented, blanks go") << "CPP" << "  a  \tb;" << 3 << "  a\n  b;";
    QTest::newRow("line start keeps blanks") << "CPP" << "   x" << 0 << "\n   x";
    QTest::newRow("end of text") << "Default" << "ab" << 2 << "ab\n";
}

void TestEditViewKeys::enterAmongBlanks()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(QString, expected);
    KeyFixture f(text, at, type);
    QTest::keyClick(f.view, Qt::Key_Return);
    QCOMPARE(f.text(), expected);
}

void TestEditViewKeys::backspace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");

    // Each row lists text, cursor, modifiers as an int, expected text and expected cursor; the
    // modifiers go through an int because the column type is int.
    QTest::newRow("one TAB of the indentation") << "\t\tx" << 2 << 0 << "\tx" << 1;
    QTest::newRow("one space") << "    x" << 4 << 0 << "   x" << 3;
    // Offset 3 lies after the LF, so one press removes both CR and LF and leaves the cursor at 1,
    // between "a" and "b".
    QTest::newRow("CR LF as one") << "a\r\nb" << 3 << 0 << "ab" << 1;
    QTest::newRow("start of text") << "ab" << 0 << 0 << "ab" << 0;
    QTest::newRow("ctrl: word") << "foo bar" << 7 << int(Qt::ControlModifier) << "foo " << 4;
    QTest::newRow("shift: to line start") << "x\n  foo" << 7 << int(Qt::ShiftModifier) << "x\n" << 2;
}

void TestEditViewKeys::backspace()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QFETCH(int, cursor);
    KeyFixture f(text, at, QStringLiteral("Default"));
    QSignalSpy spy(f.view, &EditView::textBackSpaced);
    QTest::keyClick(f.view, Qt::Key_Backspace, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.text(), expected);
    QCOMPARE(f.pos(), cursor);
    // The signal is expected once exactly when the press changed the text; the "start of text"
    // row, which changes nothing, must emit nothing.
    QCOMPARE(spy.count(), text == expected ? 0 : 1);
}

void TestEditViewKeys::deleteKey()
{
    KeyFixture f(QStringLiteral("fooBar baz\nq"), 0, QStringLiteral("Default"));
    QTest::keyClick(f.view, Qt::Key_Delete);
    QCOMPARE(f.text(), QStringLiteral("ooBar baz\nq"));
    // Ctrl+Shift+Delete takes only "oo", stopping where lower case turns to the upper-case "B".
    QTest::keyClick(f.view, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.text(), QStringLiteral("Bar baz\nq"));
    // Plain Ctrl+Delete takes the word "Bar" together with the blank after it.
    QTest::keyClick(f.view, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.text(), QStringLiteral("baz\nq"));
    // Shift+Delete clears to the line end but keeps the line break, leaving "\nq".
    QTest::keyClick(f.view, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(f.text(), QStringLiteral("\nq"));
    // A selection goes whole.
    f.view->selectAll();
    QTest::keyClick(f.view, Qt::Key_Delete);
    QCOMPARE(f.text(), QString());
}

void TestEditViewKeys::escRemovesUntouchedIndent()
{
    // Offset 10 is the end of "    if (x)"; Enter then opens a line indented four columns deeper,
    // eight blanks in all.
    KeyFixture f(QStringLiteral("    if (x)"), 10);
    QTest::keyClick(f.view, Qt::Key_Return);
    QCOMPARE(f.text(), QStringLiteral("    if (x)\n        "));
    QSignalSpy messages(f.view, &EditView::showMessage);
    QTest::keyClick(f.view, Qt::Key_Escape);
    QCOMPARE(f.text(), QStringLiteral("    if (x)\n"));
    // Esc also sends exactly one message whose first argument is the current directory and whose
    // second is 5000.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QDir::currentPath());
    QCOMPARE(messages.at(0).at(1).toInt(), 5000);

    // Once something was typed the indentation is the user's.
    KeyFixture g(QStringLiteral("    if (x)"), 10);
    QTest::keyClick(g.view, Qt::Key_Return);
    QTest::keyClick(g.view, Qt::Key_A);
    // Typing "a" and erasing it returns the same text as before, yet Esc no longer strips the
    // indentation, so the view tracks whether the line was touched, not what it holds.
    QTest::keyClick(g.view, Qt::Key_Backspace);
    QTest::keyClick(g.view, Qt::Key_Escape);
    QCOMPARE(g.text(), QStringLiteral("    if (x)\n        "));
}

void TestEditViewKeys::crLfDocumentEnterAndEsc()
{
    Fixture f(QStringLiteral("\tx;"));
    f.doc->setNewLineCode(CRLF);
    f.view->textCursor()->setPosition(3);
    QTest::keyClick(f.view, Qt::Key_Return);
    // In a CRLF document Enter inserts "\r\n" followed by the one TAB of the line above.
    QCOMPARE(f.view->allText(), QStringLiteral("\tx;\r\n\t"));
    QVERIFY(f.view->isAutoIndentOnly());
    QTest::keyClick(f.view, Qt::Key_Escape);
    // Esc removes only the TAB, and both characters of the line break stay.
    QCOMPARE(f.view->allText(), QStringLiteral("\tx;\r\n"));
}

void TestEditViewKeys::escDropsSelectionAndBox()
{
    KeyFixture f(QStringLiteral("abc\ndef\n"), 0);
    f.view->textCursor()->setBoxSelectionMode(true);
    // Box mode is turned on before the spy exists, so the spy records only the change made by Esc.
    f.view->textCursor()->movePosition(MoveOp::Down, true);
    QSignalSpy box(f.view, &EditView::boxSelectionModeChanged);
    QTest::keyClick(f.view, Qt::Key_Escape);
    QVERIFY(!f.view->isBoxSelectionMode());
    QVERIFY(!f.view->hasSelection());
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.at(0).at(0).toBool(), false);
    QCOMPARE(f.text(), QStringLiteral("abc\ndef\n"));
}

void TestEditViewKeys::shiftTab()
{
    // Without a selection Shift+Tab types a TAB; it arrives as Backtab without text.
    KeyFixture f(QStringLiteral("ab"), 1, QStringLiteral("Default"));
    QTest::keyClick(f.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(f.text(), QStringLiteral("a\tb"));

    // With a selection it shifts the lines back; a selection ending at a line start leaves that line.
    KeyFixture g(QStringLiteral("\ta\n\tb\n\tc\n"), 1, QStringLiteral("Default"));
    g.view->textCursor()->setPosition(g.view->lineStartPosition(2), true);
    QTest::keyClick(g.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(g.text(), QStringLiteral("a\nb\n\tc\n"));
    QCOMPARE(g.view->selectedText(), QStringLiteral("a\nb\n"));
    // A Tab key with Shift reported as such does the same.
    QTest::keyClick(g.view, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(g.text(), QStringLiteral("a\nb\n\tc\n"));
}

void TestEditViewKeys::ctrlAndControlTextNotInserted()
{
    KeyFixture f(QStringLiteral("x"), 1, QStringLiteral("Default"));
    QTest::keyClick(f.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.view, Qt::Key_Q, Qt::ControlModifier);
    // Insert and F5 carry no printable text and must not reach the buffer.
    QTest::keyClick(f.view, Qt::Key_Insert);
    QTest::keyClick(f.view, Qt::Key_F5);
    QCOMPARE(f.text(), QStringLiteral("x"));
    QTest::keyClick(f.view, Qt::Key_B);
    // "B" landing after "x" shows the cursor is still at the end and no selection was left to be
    // replaced.
    QCOMPARE(f.text(), QStringLiteral("xb"));
}

void TestEditViewKeys::surroundSelection()
{
    KeyFixture f(QStringLiteral("x abc y"), 2, QStringLiteral("Default"));
    // The anchor stays at 2 and the cursor moves to 5, selecting "abc".
    f.view->textCursor()->setPosition(5, true);
    QTest::keyClicks(f.view, QStringLiteral("("));
    QCOMPARE(f.text(), QStringLiteral("x (abc) y"));
    QCOMPARE(f.view->selectedText(), QStringLiteral("(abc)"));
    // One undo step.
    f.view->buffer()->undo();
    QCOMPARE(f.text(), QStringLiteral("x abc y"));
    // A box gets the bracket on every row instead.
    KeyFixture g(QStringLiteral("ab\ncd\n"), 1, QStringLiteral("Default"));
    g.view->textCursor()->setBoxSelectionMode(true);
    // The box spans rows 0 and 1 at column 1 with no width, so "(" is inserted at that column on
    // each row and no closing bracket is added.
    g.view->textCursor()->movePosition(MoveOp::Down, true);
    QTest::keyClicks(g.view, QStringLiteral("("));
    QCOMPARE(g.text(), QStringLiteral("a(b\nc(d\n"));
}

void TestEditViewKeys::braceOverSelectionInCLikeType()
{
    KeyFixture f(QStringLiteral("x abc y"), 2);
    f.view->textCursor()->setPosition(5, true);
    // In the C-like type "{" replaces the selected text instead of wrapping it.
    QTest::keyClicks(f.view, QStringLiteral("{"));
    QCOMPARE(f.text(), QStringLiteral("x { y"));
    KeyFixture g(QStringLiteral("x abc y"), 2, QStringLiteral("Default"));
    g.view->textCursor()->setPosition(5, true);
    QTest::keyClicks(g.view, QStringLiteral("{"));
    QCOMPARE(g.text(), QStringLiteral("x {abc} y"));
}

void TestEditViewKeys::spaceShiftsSelectedLines()
{
    KeyFixture f(QStringLiteral("a\n b\nc\n"), 0, QStringLiteral("Default"));
    f.view->textCursor()->setPosition(f.view->lineStartPosition(2), true);
    QTest::keyClick(f.view, Qt::Key_Space);
    QCOMPARE(f.text(), QStringLiteral(" a\n  b\nc\n"));
    QCOMPARE(f.view->selectedText(), QStringLiteral(" a\n  b\n"));
    QTest::keyClick(f.view, Qt::Key_Space, Qt::ShiftModifier);
    // The first Shift+Space removes one blank from each line, emptying "a" of nothing and " b" of
    // one; the second finds "a" with no blank to remove and takes the last blank from "b".
    QTest::keyClick(f.view, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(f.text(), QStringLiteral("a\nb\nc\n"));
}

void TestEditViewKeys::caseLabelAligns()
{
    const QString text = QStringLiteral("switch (x) {\n    case 1:\n        f();\n  case");
    KeyFixture f(text, int(text.size()));
    // Space after "case" reindents the line to the four columns of the previous "case 1:", looking
    // past the deeper body line "f();".
    QTest::keyClick(f.view, Qt::Key_Space);
    QCOMPARE(f.text(), QStringLiteral("switch (x) {\n    case 1:\n        f();\n    case "));
    // An empty line between stops the search.
    const QString gap = QStringLiteral("switch (x) {\n    case 1:\n\n  case");
    KeyFixture g(gap, int(gap.size()));
    QTest::keyClick(g.view, Qt::Key_Space);
    // With the empty line in between, the previous label is not found and only the space is added.
    QCOMPARE(g.text(), gap + QLatin1Char(' '));
}

void TestEditViewKeys::directiveGoesToColumnZero()
{
    KeyFixture f(QStringLiteral("x\n    "), 6);
    QTest::keyClicks(f.view, QStringLiteral("#"));
    // Away from the line start the directive list does not open.
    QVERIFY(!f.view->isAutoCmplOpen());
    QTest::keyClicks(f.view, QStringLiteral("if"));
    // The "#" took the line to column 0, dropping the four blanks, and the later "if" is typed
    // plainly after it.
    QCOMPARE(f.text(), QStringLiteral("x\n#if"));
}

void TestEditViewKeys::arrowKeys()
{
    KeyFixture f(QStringLiteral("one two\nthree\n"), 2, QStringLiteral("Default"));
    QTest::keyClick(f.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(f.view, Qt::Key_Right, Qt::ShiftModifier);
    // From offset 2 two Shift+Right presses select offsets 2 and 3, the "e" of "one" and the
    // blank.
    QCOMPARE(f.view->selectedText(), QStringLiteral("e "));
    // Left and Right without Shift collapse a selection to its ends.
    QTest::keyClick(f.view, Qt::Key_Left);
    QCOMPARE(f.pos(), 2);
    QVERIFY(!f.view->hasSelection());
    QTest::keyClick(f.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(f.view, Qt::Key_Right);
    QCOMPARE(f.pos(), 3);
    QVERIFY(!f.view->hasSelection());
    // From 3, the blank, Ctrl+Right stops at 4, the start of "two".
    QTest::keyClick(f.view, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(f.pos(), 4);
    QTest::keyClick(f.view, Qt::Key_Down);
    QCOMPARE(f.view->cursorLine(), 1);
    QTest::keyClick(f.view, Qt::Key_End);
    QCOMPARE(f.pos(), 13);
    QTest::keyClick(f.view, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(f.view->selectedText(), QStringLiteral("three"));
    QTest::keyClick(f.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(f.pos(), 0);
    QTest::keyClick(f.view, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End goes to the very end, after the final line break.
    QCOMPARE(f.pos(), f.view->textLength());
}

void TestEditViewKeys::ctrlUpAtTopDoesNothing()
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    KeyFixture f(text, 0, QStringLiteral("Default"));
    // Already at the top, Ctrl+Up scrolls nothing and leaves the cursor where it was.
    QTest::keyClick(f.view, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(f.view->firstVisibleViewLine(), 0);
    QCOMPARE(f.pos(), 0);
    // Ctrl+Down scrolls the view under a cursor that stays.
    QTest::keyClick(f.view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(f.view, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(f.view->firstVisibleViewLine(), 2);
    QCOMPARE(f.pos(), 0);
    // A plain motion brings the cursor back into sight.
    QTest::keyClick(f.view, Qt::Key_Right);
    QCOMPARE(f.view->firstVisibleViewLine(), 0);
}

void TestEditViewKeys::pageDownMovesCursor()
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("  line %1\n").arg(i);
    KeyFixture f(text, 0, QStringLiteral("Default"));
    const int page = f.view->height() / f.view->lineHeight();
    QTest::keyClick(f.view, Qt::Key_PageDown);
    QCOMPARE(f.view->cursorLine(), page);
    // The cursor lands two columns into the target line, past the two leading blanks of "  line
    // N", not at column 0 where it started.
    QCOMPARE(f.pos(), f.view->lineStartPosition(page) + 2);
    QCOMPARE(f.view->firstVisibleViewLine(), page);
    QTest::keyClick(f.view, Qt::Key_PageUp, Qt::ShiftModifier);
    QCOMPARE(f.view->cursorLine(), 0);
    QVERIFY(f.view->hasSelection());
    // A further PageUp at the top keeps both the cursor and the first visible line at 0.
    QTest::keyClick(f.view, Qt::Key_PageUp);
    QCOMPARE(f.view->cursorLine(), 0);
    QCOMPARE(f.view->firstVisibleViewLine(), 0);
}

void TestEditViewKeys::viCommandModeTakesKeys()
{
    KeyFixture f(QStringLiteral("abc"), 1, QStringLiteral("Default"));
    f.host.setViMode(ViewHost::ViCommand);
    // In command mode every key goes to the parser and the view edits nothing by itself.
    QTest::keyClicks(f.view, QStringLiteral("xx"));
    QTest::keyClick(f.view, Qt::Key_Backspace);
    QCOMPARE(f.text(), QStringLiteral("abc"));
    // The Backspace key reaches the host as the string "\b", the same way as the typed letters.
    QCOMPARE(f.host.viKeys, QStringList({"x", "x", "\b"}));
    // In insert mode typed text reaches the parser only while viCommand is on; a parser that does not take it
    // leaves it to the view.
    f.host.setViMode(ViewHost::ViInsert);
    f.host.viKeys.clear();
    QTest::keyClicks(f.view, QStringLiteral("x"));
    // The "x" is inserted at offset 1, where the cursor still stands after command mode.
    QCOMPARE(f.text(), QStringLiteral("axbc"));
    QVERIFY(f.host.viKeys.isEmpty());
    f.host.globalSettings()->setFlag(GlobalSettings::Flag::viCommand, true);
    QTest::keyClicks(f.view, QStringLiteral("y"));
    QCOMPARE(f.host.viKeys, QStringList({"y"}));
    // The "y" is recorded by the host and still inserted after the "x", at offset 2.
    QCOMPARE(f.text(), QStringLiteral("axybc"));
}

void TestEditViewKeys::overwriteMode()
{
    KeyFixture f(QStringLiteral("abcd\nef"), 1, QStringLiteral("Default"));
    f.host.overwrite = true;
    QTest::keyClicks(f.view, QStringLiteral("XY"));
    // Each typed letter replaces the character under the cursor, so "b" and "c" become "X" and
    // "Y".
    QCOMPARE(f.text(), QStringLiteral("aXYd\nef"));
    // Never past the line end.
    QTest::keyClicks(f.view, QStringLiteral("ZW"));
    // "Z" replaces "d", and "W", typed at the line end, is inserted before the line break instead
    // of replacing it.
    QCOMPARE(f.text(), QStringLiteral("aXYZW\nef"));
}

void TestEditViewKeys::includeCandidates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("src/sub")));
    QVERIFY(root.mkpath(QStringLiteral("src/zdir")));
    for (const char *name : {"src/b.h", "src/A.H", "src/c.cpp", "top.h"}) {
        // Opening for writing creates each file empty; the QFile closes it when it leaves the loop
        // body.
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("src"))));

    const QString text = QStringLiteral("#include \"../");
    KeyFixture f(text, int(text.size()));
    // A double quote right after the include word: the current directory.
    QStringList out;
    f.view->includeFileCandidates(out, f.pos(), QStringLiteral("\""));
    // The text before the cursor already holds "../", yet the quote yields the current directory:
    // headers first, ending with the closing quote, then folders without one, and "c.cpp" is left
    // out although "A.H" is kept.
    QCOMPARE(out, QStringList({"\"A.H\"", "\"b.h\"", "\"sub", "\"zdir"}));
    // ".." typed so far and "/" typed now: the parent directory.
    KeyFixture g(QStringLiteral("#include \".."), 12);
    out.clear();
    // Offset 10 is the first character after the opening quote of "#include \"".
    g.view->includeFileCandidates(out, 10, QStringLiteral("/"));
    // The parent holds "top.h" and the folder "src"; the folder's contents do not appear.
    QCOMPARE(out, QStringList({"/top.h\"", "/src"}));
    // A folder that is not there offers nothing.
    KeyFixture h(QStringLiteral("#include \"nope"), 14);
    out.clear();
    h.view->includeFileCandidates(out, 10, QStringLiteral("/"));
    QVERIFY(out.isEmpty());
    QVERIFY(QDir::setCurrent(saved));
}

void TestEditViewKeys::includeLineTests()
{
    KeyFixture f(QStringLiteral("  #include  x"), 12);
    // Offset 12 follows "  #include" and its two blanks, right before "x".
    QVERIFY(f.view->isIncludeLineEnd());
    f.view->textCursor()->setPosition(11);
    QVERIFY(!f.view->isIncludeLineEnd()); // a blank at the cursor
    KeyFixture g(QStringLiteral("#include \"a/b"), 13);
    int start = 0;
    // The start comes back as 10, the offset after the opening quote.
    QVERIFY(g.view->isIncludeQuoteLine(start));
    QCOMPARE(start, 10);
    QVERIFY(!g.view->isIncludeLineEnd());
    KeyFixture h(QStringLiteral("#define \"a/b"), 12);
    // The quoted path after "#define" is not taken as an include line.
    QVERIFY(!h.view->isIncludeQuoteLine(start));
    // Typing the trigger characters on such lines inserts them plainly; a folder that is not there opens nothing.
    QTest::keyClicks(g.view, QStringLiteral("/"));
    QVERIFY(!g.view->isAutoCmplOpen());
    QTest::keyClicks(g.view, QStringLiteral("c"));
    QCOMPARE(g.text(), QStringLiteral("#include \"a/b/c"));
}

void TestEditViewKeys::popupKeysReachTheText()
{
    // Offset 7 is right after "bar".
    KeyFixture f(QStringLiteral("foo bar baz"), 7);
    QSignalSpy back(f.view, &EditView::textBackSpaced);
    QVERIFY(QMetaObject::invokeMethod(f.view, "autoCmplBackSpace"));
    // The slot erases "r" before the cursor, as Backspace would, and emits the same signal.
    QCOMPARE(f.text(), QStringLiteral("foo ba baz"));
    QCOMPARE(back.count(), 1);
    // The popup's Left moves one unit whatever the modifiers, and never selects.
    QVERIFY(QMetaObject::invokeMethod(f.view, "autoCmplLeft", Q_ARG(bool, false), Q_ARG(bool, true)));
    QVERIFY(!f.view->hasSelection());
    QCOMPARE(f.pos(), 5);
    QVERIFY(QMetaObject::invokeMethod(f.view, "autoCmplLeft", Q_ARG(bool, true), Q_ARG(bool, false)));
    QCOMPARE(f.pos(), 4);
    QVERIFY(QMetaObject::invokeMethod(f.view, "autoCmplRight", Q_ARG(bool, true), Q_ARG(bool, true)));
    QCOMPARE(f.pos(), 5);
    QVERIFY(!f.view->hasSelection());
    // From 5, inside "ba", this call removes "a" and the blank after it, the same span Ctrl+Delete
    // took in deleteKey, although Left with the same first argument moved one unit.
    QVERIFY(QMetaObject::invokeMethod(f.view, "autoCmplDelete", Q_ARG(bool, true), Q_ARG(bool, false)));
    QCOMPARE(f.text(), QStringLiteral("foo bbaz"));
    // Each slot is called by name, so QVERIFY fails if the name is not an invokable slot of the
    // view.
    QVERIFY(QMetaObject::invokeMethod(f.view, "cmplTextChanged", Q_ARG(QString, QStringLiteral("x"))));
    QVERIFY(QMetaObject::invokeMethod(f.view, "imeOpenStatusChanged"));
    QVERIFY(QMetaObject::invokeMethod(f.view, "autoCmplRejected"));
    QVERIFY(!f.view->isAutoCmplOpen());
    QCOMPARE(f.text(), QStringLiteral("foo bbaz"));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEditViewKeys)
#include "test_EditViewKeys.moc"
