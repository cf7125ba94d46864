// The width measure and hit testing agree; fonts, line-number widths, the wheel, scroll bars and the
// deleted-character animation.
#include <QFile>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include "FontFamilies.h"
#include "GlobalSettings.h"
#include "LineFlag.h"
#include "ViewTestUtil.h"

using namespace viewtest;

// Each private slot is one Qt Test case run by QTEST_MAIN; a slot ending in _data fills a table,
// and the slot of the same name without the suffix reads its rows with QFETCH and runs once per
// row.
class TestEditViewGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void roundTripWrapped();
    void clickFindsCharacterUnderX();
    void clickBeyondLineEnd();
    void surrogatePairIsOneCharacter();
    void zeroTabWidthAndFontSize();
    void pointAboveTopIsFirstLine();
    void wheelChangesFontSize();
    void zeroWheelDeltaChangesNothing();
    void shiftCtrlWheelScrolls();
    void lineNumberAreaGrowsOnly();
    void hiddenLineNumbersKeepTwoDigits();
    void largestFontLeavesRoomForText();
    void cursorIsReportedWithoutAPaint_data();
    void cursorIsReportedWithoutAPaint();
    void regExpEscapeEscapesEverySyntaxCharacter();
    void deletedCharacters();
    void columnToPosition();
    void textWidthMatchesMeasure();
    void microFocusFollowsPreedit();
    void resizeKeepsTopLineWhenWrapping();
};

// Makes the given words the type's first keyword group, drawn bold. They are written one per line
// to a temporary file, the KeyWord1File setting points at that file, and the list is reloaded.
// QVERIFY returns from this helper only, so a failed open records the failure while the calling
// test goes on.
static void writeKeywords(Fixture &f, const QStringList &words)
{
    // The type name is part of the file name, so CPP and HTML rows write separate files, e.g.
    // kw1-CPP.txt and kw1-HTML.txt in the host's temporary folder.
    const QString path = f.host.tempPath() + QStringLiteral("/kw1-") + f.ts->typeName() + QStringLiteral(".txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(words.join(QLatin1Char('\n')).toUtf8());
    file.close();
    f.ts->setText(TypeSettings::Text::KeyWord1File, path);
    f.ts->setFlag(F::KeyWord1Bold, true);
    f.ts->loadKeyWords();
    // Line states are dropped after the keywords load, so the next layout starts from the new
    // keyword list.
    f.view->invalidateLineStates();
}

// Each row holds characters whose cells are not plain ones: TABs, control characters, the
// ideographic space U+3000, CJK, keywords next to other words, text in strings and comments, a
// URL, HTML entities, embedded script and PHP parts, a 300-character run and CR LF.
void TestEditViewGeometry::roundTrip_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "CPP" << QStringLiteral("int x = 42;\n");
    // "returned" and "intx" begin with the keywords "return" and "int" from the list that
    // roundTrip writes.
    QTest::newRow("bold keywords") << "CPP" << QStringLiteral("return int returned; intx\n");
    QTest::newRow("tabs") << "CPP" << QStringLiteral("\ta\t\tbc\td\n");
    QTest::newRow("control") << "CPP" << QStringLiteral("a\x01\x02" "b\x1f\n");
    QTest::newRow("U+3000") << "CPP" << QStringLiteral("\u3000a\u3000\u3000b\n");
    QTest::newRow("string with TAB") << "CPP" << QStringLiteral("s = \"x\ty\" + 'c';\n");
    QTest::newRow("block comment") << "CPP" << QStringLiteral("a /* return\n\tint */ return b;\n");
    QTest::newRow("line comment") << "CPP" << QStringLiteral("x; // return int\n");
    QTest::newRow("CJK") << "CPP" << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 and text\n");
    QTest::newRow("URL") << "CPP" << QStringLiteral("see https://example.org/a?b=c here\n");
    QTest::newRow("HTML entities") << "HTML" << QStringLiteral("\n<p class=\"a\">x &lt; y &amp;&amp; z&gt;</p>\n");
    QTest::newRow("script part") << "HTML" << QStringLiteral("<script>\nvar return = 1; // <b>\n</script>\n");
    QTest::newRow("PHP part") << "HTML" << QStringLiteral("<?php\n$return = return; /* x */\n?>\n");
    // One line of 300 "=" characters.
    QTest::newRow("long run") << "CPP" << QString(300, QLatin1Char('=')) + QStringLiteral("\n");
    // Both lines end in CR LF; checkRoundTrip leaves the CR and the LF out of its round trip.
    QTest::newRow("CR LF") << "CPP" << QStringLiteral("ab\r\ncd\r\n");
}

