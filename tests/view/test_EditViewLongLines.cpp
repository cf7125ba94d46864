// Very long lines: the work a key, a paint or the idle time does must not grow with the line's length; widths
// counted without tokens must be the widths the walker measures; End shows the end of a line of any width.
#include <QRandomGenerator>
#include <QtTest>

#include "PairFinder.h"
#include "ViewTestUtil.h"
#include "WorkCounter.h"

using namespace viewtest;

namespace {

// Minified-script-like text of n units on one line, then a line break.
QString minified(int n)
{
    static const QString piece = QStringLiteral(
        "function a(b,c){return b?c[0]:\"str\"+c.length}var d=a(1,[2,3]);if(d){e.f(g,'h')}for(var i=0;i<9;i++){j(i)}");
    QString s;
    s.reserve(n + 1);
    while (s.size() + piece.size() <= n)
        s += piece;
    s += QString(n - s.size(), QLatin1Char(';'));
    return s + QLatin1Char('\n');
}

struct Work
{
    int64_t perKey = 0;
    int64_t idle = 0;
};

// Units read per typed key (with its repaint) at a place of the line, and by the idle-time work after the keys.
Work typingWork(Fixture &f, int pos)
{
    EditView *v = f.view;
    v->textCursor()->setPosition(pos);
    v->makeCursorVisible();
    Fixture::paint(v);
    QTest::qWait(300);
    Fixture::paint(v);
    constexpr int keys = 20;
    WorkCounter::reset();
    for (int i = 0; i < keys; ++i) {
        QTest::keyClick(v, Qt::Key_X);
        Fixture::paint(v);
        QImage numbers(v->lineNumberArea()->size(), QImage::Format_RGB32);
        v->paintLineNumberAreaTo(&numbers);
    }
    Work w;
    w.perKey = WorkCounter::units() / keys;
    WorkCounter::reset();
    QTest::qWait(400);
    Fixture::paint(v);
    w.idle = WorkCounter::units();
    return w;
}

} // namespace

class TestEditViewLongLines : public QObject
{
    Q_OBJECT

private slots:
    void workPerKeyDoesNotGrowWithTheLine_data();
    void workPerKeyDoesNotGrowWithTheLine();
    void countedWidthsAreWalkedWidths();
    void endShowsTheEndOfAWideLine();
    void pairHighlightReadsABoundedPart();
    void hugeWordIsNoWord();
    void xOfAVeryWideLineStaysInRange_data();
    void xOfAVeryWideLineStaysInRange();
};

void TestEditViewLongLines::workPerKeyDoesNotGrowWithTheLine_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("wrap off") << false;
    QTest::newRow("wrap on") << true;
}

void TestEditViewLongLines::workPerKeyDoesNotGrowWithTheLine()
{
    QFETCH(bool, wrap);
    // The bound must not depend on the line: the same work for a line four times as long.
    std::vector<Work> atEnd;
    std::vector<Work> inMiddle;
    for (int n : {300000, 1200000}) {
        Fixture f(minified(n), QStringLiteral("JS"));
        f.ts->setFlag(F::CurWordBG, true);
        if (wrap) {
            f.view->viewLineMgr()->setLineBreak(true);
            f.view->invalidateLineStates();
        }
        // The first End may read the whole line once (with wrapping on it lays the line out).
        QTest::keyClick(f.view, Qt::Key_End);
        Fixture::paint(f.view);
        atEnd.push_back(typingWork(f, f.view->textLength() - 1));
        inMiddle.push_back(typingWork(f, n / 2));
    }
    for (const std::vector<Work> *w : {&atEnd, &inMiddle}) {
        const Work &shortLine = (*w)[0];
        const Work &longLine = (*w)[1];
        const QByteArray what = QStringLiteral("per key %1 then %2, idle %3 then %4")
                                    .arg(shortLine.perKey)
                                    .arg(longLine.perKey)
                                    .arg(shortLine.idle)
                                    .arg(longLine.idle)
                                    .toUtf8();
        qInfo("%s", what.constData());
        QVERIFY2(longLine.perKey <= shortLine.perKey * 3 / 2 + 20000, what.constData());
        QVERIFY2(longLine.perKey < 150000, what.constData());
        // The idle time may read a fixed stretch to find the state far into a line, never the line.
        QVERIFY2(longLine.idle < 800000, what.constData());
    }
}

