// vi commands on a real view, typed as real key events: text and cursor before, keys, text and cursor after, the
// unnamed register and the mode. '|' marks the cursor; \e stands for Esc.
#include <QSignalSpy>
#include <QtTest>

#include "ViEngine.h"
#include "ViewTestUtil.h"

using namespace viewtest;

namespace {

// Takes the string by value and turns each two-character "\e" written in the rows into the Esc
// character, code 27.
QString unescape(QString s)
{
    return s.replace(QStringLiteral("\\e"), QString(QChar(27)));
}

// Each key as the keyboard sends it.
void typeKeys(QWidget *w, const QString &keys)
{
    // Control characters go out as their named keys so the view receives the key codes a keyboard
    // gives; every other character is clicked as its Latin-1 character.
    for (const QChar ch : keys) {
        switch (ch.unicode()) {
        case 27: QTest::keyClick(w, Qt::Key_Escape); break;
        // Both '\r' and '\n' in a row send Return.
        case '\r':
        case '\n': QTest::keyClick(w, Qt::Key_Return); break;
        case '\b': QTest::keyClick(w, Qt::Key_Backspace); break;
        case '\t': QTest::keyClick(w, Qt::Key_Tab); break;
        default: QTest::keyClick(w, ch.toLatin1()); break;
        }
    }
}

// A plain-text Fixture with the vi engine attached; the constructor strips the '|' marker and puts
// the cursor where it stood.
struct ViFixture : Fixture
{
    // text holds one '|' for the cursor.
    explicit ViFixture(const QString &text, NewLineCode code = LF)
        : Fixture(QString(text).remove(QLatin1Char('|')), QStringLiteral("TXT"))
    {
        // The newline code set here is the break the vi commands insert, as the line-wise register
        // tests check.
        doc->setNewLineCode(code);
        vi = host.attachVi(view);
        // Focus lets the key clicks reach the view.
        view->setFocus();
        // The marker's index in the raw text equals the cursor position in the stripped text,
        // since only characters before the marker count.
        view->textCursor()->setPosition(int(text.indexOf(QLatin1Char('|'))));
    }
    QString shown() const
    {
        QString t = view->allText();
        // Re-inserts '|' at the cursor so text and cursor compare as one string, in the rows' own
        // notation.
        return t.insert(view->cursorPosition(), QLatin1Char('|'));
    }
    void type(const QString &keys) { typeKeys(view, unescape(keys)); }
    ViEngine *vi = nullptr;
};

} // namespace

// As in the tools test, each _data slot feeds its namesake, but here every row is typed through
// real key events.
class TestEditViewVi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_data();
    void commands();
    void failedMotionsChangeNothing_data();
    void failedMotionsChangeNothing();
    void repeatOfCountedInsertIsNotSquared();
    void lineWiseRegisterEndsWithTheDocumentsBreak_data();
    void lineWiseRegisterEndsWithTheDocumentsBreak();
    void replaceWithEnterInsertsTheDocumentsBreak();
    void changeUndoesInOneStep();
    void registersAreSharedAndNamed();
    void yankMessages();
    void searchAndRepeat();
    void starSearchesTheWordAtTheCursor();
    void marks();
    void exLineCommands();
    void typedTextAfterEscIsNotRecorded();
};

