// Commands that edit every selected line in place, on wrapped views: after the command, its undo and its redo,
// every view (the one that ran it and a second one on the same document) wraps exactly as a view built afresh on
// the same text does. And comment marks on CR LF text come and go without a trace.
#include <QSignalSpy>
#include <QtTest>
#include <functional>

#include "ViewTestUtil.h"

using namespace viewtest;

// Test slots run by QTEST_MAIN below; each slot with a _data partner runs once per row that the
// partner adds.
class TestEditViewEditLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrappedViewsFollow_data();
    void wrappedViewsFollow();
    void commentsOnCrLfComeAndGo_data();
    void commentsOnCrLfComeAndGo();
    void paintedAsFresh_data();
    void paintedAsFresh();
    void lineBreaksKeepTheCursorOnItsText();
};

namespace {

// Long lines of words, some with leading blanks or comment marks, with the given break.
QString longLines(int count, const QString &nl, bool finalBreak)
{
    QString s;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 1)
            s += QStringLiteral("    ");
        if (i % 4 == 2)
            s += QStringLiteral("//");
        const int words = (i * 7) % 23;
        for (int w = 0; w < words; ++w)
            s += QStringLiteral("word%1 ").arg(w * i % 97);
        // Every line but the last gets the break, so count lines carry count - 1 breaks, or count
        // breaks when finalBreak is set.
        if (i + 1 < count || finalBreak)
            s += nl;
    }
    return s;
}

// Every view line of v as (document line, start), laid out as far as the text goes.
QList<QPair<int, int>> viewLines(EditView *v)
{
    // The first loop reads lastViewLine() again on each pass, so view lines that appear while
    // lines are laid out are laid out too. The pairs are only read once the whole text is laid
    // out.
    ViewLineMgr *m = v->viewLineMgr();
    for (int i = 0; i <= m->lastViewLine(); ++i)
        m->ensureLaidOut(i);
    QList<QPair<int, int>> out;
    for (int i = 0; i <= m->lastViewLine(); ++i)
        out.append({m->viewLineToDocLine(i), m->viewLineStartPosition(i)});
    return out;
}

// Names the first index where the lists differ. When one list is a prefix of the other, it reports
// the two sizes instead.
QString firstDifference(const QList<QPair<int, int>> &got, const QList<QPair<int, int>> &want)
{
    for (int i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i])
            return QStringLiteral("view line %1 is line %2 from %3, expected line %4 from %5")
                .arg(i).arg(got[i].first).arg(got[i].second).arg(want[i].first).arg(want[i].second);
    }
    return QStringLiteral("%1 view lines, expected %2").arg(got.size()).arg(want.size());
}

// The anchor goes to the start of firstLine and the cursor to the start of the line after
// lastLine, so every selected line is whole, lastLine's break included.
void select(EditView *v, int firstLine, int lastLine)
{
    v->textCursor()->setPosition(v->lineStartPosition(firstLine));
    v->textCursor()->setPosition(v->lineStartPosition(lastLine + 1), true);
}

using Command = std::function<void(EditView *, int, int)>;

// Indent and unindent take the line range directly, while the comment commands act on a selection
// of whole lines. The line-break commands ignore the range. Any other name, such as "newLines",
// converts to the document's current code, which wrappedViewsFollow sets to LF.
Command commandNamed(const QString &name)
{
    if (name == QLatin1String("indent"))
        return [](EditView *v, int first, int last) { v->indentLines(first, last, false); };
    if (name == QLatin1String("unindent"))
        return [](EditView *v, int first, int last) { v->unindentLines(first, last, false); };
    if (name == QLatin1String("encomment"))
        return [](EditView *v, int first, int last) {
            select(v, first, last);
            v->encomment();
        };
    if (name == QLatin1String("decomment"))
        return [](EditView *v, int first, int last) {
            select(v, first, last);
            v->decomment();
        };
    if (name == QLatin1String("newLinesCRLF"))
        return [](EditView *v, int, int) {
            v->document()->setNewLineCode(CRLF);
            v->replaceToCurrentNewLine();
        };
    if (name == QLatin1String("newLinesCR"))
        return [](EditView *v, int, int) {
            v->document()->setNewLineCode(CR);
            v->replaceToCurrentNewLine();
        };
    return [](EditView *v, int, int) { v->replaceToCurrentNewLine(); };
}

} // namespace