// Every position of every view line that starts a drawn cell is hit back from its x, and every x hits the
// cell it lies in.
static void checkRoundTrip(EditView *v)
{
    const int count = v->viewLineCount();
    for (int vl = 0; vl < count; ++vl) {
        const int s = v->viewLineStart(vl);
        const int size = v->viewLineMgr()->viewLineSize(vl);
        // xs[off] is the x where offset off begins; the extra entry xs[size] is the x just past
        // the view line's last character, used below as the line's width.
        std::vector<int> xs(size + 1);
        for (int off = 0; off <= size; ++off)
            xs[off] = v->positionToX(vl, off);
        const QString where = QStringLiteral("view line %1").arg(vl);
        for (int off = 0; off < size; ++off) {
            const char16_t c = v->charAt(s + off);
            // x never decreases along the line, and offsets that share an x form one cell.
            QVERIFY2(xs[off + 1] >= xs[off], qPrintable(where));
            // Not a cell of its own: the second half of a surrogate pair, inside an entity, the LF of CR LF.
            if (QChar::isLowSurrogate(c) || (off > 0 && xs[off] == xs[off - 1]))
                continue;
            // CR and LF are left out of the round trip, as they are from the right-edge check
            // below.
            if (c == u'\n' || c == u'\r')
                continue;
            // The left edge of a cell must hit that cell's first offset: a TAB starting at x 8
            // gives back the TAB's offset, not the one before it.
            QCOMPARE(v->xToPosition(vl, xs[off]), off);
        }
        // Every pixel from 0 up to the line's width must hit a valid offset whose cell starts at
        // or left of that pixel.
        const int width = xs[size];
        for (int x = 0; x < width; ++x) {
            const int p = v->xToPosition(vl, x);
            QVERIFY2(p >= 0 && p <= size, qPrintable(where));
            QVERIFY2(xs[p] <= x, qPrintable(where + QStringLiteral(" x %1 p %2").arg(x).arg(p)));
            // q skips the offsets that share p's x, such as the low surrogate of a pair, so xs[q]
            // is the left edge of the next cell. With xs[1] == xs[2] == 8 and xs[3] == 20, a hit
            // on p 1 needs x below 20. When q reaches size, xs[size] is the line's end.
            int q = p + 1;
            while (q < size && xs[q] == xs[p])
                ++q;
            // A hit on a CR or LF gets no bound on its right.
            if (v->charAt(s + p) != u'\n' && v->charAt(s + p) != u'\r')
                QVERIFY2(x < xs[q], qPrintable(where + QStringLiteral(" x %1 p %2").arg(x).arg(p)));
        }
    }
}

void TestEditViewGeometry::roundTrip()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    Fixture f(text, type);
    writeKeywords(f, {QStringLiteral("return"), QStringLiteral("int"), QStringLiteral("var"), QStringLiteral("p"),
                      QStringLiteral("class")});
    // HTML rows get JS and PHP settings of their own for their <script> and <?php parts.
    if (type == QLatin1String("HTML")) {
        f.view->setJsTypeSettings(f.host.testTypeSettings(QStringLiteral("JS")));
        f.view->setPhpTypeSettings(f.host.testTypeSettings(QStringLiteral("PHP")));
    }
    // A proportional face makes bold and plain differ.
    f.ts->setText(TypeSettings::Text::FontName, QStringLiteral("DejaVu Sans"));
    // The face is applied and the line flags refreshed before the paint, so the widths checked are
    // those of the new face.
    f.view->updateFont();
    f.view->updateLineFlags();
    f.paint();
    checkRoundTrip(f.view);
    // And on the cursor's line, where HTML entities show their source.
    f.view->textCursor()->setPosition(f.view->lineStartPosition(1));
    checkRoundTrip(f.view);
}