void TestEditViewVi::commands_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("reg"); // "*": not checked
    QTest::addColumn<int>("mode");
    // The lambda defaults the register to "*", unchecked, and the mode to Command, so most rows
    // give only name, text, keys and result.
    auto row = [](const char *name, const char *before, const char *keys, const char *after, const char *reg = "*",
                  int mode = ViEngine::Command) {
        QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(keys) << QString::fromUtf8(after)
                            << QString::fromUtf8(reg) << mode;
    };
    // Motions.
    row("l", "|abc def", "l", "a|bc def");
    row("3l", "|abc def", "3l", "abc| def");
    // A count that would pass the line's end stops on its last character, never on the break.
    row("l stops at the last character", "a|bc\nd", "5l", "ab|c\nd");
    row("h", "a|bc", "h", "|abc");
    row("Backspace", "ab|c", "\b", "a|bc");
    row("Space", "|abc", " ", "a|bc");
    row("j", "|ab\ncd", "j", "ab\n|cd");
    row("2j", "|ab\ncd\nef", "2j", "ab\ncd\n|ef");
    row("k", "ab\n|cd", "k", "|ab\ncd");
    row("w", "|one two three", "w", "one |two three");
    row("2w", "|one two three", "2w", "one two |three");
    row("e", "|one two", "e", "on|e two");
    row("b", "one two |three", "b", "one |two three");
    row("W", "|a.b c.d", "W", "a.b |c.d");
    row("E", "|a.b c.d", "E", "a.|b c.d");
    row("B", "a.b c.|d", "B", "a.b |c.d");
    row("0", "  a|bc", "0", "|  abc");
    row("^", "|  abc", "^", "  |abc");
    row("$", "|  abc\nd", "$", "  ab|c\nd");
    // "4|" goes to the fourth column, which is index 3.
    row("|", "|abcdef", "4|", "abc|def");
    row("Enter", "|a\n  b", "\r", "a\n  |b");
    row("+", "|a\n  b", "+", "a\n  |b");
    row("-", "a\n  |b", "-", "|a\n  b");
    row("%", "|(a)", "%", "(a|)");
    // { and } stop at the empty line between paragraphs.
    row("{", "a\n\nb\n|c", "{", "a\n|\nb\nc");
    row("}", "|a\n\nb", "}", "a\n|\nb");
    row("gg", "a\nb\n|c", "gg", "|a\nb\nc");
    row("G", "|a\nb\nc", "G", "a\nb\nc|");
    row("2G", "|a\nb\nc", "2G", "a\n|b\nc");
    row("]]", "|x{\n}\n{", "]]", "x{\n}\n|{");
    row("[[", "{\na\n|b", "[[", "|{\na\nb");
    row("fc", "|abcabc", "fc", "ab|cabc");
    row("2fc", "|abcabc", "2fc", "abcab|c");
    row("tc", "|abcabc", "tc", "a|bcabc");
    row("Fa", "abcab|c", "Fa", "abc|abc");
    row("Ta", "abcab|c", "Ta", "abca|bc");
    // ; repeats the f forward to the c at 5, and , repeats it backward to the c at 2.
    row("fc;,", "|abcabc", "fc;,", "ab|cabc");
    // f does not search past the line's end: the cursor stays.
    row("f past the line", "|ab\nc", "fc", "|ab\nc");
    // Visual selections.
    row("vlld", "|abcd", "vlld", "|d", "abc");
    // A second v right after the first selects the word under the cursor, which d then deletes.
    row("vv selects the word", "a|bc def", "vvd", "| def", "abc");
    // V selects whole lines, so the register takes both with their breaks.
    row("Vjd", "|ab\ncd\nef", "Vjd", "|ef", "ab\ncd\n");
    row("vly", "a|bcd", "vly", "a|bcd", "bc");
    // Deletions into the register.
    row("x", "a|bc", "x", "a|c", "b");
    row("3x", "a|bcde", "3x", "a|e", "bcd");
    row("x at the last character", "ab|c\nd", "x", "a|b\nd", "c");
    // x on an empty line deletes nothing and leaves the register empty.
    row("x on an empty line", "a\n|\nb", "x", "a\n|\nb", "");
    row("X", "ab|c", "X", "a|c", "b");
    row("dw", "|one two", "dw", "|two", "one ");
    row("3dw", "|a b c d", "3dw", "|d", "a b c ");
    // The two counts multiply: 2 × 3 = 6 words go.
    row("2d3w", "|a b c d e f g", "2d3w", "|g", "a b c d e f ");
    // dw on a line's last word stops at the break; the line below stays.
    row("dw at the last word", "x |two\nnext", "dw", "x| \nnext", "two");
    row("dW at the last WORD", "a |b.c\n  d", "dW", "a| \n  d", "b.c");
    // On an empty line dw takes the line break itself, joining the next line up.
    row("dw on an empty line", "a\n|\n  b", "dw", "a\n|  b", "\n");
    row("dW on an empty line", "a\n|\n  b", "dW", "a\n|  b", "\n");
    // w stops at a line end; the line break there is not a word's to take.
    row("dw at a line end", "ab|\n  cd", "dw", "ab|\n  cd", "");
    row("dW at a line end", "ab|\n  cd", "dW", "ab|\n  cd", "");
    // The count carries dw past the break: the two words are "b" and "c", with the break and
    // indent between them.
    row("2dw from a line's last word", "a |b\n  c d\n  e", "2dw", "a |d\n  e", "b\n  c ");
    row("de", "|one two", "de", "| two", "one");
    row("d$", "|ab cd\ne", "d$", "|\ne", "ab cd");
    row("D", "ab |cd ef", "D", "ab| ", "cd ef");
    row("dd", "a\n|b\nc", "dd", "a\n|c", "b\n");
    row("3dd", "a\n|b\nc\nd\ne", "3dd", "a\n|e", "b\nc\nd\n");
    row("da(", "one (t|wo) x", "da(", "one | x", "(two)");
    row("di\"", "say \"h|i\" x", "di\"", "say \"|\" x", "hi");
    // Only delimiters name a text object: w cancels the operator and x is a command of its own.
    row("diw cancels", "one t|wo three", "diwx", "one t|o three", "w");
    row("daW cancels", "one t|wo three", "daWx", "one t|o three", "w");
    // After dG or dgg the register holds no trailing break.
    row("dG", "a\n|b\nc", "dG", "a\n|", "b\nc");
    row("dgg", "a\nb|c", "dgg", "|c", "a\nb");
    row("d'a", "|a\nb\nc", "jmakd'a", "|b\nc", "a\n");
    // Yank and put.
    row("yyp", "|a\nb", "yyp", "a\n|a\nb", "a\n");
    row("2yyjp", "|a\nb\nc", "2yyjp", "a\nb\n|a\nb\nc", "a\nb\n");
    row("xp", "|abc", "xp", "b|ac", "a");
    // x takes 'a'; 3p puts it three times after 'b' and leaves the cursor on the last copy.
    row("x3p", "|ab", "x3p", "baa|a", "a");
    row("ylp", "|abc", "ylp", "a|abc", "a");
    // yw and y$ leave the cursor where it was.
    row("yw", "|one two", "yw", "|one two", "one ");
    row("y$", "a|bc\nd", "y$", "a|bc\nd", "bc");
    row("P char-wise", "a|b", "ylP", "a|bb", "b");
    // Single edits.
    row("rx", "|abc", "rx", "|xbc");
    // A count beyond the line's end replaces nothing.
    row("5rx", "a|bc", "5rx", "a|bc");
    // 2rx replaces the two characters from the cursor and leaves the cursor on the last one
    // replaced.
    row("2rx", "a|bc", "2rx", "ax|x");
    row("r on an empty line", "a\n|\nb", "rx", "a\n|\nb");
    // Counts whose text would pass the cap are refused before anything is built.
    row("999999999rx", "a|bc", "999999999rx", "a|bc");
    // The cap holds for p as well: the register still holds "a" but nothing is put.
    row("yl999999999p", "|abc", "yl999999999p", "|abc", "a");
    row("~", "|ab", "~", "A|b");
    row("~~", "|ab", "~~", "AB|");
    row("J", "|a\n  b", "J", "a| b");
    row("3J", "|a\nb\nc\nd", "3J", "a| b c\nd");
    // >> puts a tab at the line start; 2>> does so on two lines.
    row(">>", "|a\nb", ">>", "|\ta\nb");
    row("2>>", "|a\nb", "2>>", "|\ta\n\tb");
    row("<<", "|\ta", "<<", "|a");
    // ## adds one to the number at the cursor, #- subtracts one, #! turns true into false.
    row("##", "|9", "##", "|10");
    row("#-", "|0", "#-", "|-1");
    row("#!", "|true", "#!", "false|");
    // Insert and change.
    row("o", "|a\nb", "ox\\e", "a\n|x\nb");
    row("O", "a\n|b", "Ox\\e", "a\n|x\nb");
    row("i", "a|b", "ix\\e", "a|xb");
    row("a", "a|b", "ax\\e", "ab|x");
    row("a on an empty line", "a\n|\nb", "ax\\e", "a\n|x\nb");
    row("A", "|ab\nc", "Ax\\e", "ab|x\nc");
    row("I", "  a|b", "Ix\\e", "  |xab");
    // Without Esc the engine stays in insert mode.
    row("insert stays", "a|b", "ix", "ax|b", "*", ViEngine::Insert);
    row("Enter in insert mode", "a|b", "i\r\\e", "a\n|b");
    row("Backspace in insert mode", "a|b", "ixy\b\\e", "a|xb");
    // A count repeats the inserted text: three x's, with the cursor on the last.
    row("3ix", "|a", "3ix\\e", "xx|xa");
    row("cw", "|one two", "cwX\\e", "|X two", "one");
    row("cw on an empty line", "a\n|\n  b", "cwX\\e", "a\n|X\n  b");
    row("cW on an empty line", "a\n|\n  b", "cWX\\e", "a\n|X\n  b");
    row("cw at a line end", "a|\n  b", "cwX\\e", "a|X\n  b");
    row("cW at the last WORD", "a |b.c\n  d", "cWX\\e", "a |X\n  d", "b.c");
    row("cW on blanks", "a|  b", "cWX\\e", "a|Xb", "  ");
    row("cc", "a\n|b\nc", "ccX\\e", "a\n|X\nc", "b\n");
    row("S", "a\n|b b\nc", "SX\\e", "a\n|X\nc", "b b\n");
    row("C", "a|bc\nd", "CX\\e", "a|X\nd", "bc");
    row("s", "a|bc", "sX\\e", "a|Xc", "b");
    // i then w cancels the c, so X runs as a command and deletes the 't' before the cursor into
    // the register.
    row("ciw cancels", "one t|wo three", "ciwX\\e", "one |wo three", "t");
    row("ci(", "f(a, |b) x", "ci(X\\e", "f(|X) x", "a, b");
    // c with a motion that selects nothing inserts at the cursor; the keys typed after it are text.
    row("c0 at column 0", "|abc def", "c0dd\\e", "d|dabc def", "");
    row("ch at column 0", "|abc", "chdd\\e", "d|dabc", "");
    row("c^ on the first non-blank", "  |abc", "c^dd\\e", "  d|dabc", "");
    row("c$ on an empty line", "a\n|\nb", "c$new\\e", "a\nne|w\nb", "");
    row("cl on an empty line", "a\n|\nb", "clnew\\e", "a\nne|w\nb", "");
    row("2cl on an empty line", "a\n|\nb", "2clnew\\e", "a\nne|w\nb", "");
    // . repeats the change on the next empty line.
    row("c$ on an empty line, repeated", "a\n|\n\nb", "c$new\\ej.", "a\nnew\nne|w\nb", "");
    row("ci( inside empty parentheses", "f(|) x", "ci(ab\\e", "f(a|b) x", "");
    // A count that runs out of words ends at the end of the last word's line.
    row("y2wP at the last word", "|abc\n", "y2wP", "ab|cabc\n", "abc");
    row("d2w at the last word", "|abc\n", "d2w", "|\n", "abc");
    row("c2w at the last word", "|abc\n", "c2wX\\e", "|X\n", "abc");
    row("c2w repeated at the last word", "|ab cd ef\ngh\n", "c2wX\\ej0.", "X ef\n|X\n", "gh");
    row("R", "|abc", "Rxy\\e", "x|yc");
    row("R past the end", "a|b\nc", "Rxyz\\e", "axy|z\nc");
    // Rax replaces a and b; ll moves to d, and . replaces d and e with "ax", giving "axcaxf".
    row("R over the same character, repeated", "|abcdef", "Rax\\ell.", "axcax|f");
    // A visual selection ends before insert or replace mode starts: the typed text replaces nothing.
    row("VjA", "|l1\nl2\nl3", "VjAx\\e", "l1\nl2|x\nl3");
    row("vlA", "|abc\nd", "vlAxyz\\e", "abcxy|z\nd");
    row("Vjo", "|a\nb\nc", "VjoX\\e", "a\nb\n|X\nc");
    row("VO", "a\n|b", "VOX\\e", "a\n|X\nb");
    row("VI", "|  ab\nc", "VjkIX\\e", "  |Xab\nc");
    row("Vi", "a|bc\ndef", "VjiX\\e", "abc\nd|Xef");
    row("Va", "a|bc", "VaX\\e", "ab|Xc");
    row("vlR", "|abcd", "vlRxy\\e", "ax|yd");
    row("vllrx", "|abcdef", "vllrx", "ab|xdef");
    row("Vjrx", "|ab\ncd", "Vjrx", "ab\n|xd");
    // . on a line-wise selection appends to the selected line the same way A! did.
    row("V.", "|one\ntwo", "A!\\ejV.", "one!\ntwo|!");
    // Undo and redo.
    row("u", "a|bc", "xu", "a|bc");
    // U redoes what u undid, bringing the deletion back.
    row("U", "a|bc", "xuU", "a|c");
    row("u of a change", "|one two", "cwX\\eu", "|one two");
    row("u of a change on an empty line", "a\n|\n  b", "cwX\\eu", "a\n|\n  b");
    // Repeat.
    row("dw.", "|a b c d e", "dw.", "|c d e");
    row("2dw.", "|a b c d e f", "2dw.", "|e f");
    row("x..", "|abcdef", "x..", "|def");
    // A count given to . replaces the first one: 3x takes abc, then 2. takes d and e.
    row("3x2.", "|abcdefg", "3x2.", "|fg");
    row("dd.", "|a\nb\nc", "dd.", "|c");
    row("cw.", "|one two three", "cwX\\ew.", "X |X three");
    row("dw. on empty lines", "a\n|\n\n  b", "dw.", "a\n|  b");
    row("cw. on empty lines", "a\n|\n\n  b", "cwX\\ej.", "a\nX\n|X\n  b");
    // After ci( changes the first pair, fc moves into the second and . changes its inside too.
    row("ci(.", "|(ab) (cd)", "ci(X\\efc.", "(X) (|X)");
    // Esc drops a selection and a pending command.
    row("Esc", "|abc", "vl\\ex", "a|c", "b");
    // Esc cancels the pending d, so x deletes only 'a'.
    row("Esc after an operator", "|abc", "d\\ex", "|bc", "a");
}

