// The lexical line flags (block comment, script, PHP, tag) follow edits: after an edit changes the state at the end
// of a line, the lines after it, also those far below the screen, are stored and drawn with the state of the text
// as it now is, and the recompute stops where the state is the one already stored.
#include <QScrollBar>
#include <QtTest>

#include "LineFlag.h"
#include "ViewTestUtil.h"

using namespace viewtest;

namespace {
constexpr uint32_t Lexical = InBlockComment | InScript | InPhp | InTag;
const QColor CommentColor(0, 128, 128);
const QColor TextColor(0, 0, 0);

QString cCode(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("value%1 = other%1 + %1;\n").arg(i);
    return text;
}

QString htmlPage()
{
    QString text = QStringLiteral("<html>\n<body>\n");
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("<p class=\"c%1\">para %1</p>\n").arg(i);
    text += QStringLiteral("<script>\n");
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("var v%1 = \"<b>\" + %1;\n").arg(i);
    text += QStringLiteral("</script>\n<?php\n");
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("$x%1 = %1;\n").arg(i);
    text += QStringLiteral("?>\n<div class=\"a\" id=\"b\">\n");
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("<i>%1</i>\n").arg(i);
    return text + QStringLiteral("</body>\n</html>\n");
}

void prepare(Fixture &f)
{
    if (f.ts->typeName() == QLatin1String("HTML")) {
        f.view->setJsTypeSettings(f.host.testTypeSettings(QStringLiteral("JS")));
        f.view->setPhpTypeSettings(f.host.testTypeSettings(QStringLiteral("PHP")));
    }
    f.doc->setNewLineCode(LF);
    // As after loading a file.
    f.view->updateLineFlags();
    f.view->activateWindow();
    f.view->setFocus();
}

// The flags that painting gives a text when it is shown from its top down, screen by screen: what a view that
// has just opened the text and was scrolled through it draws.
std::vector<uint32_t> paintedFlags(const QString &text, const QString &type)
{
    Fixture f(text, type);
    prepare(f);
    EditView *v = f.view;
    const int page = std::max(1, v->viewport()->height() / v->lineHeight() - 1);
    for (int top = 0;; top += page) {
        v->verticalScrollBar()->setValue(top);
        f.paint();
        if (top + page >= v->viewLineCount())
            break;
    }
    std::vector<uint32_t> flags;
    for (int line = 0; line < v->buffer()->lineCount(); ++line)
        flags.push_back(v->lineFlags(line) & Lexical);
    return flags;
}

// The flags of every line agree with those of a fresh view of the same text.
void compareWithFresh(Fixture &f)
{
    const std::vector<uint32_t> want = paintedFlags(f.view->allText(), f.ts->typeName());
    QCOMPARE(int(want.size()), f.view->buffer()->lineCount());
    for (int line = 0; line < int(want.size()); ++line) {
        const uint32_t got = f.view->lineFlags(line) & Lexical;
        QVERIFY2(got == want[size_t(line)], qPrintable(QStringLiteral("line %1: flags %2, the text's own %3")
                                                           .arg(line)
                                                           .arg(got, 0, 16)
                                                           .arg(want[size_t(line)], 0, 16)));
    }
}

// The row of a document line as painted now: how many pixels in the comment and in the plain text colour.
std::pair<int, int> rowColors(Fixture &f, const QImage &img, int line)
{
    EditView *v = f.view;
    const int vl = v->docLineToViewLine(line);
    const QRect row(0, f.lineTop(vl) + 2, img.width(), v->lineHeight() - 2);
    return {countColor(img, row, CommentColor), countColor(img, row, TextColor)};
}

void typeAndShow(Fixture &f, const QString &keys)
{
    QTest::keyClicks(f.view, keys);
    // The screen at the edit is drawn, as after every key.
    f.paint();
}
} // namespace

class TestEditViewLineFlags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockCommentOpenedAtTheTop_data();
    void blockCommentOpenedAtTheTop();
    void blockCommentClosedAndReopened();
    void htmlStatesFollowEdits_data();
    void htmlStatesFollowEdits();
    void pasteOfManyLines();
    void undoTakesTheStatesBack();
    void unchangedStateStopsAtOnce();
    void unfinishedRecomputeGoesOn();
    void readsNoFurtherThanTheLoadPass();
    void recomputeGoesOnWhileKeysRest_data();
    void recomputeGoesOnWhileKeysRest();
    void idleRecomputeCrossesALongLine();
};

void TestEditViewLineFlags::blockCommentOpenedAtTheTop_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("lines as they are") << false;
    QTest::newRow("wrapped") << true;
}

