// Edit commands on a real view: each case gives a text, a selection and the text after the command, and one undo
// must bring back the exact text before it in one step.
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <map>

#include "ViewTestUtil.h"

using namespace viewtest;

// Runs EditView edit commands against a Fixture and checks the resulting text, cursor, signals and
// undo history. Most commands go through one path: a data row names a command, commandTable maps
// that name to a lambda calling EditView, and runCase builds an EditFixture, runs the lambda,
// compares the text and then walks undo and redo. The remaining slots cover edits with their own
// side effects: typing, box mode, inserted text, short texts, date and time stamps, other views
// sharing the document, and deletion particles. EditView::setClock is static and shared by every
// view, so each test that sets it clears it again right after the call that reads it.
class TestEditViewEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoRedoTyping();
    void undoLeavesBoxMode();
    void undoWithNothingToUndo();
    void commands_data();
    void commands();
    void commandsWithCrLf_data();
    void commandsWithCrLf();
    void newLinesToCr();
    void consistentBreaksAddNoUndoRecord();
    void joinLinesReportsTime();
    void insertTextKeepsSelectedPrefix();
    void replaceTextOverwritesWithinLine();
    void appendTextGoesToTheEnd();
    void insertShortText();
    void shortTextOutOfRange();
    void inputPrevLineChar_data();
    void inputPrevLineChar();
    void dateStamps_data();
    void dateStamps();
    void timeStamp();
    void openPrevLineOnFirstLine();
    void incDecLeavesCursorOnNumber();
    void commandsReachOtherViews();
    void decommentAnimatesVisibleLines();
};

namespace {
// A view on text with LF breaks and the selection [anchor, pos).
struct EditFixture : Fixture
{
    // The first setPosition collapses the cursor onto anchor and the second, with true, extends it
    // to pos while keeping the anchor, so anchor may be greater than pos for a backward selection.
    EditFixture(const QString &text, int anchor, int pos, const QString &type = QStringLiteral("CPP"))
        : Fixture(text, type)
    {
        // The break code is set after Fixture has loaded the text, so the text keeps its own
        // breaks; runCase may change the code again afterwards.
        doc->setNewLineCode(LF);
        view->textCursor()->setPosition(anchor);
        view->textCursor()->setPosition(pos, true);
    }
    // Every text comparison in these tests goes through allText of the fixture's main view.
    QString text() const { return view->allText(); }
};

using Command = std::function<void(EditView &)>;

// Built once on first use; each key is the command name used in the data rows, and each lambda
// fixes the arguments, e.g. "join3" calls joinLines with a count of 3 and "joinAtJoint" passes
// true for the second argument.
const std::map<QString, Command> &commandTable()
{
    static const std::map<QString, Command> table = {
        {"encomment", [](EditView &v) { v.encomment(); }},
        {"decomment", [](EditView &v) { v.decomment(); }},
        {"blockComment", [](EditView &v) { v.blockComment(); }},
        {"join", [](EditView &v) { v.joinLines(1, false); }},
        {"join3", [](EditView &v) { v.joinLines(3, false); }},
        {"joinAtJoint", [](EditView &v) { v.joinLines(1, true); }},
        {"renumber", [](EditView &v) { v.renumber(); }},
        {"inc", [](EditView &v) { v.incDecNumber(true, 1); }},
        {"dec", [](EditView &v) { v.incDecNumber(false, 1); }},
        {"newLines", [](EditView &v) { v.replaceToCurrentNewLine(); }},
        {"trueFalse", [](EditView &v) { v.toggleTrueFalse(); }},
        {"case", [](EditView &v) { v.toggleUpperLowerCase(); }},
        {"delCapWord", [](EditView &v) { v.delCapWord(); }},
        {"sharpIf", [](EditView &v) { v.sharpIfCommentOut(false); }},
        {"sharpIfElse", [](EditView &v) { v.sharpIfCommentOut(true); }},
        {"moveComment", [](EditView &v) { v.moveLineCmntToPrev(); }},
        {"openNext", [](EditView &v) { v.openNextLine(); }},
        {"openPrev", [](EditView &v) { v.openPrevLine(); }},
        {"indent", [](EditView &v) {
             // Zero-initialised so nothing undefined is read; when selectedLineRange returns false
             // no indent happens, which runCase then expects to leave no undo record.
             int first = 0;
             int last = 0;
             if (v.selectedLineRange(first, last))
                 v.indentLines(first, last, false);
         }},
        {"unindent", [](EditView &v) {
             int first = 0;
             int last = 0;
             if (v.selectedLineRange(first, last))
                 v.unindentLines(first, last, false);
         }},
    };
    return table;
}

// Flow: build the view on before, run the command, require after, then require exactly one undo
// step back to before, and a redo forward to after.
void runCase(const QString &command, const QString &before, int anchor, int pos, const QString &after,
             NewLineCode code)
{
    EditFixture f(before, anchor, pos);
    // Sets the break code the command must use for new or converted breaks, while before keeps the
    // breaks it was written with.
    f.doc->setNewLineCode(code);
    const auto it = commandTable().find(command);
    // An unknown name fails the case with the name as message and returns from runCase before any
    // command runs.
    QVERIFY2(it != commandTable().end(), qPrintable(command));
    it->second(*f.view);
    QCOMPARE(f.text(), after);
    // Rows whose expected text equals the input are the "does nothing" cases; besides leaving the
    // text alone they must not push an undo record.
    if (after == before) {
        // Nothing changed, and nothing was recorded.
        QVERIFY(!f.view->buffer()->canUndo());
        return;
    }
    // One step back brings the exact text, and there is no second step.
    f.view->undo();
    QCOMPARE(f.text(), before);
    // Fails if the command was stored as more than one undo step.
    QVERIFY(!f.view->buffer()->canUndo());
    f.view->redo();
    QCOMPARE(f.text(), after);
}
}