// Eight mixed lines, then a 200-character run inside a block comment opened on the line before it.
// The view is 300 pixels wide with line breaking on, so the round trip is checked on view lines
// that start mid-line and inside a comment.
void TestEditViewGeometry::roundTripWrapped()
{
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("int a%1 = \"str\ting\"; /* return */ return\t\u3000x \u65e5\u672c; // c\n").arg(i);
    text += QStringLiteral("/* open\n") + QString(200, QLatin1Char('y')) + QStringLiteral(" */ done\n");
    Fixture f(text, QStringLiteral("CPP"), 12, QSize(300, 600));
    writeKeywords(f, {QStringLiteral("return"), QStringLiteral("int")});
    f.view->viewLineMgr()->setLineBreak(true);
    f.view->invalidateLineStates();
    f.paint();
    // The text has about ten lines, so more than 20 view lines shows that wrapping took place.
    QVERIFY(f.view->viewLineCount() > 20);
    checkRoundTrip(f.view);
}

void TestEditViewGeometry::clickFindsCharacterUnderX()
{
    Fixture f(QStringLiteral("abc\n"));
    // x1 and x2 are the left and right edges of "b".
    const int x1 = f.view->positionToX(0, 1);
    const int x2 = f.view->positionToX(0, 2);
    // The right half of "b" still gives the position before "b".
    QCOMPARE(f.view->xToPosition(0, x2 - 1), 1);
    QCOMPARE(f.view->xToPosition(0, x1), 1);
    QCOMPARE(f.view->xToPosition(0, x2), 2);
    QCOMPARE(f.view->xToPosition(0, 0), 0);
    // An x left of the text is held at offset 0.
    QCOMPARE(f.view->xToPosition(0, -5), 0);
}

void TestEditViewGeometry::clickBeyondLineEnd()
{
    // The three lines end in CR LF, in LF and in nothing. A click far to the right lands before
    // the break, or at the end of the text when there is no break.
    Fixture f(QStringLiteral("abc\r\n\nlast"));
    QCOMPARE(f.view->xToPosition(0, 500), 3);  // before the CR LF
    QCOMPARE(f.view->xToPosition(1, 500), 0);  // an empty line
    QCOMPARE(f.view->xToPosition(2, 500), 4);  // the end of a last line
}

void TestEditViewGeometry::surrogatePairIsOneCharacter()
{
    // The emoji is a surrogate pair at offsets 1 and 2, with "b" at 3.
    Fixture f(QStringLiteral("a\U0001F600b\n"));
    EditView *v = f.view;
    const int x1 = v->positionToX(0, 1);
    const int x3 = v->positionToX(0, 3);
    QVERIFY(x3 > x1);
    // Every x across the emoji's width hits offset 1, never the low surrogate at 2.
    for (int x = x1; x < x3; ++x)
        QCOMPARE(v->xToPosition(0, x), 1);
    QCOMPARE(v->xToPosition(0, x3), 3);
}

// A TabWidth and FontSize of 0 must still give a line at least one pixel high, and a TAB at least
// one pixel wide whose right edge hits back to offset 1.
void TestEditViewGeometry::zeroTabWidthAndFontSize()
{
    Fixture f(QStringLiteral("\ta\tb\n"));
    f.ts->setNumber(TypeSettings::Number::TabWidth, 0);
    f.ts->setNumber(TypeSettings::Number::FontSize, 0);
    f.view->updateFont();
    QVERIFY(f.view->lineHeight() >= 1);
    f.paint();
    const int x = f.view->positionToX(0, 1);
    QVERIFY(x >= 1);
    QCOMPARE(f.view->xToPosition(0, x), 1);
    int vl = -1;
    int off = -1;
    f.view->pointToViewLine(QPoint(1, 0), vl, off);
    QCOMPARE(vl, 0);
}

