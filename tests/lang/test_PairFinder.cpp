/*
 * Checks the bracket, conditional-line and tag pair finders on a Buffer: findMatchingPair chooses
 * by the character at the position, findCloseParen and findOpenParen search one way, findCloseTag
 * and findOpenTag move a position in place, and findParenPair gives both ends for highlighting.
 * Rows mark the start with '@' and the partner with '^', and fill() loads the text so that the
 * buffer's gap falls inside it. A type from TestTypes supplies comment and string rules, and a
 * null type has none. The finders remember results, so tests also check that edits, reloads, line
 * flags, type changes and new buffers make them search again, and that the last directive
 * direction carries over between calls.
 */
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>
#include <vector>

#include "Buffer.h"
#include "LineFlag.h"
#include "PairCache.h"
#include "PairFinder.h"
#include "TestTypes.h"
#include "TypeSettings.h"

namespace {

// "@" marks the position searched from, "^" the expected partner (none: the position itself).
struct MarkedText
{
    // The text with both markers removed; pos and expected count characters of this text.
    QString text;
    int pos = -1;
    int expected = -1;
};

MarkedText parse(const QString &marked)
{
    MarkedText m;
    for (QChar c : marked) {
        if (c == u'@')
            m.pos = int(m.text.size());
        else if (c == u'^')
            m.expected = int(m.text.size());
        else
            m.text += c;
    }
    // Without '^' the partner is the start itself, which is what findMatchingPair returns when it
    // finds none.
    if (m.expected < 0)
        m.expected = m.pos;
    return m;
}

void fill(Buffer &b, const QString &text)
{
    // The gap in the middle, so that searches cross it.
    const qsizetype half = text.size() / 2;
    // Worked example: '(a)' has half 1, so '(#a)' is inserted and the '#' at index 1 deleted,
    // leaving '(a)' with the last edit at index 1.
    b.basicInsertText(0, text.left(half) + QStringLiteral("#") + text.mid(half));
    b.basicDeleteText(half, 1);
}

} // namespace

class TestPairFinder : public QObject
{
    Q_OBJECT

private:
    // Holds the language types the rows name; initTestCase fails at once if they could not be
    // loaded.
    TestTypes m_types;

    TypeSettings *type(const QString &name) { return m_types.get(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_types.isValid());
    }

