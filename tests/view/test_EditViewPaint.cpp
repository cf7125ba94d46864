// Painting into images: each layer is found by its colour at the place the font metrics say.
#include <QFontMetrics>
#include <QtTest>

#include "GlobalSettings.h"
#include "HangWatchdog.h"
#include "LineFlag.h"
#include "SearchAlgorithm.h"
#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditViewPaint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectionBand();
    void eofAfterLastCharacter();
    void eofOnEmptyLastLine();
    void emptyTextShowsNumberCaretAndEof();
    void foldBoxPlusAndMinus();
    void foldReachingTheEnd_data();
    void foldReachingTheEnd();
    void noMapPastLineLimit();
    void boldKeywordDrawnWhereMeasured();
    void drawnCharacterIsTheClickedOne_data();
    void drawnCharacterIsTheClickedOne();
    void wrappedLineCommentContinues();
    void stringContinuesAfterWrap();
    void replaceCaretAtLineEnd();
    void eachViewHighlightsItsOwnWord();
    void controlCharacterBox();
    void tabFlagOffStillAdvances();
    void newLineFlagOffKeepsEof();
    void replaceCaretOnTabIsArrowWide();
    void cursorReportedOnceAtNextPaint();
    void wordHighlightFollowsTheCursor();
    void entityKeepsLineWidth();
    void foldableDirectiveLines_data();
    void foldableDirectiveLines();
    void changeBarsAndMarkLetters();
    void cornerPicture();
    void searchHitsMarksAndGameRanges();
    void nestedLookBehindHitOnAWrappedLine();
    void emptyMatchesHighlightNothing();
    void selectedLineBreakInSelText();
};

void TestEditViewPaint::selectionBand()
{
    Fixture f(QStringLiteral("a      b\nnext\n"));
    EditView *v = f.view;
    v->textCursor()->setPosition(2);
    v->textCursor()->setPosition(6, true);
    const QImage img = f.paint();
    // Widths add up token by token: "a", then the run of blanks measured up to the position.
    const int x0 = f.adv(QStringLiteral("a")) + f.adv(QStringLiteral(" "));
    const int x1 = f.adv(QStringLiteral("a")) + f.adv(QStringLiteral("     "));
    const int y = f.lineTop(0);
    const int lh = v->lineHeight();
    const QColor sel(0, 0, 250);
    const int mid = y + lh / 2;
    QCOMPARE(QColor(img.pixel(x0, mid)), sel);
    QCOMPARE(QColor(img.pixel(x1 - 1, mid)), sel);
    QVERIFY(QColor(img.pixel(x0 - 1, mid)) != sel);
    QVERIFY(QColor(img.pixel(x1, mid)) != sel);
    // Rows y + 2 to y + 1 + line height.
    QCOMPARE(QColor(img.pixel(x0 + 1, y + 2)), sel);
    QCOMPARE(QColor(img.pixel(x0 + 1, y + 1 + lh)), sel);
    QVERIFY(QColor(img.pixel(x0 + 1, y + 1)) != sel);
    QVERIFY(QColor(img.pixel(x0 + 1, y + 2 + lh)) != sel);
}

void TestEditViewPaint::eofAfterLastCharacter()
{
    Fixture f(QStringLiteral("abc"));
    const QImage img = f.paint();
    const QFontMetrics fm(f.view->font());
    const int x = fm.horizontalAdvance(QStringLiteral("abc"));
    const int w = fm.horizontalAdvance(QStringLiteral("[EOF]"));
    const int y = f.lineTop(0);
    const QColor eof(250, 0, 0);
    QVERIFY(countColor(img, QRect(x, y, w, f.view->lineHeight() + 2), eof) > 0);
    QCOMPARE(countColor(img, QRect(0, 0, x, img.height()), eof), 0);
    QCOMPARE(countColor(img, QRect(0, f.lineTop(1), img.width(), img.height()), eof), 0);
    // The ink starts where the measure says the text ends, inside the cell of "[".
    const int ink = firstInkColumn(img, QRect(x, y + 2, w, f.view->lineHeight()), Qt::white);
    QVERIFY2(ink >= x && ink < x + fm.horizontalAdvance(QLatin1Char('[')), qPrintable(QString::number(ink)));
    QCOMPARE(countColor(img, QRect(x - 3, y, 3, f.view->lineHeight()), eof), 0);
}

void TestEditViewPaint::eofOnEmptyLastLine()
{
    Fixture f(QStringLiteral("abc\n"));
    const QImage img = f.paint();
    const QFontMetrics fm(f.view->font());
    const QColor eof(250, 0, 0);
    QCOMPARE(countColor(img, QRect(0, f.lineTop(0), img.width(), f.view->lineHeight()), eof), 0);
    QVERIFY(countColor(img, QRect(0, f.lineTop(1), fm.horizontalAdvance(QStringLiteral("[EOF]")),
                                  f.view->lineHeight() + 2),
                       eof)
            > 0);
    // The line-number area numbers the empty last line.
    const QImage numbers = f.paintLineNumbers();
    QVERIFY(countColor(numbers, QRect(0, f.lineTop(1), numbers.width(), f.view->lineHeight()), QColor(0, 0, 100))
            > 0);
}

