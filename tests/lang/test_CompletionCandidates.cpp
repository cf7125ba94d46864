/*
 * Checks the completion helpers against small inputs: template lines read from per-type files and
 * their escapes, standard header names, file names under a base folder, keywords from a type's
 * settings, the file-name contexts of include lines and src attributes, and the close-tag
 * candidates read from a Buffer. Buffers are filled by helpers that put the store's gap before,
 * inside or after the text, so each scan is run on both sides of the gap and across it.
 * initTestCase points DataDir at the source data folder, which the template and zen tests rely on;
 * one test swaps that folder and puts it back with a scope guard.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "Buffer.h"
#include "CompletionCandidates.h"
#include "DataDir.h"
#include "TestTypes.h"
#include "TypeSettings.h"

namespace {

// A buffer holding text with its gap in the middle, so that reads cross it.
void fill(Buffer &buffer, const QString &text)
{
    // The gap is left at split: "abcd" is stored as "ab#cd", and deleting the '#' at 2 leaves two
    // characters before the gap, which closeTags confirms as text.size() / 2.
    const qsizetype split = text.size() / 2;
    buffer.basicInsertText(0, text.left(split) + QStringLiteral("#") + text.mid(split));
    buffer.basicDeleteText(split, 1);
}

// The gap before all of text, inside it, or after it (a blank follows there): the close-tag scan reads the text
// straight from memory when it lies on one side of the gap.
enum class Gap { Before, Inside, After };

// closeTags checks firstPartLength after this: 0 for Before, text.size() for After, text.size() /
// 2 for Inside.
void fillWithGap(Buffer &buffer, const QString &text, Gap gap)
{
    if (gap == Gap::Inside) {
        fill(buffer, text);
        return;
    }
    if (gap == Gap::After) {
        // Text put in front of the blank ends where the gap stays.
        buffer.basicInsertText(0, QStringLiteral(" "));
        buffer.basicInsertText(0, text);
        return;
    }
    // Gap::Before: the '#' put in at 0 and taken out again moves the gap to the start, so
    // firstPartLength is 0.
    buffer.basicInsertText(0, text + QLatin1Char(' '));
    buffer.basicInsertText(0, QStringLiteral("#"));
    buffer.basicDeleteText(0, 1);
}

bool touch(const QString &path)
{
    // The file is created empty and closed when f goes out of scope; only whether it opened is
    // returned.
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

QStringList lines(const char *s)
{
    // Empty parts are skipped, so lines("") is an empty list, which the close-tag rows use for "no
    // candidates".
    return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestCompletionCandidates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Template files and zenCoding.txt are then looked up in the source tree's data folder.
    void initTestCase() { DataDir::setOverrideDir(QStringLiteral(TLN_SOURCE_DATA_DIR)); }

    void templatesBelongToTheirKeyword()
    {
        const QString file = QStringLiteral("for (a)\n  for x  \nforeach (b)\nfor\nfor_x\nfore\nfor\\nbody\n\n"
                                            "\tfor\t(c)\r\nif (d)\n");
        QStringList list;
        // A trimmed line is kept when it starts with the keyword followed by a non-word character
        // (space, tab, '(' or a backslash): "foreach (b)", "for_x" and "fore" are dropped, and so
        // is a line holding only the keyword. Trailing blanks and the '\r' are trimmed away.
        pickAutoCmplTemplates(list, QStringLiteral("for"), file);
        QCOMPARE(list, QStringList({QStringLiteral("for (a)"), QStringLiteral("for x"),
                                    QStringLiteral("for\\nbody"), QStringLiteral("for\t(c)")}));
        list.clear();
        pickAutoCmplTemplates(list, QStringLiteral("foreach"), file);
        QCOMPARE(list, QStringList({QStringLiteral("foreach (b)")}));
        // Nothing for an empty keyword or a missing file.
        pickAutoCmplTemplates(list, QString(), file);
        loadAutoCmplFile(list, QStringLiteral("for"), QStringLiteral("NO_SUCH_TYPE"));
        QCOMPARE(list.size(), 1);
    }

    // Template files are read only when they are plain files: a FIFO in their place blocked the first completion.
    void templateFilesThatAreNoPlainFilesGiveNothing()
    {
        QTemporaryDir dir;
        // CPP.txt is a folder, HTML.txt a FIFO and JS.txt a link to a character device; none of
        // them is a regular file.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("autoCmpl/CPP.txt"))); // a folder
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("autoCmpl/HTML.txt"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("autoCmpl/JS.txt"))));
        DataDir::setOverrideDir(dir.path());
        // The guard restores the data folder even when a QVERIFY below returns early, so later
        // tests still find the installed templates.
        const auto back = qScopeGuard([] { DataDir::setOverrideDir(QStringLiteral(TLN_SOURCE_DATA_DIR)); });
        for (const char *type : {"CPP", "HTML", "JS"}) {
            QStringList list;
            loadAutoCmplFile(list, QStringLiteral("for"), QString::fromLatin1(type));
            QVERIFY2(list.isEmpty(), type);
        }
    }

    void templateEscapes()
    {
        // cursor starts at -2 to show that expandTemplate sets it: \c marks offset 4 (after "if
        // ("), each \n becomes the given line break with its indent "\n  ", and \t becomes a tab.
        int cursor = -2;
        QCOMPARE(expandTemplate(QStringLiteral("if (\\c) {\\n\\t\\n}"), QStringLiteral("\n  "), cursor),
                 QStringLiteral("if () {\n  \t\n  }"));
        QCOMPARE(cursor, 4);
        // A doubled backslash gives one, an unknown escape \q drops its backslash, and a lone
        // trailing backslash stays; with no \c the cursor is set back to -1.
        QCOMPARE(expandTemplate(QStringLiteral("a\\\\b\\qc\\"), QStringLiteral("\n"), cursor),
                 QStringLiteral("a\\bqc\\"));
        QCOMPARE(cursor, -1);
        QCOMPARE(templateDisplayText(QStringLiteral("if (\\ccond) {\\n\\t\\n}\\\\")), QStringLiteral("if (cond) {   }\\"));
    }

    void standardHeaders()
    {
        QCOMPARE(stdHeaderNames().size(), 99);
        QStringList list;
        QVERIFY(stdHeaderCandidates(list, QStringLiteral("cst")));
        QCOMPARE(list, lines("cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring"));
        list.clear();
        // The prefix match is case-sensitive: "Cst" finds nothing, the call returns false and
        // leaves the list empty.
        QVERIFY(!stdHeaderCandidates(list, QStringLiteral("Cst")));
        QVERIFY(list.isEmpty());
        QVERIFY(stdHeaderCandidates(list, QString()));
        QCOMPARE(list.size(), 99);
        // list already holds 99 names and still holds 99 after the call, so makeStdHeaderList does
        // not add to what is there; its entries are wrapped in angle brackets.
        makeStdHeaderList(list);
        QCOMPARE(list.size(), 99);
        QCOMPARE(list.first(), QStringLiteral("<algorithm>"));
        QCOMPARE(list.last(), QStringLiteral("<wctype.h>"));
        QCOMPARE(accessSpecifierList().size(), 7);
    }

    void fileNames()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir d(root.path());
        QVERIFY(d.mkpath(QStringLiteral("doc")));
        QVERIFY(d.mkpath(QStringLiteral("inc/fold")));
        QVERIFY(d.mkpath(QStringLiteral("inc/Food")));
        QVERIFY(d.mkpath(QStringLiteral("inc/bar")));
        QVERIFY(touch(root.filePath(QStringLiteral("inc/foo.h"))));
        QVERIFY(touch(root.filePath(QStringLiteral("inc/FOAM.txt"))));
        QVERIFY(touch(root.filePath(QStringLiteral("inc/bar.h"))));
        const QString base = root.filePath(QStringLiteral("doc"));
        QStringList list;
        // The typed text is resolved against base, so "../inc/fo" lists inc; the result holds
        // names only, not the path typed before them.
        QVERIFY(fileNameCandidates(list, base, QStringLiteral("../inc/fo")));
        // Files first, then folders with "/", each in name order; the prefix matches in any case.
        QCOMPARE(list, lines("FOAM.txt foo.h Food/ fold/"));
        list.clear();
        // A backslash is accepted as a folder separator too.
        QVERIFY(fileNameCandidates(list, base, QStringLiteral("..\\inc/b")));
        QCOMPARE(list, lines("bar.h bar/"));
        list.clear();
        // An empty typed text lists the base folder itself.
        QVERIFY(fileNameCandidates(list, root.path(), QString()));
        QCOMPARE(list, lines("doc/ inc/"));
        list.clear();
        // A folder that does not exist and a prefix that matches nothing both give false and add
        // nothing.
        QVERIFY(!fileNameCandidates(list, base, QStringLiteral("../none/x")));
        QVERIFY(!fileNameCandidates(list, base, QStringLiteral("../inc/zz")));
        QVERIFY(list.isEmpty());
    }

    void closeTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Each row gives the text with the cursor after its last '<' and the expected candidates,
        // outermost tag first; an empty expected string means no candidates.
        const auto row = [](const char *name, const char *text, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << lines(expected);
        };
        row("innermost last", "<ul><li>a<li>b<", "</ul> </li>");
        row("closed tags go", "<div><p>a</p><", "</div>");
        row("stray closing tag is ignored", "<p>text</b>more<", "</p>");
        row("tags without closing stay", "<p><br><", "</p> </br>");
        row("reopened tag drops what is above it", "<a><b><a><", "</a>");
        row("shift operator is no tag", "<<a><", "");
        row("third angle opens", "<<<a><", "</a>");
        row("less-equal is no tag", "<p>a<=b <", "</p>");
        row("tag inside a string", "<a href=\"<b>\"><", "</a>");
        row("apostrophe in text", "<p>don't <b>x<", "</p> </b>");
        row("apostrophe before closed tags", "<p>it's <i>x</i> <", "</p>");
        row("apostrophe in prose", "<p>It's a paragraph with <b>bold</b><", "</p>");
        row("apostrophe in a comment", "<div><!-- don't --><p>x</p><", "</div>");
        row("unclosed quote in a tag is read again", "<p title='x><b>y</b><", "</p> </b>");
        row("escaped quotes in an unclosed value", "<p title='a\\'\\'\\'><b><", "</p> </b>");
        row("escaped quote", "<p title=\"a\\\"<b>\"><", "</p>");
        row("names end at other characters", "<h1 class=x><", "</h1>");
        row("names of other scripts", "<\u3042><", "</\u3042>");
        row("nothing open", "<p></p><", "");
    }

    void closeTags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // Every row is run three times, with the gap before, inside and after the text, and the
        // gap's place is checked before the scan.
        for (Gap gap : {Gap::Before, Gap::Inside, Gap::After}) {
            Buffer b;
            fillWithGap(b, text, gap);
            QCOMPARE(b.store().firstPartLength(),
                     gap == Gap::Before ? 0 : gap == Gap::After ? text.size() : text.size() / 2);
            QStringList list;
            // The cursor is at the end of the text; the call returns true exactly when it found
            // candidates.
            QCOMPARE(closeTagCandidates(b, list, int(text.size())), !expected.isEmpty());
            QCOMPARE(list, expected);
        }
    }

    // Every escaped quote in a value that never closes once started another reading of the rest.
    void closeTagsAfterManyEscapedQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // 40000 escaped quotes give a text of more than 80000 characters.
        const QString quotes = QStringLiteral("\\'").repeated(40000);
        QTest::newRow("in prose") << QStringLiteral("<p>Don't ") + quotes + QStringLiteral("<") << lines("</p>");
        QTest::newRow("in a tag") << QStringLiteral("<p title='") + quotes + QStringLiteral("><b><")
                                  << lines("</p> </b>");
    }

    void closeTagsAfterManyEscapedQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        for (Gap gap : {Gap::Before, Gap::Inside, Gap::After}) {
            Buffer b;
            fillWithGap(b, text, gap);
            QCOMPARE(b.store().firstPartLength(),
                     gap == Gap::Before ? 0 : gap == Gap::After ? text.size() : text.size() / 2);
            QStringList list;
            // Both rows expect candidates, so the call must return true.
            QVERIFY(closeTagCandidates(b, list, int(text.size())));
            QCOMPARE(list, expected);
        }
    }

    void closeTagsNeedAnAngleBefore()
    {
        Buffer b;
        // Positions in "<p>x<ab": '<' at 0 and 4, "ab" at 5 and 6.
        fill(b, QStringLiteral("<p>x<ab"));
        QStringList list;
        QVERIFY(!closeTagCandidates(b, list, 7)); // not after '<'
        // Position 5 follows a '<', but "ab" goes on after it, so the '<' alone is not enough.
        QVERIFY(!closeTagCandidates(b, list, 5)); // inside a word
        QVERIFY(!closeTagCandidates(b, list, 0));
        QVERIFY(list.isEmpty());
    }

    void keywords()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("k1.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the text before the tab counts as the keyword, so "when" is listed and "the time"
        // is not.
        f.write("while\nwhen\tthe time\nwhere\nbreak\n");
        f.close();
        QFile g(dir.filePath(QStringLiteral("k2.txt")));
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("wheel\nwhile\n");
        g.close();
        TestTypes types;
        TypeSettings *ts = types.get(QStringLiteral("CPP"));
        ts->setText(TypeSettings::Text::KeyWord1File, f.fileName());
        ts->setText(TypeSettings::Text::KeyWord2File, g.fileName());
        QVERIFY(ts->loadKeyWords());
        QStringList list;
        QVERIFY(keywordCandidates(ts, list, QStringLiteral("wh")));
        // "while" is in both files and is listed once; the candidates come back sorted.
        QCOMPARE(list, lines("wheel when where while"));
        list.clear();
        QVERIFY(!keywordCandidates(ts, list, QStringLiteral("What")));
        QVERIFY(keywordCandidates(ts, list, QString()));
        // Five distinct keywords across both files: while, when, where, break, wheel.
        QCOMPARE(list.size(), 5);
        // Without type settings there is nothing to list.
        QVERIFY(!keywordCandidates(nullptr, list, QString()));
    }

    void includeNames_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("angle");
        // start is the offset of prefix in the line: "#include \"" takes ten characters and "sub/"
        // four more, so "fo" starts at 14; prefix is the part after the last '/'.
        QTest::newRow("quoted") << "#include \"sub/fo" << true << "sub/fo" << "fo" << 14 << false;
        QTest::newRow("quoted empty") << "  # include  \"" << true << "" << "" << 14 << false;
        QTest::newRow("angle") << "#include <cst" << true << "cst" << "cst" << 10 << true;
        // A closed name followed by more text, a bare #include and another directive are no
        // file-name contexts.
        QTest::newRow("closed") << "#include \"a.h\" x" << false << "" << "" << 0 << false;
        QTest::newRow("no name") << "#include" << false << "" << "" << 0 << false;
        QTest::newRow("define") << "#define \"x" << false << "" << "" << 0 << false;
    }

    void includeNames()
    {
        QFETCH(QString, line);
        QFETCH(bool, applies);
        Buffer b;
        // The line follows "x\n", so the context is found from line start 2, and start is taken
        // back by 2 below.
        fill(b, QStringLiteral("x\n") + line);
        FileNameContext c;
        QCOMPARE(includeNameContext(b, 2, int(b.size()), c), applies);
        if (!applies)
            return;
        QTEST(c.typed, "typed");
        QTEST(c.prefix, "prefix");
        QTEST(c.start - 2, "start");
        QTEST(c.angle, "angle");
        // closing is the character that ends the name: '>' after '<', '"' after a quote.
        QCOMPARE(c.closing, c.angle ? QStringLiteral(">") : QStringLiteral("\""));
    }

    void srcAttributes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("start");
        // "<img src=\"" is ten characters and "img/" four more, so "ph" starts at 14; the match
        // ignores the case of tag and attribute names.
        QTest::newRow("path") << "<img src=\"img/ph" << true << "img/ph" << "ph" << 14;
        QTest::newRow("upper-case, empty") << "<IMG SRC=\"" << true << "" << "" << 10;
        QTest::newRow("closed") << "<img src=\"a.png\"" << false << "" << "" << 0;
        QTest::newRow("other attribute") << "<img alt=\"x" << false << "" << "" << 0;
    }

    void srcAttributes()
    {
        QFETCH(QString, line);
        QFETCH(bool, applies);
        Buffer b;
        fill(b, line);
        FileNameContext c;
        QCOMPARE(srcAttributeContext(b, 0, int(b.size()), c), applies);
        if (!applies)
            return;
        QTEST(c.typed, "typed");
        QTEST(c.prefix, "prefix");
        QTEST(c.start, "start");
        QCOMPARE(c.closing, QStringLiteral("\""));
    }

    // The template files installed with the program: each trigger finds its templates, and every template
    // starts with the filter its popup opens with, so that typing on keeps it in the list.
    void installedTemplates_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("filter");
        // Rows are named "type keyword", e.g. "CPP for".
        const auto row = [](const char *type, const char *keyword, const char *filter) {
            QTest::addRow("%s %s", type, keyword) << QString::fromLatin1(type) << QString::fromLatin1(keyword)
                                                  << QString::fromLatin1(filter);
        };
        row("CPP", "for", "for (");
        row("CPP", "if", "if (");
        row("CPP", "while", "while (");
        row("CPP", "do", "do {");
        row("CPP", "main", "main(");
        row("CPP", "switch", "switch (");
        row("CPP", "case", "case ");
        row("C#", "foreach", "foreach (");
        row("CSS", "{", "{");
        // The five C-like types each get the same for, if and while rows.
        for (const char *type : {"C#", "HLSL", "JAVA", "JS", "PHP"}) {
            row(type, "for", "for (");
            row(type, "if", "if (");
            row(type, "while", "while (");
        }
        row("PHP", "foreach", "foreach (");
        row("PERL", "foreach", "foreach ");
        row("PASCAL", "program", "program ");
        row("PASCAL", "repeat", "repeat");
        row("PASCAL", "begin", "begin");
        row("PYTHON", "for", "for ");
        row("RUBY", "case", "case ");
        row("SQL", "case", "case ");
        row("F#", "for", "for ");
    }

    void installedTemplates()
    {
        QFETCH(QString, type);
        QFETCH(QString, keyword);
        QFETCH(QString, filter);
        QStringList list;
        loadAutoCmplFile(list, keyword, type);
        QVERIFY(!list.isEmpty());
        for (const QString &t : list) {
            // Each template's display text must begin with the filter the popup opens with.
            QVERIFY2(templateDisplayText(t).startsWith(filter), qPrintable(t));
            int cursor = -1;
            expandTemplate(t, QStringLiteral("\n"), cursor);
            // A template passes when its expansion sets the cursor with \c, when it ends in \t, or
            // when it has no \n.
            QVERIFY2(cursor >= 0 || t.endsWith(QLatin1String("\\t")) || !t.contains(QLatin1String("\\n")), qPrintable(t));
        }
    }

    void installedZenDefinitions()
    {
        // The file is found in the source data folder set in initTestCase.
        const QString path = DataDir::find(QStringLiteral("zenCoding.txt"));
        QVERIFY(!path.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        int keys = 0;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Empty lines and lines starting with a blank are skipped; every other line must carry
            // a key before a tab.
            if (line.isEmpty() || line.at(0).isSpace())
                continue;
            QVERIFY2(line.indexOf(QLatin1Char('\t')) > 0, qPrintable(line));
            ++keys;
        }
        QVERIFY(keys > 5);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestCompletionCandidates)
#include "test_CompletionCandidates.moc"