// Three typed keys form one undo step: one undo empties the text and puts the cursor back at 0,
// one redo restores "abc" with the cursor at 3.
void TestEditViewEdit::undoRedoTyping()
{
    EditFixture f(QString(), 0, 0);
    QSignalSpy modified(f.view, &EditView::modifiedChanged);
    QTest::keyClicks(f.view, QStringLiteral("abc"));
    QCOMPARE(f.text(), QStringLiteral("abc"));
    // Drops the modifiedChanged emission from typing, so the counts below are only the undo (1)
    // and the redo (2).
    modified.clear();
    f.view->undo();
    QCOMPARE(f.text(), QString());
    QCOMPARE(f.view->cursorPosition(), 0);
    QVERIFY(!f.view->isModified());
    QCOMPARE(modified.count(), 1);
    f.view->redo();
    QCOMPARE(f.text(), QStringLiteral("abc"));
    QCOMPARE(f.view->cursorPosition(), 3);
    QVERIFY(f.view->isModified());
    QCOMPARE(modified.count(), 2);
}

// Undo must switch box selection off and report it once, with false as the signal's argument.
void TestEditViewEdit::undoLeavesBoxMode()
{
    EditFixture f(QStringLiteral("ab\ncd\n"), 0, 0);
    f.view->insertTextAt(0, QStringLiteral("x"));
    f.view->textCursor()->setBoxSelectionMode(true);
    // Created after box mode was switched on, so only the emission caused by undo is counted.
    QSignalSpy box(f.view, &EditView::boxSelectionModeChanged);
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("ab\ncd\n"));
    QVERIFY(!f.view->isBoxSelectionMode());
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.first().first().toBool(), false);
}

// With an empty history both undo and redo must be no-ops.
void TestEditViewEdit::undoWithNothingToUndo()
{
    EditFixture f(QStringLiteral("abc"), 1, 2);
    const int counter = f.view->editCounter();
    f.view->undo();
    f.view->redo();
    // Nothing happened: the selection and the edit counter are untouched.
    QCOMPARE(f.view->editCounter(), counter);
    QCOMPARE(f.view->textCursor()->anchor(), 1);
    QCOMPARE(f.view->cursorPosition(), 2);
}