void TestEditViewVi::commands()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(QString, reg);
    QFETCH(int, mode);
    // Types the row's keys into a fresh view, then compares text with cursor, the unnamed register
    // when the row gives one, and the engine's mode.
    ViFixture f(before);
    f.type(keys);
    QCOMPARE(f.shown(), after);
    if (reg != QLatin1String("*"))
        QCOMPARE(f.vi->m_unnamedReg.text, reg);
    QCOMPARE(int(f.vi->m_mode), mode);
}

// A motion that fails drops the operator, and so does one that selects nothing under d or y: nothing is deleted,
// nothing is yanked, insert mode does not start.
void TestEditViewVi::failedMotionsChangeNothing_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    // d0 at column 0 selects nothing, so d is dropped rather than deleting an empty range.
    QTest::newRow("d0 at column 0") << "|abc" << "d0";
    QTest::newRow("dfz without z") << "|abc" << "dfz";
    QTest::newRow("ci( outside parentheses") << "|abc" << "ci(";
    QTest::newRow("ci\" outside quotes") << "a|bc" << "ci\"";
    // dj on the last line has no line to move to.
    QTest::newRow("dj on the last line") << "a\n|bc" << "dj";
    QTest::newRow("d`q without mark q") << "a|bc" << "d`q";
    QTest::newRow("yb at the start") << "|abc" << "yb";
    QTest::newRow("cfz without z") << "|abc" << "cfz";
    QTest::newRow("c`q without mark q") << "a|bc" << "c`q";
    QTest::newRow("ck on the first line") << "a|bc\nd" << "ck";
    QTest::newRow("cb at the start") << "|abc" << "cb";
    QTest::newRow("c% without a partner") << "|abc" << "c%";
    // dh and yh at column 0 select nothing under d and y.
    QTest::newRow("dh at column 0") << "|abc" << "dh";
    QTest::newRow("yh at column 0") << "|abc" << "yh";
}

