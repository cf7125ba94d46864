/*
 * Tests TextCursor against a small engine stack built fresh for each test: a Document whose Buffer
 * holds the text, a FixedWidthHost that gives every cell the same width, a ViewLineMgr that maps
 * positions to view lines with optional wrapping and folds, and the cursor bound to all three.
 * Each test places the cursor with setPosition and performs one motion, selection or edit. It then
 * reads back positions, view lines, box edges, host counters or the buffer text. Edits are checked
 * against the expected string and also through compare, whose empty result means the buffer agrees
 * with the given text. Each _data slot feeds rows to the slot of the same name through QFETCH.
 */
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "Document.h"
#include "FixedWidthHost.h"
#include "SpliceList.h"
#include "TextCursor.h"
#include "TextReference.h"
#include "ViewLineMgr.h"

using namespace TextReference;

namespace {

constexpr int W = 16; // cell width of the fake view; TAB stops every 4 cells

// One editor view's engine side: a document, the fake geometry, the map and the cursor.
struct View
{
    // The stack is built empty and the text is loaded afterwards with basicInsertText, so the map
    // and cursor already exist when the text arrives. The optional wrap width turns on line
    // breaking. A pair finder backed by matchBracket is installed so that MatchingPair motions
    // work in every test.
    explicit View(const QString &text, int wrapColumns = 0)
        : host(doc.buffer(), W, 4)
        , map(doc.buffer(), &host)
        , cursor(&host, &doc, &map)
    {
        doc.buffer()->basicInsertText(0, text);
        // A width of 0 or less leaves wrapping off, so each logical line is one view line unless
        // it is folded.
        if (wrapColumns > 0) {
            host.setWrapColumns(wrapColumns);
            map.setLineBreak(true);
        }
        // The lambda captures this, so it reads this View's buffer. It always clears the directive
        // flag, so a kept-anchor match widens only to the bracket itself and not to a line end,
        // unlike the directive stub in matchingDirectiveWidensToItsLineEnd.
        cursor.setPairFinder([this](int pos, bool &directive) {
            directive = false;
            return matchBracket(pos);
        });
    }

    // Builds a QString of the whole buffer, from 0 to its size, on every call.
    QString text() const { return getText(*doc.buffer(), 0, doc.buffer()->size()); }
    Buffer *buffer() const { return doc.buffer(); }

    // Finds the parenthesis matching the one at pos by walking toward its partner and counting
    // depth. Any other character, a pos at or past the end, or an unbalanced bracket returns pos
    // unchanged. In "a(bc)d", pos 1 walks forward: depth is 1 at 1, stays 1 over b and c, and
    // drops to 0 at 4, so 4 is returned; from 4 the walk goes back and returns 1.
    int matchBracket(int pos) const
    {
        const QString t = text();
        if (pos >= t.size())
            return pos;
        const QChar c = t[pos];
        // +1 scans forward from an opening bracket and -1 scans backward from a closing one; 0
        // means the character is not a parenthesis.
        const int dir = c == u'(' ? 1 : c == u')' ? -1 : 0;
        if (dir == 0)
            return pos;
        int depth = 0;
        for (int p = pos; p >= 0 && p < t.size(); p += dir) {
            // The starting bracket is counted first, and nested pairs cancel out, so depth reaches
            // 0 first at the partner.
            depth += t[p] == u'(' ? 1 : t[p] == u')' ? -1 : 0;
            if (depth == 0)
                return p;
        }
        return pos;
    }

    // Members are constructed in declaration order, not in initializer-list order, so doc must
    // stay first: host and map take doc.buffer(), and cursor takes pointers to doc, host and map.
    Document doc;
    // Gives cell geometry with W-wide cells and TAB stops every 4 cells. It also holds the
    // counters the edit tests read back: updates, otherViewUpdates, modifiedChanges and
    // pairClears.
    FixedWidthHost host;
    // Holds the view-line layout of the buffer: wrapping through setLineBreak, folds through
    // collapse, and lookups such as positionToViewLine and viewLineStartPosition.
    ViewLineMgr map;
    TextCursor cursor;
};

// Sets a box from the anchor position to the position.
void makeBox(View &v, int anchor, int pos)
{
    // The move without a kept anchor puts both anchor and position at anchor. Box mode is switched
    // on before the kept-anchor move, so the box spans from the anchor's cell to the cell at pos,
    // both included; in the rectangle row, 1 and 12 select columns 1 and 2.
    v.cursor.setPosition(anchor);
    v.cursor.setBoxSelectionMode(true);
    v.cursor.setPosition(pos, true);
}

} // namespace