// 100 short lines make the view scroll, and pointToViewLine must clamp at both ends.
void TestEditViewGeometry::pointAboveTopIsFirstLine()
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    Fixture f(text);
    int vl = -1;
    int off = -1;
    f.view->pointToViewLine(QPoint(3, -40), vl, off);
    QCOMPARE(vl, 0);
    // With the scroll bar at 10 the first visible view line is 10. A point one pixel above the top
    // gives 9, the line just above it, and a point far below gives the last view line rather than
    // a line past the text.
    f.view->verticalScrollBar()->setValue(10);
    f.view->pointToViewLine(QPoint(3, -1), vl, off);
    QCOMPARE(vl, 9);
    f.view->pointToViewLine(QPoint(3, 100000), vl, off);
    QCOMPARE(vl, f.view->lastViewLine());
}

// Builds a wheel event at (10, 10) with an angle delta of delta on the vertical axis and no pixel
// delta; 120 is one notch in Qt's units. It goes to the viewport, where the scroll area takes its
// wheel events.
static void sendWheel(EditView *v, int delta, Qt::KeyboardModifiers mods)
{
    QWheelEvent e(QPointF(10, 10), v->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(v->viewport(), &e);
}

void TestEditViewGeometry::wheelChangesFontSize()
{
    // Starting at size 2, one Ctrl notch up gives 3, and three notches down end at 1, not below.
    // Each of the four events emits showMessage, the last with the text "fontSize = 1" and 5000 as
    // its second argument.
    Fixture f(QStringLiteral("x\n"), QStringLiteral("CPP"), 2);
    QSignalSpy messages(f.view, &EditView::showMessage);
    sendWheel(f.view, 120, Qt::ControlModifier);
    QCOMPARE(f.ts->number(TypeSettings::Number::FontSize), 3);
    sendWheel(f.view, -120, Qt::ControlModifier);
    sendWheel(f.view, -120, Qt::ControlModifier);
    sendWheel(f.view, -120, Qt::ControlModifier);
    QCOMPARE(f.ts->number(TypeSettings::Number::FontSize), 1);
    QCOMPARE(messages.size(), 4);
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("fontSize = 1"));
    QCOMPARE(messages.last().at(1).toInt(), 5000);
}

// A Ctrl wheel event with zero delta leaves the Fixture's default size of 12, the line height and
// the messages as they were.
void TestEditViewGeometry::zeroWheelDeltaChangesNothing()
{
    Fixture f(QStringLiteral("x\n"));
    QSignalSpy messages(f.view, &EditView::showMessage);
    const int height = f.view->lineHeight();
    sendWheel(f.view, 0, Qt::ControlModifier);
    QCOMPARE(f.ts->number(TypeSettings::Number::FontSize), 12);
    QCOMPARE(f.view->lineHeight(), height);
    QCOMPARE(messages.size(), 0);
}

// With Shift also held, the wheel scrolls the text and leaves the font alone, and the scroll bar's
// value is the first visible view line.
void TestEditViewGeometry::shiftCtrlWheelScrolls()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line\n");
    Fixture f(text);
    f.paint();
    QCOMPARE(f.view->verticalScrollBar()->value(), 0);
    sendWheel(f.view, -120, Qt::ControlModifier | Qt::ShiftModifier);
    // Not a change of the font size: the text scrolls down.
    QCOMPARE(f.ts->number(TypeSettings::Number::FontSize), 12);
    QVERIFY(f.view->verticalScrollBar()->value() > 0);
    QCOMPARE(f.view->firstVisibleViewLine(), f.view->verticalScrollBar()->value());
}

