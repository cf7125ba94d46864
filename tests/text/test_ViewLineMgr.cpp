#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "Document.h"
#include "FixedWidthHost.h"
#include "PageAllocator.h"
#include "TextCursor.h"
#include "TextReference.h"
#include "ViewLineMgr.h"

using namespace TextReference;

namespace {

QString numbered(int lines, bool finalBreak)
{
    QString s;
    for (int i = 0; i < lines; ++i) {
        s += QStringLiteral("line %1").arg(i);
        if (i + 1 < lines || finalBreak)
            s += QLatin1Char('\n');
    }
    return s;
}

// Where a fixed-width view must wrap one document line: the offsets of its view lines.
QList<int> wrapOffsets(const QString &text, qint64 start, qint64 end, int width, int tabStop, int charWidth)
{
    QList<int> offs{0};
    qint64 pos = start;
    const qint64 len = text.size();
    for (;;) {
        qint64 u = 0;
        int n = 0;
        for (qint64 p = pos; p < end && !isBreak(text[p]); ++p) {
            u = text[p] == u'\t' ? tabStop * (u / tabStop + 1) : u + charWidth;
            if (u > width)
                break;
            ++n;
        }
        if (n == 0) {
            if (pos >= len || isBreak(text[pos]))
                break;
            n = 1;
        }
        const qint64 nb = pos + n;
        if (nb >= end || nb >= len || isBreak(text[nb]))
            break;
        offs.append(int(nb - start));
        pos = nb;
    }
    return offs;
}

// What one view's map must hold, kept from the text and from the folds and wrap switches
// the test applied, never from the map itself.
struct MapModel
{
    bool table = false;
    bool wrap = false;
    QList<bool> hidden; // per line-table entry