void TestEditViewPaint::emptyTextShowsNumberCaretAndEof()
{
    Fixture f{QString()};
    f.view->setFocus();
    const QImage img = f.paint();
    const QFontMetrics fm(f.view->font());
    const int y = f.lineTop(0);
    // The insert caret: 2 pixels wide at x 0, from y + 2 down the font's ascent.
    const QColor caret(0, 250, 0);
    QCOMPARE(QColor(img.pixel(0, y + 2)), caret);
    QCOMPARE(QColor(img.pixel(1, y + 2 + fm.ascent() - 1)), caret);
    QVERIFY(countColor(img, QRect(0, y, fm.horizontalAdvance(QStringLiteral("[EOF]")), f.view->lineHeight() + 2),
                       QColor(250, 0, 0))
            > 0);
    const QImage numbers = f.paintLineNumbers();
    QVERIFY(countColor(numbers, QRect(0, y, numbers.width(), f.view->lineHeight()), QColor(0, 0, 100)) > 0);
}

void TestEditViewPaint::foldBoxPlusAndMinus()
{
    Fixture f(QStringLiteral("#if X\na\nb\n#endif\n#if Y\nc\n#endif\n"));
    EditView *v = f.view;
    v->collapseViewLines(0, 2);
    QCOMPARE(v->viewLineToDocLine(1), 3);
    const QImage img = f.paintLineNumbers();
    const QFontMetrics fm(v->font());
    const int w8 = fm.horizontalAdvance(QStringLiteral("88"));
    const int s = w8 / 2;
    const int x0 = v->lineNumberAreaWidth() - s;
    const int d = s * 3 / 4;
    const int b = s * 3 / 8;
    auto verticalStroke = [&](int viewLine) {
        const int top = f.lineTop(viewLine) + (v->lineHeight() - d) * 2 / 3;
        return QColor(img.pixel(x0 + b + 2, b != 2 ? top + 2 : top + d - 2));
    };
    auto boxEdge = [&](int viewLine) {
        const int top = f.lineTop(viewLine) + (v->lineHeight() - d) * 2 / 3;
        return QColor(img.pixel(x0 + 2, top + d / 2));
    };
    const QColor ink(0, 0, 100);
    // Line 0 is folded: "+"; the "#if" on view line 2 (document line 4) is foldable: "−".
    QCOMPARE(boxEdge(0), ink);
    QCOMPARE(verticalStroke(0), ink);
    QCOMPARE(boxEdge(2), ink);
    QVERIFY(verticalStroke(2) != ink);
    // No box on a plain line.
    QVERIFY(boxEdge(3) != ink);
    // The text area shows the fold as a dotted line under its first line.
    const QImage text = f.paint();
    const int row = f.lineTop(0) + v->lineHeight() - 1;
    QVERIFY(countColor(text, QRect(0, row, text.width(), 1), QColor(0, 0, 0)) > text.width() / 4);
}

void TestEditViewPaint::foldReachingTheEnd_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bySelection");
    QTest::newRow("block to the last line") << "PYTHON" << "class A:\n    pass\n" << false;
    QTest::newRow("block to the end, no final break") << "PYTHON" << "def f():\n    a\n    b" << false;
    QTest::newRow("selection to the end, no final break") << "TXT" << "a\nb\nc" << true;
    // The empty line after the final break is where the text ends: it stays in sight.
    QTest::newRow("selection to the end, final break") << "TXT" << "a\nb\nc\n" << true;
}

// A header whose following lines are hidden up to the end of the text shows as folded: a "+" box, the dotted
// line under it, and the end-of-file mark below the fold, not on the header's line.
void TestEditViewPaint::foldReachingTheEnd()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(bool, bySelection);
    Fixture f(text, type);
    EditView *v = f.view;
    if (bySelection) {
        v->textCursor()->setPosition(0);
        v->textCursor()->setPosition(v->textLength(), true);
        v->collapse();
    } else {
        // Hover over the fold column, then click it.
        QWidget *area = v->lineNumberArea();
        const QPoint at(area->width() - 2, f.lineTop(0) + v->lineHeight() / 2);
        QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        v->onTimer();
        QTest::mouseClick(area, Qt::LeftButton, {}, at);
    }
    QCOMPARE(v->viewLineCount(), 1);
    const QImage numbers = f.paintLineNumbers();
    const QFontMetrics fm(v->font());
    const int s = fm.horizontalAdvance(QStringLiteral("88")) / 2;
    const int d = s * 3 / 4;
    const int b = s * 3 / 8;
    const int top = f.lineTop(0) + (v->lineHeight() - d) * 2 / 3;
    const int x0 = v->lineNumberAreaWidth() - s;
    const QColor ink(0, 0, 100);
    QCOMPARE(QColor(numbers.pixel(x0 + 2, top + d / 2)), ink);
    QCOMPARE(QColor(numbers.pixel(x0 + b + 2, b != 2 ? top + 2 : top + d - 2)), ink); // "+", not "−"
    const QImage img = f.paint();
    const int lh = v->lineHeight();
    QVERIFY(countColor(img, QRect(0, f.lineTop(0) + lh - 1, img.width(), 1), QColor(0, 0, 0)) > img.width() / 4);
    const QColor eof(250, 0, 0);
    QCOMPARE(countColor(img, QRect(0, f.lineTop(0), img.width(), lh), eof), 0);
    const int w = fm.horizontalAdvance(QStringLiteral("[EOF]"));
    QVERIFY(countColor(img, QRect(0, f.lineTop(1), w, lh + 2), eof) > 0);
    QCOMPARE(countColor(img, QRect(w, f.lineTop(1), img.width(), lh + 2), eof), 0);
    // A click on the "+" shows the lines again.
    QWidget *area = v->lineNumberArea();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() - 2, f.lineTop(0) + lh / 2));
    QCOMPARE(v->viewLineToDocLine(1), 1);
}

