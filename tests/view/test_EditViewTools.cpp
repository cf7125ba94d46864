// The view's conversions (whole text or selection, one undo step, nothing left selected, the cursor at its end of
// the converted text),
// the token count, the dump, the links a tag jump follows from HTML and C++ lines, and the vi text objects.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CharConverter.h"
#include "GlobalSettings.h"
#include "ScriptedPrompter.h"
#include "ViewTestUtil.h"

using namespace viewtest;
using CC = CharConverter;

// Qt Test runs each private slot as one test function; a slot ending in _data fills the rows that
// its namesake reads with QFETCH, so each such pair runs once per row.
class TestEditViewTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversionOfSelection_data();
    void conversionOfSelection();
    void wholeTextIsOneUndoStep();
    void boxSelectionConvertsPlainRange();
    void cursorStaysOnItsTextWithoutSelection();
    void tabToSpaceInFixedFont();
    void countTokens_data();
    void countTokens();
    void dumpOfEmptyText();
    void dumpOfText();
    void largeDumpAsksFirst();
    void htmlLinkWithRoot();
    void links_data();
    void links();
    void outputViewsFollowNoLinks();
    void outputLines_data();
    void outputLines();
    void tagLine();
    void selectTextObject_data();
    void selectTextObject();
};

namespace {
using Convert = std::function<void(EditView &)>;

// Looks the name up in a table built once, on the first call, as a function-local static; each
// entry calls one conversion of the view. A name missing from the table yields an empty
// std::function, so every name the rows use must be one of these keys.
Convert conversion(const QString &name)
{
    static const QHash<QString, Convert> table = {
        {"upper", [](EditView &v) { v.toUpperCase(); }},
        {"lower", [](EditView &v) { v.toLowerCase(); }},
        {"zenhan", [](EditView &v) { v.zenToHan(true); }},
        {"zenkana", [](EditView &v) { v.zenKanaToHanKana(); }},
        {"hanzen", [](EditView &v) { v.hanToZen(true); }},
        {"hankana", [](EditView &v) { v.hanKanaToZenKana(); }},
        {"entities", [](EditView &v) { v.charToLtGt(); }},
        {"ltgt", [](EditView &v) { v.ltGtToChar(); }},
        {"hiragana", [](EditView &v) { v.katakanaToHiragana(); }},
        {"katakana", [](EditView &v) { v.hiraganaToKatakana(); }},
        {"zenalnum", [](EditView &v) { v.hanAlnumToZenAlnum(); }},
        {"hanalnum", [](EditView &v) { v.zenAlnumToHanAlnum(); }},
        {"zennumber", [](EditView &v) { v.hanNumberToZenNumber(); }},
        {"hannumber", [](EditView &v) { v.zenNumberToHanNumber(); }},
    };
    return table.value(name);
}

// Places the anchor with a plain move, then moves to pos with the second argument true so the
// selection spans anchor..pos; a pos below anchor gives a backward selection, as the "lower
// backwards" row uses.
void select(EditView *v, int anchor, int pos)
{
    v->textCursor()->setPosition(anchor);
    v->textCursor()->setPosition(pos, true);
}
}

