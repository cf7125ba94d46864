// Painting into images: each layer is found by its colour at the place the font metrics say.
#include <QFontMetrics>
#include <QtTest>

#include "GlobalSettings.h"
#include "LineFlag.h"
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
    void noMapPastLineLimit();
    void boldKeywordDrawnWhereMeasured();
    void drawnCharacterIsTheClickedOne_data();
    void drawnCharacterIsTheClickedOne();
    void wrappedLineCommentContinues();
    void stringContinuesAfterWrap();
    void replaceCaretAtLineEnd();
    void eachViewHighlightsItsOwnWord();
    void controlCharacterBox();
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

QTEST_MAIN(TestEditViewPaint)
#include "test_EditViewPaint.moc"