void TestEditViewEditLines::wrappedViewsFollow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last"); // -1: the last line with text, -2: the last line
    QTest::addColumn<bool>("layOutFirst"); // every line laid out before the command, or only the first screen
    QTest::addColumn<bool>("onePass"); // made in one pass rather than one by one

    // Sixty lines each: LF and CR end with a break, CR LF does not.
    const QString lf = longLines(60, QStringLiteral("\n"), true);
    const QString crlf = longLines(60, QStringLiteral("\r\n"), false);
    const QString cr = longLines(60, QStringLiteral("\r"), true);
    QString mixed = longLines(60, QStringLiteral("\n"), false);
    // k counts every LF it passes, including the LF of a CR LF it has just put in. So of every
    // five original breaks, the third becomes CR LF (k = 3, 9, ...) and the fifth becomes CR (k =
    // 6, 12, ...).
    for (qsizetype i = 0, k = 0; i < mixed.size(); ++i) {
        if (mixed[i] == u'\n' && ++k % 3 == 0)
            mixed.replace(i, 1, k % 2 ? QStringLiteral("\r\n") : QStringLiteral("\r"));
    }
    QTest::newRow("indent all, laid out") << "indent" << lf << 0 << -1 << true << true;
    QTest::newRow("indent all, first screen") << "indent" << lf << 0 << -1 << false << true;
    QTest::newRow("indent a middle run") << "indent" << crlf << 20 << 35 << true << true;
    QTest::newRow("indent the far end") << "indent" << cr << 40 << -1 << false << true;
    QTest::newRow("indent mixed breaks") << "indent" << mixed << 0 << -1 << true << true;
    // The empty line after the final break too: no longer lines that stay in place.
    QTest::newRow("indent through the empty last line") << "indent" << lf << 10 << -2 << true << false;
    QTest::newRow("unindent all") << "unindent" << crlf << 0 << -1 << true << true;
    QTest::newRow("unindent a run, first screen") << "unindent" << mixed << 5 << 50 << false << true;
    QTest::newRow("encomment all") << "encomment" << lf << 0 << 58 << true << true;
    QTest::newRow("decomment all") << "decomment" << mixed << 0 << 58 << true << true;
    QTest::newRow("uniform breaks") << "newLines" << mixed << 0 << -1 << true << true;
    QTest::newRow("CR to CR LF") << "newLinesCRLF" << cr << 0 << -1 << true << true;
    QTest::newRow("CR LF to CR") << "newLinesCR" << crlf << 0 << -1 << true << true;
    QTest::newRow("LF to CR LF") << "newLinesCRLF" << lf << 0 << -1 << false << true;
    QTest::newRow("CR LF to LF") << "newLines" << crlf << 0 << -1 << true << true;
    QTest::newRow("CR to LF") << "newLines" << cr << 0 << -1 << false << true;
    QTest::newRow("LF to CR") << "newLinesCR" << lf << 0 << -1 << true << true;
    QTest::newRow("mixed to CR LF") << "newLinesCRLF" << mixed << 0 << -1 << true << true;
}