void TestEditViewTools::conversionOfSelection_data()
{
    // Columns: the conversion's key, the starting text, the selection's two ends, the whole text
    // expected afterwards, and the run the selected units became.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("selected");
    // selected: what the converted units became; the cursor ends at the end of it where it was.
    QTest::newRow("upper") << "upper" << "ab cd ef" << 3 << 5 << "ab CD ef" << "CD";
    QTest::newRow("lower backwards") << "lower" << "AB CD EF" << 5 << 3 << "AB cd EF" << "cd";
    // Each of the two selected units becomes two, so the text grows by two and the cursor of this
    // forward selection ends at 1 + 4 = 5.
    QTest::newRow("one to two") << "zenhan" << "x\u30ac\u30d1y" << 1 << 3 << "x\uff76\uff9e\uff8a\uff9fy"
                                << "\uff76\uff9e\uff8a\uff9f";
    // The selection runs from 2 back to 0, so after the conversion the cursor sits at 0, the start
    // of the four new units.
    QTest::newRow("one to two, cursor at begin") << "zenkana" << "\u30ac\u30d1z" << 2 << 0
                                                 << "\uff76\uff9e\uff8a\uff9fz" << "\uff76\uff9e\uff8a\uff9f";
    QTest::newRow("two to one") << "hankana" << "\uff76\uff9e\uff8a\uff9f!" << 0 << 4 << "\u30ac\u30d1!"
                                << "\u30ac\u30d1";
    // Only the first unit is selected; the unit after it stays as it is even though it could join
    // the converted one.
    QTest::newRow("mark after the selection stays") << "hankana" << "\uff76\uff9e" << 0 << 1 << "\u30ab\uff9e"
                                                    << "\u30ab";
    QTest::newRow("entities") << "entities" << "a<&>b" << 1 << 4 << "a&lt;&amp;&gt;b" << "&lt;&amp;&gt;";
    QTest::newRow("entities back") << "ltgt" << "a&lt;&gt;b" << 1 << 9 << "a<>b" << "<>";
    // The selection 0..3 stops before the ';', so no whole entity lies inside it and the text is
    // unchanged; the test then checks that no undo step was made.
    QTest::newRow("entity past the selection") << "ltgt" << "&lt;x" << 0 << 3 << "&lt;x" << "&lt";
    QTest::newRow("half to full") << "hanzen" << "a b\\" << 0 << 4 << "\uff41\u3000\uff42\uffe5"
                                  << "\uff41\u3000\uff42\uffe5";
    QTest::newRow("full space back") << "zenhan" << "\u3000\uffe5" << 0 << 2 << " \uffe5" << " \uffe5";
    QTest::newRow("hiragana") << "hiragana" << "\u30ab\u30bf" << 0 << 2 << "\u304b\u305f" << "\u304b\u305f";
    QTest::newRow("katakana") << "katakana" << "\u304b\u305f" << 0 << 2 << "\u30ab\u30bf" << "\u30ab\u30bf";
    QTest::newRow("alnum to full") << "zenalnum" << "a1-" << 0 << 3 << "\uff41\uff11-" << "\uff41\uff11-";
    QTest::newRow("alnum to half") << "hanalnum" << "\uff41\uff11" << 0 << 2 << "a1" << "a1";
    QTest::newRow("number to full") << "zennumber" << "a1" << 0 << 2 << "a\uff11" << "a\uff11";
    // Only the digit changes; the full-width letter is outside what this conversion touches.
    QTest::newRow("number to half") << "hannumber" << "\uff41\uff11" << 0 << 2 << "\uff411" << "\uff411";
}

void TestEditViewTools::conversionOfSelection()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, pos);
    QFETCH(QString, expected);
    QFETCH(QString, selected);
    Fixture f(text);
    select(f.view, anchor, pos);
    // Runs the conversion the row names, with the selection in place.
    conversion(name)(*f.view);
    QCOMPARE(f.view->allText(), expected);
    QVERIFY(!f.view->hasSelection());
    // from is the lower end of the selection whatever its direction, and the converted run must
    // start there in the expected text.
    const int from = std::min(anchor, pos);
    QCOMPARE(expected.mid(from, selected.size()), selected);
    // A forward selection leaves the cursor after the converted run, a backward one at its start:
    // for "upper", 3..5 gives 3 + 2 = 5.
    QCOMPARE(f.view->cursorPosition(), pos > anchor ? from + int(selected.size()) : from);
    // A conversion that changed the text must be one undo step that restores the original and
    // leaves nothing more to undo; one that changed nothing must not have pushed any step.
    if (expected != text) {
        f.view->undo();
        QCOMPARE(f.view->allText(), text);
        QVERIFY(!f.view->buffer()->canUndo());
    } else {
        QVERIFY(!f.view->buffer()->canUndo());
    }
}