// In a font whose ASCII widths are all alike the view counts widths instead of walking tokens; both must give
// the same x for every position, and a click at a character's left edge must find that character.
void TestEditViewLongLines::countedWidthsAreWalkedWidths()
{
    const QString alphabet = QStringLiteral("abc xyz(){};\"'/*#\t\t\x01\x1F\x7F\u00e9\u3042\u6f22\u3000\U0001F600");
    QRandomGenerator rng(20240612);
    QString text;
    for (int i = 0; i < 3000; ++i) {
        const int k = int(rng.bounded(alphabet.size()));
        // Never half of a surrogate pair.
        if (alphabet[k].isLowSurrogate())
            text += alphabet.mid(k - 1, 2);
        else if (alphabet[k].isHighSurrogate())
            text += alphabet.mid(k, 2);
        else
            text += alphabet[k];
    }
    Fixture f(text + QStringLiteral("\r\n"), QStringLiteral("CPP"));
    EditView *v = f.view;
    QVERIFY2(QFontMetrics(v->font()).horizontalAdvance(QStringLiteral("abc")) > 0, "no font");
    const int end = int(text.size()) + 2;
    int lastX = 0;
    for (int k = 0; k <= end; ++k) {
        if (k > 0 && k <= int(text.size()) && text[k - 1].isHighSurrogate())
            continue;
        if (k == int(text.size()) + 1)
            continue; // between CR and LF
        const int counted = int(v->measureText(0, k, end));
        const int walked = int(v->textWidth(v->text(0, k)));
        QVERIFY2(counted == walked, qPrintable(QStringLiteral("x of %1: %2 counted, %3 walked").arg(k).arg(counted).arg(walked)));
        QVERIFY(counted >= lastX);
        lastX = counted;
        // A click at the left edge of a character with a width finds it.
        if (k < int(text.size())) {
            const int next = int(v->textWidth(v->text(0, k + (text[k].isHighSurrogate() ? 2 : 1))));
            if (next > counted)
                QCOMPARE(v->xToOffset(0, end, counted), k);
        }
    }
}

void TestEditViewLongLines::endShowsTheEndOfAWideLine()
{
    // 10,000 characters are far wider than the 40,960 pixels the horizontal range starts with.
    Fixture f(QString(10000, QLatin1Char('m')) + QStringLiteral("\nx\n"));
    EditView *v = f.view;
    QTest::keyClick(v, Qt::Key_End);
    const int x = v->positionToX(0, 10000);
    QVERIFY(x > 40960);
    const int h = v->horizontalScrollBar()->value();
    QVERIFY2(h <= x && x < h + v->viewport()->width(), qPrintable(QStringLiteral("x %1, shown from %2").arg(x).arg(h)));
    // The cursor is drawn there.
    const QImage img = Fixture::paint(v);
    QVERIFY(countColor(img, img.rect(), QColor(0, 250, 0)) > 0);
    // Home goes back to the start.
    QTest::keyClick(v, Qt::Key_Home);
    QCOMPARE(v->horizontalScrollBar()->value(), 0);
}

void TestEditViewLongLines::pairHighlightReadsABoundedPart()
{
    const int far = EditView::PairHighlightReach + 1000;
    const QString text = QStringLiteral("(") + QString(far, QLatin1Char('a')) + QStringLiteral(") (b)\n");
    Fixture f(text, QStringLiteral("CPP"));
    EditView *v = f.view;
    // A partner out of reach is not shown, and the search did not read the line.
    WorkCounter::reset();
    v->textCursor()->setPosition(0);
    v->checkAssocParen();
    QCOMPARE(v->m_matchPos, -1);
    QCOMPARE(v->m_parenPos, -1);
    QVERIFY(WorkCounter::units() <= 2 * EditView::PairHighlightReach);
    // One near is.
    v->textCursor()->setPosition(far + 3);
    v->checkAssocParen();
    QCOMPARE(v->m_matchPos, far + 3);
    QCOMPARE(v->m_parenPos, far + 5);
    // The jump to the partner still finds it, however far.
    v->textCursor()->setPosition(0);
    v->jumpToAssocParen();
    QCOMPARE(v->cursorPosition(), far + 1);
    // A closing bracket typed at the end of a long line highlights nothing rather than read the whole line.
    v->textCursor()->setPosition(far + 6);
    WorkCounter::reset();
    QTest::keyClicks(v, QStringLiteral(")"));
    QVERIFY(WorkCounter::units() <= 4 * EditView::PairHighlightReach);
}