void TestEditViewGeometry::lineNumberAreaGrowsOnly()
{
    QString text;
    for (int i = 0; i < 999; ++i)
        text += QStringLiteral("x\n");
    Fixture f(text.left(text.size() - 1)); // 999 lines, no final break
    f.paint();
    QCOMPARE(f.view->lineNumberDigits(), 3);
    const int narrow = f.view->lineNumberAreaWidth();
    f.view->insertTextAt(f.view->textLength(), QStringLiteral("\ny"));
    f.paint();
    QCoreApplication::processEvents(); // the area is widened after the paint
    QCOMPARE(f.view->lineNumberDigits(), 4);
    const int wide = f.view->lineNumberAreaWidth();
    QCOMPARE(wide - narrow, f.adv(QStringLiteral("8")));
    f.view->deleteTextAt(0, 100);
    f.paint();
    QCoreApplication::processEvents();
    QCOMPARE(f.view->lineNumberDigits(), 4);
    QCOMPARE(f.view->lineNumberAreaWidth(), wide);
}

// While hidden, the column is two advances of "8" wide; shown for this short text, it is six
// advances wide.
void TestEditViewGeometry::hiddenLineNumbersKeepTwoDigits()
{
    Fixture f(QStringLiteral("x\n"));
    f.view->setLineNumberVisible(false);
    QCOMPARE(f.view->lineNumberAreaWidth(), 2 * f.adv(QStringLiteral("8")));
    f.view->setLineNumberVisible(true);
    QCOMPARE(f.view->lineNumberAreaWidth(), 6 * f.adv(QStringLiteral("8")));
}

// At the largest font size the line numbers would be wider than the view: the column takes no more than half of
// it, so that text stays in sight, and gives back its share when the view grows.
void TestEditViewGeometry::largestFontLeavesRoomForText()
{
    // At FontFamilies::MaxSize the unbound width of six advances of "8" is first checked to exceed
    // the whole view, so the cap below is really exercised.
    Fixture f(QStringLiteral("abc\ndef\n"), QStringLiteral("CPP"), FontFamilies::MaxSize);
    f.view->setLineNumberVisible(true);
    QVERIFY(6 * f.adv(QStringLiteral("8")) > f.view->width());
    QVERIFY(f.view->lineNumberAreaWidth() <= f.view->width() / 2);
    // The viewport keeps at least half the view, less the vertical scroll bar.
    QVERIFY(f.view->viewport()->width() >= f.view->width() / 2 - f.view->verticalScrollBar()->width());
    // The column widget itself has the width the view reports.
    QCOMPARE(f.view->lineNumberArea()->width(), f.view->lineNumberAreaWidth());
    // At four times the width, the column is min(six advances, half the new width), so it can
    // regain its full width.
    f.view->resize(4 * f.view->width(), f.view->height());
    QCOMPARE(f.view->lineNumberAreaWidth(), std::min(6 * f.adv(QStringLiteral("8")), f.view->width() / 2));
    // The ordinary size is not bound.
    Fixture small(QStringLiteral("x\n"));
    small.view->setLineNumberVisible(true);
    QCOMPARE(small.view->lineNumberAreaWidth(), 6 * small.adv(QStringLiteral("8")));
}

// The status bar follows the cursor as it moves, not only when the text area is painted (at the largest font it
// may have no room to paint at all).
void TestEditViewGeometry::cursorIsReportedWithoutAPaint_data()
{
    // Each row sets the Fixture's font size; the largest is FontFamilies::MaxSize.
    QTest::addColumn<int>("fontSize");
    QTest::newRow("ordinary") << 12;
    QTest::newRow("largest") << int(FontFamilies::MaxSize);
}