void TestEditViewTools::wholeTextIsOneUndoStep()
{
    QString text;
    // Three hundred lines mixing ASCII, angle brackets and kana give each of the five conversions
    // something to change.
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line %1 of <text> with \u30ac and \uff76\uff9e\n").arg(i);
    const QStringList names = {"upper", "zenhan", "hanzen", "entities", "hiragana"};
    for (const QString &name : names) {
        Fixture f(text);
        // Cursor at 10 with no selection: the conversion then covers the whole text, as the
        // comparisons after it show.
        f.view->textCursor()->setPosition(10);
        QSignalSpy modified(f.view, &EditView::modifiedChanged);
        conversion(name)(*f.view);
        QVERIFY2(f.view->allText() != text, qPrintable(name));
        QVERIFY(f.view->isModified());
        // The modified state must flip exactly once, not once per changed line.
        QCOMPARE(modified.count(), 1);
        QVERIFY(!f.view->hasSelection());
        // One undo must bring back all 300 lines and return the buffer to unmodified.
        f.view->undo();
        QCOMPARE(f.view->allText(), text);
        QVERIFY(!f.view->buffer()->canUndo());
        QVERIFY(!f.view->isModified());
    }
}

void TestEditViewTools::boxSelectionConvertsPlainRange()
{
    // In "abcd\nefgh\n" the box from 1 to 8 is converted as the plain range 1..8, that is
    // "bcd\nefg", so the h on the second line stays lower case.
    Fixture f(QStringLiteral("abcd\nefgh\n"));
    EditView *v = f.view;
    v->textCursor()->setPosition(1);
    v->setBoxSelectionMode(true);
    v->textCursor()->setPosition(8, true);
    QVERIFY(v->isBoxSelectionMode());
    // The spy is made after box mode is on, so the one signal it records is the conversion turning
    // box mode off.
    QSignalSpy box(v, &EditView::boxSelectionModeChanged);
    v->toUpperCase();
    QVERIFY(!v->isBoxSelectionMode());
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.first().first().toBool(), false);
    QCOMPARE(v->allText(), QStringLiteral("aBCD\nEFGh\n"));
    QVERIFY(!v->hasSelection());
    // The cursor ends at 8, the end of the converted range, since the selection ran forward.
    QCOMPARE(v->cursorPosition(), 8);
}

void TestEditViewTools::cursorStaysOnItsTextWithoutSelection()
{
    // Conversions before the cursor that change lengths move it along with its text.
    Fixture f(QStringLiteral("<a> <b> x"));
    // Position 8 is on the 'x'; each of the four brackets before it becomes a four-unit entity,
    // three units longer, so the cursor must move to 8 + 4 × 3 = 20 and still be on 'x'.
    f.view->textCursor()->setPosition(8);
    f.view->charToLtGt();
    QCOMPARE(f.view->allText(), QStringLiteral("&lt;a&gt; &lt;b&gt; x"));
    QCOMPARE(f.view->cursorPosition(), 20);
    QCOMPARE(f.view->charAt(f.view->cursorPosition()), u'x');
    f.view->ltGtToChar();
    QCOMPARE(f.view->allText(), QStringLiteral("<a> <b> x"));
    // Turning the entities back shrinks the text by the same 12 units, returning the cursor to 8.
    QCOMPARE(f.view->cursorPosition(), 8);
}

void TestEditViewTools::tabToSpaceInFixedFont()
{
    Fixture f(QStringLiteral("\tx\n"
                             "ab\tc\n"
                             "\t\tend\t"));
    // A tab width of 4 drives the column arithmetic: in "ab\tc" the tab fills columns 2 and 3 with
    // two spaces, and the final tab after "end" at column 11 needs one space to reach 12.
    f.ts->setNumber(TypeSettings::Number::TabWidth, 4);
    f.view->tabToSpace();
    QCOMPARE(f.view->allText(), QStringLiteral("    x\n"
                                               "ab  c\n"
                                               "        end "));
    // Undo restores the tabs so the selected conversion starts from the original text.
    f.view->undo();
    // A run that ends at the selection's end is converted up to there.
    select(f.view, 8, 9);
    // Position 8 is the first of the two tabs on the last line; only it becomes four spaces, and
    // the cursor lands after them at 8 + 4 = 12.
    f.view->tabToSpace();
    QCOMPARE(f.view->allText(), QStringLiteral("\tx\n"
                                               "ab\tc\n"
                                               "    \tend\t"));
    QVERIFY(!f.view->hasSelection());
    QCOMPARE(f.view->cursorPosition(), 12);
}