void TestEditViewVi::failedMotionsChangeNothing()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    ViFixture f(before);
    // Seeds the unnamed register with "kept" so any yank or delete the keys made would show as a
    // change to it.
    f.vi->setRegister(QStringLiteral("kept"), false);
    f.type(keys);
    QCOMPARE(f.shown(), before);
    QCOMPARE(int(f.vi->m_mode), int(ViEngine::Command));
    QCOMPARE(f.vi->m_unnamedReg.text, QStringLiteral("kept"));
    // The buffer must be unmodified with no undo block left open, as a started change would leave
    // one.
    QVERIFY(!f.doc->buffer()->isModified());
    QVERIFY(!f.doc->buffer()->isUndoBlockOpen());
    // And the keys after it are commands again.
    f.type(QStringLiteral("x"));
    // x then modifies the buffer, proving the engine left the operator state.
    QVERIFY(f.doc->buffer()->isModified());
}

void TestEditViewVi::repeatOfCountedInsertIsNotSquared()
{
    ViFixture f(QStringLiteral("|"));
    // 3A appends "hi" three times; . must add three more, not 3 × 3 = 9, and 2. exactly two, eight
    // in all.
    f.type(QStringLiteral("3Ahi\\e"));
    QCOMPARE(f.shown(), QStringLiteral("hihih|i"));
    f.type(QStringLiteral("."));
    QCOMPARE(f.shown(), QStringLiteral("hihihihihih|i"));
    f.type(QStringLiteral("2."));
    QCOMPARE(f.shown(), QStringLiteral("hihihihihihihih|i"));
}