void TestEditViewEdit::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("after");

    const QString all = QStringLiteral("ALL");
    // A pos below zero means the end of before, e.g. before "a\nb\n" gives pos 4; the command name
    // is converted from Latin-1.
    auto row = [](const char *name, const char *command, const QString &before, int anchor, int pos,
                  const QString &after) {
        QTest::newRow(name) << QString::fromLatin1(command) << before << anchor
                            << (pos < 0 ? int(before.size()) : pos) << after;
    };
    // pos -1: the end of the text.
    row("encomment common indent", "encomment", "    a\n  b\n      c\n", 0, -1, "  //  a\n  //b\n  //    c\n");
    // The empty line has no indent, so the common column becomes 0 and all three lines, the empty
    // one too, get "//" at the start.
    row("encomment with empty line", "encomment", "  a\n\n  b\n", 0, -1, "//  a\n//\n//  b\n");
    // Position 4 is on "b" of the second line; without a selection only that line is commented,
    // after its indent.
    row("encomment cursor line", "encomment", "a\n  b\nc", 4, 4, "a\n  //b\nc");
    row("encomment at line start does nothing", "encomment", "a\nb\n", 2, 2, "a\nb\n");
    // Position 4 is the start of "c", so a selection ending there leaves the line of "c" out.
    row("encomment end at line start", "encomment", "a\nb\nc\n", 0, 4, "//a\n//b\nc\n");
    // Only the two slashes go: the indent before them and the space after "//" in "  // d" stay,
    // giving "   d".
    row("decomment", "decomment", "  //a\n//b\nc\n  // d\n", 0, -1, "  a\nb\nc\n   d\n");
    row("decomment at line start does nothing", "decomment", "//a\n//b\n", 4, 4, "//a\n//b\n");
    row("decomment no comment", "decomment", "a\nb\n", 0, -1, "a\nb\n");
    row("blockComment", "blockComment", "int abc;", 4, 7, "int /*abc*/;");
    row("blockComment needs a selection", "blockComment", "abc", 1, 1, "abc");
    // The lower line's leading blanks collapse to one space, while trailing blanks of the upper
    // line stay, as the next row shows.
    row("join blanks become one space", "join", "abc\n   def\n", 1, 1, "abc def\n");
    // The upper line's two trailing blanks are kept and the empty lower line adds one space,
    // giving three.
    row("join keeps upper blanks", "join", "ab  \n\ncd\n", 0, 0, "ab   \ncd\n");
    row("join tab indent", "join", "a\n\tb\n", 0, 0, "a b\n");
    row("join space after tab", "join", "a\n\t b\n", 0, 0, "a b\n");
    row("join three", "join3", "a\n b\n  c\nd", 0, 0, "a b c\nd");
    // Position 5 is the break after "c", so the line of "c" is inside the selection and joins as
    // well; position 4, in the next row, is the start of "c" and leaves it out.
    row("join selection", "join", "a\nb\nc\nd", 0, 5, "a b c\nd");
    row("join selection ending at line start", "join", "a\nb\nc\nd", 0, 4, "a b\nc\nd");
    row("join last line does nothing", "join", "a\nb", 3, 3, "a\nb");
    // After the final break there is no line to join with.
    row("join last line before final break does nothing", "join", "a\n", 0, 0, "a\n");
    row("join last of two lines before final break does nothing", "join", "a\nb\n", 2, 2, "a\nb\n");
    row("join three stops before final break", "join3", "a\nb\n", 0, 0, "a b\n");
    row("join empty line before final break", "join", "a\n\n", 0, 0, "a \n");
    // Within one line every number after the first continues the count: 1, 2, 3.
    row("renumber one line", "renumber", "x1 y5 z9", 0, -1, "x1 y2 z3");
    // Across lines only each line's first number counts on from the first line's 1; "7" and the
    // line "none" are left as they are.
    row("renumber lines", "renumber", "1 7\n3\nnone\n4\n", 0, -1, "1 7\n2\nnone\n3\n");
    row("renumber twelve digits", "renumber", "123456789012\n5\n", 0, -1, "123456789012\n123456789013\n");
    // 9223372036854775807 is the largest signed 64-bit value, so the next number would overflow
    // and the whole command must change nothing.
    row("renumber overflow changes nothing", "renumber", "9223372036854775807\n5\n", 0, -1,
        "9223372036854775807\n5\n");
    row("renumber too long changes nothing", "renumber", "99999999999999999999\n5\n", 0, -1,
        "99999999999999999999\n5\n");
    row("renumber needs a selection", "renumber", "1 2 3", 0, 0, "1 2 3");
    // The zero-padded width is kept, so "009" becomes "010"; position 1 is on the first digit.
    row("inc padded", "inc", "x009", 1, 1, "x010");
    row("inc nine", "inc", "9", 0, 0, "10");
    row("inc from the middle", "inc", "a129b", 2, 2, "a130b");
    row("dec zero", "dec", "0", 0, 0, "-1");
    // The minus sign takes one of the three columns, so -1 is padded to "-01".
    row("dec three zeros", "dec", "000", 0, 0, "-01");
    row("inc twelve digits", "inc", "999999999999", 0, 0, "1000000000000");
    row("inc overflow changes nothing", "inc", "9223372036854775807", 0, 0, "9223372036854775807");
    row("inc needs a digit", "inc", "abc", 0, 0, "abc");
    row("newLines mixed", "newLines", "a\r\nb\rc\nd\r\n", 0, 0, "a\nb\nc\nd\n");
    // A lone CR directly followed by CRLF counts as two breaks, giving an empty line.
    row("newLines cr before lf line", "newLines", "a\r\r\nb", 0, 0, "a\n\nb");
    row("newLines lone cr line then lf line", "newLines", "a\r\nb\r\n\nc", 0, 0, "a\nb\n\nc");
    row("trueFalse", "trueFalse", "x = true;", 5, 5, "x = false;");
    row("falseTrue", "trueFalse", "false", 0, 0, "true");
    // Only lowercase "true" and "false" are toggled.
    row("trueFalse capital does nothing", "trueFalse", "True", 1, 1, "True");
    // Without a selection only the letter at the cursor flips; with a selection every letter flips
    // and digits stay.
    row("case at cursor", "case", "aB1", 0, 0, "AB1");
    row("case selection", "case", "aB1c", 0, -1, "Ab1C");
    row("case not a letter", "case", "1a", 0, 0, "1a");
    // From position 3 the word part "Bar" up to the next capital is deleted.
    row("delCapWord", "delCapWord", "fooBarBaz", 3, 3, "fooBaz");
    // sharpIf wraps the cursor line in "#if\t0"/"#endif"; sharpIfElse writes "#if\t1" and "#else"
    // above the line instead.
    row("sharpIf", "sharpIf", "a\nb\n", 0, 0, "#if\t0\na\n#endif\nb\n");
    row("sharpIfElse", "sharpIfElse", "a\nb\n", 0, 0, "#if\t1\n#else\na\n#endif\nb\n");
    row("sharpIf selection", "sharpIf", "a\nb\nc\n", 0, 4, "#if\t0\na\nb\n#endif\nc\n");
    // A last line without a break gets one before "#endif" is added.
    row("sharpIf no final break", "sharpIf", "abc", 1, 1, "#if\t0\nabc\n#endif\n");
    row("moveComment", "moveComment", "  int a; // note\n", 3, 3, "  // note\n  int a;\n");
    // The "//" inside the string literal is not taken as the comment start.
    row("moveComment skips strings", "moveComment", "  s = \"//x\"; // c\n", 2, 2, "  // c\n  s = \"//x\";\n");
    row("moveComment only comment", "moveComment", "  // c\n", 0, 0, "  // c\n");
    // The new line copies the cursor line's two-space indent.
    row("openNext", "openNext", "  a\nb", 0, 0, "  a\n  \nb");
    row("openPrev", "openPrev", "a\nb", 2, 2, "a\n\nb");
    row("indent all", "indent", "a\n b\n", 0, -1, "\ta\n\t b\n");
    // Unindent removes a tab or four leading spaces, and a line without indent stays as it is.
    row("unindent all", "unindent", "\ta\n    b\nc\n", 0, -1, "a\nb\nc\n");
}