void TestEditViewPaint::noMapPastLineLimit()
{
    for (int lines : {Document::MaxMapLines, Document::MaxMapLines + 1}) {
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("x\n");
        Fixture f(text);
        f.host.globalSettings()->setFlag(GlobalSettings::Flag::wholeMap, true);
        const QImage img = f.paint();
        // The map is 100 pixels wide at the right edge; the text is one character wide.
        const int n = img.width() * img.height();
        Q_UNUSED(n);
        const int background = countColor(img, QRect(img.width() - 100, 0, 100, img.height()), Qt::white);
        const int all = 100 * img.height();
        if (lines == Document::MaxMapLines)
            QVERIFY2(background < all, "the map is drawn");
        else
            QCOMPARE(background, all);
    }
}

// Writes a keyword file and makes its words bold keywords of the type.
static void setKeywords(Fixture &f, const QStringList &words)
{
    const QString path = f.host.tempPath() + QStringLiteral("/kw1.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(words.join(QLatin1Char('\n')).toUtf8());
    file.close();
    f.ts->setText(TypeSettings::Text::KeyWord1File, path);
    f.ts->setFlag(F::KeyWord1Bold, true);
    f.ts->loadKeyWords();
    f.view->invalidateLineStates();
}

void TestEditViewPaint::boldKeywordDrawnWhereMeasured()
{
    Fixture f(QStringLiteral("return returnX\n"));
    // A proportional face, so that bold is wider.
    f.ts->setText(TypeSettings::Text::FontName, QStringLiteral("DejaVu Sans"));
    f.view->updateFont();
    setKeywords(f, {QStringLiteral("return")});
    QFontMetrics bold(f.view->boldFont());
    QFontMetrics normal(f.view->font());
    QVERIFY(bold.horizontalAdvance(QStringLiteral("return")) != normal.horizontalAdvance(QStringLiteral("return")));
    const int x = f.view->positionToX(0, 7);
    QCOMPARE(x, bold.horizontalAdvance(QStringLiteral("return")) + normal.horizontalAdvance(QLatin1Char(' ')));
    const QImage img = f.paint();
    const int ink = firstInkColumn(img, QRect(x - 2, f.lineTop(0) + 2, 40, f.view->lineHeight()), Qt::white);
    QVERIFY2(ink >= x - 1 && ink <= x + 2, qPrintable(QStringLiteral("%1 %2").arg(ink).arg(x)));
}

void TestEditViewPaint::drawnCharacterIsTheClickedOne_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::newRow("after TAB") << "CPP" << QStringLiteral("ab\tZ\n") << 3;
    QTest::newRow("after control") << "CPP" << QStringLiteral("a\x01Z\n") << 2;
    QTest::newRow("after U+3000") << "CPP" << QStringLiteral("a\u3000Z\n") << 2;
    QTest::newRow("after entity") << "HTML" << QStringLiteral("\nx&gt;Z\n") << 6;
    QTest::newRow("in block comment") << "CPP" << QStringLiteral("/* a\n\tZ */\n") << 6;
}

void TestEditViewPaint::drawnCharacterIsTheClickedOne()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, pos);
    Fixture f(text, type);
    f.ts->setFlag(F::Tab, false);
    f.ts->setFlag(F::ZenSpace, false);
    const QImage img = f.paint();
    EditView *v = f.view;
    const int vl = v->viewLineMgr()->positionToViewLine(pos);
    const int x = v->positionToX(vl, pos - v->viewLineStart(vl));
    const int w = QFontMetrics(v->font()).horizontalAdvance(QLatin1Char('Z'));
    // The Z glyph lies inside the cell the measure gives it, and a click on it finds it.
    const int ink = firstInkColumn(img, QRect(x, f.lineTop(vl) + 2, w, v->lineHeight()), Qt::white);
    QVERIFY2(ink >= x && ink < x + w / 2, qPrintable(QStringLiteral("%1 %2").arg(ink).arg(x)));
    QCOMPARE(v->xToPosition(vl, ink) + v->viewLineStart(vl), pos);
}