void TestEditViewTools::countTokens_data()
{
    // Columns: the document type, the one-line text, and the token count it should report.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // In C++ the line comment is not counted, leaving int, a, =, 1 and ; as five tokens.
    QTest::newRow("line comment") << "CPP" << "int a = 1; // x" << 5;
    QTest::newRow("braces in C++") << "CPP" << "{ }" << 0;
    // Braces count as tokens in plain text but not in C++.
    QTest::newRow("braces in text") << "TXT" << "{ }" << 2;
    QTest::newRow("block comment") << "CPP" << "a /* b c */ d" << 2;
    // A block comment left open hides the rest of the line, so only a is counted.
    QTest::newRow("open block comment") << "CPP" << "a /* b c" << 1;
    // The // inside the string literal does not start a comment, so the count stays 4.
    QTest::newRow("comment in a string") << "CPP" << "s = \"// no\";" << 4;
    QTest::newRow("empty") << "CPP" << "" << 0;
}

void TestEditViewTools::countTokens()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, count);
    // The type argument picks the document type, which decides the rules the count follows.
    Fixture f(text, type);
    QSignalSpy message(f.view, &EditView::showMessage);
    QSignalSpy output(f.view, &EditView::doOutput);
    f.view->countTokenNumber();
    // The count is reported twice: once as a status message whose second argument is 0, and once
    // as output text ending in a newline.
    QCOMPARE(message.count(), 1);
    QCOMPARE(message.first().at(0).toString(), QStringLiteral("count of Token = %1").arg(count));
    QCOMPARE(message.first().at(1).toInt(), 0);
    QCOMPARE(output.count(), 1);
    QCOMPARE(output.first().first().toString(), QStringLiteral("count of Token = %1\n").arg(count));
}

void TestEditViewTools::dumpOfEmptyText()
{
    // Braces, not parentheses: Fixture f(QString()) would declare a function instead of an object.
    Fixture f{QString()};
    QSignalSpy output(f.view, &EditView::doOutput);
    f.view->dump();
    // Even an empty text gives one output: the header, a line count of 0, a single line-start
    // entry and the cursor.
    QCOMPARE(output.count(), 1);
    QCOMPARE(output.first().first().toString(), QStringLiteral("encoding = UTF-8\n"
                                                               "BOM length = 0\n"
                                                               "\n"
                                                               "lineCount = 0\n"
                                                               "1: 0\n"
                                                               "curpos = 0, anchor = 0\n"));
}

void TestEditViewTools::dumpOfText()
{
    // Sixteen units to a line, and a last shorter one.
    Fixture f(QStringLiteral("0123456789abcdef\nZ\u30ab"));
    // The forward selection from 1 to 3 shows up in the last output line as curpos 3 and anchor 1.
    select(f.view, 1, 3);
    QSignalSpy output(f.view, &EditView::doOutput);
    f.view->dump();
    QString all;
    // The dump may arrive over several doOutput signals, so all pieces are joined before
    // comparing.
    for (const QList<QVariant> &args : output)
        all += args.first().toString();
    // Each unit is written as four hex digits and a space, sixteen to a line; the line table lists
    // one entry more than lineCount: the starts 0 and 17 (sixteen units plus the break), then 19,
    // the text's length.
    QCOMPARE(all, QStringLiteral("encoding = UTF-8\n"
                                 "BOM length = 0\n"
                                 "0030 0031 0032 0033 0034 0035 0036 0037 0038 0039 0061 0062 0063 0064 0065 0066 \n"
                                 "000a 005a 30ab \n"
                                 "lineCount = 2\n"
                                 "1: 0\n"
                                 "2: 17\n"
                                 "3: 19\n"
                                 "curpos = 3, anchor = 1\n"));
}