void TestEditViewEdit::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, pos);
    QFETCH(QString, after);
    runCase(command, before, anchor, pos, after, LF);
}

void TestEditViewEdit::commandsWithCrLf_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("after");
    // With CRLF as the code the lower line's tab still becomes one space and the CRLF after it is
    // kept.
    QTest::newRow("join") << "join" << "abc\r\n\tdef\r\n" << 0 << 0 << "abc def\r\n";
    QTest::newRow("newLines to crlf") << "newLines" << "a\nb\rc\r\n" << 0 << 0 << "a\r\nb\r\nc\r\n";
    // A lone CR before CRLF is two breaks, so the two trailing LFs and the two CR-led breaks
    // become four CRLFs.
    QTest::newRow("newLines cr then crlf") << "newLines" << "a\r\r\nb\n\n" << 0 << 0 << "a\r\n\r\nb\r\n\r\n";
    QTest::newRow("sharpIf") << "sharpIf" << "a\r\nb" << 0 << 0 << "#if\t0\r\na\r\n#endif\r\nb";
    QTest::newRow("moveComment") << "moveComment" << "x; //c\r\n" << 0 << 0 << "//c\r\nx;\r\n";
    QTest::newRow("encomment") << "encomment" << "a\r\nb\r\n" << 0 << 6 << "//a\r\n//b\r\n";
}