void TestEditViewGeometry::cursorIsReportedWithoutAPaint()
{
    QFETCH(int, fontSize);
    Fixture f(QStringLiteral("abc\ndef\n"), QStringLiteral("CPP"), fontSize);
    f.view->setLineNumberVisible(true);
    f.view->setFocus();
    // Pending events are processed so the focus is in place before the spy starts and keys are
    // sent.
    QCoreApplication::processEvents();
    QSignalSpy reported(f.view, &EditView::cursorPosChanged);
    // cursorPosChanged carries a line counted from 1 and a column counted from 0. Down to the
    // second line reports {2, 0}, End on "def" reports {2, 3}, and each key gives exactly one
    // report.
    QTest::keyClick(f.view, Qt::Key_Down);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.last(), (QVariantList {2, 0}));
    QTest::keyClick(f.view, Qt::Key_End);
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported.last(), (QVariantList {2, 3}));
    // A paint afterwards reports nothing new.
    f.paint();
    QCoreApplication::processEvents();
    QCOMPARE(reported.size(), 2);
}

// Each of ^ $ { } ( ) [ ] | . * + ? and the backslash gets a backslash in front, while letters,
// digits, the comma and "-" stay. In the C++ literals, "\\\\i" is two backslashes followed by i.
void TestEditViewGeometry::regExpEscapeEscapesEverySyntaxCharacter()
{
    QCOMPARE(EditView::regExpEscape(QStringLiteral("^a$b{1,2}(c)[d]|e.f*g+h?\\i-j")),
             QStringLiteral("\\^a\\$b\\{1,2\\}\\(c\\)\\[d\\]\\|e\\.f\\*g\\+h\\?\\\\i-j"));
}

void TestEditViewGeometry::deletedCharacters()
{
    Fixture f(QStringLiteral("abcdef\r\nde\n"));
    TextCursor *c = f.view->textCursor();
    c->setPosition(1);
    // Offsets 1 to 4 select "bcd", three characters, so three particles spawn.
    c->setPosition(4, true);
    f.view->spawnDeletedChars();
    QCOMPARE(f.view->particles().size(), size_t(3));
    // The first one starts where "b" is drawn, at the top of its line, at 2 pixels per tick.
    const DeletedChar &d = f.view->particles().front();
    QCOMPARE(d.ch, u'b');
    QCOMPARE(int(d.x), f.view->positionToX(0, 1));
    QCOMPARE(int(d.y), f.view->viewLineToY(0));
    // The velocity's length is 2, whatever its direction.
    QVERIFY(qAbs(std::hypot(d.dx, d.dy) - 2.0) < 1e-9);

    // Line breaks do not fly.
    c->setPosition(5);
    // Offsets 5 to 10 hold f, CR, LF, d and e. Five characters less two breaks gives three more
    // particles, six in all, and the earlier three are still there.
    c->setPosition(10, true);
    f.view->spawnDeletedChars();
    QCOMPARE(f.view->particles().size(), size_t(3 + 3));

    // With the animation off, a spawn adds nothing.
    f.view->setDeletedCharAnimation(false);
    f.view->spawnDeletedChars();
    QCOMPARE(f.view->particles().size(), size_t(6));
}

void TestEditViewGeometry::columnToPosition()
{
    // In "a\tbc" with TabWidth 4, "a" is column 0, the TAB spans columns 1 to 3, "b" is 4 and "c"
    // is 5. A column maps to the offset whose cell holds it, and past the end the result stops at
    // offset 4, the end of the line's text.
    Fixture f(QStringLiteral("a\tbc\n"));
    f.ts->setNumber(TypeSettings::Number::TabWidth, 4);
    QCOMPARE(f.view->columnToPosition(0, 0), 0);
    QCOMPARE(f.view->columnToPosition(0, 1), 1);
    QCOMPARE(f.view->columnToPosition(0, 2), 1); // inside the TAB
    QCOMPARE(f.view->columnToPosition(0, 4), 2);
    QCOMPARE(f.view->columnToPosition(0, 5), 3);
    QCOMPARE(f.view->columnToPosition(0, 50), 4); // not past the line's text
}