void TestEditViewVi::lineWiseRegisterEndsWithTheDocumentsBreak_data()
{
    // Columns: newline code, text, keys, result and register; every register must end with the
    // document's own break, even when the yanked line had none.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("reg");
    QTest::newRow("yyp on the last line") << int(LF) << "a\n|b" << "yyp" << "a\nb\n|b" << "b\n";
    QTest::newRow("yyP on the last line") << int(LF) << "a\n|b" << "yyP" << "a\n|b\nb" << "b\n";
    QTest::newRow("yy2p on the last line") << int(LF) << "a\n|b" << "yy2p" << "a\nb\n|b\nb" << "b\n";
    // dd on the last line, then k and p: the deleted line comes back with a break after it.
    QTest::newRow("ddp of the last line") << int(LF) << "a\n|b" << "ddkp" << "a\n|b\n" << "b\n";
    QTest::newRow("yyp CR LF") << int(CRLF) << "a\r\n|b" << "yyp" << "a\r\nb\r\n|b" << "b\r\n";
    QTest::newRow("yyp CR") << int(CR) << "|b" << "yyp" << "b\r|b" << "b\r";
    // 3yy from line two takes only the two lines left, each ending with a break.
    QTest::newRow("3yy on the last two lines") << int(LF) << "a\n|b\nc" << "3yyGp" << "a\nb\nc\n|b\nc" << "b\nc\n";
    QTest::newRow("p on the empty last line") << int(LF) << "a\n|" << "kyyjp" << "a\n|a\n" << "a\n";
}