void TestEditViewLineFlags::blockCommentOpenedAtTheTop()
{
    QFETCH(bool, wrap);
    Fixture f(cCode(120), QStringLiteral("CPP"), 12, QSize(wrap ? 250 : 600, 400));
    prepare(f);
    EditView *v = f.view;
    if (wrap) {
        v->viewLineMgr()->setLineBreak(true);
        v->invalidateLineStates();
        f.paint();
        QVERIFY(v->viewLineCount() > 130);
    }
    f.paint();
    typeAndShow(f, QStringLiteral("/*"));
    QCOMPARE(v->allText().left(8), QStringLiteral("/*value0"));
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    f.paint();
    QCOMPARE(v->positionToLine(v->cursorPosition()), 120);
    // The screen from line 112 on, whatever the jump left in sight.
    v->verticalScrollBar()->setValue(v->docLineToViewLine(112));
    const QImage img = f.paint();
    for (int line = 1; line <= 120; ++line)
        QVERIFY2(v->lineFlags(line) & InBlockComment, qPrintable(QString::number(line)));
    // The last lines are drawn as comment, as a file that starts with "/*" is when it is opened.
    int shown = 0;
    for (int line = 112; line <= 119 && f.lineTop(v->docLineToViewLine(line)) + v->lineHeight() < img.height();
         ++line, ++shown) {
        const auto [comment, plain] = rowColors(f, img, line);
        QVERIFY2(comment > 0 && plain == 0, qPrintable(QStringLiteral("line %1: %2 %3").arg(line).arg(comment).arg(plain)));
    }
    QVERIFY(shown >= 4);
    compareWithFresh(f);

    // "/*" taken away again at the top: the end is code once more.
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Delete);
    f.paint();
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    f.paint();
    v->verticalScrollBar()->setValue(v->docLineToViewLine(112));
    const QImage code = f.paint();
    QCOMPARE(v->allText(), QStringLiteral("*") + cCode(120));
    for (int line = 1; line <= 120; ++line)
        QVERIFY2(!(v->lineFlags(line) & InBlockComment), qPrintable(QString::number(line)));
    const auto [comment, plain] = rowColors(f, code, 112);
    QVERIFY(comment == 0 && plain > 0);
    compareWithFresh(f);
}

void TestEditViewLineFlags::blockCommentClosedAndReopened()
{
    Fixture f(QStringLiteral("/* open\n") + cCode(120));
    prepare(f);
    EditView *v = f.view;
    f.paint();
    QVERIFY(v->lineFlags(120) & InBlockComment);
    // Closed in the middle, far below the screen at the top: what follows is code.
    v->textCursor()->setPosition(v->lineStartPosition(60));
    v->makeCursorVisible();
    typeAndShow(f, QStringLiteral("*/"));
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    QImage img = f.paint();
    for (int line = 1; line <= 60; ++line)
        QVERIFY2(v->lineFlags(line) & InBlockComment, qPrintable(QString::number(line)));
    for (int line = 61; line <= 121; ++line)
        QVERIFY2(!(v->lineFlags(line) & InBlockComment), qPrintable(QString::number(line)));
    auto [comment, plain] = rowColors(f, img, 120);
    QVERIFY(comment == 0 && plain > 0);
    compareWithFresh(f);

    // Backspace over the "/" of "*/": the comment runs to the end again.
    v->textCursor()->setPosition(v->lineStartPosition(60) + 2);
    v->makeCursorVisible();
    QTest::keyClick(v, Qt::Key_Backspace);
    f.paint();
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    img = f.paint();
    for (int line = 1; line <= 121; ++line)
        QVERIFY2(v->lineFlags(line) & InBlockComment, qPrintable(QString::number(line)));
    std::tie(comment, plain) = rowColors(f, img, 120);
    QVERIFY(comment > 0 && plain == 0);
    compareWithFresh(f);
}

void TestEditViewLineFlags::htmlStatesFollowEdits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint32_t>("below");
    // Typed at the very start; the state that line 25, below the first screen, then starts in.
    QTest::newRow("script opened") << QStringLiteral("<script>") << uint32_t(InScript);
    QTest::newRow("PHP opened") << QStringLiteral("<?php ") << uint32_t(InPhp);
    QTest::newRow("tag opened") << QStringLiteral("<div ") << uint32_t(InTag);
    QTest::newRow("comment opened") << QStringLiteral("<!-- ") << uint32_t(InBlockComment);
}