void TestEditViewPaint::wrappedLineCommentContinues()
{
    QString line = QStringLiteral("x // ");
    for (int i = 0; i < 60; ++i)
        line += QStringLiteral("cc ");
    Fixture f(line + QStringLiteral("\nnext\n"), QStringLiteral("CPP"), 12, QSize(400, 300));
    EditView *v = f.view;
    v->viewLineMgr()->setLineBreak(true);
    v->invalidateLineStates();
    f.paint();
    QVERIFY(!v->isFirstViewLine(1));
    // Start the screen on the continuation line.
    v->verticalScrollBar()->setValue(1);
    const QImage img = f.paint();
    QVERIFY(countColor(img, QRect(0, f.lineTop(1), img.width() / 2, v->lineHeight()), QColor(0, 128, 128)) > 0);
    QCOMPARE(countColor(img, QRect(0, f.lineTop(1), img.width(), v->lineHeight()), QColor(0, 0, 0)), 0);
}

void TestEditViewPaint::stringContinuesAfterWrap()
{
    QString line = QStringLiteral("s = \"");
    for (int i = 0; i < 25; ++i)
        line += QStringLiteral("abcdefgh");
    line += QStringLiteral("\";\n");
    Fixture f(line, QStringLiteral("CPP"), 12, QSize(400, 300));
    EditView *v = f.view;
    v->viewLineMgr()->setLineBreak(true);
    v->invalidateLineStates();
    const QImage img = f.paint();
    QVERIFY(!v->isFirstViewLine(1));
    QVERIFY(countColor(img, QRect(0, f.lineTop(1), img.width(), v->lineHeight()), QColor(0, 120, 0)) > 0);
    QCOMPARE(countColor(img, QRect(0, f.lineTop(1), img.width(), v->lineHeight()), QColor(0, 0, 0)), 0);
}

void TestEditViewPaint::replaceCaretAtLineEnd()
{
    Fixture f(QStringLiteral("ab\ncd"));
    f.view->setFocus();
    f.host.setViMode(ViewHost::ViReplace);
    const QFontMetrics fm(f.view->font());
    const int space = fm.horizontalAdvance(QLatin1Char(' '));
    const int y = f.lineTop(0) + 2 + fm.ascent() / 2;
    for (int pos : {2, 5}) {
        f.view->textCursor()->setPosition(pos);
        const QImage img = f.paint();
        const int line = pos == 2 ? 0 : 1;
        const int x = f.view->positionToX(line, pos - f.view->viewLineStart(line));
        const int yy = y + (f.lineTop(line) - f.lineTop(0));
        // The glyph drawn over the block ("↓" or "[EOF]") leaves its edges.
        QCOMPARE(QColor(img.pixel(x, yy)), QColor(0, 250, 0));
        QCOMPARE(QColor(img.pixel(x + space - 1, f.lineTop(line) + 2)), QColor(0, 250, 0));
        QVERIFY(QColor(img.pixel(x + space, f.lineTop(line) + 2)) != QColor(0, 250, 0));
    }
}

void TestEditViewPaint::eachViewHighlightsItsOwnWord()
{
    Fixture f(QStringLiteral("alpha x alpha\n"));
    f.ts->setFlag(F::CurWordBG, true);
    EditView *b = f.addView(QStringLiteral("beta y beta\n"));
    auto settle = [](EditView *v) {
        Fixture::paint(v); // reports the cursor
        Fixture::paint(v); // finds the word
    };
    settle(f.view);
    settle(b);
    // b set up the shared search with its word last; a's own word still shows in a, and b's in b.
    const QImage img = f.paint();
    const int x = f.adv(QStringLiteral("alpha")) + f.adv(QStringLiteral(" ")) + f.adv(QStringLiteral("x"))
                  + f.adv(QStringLiteral(" "));
    QCOMPARE(QColor(img.pixel(x + 1, f.lineTop(0) + 2)), QColor(150, 250, 150));
    const QImage imgB = Fixture::paint(b);
    const int xb = f.adv(QStringLiteral("beta")) + f.adv(QStringLiteral(" ")) + f.adv(QStringLiteral("y"))
                   + f.adv(QStringLiteral(" "));
    QCOMPARE(QColor(imgB.pixel(xb + 1, f.lineTop(0) + 2)), QColor(150, 250, 150));
}

void TestEditViewPaint::controlCharacterBox()
{
    Fixture f(QStringLiteral("a\x02" "b\n"));
    const QImage img = f.paint();
    const QFontMetrics fm(f.view->font());
    const int x = fm.horizontalAdvance(QLatin1Char('a'));
    const int w = fm.horizontalAdvance(QLatin1Char('B'));
    QCOMPARE(f.view->positionToX(0, 2), x + w);
    // A black box with a white letter in it.
    QCOMPARE(QColor(img.pixel(x, f.lineTop(0) + 2)), QColor(Qt::black));
    QCOMPARE(QColor(img.pixel(x + w - 1, f.lineTop(0) + 1 + f.view->fontPixelSize())), QColor(Qt::black));
    QVERIFY(QColor(img.pixel(x + w, f.lineTop(0) + 2)) != QColor(Qt::black));
}