void TestEditViewVi::lineWiseRegisterEndsWithTheDocumentsBreak()
{
    QFETCH(int, code);
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(QString, reg);
    ViFixture f(before, NewLineCode(code));
    f.type(keys);
    QCOMPARE(f.shown(), after);
    QCOMPARE(f.vi->m_unnamedReg.text, reg);
    // The register must also be marked line-wise.
    QVERIFY(f.vi->m_unnamedReg.linewise);
}

void TestEditViewVi::replaceWithEnterInsertsTheDocumentsBreak()
{
    // Each pair is a newline code and the break it stands for; r followed by Enter must replace
    // 'b' with that break, and one u must undo it.
    for (const auto &[code, nl] : {std::pair{LF, "\n"}, std::pair{CRLF, "\r\n"}, std::pair{CR, "\r"}}) {
        ViFixture f(QStringLiteral("a|bc"), code);
        f.type(QStringLiteral("r\r"));
        QCOMPARE(f.shown(), QStringLiteral("a") + QLatin1String(nl) + QStringLiteral("|c"));
        f.type(QStringLiteral("u"));
        QCOMPARE(f.view->allText(), QStringLiteral("abc"));
    }
}

// cw, s and c with a text object delete and insert in one undo step; an undo while inserting keeps what came
// before the change.
void TestEditViewVi::changeUndoesInOneStep()
{
    ViFixture f(QStringLiteral("|one two"));
    // cw deletes and inserts under one block that Esc closes; u takes both back and U restores
    // NEW.
    f.type(QStringLiteral("cwNEW\\e"));
    QCOMPARE(f.view->allText(), QStringLiteral("NEW two"));
    QVERIFY(!f.doc->buffer()->isUndoBlockOpen());
    f.type(QStringLiteral("u"));
    QCOMPARE(f.view->allText(), QStringLiteral("one two"));
    f.type(QStringLiteral("U"));
    QCOMPARE(f.view->allText(), QStringLiteral("NEW two"));

    ViFixture g(QStringLiteral("|abc"));
    g.type(QStringLiteral("Ax\\e"));
    // s deletes x and starts inserting Q, leaving the change's undo block open while insert mode
    // lasts.
    g.type(QStringLiteral("sQ"));
    QVERIFY(g.doc->buffer()->isUndoBlockOpen());
    // Undo inside the change's block, as the menu does: only the change goes.
    g.view->undo();
    // The text returns to "abcx": the change goes, the append before it stays.
    QCOMPARE(g.view->allText(), QStringLiteral("abcx"));
    // R then Esc leaves insert mode, closing the block.
    g.type(QStringLiteral("R\\e"));
    QVERIFY(!g.doc->buffer()->isUndoBlockOpen());
    g.type(QStringLiteral("u"));
    g.type(QStringLiteral("U"));
    // Only the prefix is checked after u and U.
    QVERIFY(g.view->allText().startsWith(QStringLiteral("abc")));

    // A change whose motion selected nothing is the typed text alone: one undo takes it.
    for (const char *keys : {"c$new\\e", "2clnew\\e", "c0new\\e"}) {
        ViFixture h(QStringLiteral("a\n|\nb"));
        h.type(QString::fromLatin1(keys));
        QCOMPARE(h.view->allText(), QStringLiteral("a\nnew\nb"));
        QVERIFY(!h.doc->buffer()->isUndoBlockOpen());
        h.type(QStringLiteral("u"));
        QCOMPARE(h.shown(), QStringLiteral("a\n|\nb"));
        QVERIFY(!h.doc->buffer()->isModified());
    }
}