    void matchingPair_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("directive");
        // directive says whether findMatchingPair must report a conditional-line match rather than
        // a bracket or tag match.
        auto row = [](const char *name, const char *typeName, const QString &marked, bool directive = false) {
            QTest::newRow(name) << QString::fromLatin1(typeName) << marked << directive;
        };
        // Brackets across strings and comments.
        row("simple", "CPP", QStringLiteral("@(a, b^)"));
        row("string", "CPP", QStringLiteral("@(a, \")\", b^)"));
        row("char", "CPP", QStringLiteral("@(a, ')', b^)"));
        row("escaped quote", "CPP", QStringLiteral("@(a, \"\\\")\", b^)"));
        row("block comment", "CPP", QStringLiteral("@(a /* ) */, b^)"));
        row("line comment", "CPP", QStringLiteral("@(a // )\n b^)"));
        // Starting inside a line comment, the search stays in it: a partner there matches, one on
        // a later line is not reached.
        row("inside a line comment", "CPP", QStringLiteral("x // @(a^)"));
        row("not out of a line comment", "CPP", QStringLiteral("x // @(a\n)"));
        row("three lines down", "CPP", QStringLiteral("@(\n\n\n^)"));
        row("nested", "CPP", QStringLiteral("@{ { } ^}"));
        row("other kinds ignored", "CPP", QStringLiteral("@( ] } ^)"));
        row("no partner", "CPP", QStringLiteral("@(a"));
        row("unterminated string ends at the line", "CPP", QStringLiteral("@(a, \"x\n^)"));
        // Only the first bracket from the start on the line is matched, here the '(' after f, not
        // the '[' inside it.
        row("first bracket decides", "CPP", QStringLiteral("@x = f(a[1]^);"));
        // With no bracket at or after the start on its line, nothing is found, even though the
        // next line has one.
        row("no bracket on the line", "CPP", QStringLiteral("@abc\n(x)"));
        // Full-width parentheses, typographic quotes and corner brackets pair like ASCII brackets;
        // for the corner brackets the start is the closing one.
        row("full-width", "CPP", QString::fromUtf16(u"@\uFF08a\uFF08b\uFF09^\uFF09"));
        row("typographic quotes", "CPP", QString::fromUtf16(u"@\u201Ca^\u201D"));
        row("corner brackets", "CPP", QString::fromUtf16(u"^\u300Ca@\u300D"));
        row("backward", "CPP", QStringLiteral("^(a, \")\", b@)"));
        row("backward block comment", "CPP", QStringLiteral("^(a /* ( */ b@)"));
        row("backward across lines", "CPP", QStringLiteral("^(a,\n b,\n c@)"));
        row("backward over a line comment", "CPP", QStringLiteral("^(a // (\n b@)"));
        row("backward inside a line comment", "CPP", QStringLiteral("x // ^(a@)"));
        row("backward not out of a line comment", "CPP", QStringLiteral("(x // @)"));
        row("backward unterminated string", "CPP", QStringLiteral("^(\"a\n\"(@)"));
        // With an empty type name, '//' is no comment, so the ')' after it is the partner.
        row("without type comments count", "", QStringLiteral("@(a // ^)\n b)"));
        // For PASCAL, braces enclose comments, yet a brace at the start is itself paired as a
        // bracket.
        row("pascal brace comment", "PASCAL", QStringLiteral("@(a { ) } b^)"));
        row("pascal braces are brackets", "PASCAL", QStringLiteral("@{ x ^}"));
        // Conditional lines.
        row("#if to #else", "CPP", QStringLiteral("@#if A\n^#else\n#endif\n"), true);
        row("#ifdef to #endif", "CPP", QStringLiteral("@#ifdef A\nx\n^#endif\n"), true);
        row("nested #ifndef", "CPP", QStringLiteral("@#if A\n#ifndef B\n#else\n#endif\n^#elif C\n#endif\n"), true);
        row("#endif back", "CPP", QStringLiteral("#if A\n^#else\nx\n@#endif\n"), true);
        row("#endif back over nested", "CPP", QStringLiteral("^#if A\n#if B\n#endif\n@#endif\n"), true);
        row("indented", "CPP", QStringLiteral("  @#if X\n^  #endif\n"), true);
        row("#endif on the last line", "CPP", QStringLiteral("@#if X\n^#endif"), true);
        row("#region", "C#", QStringLiteral("@#region a\n#if X\n#endif\n^#endregion\n"), true);
        row("no partner", "CPP", QStringLiteral("@#if A\nx\n"), true);
        // '#include', a longer word such as '#ifx', or a '#' after other text on the line is no
        // directive, so the start itself comes back with directive false.
        row("#include is none", "CPP", QStringLiteral("@#include <a>\n#endif\n"), false);
        row("#ifx is none", "CPP", QStringLiteral("@#ifx\n#endif\n"), false);
        row("not first on the line", "CPP", QStringLiteral("x @#if A\n#endif\n"), false);
        // Tags.
        row("tag", "HTML", QStringLiteral("@<div><br/><p>text^</div>"));
        row("tag back", "HTML", QStringLiteral("^<div><br/><p>text@</div>"));
        row("case counts", "HTML", QStringLiteral("@<div>x</DIV>"));
        row("upper case", "HTML", QStringLiteral("@<DIV>x^</DIV>"));
        row("nested same name", "HTML", QStringLiteral("@<div><div></div>^</div>"));
        row("nested same name back", "HTML", QStringLiteral("^<div><div></div>@</div>"));
        // Inner start tags that never close are passed over, so the first closing tag that matches
        // the open names ends the start tag.
        row("inner unclosed", "HTML", QStringLiteral("@<ul><li><b>x^</ul></ul>"));
        row("inner same name unclosed", "HTML", QStringLiteral("@<div><p><div><b></div>x^</div>"));
        // Closing tags inside '<!-- -->', on one line or over several, are ignored, and '<!---->'
        // is a complete comment.
        row("comment", "HTML", QStringLiteral("@<div><!-- </div> -->^</div>"));
        row("empty comment", "HTML", QStringLiteral("@<div><!---->^</div>x</div>"));
        row("comment over lines", "HTML", QStringLiteral("@<div><!--\n</div>\n-->^</div>"));
        row("comment back", "HTML", QStringLiteral("^<div><!-- <div> -->@</div>"));
        row("self-closing start", "HTML", QStringLiteral("@<br/>"));
        // A '>' or a closing tag inside a quoted attribute value does not end the tag, while a
        // quote in the text between tags starts no string.
        row("attributes", "HTML", QStringLiteral("@<a href=\"x>y\" title='</a>'>t^</a>"));
        row("apostrophe in text", "HTML", QStringLiteral("@<p>It's ^</p>"));
        row("apostrophe in text back", "HTML", QStringLiteral("^<p>It's @</p>"));
        row("quote in text", "HTML", QStringLiteral("@<div>\n<p>say \"<b>hi</b></p>\n^</div>"));
        row("tag after a quoted attribute", "HTML", QStringLiteral("@<p title=\"it's\">don't^</p>"));
        row("tag over lines", "HTML", QStringLiteral("@<ul\n class=\"a\">\n<li>a</li>\n^</ul>"));
        row("tag back over lines", "HTML", QStringLiteral("^<ul>\n<li>a</li>\n@</ul>"));
        // A doctype or a start tag with no partner gives the start back; for an unclosed '<p>' the
        // search falls back to brackets and pairs the '(' after it.
        row("doctype", "HTML", QStringLiteral("@<!DOCTYPE html>"));
        row("unmatched tag falls back to brackets", "HTML", QStringLiteral("@<p>(x^)"));
    }

    void matchingPair()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, marked);
        QFETCH(bool, directive);
        const MarkedText m = parse(marked);
        Buffer b;
        fill(b, m.text);
        // Starts as the opposite of the expected value, so the compare below proves that
        // findMatchingPair sets the flag either way.
        bool isDirective = !directive;
        QCOMPARE(findMatchingPair(type(typeName), b, m.pos, isDirective), m.expected);
        QCOMPARE(isDirective, directive);
    }

    // #else and #elif follow the direction of the last search from an #if or an #endif.
    void directiveWalk()
    {
        Buffer b;
        // Positions: '#if' at 0, '#else' at 8, '#endif' at 16. #if goes forward to #else and #else
        // then goes on to #endif; #endif goes back to #else, after which #else goes back to #if,
        // and setting the direction by hand turns #else forward again.
        b.basicInsertText(0, QStringLiteral("#if A\nx\n#else\ny\n#endif\n"));
        bool d = false;
        QCOMPARE(findMatchingPair(nullptr, b, 0, d), 8);
        QCOMPARE(findMatchingPair(nullptr, b, 8, d), 16);
        QVERIFY(!lastDirectiveBackward());
        QCOMPARE(findMatchingPair(nullptr, b, 16, d), 8);
        QVERIFY(lastDirectiveBackward());
        QCOMPARE(findMatchingPair(nullptr, b, 8, d), 0);
        QVERIFY(d);
        QCOMPARE(lastDirectiveDirection(), DirectiveDirection::Backward);
        setLastDirectiveDirection(DirectiveDirection::Forward);
        QVERIFY(!lastDirectiveBackward());
        QCOMPARE(findMatchingPair(nullptr, b, 8, d), 16);
    }

    void outOfRange()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("(x)"));
        bool d = true;
        // A negative start gives -1 and clears the directive flag; a start at the end, 3 in '(x)',
        // comes back unchanged like any position with no partner.
        QCOMPARE(findMatchingPair(nullptr, b, -1, d), -1);
        QVERIFY(!d);
        QCOMPARE(findMatchingPair(nullptr, b, 3, d), 3);
        // The one-way finders give -1 outside the text, and a tag search from outside returns
        // false without moving the position.
        QCOMPARE(findCloseParen(nullptr, b, 7, u'(', u')'), -1);
        QCOMPARE(findOpenParen(nullptr, b, -2, u')', u'('), -1);
        int p = 40;
        QVERIFY(!findCloseTag(b, p));
        QCOMPARE(p, 40);
        Buffer empty;
        // On an empty buffer, position 0 comes back as the start itself.
        QCOMPARE(findMatchingPair(nullptr, empty, 0, d), 0);
    }

    // A line that starts inside a block comment is read from the comment's end on.
    void blockCommentFlag()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("(\n( */ x\nc)"));
        const int close = int(b.size()) - 1;
        TypeSettings *cpp = type(QStringLiteral("CPP"));
        QCOMPARE(findOpenParen(cpp, b, close, u')', u'('), 2);
        // Painting sets the flag without an edit: the remembered result must not be reused.
        b.setLineFlag(1, InBlockComment);
        QCOMPARE(findOpenParen(cpp, b, close, u')', u'('), 0);
        b.clearLineFlag(1, InBlockComment);
        QCOMPARE(findOpenParen(cpp, b, close, u')', u'('), 2);

        // Forward from inside a block comment: the partner must be in the same comment.
        Buffer c;
        c.basicInsertText(0, QStringLiteral("/*\n( x ) */\n( y */ )"));
        c.setLineFlag(1, InBlockComment);
        c.setLineFlag(2, InBlockComment);
        QCOMPARE(findCloseParen(cpp, c, 3, u'(', u')'), 7);
        QCOMPARE(findCloseParen(cpp, c, 12, u'(', u')'), -1);
    }

    void htmlCommentFlag()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("<div>\n<div> -->\n</div>"));
        int p = int(b.size()) - 6;
        QVERIFY(findOpenTag(b, p));
        QCOMPARE(p, 6);
        b.setLineFlag(1, InBlockComment);
        p = int(b.size()) - 6;
        QVERIFY(findOpenTag(b, p));
        QCOMPARE(p, 0);
    }

    void deepNesting()
    {
        // A million nested braces: the first pairs with the last at 2*depth-1, and from the
        // innermost '{' at depth-1 findMatchingPair finds the first '}' at depth.
        const int depth = 1000000;
        Buffer b;
        b.basicInsertText(0, QString(depth, u'{') + QString(depth, u'}'));
        QCOMPARE(findCloseParen(nullptr, b, 0, u'{', u'}'), 2 * depth - 1);
        QCOMPARE(findOpenParen(nullptr, b, 2 * depth - 1, u'}', u'{'), 0);
        bool d = false;
        QCOMPARE(findMatchingPair(nullptr, b, depth - 1, d), depth);

        // Only opening or only closing brackets at this depth: no partner, given as -1.
        Buffer open;
        open.basicInsertText(0, QString(depth, u'('));
        QCOMPARE(findCloseParen(nullptr, open, 0, u'(', u')'), -1);
        Buffer close;
        close.basicInsertText(0, QString(depth, u')'));
        QCOMPARE(findOpenParen(nullptr, close, depth - 1, u')', u'('), -1);

        // 100000 nested '<i>' tags, searched both ways between the first start tag and the last
        // closing tag.
        const int tags = 100000;
        Buffer html;
        html.basicInsertText(0, QStringLiteral("<i>").repeated(tags) + QStringLiteral("</i>").repeated(tags));
        int p = 0;
        QVERIFY(findCloseTag(html, p));
        QCOMPARE(p, int(html.size()) - 4);
        QVERIFY(findOpenTag(html, p));
        QCOMPARE(p, 0);
        // Many unclosed tags under the start, and many closing tags of names not open.
        Buffer flat;
        flat.basicInsertText(0, QStringLiteral("<div>") + QStringLiteral("<p>").repeated(tags)
                                    + QStringLiteral("</b>").repeated(tags) + QStringLiteral("</div>"));
        p = 0;
        QVERIFY(findCloseTag(flat, p));
        QCOMPARE(p, int(flat.size()) - 6);
    }

    // Every bracket of a random balanced text finds the partner a stack gives.
    void randomBalanced()
    {
        // A new seed each run, put into every failure message so that a failing text can be
        // rebuilt.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        const QString opens = QStringLiteral("([{");
        const QString closes = QStringLiteral(")]}");
        for (int round = 0; round < 200; ++round) {
            QString text;
            std::vector<int> partner;
            std::vector<int> stack;
            // Builds up to 199 characters: about three in ten open a bracket, about three in ten
            // close the innermost open one when any is open, and the rest are filler, line breaks
            // included. partner holds each bracket's expected partner, and brackets still open at
            // the end keep -1.
            const int n = rng.bounded(200);
            for (int i = 0; i < n; ++i) {
                const int r = rng.bounded(10);
                if (r < 3) {
                    stack.push_back(int(text.size()));
                    text += opens[rng.bounded(3)];
                    partner.push_back(-1);
                } else if (r < 6 && !stack.empty()) {
                    const int o = stack.back();
                    stack.pop_back();
                    text += closes[opens.indexOf(text[o])];
                    partner[o] = int(text.size()) - 1;
                    partner.push_back(o);
                } else {
                    text += QStringLiteral("ab \n\r\t")[rng.bounded(6)];
                    partner.push_back(-1);
                }
            }
            Buffer b;
            // No type is passed below, so filler needs no comment or string rules and the stack's
            // partner is the expected result.
            fill(b, text);
            for (int i = 0; i < text.size(); ++i) {
                const QByteArray where = QStringLiteral("seed %1 round %2 at %3").arg(seed).arg(round).arg(i).toUtf8();
                const int o = int(opens.indexOf(text[i]));
                const int c = int(closes.indexOf(text[i]));
                if (o >= 0)
                    QVERIFY2(findCloseParen(nullptr, b, i, opens[o], closes[o]) == partner[i], where.constData());
                else if (c >= 0)
                    QVERIFY2(findOpenParen(nullptr, b, i, closes[c], opens[c]) == partner[i], where.constData());
            }
        }
    }

    // Remembered results go when the text or the comment strings change.
    void cacheFollowsChanges()
    {
        Buffer b;
        // '{' at 0, '(' at 2, the ')' inside '// )' at 8, the last ')' at 11. insertText counts as
        // an edit and undo reverts it, and each time the '}' result must follow the text.
        b.basicInsertText(0, QStringLiteral("{\n(a // )\nb)\n"));
        QCOMPARE(findCloseParen(nullptr, b, 0, u'{', u'}'), -1);
        b.insertText(int(b.size()), QStringLiteral("}"));
        QCOMPARE(findCloseParen(nullptr, b, 0, u'{', u'}'), int(b.size()) - 1);
        b.undo();
        QCOMPARE(findCloseParen(nullptr, b, 0, u'{', u'}'), -1);

        // The same text gives 8 with no type and 11 with CPP, where '// )' is a comment, so a
        // result must not carry over from one type to another.
        QCOMPARE(findCloseParen(nullptr, b, 2, u'(', u')'), 8);
        QCOMPARE(findCloseParen(type(QStringLiteral("CPP")), b, 2, u'(', u')'), 11);

        // A reload changes the text without counting an edit, here keeping the length too.
        Buffer reloaded;
        // Both texts are 19 characters long. After clear and insert, the ')' moves from 3 to 2 and
        // '#endif' from 11 to 13; replacing the ')' at 2 by 'x' then keeps the size but removes
        // the only ')'.
        reloaded.basicInsertText(0, QStringLiteral("(  )\n#if A\n#endif\n\n"));
        QCOMPARE(findCloseParen(nullptr, reloaded, 0, u'(', u')'), 3);
        QCOMPARE(findDirectivePartner(reloaded, 5, 1, false), 11);
        reloaded.clear();
        reloaded.basicInsertText(0, QStringLiteral("( ) \n#if A\nx\n#endif"));
        QCOMPARE(findCloseParen(nullptr, reloaded, 0, u'(', u')'), 2);
        QCOMPARE(findDirectivePartner(reloaded, 5, 1, false), 13);
        QCOMPARE(reloaded.size(), qint64(19));
        reloaded.basicDeleteText(2, 1);
        reloaded.basicInsertText(2, QStringLiteral("x"));
        QCOMPARE(findCloseParen(nullptr, reloaded, 0, u'(', u')'), -1);

        // A new buffer, maybe at the same address, does not see the old one's results.
        for (int i = 0; i < 3; ++i) {
            auto first = std::make_unique<Buffer>();
            first->basicInsertText(0, QStringLiteral("(  )"));
            QCOMPARE(findCloseParen(nullptr, *first, 0, u'(', u')'), 3);
            first.reset();
            auto second = std::make_unique<Buffer>();
            second->basicInsertText(0, QStringLiteral("( ) "));
            QCOMPARE(findCloseParen(nullptr, *second, 0, u'(', u')'), 2);
        }
    }

    void parenPair_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("htmlView");
        QTest::addColumn<int>("matchPos");
        QTest::addColumn<int>("parenPos");
        QTest::addColumn<bool>("unmatched");
        // matchPos is the opening side and parenPos the closing side, -1 where absent. unmatched
        // flags braces that have no partner or are misaligned (two spaces against a tab here), and
        // it stays false for other brackets.
        QTest::newRow("braces aligned") << QStringLiteral("  @{\n  }") << false << 2 << 6 << false;
        QTest::newRow("braces misaligned") << QStringLiteral("  @{\n\t}") << false << 2 << 5 << true;
        QTest::newRow("closing brace") << QStringLiteral("{\n@}") << false << 0 << 2 << false;
        QTest::newRow("brace without partner") << QStringLiteral("@{ x") << false << 0 << -1 << true;
        QTest::newRow("closing brace without partner") << QStringLiteral("x @}") << false << -1 << 2 << true;
        QTest::newRow("paren without partner") << QStringLiteral("@(x") << false << 0 << -1 << false;
        QTest::newRow("brackets on other lines") << QStringLiteral("@[\n  ]") << false << 0 << 4 << false;
        // A conditional line gives both of its lines, but without a partner both sides are -1.
        QTest::newRow("directive") << QStringLiteral("@#if A\n#endif") << false << 0 << 6 << false;
        QTest::newRow("directive without partner") << QStringLiteral("@#if A\n") << false << -1 << -1 << false;
        // Tags pair only when htmlView is set, and letters and full-width brackets give no pair.
        QTest::newRow("tag") << QStringLiteral("@<b>x</b>") << true << 0 << 4 << false;
        QTest::newRow("tag outside html") << QStringLiteral("@<b>x</b>") << false << -1 << -1 << false;
        QTest::newRow("letter") << QStringLiteral("@x(y)") << false << -1 << -1 << false;
        QTest::newRow("full-width is not highlighted") << QString::fromUtf16(u"@\uFF08\uFF09") << false << -1 << -1 << false;
    }

    void parenPair()
    {
        QFETCH(QString, marked);
        QFETCH(bool, htmlView);
        QFETCH(int, matchPos);
        QFETCH(int, parenPos);
        QFETCH(bool, unmatched);
        const MarkedText m = parse(marked);
        Buffer b;
        fill(b, m.text);
        const ParenPair pair = findParenPair(type(QStringLiteral("CPP")), b, m.pos, htmlView);
        QCOMPARE(pair.matchPos, matchPos);
        QCOMPARE(pair.parenPos, parenPos);
        QCOMPARE(pair.unmatched, unmatched);
    }
};

QTEST_GUILESS_MAIN(TestPairFinder)
#include "test_PairFinder.moc"