void TestEditViewTools::largeDumpAsksFirst()
{
    // 2^20 + 1 units, large enough that the dump asks for confirmation before writing anything.
    Fixture f(QString((1 << 20) + 1, QLatin1Char('x')));
    QSignalSpy output(f.view, &EditView::doOutput);
    {
        // Each prompter lives only for its block, replies with the answer it was given and records
        // the messages shown to it.
        ScriptedPrompter prompter;
        prompter.answer(Prompter::No);
        f.view->dump();
        QCOMPARE(prompter.messages().size(), 1);
        QCOMPARE(prompter.messages().first().icon, Prompter::Question);
    }
    // Answering No must produce no output at all.
    QCOMPARE(output.count(), 0);
    {
        ScriptedPrompter prompter;
        prompter.answer(Prompter::Yes);
        f.view->dump();
        QCOMPARE(prompter.messages().size(), 1);
    }
    // The dump arrives in pieces, each a few MB at most, and all of it arrives.
    QVERIFY(output.count() > 1);
    // Each piece must stay within 2^20 + 100 characters; at five characters a unit, the 2^20 + 1
    // units alone need 5 × 2^20 + 5, so a total above 5 × 2^20 shows no piece was dropped.
    qsizetype total = 0;
    for (const QList<QVariant> &args : output) {
        QVERIFY(args.first().toString().size() <= (1 << 20) + 100);
        total += args.first().toString().size();
    }
    QVERIFY(total > 5 * (1 << 20));
    // The last piece ends with the cursor line, so the dump was written through to its end.
    QVERIFY(output.last().first().toString().endsWith(QStringLiteral("curpos = 0, anchor = 0\n")));
}

void TestEditViewTools::htmlLinkWithRoot()
{
    // The root and the link's own slash both stay: the link names a file under the root.
    QTemporaryDir dir;
    // x/y.html is created so the jump has an existing file to open; the #top fragment of the link
    // is not part of the path opened.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("x")));
    QFile file(dir.filePath(QStringLiteral("x/y.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Fixture f(QStringLiteral("<p><a href=\"/x/y.html#top\">y</a></p>\n"), QStringLiteral("HTML"));
    f.host.globalSettings()->setText(GlobalSettings::Text::htdocsRoot, dir.path());
    QSignalSpy opened(f.view, &EditView::openFile);
    // Position 3 lies inside the <a> tag of the first line.
    f.view->textCursor()->setPosition(3);
    f.view->tagJumpAtCursor();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toString(), dir.path() + QStringLiteral("//x/y.html"));
}

void TestEditViewTools::links_data()
{
    // Columns: the document type and the one line placed between "first" and "last".
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("line");
    // Relative to the document's folder; empty: no file is opened.
    QTest::addColumn<QString>("opened");
    QTest::newRow("include") << "CPP" << "#include \"a.h\"" << "a.h";
    // Blanks around '#' and a trailing comment do not stop the include from being followed.
    QTest::newRow("include with blanks") << "CPP" << "  #  include \"sub/b.h\" // b" << "sub/b.h";
    QTest::newRow("missing include") << "CPP" << "#include \"none.h\"" << "";
    // Angle-bracket includes are not looked up, so nothing opens.
    QTest::newRow("system include") << "CPP" << "#include <a.h>" << "";
    QTest::newRow("not an include") << "CPP" << "x = \"a.h\";" << "";
    // The same line in a plain-text document is not a link.
    QTest::newRow("include in text") << "TXT" << "#include \"a.h\"" << "";
    QTest::newRow("link") << "HTML" << "<a href=\"a.h\">" << "a.h";
    // The query after '?' is cut off before the file is looked up.
    QTest::newRow("link with query") << "HTML" << "<a href='sub/b.h?x=1'>" << "sub/b.h";
    // A bare href without '=' is skipped and the next one with a value is used.
    QTest::newRow("second href") << "HTML" << "<a title=\"t\" href href=\"a.h\">" << "a.h";
    // A single-quoted value may hold a double quote; a file named that way exists in the folder.
    QTest::newRow("quote in the path") << "HTML" << "<a href='q\"q.h'>" << "q\"q.h";
    QTest::newRow("unclosed string") << "HTML" << "<a href=\"a.h" << "";
    // A link that is only a fragment names no file.
    QTest::newRow("fragment only") << "HTML" << "<a href=\"#top\">" << "";
    // A link to a file that does not exist opens nothing.
    QTest::newRow("missing page") << "HTML" << "<a href=\"none.html\">" << "";
}