void TestEditViewPaint::tabFlagOffStillAdvances()
{
    Fixture f(QStringLiteral("\tb\n"));
    f.view->textCursor()->setPosition(3);
    const QColor tabInk(90, 90, 90);
    const int y = f.lineTop(0);
    const int stop = f.view->positionToX(0, 1);
    QCOMPARE(stop, f.adv(QStringLiteral("    ")));
    f.ts->setFlag(F::Tab, true);
    const QImage on = f.paint();
    QVERIFY(countColor(on, QRect(0, y, stop, f.view->lineHeight() + 2), tabInk) > 0);
    f.ts->setFlag(F::Tab, false);
    const QImage off = f.paint();
    QCOMPARE(countColor(off, QRect(0, y, stop, f.view->lineHeight() + 2), tabInk), 0);
    // "b" still starts at the TAB stop.
    const QRect row(0, y + 2, stop + f.adv(QStringLiteral("b")), f.view->lineHeight());
    const int ink = firstInkColumn(off, row, Qt::white);
    QVERIFY2(ink >= stop && ink < stop + f.adv(QStringLiteral("b")), qPrintable(QString::number(ink)));
}

void TestEditViewPaint::newLineFlagOffKeepsEof()
{
    Fixture f(QStringLiteral("ab\ncd"));
    f.view->textCursor()->setPosition(5);
    const QColor nl(92, 92, 92);
    const QColor eof(250, 0, 0);
    // The arrow's cell after "ab".
    const QRect arrow(f.adv(QStringLiteral("ab")), f.lineTop(0) + 2, 3 * f.adv(QStringLiteral("m")), f.view->lineHeight());
    f.ts->setFlag(F::NewLine, true);
    QVERIFY(firstInkColumn(f.paint(), arrow, Qt::white) >= 0);
    f.ts->setFlag(F::NewLine, false);
    const QImage img = f.paint();
    QCOMPARE(firstInkColumn(img, arrow, Qt::white), -1);
    QCOMPARE(countColor(img, QRect(0, 0, img.width(), f.lineTop(1)), nl), 0);
    QVERIFY(countColor(img, QRect(f.adv(QStringLiteral("cd")), f.lineTop(1), 200, f.view->lineHeight() + 2), eof) > 0);
}

void TestEditViewPaint::replaceCaretOnTabIsArrowWide()
{
    Fixture f(QStringLiteral("a\tb\n"));
    f.view->setFocus();
    f.host.setViMode(ViewHost::ViReplace);
    f.view->textCursor()->setPosition(1);
    const QImage img = f.paint();
    const int x = f.view->positionToX(0, 1);
    const int w = f.adv(QStringLiteral(">"));
    const int y = f.lineTop(0) + 2;
    const QColor caret(0, 250, 0);
    QCOMPARE(QColor(img.pixel(x, y)), caret);
    QCOMPARE(QColor(img.pixel(x + w - 1, y)), caret);
    QVERIFY(QColor(img.pixel(x + w, y)) != caret);
}

void TestEditViewPaint::cursorReportedOnceAtNextPaint()
{
    Fixture f(QStringLiteral("alpha beta\nx\n"));
    f.ts->setFlag(F::CurWordBG, true);
    f.paint();
    f.paint();
    QSignalSpy spy(f.view, &EditView::cursorPosChanged);
    f.view->textCursor()->setPosition(7);
    QCOMPARE(spy.count(), 0);
    QImage img = f.paint();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), 7);
    const QColor hit(150, 250, 150);
    const QRect beta(f.adv(QStringLiteral("alpha ")), f.lineTop(0), f.adv(QStringLiteral("beta")), f.view->lineHeight());
    // The word at the new place shows in the paint that reports it, and stays.
    QVERIFY(countColor(img, beta, hit) > 0);
    f.paint();
    img = f.paint();
    QCOMPARE(spy.count(), 1);
    QVERIFY(countColor(img, beta, hit) > 0);
}