// Qt Test runs each private slot as a test, after filling its rows from the matching _data slot.
class TestTextCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a text, an optional wrap width and fold range, a start position, a motion
    // code passed as an int to movePosition, whether the anchor is kept, a repeat count and the
    // within-line flag. It then gives the expected position and view line.
    void motions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wrap");
        QTest::addColumn<int>("foldFirst");
        QTest::addColumn<int>("foldLast");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("within");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("viewLine"); // -1: not checked

        // a0 b1 CR2 LF3 | c4 d5 LF6 | LF7 | e8 f9 CR10 | g11 h12 | end 13
        const QString t = QStringLiteral("ab\r\ncd\n\nef\rgh");
        // The lambda fixes the column order and supplies defaults, so most rows name only start,
        // motion, expected position and view line. The defaults are: no kept anchor, a count of 1,
        // within off, no wrap and no fold.
        auto row = [&](const char *name, const QString &text, int start, int op, int pos, int vl = -1, bool keep = false,
                       int count = 1, bool within = false, int wrap = 0, int ff = -1, int fl = -1) {
            QTest::newRow(name) << text << wrap << ff << fl << start << op << keep << count << within << pos << vl;
        };
        row("left at 0 stays", t, 0, 0, 0, 0);
        // In t the CR at 2 and the LF at 3 form one break, so a single Left from 4 lands on 2 and
        // never on 3.
        row("left over CR LF in one step", t, 4, 0, 2, 0);
        row("left into a lone-CR line", t, 13, 0, 10, 3, false, 3);
        // Five steps are asked for, but with within set Left stops at 11, where the line after the
        // lone CR begins.
        row("left within the line stops at its start", t, 12, 0, 11, 4, false, 5, true);
        row("left far", t, 13, 0, 0, 0, false, 100);
        row("right at the end stays", t, 13, 1, 13, 4);
        row("right over CR LF in one step", t, 2, 1, 4, 1);
        row("right three units", t, 0, 1, 4, 1, false, 3);
        row("right over a lone CR", t, 10, 1, 11, 4);
        row("right within: on the last character", QStringLiteral("abc\nd"), 0, 1, 2, 0, false, 5, true);
        row("right within, keeping the anchor: after it", QStringLiteral("abc\nd"), 0, 1, 3, 0, true, 5, true);
        row("right within on an empty line", t, 7, 1, 7, 2, false, 1, true);
        row("right within at the end of the text", t, 11, 1, 12, 4, false, 5, true);
        // With a wrap of 4, "abcd" and "efgh" are separate view lines, so moving from 3 to 4
        // changes the view line to 1.
        row("right across a wrap", QStringLiteral("abcdefgh"), 3, 1, 4, 1, false, 1, false, 4);
        row("up on the first line", t, 1, 2, 1, 0);
        row("down on the last line", t, 12, 3, 12, 4);
        // Start 5 is column 5 of "abcdef". The next line "ab" runs from 7 to 9, so Down clamps to
        // its end at 9. The next row shows the column is remembered: two steps reach 10 + 5 = 15.
        row("down onto a shorter line", QStringLiteral("abcdef\nab\nabcdef"), 5, 3, 9, 1);
        row("down twice returns to the column", QStringLiteral("abcdef\nab\nabcdef"), 5, 3, 15, 2, false, 2);
        row("down from an empty line", t, 7, 3, 8, 3);
        row("down into wrapped lines", QStringLiteral("abcdefghij\nxy"), 1, 3, 9, 2, false, 2, false, 4);
        row("down past a wrapped line", QStringLiteral("abcdefghij\nxy"), 1, 3, 12, 3, false, 3, false, 4);
        row("up through wrapped lines", QStringLiteral("abcdefghij\nxy"), 12, 2, 1, 0, false, 3, false, 4);
        row("down over a fold", QStringLiteral("l0\nl1\nl2\nl3\nl4"), 1, 3, 13, 2, false, 2, false, 0, 1, 3);
        row("up over a fold", QStringLiteral("l0\nl1\nl2\nl3\nl4"), 13, 2, 4, 1, false, 1, false, 0, 1, 3);
        row("b at 0", QStringLiteral("foo bar"), 0, 4, 0, 0);
        row("b from the end", QStringLiteral("foo bar"), 7, 4, 4, 0);
        row("b twice", QStringLiteral("foo bar"), 7, 4, 0, 0, false, 2);
        // The kanji and the iteration mark at 3 to 5 are crossed in a single step, so b from 6
        // reaches 3.
        row("b over kanji and an iteration mark", QStringLiteral("ab \u6F22\u5B57\u30FD"), 6, 4, 3, 0);
        row("b at a line start stops on the break", QStringLiteral("foo\r\nbar"), 5, 4, 3, 0);
        row("word start inside a word", QStringLiteral("foo bar"), 5, 5, 4, 0);
        row("word start on a word start stays", QStringLiteral("foo bar"), 4, 5, 4, 0);
        row("word start at 0", QStringLiteral("foo bar"), 0, 5, 0, 0);
        row("run end", QStringLiteral("foo bar"), 0, 6, 3, 0);
        // With within set, the run-end motion acts as vi e: it stops on the word's last character
        // at 2 instead of just after it at 3.
        row("vi e", QStringLiteral("foo bar"), 0, 6, 2, 0, false, 1, true);
        row("vi e on a run end goes one further", QStringLiteral("foo bar"), 2, 6, 6, 0, false, 1, true);
        row("vi e over trailing blanks stops at the end", QStringLiteral("abc   "), 2, 6, 6, 0, false, 1, true);
        row("run end at the end does nothing", QStringLiteral("abc"), 3, 6, 3, 0);
        row("run end of CR LF passes both", t, 2, 6, 4, 1);
        row("w", QStringLiteral("foo bar baz"), 0, 7, 4, 0);
        row("2w", QStringLiteral("foo bar baz"), 0, 7, 8, 0, false, 2);
        row("w stops at the line break", QStringLiteral("foo\nbar baz"), 0, 7, 3, 0);
        row("2w passes the line break", QStringLiteral("foo\nbar baz"), 0, 7, 8, 1, false, 2);
        row("w at the end", QStringLiteral("foo"), 3, 7, 3, 0);
        row("cw", QStringLiteral("foo bar"), 0, 8, 3, 0);
        row("sub-word", QStringLiteral("fooBarBaz"), 0, 9, 3, 0);
        row("two sub-words", QStringLiteral("fooBarBaz"), 0, 9, 6, 0, false, 2);
        // The whole "HTMLParser" is passed in one step, ending at 10, with no stop at a case
        // change inside it.
        row("sub-word over a capital run", QStringLiteral("HTMLParser x"), 0, 9, 10, 0);
        row("sub-word from an underscore", QStringLiteral("_x1 y"), 0, 9, 3, 0);
        row("sub-word on a blank stays", QStringLiteral("a b"), 1, 9, 1, 0);
        row("B", QStringLiteral("foo.x bar"), 7, 10, 6, 0);
        row("B inside the first WORD", QStringLiteral("a.b c"), 2, 10, 0, 0);
        row("B over blanks and breaks", QStringLiteral("a.b \r\n c"), 7, 10, 0, 0);
        row("E after the WORD", QStringLiteral("foo.x bar"), 0, 11, 5, 0);
        row("vi E on its last unit", QStringLiteral("foo.x bar"), 0, 11, 4, 0, false, 1, true);
        row("vi E again", QStringLiteral("foo.x bar"), 4, 11, 8, 0, false, 1, true);
        row("E over trailing blanks", QStringLiteral("abc  "), 3, 11, 5, 0);
        row("W", QStringLiteral("foo.x  bar"), 0, 12, 7, 0);
        row("W over a line break", QStringLiteral("foo\r\n bar"), 0, 12, 6, 1);
        row("cW", QStringLiteral("foo.x  bar"), 0, 13, 5, 0);
        row("cW on blanks goes to the next WORD", QStringLiteral("ab  cd"), 2, 13, 4, 0);
        // Word motions of a vi operator (anchor kept, within the line): the span ends at the line break after the
        // last word; an empty line is a word of its own.
        const QString gap = QStringLiteral("ab\n\n  cd ef");
        // In gap, "ab" and its break take 0 to 2, an empty line breaks at 3, and "  cd ef" starts
        // at 4. Without a kept anchor, w from the empty line passes its break and the indentation
        // and reaches "cd" at 6.
        row("vi w from an empty line goes on", gap, 3, 7, 6, 2, false, 1, true);
        row("vi W from an empty line goes on", gap, 3, 12, 6, 2, false, 1, true);
        // With the anchor kept, the same motion is an operator span. It ends at 4, just past the
        // empty line's break, so a delete takes that line only.
        row("dw on an empty line takes its break", gap, 3, 7, 4, 2, true, 1, true);
        // The empty line's break is the CR LF at 4 and 5, so the span ends at 6 and never between
        // the two units.
        row("dw on an empty CR LF line takes both units", QStringLiteral("ab\r\n\r\n  cd"), 4, 7, 6, 2, true, 1, true);
        row("dW on an empty line takes its break", gap, 3, 12, 4, 2, true, 1, true);
        // The change variants leave an empty line's break alone: the span stays empty at 3.
        row("cw on an empty line takes nothing", gap, 3, 8, 3, 1, true, 1, true);
        row("cW on an empty line takes nothing", gap, 3, 13, 3, 1, true, 1, true);
        // The empty line counts as the first word and "cd" as the second. The span ends at 9, the
        // start of "ef", as a plain w from "cd" would.
        row("2dw from an empty line runs into the next", gap, 3, 7, 9, 2, true, 2, true);
        row("dw at a line end takes nothing", QStringLiteral("ab\n  cd"), 2, 7, 2, 0, true, 1, true);
        row("dW at a line end takes nothing", QStringLiteral("ab\n  cd"), 2, 12, 2, 0, true, 1, true);
        row("dW at the last WORD stops at the break", QStringLiteral("ab cd.e\n  fg"), 3, 12, 7, 0, true, 1, true);
        row("dW over trailing blanks stops at the break", QStringLiteral("ab  \r\n  cd"), 2, 12, 4, 0, true, 1, true);
        row("cW over trailing blanks stops at the break", QStringLiteral("ab  \n  cd"), 2, 13, 4, 0, true, 1, true);
        // The positions are "ab cd" 0-4 with its break at 5, "  ef gh" 6-12 with its break at 13,
        // then "  ij". Three words from 3 are cd, ef and gh, and the span ends at the break at 13,
        // not at the next line's indentation.
        row("3dw ends at the break after the last word", QStringLiteral("ab cd\n  ef gh\n  ij"), 3, 7, 13, 1, true, 3,
            true);
        row("4dW ends at the break after the last WORD", QStringLiteral("a b.c\n  d e\n  f"), 0, 12, 11, 1, true, 4,
            true);
        // A count that runs out of words ends the span at the end of the line of the last word moved over: the line
        // break (the text's last one included) stays; an empty line moved over is taken unless it ends the text.
        const QString last = QStringLiteral("abc\n");
        // "abc\n" has one word, so a count of 2 runs out and the span stops at 3, keeping the
        // text's final break.
        row("2dw at the text's last word keeps the break", last, 0, 7, 3, 0, true, 2, true);
        row("2cw at the text's last word keeps the break", last, 0, 8, 3, 0, true, 2, true);
        row("2dW at the text's last WORD keeps the break", last, 0, 12, 3, 0, true, 2, true);
        row("2cW at the text's last WORD keeps the break", last, 0, 13, 3, 0, true, 2, true);
        row("2de at the text's last word keeps the break", last, 0, 6, 3, 0, true, 2, true);
        row("2dE at the text's last WORD keeps the break", last, 0, 11, 3, 0, true, 2, true);
        row("2de keeps a CR LF", QStringLiteral("abc\r\n"), 0, 6, 3, 0, true, 2, true);
        row("3dw from a line's last word keeps the empty lines after it", QStringLiteral("ab cd\n\n\n"), 3, 7, 5, 0,
            true, 3, true);
        row("2de takes the blanks before the break", QStringLiteral("ab cd  \n"), 3, 6, 7, 0, true, 2, true);
        row("2dE takes the blanks before the break", QStringLiteral("ab cd  \n"), 3, 11, 7, 0, true, 2, true);
        // With a count of 1 the word is not exhausted, so e stops at 5, the end of "cd". The two
        // blanks stay, unlike the count-2 rows above, which take them up to 7.
        row("de at the last word keeps the blanks after it", QStringLiteral("ab cd  \n"), 3, 6, 5, 0, true, 1, true);
        row("2dw from blanks takes them up to the break", QStringLiteral("ab\n  \n"), 3, 7, 5, 1, true, 2, true);
        row("dw on the last empty line takes nothing", QStringLiteral("ab\n\n"), 3, 7, 3, 1, true, 1, true);
        row("2dw on the last empty line takes nothing", QStringLiteral("ab\n\n"), 3, 7, 3, 1, true, 2, true);
        row("2dW on the last empty line takes nothing", QStringLiteral("ab\n\n"), 3, 12, 3, 1, true, 2, true);
        row("2dw on an empty line before the last takes that line", QStringLiteral("ab\n\n\n"), 3, 7, 4, 2, true, 2,
            true);
        row("2cw on an empty line before the last takes nothing", QStringLiteral("ab\n\n\n"), 3, 8, 3, 1, true, 2,
            true);
        row("2dw reaching a later word still crosses lines", QStringLiteral("ab cd\nef gh\n"), 3, 7, 9, 1, true, 2,
            true);
        row("2w without an operator still goes to the end", last, 0, 7, 4, 1, false, 2, true);
        // Ctrl+Right and Ctrl+Delete still pass the break and the indentation.
        row("word right from an empty line", gap, 3, 7, 6, 2, true);
        row("word right from a line end", QStringLiteral("ab\n  cd"), 2, 7, 5, 1, true);
        // In "  \tab", the blanks are 0 and 1, the TAB is at 2, a is at 3 and the end is at 5.
        // Home from 5 goes to the first non-blank at 3; a second Home from 3 goes to 0.
        row("home to the first non-blank", QStringLiteral("  \tab"), 5, 14, 3, 0);
        row("home toggles to the line start", QStringLiteral("  \tab"), 3, 14, 0, 0);
        // Wrapped at 4, position 6 is on the continuation "efgh". Home stops at 4, that view
        // line's start, and not at 0.
        row("home on a continuation line", QStringLiteral("abcdefgh"), 6, 14, 4, 1, false, 1, false, 4);
        row("line start", QStringLiteral("ab\n  cd"), 6, 15, 3, 1);
        row("first non-blank", QStringLiteral("ab\n  cd"), 3, 16, 5, 1);
        row("first non-blank of a blank line", QStringLiteral("ab\n  \ncd"), 3, 16, 5, 1);
        // In "abc\r\nde", $ stops on the last character at 2 rather than past it. On an empty CR
        // LF line it stays at 0, and on the last line it gives 6.
        row("$ on the last character", QStringLiteral("abc\r\nde"), 0, 17, 2, 0);
        row("$ on an empty CR LF line", QStringLiteral("\r\nx"), 0, 17, 0, 0);
        row("$ on the last line", QStringLiteral("abc\r\nde"), 5, 17, 6, 1);
        row("$ at the end stays", QStringLiteral("abc\r\nde"), 7, 17, 7, 1);
        row("$ on a lone CR line", t, 8, 17, 9, 3);
        // $ honours wrapping: from 1 it stops at 3, the last character of the view line "abcd",
        // not of the logical line.
        row("$ in a wrapped line", QStringLiteral("abcdefgh"), 1, 17, 3, 0, false, 1, false, 4);
        row("end before CR LF", QStringLiteral("abc\r\nde"), 0, 18, 3, 0);
        row("end of the text", QStringLiteral("abc\r\nde"), 5, 18, 7, 1);
        row("end of a wrapped view line stays on it", QStringLiteral("abcdefgh"), 1, 18, 4, 0, false, 1, false, 4);
        // 0 "a1" 1 "  x" 2 "#c" 3 "b2" 4 "b3" 5 "" 6 "c4" 7 ""
        const QString blocks = QStringLiteral("a1\n  x\n#c\nb2\nb3\n\nc4\n");
        // From 13, inside "b2" at 10, the motion goes to that block's start at 10. From 10 it goes
        // to 0, so "  x" and "#c" do not start blocks of their own here.
        row("previous block from inside one", blocks, 13, 19, 10, 3);
        row("previous block from its start", blocks, 10, 19, 0, 0);
        row("previous block at the top", blocks, 1, 19, 0, 0);
        row("next block", blocks, 0, 20, 10, 3);
        row("next block again", blocks, 10, 20, 17, 6);
        row("next block at the bottom", blocks, 17, 20, 20, 7);
        // 0 a 1 b 2 "" 3 c 4 d 5 "" 6 e
        const QString paras = QStringLiteral("a\nb\n\nc\nd\n\ne");
        // The empty lines in paras are at 4 and 9. From 8 the motion finds 4. From 4 there is no
        // earlier empty line, so it goes to the top at 0.
        row("previous empty line", paras, 8, 21, 4, 2);
        row("previous empty line from an empty line", paras, 4, 21, 0, 0);
        row("two previous empty lines", paras, 11, 21, 4, 2, false, 2);
        row("next empty line", paras, 0, 22, 4, 2);
        row("two next empty lines", paras, 0, 22, 9, 5, false, 2);
        // From 10 no empty line follows, so the motion ends at the text's end, 11.
        row("next empty line at the bottom", paras, 10, 22, 11, 6);
        const QString braces = QStringLiteral("{\na\n{\nb");
        row("previous brace line", braces, 7, 23, 4, 2);
        row("previous brace line from one", braces, 4, 23, 0, 0);
        row("previous brace line at the top", braces, 0, 23, 0, 0);
        row("next brace line", braces, 0, 24, 4, 2);
        row("next brace line at the bottom", braces, 4, 24, 7, 3);
        row("document start", t, 9, 25, 0, 0);
        row("document end", t, 0, 26, 13, 4);
        row("document end after a final break", QStringLiteral("ab\n"), 0, 26, 3, 1);
        row("matching pair forward", QStringLiteral("a(bc)d"), 1, 27, 4, 0);
        row("matching pair backward", QStringLiteral("a(bc)d"), 4, 27, 1, 0);
        // With the anchor kept the match widens past ')' to 5, so the brackets are inside the
        // selection.
        row("matching pair widens forward", QStringLiteral("a(bc)d"), 1, 27, 5, 0, true);
        row("no pair", QStringLiteral("a(bc)d"), 2, 27, 2, 0);
        // Unhandled codes 28 and -1 leave the cursor and its view line unchanged.
        row("op 28 does nothing", t, 5, 28, 5, 1);
        row("op -1 does nothing", t, 5, -1, 5, 1);
    }

    // Builds the view, folds if the row asks, places the cursor, and runs one movePosition call
    // with the row's count.
    void motions()
    {
        QFETCH(QString, text);
        QFETCH(int, wrap);
        QFETCH(int, foldFirst);
        QFETCH(int, foldLast);
        QFETCH(int, start);
        QFETCH(int, op);
        QFETCH(bool, keep);
        QFETCH(int, count);
        QFETCH(bool, within);
        QFETCH(int, pos);
        QFETCH(int, viewLine);
        View v(text, wrap);
        // The default foldFirst of -1 means no fold.
        if (foldFirst >= 0)
            v.map.collapse(foldFirst, foldLast);
        v.cursor.setPosition(start);
        v.cursor.movePosition(op, keep, count, within);
        QCOMPARE(v.cursor.position(), pos);
        if (viewLine >= 0)
            QCOMPARE(v.cursor.viewLine(), viewLine);
        // A move without a kept anchor collapses any selection, so the anchor must equal the new
        // position.
        if (!keep)
            QCOMPARE(v.cursor.anchor(), pos);
        else
            QVERIFY(v.cursor.anchor() == start || v.cursor.anchor() == start + 1);
    }

    // In Character mode the selection includes the character under the position, so NextSubWord
    // from 0 stops on the last o at 2, where the plain sub-word row stops at 3. The selected text
    // is still "foo".
    void characterModeSubWordEndsOneEarlier()
    {
        View v(QStringLiteral("fooBar"));
        v.cursor.setSelectionMode(SelectionMode::Character);
        v.cursor.movePosition(MoveOp::NextSubWord, true);
        QCOMPARE(v.cursor.position(), 2);
        QCOMPARE(v.cursor.selectedText(), QStringLiteral("foo"));
    }

    // From the ')' at 4, the kept-anchor match moves the position back to '(' at 1 and pushes the
    // anchor from 4 to 5, so both brackets are selected.
    void matchingPairWidensBackward()
    {
        View v(QStringLiteral("a(bc)d"));
        v.cursor.setPosition(4);
        v.cursor.movePosition(MoveOp::MatchingPair, true);
        QCOMPARE(v.cursor.anchor(), 5);
        QCOMPARE(v.cursor.position(), 1);
        QCOMPARE(v.cursor.selectedText(), QStringLiteral("(bc)"));
    }

    void matchingDirectiveWidensToItsLineEnd()
    {
        // 0 "#if X" 6 "a" 8 "#endif" 14 CR LF 16 "b"
        View v(QStringLiteral("#if X\na\n#endif\r\nb"));
        // The stub reports every match as a directive and pairs 0 with 8, the start of "#endif";
        // any other position is returned as is.
        v.cursor.setPairFinder([](int pos, bool &directive) {
            directive = true;
            return pos == 0 ? 8 : pos == 8 ? 0 : pos;
        });
        v.cursor.movePosition(MoveOp::MatchingPair);
        QCOMPARE(v.cursor.position(), 8);
        v.cursor.setPosition(0);
        v.cursor.movePosition(MoveOp::MatchingPair, true);
        // With the anchor kept, the position goes past the matched 8 to 14, the end of that line
        // before its CR LF. The selection holds the directive lines but not the break.
        QCOMPARE(v.cursor.position(), 14);
        QCOMPARE(v.cursor.selectedText(), QStringLiteral("#if X\na\n#endif"));
    }

    // Up on the first line and Down on the last move nothing: a plain selection goes, as with any move without
    // the anchor; a vi visual selection stays, as it does after a move that succeeds.
    void upOrDownThatCannotMove_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("modeAfter");
        QTest::addColumn<int>("anchorAfter");
        // The last column is the anchor expected after the failed move, starting from anchor 1 and
        // position 3. A plain selection collapses to 3; Character and Line keep 1.
        QTest::newRow("plain, up") << int(SelectionMode::Plain) << true << int(SelectionMode::Plain) << 3;
        QTest::newRow("plain, down") << int(SelectionMode::Plain) << false << int(SelectionMode::Plain) << 3;
        QTest::newRow("character, up") << int(SelectionMode::Character) << true << int(SelectionMode::Character) << 1;
        QTest::newRow("line, up") << int(SelectionMode::Line) << true << int(SelectionMode::Line) << 1;
    }

    void upOrDownThatCannotMove()
    {
        QFETCH(int, mode);
        QFETCH(bool, up);
        QFETCH(int, modeAfter);
        QFETCH(int, anchorAfter);
        // "abc" is a single line, so neither Up nor Down can move; the position stays at 3 in
        // every row.
        View v(QStringLiteral("abc"));
        v.cursor.setPosition(1);
        v.cursor.setPosition(3, true);
        v.cursor.setSelectionMode(SelectionMode(mode));
        v.cursor.movePosition(up ? MoveOp::Up : MoveOp::Down);
        QCOMPARE(int(v.cursor.mode()), modeAfter);
        QCOMPARE(v.cursor.anchor(), anchorAfter);
        QCOMPARE(v.cursor.position(), 3);
    }

    // Up and down keep the preferred x; after $ they keep to line ends. x is 64 bits wide, so
    // the line-end marker plus any width stays in range.
    void preferredX()
    {
        // The lines start at 0, 7 and 10, and the last line's break sits at 18.
        View v(QStringLiteral("abcdef\nab\nabcdefgh\n"));
        v.cursor.setPosition(4);
        QCOMPARE(v.cursor.x(), 4 * W);
        // "ab" is shorter than 4 cells, so the position clamps to 9, but x keeps 4W for a later
        // Down.
        v.cursor.movePosition(MoveOp::Down);
        QCOMPARE(v.cursor.x(), 4 * W);
        v.cursor.movePosition(MoveOp::LastChar);
        QCOMPARE(v.cursor.x(), TextCursor::LineEndX);
        // With x at LineEndX, Down lands on 18, the end of "abcdefgh", rather than at a column
        // taken from a width.
        v.cursor.movePosition(MoveOp::Down);
        QCOMPARE(v.cursor.position(), 18);
        QCOMPARE(v.cursor.x(), TextCursor::LineEndX);
        v.cursor.movePosition(MoveOp::Up, false, 2);
        QCOMPARE(v.cursor.position(), 6);
        // After Up, x is still LineEndX. Adding INT_MAX cells of width W must still give a larger
        // value, so x needs 64 bits with room above the marker.
        QVERIFY(v.cursor.x() + int64_t(INT_MAX) * W > v.cursor.x());
        // StartOfLine sets x to 0, dropping the line-end mode.
        v.cursor.movePosition(MoveOp::StartOfLine);
        QCOMPARE(v.cursor.x(), 0);
    }

    void selections_data()
    {
        // The mode column is a SelectionMode as an int. The rows named plain, character and line
        // use 0, 1 and 2.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("firstLine");
        QTest::addColumn<int>("lastLine");

        // In t, "abcdefgh" is 0-7, the CR LF is at 8 and 9, "ij" is 10-11 with an LF at 12, "kl"
        // is 13-14, and the end is 15.
        const QString t = QStringLiteral("abcdefgh\r\nij\nkl");
        QTest::newRow("plain") << t << 0 << 5 << 2 << 2 << 5 << QStringLiteral("cde") << 0 << 0;
        // Character mode reaches back from anchor 5 to 2 and includes the character at the anchor,
        // giving [2, 6).
        QTest::newRow("character 5 to 2 is [2, 6)") << t << 1 << 5 << 2 << 2 << 6 << QStringLiteral("cdef") << 0 << 0;
        // A Character selection ending on the CR at 8 takes the whole CR LF, so it ends at 10
        // rather than 9.
        QTest::newRow("character ending on CR takes the LF") << t << 1 << 6 << 8 << 6 << 10 << QStringLiteral("gh\r\n") << 0 << 0;
        QTest::newRow("character at the end of the text") << t << 1 << 14 << 15 << 14 << 15 << QStringLiteral("l") << 2 << 2;
        QTest::newRow("line") << t << 2 << 11 << 3 << 0 << 13 << QStringLiteral("abcdefgh\r\nij\n") << 0 << 1;
        // The last line has no break, so a Line selection reaching it ends at the text's end, 15.
        QTest::newRow("line to the last line") << t << 2 << 14 << 12 << 10 << 15 << QStringLiteral("ij\nkl") << 1 << 2;
        QTest::newRow("plain ending at a line start") << t << 0 << 3 << 13 << 3 << 13 << QStringLiteral("defgh\r\nij\n") << 0 << 1;
    }

    void selections()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(int, anchor);
        QFETCH(int, pos);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QString, selected);
        QFETCH(int, firstLine);
        QFETCH(int, lastLine);
        View v(text);
        // The mode is set between the two placements, so the kept-anchor move builds the span
        // under that mode.
        v.cursor.setPosition(anchor);
        v.cursor.setSelectionMode(SelectionMode(mode));
        v.cursor.setPosition(pos, true);
        QCOMPARE(v.cursor.selectionBegin(), begin);
        QCOMPARE(v.cursor.selectionEnd(), end);
        QCOMPARE(v.cursor.selectedText(), selected);
        int first = -1;
        int last = -1;
        QVERIFY(v.cursor.selectedLineRange(first, last));
        QCOMPARE(first, firstLine);
        QCOMPARE(last, lastLine);
        // Deleting it removes exactly that text; a CR LF is never split.
        v.cursor.deleteChar();
        QCOMPARE(v.text(), QString(text).remove(begin, end - begin));
        // compare checks the buffer against the same text a second time; an empty result means
        // they agree.
        QCOMPARE(compare(*v.buffer(), v.text()), QString());
        // After the delete the cursor sits at the span's start and the mode is back to Plain.
        QCOMPARE(v.cursor.position(), begin);
        QCOMPARE(v.cursor.mode(), SelectionMode::Plain);
    }

    void noSelection()
    {
        // A fresh cursor has anchor equal to position, so it has no selection and
        // selectedLineRange returns false. Line mode alone makes it count as a selection.
        View v(QStringLiteral("ab"));
        int first = 0;
        int last = 0;
        QVERIFY(!v.cursor.hasSelection());
        QVERIFY(!v.cursor.selectedLineRange(first, last));
        v.cursor.setSelectionMode(SelectionMode::Line);
        QVERIFY(v.cursor.hasSelection());
    }

    void boxSelectedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("afterDelete");

        // The box covers columns 1 and 2 on each row. Each copied row, the last one included, ends
        // with "\n".
        QTest::newRow("rectangle") << QStringLiteral("abcd\nefgh\nijkl") << 1 << 12 << QStringLiteral("bc\nfg\njk\n")
                                   << QStringLiteral("ad\neh\nil");
        // The short row "e" ends before column 1, so its copied row is empty and the delete leaves
        // it alone.
        QTest::newRow("short middle row") << QStringLiteral("abcd\ne\nijkl") << 1 << 9 << QStringLiteral("bc\n\njk\n")
                                          << QStringLiteral("ad\ne\nil");
        QTest::newRow("ragged rows") << QStringLiteral("abcd\nef\nijkl") << 1 << 10 << QStringLiteral("bc\nf\njk\n")
                                     << QStringLiteral("ad\ne\nil");
        // Row 0: a, TAB over cells 1-3, b at 4: the TAB starts left of the box and stays.
        QTest::newRow("tab across the left edge") << QStringLiteral("a\tbc\nabcdef") << 7 << 2 << QStringLiteral("b\ncde\n")
                                                  << QStringLiteral("a\tc\nabf");
        // Position 6 is column 1 of the second "abc", which starts at 5, so each row gives "b".
        // The last row, without a break, is still copied with "\n".
        QTest::newRow("last row without a final break") << QStringLiteral("abc\r\nabc") << 1 << 6 << QStringLiteral("b\nb\n")
                                                        << QStringLiteral("ac\r\nac");
        // Anchor 2 and position 8 are both column 2. The CR LF breaks stay in the text after the
        // delete, and the copy ends each row with "\n".
        QTest::newRow("CR LF rows keep their breaks") << QStringLiteral("abc\r\nabc\r\n") << 2 << 8 << QStringLiteral("c\nc\n")
                                                      << QStringLiteral("ab\r\nab\r\n");
    }

    // Delete and copy take exactly the box on every row: rows of different lengths, TABs and a
    // last line without a break; never a line break.
    void boxSelectedText()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, pos);
        QFETCH(QString, selected);
        QFETCH(QString, afterDelete);
        // After the delete the box has zero width, with both edges equal, and the cursor is on the
        // box's top view line. A single undo restores the original text.
        View v(text);
        makeBox(v, anchor, pos);
        QCOMPARE(v.cursor.mode(), SelectionMode::Box);
        QCOMPARE(v.cursor.selectedText(), selected);
        v.cursor.deleteChar();
        QCOMPARE(v.text(), afterDelete);
        QCOMPARE(compare(*v.buffer(), v.text()), QString());
        QCOMPARE(v.cursor.boxLeftX(), v.cursor.boxRightX());
        QCOMPARE(v.cursor.viewLine(), v.cursor.boxTopViewLine());
        QVERIFY(v.buffer()->canUndo());
        v.buffer()->undo();
        QCOMPARE(v.text(), text);
    }

    void boxDeleteIsOneUndoStep()
    {
        View v(QStringLiteral("abcde\nfghij\nklmno"));
        // Position 14 is column 2 of "klmno", which starts at 12, so columns 1 and 2 go from every
        // row.
        makeBox(v, 1, 14);
        v.cursor.deleteBoxText(false);
        QCOMPARE(v.text(), QStringLiteral("ade\nfij\nkno"));
        // The cursor ends at the box's top-left, 1, with both edges at column 1, W. One undo
        // restores everything and nothing further can be undone, so the box delete is one step.
        QCOMPARE(v.cursor.position(), 1);
        QCOMPARE(v.cursor.boxLeftX(), W);
        QCOMPARE(v.cursor.boxRightX(), W);
        v.buffer()->undo();
        QCOMPARE(v.text(), QStringLiteral("abcde\nfghij\nklmno"));
        QVERIFY(!v.buffer()->canUndo());
    }

    void boxBackspace()
    {
        View v(QStringLiteral("abcde\nf\nklmno"));
        // Position 10 is column 2 of "klmno", which starts at 8, so the first delete removes c and
        // m and leaves a zero-width box.
        makeBox(v, 2, 10);
        v.cursor.deleteBoxText(false); // a zero-width box at column 2
        QCOMPARE(v.text(), QStringLiteral("abde\nf\nklno"));
        v.cursor.deletePrevChar();
        // The short row does not reach the box: nothing before it to delete.
        QCOMPARE(v.text(), QStringLiteral("ade\nf\nkno"));
        // Backspace removes the cell left of the box, b and l, and moves both edges to column 1.
        QCOMPARE(v.cursor.boxLeftX(), W);
        QCOMPARE(v.cursor.boxRightX(), W);
        // The undo restores only the backspace, so it is a separate step from the earlier delete.
        v.buffer()->undo();
        QCOMPARE(v.text(), QStringLiteral("abde\nf\nklno"));
    }

    // Typed text goes in at the box's left edge on every row; rows that end left of it are
    // filled with spaces, so that the text lands in the box.
    void boxInsert()
    {
        // The rows start at 0, 7, 10 and 16. Anchor 4 and position 20 are both column 4, so the
        // box is the one cell at column 4. In "\tcdef" the TAB covers cells 0 to 3 and c is at
        // cell 4.
        View v(QStringLiteral("abcdef\nab\n\tcdef\nabcdef"));
        makeBox(v, 4, 20);
        QCOMPARE(v.cursor.boxTopViewLine(), 0);
        QCOMPARE(v.cursor.boxBottomViewLine(), 3);
        v.cursor.insertText(QStringLiteral("XY"));
        // "ab" ends at column 2, so two spaces fill it out to column 4. On the TAB row XY goes
        // right after the TAB. No character of the box is removed: each row keeps its e or c.
        QCOMPARE(v.text(), QStringLiteral("abcdXYef\nab  XY\n\tXYcdef\nabcdXYef"));
        QCOMPARE(v.cursor.mode(), SelectionMode::Box);
        // Both edges move right by the two inserted cells, from 4W..5W to 6W..7W, so the next text
        // lands after XY.
        QCOMPARE(v.cursor.boxLeftX(), 6 * W);
        QCOMPARE(v.cursor.boxRightX(), 7 * W);
        v.cursor.insertText(QStringLiteral("Z"));
        QCOMPARE(v.text(), QStringLiteral("abcdXYZef\nab  XYZ\n\tXYZcdef\nabcdXYZef"));
        // Each insertText reports once to other views, two in all. The modified state changes only
        // with the first edit.
        QCOMPARE(v.host.otherViewUpdates, 2);
        QCOMPARE(v.host.modifiedChanges, 1);
        // The undo removes only the Z, so each box insertion is one undo step.
        v.buffer()->undo();
        QCOMPARE(v.text(), QStringLiteral("abcdXYef\nab  XY\n\tXYcdef\nabcdXYef"));
    }

    void boxInsertAtTheEndWithoutFinalBreak()
    {
        View v(QStringLiteral("ab\nab"));
        // Anchor 2 is the end of row 0 and position 5 is the text's end, both column 2. The last
        // row, without a break, gets its "!" at the end of the text.
        makeBox(v, 2, 5);
        v.cursor.insertText(QStringLiteral("!"));
        QCOMPARE(v.text(), QStringLiteral("ab!\nab!"));
        QCOMPARE(compare(*v.buffer(), v.text()), QString());
    }

    void boxInsertWithALineBreakEndsBoxMode()
    {
        View v(QStringLiteral("abc\nabc"));
        makeBox(v, 1, 5);
        // Text that contains a line break is still put on each row at column 1. Box mode then
        // ends, with the cursor at 3, just after the first row's "-\n".
        v.cursor.insertText(QStringLiteral("-\n"));
        QCOMPARE(v.text(), QStringLiteral("a-\nbc\na-\nbc"));
        QCOMPARE(v.cursor.mode(), SelectionMode::Plain);
        QCOMPARE(v.cursor.position(), 3);
    }

    // Right in box mode goes on past the line end; the edges grow in 64 bits.
    void boxVirtualSpace()
    {
        View v(QStringLiteral("ab\nabcdef"));
        v.cursor.setPosition(1);
        v.cursor.setBoxSelectionMode(true);
        // In box mode, Right from 1 three times clamps the position to 2, the end of "ab", while
        // boxLeft goes on to 4W, past the line end.
        v.cursor.movePosition(MoveOp::Right, false, 3);
        QCOMPARE(v.cursor.position(), 2);
        QCOMPARE(v.cursor.boxLeft(), 4 * W);
        QCOMPARE(v.cursor.anchorBoxLeft(), 4 * W); // without keepAnchor the anchor corner follows
        v.cursor.movePosition(MoveOp::Down, true);
        // Row 1 starts at 3, so column 4 is position 7.
        QCOMPARE(v.cursor.position(), 7);
        QCOMPARE(v.cursor.boxLeft(), 4 * W);
        v.cursor.insertText(QStringLiteral("|"));
        // Row 0 ends at column 2, so two spaces fill it out before the "|".
        QCOMPARE(v.text(), QStringLiteral("ab  |\nabcd|ef"));
        v.cursor.movePosition(MoveOp::Left, true, 2);
        // After the insertion the left edge is at 5W; two Lefts bring it to 3W.
        QCOMPARE(v.cursor.boxLeft(), 3 * W);
        // INT_MAX steps right push the edge past what an int holds. The checks pass only if the
        // edges keep growing without wrapping and the right edge stays past the left.
        v.cursor.movePosition(MoveOp::Right, false, INT_MAX);
        QVERIFY(v.cursor.boxLeft() > int64_t(INT_MAX));
        QVERIFY(v.cursor.boxRight() > v.cursor.boxLeft());
    }

    void insertText_data()
    {
        QTest::addColumn<QString>("text");
        // cursor is the expected position after the insertion; the anchor must equal it.
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cursor");

        QTest::newRow("letters") << QStringLiteral("abc") << 1 << QStringLiteral("XY") << QStringLiteral("aXYbc") << 3;
        // The inserted "x\r\ny" is four units, so the cursor goes from 1 to 5.
        QTest::newRow("with a CR LF") << QStringLiteral("abc") << 1 << QStringLiteral("x\r\ny") << QStringLiteral("ax\r\nybc") << 5;
        QTest::newRow("at the end") << QStringLiteral("ab\r\n") << 4 << QStringLiteral("z") << QStringLiteral("ab\r\nz") << 5;
        // The CR joins the LF after it into one break: no extra line, the cursor past both.
        QTest::newRow("ending in CR before LF") << QStringLiteral("12\n34") << 2 << QStringLiteral("ab\r")
                                                << QStringLiteral("12ab\r\n34") << 6;
        // Position 2 lies between the CR and the LF of "1\r\n2". The x goes in there, leaving a
        // lone CR and a lone LF, and the cursor ends at 3.
        QTest::newRow("between CR and LF") << QStringLiteral("1\r\n2") << 2 << QStringLiteral("x") << QStringLiteral("1\rx\n2") << 3;
    }

    void insertText()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(QString, insert);
        QFETCH(QString, result);
        QFETCH(int, cursor);
        // A wrap of 3 makes the insertion change the layout. One insertion must bring exactly one
        // update of this host, one of other views, one modified change and one pair clear.
        View v(text, 3);
        v.cursor.setPosition(pos);
        v.cursor.insertText(insert);
        QCOMPARE(v.text(), result);
        QCOMPARE(compare(*v.buffer(), result), QString());
        QCOMPARE(v.cursor.position(), cursor);
        QCOMPARE(v.cursor.anchor(), cursor);
        // The cursor's view line is recomputed after the edit and must agree with the map.
        QCOMPARE(v.cursor.viewLine(), v.map.positionToViewLine(cursor));
        QCOMPARE(v.host.updates, 1);
        QCOMPARE(v.host.otherViewUpdates, 1);
        QCOMPARE(v.host.modifiedChanges, 1);
        QCOMPARE(v.host.pairClears, 1);
        v.cursor.insertText(QStringLiteral("q"));
        // The document is already modified, so a second insertion brings no further modified
        // change.
        QCOMPARE(v.host.modifiedChanges, 1);
    }

    void typingOverASelectionIsOneUndoStep()
    {
        View v(QStringLiteral("abcd"));
        v.cursor.setPosition(1);
        v.cursor.setPosition(3, true);
        // Replacing 1 to 3 with X deletes and inserts. One undo restores "abcd" and nothing is
        // left to undo, so both are one step.
        v.cursor.insertText(QStringLiteral("X"));
        QCOMPARE(v.text(), QStringLiteral("aXd"));
        QCOMPARE(v.cursor.position(), 2);
        v.buffer()->undo();
        QCOMPARE(v.text(), QStringLiteral("abcd"));
        QVERIFY(!v.buffer()->canUndo());

        // Inside a block already open it becomes part of that block.
        v.buffer()->openUndoBlock();
        v.cursor.setPosition(0);
        v.cursor.insertText(QStringLiteral("1"));
        v.cursor.setPosition(2);
        v.cursor.setPosition(4, true);
        v.cursor.insertText(QStringLiteral("Z"));
        // insertText leaves the caller's block open. After closing it, one undo removes both the
        // "1" and the replacement.
        QVERIFY(v.buffer()->isUndoBlockOpen());
        v.buffer()->closeUndoBlock();
        QCOMPARE(v.text(), QStringLiteral("1aZd"));
        v.buffer()->undo();
        QCOMPARE(v.text(), QStringLiteral("abcd"));
    }

    void characterModeInsertReplacesTheCharacter()
    {
        View v(QStringLiteral("ab\r\ncd"));
        // Position 2 is the CR of a CR LF. In Character mode the whole pair is under the cursor,
        // so "!" replaces both units.
        v.cursor.setPosition(2);
        v.cursor.setSelectionMode(SelectionMode::Character);
        v.cursor.insertText(QStringLiteral("!"));
        QCOMPARE(v.text(), QStringLiteral("ab!cd"));
        QCOMPARE(compare(*v.buffer(), v.text()), QString());
    }

    // The text typed over a selection is not selected: the next text goes after it and takes nothing more.
    void textAfterReplacingASelectionRemovesNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("pos");
        QTest::newRow("plain") << int(SelectionMode::Plain) << 1 << 3;
        QTest::newRow("character") << int(SelectionMode::Character) << 1 << 3;
        QTest::newRow("line") << int(SelectionMode::Line) << 4 << 7;
    }

    void textAfterReplacingASelectionRemovesNothing()
    {
        QFETCH(int, mode);
        QFETCH(int, anchor);
        QFETCH(int, pos);
        // The text is 15 units: five lines of three.
        View v(QStringLiteral("l1\nl2\nl3\nl4\nl5\n"));
        v.cursor.setPosition(anchor);
        v.cursor.setSelectionMode(SelectionMode(mode));
        v.cursor.setPosition(pos, true);
        const QString selected = v.cursor.selectedText();
        v.cursor.insertText(QStringLiteral("x"));
        QCOMPARE(int(v.cursor.mode()), int(SelectionMode::Plain));
        QVERIFY(!v.cursor.hasSelection());
        const QString once = v.text();
        v.cursor.insertText(QStringLiteral("yz"));
        QCOMPARE(v.text().size(), once.size() + 2);
        // The expected size is 15, minus the replaced text, plus "x" and "yz". For the line row,
        // anchor 4 and position 7 select "l2\nl3\n", six units, giving 12.
        QCOMPARE(v.text().size(), 15 - int(selected.size()) + 3);
    }

    void deleteChar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cursor");

        QTest::newRow("delete") << QStringLiteral("abc") << 1 << false << QStringLiteral("ac") << 1;
        QTest::newRow("delete at the end") << QStringLiteral("abc") << 3 << false << QStringLiteral("abc") << 3;
        // Delete at 1, before a CR LF, removes both units; backspace from 3, after them, removes
        // both and lands on 1.
        QTest::newRow("delete a CR LF whole") << QStringLiteral("a\r\nb") << 1 << false << QStringLiteral("ab") << 1;
        QTest::newRow("delete a lone CR") << QStringLiteral("a\rb") << 1 << false << QStringLiteral("ab") << 1;
        QTest::newRow("backspace") << QStringLiteral("abc") << 2 << true << QStringLiteral("ac") << 1;
        QTest::newRow("backspace at 0") << QStringLiteral("abc") << 0 << true << QStringLiteral("abc") << 0;
        QTest::newRow("backspace over a CR LF") << QStringLiteral("a\r\nb") << 3 << true << QStringLiteral("ab") << 1;
        QTest::newRow("backspace over a lone LF") << QStringLiteral("a\nb") << 2 << true << QStringLiteral("ab") << 1;
    }

    void deleteChar()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(bool, back);
        QFETCH(QString, result);
        QFETCH(int, cursor);
        // A wrap of 5 keeps the layout active. Other views hear of an edit only when the text
        // changed, so delete at the end and backspace at 0 report none.
        View v(text, 5);
        v.cursor.setPosition(pos);
        if (back)
            v.cursor.deletePrevChar();
        else
            v.cursor.deleteChar();
        QCOMPARE(v.text(), result);
        QCOMPARE(compare(*v.buffer(), result), QString());
        QCOMPARE(v.cursor.position(), cursor);
        QVERIFY(!v.cursor.hasSelection());
        QCOMPARE(v.host.otherViewUpdates, text == result ? 0 : 1);
    }

    void deleteYanksIntoTheRegister()
    {
        View v(QStringLiteral("hello world"));
        QString reg;
        bool lineWise = true;
        // The writer records the text and the line-wise flag it is handed; lineWise starts true so
        // that the false received is seen.
        v.cursor.setRegisterWriter([&](const QString &t, bool lw) {
            reg = t;
            lineWise = lw;
        });
        v.cursor.setPosition(6);
        v.cursor.setPosition(11, true);
        // With its second argument true, deleteChar hands the selected "world" to the register
        // writer as not line-wise, then removes it.
        v.cursor.deleteChar(false, true);
        QCOMPARE(reg, QStringLiteral("world"));
        QVERIFY(!lineWise);
        QCOMPARE(v.text(), QStringLiteral("hello "));
    }

    void selectForOverwrite()
    {
        View v(QStringLiteral("abc\nd"));
        v.cursor.setPosition(1);
        // Four characters from 1 would pass the line end, but the selection stops at 3. The break
        // is not overwritten, so the insertion grows the line.
        v.cursor.selectForOverwrite(QStringLiteral("wxyz"));
        QCOMPARE(v.cursor.selectionBegin(), 1);
        QCOMPARE(v.cursor.selectionEnd(), 3);
        v.cursor.insertText(QStringLiteral("wxyz"));
        QCOMPARE(v.text(), QStringLiteral("awxyz\nd"));
    }

    void modesAndCorners()
    {
        // The TAB at 2 fills cells 2 and 3 up to the stop at 4, so c at 3 sits in cell 4. column()
        // counts units, 3, while box edges count cells.
        View v(QStringLiteral("ab\tc\nxyz"));
        v.cursor.setPosition(3);
        QCOMPARE(v.cursor.column(), 3);
        QCOMPARE(v.cursor.currentChar(), u'c');
        QCOMPARE(int(v.cursor.currentCharClass()), 3);
        v.cursor.setBoxSelectionMode(true);
        // The box of a single position covers that position's cell, 4W to 5W.
        QCOMPARE(v.cursor.boxLeft(), 4 * W);
        QCOMPARE(v.cursor.boxRight(), 5 * W);
        QCOMPARE(v.cursor.anchorBoxLeft(), 4 * W);
        // With the anchor kept, the position moves onto the TAB, so the box spans the TAB's two
        // cells, 2W to 4W, and begins at position 2.
        v.cursor.setPosition(2, true); // on the TAB: cells 2 and 3
        QCOMPARE(v.cursor.boxLeft(), 2 * W);
        QCOMPARE(v.cursor.boxRight(), 4 * W);
        QCOMPARE(v.cursor.boxBeginPosition(), 2);
        v.cursor.syncBoxAnchor();
        QCOMPARE(v.cursor.anchorBoxRight(), 4 * W);
        v.cursor.setBoxSelectionMode(false);
        QCOMPARE(v.cursor.mode(), SelectionMode::Plain);
        // 8 is the end of the text, so there is no current character: currentChar gives 0 and its
        // class is 0.
        v.cursor.setPosition(8);
        QCOMPARE(int(v.cursor.currentCharClass()), 0);
        QCOMPARE(v.cursor.currentChar(), char16_t(0));
        v.cursor.setAnchor(1);
        QCOMPARE(v.cursor.anchorViewLine(), 0);
        // The plain selection from anchor 1 to 8 is copied as it stands, TAB and LF included.
        QCOMPARE(v.cursor.selectedText(), QStringLiteral("b\tc\nxyz"));
        v.cursor.setSelectionMode(SelectionMode::Line);
        QCOMPARE(v.cursor.anchorViewLine(), 1);
        v.cursor.clearSelection();
        QVERIFY(!v.cursor.hasSelection());
        // clearSelection moves the anchor onto the position.
        QCOMPARE(v.cursor.anchor(), 8);
    }

    void urlAtCursor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("url");
        // The URL ends at a blank or '>'. The scheme must not follow other letters, as "xhttp"
        // shows. Only http and https are accepted, and the scheme must be followed by "//".
        QTest::newRow("inside") << QStringLiteral("see https://example.com/a?b=1 now") << 12 << QStringLiteral("https://example.com/a?b=1");
        QTest::newRow("on the scheme") << QStringLiteral("<http://x.org>") << 2 << QStringLiteral("http://x.org");
        QTest::newRow("other letters before") << QStringLiteral("xhttp://a") << 5 << QString();
        QTest::newRow("ftp") << QStringLiteral("ftp://a") << 3 << QString();
        QTest::newRow("no slashes") << QStringLiteral("http:a") << 2 << QString();
    }

    void urlAtCursor()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(QString, url);
        View v(text);
        v.cursor.setPosition(pos);
        QString got;
        // The return value says whether a URL was found. When it is false, got stays empty.
        QCOMPARE(v.cursor.urlAtCursor(got), !url.isEmpty());
        QCOMPARE(got, url);
    }

    // Two views of one document: an edit through one cursor keeps the other view's map right.
    void twoViews()
    {
        // View a wraps at 4. The second host, map and cursor share a's document and buffer but
        // wrap at 6.
        View a(QStringLiteral("abcdefghij\nkl"), 4);
        FixedWidthHost hostB(a.buffer(), W, 4);
        hostB.setWrapColumns(6);
        ViewLineMgr mapB(a.buffer(), &hostB);
        mapB.setLineBreak(true);
        TextCursor cursorB(&hostB, &a.doc, &mapB);
        cursorB.movePosition(MoveOp::EndOfDocument);
        QCOMPARE(cursorB.position(), 13);
        QCOMPARE(cursorB.viewLine(), 1); // line 0 is not laid out yet: one view line
        a.cursor.setPosition(2);
        // The text becomes "ab12\n345678cdefghij\nkl". The edit goes through a's cursor, and a's
        // host records one update sent to the other views.
        a.cursor.insertText(QStringLiteral("12\n345678"));
        QCOMPARE(a.host.otherViewUpdates, 1);
        // cursorB's view line stays stale until updateViewLine recomputes it from mapB.
        cursorB.updateViewLine();
        QCOMPARE(cursorB.viewLine(), mapB.positionToViewLine(13));
        // mapB.size() is read again on each pass, so view lines that appear as earlier ones are
        // laid out are visited too.
        for (int v = 0; v < mapB.size(); ++v)
            mapB.ensureLaidOut(v);
        // "ab12\n", "345678" "cdefgh" "ij\n", "kl", closing entry
        QCOMPARE(mapB.size(), 6);
        QCOMPARE(mapB.viewLineStartPosition(2), 11);
        cursorB.updateViewLine();
        QCOMPARE(cursorB.viewLine(), 2);
    }

    // Edits of another view of the document (pos,removed,added each; one splice of them all, or one by one): the
    // cursor and the anchor go where their text went, an insertion right at one goes before it, a deletion over one
    // closes it up to its start.
    void followsAnotherViewsEdits_data()
    {
        // edits lists triples of position, removed count and added count, separated by ';'.
        QTest::addColumn<QString>("edits");
        QTest::addColumn<bool>("splice");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("anchor");
        // The cursor stands at 5 with its anchor at 3.
        QTest::newRow("inserted before both") << QStringLiteral("2,0,3") << false << 8 << 6;
        QTest::newRow("inserted at the cursor") << QStringLiteral("5,0,2") << false << 7 << 3;
        QTest::newRow("inserted after both") << QStringLiteral("6,0,2") << false << 5 << 3;
        QTest::newRow("deleted over the cursor") << QStringLiteral("4,3,0") << false << 4 << 3;
        QTest::newRow("deleted up to the cursor") << QStringLiteral("3,2,0") << false << 3 << 3;
        QTest::newRow("replaced over both") << QStringLiteral("2,4,1") << false << 2 << 2;
        // One by one, each edit applies to the text left by the previous edit. 1,1,3 shifts both
        // by 2, to anchor 5 and cursor 7. 6,2,0 deletes 6 to 8 over the cursor, closing it up to
        // 6. 6,0,2 inserts right at it, so the cursor goes to 8.
        QTest::newRow("one by one") << QStringLiteral("1,1,3;6,2,0;6,0,2") << false << 8 << 5;
        // In a splice every position counts in the text before any of the edits. 1,1,3 adds 2.
        // 4,2,0 covers the old 5, so the cursor goes to 4, which is 6 after the shift. 6,0,2 and
        // 20,1,1 lie past it. The anchor at 3 ends at 5.
        QTest::newRow("splice around both")
            << QStringLiteral("1,1,3;4,2,0;6,0,2;20,1,1") << true << 6 << 5;
        QTest::newRow("splice inserting at the cursor") << QStringLiteral("5,0,2") << true << 7 << 3;
        // 3,2,1 replaces 3 to 5 with one unit. The cursor at the end of the replaced text goes to
        // 4, and the anchor at its start stays at 3.
        QTest::newRow("splice ending at the cursor") << QStringLiteral("3,2,1") << true << 4 << 3;
        QTest::newRow("splice after both") << QStringLiteral("7,2,5") << true << 5 << 3;
    }

    void followsAnotherViewsEdits()
    {
        QFETCH(QString, edits);
        QFETCH(bool, splice);
        QFETCH(int, position);
        QFETCH(int, anchor);
        // 40 x's keep every edit position inside the text. The cursor is at 5 with its anchor at
        // 3.
        View v(QString(40, QLatin1Char('x')));
        v.cursor.setPosition(3);
        v.cursor.setPosition(5, true);
        SpliceList list;
        for (const QString &e : edits.split(QLatin1Char(';'))) {
            const QStringList n = e.split(QLatin1Char(','));
            // append returns true when the edit is accepted into the list.
            if (splice)
                QVERIFY(list.append(n[0].toInt(), n[1].toInt(), n[2].toInt()));
            else
                v.cursor.followEdit(n[0].toInt(), n[1].toInt(), n[2].toInt());
        }
        if (splice)
            v.cursor.followSplice(list);
        QVERIFY(v.cursor.isFollowing());
        // Until it settles, the cursor is where its own view left it.
        QCOMPARE(v.cursor.position(), 5);
        // settleFollowed returns whether the cursor or the anchor moved. Rows that leave them at 5
        // and 3 expect false.
        QCOMPARE(v.cursor.settleFollowed(false), position != 5 || anchor != 3);
        QCOMPARE(v.cursor.position(), position);
        QCOMPARE(v.cursor.anchor(), anchor);
        QVERIFY(!v.cursor.isFollowing());
    }

    // The view that made the edits, or one whose cursor was set since, keeps it; a load keeps the places.
    void followingGivesWay()
    {
        View v(QString(40, QLatin1Char('x')));
        v.cursor.setPosition(5);
        // settleFollowed(true) returns false and keeps 5, as it does for the view that made the
        // edit.
        v.cursor.followEdit(0, 0, 4);
        QVERIFY(!v.cursor.settleFollowed(true));
        QCOMPARE(v.cursor.position(), 5);
        v.cursor.followEdit(0, 0, 4);
        // Setting the position after an edit is followed drops what was followed, so the settle
        // keeps 6.
        v.cursor.setPosition(6);
        QVERIFY(!v.cursor.settleFollowed(false));
        QCOMPARE(v.cursor.position(), 6);
        // After followReset, a later followEdit moves nothing when settled.
        v.cursor.followReset();
        v.cursor.followEdit(0, 0, 30);
        QVERIFY(!v.cursor.settleFollowed(false));
        QCOMPARE(v.cursor.position(), 6);
        // Nothing followed: nothing to settle.
        QVERIFY(!v.cursor.settleFollowed(false));
    }

    void randomMotionsKeepTheCursorSound_data()
    {
        QTest::addColumn<quint32>("seed");
        // The 30 seeds are fixed, so runs repeat and a failure can be reproduced from its seed.
        for (quint32 s = 1; s <= 30; ++s)
            QTest::addRow("seed %u", s) << s;
    }

    // Whatever the motion, the cursor stays in the text, never between CR and LF, and in the
    // view line that shows it.
    void randomMotionsKeepTheCursorSound()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        static const QString pieces[] = {
            QStringLiteral("a"), QStringLiteral("Bc"), QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\n"),
            QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("{"), QStringLiteral("#"), QStringLiteral("x.y"),
            QStringLiteral("\u6F22\u30FD"), QStringLiteral("(z)"),
        };
        QString text;
        // The 60 pieces include lone CRs and LFs as well as CR LF. A "\r" followed by a "\n" piece
        // also forms a CR LF across pieces.
        for (int i = 0; i < 60; ++i)
            text += pieces[rng.bounded(int(std::size(pieces)))];
        // Half the seeds wrap at 3 to 8 columns.
        View v(text, rng.bounded(2) ? 3 + rng.bounded(6) : 0);
        const bool folded = rng.bounded(2);
        if (folded)
            v.map.collapse(1, 1 + rng.bounded(4));
        for (int step = 0; step < 400; ++step) {
            // Codes 0 to 28 are drawn, so the unhandled 28 is among them. The anchor, count and
            // within flags are chosen at random.
            const int op = rng.bounded(29);
            const bool keep = rng.bounded(2);
            const int count = 1 + rng.bounded(3);
            const bool within = rng.bounded(2);
            v.cursor.movePosition(op, keep, count, within);
            const int p = v.cursor.position();
            const int vl = v.cursor.viewLine();
            // The message carries the seed, step, code, position and view line, so a failing case
            // can be replayed.
            const QString where = QStringLiteral("seed %1 step %2 op %3 pos %4 view line %5").arg(seed).arg(step).arg(op).arg(p).arg(vl);
            QVERIFY2(p >= 0 && p <= text.size(), qPrintable(where));
            // The position must never sit between a CR and the LF right after it, CR LF pairs
            // formed across pieces included.
            QVERIFY2(!(p > 0 && p < text.size() && text[p - 1] == u'\r' && text[p] == u'\n'), qPrintable(where));
            // Motions may step into folded text; elsewhere the view line shows the position.
            const int s = v.map.viewLineStartPosition(vl);
            // Without a fold, the position must lie between the view line's start and its start
            // plus its size.
            QVERIFY2(folded || (s <= p && p <= s + v.map.viewLineSize(vl)), qPrintable(where));
            // The selection is cleared on about one step in ten, so motions start both with and
            // without an old anchor.
            if (rng.bounded(10) == 0)
                v.cursor.clearSelection();
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The moc include is needed because
// this .cpp defines a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestTextCursor)
#include "test_TextCursor.moc"