void TestEditViewGeometry::textWidthMatchesMeasure()
{
    // One line mixing a TAB, a control character, a space and U+3000. Its textWidth must equal the
    // x at its end in the view, and the empty string measures 0.
    const QString line = QStringLiteral("ab\tc\x01 d\u3000e");
    Fixture f(line + QStringLiteral("\n"));
    QCOMPARE(int(f.view->textWidth(line)), f.view->positionToX(0, int(line.size())));
    QCOMPARE(f.view->textWidth(QString()), 0);
}

void TestEditViewGeometry::microFocusFollowsPreedit()
{
    Fixture f(QStringLiteral("first\nabcdef\n"));
    EditView *v = f.view;
    v->textCursor()->setPosition(11);
    const int W = v->lineNumberAreaWidth();
    const int lh = v->lineHeight();
    auto rect = [v] { return static_cast<QWidget *>(v)->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
    QCOMPARE(rect(), QRect(QPoint(v->positionToX(1, 5) + W, lh), QPoint(v->positionToX(1, 5) + W + 1, 2 * lh + 3)));
    // While a composition stands in the text the rectangle stays at its start.
    v->m_preeditPos = 8;
    v->m_preeditInserted = true;
    QCOMPARE(rect().left(), v->positionToX(1, 2) + W);
    v->m_preeditInserted = false;
    QCOMPARE(rect().left(), v->positionToX(1, 5) + W);
    // Scrolled one line down the row moves up with it.
    v->verticalScrollBar()->setValue(1);
    QCOMPARE(rect().top(), 0);
    v->verticalScrollBar()->setValue(0);
    // A box: its left edge on its upper row.
    v->textCursor()->setPosition(9);
    v->textCursor()->setBoxSelectionMode(true);
    v->textCursor()->movePosition(MoveOp::Up, true);
    v->textCursor()->movePosition(MoveOp::Left, true);
    QVERIFY(v->isBoxSelectionMode());
    QCOMPARE(rect().topLeft(), QPoint(int(v->textCursor()->boxLeftX()) + W, 0));
}

// Forty lines are wrapped at 250 pixels, then widened to 400, which changes the layout. The first
// visible document line and the cursor's 30-character selection must still be unchanged.
void TestEditViewGeometry::resizeKeepsTopLineWhenWrapping()
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("line %1 with some words to wrap at a narrow width\n").arg(i);
    Fixture f(text, QStringLiteral("CPP"), 12, QSize(600, 300));
    EditView *v = f.view;
    v->viewLineMgr()->setLineBreak(true);
    v->invalidateLineStates();
    v->resize(250, 300);
    f.paint();
    const int pos = v->lineStartPosition(12) + 30;
    v->textCursor()->setPosition(v->lineStartPosition(12));
    v->textCursor()->setPosition(pos, true);
    v->verticalScrollBar()->setValue(v->docLineToViewLine(10));
    QCOMPARE(v->viewLineToDocLine(v->firstVisibleViewLine()), 10);
    v->resize(400, 300);
    // The same document line stays on top; the cursor, its selection and its view line follow the new layout.
    QCOMPARE(v->viewLineToDocLine(v->firstVisibleViewLine()), 10);
    QCOMPARE(v->cursorPosition(), pos);
    QCOMPARE(v->selectedText().size(), 30);
    f.paint();
    int offset = 0;
    const int line = v->viewLineToDocLine(v->textCursor()->viewLine(), &offset);
    QCOMPARE(line, 12);
    QCOMPARE(v->viewLineStart(v->textCursor()->viewLine()) + v->viewLineMgr()->viewLineSize(v->textCursor()->viewLine()) >= pos, true);
    QVERIFY(v->viewLineStart(v->textCursor()->viewLine()) <= pos);
}

// QTEST_MAIN creates the application object and runs every slot of the class in order.
QTEST_MAIN(TestEditViewGeometry)
#include "test_EditViewGeometry.moc"