    void reset(int entries)
    {
        hidden = QList<bool>(entries, false);
    }
    void onInserted(int dln, int d)
    {
        if (!table)
            return;
        if (hidden.value(dln))
            hidden.insert(dln + 1, d, true);
        else
            hidden.insert(dln, d, false);
    }
    void onDeleted(int dln, int d)
    {
        if (!table)
            return;
        if (d > 0) {
            hidden[dln] = hidden[dln] && hidden[dln + d];
            hidden.remove(dln + 1, d);
        }
    }
};

struct Expected
{
    QList<ViewLineEntry> entries;
};

QList<ViewLineEntry> expectedTable(const QString &text, const MapModel &m, FixedWidthHost &host)
{
    QList<ViewLineEntry> out;
    const QList<qint64> starts = lineEntries(text);
    const int width = std::max(host.viewportWidth() - host.lineNumberAreaWidth() - 63, 64);
    for (int i = 0; i < starts.size(); ++i) {
        if (m.hidden.value(i))
            continue;
        if (!m.wrap) {
            out.append(ViewLineEntry{i, 0});
            continue;
        }
        const qint64 end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        for (int o : wrapOffsets(text, starts[i], end, width, host.tabStop(), host.charWidth()))
            out.append(ViewLineEntry{i, o});
    }
    return out;
}

QString showTable(const QList<ViewLineEntry> &t)
{
    QStringList parts;
    for (const ViewLineEntry &e : t)
        parts << QStringLiteral("%1:%2").arg(e.docLine).arg(e.offset);
    return parts.join(QLatin1Char(' '));
}

QList<ViewLineEntry> actualTable(const ViewLineMgr &map)
{
    QList<ViewLineEntry> out;
    for (int i = 0; i < map.size(); ++i)
        out.append(map.entry(i));
    return out;
}

// Empty when the map is what a map rebuilt from scratch would be. A line may be laid out only
// up to an entry that stands for the rest of it: every entry before must wrap exactly, and that
// one must start where the full layout has a view line.
QString compareMap(const ViewLineMgr &map, const QString &text, const MapModel &m, FixedWidthHost &host)
{
    if (map.lineBreak() != m.wrap)
        return QStringLiteral("wrap flag differs");
    if (!m.table)
        return map.isEmpty() ? QString() : QStringLiteral("table expected empty");
    const QList<ViewLineEntry> want = expectedTable(text, m, host);
    const QList<ViewLineEntry> have = actualTable(map);
    int w = 0;
    int h = 0;
    bool ok = true;
    while (ok && w < want.size() && h < have.size()) {
        const int line = want[w].docLine;
        int wn = 0;
        while (w + wn < want.size() && want[w + wn].docLine == line)
            ++wn;
        int hn = 0;
        while (h + hn < have.size() && have[h + hn].docLine == line)
            ++hn;
        ok = hn > 0 && hn <= wn;
        for (int j = 0; ok && j < hn; ++j) {
            const ViewLineEntry e = have[h + j];
            if (e.isLaidOut())
                ok = e.offset == want[w + j].offset && (j + 1 < hn || hn == wn);
            else
                ok = m.wrap && e.start() == want[w + j].offset && j + 1 == hn;
        }
        w += wn;
        h += hn;
    }
    if (ok && w == want.size() && h == have.size())
        return QString();
    return QStringLiteral("map %1\nwant %2\ntext \"%3\"").arg(showTable(have), showTable(want), show(text));
}

// With everything laid out, every lookup against the plain table.
QString compareLookups(const ViewLineMgr &map, const Buffer &b, const QString &text)
{
    if (map.isEmpty())
        return QString();
    const QList<qint64> starts = lineEntries(text);
    const int n = map.size();
    QList<int> vstart;
    for (int v = 0; v < n; ++v) {
        const ViewLineEntry e = map.entry(v);
        vstart.append(int(starts[e.docLine] + e.offset));
        if (map.viewLineStartPosition(v) != vstart[v])
            return QStringLiteral("viewLineStartPosition(%1)").arg(v);
        int off = -5;
        if (map.viewLineToDocLine(v, &off) != e.docLine || off != e.offset)
            return QStringLiteral("viewLineToDocLine(%1)").arg(v);
        if (map.isFirstViewLine(v) != (e.offset == 0))
            return QStringLiteral("isFirstViewLine(%1)").arg(v);
        int first = v;
        while (first > 0 && map.entry(first).offset > 0)
            --first;
        if (map.firstViewLine(v) != first)
            return QStringLiteral("firstViewLine(%1)").arg(v);
    }
    for (int v = 0; v < n; ++v) {
        const ViewLineEntry e = map.entry(v);
        const qint64 lineEnd = e.docLine + 1 < starts.size() ? starts[e.docLine + 1] : text.size();
        const int want = v + 1 < n && map.entry(v + 1).offset > 0 ? vstart[v + 1] - vstart[v] : int(lineEnd - vstart[v]);
        if (map.viewLineSize(v) != want)
            return QStringLiteral("viewLineSize(%1) = %2, expected %3").arg(v).arg(map.viewLineSize(v)).arg(want);
        const int next = v + 1 < n ? map.entry(v + 1).docLine : -1;
        int k = v + 1;
        while (k < n && map.entry(k).docLine == e.docLine)
            ++k;
        const bool folded = k < n ? map.entry(k).docLine != e.docLine + 1 : e.docLine < starts.size() - 1;
        Q_UNUSED(next);
        if (map.isFolded(v) != folded)
            return QStringLiteral("isFolded(%1)").arg(v);
    }
    const int last = std::max(0, b.endsWithNewLine() ? n - 1 : n - 2);
    if (map.lastViewLine() != last)
        return QStringLiteral("lastViewLine %1, expected %2").arg(map.lastViewLine()).arg(last);
    for (int p = 0; p <= text.size(); ++p) {
        int want = last;
        if (p < text.size()) {
            want = 0;
            while (want + 1 < n && vstart[want + 1] <= p)
                ++want;
        }
        if (map.positionToViewLine(p) != want)
            return QStringLiteral("positionToViewLine(%1) = %2, expected %3").arg(p).arg(map.positionToViewLine(p)).arg(want);
    }
    for (int line = 0; line < starts.size(); ++line) {
        int want = 0;
        for (int v = 0; v < n; ++v) {
            const ViewLineEntry e = map.entry(v);
            if (e.docLine > line)
                break;
            if (e.offset <= 0 && (e.docLine == line || e.docLine < line))
                want = v;
        }
        if (map.docLineToViewLine(line) != want)
            return QStringLiteral("docLineToViewLine(%1) = %2, expected %3").arg(line).arg(map.docLineToViewLine(line)).arg(want);
    }
    return QString();
}

void layOutAll(ViewLineMgr &map)
{
    for (int v = 0; v < map.size(); ++v)
        map.ensureLaidOut(v);
}

} // namespace

