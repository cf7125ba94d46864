/*
 * Checks ViewTokenizer by running it over short texts and comparing each token with an expected
 * list. Each token is written by describe as its kind number, flag letters and text. The
 * table-driven tokens test runs every row twice: once over a QStringView and once over a Buffer
 * whose gap lies mid-text, so both sources must give the same tokens. Other slots split one text
 * into two ranges and copy state such as m_inBlockComment, m_inTag, m_tagDepth or the pending text
 * from the first tokenizer into the second, showing what carries across view lines. The last slots
 * test the static helpers isUrlChar and indexOfTabOrZenSpace.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

#include "Buffer.h"
#include "TestTypes.h"
#include "TypeSettings.h"
#include "ViewTokenizer.h"

namespace {
// One token as "kind flags:text"; flags c (began in a comment), t (began in a tag),
// s (inside a script element after it), p (inside PHP after it), k (goes on with a word or number cut before it).
QString describe(const ViewTokenizer &t)
{
    // Flags are appended in the fixed order c, t, s, p, k, so an expected string such as
    // "2ts:script" must list its letters in that order.
    QString flags;
    if (t.m_tokenInComment)
        flags += QLatin1Char('c');
    if (t.m_tokenInTag)
        flags += QLatin1Char('t');
    if (t.m_inScript)
        flags += QLatin1Char('s');
    if (t.m_inPhp)
        flags += QLatin1Char('p');
    if (t.m_tokenContinues)
        flags += QLatin1Char('k');
    return QString::number(t.m_kind) + flags + QLatin1Char(':') + t.m_token;
}

QStringList tokensOf(ViewTokenizer &t)
{
    QStringList list;
    // An empty token ends the list. The 10000-step guard turns a tokenizer that never returns
    // empty into a "<no end>" entry, so the comparison fails instead of the test hanging.
    for (int guard = 0; guard < 10000; ++guard) {
        if (t.nextToken().isEmpty())
            return list;
        list << describe(t);
    }
    list << QStringLiteral("<no end>");
    return list;
}

// A buffer holding text with its gap somewhere in the middle, so that reads cross it.
void fillWithGap(Buffer &buffer, const QString &text)
{
    // For "abcd", half is 2: the buffer first gets "ab#cd", then the '#' at index 2 is deleted, so
    // the text reads "abcd" again; tokens() asserts that the store still has a gap.
    const qsizetype half = text.size() / 2;
    buffer.basicInsertText(0, text.left(half) + QStringLiteral("#") + text.mid(half));
    buffer.basicDeleteText(half, 1);
}
}

class TestViewTokenizer : public QObject
{
    Q_OBJECT

private:
    TestTypes m_types;

    TypeSettings *type(const QString &name) { return m_types.get(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // These are the settings the rows rely on: CPP's line comment is "//", and HTML has the
        // HTMLTag flag that the tag rows need while CPP lacks it.
        QVERIFY(m_types.isValid());
        QCOMPARE(type("CPP")->text(TypeSettings::Text::LineComment), QStringLiteral("//"));
        QVERIFY(type("HTML")->flag(TypeSettings::Flag::HTMLTag));
        QVERIFY(!type("CPP")->flag(TypeSettings::Flag::HTMLTag));
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("keepEntities");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QString tab = QStringLiteral("\t");
        // keep defaults to false; only the "entities kept" row sets it, and it ends up in
        // m_keepEntities.
        auto row = [](const char *name, const char *type, const QString &text, const QStringList &expected,
                      bool keep = false) {
            QTest::newRow(name) << QString::fromLatin1(type) << keep << text << expected;
        };

        // Comments
        row("line comment", "CPP", "//x", {"8c://", "2c:x"});
        // An opener of the other comment kind met inside a comment is not a marker: it gets a
        // different kind from the real markers and only shares the c flag.
        row("block start in line comment", "CPP", "x//a/*b", {"2:x", "8c://", "2c:a", "13c:/*", "2c:b"});
        row("line start in block comment", "CPP", "a/*b//c*/d", {"2:a", "8c:/*", "2c:b", "13c://", "2c:c", "8c:*/", "2:d"});
        // The run "=-" is cut before "//", so the comment marker stays a token of its own.
        row("run stops at comment", "CPP", "a=-//b", {"2:a", "13:=-", "8c://", "2c:b"});
        row("empty comment strings", "Default", "a//b/*c", {"2:a", "13://", "2:b", "13:/*", "2:c"});
        // The space before Python's "#" has no flag; the space after it already has c.
        row("python comment", "PYTHON", "x # y", {"2:x", "13: ", "8c:#", "13c: ", "2c:y"});
        row("html comment", "HTML", "a<!--b-->c", {"2:a", "8c:<!--", "2c:b", "8c:-->", "2:c"});

        // Words, numbers, URLs
        row("words and run", "CPP", "foo_1 += bar", {"2:foo_1", "13: += ", "2:bar"});
        // A '#' directly followed by letters joins the word; a lone '#' joins the run after it, as
        // in "# ".
        row("hash word", "CPP", "#define X", {"2:#define", "13: ", "2:X"});
        row("lone hash", "CPP", "# 1", {"13:# ", "3:1"});
        // Only in CSS does a leading '-' belong to the word.
        row("css dash word", "CSS", "-webkit-box:1", {"2:-webkit-box", "13::", "3:1"});
        row("dash outside css", "CPP", "-webkit", {"13:-", "2:webkit"});
        // Letters after digits stay in the number token ("12ab", "0x1F"), but '.' splits "3.5"
        // into three tokens.
        row("numbers", "CPP", "12ab 0x1F 3.5", {"3:12ab", "13: ", "3:0x1F", "13: ", "3:3", "13:.", "3:5"});
        // The URL token takes in '/', '?', '=' and '&' and stops at the space.
        row("url", "CPP", "see https://x.org/a?b=1&c end",
            {"2:see", "13: ", "11:https://x.org/a?b=1&c", "13: ", "2:end"});
        row("url stops at quote", "CPP", "http://a.b\"x", {"11:http://a.b", "13:\"", "2:x"});
        // "http:" without "//" is not taken as a URL, so it splits into word, run and word.
        row("http without slashes", "CPP", "http:x", {"2:http", "13::", "2:x"});

        // Words, numbers and runs longer than a token may be come in pieces, each going on as what it began as.
        const int max = ViewTokenizer::MaxToken;
        // as holds exactly MaxToken letters, the most one token may hold.
        const QString as = QString(max, u'a');
        // The word is cut after MaxToken characters; the rest "1int" keeps the word kind and gets
        // k, even though it starts with a digit.
        row("long word in pieces", "CPP", as + "1int x", {"2:" + as, "2k:1int", "13: ", "2:x"});
        row("word of the longest token", "CPP", as + " b", {"2:" + as, "13: ", "2:b"});
        row("long number in pieces", "CPP", "1" + QString(max - 1, u'0') + "ab//c",
            {"3:1" + QString(max - 1, u'0'), "3k:ab", "8c://", "2c:c"});
        row("long word over two pieces", "CPP", as + as + "b", {"2:" + as, "2k:" + as, "2k:b"});
        // MaxToken+3 '=' give one full piece and a "===" piece; the second piece carries no k,
        // because k belongs only to words and numbers.
        row("long run in pieces", "CPP", QString(max + 3, u'='), {"13:" + QString(max, u'='), "13:==="});

        // Strings
        row("escaped quote", "CPP", "\"a\\\"b\" c", {"4:\"a\\\"b\"", "13: ", "2:c"});
        row("single quotes", "CPP", "'x'y", {"4:'x'", "2:y"});
        // With an 'r' prefix the backslash does not escape, so the string closes at the
        // backslashed quote and the last quote is left unpaired.
        row("python raw string", "PYTHON", "r\"a\\\"b\"", {"2:r", "4:\"a\\\"", "2:b", "13:\""});
        row("python plain string", "PYTHON", "u\"a\\\"b\"", {"2:u", "4:\"a\\\"b\""});
        // A C# verbatim string ignores backslash escapes, and its '@' is part of the string token.
        row("csharp verbatim", "C#", "@\"a\\\"b", {"4:@\"a\\\"", "2:b"});
        row("csharp verbatim unclosed", "C#", "@\"ab", {"13:@\"", "2:ab"});
        row("at outside csharp", "CPP", "@\"a\"", {"13:@", "4:\"a\""});
        row("unclosed string", "CPP", "\"ab", {"13:\"", "2:ab"});
        // The closing quote is not looked for past a line break, so both quotes stay runs.
        row("string ends at line break", "CPP", "\"a\nb\"", {"13:\"", "2:a", "10:\u2193", "2:b", "13:\""});
        // A tab or ideographic space inside a string is split off as its own piece that keeps the
        // string kind.
        row("string with tab", "CPP", "\"x" + tab + "y\"", {"4:\"x", "4:" + tab, "4:y\""});
        row("string with zen space", "CPP", QStringLiteral("'a\u3000b'"), {"4:'a", QStringLiteral("4:\u3000"), "4:b'"});
        // 254 characters between the quotes still pair them; the next row, with 255, leaves both
        // quotes as runs.
        row("string up to look-ahead", "CPP", "\"" + QString(254, u'a') + "\"",
            {"4:\"" + QString(254, u'a') + "\""});
        row("string past look-ahead", "CPP", "\"" + QString(255, u'a') + "\"",
            {"13:\"", "2:" + QString(255, u'a'), "13:\""});

        // Line breaks and control characters
        row("line breaks", "CPP", "a\r\nb\nc\rd", {"2:a", QStringLiteral("10:\u23CE"), "2:b", QStringLiteral("10:\u2193"), "2:c",
                                                  QStringLiteral("10:\u2190"), "2:d"});
        row("controls", "CPP", QStringLiteral("a\tb\u3000c\x01"), {"2:a", "6:\t", "2:b", QStringLiteral("6:\u3000"), "2:c", "6:\x01"});
        // Non-ASCII letters are not word characters; the '_' after them stays in their run, and
        // 'x' starts a word.
        row("run over non-ascii", "CPP", QStringLiteral("\u65E5\u672C_x"), {QStringLiteral("13:\u65E5\u672C_"), "2:x"});

        // HTML
        row("tag", "HTML", "<a href=\"x\">t</a>",
            {"7t:<", "2t:a", "13t: ", "2t:href", "13t:=", "4t:\"x\"", "7t:>", "2:t", "7t:</", "2t:a", "7t:>"});
        row("tag marks off", "CPP", "<a>b</a>", {"13:<", "2:a", "13:>", "2:b", "13:</", "2:a", "13:>"});
        row("self-closing then tag", "HTML", "<br/><p>x", {"7t:<", "2t:br", "13t:/>", "7t:<", "2t:p", "7t:>", "2:x"});
        // A '<' inside a tag opens a nested one, whose '>' stays inside the tag; only the outer
        // '>' returns to text.
        row("nested lt in tag", "HTML", "<a<b>c>d", {"7t:<", "2t:a", "7t:<", "2t:b", "13t:>", "2t:c", "7t:>", "2:d"});
        row("gt ends run in tag", "HTML", "<a =>b", {"7t:<", "2t:a", "13t: =>", "2:b"});
        // A '<' or "</" not followed by a letter does not open a tag.
        row("lt slash no letter", "HTML", "a </ b", {"2:a", "13: ", "13:</ ", "2:b"});
        row("lt not a tag", "HTML", "a < b", {"2:a", "13: ", "13:< ", "2:b"});
        // Inside script, "<b" is not a tag; only "</script" ends it. The s flag starts on the name
        // "script" itself.
        row("script", "HTML", "<script>if(a<b)x</script>y",
            {"7t:<", "2ts:script", "7ts:>", "2s:if", "13s:(", "2s:a", "13s:<", "2s:b", "13s:)", "2s:x",
             "7t:</", "2t:script", "7t:>", "2:y"});
        row("script end tag other case", "HTML", "<script>x</SCRIPT>", {"7t:<", "2ts:script", "7ts:>", "2s:x",
                                                                      "7t:</", "2t:SCRIPT", "7t:>"});
        // Tokens from "<?" on carry p, but the closing "?>" itself does not.
        row("php", "HTML", "<?php $a; ?>b", {"0p:<?", "2p:php", "13p: $", "2p:a", "13p:; ", "0:?>", "2:b"});
        row("question mark outside php", "HTML", "a?>b", {"2:a", "13:?>", "2:b"});
        // Known entities become their character, and "&nbsp;" becomes a space.
        row("entities", "HTML", "a&gt;b&lt;&amp;&nbsp;c", {"2:a", "12:>", "2:b", "12:<", "12:&", "12: ", "2:c"});
        row("entities kept", "HTML", "a&gt;b", {"2:a", "13:&", "2:gt", "13:;", "2:b"}, true);
        // "&quot;" is not decoded, and the next row shows that names are matched by case.
        row("unknown entity", "HTML", "&quot;", {"13:&", "2:quot", "13:;"});
        row("entity case", "HTML", "&GT;", {"13:&", "2:GT", "13:;"});
        row("ampersand outside html", "CPP", "a&gt;", {"2:a", "13:&", "2:gt", "13:;"});
    }

    void tokens()
    {
        QFETCH(QString, typeName);
        QFETCH(bool, keepEntities);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const int n = static_cast<int>(text.size());

        // The arguments are start, length and limit; here the whole text is one range ending at
        // its own limit.
        ViewTokenizer fromString(type(typeName), QStringView(text), 0, n, n);
        fromString.m_keepEntities = keepEntities;
        QCOMPARE(tokensOf(fromString), expected);

        Buffer buffer;
        fillWithGap(buffer, text);
        // A text shorter than two characters leaves no mid-text gap to check.
        QVERIFY(buffer.store().gapLen() > 0 || n < 2);
        ViewTokenizer fromBuffer(type(typeName), &buffer, 0, n, n);
        fromBuffer.m_keepEntities = keepEntities;
        QCOMPARE(tokensOf(fromBuffer), expected);
    }

    void blockCommentAcrossLines()
    {
        const QString text = QStringLiteral("a /* b\nc */ d\n");
        // The first range ends after the LF, still inside the comment, so m_inBlockComment is left
        // set.
        ViewTokenizer first(type("CPP"), QStringView(text), 0, 7, 7);
        QCOMPARE(tokensOf(first), QStringList({"2:a", "13: ", "8c:/*", "13c: ", "2c:b", "10c:\u2193"}));
        QVERIFY(first.m_inBlockComment);

        ViewTokenizer second(type("CPP"), QStringView(text), 7, 7, 14);
        // Only this copied flag tells the second tokenizer it starts inside a comment; without it
        // "c " would come out plain.
        second.m_inBlockComment = first.m_inBlockComment;
        QCOMPARE(tokensOf(second), QStringList({"2c:c", "13c: ", "8c:*/", "13: ", "2:d", "10:\u2193"}));
        QVERIFY(!second.m_inBlockComment);
    }

    void lineCommentEndsWithRange()
    {
        const QString text = QStringLiteral("// a\nb");
        ViewTokenizer first(type("CPP"), QStringView(text), 0, 5, 5);
        tokensOf(first);
        QVERIFY(first.m_inLineComment);
        // The second tokenizer gets no copied state, and the line comment does not reach past its
        // range, so "b" is plain.
        ViewTokenizer second(type("CPP"), QStringView(text), 5, 1, 6);
        QCOMPARE(tokensOf(second), QStringList({"2:b"}));
    }

    void tagAcrossLines()
    {
        const QString text = QStringLiteral("<a\nhref=1>x");
        ViewTokenizer first(type("HTML"), QStringView(text), 0, 3, 3);
        tokensOf(first);
        QVERIFY(first.m_inTag);
        ViewTokenizer second(type("HTML"), QStringView(text), 3, 8, 11);
        // Both m_inTag and m_tagDepth are copied, so "href=1" keeps t and its '>' closes the tag.
        second.m_inTag = first.m_inTag;
        second.m_tagDepth = first.m_tagDepth;
        QCOMPARE(tokensOf(second), QStringList({"2t:href", "13t:=", "3t:1", "7t:>", "2:x"}));
    }

    // A string cut by the end of a view line goes on in the next range as pending text.
    void stringCutAtRangeEnd()
    {
        const QString text = QStringLiteral("ab \"cd\" x");
        // The range ends at 5, inside "cd", but the limit 9 lets the closing quote be found. The
        // token is cut to "\"c", and the rest "d\"" is kept as pending.
        ViewTokenizer first(type("CPP"), QStringView(text), 0, 5, 9);
        QCOMPARE(tokensOf(first), QStringList({"2:ab", "13: ", "4:\"c"}));
        QCOMPARE(first.pending(), QStringLiteral("d\""));

        ViewTokenizer second(type("CPP"), QStringView(text), 5, 4, 9);
        // The pending text comes out first as one string token and stands in for the characters it
        // covers; reading resumes after them with " x".
        second.setPending(first.pending());
        QCOMPARE(tokensOf(second), QStringList({"4:d\"", "13: ", "2:x"}));
    }

    void stringBeyondLimit()
    {
        // The partner quote lies after the end of the document line.
        const QString text = QStringLiteral("\"ab\"");
        // The limit 3 excludes the closing quote at index 3, so the opening quote cannot be
        // paired.
        ViewTokenizer t(type("CPP"), QStringView(text), 0, 3, 3);
        QCOMPARE(tokensOf(t), QStringList({"13:\"", "2:ab"}));
    }

    void fullWordReadsOnToLimit()
    {
        const QString text = QStringLiteral("abcdef gh");
        ViewTokenizer t(type("CPP"), QStringView(text), 0, 3, 9);
        // nextToken stops at the range end, 3, while fullWord reads the word on toward the limit;
        // afterwards no tokens remain.
        QCOMPARE(t.nextToken(), QStringLiteral("abc"));
        QCOMPARE(t.fullWord(), QStringLiteral("abcdef"));
        QCOMPARE(t.nextToken(), QString());

        ViewTokenizer bounded(type("CPP"), QStringView(text), 0, 3, 4);
        bounded.nextToken();
        QCOMPARE(bounded.fullWord(), QStringLiteral("abcd"));
    }

    void entitySource()
    {
        const QString text = QStringLiteral("&nbsp;");
        ViewTokenizer t(type("HTML"), QStringView(text), 0, 6, 6);
        // entitySource gives the raw text behind the decoded token, and m_pos has moved past the
        // ';'.
        QCOMPARE(t.nextToken(), QStringLiteral(" "));
        QCOMPARE(t.entitySource(), QStringLiteral("&nbsp;"));
        QCOMPARE(t.m_pos, 6);
    }

    void replacedCommentStrings()
    {
        // The painter switches to the strings of an embedded script.
        const QString text = QStringLiteral("x//y");
        ViewTokenizer t(type("HTML"), QStringView(text), 0, 4, 4);
        // The strings set here, as for an embedded script, make "//" start a comment.
        t.setLineComment(QStringLiteral("//"));
        t.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
        QCOMPARE(tokensOf(t), QStringList({"2:x", "8c://", "2c:y"}));
    }

    void rangeClampedToText()
    {
        const QString text = QStringLiteral("ab");
        // A length and limit past the text are cut to its size, and a null type still tokenizes,
        // giving one word.
        ViewTokenizer t(type("CPP"), QStringView(text), 0, 100, 100);
        QCOMPARE(tokensOf(t), QStringList({"2:ab"}));
        ViewTokenizer none(nullptr, QStringView(text), 0, 2, 2);
        QCOMPARE(tokensOf(none), QStringList({"2:ab"}));
    }

    void urlChars()
    {
        const QString yes = QStringLiteral("aZ09!#$%&'()*+,-./:;=?@_|~");
        for (QChar c : yes)
            QVERIFY2(ViewTokenizer::isUrlChar(c), qPrintable(QString(c)));
        // Space, quote, brackets, DEL and non-ASCII are rejected; the message prints the code in
        // hex because some of these do not print.
        const QString no = QStringLiteral(" \"<>[]^{}\\`\t\x7f\u00e9\u3042");
        for (QChar c : no)
            QVERIFY2(!ViewTokenizer::isUrlChar(c), qPrintable(QString::number(c.unicode(), 16)));
    }

    void tabOrZenSpace()
    {
        QCOMPARE(ViewTokenizer::indexOfTabOrZenSpace(QStringLiteral("abc")), -1);
        QCOMPARE(ViewTokenizer::indexOfTabOrZenSpace(QStringLiteral("ab\tc")), 2);
        QCOMPARE(ViewTokenizer::indexOfTabOrZenSpace(QStringLiteral("a\u3000\t")), 1);
    }
};

QTEST_MAIN(TestViewTokenizer)
#include "test_ViewTokenizer.moc"