void TestEditViewTools::links()
{
    QFETCH(QString, type);
    QFETCH(QString, line);
    QFETCH(QString, opened);
    // The files the rows name are created empty inside a temporary folder, next to doc.txt.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    for (const char *name : {"a.h", "sub/b.h", "q\"q.h", "doc.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // Opening for writing creates the empty file; the QFile closes it when the loop iteration
        // ends.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The program's current folder holds none of them: the document's folder is where they are found.
    Fixture f(QStringLiteral("first\n") + line + QStringLiteral("\nlast\n"), type);
    // The document path puts doc.txt in the temporary folder, the place relative names resolve
    // from.
    f.doc->setFullPath(dir.filePath(QStringLiteral("doc.txt")));
    QSignalSpy openedSpy(f.view, &EditView::openFile);
    QSignalSpy message(f.view, &EditView::showMessage);
    // "first\n" is six units long, so 8 lies two units into the row's line.
    f.view->textCursor()->setPosition(8);
    f.view->tagJumpAtCursor();
    if (opened.isEmpty()) {
        QCOMPARE(openedSpy.count(), 0);
    } else {
        QCOMPARE(openedSpy.count(), 1);
        // Both paths are compared in canonical form, so the check holds however the emitted path
        // spells the folder and any "sub/" part.
        QCOMPARE(QFileInfo(openedSpy.first().first().toString()).canonicalFilePath(),
                 QFileInfo(dir.filePath(opened)).canonicalFilePath());
    }
}

void TestEditViewTools::outputViewsFollowNoLinks()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("a.h")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    Fixture f(QStringLiteral("#include \"a.h\"\n"));
    f.doc->setFullPath(dir.filePath(QStringLiteral("doc.cpp")));
    // The same include that opens a.h in the links test; with m_outputView set, the jump must open
    // nothing.
    f.view->m_outputView = true;
    QSignalSpy opened(f.view, &EditView::openFile);
    f.view->tagJumpAtCursor();
    QCOMPARE(opened.count(), 0);
}

void TestEditViewTools::outputLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    // The file jumped to (relative to the test folder) and its line; empty: no jump.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("target");
    const QString grep = QStringLiteral("\n\"%1/a.cpp\":\n    12:foo\n   7:bar\nlast\n");
    QTest::newRow("hit under its heading") << grep << 2 << "a.cpp" << 12;
    QTest::newRow("second hit") << grep << 3 << "a.cpp" << 7;
    // The heading names the file but no line, so the jump carries -1.
    QTest::newRow("heading itself") << grep << 1 << "a.cpp" << -1;
    // The "file(line)" form on one line needs no heading.
    QTest::newRow("file and line") << "\"%1/a.cpp\"(30): error\n" << 0 << "a.cpp" << 30;
    // A path that holds quotes is read whole, not cut at its first quote (which names another file).
    QTest::newRow("quotes in the path") << "\"%1/q\"q.cpp\":\n     5:x\n" << 1 << "q\"q.cpp" << 5;
    QTest::newRow("quotes and a line") << "\"%1/q\"q.cpp\"(9): x\n" << 0 << "q\"q.cpp" << 9;
    // A digit that is no ASCII digit names no line: the file opens where it was, never at line -1 or 0.
    QTest::newRow("superscript digit") << "\"%1/a.cpp\":\n12\u00b2: x\n" << 1 << "a.cpp" << -1;
    // When the named file does not exist no jump happens; the 0 in target is not checked.
    QTest::newRow("missing file") << "\"%1/none.cpp\":\n    12:foo\n" << 1 << "" << 0;
    // A hit line with no heading above it jumps nowhere.
    QTest::newRow("no heading") << "    12:foo\n" << 0 << "" << 0;
    QTest::newRow("unclosed heading") << "\"%1/a.cpp\n" << 0 << "" << 0;
}