void TestEditViewEditLines::wrappedViewsFollow()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, layOutFirst);
    QFETCH(bool, onePass);

    // The same size for the second view and for the fresh views in check, so all of them wrap at
    // one width.
    const QSize size(480, 300);
    Fixture f(text, QStringLiteral("CPP"), 12, size);
    // LF is the target of the plain "newLines" command, as the expected text built at 202 assumes.
    f.doc->setNewLineCode(LF);
    // A second view on the same document, which has to follow edits it did not make.
    EditView *second = new EditView(&f.host, f.doc, f.ts);
    f.others.push_back(second);
    second->resize(size);
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second));
    for (EditView *v : {f.view, second}) {
        // The same width in every view, whatever the scroll bar would do.
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->viewLineMgr()->setLineBreak(true);
        if (layOutFirst)
            viewLines(v);
        else
            v->viewLineMgr()->ensureLaidOut(0);
    }
    // A full layout must already show more view lines than document lines, that is, some line
    // wraps.
    QVERIFY(f.view->viewLineMgr()->lastViewLine() > f.view->buffer()->lastLine() || !layOutFirst);

    // A view built afresh on a text wraps it as every view must.
    auto fresh = [&f, size](const QString &t) {
        EditView *v = f.addView(t);
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->resize(size);
        v->viewLineMgr()->setLineBreak(true);
        return viewLines(v);
    };
    // Builds the expected wrapping from the current text and compares it with both views. When
    // they differ, the message names the moment, the view and the first difference.
    auto check = [&](const char *when) {
        const QList<QPair<int, int>> want = fresh(f.view->allText());
        // The last view in f.others is taken as the one fresh has just built.
        EditView *built = f.others.back();
        // The text areas must be equally wide, otherwise a difference in wrapping could come from
        // width alone.
        QCOMPARE(built->viewportWidth() - built->lineNumberAreaWidth(),
                 f.view->viewportWidth() - f.view->lineNumberAreaWidth());
        // At least ten more view lines than document lines, so the comparison really covers
        // wrapped lines.
        QVERIFY(want.size() > f.view->buffer()->lastLine() + 10); // the text really wraps
        for (EditView *v : {f.view, second}) {
            const QList<QPair<int, int>> got = viewLines(v);
            QVERIFY2(got == want, qPrintable(QStringLiteral("%1, %2 view: %3")
                                                 .arg(QLatin1String(when), v == f.view ? QStringLiteral("first") : QStringLiteral("second"),
                                                      firstDifference(got, want))));
        }
    };

    QSignalSpy replaced(f.view->buffer(), &Buffer::onLinesReplaced);
    // When the text ends with a break, its last buffer line is the empty one after that break. For
    // lf with 60 lines, lastLine 60 gives 59; for crlf, 59 stays 59.
    const int lastWithText = f.view->buffer()->lastLine() - (text.endsWith(u'\n') || text.endsWith(u'\r') ? 1 : 0);
    // -1 becomes the last line with text and -2 the buffer's last line.
    commandNamed(command)(f.view, first, last == -1 ? lastWithText : last == -2 ? f.view->buffer()->lastLine() : last);
    const QString after = f.view->allText();
    QVERIFY(after != text);
    if (command.startsWith(QLatin1String("newLines"))) {
        const QString nl = command.endsWith(QLatin1String("CRLF")) ? QStringLiteral("\r\n")
            : command.endsWith(QLatin1String("CR"))                 ? QStringLiteral("\r")
                                                                    : QStringLiteral("\n");
        QString uniform = text;
        // CR LF is folded to LF before lone CRs are. Doing CRs first would turn each "\r\n" into
        // "\n\n".
        uniform.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n').replace(QLatin1String("\n"), nl);
        QCOMPARE(after, uniform);
    }
    // A command made in one pass emits onLinesReplaced exactly once; the line-by-line row emits
    // none.
    QCOMPARE(replaced.count(), onePass ? 1 : 0);
    check("after the command");
    // One undo must restore the text and leave nothing more to undo, so the whole command is a
    // single undo step.
    f.view->undo();
    QCOMPARE(f.view->allText(), text);
    QVERIFY(!f.view->buffer()->canUndo());
    check("after undo");
    f.view->redo();
    QCOMPARE(f.view->allText(), after);
    check("after redo");
}

void TestEditViewEditLines::commentsOnCrLfComeAndGo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("commented");

    // Marks go after the blanks that all lines share; here that is none, so "  b" becomes "//  b".
    // The empty line gets a mark too.
    QTest::newRow("CR LF") << "a\r\n  b\r\n\r\n  c\r\n" << "//a\r\n//  b\r\n//\r\n//  c\r\n";
    // Both lines share two blanks, so the marks go after them. There is no final break.
    QTest::newRow("no final break") << "  a\r\n  b" << "  //a\r\n  //b";
    // Each line keeps its own break kind, even though the document's code is CR LF.
    QTest::newRow("mixed breaks") << "a\r\nb\rc\nd\r\n" << "//a\r\n//b\r//c\n//d\r\n";
    // A line that is already commented gets a second mark, and decomment removes only that one.
    QTest::newRow("already commented") << "//a\r\nb\r\n" << "////a\r\n//b\r\n";
}

void TestEditViewEditLines::commentsOnCrLfComeAndGo()
{
    QFETCH(QString, text);
    QFETCH(QString, commented);
    Fixture f(text);
    f.doc->setNewLineCode(CRLF);
    EditView *v = f.view;
    // For a text ending in "\n", the empty last buffer line is not counted. "a\r\n  b\r\n\r\n
    // c\r\n" has lastLine 4, giving 4 lines, while "  a\r\n  b" has lastLine 1, giving 2.
    const int lines = v->buffer()->lastLine() + (text.endsWith(u'\n') ? 0 : 1);
    select(v, 0, lines - 1);
    v->encomment();
    QCOMPARE(v->allText(), commented);
    // Selected again, so decomment gets the same whole lines wherever encomment left the cursor.
    select(v, 0, lines - 1);
    v->decomment();
    QCOMPARE(v->allText(), text);
    // Each was one undo step.
    v->undo();
    QCOMPARE(v->allText(), commented);
    v->undo();
    QCOMPARE(v->allText(), text);
    QVERIFY(!v->buffer()->canUndo());
}