void TestEditViewLineFlags::htmlStatesFollowEdits()
{
    QFETCH(QString, typed);
    QFETCH(uint32_t, below);
    Fixture f(htmlPage(), QStringLiteral("HTML"));
    prepare(f);
    EditView *v = f.view;
    f.paint();
    QCOMPARE(v->lineFlags(25) & Lexical, 0u);
    typeAndShow(f, typed);
    QCOMPARE(v->allText(), typed + htmlPage());
    QVERIFY(v->docLineToViewLine(25) > v->verticalScrollBar()->value() + v->viewport()->height() / v->lineHeight());
    QCOMPARE(v->lineFlags(25) & Lexical, below);
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    f.paint();
    compareWithFresh(f);

    // And taken out again.
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < typed.size(); ++i)
        QTest::keyClick(v, Qt::Key_Delete);
    f.paint();
    QCOMPARE(v->allText(), htmlPage());
    QCOMPARE(v->lineFlags(25) & Lexical, 0u);
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    f.paint();
    compareWithFresh(f);
}

// Lines that an edit brings with it have flags of no text yet: they are worked out even where the state after the
// edit is the one stored before it.
void TestEditViewLineFlags::pasteOfManyLines()
{
    Fixture f(cCode(120));
    prepare(f);
    EditView *v = f.view;
    f.paint();
    const QString pasted = QStringLiteral("x;\n/* a\n") + cCode(50) + QStringLiteral("*/\n");
    v->insertTextAt(0, pasted);
    for (int line = 2; line <= 52; ++line)
        QVERIFY2(v->lineFlags(line) & InBlockComment, qPrintable(QString::number(line)));
    QVERIFY(!(v->lineFlags(53) & InBlockComment));
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    f.paint();
    compareWithFresh(f);
}

void TestEditViewLineFlags::undoTakesTheStatesBack()
{
    Fixture f(cCode(120));
    prepare(f);
    EditView *v = f.view;
    f.paint();
    typeAndShow(f, QStringLiteral("/*"));
    // The window's Undo command.
    v->undo();
    f.paint();
    QCOMPARE(v->allText(), cCode(120));
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    const QImage img = f.paint();
    const auto [comment, plain] = rowColors(f, img, 119);
    QVERIFY(comment == 0 && plain > 0);
    compareWithFresh(f);
}

// Typing that leaves the state at the end of its line as it was reads no line after it: a flag far below that
// does not fit the text (as a text too large for the load-time pass may have) stays until that line is drawn.
void TestEditViewLineFlags::unchangedStateStopsAtOnce()
{
    Fixture f(cCode(120));
    prepare(f);
    EditView *v = f.view;
    f.paint();
    v->buffer()->setLineFlag(115, InBlockComment);
    typeAndShow(f, QStringLiteral("abc"));
    QVERIFY(v->lineFlags(115) & InBlockComment);
    QVERIFY(!(v->lineFlags(114) & InBlockComment));
    // Drawn, it is put right.
    v->verticalScrollBar()->setValue(110);
    f.paint();
    QVERIFY(!(v->lineFlags(115) & InBlockComment));
}

// Lines are worked out as far as they are read; a later edit above them that changes no state still leaves the
// rest to be worked out.
void TestEditViewLineFlags::unfinishedRecomputeGoesOn()
{
    Fixture f(cCode(120));
    prepare(f);
    EditView *v = f.view;
    QTest::keyClicks(v, QStringLiteral("/*"));
    QVERIFY(v->lineFlags(30) & InBlockComment);
    // A line broken after the "/*": the state at its end stays the one the line after it has now.
    v->insertTextAt(2, QStringLiteral("x\n"));
    QCOMPARE(v->allText().left(5), QStringLiteral("/*x\nv"));
    for (int line = 1; line <= 121; ++line)
        QVERIFY2(v->lineFlags(line) & InBlockComment, qPrintable(QString::number(line)));
    compareWithFresh(f);
}

// What reads the flags after an edit reads as far as the pass after loading does: the lines in the first 0x100000
// units after the edit follow it at once, lines beyond keep their flags until they are drawn or the keys rest.
void TestEditViewLineFlags::readsNoFurtherThanTheLoadPass()
{
    const QString line = QString(1023, QLatin1Char('x')) + QLatin1Char('\n');
    Fixture f(line.repeated(3000));
    prepare(f);
    EditView *v = f.view;
    f.paint();
    typeAndShow(f, QStringLiteral("/*"));
    QVERIFY(v->lineFlags(1) & InBlockComment);
    QVERIFY(v->lineFlags(1000) & InBlockComment);
    QVERIFY(!(v->lineFlags(1100) & InBlockComment));
    // A key that changes no state reads as far again at most: on from where the recompute stood, without the lines
    // before it again.
    typeAndShow(f, QStringLiteral("y"));
    QVERIFY(v->lineFlags(1100) & InBlockComment);
    QVERIFY(v->lineFlags(2000) & InBlockComment);
    QVERIFY(!(v->lineFlags(2100) & InBlockComment));
}

