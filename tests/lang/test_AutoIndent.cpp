/*
 * Feeds marked-up snippets to autoIndentText and the helpers it builds on, and checks what each
 * returns. Every case writes its text into a fresh Buffer with basicInsertText and passes a
 * TypeSettings taken by name from TestTypes, so the result depends only on the text, the position
 * and the type. The autoIndent rows use "@" for the cursor, and each row is checked once with an
 * LF line break and once with CRLF. The other slots check the helpers on their own: the token scan
 * of a line, the last token, the block keywords, the unindent width and the check for an indent
 * that holds nothing else.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

#include "AutoIndent.h"
#include "Buffer.h"
#include "TestTypes.h"
#include "TypeSettings.h"

// initTestCase checks the loaded types before any slot calls type().
class TestAutoIndent : public QObject
{
    Q_OBJECT

private:
    TestTypes m_types;

    // Looks the settings up by type name, such as "CPP" or "PYTHON".
    TypeSettings *type(const QString &name) { return m_types.get(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_types.isValid());
    }

    // "@" marks the cursor; the result is the text Enter inserts there.
    void autoIndent_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("expected");
        // Each row gives the type name, the text with "@" at the cursor, and what Enter should
        // insert, starting with the line break.
        auto row = [](const char *name, const char *typeName, const char *marked, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(typeName) << QString::fromLatin1(marked)
                                << QString::fromLatin1(expected);
        };
        row("plain line", "CPP", "    x = 1;@", "\n    ");
        // A block head with no body adds one level: 4 spaces on 4 gives 8.
        row("block head", "CPP", "    if (x)@", "\n        ");
        row("block head before a brace", "CPP", "    if (x)@ {", "\n    ");
        // A head that carries its own statement on the line adds nothing.
        row("block head with a statement", "CPP", "  while (x) y();@", "\n  ");
        row("after an opening brace", "CPP", "\tint f() {@", "\n\t\t");
        // The closing brace at the start of the line does not lower the indent: 2 spaces plus a
        // 4-space level gives 6.
        row("else block", "CPP", "  } else {@", "\n      ");
        // After a one-statement body the indent falls back to the head's 2 spaces.
        row("one-statement body", "CPP", "  if (y)\n    x = 1;@", "\n  ");
        row("body after a braced head", "CPP", "  if (y) {\n    x = 1;@", "\n    ");
        row("continuation", "CPP", "    foo(a,\n        b);@", "\n    ");
        // After a continuation the indent comes from the line where the statement starts, even
        // when the continuation is less indented.
        row("unindented continuation", "CPP", "    foo(a,\nb);@", "\n    ");
        row("continuation under a head", "CPP", "  if (a)\n    foo(a,\n        b);@", "\n  ");
        row("before a closing brace", "CPP", "\tif (a) {\n\t\tx;\n\t\t@}", "\n\t");
        row("before an unmatched closing brace", "CPP", "  x;\n  @}", "\n  ");
        row("label", "CPP", "  class A {\n  public:@", "\n  ");
        row("two labels", "CPP", "  class A {\n  public:\n  private:@", "\n  ");
        // A case label indents its body by one level, though a plain label keeps its own indent.
        row("case", "CPP", "  switch (x) {\n  case 1:@", "\n      ");
        row("default below switch", "CPP", "  switch (x) {\n  default:@", "\n      ");
        row("braced one-line body", "CPP", "  if (a)\n    { b(); }@", "\n  ");
        row("closing brace alone", "CPP", "  if (a)\n    }@", "\n    ");
        // The line comment hides its "{", so nothing is added.
        row("line comment ends the scan", "CPP", "  x; // if (y) {@", "\n  ");
        row("block comment skipped", "CPP", "  x = 1; /* { */@", "\n  ");
        // With the cursor inside the leading blanks nothing follows the line break.
        row("inside leading blanks", "CPP", "  @  x = 1;", "\n");
        row("inside leading blanks of a continuation", "CPP", "    foo(a,\n  @  b);", "\n");
        row("cursor on the first word", "CPP", "  i@f (x)", "\n  ");
        row("C#", "C#", "  for (;;)@", "\n      ");
        row("JAVA", "JAVA", "  do@", "\n      ");
        row("PHP", "PHP", "  if ($a) {@", "\n      ");
        // JS and HLSL only copy the indent, so a brace or head adds no level.
        row("JS is not C-like here", "JS", "  if (x) {@", "\n  ");
        row("HLSL is not C-like here", "HLSL", "  if (x)@", "\n  ");
        row("python block", "PYTHON", "    def f():@", "\n        ");
        row("python block indented by a TAB", "PYTHON", "\tdef f():@", "\n\t\t");
        // With no indent to copy, the Python block level is a tab.
        row("unindented python block", "PYTHON", "def f():@", "\n\t");
        // The added level follows the last blank before the text: a tab after " \t", four spaces
        // after "\t  ".
        row("block head after spaces and a TAB", "CPP", " \tif (x)@", "\n \t\t");
        row("block head after a TAB and spaces", "CPP", "\t  if (x)@", "\n\t      ");
        row("python before the colon", "PYTHON", "    def f()@:", "\n    ");
        row("python statement", "PYTHON", "    x = 1@", "\n    ");
        row("python comment after the colon", "PYTHON", "    if x: # y@", "\n        ");
        row("python inside blanks", "PYTHON", "  @  def f():", "\n");
        row("other type", "TXT", "\t  text {@", "\n\t  ");
        // Empty text and an empty last line both give only the line break.
        row("empty text", "CPP", "@", "\n");
        row("empty last line", "CPP", "  x;\n@", "\n");
    }

    // The "@" is removed before the text goes into the Buffer, so pos is the cursor's offset in
    // the real text.
    void autoIndent()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, marked);
        QFETCH(QString, expected);
        const int pos = int(marked.indexOf(u'@'));
        QString text = marked;
        text.remove(pos, 1);
        Buffer b;
        b.basicInsertText(0, text);
        QCOMPARE(autoIndentText(type(typeName), b, pos, QStringLiteral("\n")), expected);
        // The document's own line break leads the result.
        QCOMPARE(autoIndentText(type(typeName), b, pos, QStringLiteral("\r\n")), QStringLiteral("\r") + expected);
    }

    // Columns are what lineTokens returns (the leading blank count) and what it writes out: first,
    // last and next-to-last tokens, the token count and where the next-to-last token starts.
    void lineTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("beforeLast");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("beforeLastPos");
        QTest::newRow("statement") << QStringLiteral("  foo(a);") << 2 << "foo" << ";" << ")" << 5 << 7;
        // The leading "}" counts as a token, but first is "else": three tokens, with "else" at 3
        // as the one before last.
        QTest::newRow("leading brace") << QStringLiteral("\t} else {") << 1 << "else" << "{" << "else" << 3 << 3;
        // The scan stops at "//": a, =, b and ; make four tokens.
        QTest::newRow("line comment") << QStringLiteral("a = b; // c d") << 0 << "a" << ";" << "b" << 4 << 4;
        // The block comment is skipped, leaving two tokens, so the one before last is "a" at 0.
        QTest::newRow("block comment") << QStringLiteral("a /* b */ c") << 0 << "a" << "c" << "a" << 2 << 0;
        QTest::newRow("one token") << QStringLiteral("  }") << 2 << "}" << "}" << "" << 1 << -1;
        // A line of blanks still counts one token, with empty strings and position -1.
        QTest::newRow("empty") << QStringLiteral("   ") << 3 << "" << "" << "" << 1 << -1;
    }

    void lineTokens()
    {
        QFETCH(QString, text);
        QFETCH(int, blanks);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, beforeLast);
        QFETCH(int, count);
        QFETCH(int, beforeLastPos);
        Buffer b;
        // A following line is appended so the scan must stop at the end bound given by text.size()
        // and not run into "next;".
        b.basicInsertText(0, text + QStringLiteral("\nnext;"));
        QString f, l, bl;
        int c = 0;
        int blp = 99; // whatever the caller held before
        QCOMPARE(::lineTokens(type(QStringLiteral("CPP")), b, 0, int(text.size()), f, l, bl, c, blp), blanks);
        QCOMPARE(f, first);
        QCOMPARE(l, last);
        QCOMPARE(bl, beforeLast);
        QCOMPARE(c, count);
        QCOMPARE(blp, beforeLastPos);
    }

    // The text has three lines: 0 to 12, 12 to 24 and 24 to 28, each end just past its line break.
    void lastToken()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("  a b; // c\n  /* x */ y\n   \n"));
        TypeSettings *cpp = type(QStringLiteral("CPP"));
        int pos = -1;
        // "// c" is ignored, so ";" at offset 5 is the last token.
        QCOMPARE(lastTokenOfLine(cpp, b, 0, 12, pos), QStringLiteral(";"));
        QCOMPARE(pos, 5);
        // After the block comment is skipped, "y" at 22 is the last token.
        QCOMPARE(lastTokenOfLine(cpp, b, 12, 24, pos), QStringLiteral("y"));
        QCOMPARE(pos, 22);
        // The blank line gives no token, and pos is set to 27, its line break.
        QCOMPARE(lastTokenOfLine(cpp, b, 24, 28, pos), QString());
        QCOMPARE(pos, 27);
        QCOMPARE(lastTokenOfLine(cpp, b, 5, 5, pos), QString());
    }

    // Only the exact, lower-case keywords count: "If", "case", "foreach" and the empty string do
    // not.
    void blockStatement()
    {
        for (const char *w : {"do", "else", "if", "for", "switch", "while"})
            QVERIFY(isBlockStatement(QString::fromLatin1(w)));
        for (const char *w : {"case", "If", "foreach", ""})
            QVERIFY(!isBlockStatement(QString::fromLatin1(w)));
    }

    // The expected width is the number of leading characters an unindent removes: up to one tab
    // width of spaces, or a single character when a tab comes first or second.
    void unindent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tabWidth");
        QTest::addColumn<int>("width");
        QTest::newRow("two spaces") << QStringLiteral("  x") << 4 << 2;
        QTest::newRow("tab then spaces") << QStringLiteral("\t  x") << 4 << 1;
        // Six spaces with tab width 4 give only 4, one level.
        QTest::newRow("more spaces than a tab") << QStringLiteral("      x") << 4 << 4;
        QTest::newRow("spaces then tab") << QStringLiteral(" \tx") << 4 << 1;
        // A tab width of 0 removes nothing.
        QTest::newRow("tab width 0") << QStringLiteral("  x") << 0 << 0;
        QTest::newRow("no blanks") << QStringLiteral("x") << 4 << 0;
        QTest::newRow("blank line") << QStringLiteral("  ") << 4 << 2;
    }

    void unindent()
    {
        QFETCH(QString, text);
        QFETCH(int, tabWidth);
        QFETCH(int, width);
        Buffer b;
        b.basicInsertText(0, QStringLiteral("a\n") + text + QStringLiteral("\nb"));
        QCOMPARE(unindentWidth(b, 1, tabWidth), width);
    }

    // Offsets in this text: the "\t" lines' tabs are at 7, 9 and 12, the line breaks at 6, 8 and
    // 11, and the length is 13.
    void autoIndentOnly()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("if (x)\n\t\n\tx\n\t"));
        const QString ind = QStringLiteral("\t");
        QVERIFY(isAutoIndentOnly(b, 8, 8, ind));   // before a line break
        QVERIFY(isAutoIndentOnly(b, 13, 13, ind)); // at the end of the text
        QVERIFY(!isAutoIndentOnly(b, 8, 7, ind));  // typed on since
        QVERIFY(!isAutoIndentOnly(b, 10, 10, ind)); // before a character
        QVERIFY(!isAutoIndentOnly(b, 8, 8, QString()));
        QVERIFY(!isAutoIndentOnly(b, 8, 8, QStringLiteral("  ")));
    }
};

// The GUI-less main is enough, since these tests only use Buffer and TypeSettings and no widgets.
QTEST_GUILESS_MAIN(TestAutoIndent)
#include "test_AutoIndent.moc"