void TestEditViewTools::outputLines()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, file);
    QFETCH(int, target);
    QTemporaryDir dir;
    // "q" exists too, so a path cut at its first quote would name a real file and a wrong jump
    // would be seen.
    for (const char *name : {"a.cpp", "q", "q\"q.cpp"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Each row runs twice, once as an output view and once as a grep view, and both must jump the
    // same way.
    for (bool grepView : {false, true}) {
        Fixture f(text.arg(dir.path()), QStringLiteral("TXT"));
        (grepView ? f.view->m_grepView : f.view->m_outputView) = true;
        QSignalSpy jumps(f.view, &EditView::tagJump);
        QSignalSpy opened(f.view, &EditView::openFile);
        f.view->textCursor()->setPosition(f.view->lineStartPosition(line));
        f.view->tagJumpAtCursor();
        // Jumps from these views go out through tagJump with a path and a line, never through
        // openFile.
        QCOMPARE(opened.count(), 0);
        if (file.isEmpty()) {
            QCOMPARE(jumps.count(), 0);
            continue;
        }
        QCOMPARE(jumps.count(), 1);
        // The path is the heading's, with the folder filled in, compared as a plain string.
        QCOMPARE(jumps.first().at(0).toString(), dir.filePath(file));
        QCOMPARE(jumps.first().at(1).toInt(), target);
    }
}

void TestEditViewTools::tagLine()
{
    // After the quote comes a field before the first tab, then name, file and search pattern
    // separated by tabs.
    Fixture f(QStringLiteral("tag: \"x\tname\tsrc/a.cpp\t/^int name;$/\n"), QStringLiteral("TXT"));
    f.view->m_outputView = true;
    QSignalSpy tags(f.view, &EditView::tagsJump);
    f.view->tagJumpAtCursor();
    // Only the three fields after the first reach tagsJump, in the order name, file, pattern.
    QCOMPARE(tags.count(), 1);
    QCOMPARE(tags.first(), (QList<QVariant>{QStringLiteral("name"), QStringLiteral("src/a.cpp"),
                                             QStringLiteral("/^int name;$/")}));
}

void TestEditViewTools::selectTextObject_data()
{
    QTest::addColumn<QString>("text");
    // Columns: text, cursor, the delimiter typed, whether only the inside is taken, and the
    // expected selection.
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("inner");
    QTest::addColumn<QString>("selected");
    QTest::newRow("inner paren") << "f(a, b);" << 3 << "(" << true << "a, b";
    QTest::newRow("paren with its pair") << "f(a, b);" << 3 << "(" << false << "(a, b)";
    // With the cursor on the opening parenthesis itself, the inside is still found.
    QTest::newRow("on the opening") << "f(a, b);" << 1 << "(" << true << "a, b";
    QTest::newRow("brackets") << "x[i + 1]" << 4 << "[" << true << "i + 1";
    QTest::newRow("braces") << "{ y }" << 2 << "{" << false << "{ y }";
    QTest::newRow("angles") << "vector<int> v" << 8 << "<" << true << "int";
    // Cursor 7 is the blank after the comma; the nearest '(' before it is at 3 and the nearest ')'
    // after it at 9, so the inside is "x), y": pairs are not matched by depth.
    QTest::newRow("nesting not counted") << "f(g(x), y)" << 7 << "(" << true << "x), y";
    QTest::newRow("quote") << "s = \"abc\";" << 6 << "\"" << true << "abc";
    // On the opening quote itself nothing is selected, unlike the parenthesis case.
    QTest::newRow("on a quote") << "s = \"abc\";" << 4 << "\"" << true << "";
    QTest::newRow("quote with its pair") << "s = 'abc';" << 6 << "'" << false << "'abc'";
    // The closing parenthesis is on the next line and the search does not cross the break, so
    // nothing is selected.
    QTest::newRow("no close on the line") << "f(a,\nb)" << 3 << "(" << true << "";
    QTest::newRow("no open before") << "a) b" << 0 << "(" << true << "";
}

void TestEditViewTools::selectTextObject()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, open);
    QFETCH(bool, inner);
    QFETCH(QString, selected);
    Fixture f(text);
    f.view->textCursor()->setPosition(cursor);
    // Only the first character of the row's delimiter string is passed.
    f.view->selectTextObject(open.at(0), inner);
    QCOMPARE(f.view->selectedText(), selected);
    // Whatever is found, the cursor is left in plain selection mode.
    QCOMPARE(f.view->textCursor()->mode(), SelectionMode::Plain);
    // A found object is selected forward, with the cursor after the anchor.
    if (!selected.isEmpty())
        QVERIFY(f.view->cursorPosition() > f.view->textCursor()->anchor());
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestEditViewTools)
#include "test_EditViewTools.moc"