namespace {
// Lines of LineUnits units each, so that a bound in units falls on a known line.
constexpr int LineUnits = 23;
QString evenLines(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("value%1 = other + 1;\n").arg(i, 4, 10, QLatin1Char('0'));
    return text;
}
} // namespace

void TestEditViewLineFlags::recomputeGoesOnWhileKeysRest_data()
{
    QTest::addColumn<bool>("restAfterOpening");
    // The comment opened at the top is followed to the end of the text before it is closed again.
    QTest::newRow("keys rest between") << true;
    // Closed before that: the lines that a paint below the bound drew as comment are stale.
    QTest::newRow("no rest between") << false;
}

// The recompute after an edit reads only a bounded stretch at once, so that typing stays fast; while the keys rest
// it goes on in short slices until the stored flags fit the text again, also below flags that a paint wrote past the
// bound, and the screen then shows the text's own colours without a key.
void TestEditViewLineFlags::recomputeGoesOnWhileKeysRest()
{
    QFETCH(bool, restAfterOpening);
    constexpr int Lines = 3000;
    Fixture f(evenLines(Lines));
    prepare(f);
    EditView *v = f.view;
    QVERIFY(focusView(v));
    // At once the recompute reads some 200 lines.
    constexpr int BoundLines = 200;
    v->setLineFlagsReach(BoundLines * LineUnits);
    const Buffer *b = v->buffer();
    // The stored flags, as they are (reading them through the view would recompute them first).
    auto commentLines = [b](int from, int to) {
        int n = 0;
        for (int line = from; line <= to; ++line)
            n += (b->lineFlags(line) & InBlockComment) != 0;
        return n;
    };
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };

    QTest::keyClicks(v, QStringLiteral("/*"));
    settle();
    // At once: the lines on the screen.
    QCOMPARE(commentLines(1, 10), 10);
    QCOMPARE(commentLines(BoundLines, Lines), 0);
    if (restAfterOpening) {
        // Generous bounds that only stop a hang.
        QTRY_COMPARE_WITH_TIMEOUT(commentLines(1, Lines), Lines, 5000);
    } else {
        // A screen straddling the bound, drawn as comment down to below it.
        v->jumpToLine(BoundLines - 5, false);
        settle();
        QCOMPARE(commentLines(BoundLines - 5, BoundLines + 5), 11);
    }

    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Delete);
    QTest::keyClick(v, Qt::Key_Delete);
    QCOMPARE(v->allText(), evenLines(Lines));
    // A screen that starts below the bound.
    v->jumpToLine(BoundLines + 8, false);
    settle();
    QVERIFY(v->viewLineToDocLine(v->firstVisibleViewLine()) > BoundLines + 1);
    // Without a key: the lines below are code again, stored and shown.
    QTRY_COMPARE_WITH_TIMEOUT(commentLines(1, Lines), 0, 5000);
    auto shownAsCode = [&] {
        const QImage img = shownViewport(v);
        for (int line = BoundLines + 5; line <= BoundLines + 10; ++line) {
            const auto [comment, plain] = rowColors(f, img, line);
            if (comment > 0 || plain == 0)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownAsCode(), 5000);
    compareWithFresh(f);
}

// A line that takes many slices to read is read across them, each going on with the state where the last one
// stopped; the lines after it then follow the edit above it, both ways. (Below the screen, so that no paint reads it.)
void TestEditViewLineFlags::idleRecomputeCrossesALongLine()
{
    const QString text = evenLines(40) + QStringLiteral("a = b; ").repeated(300000) + QLatin1Char('\n') + evenLines(50);
    Fixture f(text);
    prepare(f);
    EditView *v = f.view;
    // Read whole, not only its end.
    v->setLineFlagsReach(4 << 20);
    QVERIFY(focusView(v));
    const Buffer *b = v->buffer();
    auto commentLines = [b] {
        int n = 0;
        for (int line = 41; line <= 91; ++line)
            n += (b->lineFlags(line) & InBlockComment) != 0;
        return n;
    };
    QCOMPARE(commentLines(), 0);
    QTest::keyClicks(v, QStringLiteral("/*"));
    QCOMPARE(commentLines(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(commentLines(), 51, 10000);
    QTest::keyClick(v, Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(commentLines(), 0, 10000);
    QCOMPARE(v->allText(), QLatin1Char('/') + text);
}

QTEST_MAIN(TestEditViewLineFlags)
#include "test_EditViewLineFlags.moc"