void TestEditViewEditLines::paintedAsFresh_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    const QString tail = QStringLiteral("int x = 1; // c\ns = \"q /* r\";\n  y = 2;\n");
    // Taking the marks off opens a block comment over the lines below; putting them on closes it.
    QTest::newRow("decomment opens a comment") << "decomment" << "//a /* b\nc\nd */ e\n" + tail << 0 << 0;
    QTest::newRow("encomment closes a comment") << "encomment" << "a /* b\nc\nd */ e\n" + tail << 0 << 0;
    QTest::newRow("encomment a string's start") << "encomment" << "s = \"a\\\nb\";\nc\n" + tail << 0 << 0;
    QTest::newRow("indent all") << "indent" << "a /* b\nc\nd */ e\n" + tail << 0 << 6;
    QTest::newRow("unindent all") << "unindent" << "\t/* a\n\tb */\n\t" + tail << 0 << 4;
}

void TestEditViewEditLines::paintedAsFresh()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, last);
    Fixture f(text);
    f.doc->setNewLineCode(LF);
    f.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without this, the edited view might paint the deleted-character animation, which a fresh
    // view never shows.
    f.view->setDeletedCharAnimation(false);
    // Painted once, so that what the view keeps of the colouring is in use when the command runs.
    f.paint();
    commandNamed(command)(f.view, first, last);
    QVERIFY(f.view->allText() != text);
    // The first pass compares the state just after the command, then undo and redo each run before
    // their pass. Each pass builds a new view on the current text.
    for (const char *when : {"after the command", "after undo", "after redo"}) {
        if (qstrcmp(when, "after undo") == 0)
            f.view->undo();
        else if (qstrcmp(when, "after redo") == 0)
            f.view->redo();
        // Both cursors at 0, so the caret and the current line paint in the same place.
        f.view->textCursor()->setPosition(0);
        EditView *fresh = f.addView(f.view->allText());
        fresh->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        fresh->textCursor()->setPosition(0);
        QVERIFY(QTest::qWaitForWindowExposed(fresh));
        // The text, left of the overview of the document in the top right corner (which shows the modified lines).
        const QRect text(0, 0, 400, f.view->viewport()->height());
        const QImage got = Fixture::paint(f.view).copy(text);
        const QImage want = Fixture::paint(fresh).copy(text);
        QVERIFY2(got == want, when);
    }
}

// Breaks of another kind made the document's own: a selection covers the same lines, a lone cursor stays on its
// character.
void TestEditViewEditLines::lineBreaksKeepTheCursorOnItsText()
{
    // Positions: a 0, b 3, c 6, d 9. After conversion to LF they become a 0, b 2, c 4, d 6.
    const QString text = QStringLiteral("a\r\nb\r\nc\r\nd\r\n");
    for (const bool backward : {false, true}) {
        Fixture f(text);
        f.doc->setNewLineCode(LF);
        EditView *v = f.view;
        v->textCursor()->setPosition(backward ? 9 : 3);
        // Forward, the anchor is at 3 and the cursor at 9; backward, the two are swapped.
        v->textCursor()->setPosition(backward ? 3 : 9, true);
        QCOMPARE(v->selectedText(), QStringLiteral("b\r\nc\r\n"));
        v->replaceToCurrentNewLine();
        QCOMPARE(v->allText(), QStringLiteral("a\nb\nc\nd\n"));
        QCOMPARE(v->selectedText(), QStringLiteral("b\nc\n"));
        // The selection keeps its direction: the cursor stays before the anchor only when it
        // started there.
        QCOMPARE(v->cursorPosition() < v->textCursor()->anchor(), backward);
    }
    Fixture f(text);
    f.doc->setNewLineCode(LF);
    // On 'd' at 9; after the conversion 'd' is at 6, and the cursor must have moved with it.
    f.view->textCursor()->setPosition(9);
    f.view->replaceToCurrentNewLine();
    QVERIFY(!f.view->hasSelection());
    QCOMPARE(f.view->charAt(f.view->cursorPosition()), u'd');
}

QTEST_MAIN(TestEditViewEditLines)
#include "test_EditViewEditLines.moc"