void TestEditViewEdit::commandsWithCrLf()
{
    QFETCH(QString, command);
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, pos);
    QFETCH(QString, after);
    runCase(command, before, anchor, pos, after, CRLF);
}

// The four breaks LF, LF, CRLF, LF each become a single CR, so the line count is unchanged.
void TestEditViewEdit::newLinesToCr()
{
    // Empty lines must not pair a new CR with the LF of the line below.
    runCase(QStringLiteral("newLines"), QStringLiteral("a\n\n\r\nb\n"), 0, 0, QStringLiteral("a\r\r\rb\r"), CR);
}

// All breaks already match the LF code, so converting writes nothing, adds no undo record and
// leaves the document unmodified.
void TestEditViewEdit::consistentBreaksAddNoUndoRecord()
{
    EditFixture f(QStringLiteral("a\nb\nc"), 0, 0);
    f.view->replaceToCurrentNewLine();
    QVERIFY(!f.view->buffer()->canUndo());
    QVERIFY(!f.view->isModified());
}

// joinLines with true sends exactly one showMessage whose text ends with " elapsed." and whose
// second argument is 5000.
void TestEditViewEdit::joinLinesReportsTime()
{
    EditFixture f(QStringLiteral("a\nb\n"), 0, 0);
    QSignalSpy message(f.view, &EditView::showMessage);
    f.view->joinLines(1, true);
    QCOMPARE(message.count(), 1);
    QVERIFY(message.first().at(0).toString().endsWith(QStringLiteral(" elapsed.")));
    QCOMPARE(message.first().at(1).toInt(), 5000);
    // At the joint: on the space between the joined lines.
    QCOMPARE(f.view->cursorPosition(), 1);
}

// The selection [2,5) is "abc" and the inserted text starts with it, so only "def" is added after
// it; textInserted carries "def" and the cursor ends at 5 + 3 = 8.
void TestEditViewEdit::insertTextKeepsSelectedPrefix()
{
    EditFixture f(QStringLiteral("x abc y"), 2, 5);
    QSignalSpy inserted(f.view, &EditView::textInserted);
    f.view->insertText(QStringLiteral("abcdef"));
    QCOMPARE(f.text(), QStringLiteral("x abcdef y"));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().first().toString(), QStringLiteral("def"));
    QCOMPARE(f.view->cursorPosition(), 8);
    // A text that does not begin with the selection replaces it.
    f.view->setSelection(2, 4);
    f.view->insertText(QStringLiteral("Z"));
    QCOMPARE(f.text(), QStringLiteral("x Zcdef y"));
}