void TestEditViewVi::registersAreSharedAndNamed()
{
    ViFixture f(QStringLiteral("|one\ntwo\n"));
    // "a and "b name the registers for the two yanks; the unnamed register stays empty.
    f.type(QStringLiteral("\"ayyj\"byy"));
    QCOMPARE(f.vi->registerNamed(u'a').text, QStringLiteral("one\n"));
    QCOMPARE(f.vi->registerNamed(u'b').text, QStringLiteral("two\n"));
    QVERIFY(f.vi->m_unnamedReg.text.isEmpty());
    // "ap puts the copy of line one after the cursor's line, the second.
    f.type(QStringLiteral("\"ap"));
    QCOMPARE(f.view->allText(), QStringLiteral("one\ntwo\none\n"));
    // A register yanked in one view is put in another.
    EditView *other = f.addView(QStringLiteral("x\n"));
    other->textCursor()->setPosition(0);
    // Cuts the engine's connections to the first view and routes cmdFixed to the other view, so
    // keys fed to the shared engine act there.
    QObject::disconnect(f.vi, nullptr, f.view, nullptr);
    QObject::connect(f.vi, &ViEngine::cmdFixed, other, [other] { other->execViCommand(); });
    // "bP puts what the first view yanked into b above the other view's line.
    f.vi->processKeys(QStringLiteral("\"bP"), false);
    QCOMPARE(other->allText(), QStringLiteral("two\nx\n"));
}

void TestEditViewVi::yankMessages()
{
    ViFixture f(QStringLiteral("|ab\ncd\n"));
    QSignalSpy spy(f.view, &EditView::showMessage);
    f.type(QStringLiteral("yy"));
    // One line of "ab" plus its break is three characters.
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("1 lines, 3 characters are yanked."));
    // yy leaves the cursor where it was.
    QCOMPARE(f.view->cursorPosition(), 0);
    f.type(QStringLiteral("j3yy"));
    // The message names the count 3 although only "cd\n" remains from line two on.
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("3 lines, 3 characters are yanked."));
    f.type(QStringLiteral("yl"));
    // A char-wise yank reports characters only.
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("1 characters are yanked."));
}

void TestEditViewVi::searchAndRepeat()
{
    // The text holds "bc" at 1, 5 and 9.
    ViFixture f(QStringLiteral("|abc xbc abc"));
    // A search line as replayed keys type it: the search starts after the cursor.
    f.vi->processKeys(QStringLiteral("/b.\r"), false);
    QCOMPARE(f.shown(), QStringLiteral("a|bc xbc abc"));
    // The search string typed is stored on the host as the find text.
    QCOMPARE(f.host.findText, QStringLiteral("b."));
    // n and N repeat the find string forward and backward; with a count n times, round the end of the text.
    f.host.findText = QStringLiteral("bc");
    f.type(QStringLiteral("n"));
    QCOMPARE(f.shown(), QStringLiteral("abc x|bc abc"));
    f.type(QStringLiteral("N"));
    QCOMPARE(f.shown(), QStringLiteral("a|bc xbc abc"));
    f.type(QStringLiteral("2n"));
    QCOMPARE(f.shown(), QStringLiteral("abc xbc a|bc"));
    // With three hits, 1,000,000,000 steps from 9 are one step past a whole number of rounds,
    // since 10^9 leaves remainder 1 divided by 3, so the cursor wraps to 1.
    f.type(QStringLiteral("1000000000n"));
    QCOMPARE(f.shown(), QStringLiteral("a|bc xbc abc"));
    // '?' searches backward and turns n round.
    f.vi->processKeys(QStringLiteral("?a\r"), false);
    QCOMPARE(f.shown(), QStringLiteral("|abc xbc abc"));
    f.host.findText = QStringLiteral("a");
    f.type(QStringLiteral("n"));
    // With the direction turned backward, n from 0 wraps to the last "a", at 8.
    QCOMPARE(f.shown(), QStringLiteral("abc xbc |abc"));
    // d/ deletes up to the hit.
    f.vi->processKeys(QStringLiteral("ggd/x\r"), false);
    QCOMPARE(f.shown(), QStringLiteral("|xbc abc"));
    // The deleted "abc " goes to the unnamed register.
    QCOMPARE(f.vi->m_unnamedReg.text, QStringLiteral("abc "));
    // Nothing found: nothing deleted.
    f.vi->processKeys(QStringLiteral("d/zzz\r"), false);
    QCOMPARE(f.shown(), QStringLiteral("|xbc abc"));
    // The failed d/ leaves the register as the previous delete left it.
    QCOMPARE(f.vi->m_unnamedReg.text, QStringLiteral("abc "));
    // The tester's way in.
    f.vi->runTextCommand(QStringLiteral("a.c"), true);
    // The pattern "a.c" finds "abc" at 4 as the next hit from 0.
    QCOMPARE(f.shown(), QStringLiteral("xbc |abc"));
}