// A text that is one run of letters megabytes long: with the cursor in it or at its end the run is no word to
// highlight (looking for it read and copied the whole run on every paint), while a word of a normal line still is.
void TestEditViewLongLines::hugeWordIsNoWord()
{
    const int n = 8 * 1000 * 1000;
    Fixture f(QString(n, QLatin1Char('a')) + QStringLiteral("\nfoo bar foo\n"), QStringLiteral("CPP"));
    f.ts->setFlag(F::CurWordBG, true);
    EditView *v = f.view;
    const QColor hit(150, 250, 150);
    // Painted three times: the cursor is reported, then its word looked up, then shown.
    auto settled = [&] {
        Fixture::paint(v);
        Fixture::paint(v);
        return Fixture::paint(v);
    };
    for (int pos : {n / 2, n}) {
        v->textCursor()->setPosition(pos);
        v->makeCursorVisible();
        const QImage img = settled();
        QCOMPARE(countColor(img, QRect(0, f.lineTop(0), img.width(), v->lineHeight()), hit), 0);
        // Nor is the run the pattern that the other lines are searched for.
        QVERIFY(f.host.curWordSearch()->patternLength() < 1000);
    }
    // The word of the next line is found as before, from its start and from inside it.
    for (int offset : {0, 1}) {
        v->textCursor()->setPosition(n + 1 + offset);
        v->makeCursorVisible();
        v->horizontalScrollBar()->setValue(0);
        const QImage img = settled();
        QVERIFY(countColor(img, QRect(0, f.lineTop(1), f.adv(QStringLiteral("foo")), v->lineHeight()), hit) > 0);
        QCOMPARE(f.host.curWordSearch()->patternLength(), 3);
    }
}

void TestEditViewLongLines::xOfAVeryWideLineStaysInRange_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("widths counted") << QStringLiteral("DejaVu Sans Mono");
    QTest::newRow("widths walked") << QStringLiteral("DejaVu Sans");
}

// A line wider in pixels than an int counts (TABs at the widest stop in the largest font stand for a line of some
// hundreds of millions of characters): x never runs backwards or below 0, and End still shows the cursor.
void TestEditViewLongLines::xOfAVeryWideLineStaysInRange()
{
    QFETCH(QString, family);
    Fixture f(QStringLiteral("x\n"), QStringLiteral("CPP"), TypeSettings::MaxFontSize, QSize(1200, 1000));
    f.ts->setText(TypeSettings::Text::FontName, family);
    f.ts->setNumber(TypeSettings::Number::TabWidth, 64);
    EditView *v = f.view;
    v->updateFont();
    v->setLineNumberVisible(false);
    QVERIFY(v->viewport()->width() > 200 && v->viewport()->height() > v->lineHeight());
    f.paint();
    const int64_t tab = v->textWidth(QStringLiteral("\t"));
    QVERIFY2(tab > 4000, qPrintable(QString::number(tab)));
    const int n = int(INT32_MAX / tab) + 2000;
    v->insertTextAt(0, QString(n, QLatin1Char('\t')));
    int64_t last = 0;
    for (int p : {1, n / 2, n - 2000, n - 1000, n, n + 1}) {
        const int x = v->positionToX(0, p);
        QVERIFY2(x >= last, qPrintable(QStringLiteral("x of %1: %2, of an earlier one %3").arg(p).arg(x).arg(last)));
        last = x;
    }
    QVERIFY(focusView(v));
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_End);
    QCOMPARE(v->cursorPosition(), n + 1);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QScrollBar *bar = v->horizontalScrollBar();
    QVERIFY2(bar->value() > 0 && bar->value() <= bar->maximum(),
             qPrintable(QStringLiteral("%1 of %2").arg(bar->value()).arg(bar->maximum())));
    // The caret, in the line's row.
    const QImage img = shownViewport(v);
    QVERIFY(countColor(img, QRect(0, f.lineTop(0), img.width(), v->lineHeight() + 2), QColor(0, 250, 0)) > 0);
}

QTEST_MAIN(TestEditViewLongLines)
#include "test_EditViewLongLines.moc"