// What the window shows after each move, with no key after it: the word at the cursor's new place is lit, in every
// line that holds it, and the word of the place before is not, within a caret blink at most.
void TestEditViewPaint::wordHighlightFollowsTheCursor()
{
    Fixture f(QStringLiteral("int a;\nint b;\nfloat x;\nchar q;\nchar r;\n"));
    f.ts->setFlag(F::CurWordBG, true);
    EditView *v = f.view;
    QVERIFY(focusView(v));
    const QColor hit(150, 250, 150);
    // One letter per line: "+" where the line shows the highlight.
    auto lit = [&] {
        const QImage img = shownViewport(v);
        QString rows;
        for (int line = 0; line < 5; ++line) {
            const QRect row(0, f.lineTop(line) + 2, img.width(), v->lineHeight());
            rows += countColor(img, row, hit) > 0 ? QLatin1Char('+') : QLatin1Char('-');
        }
        return rows;
    };
    // Generous bounds that only stop a hang: the caret blinks twice a second.
    QTRY_COMPARE_WITH_TIMEOUT(lit(), QStringLiteral("++---"), 3000);
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(lit(), QStringLiteral("-----"), 3000);
    QTest::keyClick(v, Qt::Key_Up);
    QCOMPARE(v->cursorLine(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(lit(), QStringLiteral("---++"), 3000);
    QTest::keyClick(v, Qt::Key_Up);
    QTest::keyClick(v, Qt::Key_Up);
    QTRY_COMPARE_WITH_TIMEOUT(lit(), QStringLiteral("--+--"), 3000);
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(lit(), QStringLiteral("++---"), 3000);
}

void TestEditViewPaint::entityKeepsLineWidth()
{
    Fixture f(QStringLiteral("x&amp;y\nz\n"), QStringLiteral("HTML"));
    const int lh = f.view->lineHeight();
    const int x0 = f.adv(QStringLiteral("x"));
    const int x1 = x0 + f.adv(QStringLiteral("&amp;"));
    const int boldAmp = QFontMetrics(f.view->boldFont()).horizontalAdvance(QLatin1Char('&'));
    QVERIFY(boldAmp + 2 < x1 - x0);
    // Off the cursor line one bold "&" and then empty room up to where the source would end.
    f.view->textCursor()->setPosition(9);
    QImage img = f.paint();
    const QRect gap(x0 + boldAmp + 1, f.lineTop(0) + 2, x1 - x0 - boldAmp - 2, lh);
    QCOMPARE(firstInkColumn(img, gap, Qt::white), -1);
    const int yAt = firstInkColumn(img, QRect(x1, f.lineTop(0) + 2, f.adv(QStringLiteral("y")), lh), Qt::white);
    QVERIFY(yAt >= x1);
    // On the cursor line the source fills that room; "y" stays where it was.
    f.view->textCursor()->setPosition(7);
    img = f.paint();
    QVERIFY(firstInkColumn(img, gap, Qt::white) >= 0);
    QCOMPARE(firstInkColumn(img, QRect(x1, f.lineTop(0) + 2, f.adv(QStringLiteral("y")), lh), Qt::white), yAt);
}

void TestEditViewPaint::foldableDirectiveLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("foldable");
    QTest::newRow("if") << "#if X\n" << true;
    QTest::newRow("indented ifdef") << " \t#ifdef X\n" << true;
    QTest::newRow("ifdef tab") << "#ifdef\tX\n" << true;
    QTest::newRow("region at break") << "#region\n" << true;
    QTest::newRow("region crlf") << "#region\r\n" << true;
    QTest::newRow("else at break") << "#else\n" << true;
    QTest::newRow("elif") << "#elif Y\n" << true;
    QTest::newRow("if at break") << "#if\n" << false;
    QTest::newRow("elif at break") << "#elif\n" << false;
    QTest::newRow("ifndef") << "#ifndef X\n" << false;
    QTest::newRow("endif") << "#endif\n" << false;
    QTest::newRow("upper case") << "#IF X\n" << false;
    QTest::newRow("space after hash") << "# if X\n" << false;
    QTest::newRow("code first") << "x #if X\n" << false;
    QTest::newRow("else at end of text") << "#else" << false;
}

void TestEditViewPaint::foldableDirectiveLines()
{
    QFETCH(QString, line);
    QFETCH(bool, foldable);
    Fixture f(QStringLiteral("a\n") + line);
    QCOMPARE(f.view->isFoldableDirectiveLine(1), foldable);
}

void TestEditViewPaint::changeBarsAndMarkLetters()
{
    Fixture f(QStringLiteral("a\nb\nc\nd\n"));
    EditView *v = f.view;
    Buffer *b = v->buffer();
    b->setLineFlagWord(1, Modified);
    b->setLineFlagWord(2, Modified | Saved);
    QVERIFY(v->setMark(v->lineStartPosition(3), 'a'));
    const QImage img = f.paintLineNumbers();
    const int w8 = QFontMetrics(v->font()).horizontalAdvance(QStringLiteral("88"));
    const int q = w8 / 4;
    const int x = v->lineNumberAreaWidth() - w8 + q;
    const int lh = v->lineHeight();
    auto barAt = [&](int line) { return QColor(img.pixel(x + q / 2, f.lineTop(line) + lh / 2)); };
    const QColor modified(250, 250, 100);
    const QColor saved(100, 250, 100);
    QVERIFY(barAt(0) != modified && barAt(0) != saved);
    QCOMPARE(barAt(1), modified);
    QCOMPARE(barAt(2), saved);
    QCOMPARE(QColor(img.pixel(x, f.lineTop(1))), modified);
    QCOMPARE(QColor(img.pixel(x + q - 1, f.lineTop(1) + lh - 1)), modified);
    QVERIFY(QColor(img.pixel(x + q, f.lineTop(1))) != modified);
    // The mark's letter at the left edge of its line only.
    const QRect letter(0, 0, f.adv(QStringLiteral("a")), lh);
    QVERIFY(firstInkColumn(img, letter.translated(0, f.lineTop(3)), QColor(230, 230, 230)) >= 0);
    QCOMPARE(firstInkColumn(img, letter.translated(0, f.lineTop(2)), QColor(230, 230, 230)), -1);
}

void TestEditViewPaint::cornerPicture()
{
    Fixture f(QStringLiteral("a\n"));
    QPixmap one(40, 20);
    one.fill(QColor(10, 200, 30));
    QPixmap two(40, 20);
    two.fill(QColor(200, 10, 30));
    f.host.picture1 = one;
    f.host.picture2 = two;
    GlobalSettings *g = f.host.globalSettings();
    g->setFlag(GlobalSettings::Flag::ViewRtBtmPicture, true);
    g->setNumber(GlobalSettings::Number::PictureOpacity, 100);
    g->setNumber(GlobalSettings::Number::PictureScale, 50);
    QImage img = f.paint();
    const int w = img.width();
    const int h = img.height();
    // Scaled to 20 x 10, its right and bottom edges 9 pixels inside the viewport.
    QCOMPARE(countColor(img, img.rect(), QColor(10, 200, 30)), 20 * 10);
    QCOMPARE(QColor(img.pixel(w - 10, h - 10)), QColor(10, 200, 30));
    QCOMPARE(QColor(img.pixel(w - 29, h - 19)), QColor(10, 200, 30));
    QVERIFY(QColor(img.pixel(w - 9, h - 10)) != QColor(10, 200, 30));
    // The second picture while deleted characters fly.
    f.view->textCursor()->setPosition(0);
    f.view->textCursor()->setPosition(1, true);
    f.view->spawnDeletedChars();
    img = f.paint();
    QCOMPARE(QColor(img.pixel(w - 10, h - 10)), QColor(200, 10, 30));
    g->setFlag(GlobalSettings::Flag::ViewRtBtmPicture, false);
    img = f.paint();
    QVERIFY(QColor(img.pixel(w - 10, h - 10)) != QColor(200, 10, 30));
}

// An expression's empty matches are drawn as nothing, its longer ones as any hit: b* paints as b does, and ^ as
// no pattern at all.
void TestEditViewPaint::emptyMatchesHighlightNothing()
{
    Fixture f(QStringLiteral("xab abb\n\nqb\n"));
    f.view->textCursor()->setPosition(9);
    TextSearch *search = f.host.textSearch();
    QVERIFY(search->setup(QStringLiteral("b"), 0, int(SearchAlgorithm::Tessolin)));
    const QImage literal = f.paint();
    QVERIFY(search->setup(QStringLiteral("b*"), SearchFlag::RegExp, int(SearchAlgorithm::RegExp)));
    QCOMPARE(f.paint(), literal);
    search->clear();
    const QImage none = f.paint();
    QVERIFY(literal != none);
    QVERIFY(search->setup(QStringLiteral("^"), SearchFlag::RegExp, int(SearchAlgorithm::RegExp)));
    QCOMPARE(f.paint(), none);
    // Behind a look-ahead, (*ACCEPT) makes the library's JIT give the empty matches the painter did not ask for.
    HangWatchdog watchdog("painting the hits of (*ACCEPT) expressions");
    QVERIFY(search->setup(QStringLiteral("(?=a)(?:x|(*ACCEPT))y"), SearchFlag::RegExp, int(SearchAlgorithm::RegExp)));
    QCOMPARE(f.paint(), none);
    QVERIFY(search->setup(QStringLiteral("(?=a)(?:x|(*ACCEPT))y|b"), SearchFlag::RegExp, int(SearchAlgorithm::RegExp)));
    QCOMPARE(f.paint(), literal);
}

void TestEditViewPaint::searchHitsMarksAndGameRanges()
{
    Fixture f(QStringLiteral("xab ab\nq\n"));
    EditView *v = f.view;
    v->textCursor()->setPosition(9);
    QVERIFY(f.host.textSearch()->setup(QStringLiteral("ab"), 0, int(SearchAlgorithm::Tessolin)));
    QVERIFY(v->setMark(4, 'a'));
    const int lh = v->lineHeight();
    const int mid = f.lineTop(0) + 2 + lh / 2;
    const QColor hit(250, 150, 0);
    const QColor mark(0, 250, 250);
    const QColor game(QStringLiteral("lightgray"));
    auto span = [&](const QImage &img, int from, int to, const QColor &c) {
        // Every pixel of the cells from..to-1 on the middle row, and neither neighbour.
        const int x0 = v->positionToX(0, from);
        const int x1 = v->positionToX(0, to) - 1;
        return QColor(img.pixel(x0, mid)) == c && QColor(img.pixel(x1, mid)) == c
               && QColor(img.pixel(x0 - 1, mid)) != c && QColor(img.pixel(x1 + 1, mid)) != c;
    };
    f.ts->setFlag(F::MarkBG, false);
    QImage img = f.paint();
    QVERIFY(span(img, 1, 3, hit));
    // The second hit's first cell is the mark's, drawn over it only with MarkBG on.
    QCOMPARE(QColor(img.pixel(v->positionToX(0, 4), mid)), hit);
    f.ts->setFlag(F::MarkBG, true);
    img = f.paint();
    QVERIFY(span(img, 4, 5, mark));
    QCOMPARE(QColor(img.pixel(v->positionToX(0, 5), mid)), hit);

    // Game ranges only in a game view; an empty one is 2 pixels wide.
    f.host.textSearch()->clear();
    // An unmodified game text takes the stage's ranges back at each paint.
    v->m_stageRanges = {0, 1, 3, 3};
    v->buffer()->m_gameRanges = v->m_stageRanges;
    const int x3 = v->positionToX(0, 3);
    img = f.paint();
    QVERIFY(QColor(img.pixel(x3, mid)) != game);
    v->m_gameView = true;
    img = f.paint();
    const int top = f.lineTop(0) + 2;
    const int x1 = v->positionToX(0, 1);
    QCOMPARE(QColor(img.pixel(0, top)), game);
    QCOMPARE(QColor(img.pixel(x1 - 1, top)), game);
    QVERIFY(QColor(img.pixel(x1, top)) != game);
    QCOMPARE(QColor(img.pixel(x3, mid)), game);
    QCOMPARE(QColor(img.pixel(x3 + 1, mid)), game);
    QVERIFY(QColor(img.pixel(x3 + 2, mid)) != game);
}

// The hit on a continuation line is judged on as much of the line before it as its look-behinds reach, nested ones
// too; the text before the look-behinds' reach does not count.
void TestEditViewPaint::nestedLookBehindHitOnAWrappedLine()
{
    const QColor hit(250, 150, 0);
    for (const int as : {90, 89}) {
        const QString text = QString(as, QLatin1Char('a')) + QString(90, QLatin1Char('b')) + QStringLiteral("c\n");
        Fixture f(text, QStringLiteral("CPP"), 12, QSize(400, 300));
        EditView *v = f.view;
        v->viewLineMgr()->setLineBreak(true);
        v->textCursor()->setPosition(0);
        QVERIFY(f.host.textSearch()->setup(QStringLiteral("(?<=(?<=a{90})b{90})c"), SearchFlag::RegExp,
                                           int(SearchAlgorithm::RegExp)));
        const QImage img = f.paint();
        const int c = as + 90;
        int line = 0;
        while (v->viewLineStart(line + 1) <= c)
            ++line;
        QVERIFY(line > 1);
        const int offset = c - v->viewLineStart(line);
        const int x = (v->positionToX(line, offset) + v->positionToX(line, offset + 1)) / 2;
        const int y = f.lineTop(line) + 2 + v->lineHeight() / 2;
        QCOMPARE(QColor(img.pixel(x, y)) == hit, as == 90);
    }
}

// A selected line break is drawn in the selection's text colour like the rest of the selection.
void TestEditViewPaint::selectedLineBreakInSelText()
{
    Fixture f(QStringLiteral("ab\ncd\n"));
    EditView *v = f.view;
    f.ts->setFlag(F::NewLine, true);
    const QColor selBg(0, 0, 250);
    // Over the selection's band (no red in it) the arrow's ink has red only when drawn in the grey NewLine colour;
    // SelText (1, 1, 1) leaves the red at 1 at most, however its edges are smoothed. The band ends after the arrow's
    // cell, where the background is white.
    auto inkWithRed = [](const QImage &img, const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qRed(img.pixel(x, y)) > 10 && img.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    const QRect arrow(f.adv(QStringLiteral("ab")), f.lineTop(0) + 2, 3 * f.adv(QStringLiteral("m")), v->lineHeight());
    v->textCursor()->setPosition(1);
    v->textCursor()->setPosition(v->lineStartPosition(1) + 1, true);
    const QImage img = f.paint();
    QVERIFY(countColor(img, arrow, selBg) > 0);
    QVERIFY(countColor(img, arrow, selBg) < arrow.width() * arrow.height()); // the arrow is there
    QCOMPARE(inkWithRed(img, arrow), 0);
    // The second line's break lies after the selection and keeps the NewLine colour.
    const QRect second(f.adv(QStringLiteral("cd")), f.lineTop(1) + 2, arrow.width(), arrow.height());
    QVERIFY(firstInkColumn(img, second, Qt::white) >= 0);
    QCOMPARE(countColor(img, second, QColor(1, 1, 1)), 0);
}

QTEST_MAIN(TestEditViewPaint)
#include "test_EditViewPaint.moc"