// "XYZ" overwrites from the cursor to the end of the line only: "cd" goes, the third character is
// added, and the break and "ef" stay; an empty text changes nothing.
void TestEditViewEdit::replaceTextOverwritesWithinLine()
{
    EditFixture f(QStringLiteral("abcd\nef"), 2, 2);
    f.view->replaceText(QStringLiteral("XYZ"));
    QCOMPARE(f.text(), QStringLiteral("abXYZ\nef"));
    f.view->replaceText(QString());
    QCOMPARE(f.text(), QStringLiteral("abXYZ\nef"));
}

void TestEditViewEdit::appendTextGoesToTheEnd()
{
    EditFixture f(QStringLiteral("ab\ncd"), 0, 0);
    f.view->appendText(QStringLiteral("!"));
    QCOMPARE(f.text(), QStringLiteral("ab\ncd!"));
    // The cursor ends after the appended text, at the new length 6.
    QCOMPARE(f.view->cursorPosition(), 6);
}

void TestEditViewEdit::insertShortText()
{
    EditFixture f(QStringLiteral("word"), 0, 0);
    f.ts->setText(TypeSettings::Text::ShortText1, QStringLiteral("hi "));
    f.ts->setText(TypeSettings::Text::ShortTextSel1, QStringLiteral("<b>,</b>"));
    f.ts->setText(TypeSettings::Text::ShortTextSel2, QStringLiteral("a,b,c"));
    // Without a selection ShortText1 is inserted at the cursor.
    f.view->insertShortText(1);
    QCOMPARE(f.text(), QStringLiteral("hi word"));
    f.view->setSelection(3, 7);
    // With a selection the ShortTextSel text of that index is used; "a,b,c" has two commas, so
    // nothing is inserted.
    f.view->insertShortText(2);
    QCOMPARE(f.text(), QStringLiteral("hi word"));
    // "<b>,</b>" is split at its comma and the two parts wrap the selected "word"; the cursor
    // lands after "<b>", at 3 + 3 = 6.
    f.view->insertShortText(1);
    QCOMPARE(f.text(), QStringLiteral("hi <b>word</b>"));
    QCOMPARE(f.view->cursorPosition(), 6);
    // One undo removes both wrapping parts together.
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("hi word"));
}

void TestEditViewEdit::shortTextOutOfRange()
{
    EditFixture f(QStringLiteral("x"), 0, 0);
    // Relies on the ten ShortText entries having consecutive enum values from ShortText0.
    for (int n = 0; n <= 9; ++n)
        f.ts->setText(TypeSettings::Text::ShortText0 + n, QStringLiteral("s%1").arg(n));
    // Indices outside 0 to 9 are ignored without inserting anything.
    f.view->insertShortText(-1);
    f.view->insertShortText(10);
    QCOMPARE(f.text(), QStringLiteral("x"));
    f.view->insertShortText(0);
    QCOMPARE(f.text(), QStringLiteral("s0x"));
}

void TestEditViewEdit::inputPrevLineChar_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("after");
    // Position 5 is column 1 of the second line, so the "b" above it is copied.
    QTest::newRow("char above") << "abc\nx" << 5 << "abc\nxb";
    // Position 4 is column 2, past the end of the one-character line above, and a line break is
    // inserted instead.
    QTest::newRow("break of a short line") << "a\nxyz" << 4 << "a\nxy\nz";
    // The first line has no line above, so nothing changes.
    QTest::newRow("first line") << "abc" << 1 << "abc";
}

void TestEditViewEdit::inputPrevLineChar()
{
    QFETCH(QString, before);
    QFETCH(int, pos);
    QFETCH(QString, after);
    EditFixture f(before, pos, pos);
    f.view->inputPrevLineChar();
    QCOMPARE(f.text(), after);
}