class TestViewLineMgr : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityWithoutWrapOrFold()
    {
        Buffer b;
        FixedWidthHost host(&b);
        ViewLineMgr map(&b, &host);
        const QString text = QStringLiteral("ab\r\ncd\re\n\nf");
        QVERIFY(b.insertText(0, text));
        QVERIFY(map.isEmpty());
        for (int line = 0; line <= b.lineCount(); ++line) {
            QCOMPARE(map.docLineToViewLine(line), line);
            QCOMPARE(map.viewLineToDocLine(line), line);
            QCOMPARE(map.viewLineStartPosition(line), int(b.lineStartPosition(line)));
            QCOMPARE(map.viewLineSize(line), int(b.lineSize(line)));
            QVERIFY(map.isFirstViewLine(line));
            QVERIFY(!map.isFolded(line));
        }
        for (int p = 0; p <= text.size(); ++p)
            QCOMPARE(map.positionToViewLine(p), b.positionToLine(p));
        QCOMPARE(map.lastViewLine(), b.lastLine());
        QVERIFY(b.deleteText(1, 5));
        QVERIFY(map.isEmpty());
        QVERIFY(!map.ensureLaidOut(0));
    }

    // The map works out where an edit happened from the buffer's last edit position, which must
    // therefore be current when the buffer signals.
    void bufferSignalsAfterSettingLastEditPos()
    {
        Buffer b;
        QList<qint64> seen;
        connect(&b, &Buffer::onInserted, this, [&](int, int) { seen << b.m_lastEditPos; });
        connect(&b, &Buffer::onDeleted, this, [&](int, int) { seen << b.m_lastEditPos; });
        QVERIFY(b.insertText(0, QStringLiteral("hello world")));
        QVERIFY(b.insertText(5, QStringLiteral(",")));
        QVERIFY(b.deleteText(2, 3));
        QCOMPARE(seen, (QList<qint64>{11, 6, 2}));
    }

    void wrapsLazily()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(4);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QStringLiteral("abcdefghij\nxy\nklmnopq")));
        map.setLineBreak(true);
        QCOMPARE(map.size(), 4); // three lines and the closing entry
        QCOMPARE(map.entry(0).offset, -1);
        QVERIFY(map.ensureLaidOut(0));
        QVERIFY(!map.ensureLaidOut(0));
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:4 0:8 1:-1 2:-1 3:-1"));
        QCOMPARE(map.viewLineSize(1), 4);
        QCOMPARE(map.viewLineSize(2), 3); // "ij\n"
        int v = 4;
        map.layoutLine(2, v);
        QCOMPARE(v, 5);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:4 0:8 1:-1 2:0 2:4 3:-1"));
        QCOMPARE(map.lastViewLine(), 5); // no final break: the closing entry is no view line
    }

    // A long line is laid out a few screens at a time; the rest is one entry until needed.
    void longLineIsLaidOutAFewScreensAtATime()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(4);
        host.setLinesPerScreen(5); // ten view lines a step
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QString(100, QLatin1Char('x')) + QStringLiteral("\nend")));
        map.setLineBreak(true);
        QVERIFY(map.ensureLaidOut(0));
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:4 0:8 0:12 0:16 0:20 0:24 0:28 0:32 0:36 0:40 0:-45 1:-1 2:-1"));
        QCOMPARE(map.viewLineStartPosition(11), 44);
        QCOMPARE(map.viewLineSize(11), 57);
        QCOMPARE(map.positionToViewLine(90), 11);
        QVERIFY(!map.isFirstViewLine(11));
        QCOMPARE(map.firstViewLine(11), 0);
        QVERIFY(map.ensureLaidOut(11));
        QCOMPARE(map.entry(22).offset, -89);
        for (int v = 0; v < map.size(); ++v)
            map.ensureLaidOut(v);
        QCOMPARE(map.size(), 25 + 2);
        // Typing near the start wraps anew only a few screens on: every later break moved.
        QVERIFY(b.insertText(5, QStringLiteral("y")));
        QCOMPARE(map.entry(11).offset, -45);
        QCOMPARE(map.size(), 12 + 2);
        MapModel m{true, true, QList<bool>(3, false)};
        QCOMPARE(compareMap(map, getText(b, 0, b.size()), m, host), QString());
    }

    // The rows above a position are laid out as far as asked, a line not laid out or a tail left by a long line
    // whole: the view line of the position is then where it stays whatever is laid out later.
    void layOutBeforeAPosition()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(4);
        host.setLinesPerScreen(2); // eight view lines a step
        ViewLineMgr map(&b, &host);
        // Two rows, fifteen, three and one.
        QVERIFY(b.insertText(0, QStringLiteral("abcdefgh\n") + QString(60, QLatin1Char('x'))
                                    + QStringLiteral("\nabcdefghij\nlast\n")));
        map.setLineBreak(true);
        QVERIFY(map.ensureLaidOut(1));
        QCOMPARE(map.entry(10).offset, -37); // the long line's tail
        const int pos = int(b.lineStartPosition(2)) + 9; // "j"
        // Three rows above: the tail of the long line is laid out to its end, the first line is not needed.
        QCOMPARE(map.layOutBefore(pos, 3), 18);
        QCOMPARE(map.positionToViewLine(pos), 18);
        QCOMPARE(map.entry(0).offset, -1);
        QCOMPARE(map.entry(15).offset, 56);
        // Every row above: the place moves by the rows of the first line, and no later layout moves it.
        QCOMPARE(map.layOutBefore(pos, 100), 19);
        layOutAll(map);
        QCOMPARE(map.positionToViewLine(pos), 19);
        MapModel m{true, true, QList<bool>(b.lineCount() + 1, false)};
        QCOMPARE(compareMap(map, getText(b, 0, b.size()), m, host), QString());
    }

    void narrowViewportWrapsAt64Pixels()
    {
        Buffer b;
        FixedWidthHost host(&b, 8);
        host.setLineNumberAreaWidth(50);
        host.setViewportWidth(50 + 126);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QString(20, QLatin1Char('x'))));
        map.setLineBreak(true);
        map.ensureLaidOut(0);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:8 0:16 1:-1"));
    }

    // A TAB or a character wider than the wrap width still gets a view line; the rest wraps on.
    void unitWiderThanTheWidth()
    {
        Buffer b;
        FixedWidthHost host(&b, 10, 8);
        host.setWrapColumns(7); // 70 px, a TAB at the start of a view line is 80
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QStringLiteral("\tabcdefghi\tab")));
        map.setLineBreak(true);
        map.ensureLaidOut(0);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:1 0:8 0:10 0:11 1:-1"));
    }

    void lineBreakInAWrappedLine()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(4);
        ViewLineMgr map(&b, &host);
        const QString text = QStringLiteral("abcdefghijklmnop\nqr");
        QVERIFY(b.insertText(0, text));
        map.setLineBreak(true);
        layOutAll(map);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:4 0:8 0:12 1:0 2:0"));
        QVERIFY(b.insertText(10, QStringLiteral("\n")));
        // The view lines before the edit stay; the new line waits to be shown.
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:4 0:8 1:-1 2:0 3:0"));
        MapModel m{true, true, QList<bool>(4, false)};
        layOutAll(map);
        QCOMPARE(compareMap(map, getText(b, 0, b.size()), m, host), QString());
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:4 0:8 1:0 1:4 2:0 3:0"));
    }

    void joiningLines()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(4);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QStringLiteral("abcdef\nghijkl\nmn")));
        map.setLineBreak(true);
        map.ensureLaidOut(1); // line 1 only
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:-1 1:0 1:4 2:-1 3:-1"));
        QVERIFY(b.deleteText(6, 1));
        // The entries of the second line take the number of the first, which wraps anew.
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:-1 1:-1 2:-1"));
        map.ensureLaidOut(0);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:4 0:8 1:-1 2:-1"));
    }

    void collapseAndExpand()
    {
        Buffer b;
        FixedWidthHost host(&b);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, numbered(20, false)));
        QCOMPARE(b.lineCount() + 1, 21);
        map.collapse(3, 7);
        QCOMPARE(map.size(), 17);
        QCOMPARE(map.entry(3).docLine, 3);
        QCOMPARE(map.entry(4).docLine, 8);
        QVERIFY(map.isFolded(3));
        QVERIFY(!map.isFolded(2));
        QCOMPARE(map.docLineToViewLine(5), 3);
        QCOMPARE(map.positionToViewLine(int(b.lineStartPosition(6)) + 2), 3);
        map.expand(3);
        QCOMPARE(map.size(), 21);
        for (int i = 0; i < 21; ++i)
            QCOMPARE(map.entry(i).docLine, i);
    }

    // A fold that reaches the end of the text opens again.
    void expandFoldAtTheEnd()
    {
        Buffer b;
        FixedWidthHost host(&b);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, numbered(6, true)));
        map.collapse(2, 6);
        QCOMPARE(map.size(), 3);
        QVERIFY(map.isFolded(2));
        QCOMPARE(map.lastViewLine(), 2);
        map.expand(2);
        QCOMPARE(map.size(), 7);
        QVERIFY(!map.isFolded(2));
    }

    void wholeTextDeletedInWrapMode()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(3);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QStringLiteral("abcdefg\nhijklmn\nop")));
        map.setLineBreak(true);
        layOutAll(map);
        QVERIFY(b.deleteText(0, int(b.size())));
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0"));
        QVERIFY(b.insertText(0, QStringLiteral("abcdefg")));
        map.ensureLaidOut(0);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:3 0:6 1:-1"));
    }

    // Another view edits inside a fold of this one: the fold follows and the order holds.
    void editInsideAFold()
    {
        Buffer b;
        FixedWidthHost host(&b);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, numbered(10, true)));
        map.collapse(2, 5);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 1:0 2:0 6:0 7:0 8:0 9:0 10:0"));
        QVERIFY(b.insertText(int(b.lineStartPosition(4)) + 1, QStringLiteral("x\ny\nz")));
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 1:0 2:0 8:0 9:0 10:0 11:0 12:0"));
        // Joining the folded line 3 with the shown line 8 shows the joined line.
        QVERIFY(b.deleteText(int(b.lineStartPosition(4)) - 1, int(b.lineStartPosition(8) - b.lineStartPosition(4)) + 1));
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 1:0 2:0 3:0 4:0 5:0 6:0 7:0"));
        // Deleting from a shown line into a fold keeps the joined line shown.
        map.collapse(4, 6);
        QVERIFY(b.deleteText(int(b.lineStartPosition(3)) + 2, int(b.lineStartPosition(5) - b.lineStartPosition(3))));
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 1:0 2:0 3:0 5:0"));
        QVERIFY(map.isFolded(3));
    }

    // Deleting from the LF of a CR LF pair: the CR still ends the line and the rest of the last
    // touched line starts the next one, which wraps anew.
    void deletionStartingInsideCrLf()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(2);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QStringLiteral("abc\r\ndef\nghijkl")));
        map.setLineBreak(true);
        layOutAll(map);
        QVERIFY(b.deleteText(4, 6)); // "\ndef\ng"
        MapModel m{true, true, QList<bool>(3, false)};
        QCOMPARE(compareMap(map, getText(b, 0, b.size()), m, host), QString());
        layOutAll(map);
        QCOMPARE(compareMap(map, getText(b, 0, b.size()), m, host), QString());
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:2 1:0 1:2 1:4 2:0"));
    }

    // Text inserted ending in CR right before an LF adds no line for that CR.
    void insertionEndingInCrBeforeLf()
    {
        Buffer b;
        FixedWidthHost host(&b);
        host.setWrapColumns(3);
        ViewLineMgr map(&b, &host);
        QVERIFY(b.insertText(0, QStringLiteral("abcdefg\nhij")));
        map.setLineBreak(true);
        layOutAll(map);
        QVERIFY(b.insertText(7, QStringLiteral("xy\r")));
        QCOMPARE(b.lineCount(), 2);
        MapModel m{true, true, QList<bool>(3, false)};
        QCOMPARE(compareMap(map, getText(b, 0, b.size()), m, host), QString());
        layOutAll(map);
        QCOMPARE(showTable(actualTable(map)), QStringLiteral("0:0 0:3 0:6 1:0 2:0"));
    }

    // When the table cannot grow the map falls back to the identity map, never a wrong one.
    void outOfMemory()
    {
        bool sawFallback = false;
        for (int n = 1; n <= 8; ++n) {
            Buffer b;
            FixedWidthHost host(&b);
            host.setWrapColumns(5);
            ViewLineMgr map(&b, &host);
            QVERIFY(b.insertText(0, QStringLiteral("abcdefghijkl\n")));
            map.setLineBreak(true);
            map.ensureLaidOut(0);
            PageAllocator::failNthAllocation(n);
            const bool ok = b.insertText(6, numbered(3000, true));
            PageAllocator::failNthAllocation(0);
            const QString text = bufferText(b);
            if (!ok)
                continue;
            MapModel m{!map.isEmpty(), true, QList<bool>(b.lineCount() + 1, false)};
            sawFallback = sawFallback || map.isEmpty();
            QCOMPARE(compareMap(map, text, m, host), QString());
            QCOMPARE(map.positionToViewLine(int(text.size())), map.lastViewLine());
        }
        QVERIFY(sawFallback);
    }

    void randomModel_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 s = 1; s <= 120; ++s)
            QTest::addRow("seed %u", s) << s;
    }

    // Random edits through the buffer (as from any view), folds, unfolds, wrap switches and widths
    // on two maps of one buffer; after every step each map equals one rebuilt from scratch.
    void randomModel()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        Document doc;
        Buffer &b = *doc.buffer();
        FixedWidthHost hostA(&b, 10, 4);
        FixedWidthHost hostB(&b, 7, 0);
        hostA.setWrapColumns(1 + rng.bounded(8));
        hostB.setWrapColumns(1 + rng.bounded(12));
        // Small screens, so that long lines are laid out a few view lines at a time.
        hostA.setLinesPerScreen(rng.bounded(4));
        hostB.setLinesPerScreen(20);
        ViewLineMgr mapA(&b, &hostA);
        ViewLineMgr mapB(&b, &hostB);
        TextCursor cursorA(&hostA, &doc, &mapA);
        TextCursor cursorB(&hostB, &doc, &mapB);
        MapModel modelA;
        MapModel modelB;
        modelA.reset(1);
        modelB.reset(1);
        connect(&b, &Buffer::onInserted, this, [&](int dln, int d) {
            modelA.onInserted(dln, d);
            modelB.onInserted(dln, d);
        });
        connect(&b, &Buffer::onDeleted, this, [&](int dln, int d) {
            modelA.onDeleted(dln, d);
            modelB.onDeleted(dln, d);
        });

        QString text;
        static const QString pieces[] = {
            QStringLiteral("a"), QStringLiteral("bc"), QStringLiteral(" "), QStringLiteral("\t"),
            QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("word "),
            QStringLiteral("longerword"), QStringLiteral("x\ty"), QStringLiteral("\n\n"),
        };
        auto randomText = [&] {
            QString s;
            const int n = 1 + rng.bounded(rng.bounded(4) == 0 ? 12 : 4);
            for (int i = 0; i < n; ++i)
                s += pieces[rng.bounded(int(std::size(pieces)))];
            return s;
        };
        auto mapStep = [&](ViewLineMgr &map, MapModel &m, FixedWidthHost &host) {
            const int what = rng.bounded(100);
            if (what < 6) {
                const bool on = !map.lineBreak();
                map.setLineBreak(on);
                m.wrap = on;
                if (!on || !m.table)
                    m.reset(b.lineCount() + 1); // switching off drops the folds
                m.table = on;
            } else if (what < 10) {
                host.setWrapColumns(1 + rng.bounded(10));
                if (map.lineBreak())
                    map.resetLayout(); // as the view does after a resize
            } else if (what < 22) {
                const int vs = map.isEmpty() ? b.lineCount() + 1 : map.size();
                const int first = rng.bounded(vs);
                const int last = first + rng.bounded(6);
                const int f = map.viewLineToDocLine(first);
                const int l = map.viewLineToDocLine(std::min(last, vs - 1));
                if (map.isEmpty() && f < l) {
                    m.table = true;
                    m.reset(b.lineCount() + 1);
                }
                map.collapse(first, last);
                for (int i = f + 1; i <= l && first < last; ++i)
                    m.hidden[i] = true;
            } else if (what < 30) {
                if (!map.isEmpty()) {
                    const int v = rng.bounded(map.size());
                    const int dl = map.viewLineToDocLine(v);
                    map.expand(v);
                    for (int i = dl + 1; i < m.hidden.size() && m.hidden[i]; ++i)
                        m.hidden[i] = false;
                }
            } else if (what < 50) {
                // A painter showing a screenful from some line.
                if (!map.isEmpty()) {
                    int v = rng.bounded(map.size());
                    for (int i = 0; i < 5 && v < map.size(); ++i, ++v)
                        map.ensureLaidOut(v);
                }
            }
        };

        for (int step = 0; step < 160; ++step) {
            const int what = rng.bounded(100);
            const int len = text.size();
            if (what < 30) {
                const int pos = rng.bounded(len + 1);
                const QString s = randomText();
                QVERIFY(b.insertText(pos, s));
                text.insert(pos, s);
            } else if (what < 50 && len > 0) {
                const int pos = rng.bounded(len);
                const int n = 1 + rng.bounded(std::min(len - pos, rng.bounded(3) == 0 ? 40 : 4));
                QVERIFY(b.deleteText(pos, n));
                text.remove(pos, n);
            } else if (what < 58 && len > 0) {
                const int pos = rng.bounded(len);
                const int n = rng.bounded(std::min(len - pos, 10) + 1);
                const QString s = randomText();
                QVERIFY(b.replaceText(pos, n, s));
                text.replace(pos, n, s);
            } else if (what < 61) {
                // Typing through one view's cursor, deleting through the other's.
                cursorA.setPosition(rng.bounded(len + 1));
                cursorA.insertText(randomText());
                text = bufferText(b);
            } else if (what < 64) {
                cursorB.setPosition(rng.bounded(len + 1));
                if (rng.bounded(2))
                    cursorB.deletePrevChar();
                else
                    cursorB.deleteChar();
                text = bufferText(b);
            } else if (what < 66) {
                b.undo();
                text = bufferText(b);
            } else if (what < 68) {
                b.redo();
                text = bufferText(b);
            } else if (what < 84) {
                mapStep(mapA, modelA, hostA);
            } else {
                mapStep(mapB, modelB, hostB);
            }
            QCOMPARE(compare(b, text), QString());
            const QString a = compareMap(mapA, text, modelA, hostA);
            QVERIFY2(a.isEmpty(), qPrintable(QStringLiteral("seed %1 step %2 map A: %3").arg(seed).arg(step).arg(a)));
            const QString c = compareMap(mapB, text, modelB, hostB);
            QVERIFY2(c.isEmpty(), qPrintable(QStringLiteral("seed %1 step %2 map B: %3").arg(seed).arg(step).arg(c)));
            if (step % 20 == 19) {
                layOutAll(mapA);
                layOutAll(mapB);
                for (auto *pair : {&mapA, &mapB}) {
                    const QString l = compareLookups(*pair, b, text);
                    QVERIFY2(l.isEmpty(), qPrintable(QStringLiteral("seed %1 step %2: %3").arg(seed).arg(step).arg(l)));
                }
                QVERIFY(compareMap(mapA, text, modelA, hostA).isEmpty());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestViewLineMgr)
#include "test_ViewLineMgr.moc"