void TestEditViewVi::starSearchesTheWordAtTheCursor()
{
    ViFixture f(QStringLiteral("f|oo bar foo"));
    f.host.globalSettings()->setFlag(GlobalSettings::Flag::RegExp, false);
    // With the RegExp flag off, * takes "foo" under the cursor and selects its next occurrence, at
    // 8, and the engine's command-line character becomes '/'.
    f.type(QStringLiteral("*"));
    QCOMPARE(f.view->selectedText(), QStringLiteral("foo"));
    QCOMPARE(f.view->textCursor()->selectionBegin(), 8);
    QCOMPARE(f.vi->m_cmdLineChar, char16_t('/'));
}

void TestEditViewVi::marks()
{
    ViFixture f(QStringLiteral("  a|b\ncd\nef"));
    // mq marks position 3 on the first line and G moves away; `q returns to that exact position
    // and 'q to the line's first non-blank, at 2.
    f.type(QStringLiteral("mqG"));
    f.type(QStringLiteral("`q"));
    QCOMPARE(f.shown(), QStringLiteral("  a|b\ncd\nef"));
    f.type(QStringLiteral("G'q"));
    QCOMPARE(f.shown(), QStringLiteral("  |ab\ncd\nef"));
    // A mark that does not exist moves nothing.
    f.type(QStringLiteral("j'z"));
    // j left the cursor at column 2 of "cd", and 'z leaves it there.
    QCOMPARE(f.shown(), QStringLiteral("  ab\ncd|\nef"));
    // Marks follow the text.
    f.type(QStringLiteral("ggOnew\\e`q"));
    // O inserts "new\n", four units, above the mark, and `q lands on b again.
    QCOMPARE(f.shown(), QStringLiteral("new\n  a|b\ncd\nef"));
}

void TestEditViewVi::exLineCommands()
{
    ViFixture f(QStringLiteral("|one\ntwo\nthree\nfour\n"));
    // Fills m_exRange with the given first, second and dest plus fixed middle values, sets m_cmd
    // and runs it through the view.
    auto run = [&](int cmd, int first, int second, int dest = 0) {
        f.vi->m_exRange = ExRange{first, second, 2, 1, 4, dest};
        f.vi->m_cmd = cmd;
        f.view->execViCommand();
    };
    // Lines count from 1: lines one and two are copied after line four.
    run(ViCmd::ExCopy, 1, 2, 4);
    QCOMPARE(f.view->allText(), QStringLiteral("one\ntwo\nthree\nfour\none\ntwo\n"));
    // Lines five and six, the copies, are deleted.
    run(ViCmd::ExDelete, 5, 6);
    QCOMPARE(f.view->allText(), QStringLiteral("one\ntwo\nthree\nfour\n"));
    // Line one moves after line three.
    run(ViCmd::ExMove, 1, 1, 3);
    QCOMPARE(f.view->allText(), QStringLiteral("two\nthree\none\nfour\n"));
    // One undo reverts the whole move.
    f.view->undo();
    QCOMPARE(f.view->allText(), QStringLiteral("one\ntwo\nthree\nfour\n"));
    // To the line just above the range: nothing.
    run(ViCmd::ExMove, 2, 3, 1);
    QCOMPARE(f.view->allText(), QStringLiteral("one\ntwo\nthree\nfour\n"));
    // The shifts select nothing: the cursor rests on the first non-blank of the last line shifted.
    run(ViCmd::ExIndent, 2, 3);
    QCOMPARE(f.shown(), QStringLiteral("one\n\ttwo\n\t|three\nfour\n"));
    QVERIFY(!f.view->hasSelection());
    // Over lines one to four only the two tabs can go.
    run(ViCmd::ExUnindent, 1, 4);
    QCOMPARE(f.shown(), QStringLiteral("one\ntwo\nthree\n|four\n"));
    QVERIFY(!f.view->hasSelection());
}

void TestEditViewVi::typedTextAfterEscIsNotRecorded()
{
    ViFixture f(QStringLiteral("|"));
    f.type(QStringLiteral("ihello\\e"));
    // Esc ends the insert and insertedText keeps what it typed.
    QCOMPARE(f.vi->insertedText(), QStringLiteral("hello"));
    // A cursor key ends the recording: what is typed after it is not repeated.
    f.type(QStringLiteral("a"));
    // The Left key inside the insert ends the recording.
    QTest::keyClick(f.view, Qt::Key_Left);
    QTest::keyClicks(f.view, QStringLiteral("XY"));
    QTest::keyClick(f.view, Qt::Key_Escape);
    // insertedText must be empty, not "XY".
    QCOMPARE(f.vi->insertedText(), QString());
}

// QTEST_MAIN supplies main(); the .moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_MAIN(TestEditViewVi)
#include "test_EditViewVi.moc"