void TestEditViewEdit::dateStamps_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("default") << QDate(2026, 3, 5) << 0 << "2026/03/05";
    QTest::newRow("short year") << QDate(2026, 3, 5) << 1 << "26/03/05";
    QTest::newRow("month and day") << QDate(2026, 3, 5) << 2 << "03/05";
    QTest::newRow("March") << QDate(2026, 3, 5) << 3 << "05-Mar-2026";
    QTest::newRow("December") << QDate(2025, 12, 24) << 3 << "24-Dec-2025";
    // Letters of the month names are no date fields.
    QTest::newRow("May") << QDate(2026, 5, 1) << 3 << "01-May-2026";
    // A format number with no format of its own falls back to the default "yyyy/MM/dd" layout.
    QTest::newRow("other format") << QDate(2026, 3, 5) << 7 << "2026/03/05";
}

void TestEditViewEdit::dateStamps()
{
    QFETCH(QDate, date);
    QFETCH(int, format);
    QFETCH(QString, text);
    EditFixture f(QStringLiteral("|"), 1, 1);
    // The injected clock fixes the date; it is cleared before the comparison so a failing case
    // cannot leave it set for later tests.
    EditView::setClock([date] { return QDateTime(date, QTime(13, 4, 5)); });
    f.view->insertDate(format);
    EditView::setClock(nullptr);
    QCOMPARE(f.text(), QStringLiteral("|") + text);
}

void TestEditViewEdit::timeStamp()
{
    EditFixture f(QString(), 0, 0);
    // The time is written as zero-padded hours, minutes and seconds.
    EditView::setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(9, 8, 7)); });
    f.view->insertTime();
    EditView::setClock(nullptr);
    QCOMPARE(f.text(), QStringLiteral("09:08:07"));
}

void TestEditViewEdit::openPrevLineOnFirstLine()
{
    EditFixture f(QStringLiteral("a\n"), 0, 0);
    // On the first line the empty line goes above it at position 0, and the cursor stays there.
    f.view->openPrevLine();
    QCOMPARE(f.text(), QStringLiteral("\na\n"));
    QCOMPARE(f.view->cursorPosition(), 0);
    f.view->undo();
    QCOMPARE(f.text(), QStringLiteral("a\n"));
}

void TestEditViewEdit::incDecLeavesCursorOnNumber()
{
    EditFixture f(QStringLiteral("v = 009;"), 4, 4);
    f.view->incDecNumber(true, 1);
    QCOMPARE(f.text(), QStringLiteral("v = 010;"));
    // The cursor stays at 4, the start of the number, after "009" became "010".
    QCOMPARE(f.view->cursorPosition(), 4);
    // A selection collapses onto the cursor; the number starts at the selection's begin.
    f.view->setSelection(5, 6);
    // The number found is "010", value 10; minus 20 gives -10, which fills the same three columns.
    f.view->incDecNumber(false, 20);
    QCOMPARE(f.text(), QStringLiteral("v = -10;"));
    QVERIFY(!f.view->hasSelection());
}

void TestEditViewEdit::commandsReachOtherViews()
{
    EditFixture f(QStringLiteral("a\nb\n"), 0, 4);
    // A second view on the same document and settings; it is added to the fixture's other views.
    EditView *second = new EditView(&f.host, f.doc, f.ts);
    f.others.push_back(second);
    f.view->encomment();
    QCOMPARE(second->allText(), QStringLiteral("//a\n//b\n"));
    // The edit made through the first view is seen by the second, which also reports 2 as its
    // lastViewLine.
    QCOMPARE(second->lastViewLine(), 2);
}

void TestEditViewEdit::decommentAnimatesVisibleLines()
{
    EditFixture f(QStringLiteral("//a\n//b\n"), 0, 8);
    f.view->setDeletedCharAnimation(true);
    f.view->decomment();
    // Two slashes on each of the two lines fly off.
    QCOMPARE(int(f.view->particles().size()), 4);
    QCOMPARE(f.view->cursorPosition(), 4);
}

QTEST_MAIN(TestEditViewEdit)
#include "test_EditViewEdit.moc"
