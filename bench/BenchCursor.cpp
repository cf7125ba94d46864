// tln-bench cursor [MB] [keys] [lines]: per-key latency of typing into one long wrapped line,
// and the time to undo a line-adding replace-all with wrapping on.

#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "BenchCommand.h"
#include "Buffer.h"
#include "CursorHost.h"
#include "Document.h"
#include "SearchAlgorithm.h"
#include "TextCursor.h"
#include "ViewLineMgr.h"

namespace {

// Every unit 8 pixels, TAB stops every 4 cells: the cost of measuring without a font.
class FixedHost : public CursorHost
{
public:
    // Gives the viewport room for `columns` cells of 8 units each plus 63 more; with 100 columns
    // that is 863.
    explicit FixedHost(Buffer *b, int columns)
        : m_buffer(b)
        , m_viewport(columns * 8 + 63)
    {
    }
    // Sums the advance of each unit from start, clamped to the buffer's end. A TAB jumps to the
    // next multiple of 32, so with x at 8 a TAB gives 32, and with x at 32 it gives 64. The third
    // argument is ignored.
    int64_t measureText(int start, int count, int) override
    {
        int64_t x = 0;
        const int64_t end = std::min<int64_t>(int64_t(start) + count, m_buffer->size());
        for (int64_t p = start; p < end; ++p)
            x = m_buffer->charAt(p) == u'\t' ? 32 * (x / 32 + 1) : x + 8;
        return x;
    }
    // Returns the offset from start of the unit under x, which is the first one whose right edge
    // passes x. For two plain units and x = 10 the edges are 8 and 16, so the answer is 1. A CR or
    // LF ends the search at its own offset. Past the last unit it returns the count up to limit or
    // the buffer's end, never below zero, and x at or left of zero gives 0.
    int xToOffset(int start, int limit, int64_t x) override
    {
        if (x <= 0)
            return 0;
        const int64_t end = std::min<int64_t>(limit, m_buffer->size());
        int64_t u = 0;
        for (int64_t p = start; p < end; ++p) {
            const char16_t c = m_buffer->charAt(p);
            if (c == u'\r' || c == u'\n')
                return int(p - start);
            u = c == u'\t' ? 32 * (u / 32 + 1) : u + 8;
            if (x < u)
                return int(p - start);
        }
        return int(std::max<int64_t>(end - start, 0));
    }
    // Unlike measureText, this counts a TAB as one 8-unit cell.
    int64_t textWidth(const QString &t) override { return 8 * t.size(); }
    int viewportWidth() const override { return m_viewport; }
    int lineNumberAreaWidth() const override { return 0; }
    // Fifty lines is the screenful that paint lays out after every timed key.
    int linesPerScreen() const override { return 50; }
    void updateView() override {}
    void updateOtherViews() override {}
    void modifiedChanged() override {}
    void clearMatchedPair() override {}

private:
    Buffer *m_buffer;
    int m_viewport;
};

// Per-key times in microseconds, as summarised by stats.
struct Stats
{
    double mean = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// Takes the samples by value so the sort leaves the caller's vector alone; an empty vector gives
// all zeros. The median is the upper middle for an even count (index 2 of 4). p99 indexes
// size*99/100 clamped to the last sample, so 2000 keys give index 1980.
Stats stats(std::vector<double> us)
{
    Stats s;
    if (us.empty())
        return s;
    std::sort(us.begin(), us.end());
    for (double v : us)
        s.mean += v;
    s.mean /= double(us.size());
    s.p50 = us[us.size() / 2];
    s.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    s.max = us.back();
    return s;
}

// What the painter does after a key: lay out the screenful around the cursor.
void paint(ViewLineMgr &map, TextCursor &cursor, int lines)
{
    const int first = std::max(0, cursor.viewLine() - lines / 2);
    for (int v = first; v < first + lines && v < map.size(); ++v)
        map.ensureLaidOut(v);
}

void typing(QTextStream &out, int megabytes, int keys)
{
    const int columns = 100;
    Document doc;
    Buffer *b = doc.buffer();
    QString text;
    // The size counts UTF-16 units, 1 << 20 per megabyte.
    const int size = megabytes << 20;
    text.reserve(size);
    // No word holds a newline, so the whole text is one line. The TAB after each "elit" exercises
    // the tab stops of FixedHost.
    static const char *words[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "consectetur ", "adipiscing ", "elit\t"};
    for (int i = 0; text.size() < size; ++i)
        text += QLatin1String(words[i % 8]);
    // The last word appended may overshoot, so the text is cut to exactly size units.
    text.truncate(size);
    b->basicInsertText(0, text);
    FixedHost host(b, columns);
    ViewLineMgr map(b, &host);
    TextCursor cursor(&host, &doc, &map);
    map.setLineBreak(true);

    QElapsedTimer t;
    t.start();
    int last = 0;
    // Lays out the single logical line from its start. last comes back as the index of its final
    // view line, hence last + 1 view lines in the report.
    map.layoutLine(0, last);
    const double whole = t.nsecsElapsed() / 1000.0;
    out << "one " << megabytes << " MB line wrapped at " << columns << " columns: " << last + 1
        << " view lines; laying out the whole line takes " << whole / 1000.0 << " ms\n";

    // Each run places the cursor once, then times every key together with the paint that follows
    // it, so any cost the key leaves to later layout is still counted.
    auto run = [&](const char *what, int pos, auto &&key) {
        cursor.setPosition(pos);
        std::vector<double> us;
        us.reserve(keys);
        for (int k = 0; k < keys; ++k) {
            t.restart();
            key(k);
            paint(map, cursor, host.linesPerScreen());
            us.push_back(t.nsecsElapsed() / 1000.0);
        }
        const Stats s = stats(us);
        out << "  " << what << ": mean " << s.mean << " us, median " << s.p50 << " us, p99 " << s.p99
            << " us, max " << s.max << " us per key (" << keys << " keys)\n";
    };
    // len is taken before any typing, so the middle runs all start at the same offset even after
    // the earlier runs have grown the buffer; the end run reads the size afresh.
    const int len = int(b->size());
    run("typing at the start      ", 0, [&](int) { cursor.insertText(QStringLiteral("x")); });
    run("typing in the middle     ", len / 2, [&](int) { cursor.insertText(QStringLiteral("x")); });
    run("typing at the end        ", int(b->size()), [&](int) { cursor.insertText(QStringLiteral("x")); });
    run("backspace in the middle  ", len / 2, [&](int) { cursor.deletePrevChar(); });
    run("delete in the middle     ", len / 2, [&](int) { cursor.deleteChar(); });
    // Enter splits the line; the backspace after it joins the halves again and wraps the
    // joined tail anew (every view line of it has moved).
    run("enter, backspace (middle)", len / 2, [&](int k) {
        // Even keys insert the newline and odd keys remove it, so each pair leaves the buffer as
        // it began.
        if (k % 2 == 0)
            cursor.insertText(QStringLiteral("\n"));
        else
            cursor.deletePrevChar();
    });
}

void undoReplaceAll(QTextStream &out, int lines, bool wrap)
{
    Document doc;
    Buffer *b = doc.buffer();
    QString text;
    // Every line has exactly one " = ", so the replace-all below makes one replacement per line
    // and doubles the line count.
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("key%1 = value %1;\n").arg(i);
    b->basicInsertText(0, text);
    FixedHost host(b, 60);
    ViewLineMgr map(b, &host);
    TextCursor cursor(&host, &doc, &map);
    map.setLineBreak(wrap);
    // Lays out the first screen before timing, so the timed phases start from a view that has been
    // painted once.
    paint(map, cursor, host.linesPerScreen());

    // Replace-all runs with wrapping off and the map emptied, and switches it back on after.
    QElapsedTimer t;
    t.start();
    map.setLineBreak(false);
    const QString pattern = QStringLiteral(" = ");
    const QString replacement = QStringLiteral(" =\n    ");
    int last = -1;
    int lastHit = -1;
    const int count = b->replaceAll(reinterpret_cast<const char16_t *>(pattern.utf16()), int(pattern.size()),
                                    reinterpret_cast<const char16_t *>(replacement.utf16()), int(replacement.size()), 0,
                                    SearchAlgorithm::Tessolin, 0, last, lastHit, true);
    map.setLineBreak(wrap);
    cursor.setPosition(0);
    paint(map, cursor, host.linesPerScreen());
    const double replaceMs = t.nsecsElapsed() / 1e6;

    t.restart();
    // undo returns the position the cursor is moved to, and the timing includes laying out the
    // screen there; redo below does the same.
    const int pos = b->undo();
    cursor.setPosition(pos);
    paint(map, cursor, host.linesPerScreen());
    const double undoMs = t.nsecsElapsed() / 1e6;

    t.restart();
    const int pos2 = b->redo();
    cursor.setPosition(pos2);
    paint(map, cursor, host.linesPerScreen());
    const double redoMs = t.nsecsElapsed() / 1e6;
    // map.size() is the number of entries the map holds after the redo.
    out << "  " << lines << " lines, " << count << " replacements adding a line each, wrapping "
        << (wrap ? "on: " : "off: ") << "replace-all " << replaceMs << " ms, undo " << undoMs << " ms, redo " << redoMs
        << " ms; map " << map.size() << " entries\n";
}

BenchCommand cursorBench("cursor", "cursor [MB=1] [keys=2000] [lines=100000]", [](const QStringList &args) {
    QTextStream out(stdout);
    const int mb = args.value(0, QStringLiteral("1")).toInt();
    const int keys = args.value(1, QStringLiteral("2000")).toInt();
    const int lines = args.value(2, QStringLiteral("100000")).toInt();
    // Non-numeric arguments convert to 0 and so also fall into the usage message.
    if (mb < 1 || keys < 1 || lines < 1) {
        out << "usage: tln-bench cursor [MB=1] [keys=2000] [lines=100000]\n";
        return 2;
    }
    typing(out, mb, keys);
    out << "undoing a line-adding replace-all (the cost should grow with the lines, not their square):\n";
    // Each case runs at lines and at four times lines: a linear cost takes about four times as
    // long on the larger text, a quadratic one about sixteen times.
    for (int n : {lines, lines * 4}) {
        undoReplaceAll(out, n, false);
        undoReplaceAll(out, n, true);
    }
    return 0;
});

} // namespace
