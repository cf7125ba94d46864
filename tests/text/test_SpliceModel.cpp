// Edits made in one pass (Buffer::spliceText, SpliceBatch) against a plain QString: seeded random texts with every
// kind of line break, random edit lists of the kinds the commands make and of any kind, ordinary edits, save points
// and marks between them. A refused list must leave everything as it was; a made one must give the reference text
// and line table, and one undo must give back the text, the line states and the marks exactly, again and again.
// Set TLN_SEED to replay one seed.
#include <QRandomGenerator>
#include <QtTest>
#include <map>

#include "Buffer.h"
#include "SpliceBatch.h"
#include "SpliceList.h"
#include "TestSeeds.h"
#include "TextReference.h"
#include "UndoMgr.h"

using namespace TextReference;

namespace {

// One replacement at pos of the text before any of the list's edits.
struct Edit
{
    qint64 pos;
    qint64 removed;
    QString added;
};

QString showEdits(const QList<Edit> &edits)
{
    QStringList parts;
    for (const Edit &e : edits)
        parts << QStringLiteral("%1-%2+\"%3\"").arg(e.pos).arg(e.removed).arg(show(e.added));
    return parts.join(u' ');
}

QString applyEdits(const QString &text, const QList<Edit> &edits)
{
    QString out = text;
    for (qsizetype i = edits.size(); i-- > 0;)
        out.replace(edits[i].pos, edits[i].removed, edits[i].added);
    return out;
}

// The edits that take applyEdits(text, edits) back to text.
QList<Edit> inverseEdits(const QString &text, const QList<Edit> &edits)
{
    QList<Edit> out;
    qint64 growth = 0;
    for (const Edit &e : edits) {
        out.append(Edit{e.pos + growth, e.added.size(), text.mid(e.pos, e.removed)});
        growth += e.added.size() - e.removed;
    }
    return out;
}

void fillList(const QList<Edit> &edits, SpliceList &list, std::u16string &units)
{
    for (const Edit &e : edits) {
        QVERIFY(list.append(e.pos, e.removed, e.added.size()));
        units.append(reinterpret_cast<const char16_t *>(e.added.utf16()), size_t(e.added.size()));
    }
}

// Ascending, without overlaps and without empty edits; insertions come before what else starts at their place.
QList<Edit> normalized(QList<Edit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        return a.pos != b.pos ? a.pos < b.pos : (a.removed == 0 && b.removed != 0);
    });
    QList<Edit> out;
    qint64 end = 0;
    for (const Edit &e : edits) {
        if (e.pos < end || (e.removed == 0 && e.added.isEmpty()))
            continue;
        out.append(e);
        end = e.pos + e.removed;
    }
    return out;
}

// Marks by letter, moved by the rules of the buffer: a mark in removed units goes, one at or after their end moves.
using Marks = std::map<char, qint64>;

void editMarks(Marks &marks, qint64 pos, qint64 removed, qint64 added)
{
    for (auto it = marks.begin(); it != marks.end();) {
        if (it->second >= pos && it->second < pos + removed) {
            it = marks.erase(it);
            continue;
        }
        if (it->second >= pos + removed)
            it->second += added - removed;
        ++it;
    }
}

void editMarks(Marks &marks, const QList<Edit> &edits)
{
    qint64 growth = 0;
    for (const Edit &e : edits) {
        editMarks(marks, e.pos + growth, e.removed, e.added.size());
        growth += e.added.size() - e.removed;
    }
}

Marks readMarks(const Buffer &b)
{
    Marks m;
    for (char c = 'a'; c <= 'z'; ++c) {
        if (b.markPosition(c) >= 0)
            m[c] = b.markPosition(c);
    }
    return m;
}

QString showMarks(const Marks &m)
{
    QStringList l;
    for (const auto &[c, p] : m)
        l << QStringLiteral("%1%2").arg(QLatin1Char(c)).arg(p);
    return l.join(u' ');
}

constexpr uint32_t StateBits = Modified | Saved;

QList<uint32_t> lineStates(const Buffer &b)
{
    QList<uint32_t> f;
    for (int i = 0; i <= b.lastLine(); ++i)
        f.append(b.lineFlags(i) & StateBits);
    return f;
}

QString showStates(const QList<uint32_t> &f)
{
    QString s;
    for (uint32_t v : f)
        s += (v & Saved) ? ((v & Modified) ? u'S' : u's') : ((v & Modified) ? u'M' : u'.');
    return s;
}

// What a step may not change when it is refused, and must give back when it is undone.
struct Snapshot
{
    QString text;
    QList<uint32_t> states;
    bool modified = false;
    int current = 0;
    int records = 0;
    Marks marks;
};

Snapshot snap(const Buffer &b)
{
    return Snapshot{bufferText(b), lineStates(b), b.isModified(), b.undoMgr()->current(), b.undoMgr()->recordCount(),
                    readMarks(b)};
}

// Empty when the buffer matches the snapshot and its text has the right line table.
QString differs(const Buffer &b, const Snapshot &want)
{
    const QString text = compare(b, want.text);
    if (!text.isEmpty())
        return text;
    const Snapshot got = snap(b);
    if (got.states != want.states)
        return QStringLiteral("line states %1, expected %2").arg(showStates(got.states), showStates(want.states));
    if (got.modified != want.modified)
        return QStringLiteral("modified %1, expected %2").arg(got.modified).arg(want.modified);
    if (got.current != want.current || got.records != want.records)
        return QStringLiteral("undo at %1 of %2, expected %3 of %4")
            .arg(got.current).arg(got.records).arg(want.current).arg(want.records);
    if (got.marks != want.marks)
        return QStringLiteral("marks %1, expected %2").arg(showMarks(got.marks), showMarks(want.marks));
    return QString();
}

// Starts of lines 0 to the last one (no closing entry).
QList<qint64> lineStarts(const QString &text)
{
    QList<qint64> starts = lineEntries(text);
    if (!text.isEmpty() && !isBreak(text.back()))
        starts.removeLast();
    return starts;
}

qint64 contentEnd(const QString &text, qint64 from)
{
    while (from < text.size() && !isBreak(text[from]))
        ++from;
    return from;
}

qint64 breakLength(const QString &text, qint64 at)
{
    if (at >= text.size())
        return 0;
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

const QString Breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};

// Lines of blanks, letters and comment marks; one kind of break mostly, the others mixed in; empty lines; a final
// break or none.
QString randomText(QRandomGenerator &rng, int maxLines)
{
    const int lines = rng.bounded(1, maxLines + 1);
    const int main = rng.bounded(3);
    QString s;
    for (int i = 0; i < lines; ++i) {
        if (rng.bounded(3) == 0) {
            for (int n = rng.bounded(1, 5); n > 0; --n)
                s += rng.bounded(3) ? u' ' : u'\t';
        }
        if (rng.bounded(5)) {
            if (rng.bounded(6) == 0)
                s += QStringLiteral("//");
            for (int n = rng.bounded(12); n > 0; --n)
                s += rng.bounded(6) == 0 ? QChar(u' ') : QChar(char16_t(u'a' + rng.bounded(5)));
        }
        if (i + 1 == lines && rng.bounded(2))
            break;
        s += Breaks[rng.bounded(4) ? main : rng.bounded(3)];
    }
    return s;
}

QString randomWord(QRandomGenerator &rng, int maxLen)
{
    QString s;
    for (int n = rng.bounded(maxLen + 1); n > 0; --n)
        s += rng.bounded(5) == 0 ? QChar(u'\t') : QChar(char16_t(u'A' + rng.bounded(5)));
    return s;
}

// Anything, breaks of every kind included.
QString randomPiece(QRandomGenerator &rng, int maxLen)
{
    QString s;
    for (int n = rng.bounded(maxLen + 1); n > 0; --n) {
        switch (rng.bounded(7)) {
        case 0: s += u'\r'; break;
        case 1: s += u'\n'; break;
        case 2: s += QStringLiteral("\r\n"); break;
        default: s += QChar(char16_t(u'x' + rng.bounded(3))); break;
        }
    }
    return s;
}

// A run of lines as a selection gives them.
void lineRange(QRandomGenerator &rng, int lines, int &first, int &last)
{
    first = rng.bounded(lines);
    last = rng.bounded(2) ? lines - 1 : first + rng.bounded(lines - first);
}

// What indenting and commenting make: the same text at the start of each line.
QList<Edit> indentEdits(QRandomGenerator &rng, const QString &text)
{
    static const QString pieces[] = {QStringLiteral("\t"), QStringLiteral("//"), QStringLiteral("    "), QStringLiteral("# ")};
    const QList<qint64> starts = lineStarts(text);
    int first, last;
    lineRange(rng, int(starts.size()), first, last);
    const QString piece = pieces[rng.bounded(4)];
    QList<Edit> out;
    for (int i = first; i <= last; ++i)
        out.append(Edit{starts[i], 0, piece});
    return out;
}

// What unindenting and uncommenting make: some of the blanks or marks at the start of each line go.
QList<Edit> unindentEdits(QRandomGenerator &rng, const QString &text)
{
    const QList<qint64> starts = lineStarts(text);
    int first, last;
    lineRange(rng, int(starts.size()), first, last);
    QList<Edit> out;
    for (int i = first; i <= last; ++i) {
        qint64 p = starts[i];
        while (p < text.size() && (text[p] == u' ' || text[p] == u'\t' || text[p] == u'/'))
            ++p;
        if (p > starts[i])
            out.append(Edit{starts[i], rng.bounded(1, int(p - starts[i]) + 1), QString()});
    }
    return out;
}

// What making the breaks uniform makes: every other break replaced whole, or only in the units that differ.
QList<Edit> breakEdits(QRandomGenerator &rng, const QString &text, bool &trimmed)
{
    const QString &nl = Breaks[rng.bounded(3)];
    trimmed = rng.bounded(2);
    QList<Edit> out;
    for (qint64 start : lineStarts(text)) {
        const qint64 at = contentEnd(text, start);
        const qint64 n = breakLength(text, at);
        if (n == 0 || text.mid(at, n) == nl)
            continue;
        Edit e{at, n, nl};
        if (trimmed) {
            while (e.removed > 0 && !e.added.isEmpty() && text[e.pos] == e.added.front()) {
                ++e.pos;
                --e.removed;
                e.added.remove(0, 1);
            }
            while (e.removed > 0 && !e.added.isEmpty() && text[e.pos + e.removed - 1] == e.added.back()) {
                --e.removed;
                e.added.chop(1);
            }
        }
        out.append(e);
    }
    return out;
}

// Replacements inside lines, now and then two that meet.
QList<Edit> runEdits(QRandomGenerator &rng, const QString &text)
{
    const QList<qint64> starts = lineStarts(text);
    QList<Edit> out;
    for (int k = rng.bounded(1, 6); k > 0; --k) {
        const qint64 start = starts[rng.bounded(int(starts.size()))];
        const qint64 end = contentEnd(text, start);
        const qint64 p = start + rng.bounded(int(end - start) + 1);
        const qint64 r = rng.bounded(int(end - p) + 1);
        out.append(Edit{p, r, randomWord(rng, 4)});
        if (rng.bounded(4) == 0 && p + r <= end)
            out.append(Edit{p + r, rng.bounded(int(end - p - r) + 1), randomWord(rng, 3) + u'Z'});
    }
    return out;
}

// Anywhere, with any units: beside breaks, inside CR LF, at either end.
QList<Edit> wildEdits(QRandomGenerator &rng, const QString &text)
{
    QList<Edit> out;
    const int len = int(text.size());
    for (int k = rng.bounded(1, 5); k > 0; --k) {
        qint64 p = rng.bounded(len + 1);
        if (rng.bounded(3) == 0) // on a break or just after its first unit
            p = contentEnd(text, p) + rng.bounded(2);
        p = std::min<qint64>(p, len);
        const qint64 r = std::min<qint64>(rng.bounded(4), len - p);
        out.append(Edit{p, r, rng.bounded(3) ? randomPiece(rng, 3) : randomWord(rng, 2)});
    }
    return out;
}

// plain: the kinds of list the commands make, which nothing but a changed line table may keep from one pass.
QList<Edit> randomEdits(QRandomGenerator &rng, const QString &text, int kind, bool &plain)
{
    bool trimmed = false;
    plain = kind <= 2;
    switch (kind) {
    case 0: return indentEdits(rng, text);
    case 1: return unindentEdits(rng, text);
    case 2: {
        QList<Edit> edits = breakEdits(rng, text, trimmed);
        plain = !trimmed;
        return edits;
    }
    case 3: return runEdits(rng, text);
    default: return wildEdits(rng, text);
    }
}

// Whether a pass that moves every line start by what the edits before it add gives the right line table: an edit
// at a line start goes into that line, and the count of lines stays.
bool passFits(const QString &text, const QList<Edit> &edits)
{
    const QList<qint64> old = lineEntries(text);
    QList<qint64> moved;
    for (qint64 s : old) {
        qint64 growth = 0;
        for (const Edit &e : edits) {
            if (e.pos < s || (s == text.size() && s == old.back() && !text.isEmpty() && !isBreak(text.back())))
                growth += e.added.size() - e.removed;
        }
        moved.append(s + growth);
    }
    return moved == lineEntries(applyEdits(text, edits));
}
// The history undo and redo walk: the text after each undo step, and where the text was saved (-1: gone).
struct History
{
    QList<QString> texts;
    int cur = 0;
    int saved = 0;

    void push(const QString &text)
    {
        texts.resize(cur + 1);
        if (saved > cur)
            saved = -1;
        texts.append(text);
        ++cur;
    }
    bool modified() const { return cur != saved; }
};

// Saving: modified lines become saved ones.
void saveStates(QList<uint32_t> &states)
{
    for (uint32_t &s : states) {
        if (s & Modified)
            s |= Saved;
    }
}

struct Counts
{
    int made = 0;
    int refused = 0;
    int cycles = 0;
    int saves = 0;
    int batches = 0;
    int markMoves = 0;
    int needless = 0; // refused, though one pass would have kept the lines right
    int shuffled = 0; // batches given out of order
};

} // namespace

class TestSpliceModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomEditsMatchReference();
    void refusalsAndOneByOne_data();
    void refusalsAndOneByOne();
    void batchEditsOutOfOrder_data();
    void batchEditsOutOfOrder();
    void typingAfterABatchIsAStepOfItsOwn();
};

void TestSpliceModel::randomEditsMatchReference()
{
    Counts n;
    int madeByKind[10] = {};
    int triedByKind[10] = {};
    const bool trace = qEnvironmentVariableIsSet("TLN_TRACE");
    const QList<quint32> seedList = testSeeds({1, 2, 3, 4, 5, 6, 20261215});
    for (const quint32 seed : seedList) {
        QRandomGenerator rng(seed);
        for (int episode = 0; episode < 100; ++episode) {
            Buffer b;
            QString text = randomText(rng, 30);
            QVERIFY(b.basicInsertText(0, text));
            History h{{text}, 0, 0};
            Marks marks;
            QList<std::pair<int, int>> replaced;
            int otherSignals = 0;
            connect(&b, &Buffer::onLinesReplaced, this, [&](int first, int last) { replaced.append({first, last}); });
            connect(&b, &Buffer::onInserted, this, [&] { ++otherSignals; });
            connect(&b, &Buffer::onDeleted, this, [&] { ++otherSignals; });

            for (int step = 0; step < 40; ++step) {
                QString ctx = QStringLiteral("seed %1 episode %2 step %3").arg(seed).arg(episode).arg(step);
#define CHECK(cond, msg) \
    do { \
        if (!(cond)) \
            QFAIL(qPrintable(ctx + QStringLiteral(": ") + (msg))); \
    } while (0)
                const int op = rng.bounded(100);
                if (trace)
                    qInfo("%s: op %d, undo %d/%d, history %d/%d saved %d, \"%s\"", qPrintable(ctx), op, b.undoMgr()->current(),
                          b.undoMgr()->recordCount(), h.cur, int(h.texts.size()), h.saved, qPrintable(show(text)));
                if (op < 10) {
                    const qint64 pos = rng.bounded(int(text.size()) + 1);
                    const QString piece = rng.bounded(2) ? randomPiece(rng, 3) + u'q' : randomWord(rng, 3) + u'q';
                    QVERIFY(b.insertText(int(pos), piece));
                    b.closeLastInsertRecord();
                    text.insert(pos, piece);
                    editMarks(marks, pos, 0, piece.size());
                    h.push(text);
                } else if (op < 18) {
                    const qint64 pos = rng.bounded(int(text.size()) + 1);
                    const qint64 len = std::min<qint64>(rng.bounded(1, 4), text.size() - pos);
                    QVERIFY(b.deleteText(int(pos), int(len)));
                    if (len > 0) {
                        text.remove(pos, len);
                        editMarks(marks, pos, len, 0);
                        h.push(text);
                    }
                } else if (op < 22) {
                    b.onSaved();
                    h.saved = h.cur;
                } else if (op < 28) {
                    const char c = char('a' + rng.bounded(6));
                    const qint64 pos = rng.bounded(int(text.size()) + 1);
                    QVERIFY(b.setMark(pos, c));
                    marks[c] = pos;
                } else if (op < 33) {
                    // Back through the history, splices and ordinary edits alike, and forward again.
                    for (int k = rng.bounded(h.cur + 1); k > 0; --k) {
                        b.undo();
                        --h.cur;
                        const QString diff = compare(b, h.texts[h.cur]);
                        CHECK(diff.isEmpty(), QStringLiteral("undo to %1: %2").arg(h.cur).arg(diff));
                        CHECK(b.isModified() == h.modified(), QStringLiteral("modified after undo to %1").arg(h.cur));
                    }
                    for (int k = rng.bounded(int(h.texts.size()) - h.cur); k > 0; --k) {
                        b.redo();
                        ++h.cur;
                        const QString diff = compare(b, h.texts[h.cur]);
                        CHECK(diff.isEmpty(), QStringLiteral("redo to %1: %2").arg(h.cur).arg(diff));
                        CHECK(b.isModified() == h.modified(), QStringLiteral("modified after redo to %1").arg(h.cur));
                    }
                    text = h.texts[h.cur];
                    marks = readMarks(b);
                } else {
                    // kind: what makes the list; 5 and up, two kinds at once.
                    const int kind = rng.bounded(8) == 0 ? rng.bounded(5) + 5 : rng.bounded(5);
                    bool plain = false;
                    QList<Edit> edits = randomEdits(rng, text, kind % 5, plain);
                    if (kind >= 5) {
                        bool more = false;
                        edits += randomEdits(rng, text, rng.bounded(5), more);
                        plain = false;
                    }
                    edits = normalized(edits);
                    if (edits.isEmpty())
                        continue;
                    ctx += QStringLiteral(" on \"%1\": %2").arg(show(text), showEdits(edits));
                    const Snapshot before = snap(b);
                    CHECK(before.marks == marks, QStringLiteral("marks %1, expected %2").arg(showMarks(before.marks), showMarks(marks)));
                    const std::deque<int64_t> changesBefore = b.changeList();
                    const QString edited = applyEdits(text, edits);
                    const bool fits = passFits(text, edits);
                    SpliceList list;
                    std::u16string units;
                    fillList(edits, list, units);
                    replaced.clear();
                    otherSignals = 0;
                    if (rng.bounded(4) == 0) {
                        // Through the batch: in one pass or one by one, the same text, as one undo step.
                        ++n.batches;
                        {
                            SpliceBatch batch(b, edits.size(), units.size(), rng.bounded(2));
                            // Now and then out of order, when no two edits start at one place.
                            bool apart = true;
                            for (qsizetype i = 1; i < edits.size(); ++i)
                                apart = apart && edits[i].pos != edits[i - 1].pos;
                            QList<Edit> given = edits;
                            if (apart && rng.bounded(4) == 0) {
                                std::shuffle(given.begin(), given.end(), rng);
                                ++n.shuffled;
                            }
                            for (const Edit &e : given)
                                batch.replace(int(e.pos), int(e.removed), e.added);
                        }
                        // Typing at the end of the batch's last insertion would join its undo step.
                        b.closeLastInsertRecord();
                        QString diff = compare(b, edited);
                        CHECK(diff.isEmpty(), QStringLiteral("batch: ") + diff);
                        const bool recorded = b.undoMgr()->current() != before.current;
                        CHECK(recorded || edited == text, QStringLiteral("batch: nothing recorded"));
                        CHECK(replaced.isEmpty() || otherSignals == 0, QStringLiteral("batch: both ways at once"));
                        if (recorded) {
                            CHECK(b.isModified(), QStringLiteral("batch: not modified"));
                            b.undo();
                            diff = compare(b, text);
                            CHECK(diff.isEmpty(), QStringLiteral("batch undone: ") + diff);
                            CHECK(b.undoMgr()->current() == before.current, QStringLiteral("batch: more than one undo step"));
                            CHECK(lineStates(b) == before.states, QStringLiteral("batch undone: line states %1, expected %2")
                                                                      .arg(showStates(lineStates(b)), showStates(before.states)));
                            b.redo();
                            diff = compare(b, edited);
                            CHECK(diff.isEmpty(), QStringLiteral("batch redone: ") + diff);
                            text = edited;
                            h.push(text);
                        }
                        marks = readMarks(b);
                        continue;
                    }
                    ++triedByKind[kind];
                    const bool made = b.spliceText(list, units);
                    if (!made) {
                        ++n.refused;
                        n.needless += fits;
                        if (trace && fits)
                            qInfo("refused needlessly, kind %d: %s", kind, qPrintable(ctx));
                        CHECK(!(plain && fits), QStringLiteral("refused, though the lines stay"));
                        const QString diff = differs(b, before);
                        CHECK(diff.isEmpty(), QStringLiteral("refused, but changed: ") + diff);
                        CHECK(replaced.isEmpty() && otherSignals == 0, QStringLiteral("refused, but signalled"));
                        CHECK(b.changeList() == changesBefore, QStringLiteral("refused, but the edited positions moved"));
                        continue;
                    }
                    ++n.made;
                    ++madeByKind[kind];
                    CHECK(fits, QStringLiteral("made, though the lines do not stay"));
                    // Made: the reference text and lines, lines of the edits modified and not saved, one undo record.
                    const int first = lineOf(text, edits.front().pos);
                    const int last = lineOf(text, edits.back().pos);
                    Snapshot after = before;
                    after.text = edited;
                    for (const Edit &e : edits) {
                        uint32_t &s = after.states[lineOf(text, e.pos)];
                        s = (s | Modified) & ~uint32_t(Saved);
                    }
                    after.modified = true;
                    after.current = before.current + 1;
                    after.records = after.current;
                    editMarks(after.marks, edits);
                    n.markMoves += after.marks != before.marks;
                    QString diff = differs(b, after);
                    CHECK(diff.isEmpty(), QStringLiteral("made: ") + diff);
                    CHECK(otherSignals == 0 && replaced.size() == 1 && replaced[0] == std::make_pair(first, last),
                          QStringLiteral("signals: %1 replaced (%2, %3), %4 others, expected (%5, %6)")
                              .arg(replaced.size()).arg(replaced.value(0).first).arg(replaced.value(0).second)
                              .arg(otherSignals).arg(first).arg(last));
                    // The edited positions: the end of the last edit's new units comes last, and all stay in the text.
                    {
                        const qint64 end = edits.back().pos + edited.size() - text.size() + edits.back().removed;
                        CHECK(!b.changeList().empty() && b.changeList().back() == end
                                  && b.changeIndex() == int(b.changeList().size()) - 1,
                              QStringLiteral("last edited position %1, expected %2").arg(b.changeList().back()).arg(end));
                        // Undo leaves the list as it was; positions in the text before stay in it.
                        const bool inside = std::all_of(changesBefore.begin(), changesBefore.end(),
                                                        [&](int64_t p) { return p >= 0 && p <= text.size(); });
                        for (int64_t p : b.changeList())
                            CHECK(!inside || (p >= 0 && p <= edited.size()), QStringLiteral("edited position %1 outside").arg(p));
                        CHECK(b.changeList().size() <= 10, QStringLiteral("more than ten edited positions"));
                    }
                    h.push(edited);

                    // Undo and redo, with saves between them: the record keeps the states of lines [first, last]
                    // to put back, and a save while it is made takes their saved bits.
                    QList<uint32_t> oldStates = before.states.mid(first, last - first + 1);
                    Snapshot madeState = after;
                    Snapshot undone = before;
                    undone.records = after.records;
                    const QList<Edit> inverse = inverseEdits(text, edits);
                    for (int cycle = rng.bounded(1, 4); cycle > 0; --cycle) {
                        ++n.cycles;
                        if (rng.bounded(4) == 0) {
                            ++n.saves;
                            b.onSaved();
                            h.saved = h.cur;
                            saveStates(madeState.states);
                            for (uint32_t &s : oldStates)
                                s &= ~uint32_t(Saved);
                        }
                        const QList<uint32_t> newStates = madeState.states.mid(first, last - first + 1);
                        undone.states = madeState.states;
                        for (int i = first; i <= last; ++i)
                            undone.states[i] = oldStates[i - first];
                        undone.modified = h.saved != h.cur - 1;
                        undone.marks = madeState.marks;
                        editMarks(undone.marks, inverse);
                        b.undo();
                        diff = differs(b, undone);
                        CHECK(diff.isEmpty(), QStringLiteral("undo in cycle %1: %2").arg(cycle).arg(diff));
                        if (rng.bounded(4) == 0) {
                            ++n.saves;
                            b.onSaved();
                            h.saved = h.cur - 1;
                            saveStates(undone.states);
                        }
                        oldStates = undone.states.mid(first, last - first + 1);
                        madeState.states = undone.states;
                        for (int i = first; i <= last; ++i)
                            madeState.states[i] = newStates[i - first];
                        madeState.modified = h.saved != h.cur;
                        madeState.marks = undone.marks;
                        editMarks(madeState.marks, edits);
                        b.redo();
                        diff = differs(b, madeState);
                        CHECK(diff.isEmpty(), QStringLiteral("redo in cycle %1: %2").arg(cycle).arg(diff));
                    }
                    text = edited;
                    marks = madeState.marks;
                    // Now and then left undone: the next edit drops it from the history.
                    if (rng.bounded(4) == 0) {
                        b.undo();
                        --h.cur;
                        text = h.texts[h.cur];
                        marks = readMarks(b);
                        diff = compare(b, text);
                        CHECK(diff.isEmpty(), QStringLiteral("left undone: ") + diff);
                    }
                }
#undef CHECK
            }
        }
    }
    qInfo("%d made, %d refused (%d of them needlessly), %d undo cycles, %d saves, %d batches (%d out of order), %d "
          "made with marks moved", n.made, n.refused, n.needless, n.cycles, n.saves, n.batches, n.shuffled, n.markMoves);
    for (int k = 0; k < 10; ++k)
        qInfo("kind %d: %d of %d made", k, madeByKind[k], triedByKind[k]);
    // Every kind of list was made in one pass many times, and refused often enough to test the refusals.
    const int s = int(seedList.size());
    for (int k = 0; k < 5; ++k)
        QVERIFY2(madeByKind[k] > 25 * s, qPrintable(QStringLiteral("kind %1: %2 made").arg(k).arg(madeByKind[k])));
    QVERIFY(n.refused > 300 * s && n.batches > 300 * s && n.shuffled > 70 * s && n.saves > 600 * s && n.markMoves > 150 * s);
}

void TestSpliceModel::refusalsAndOneByOne_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("places"); // pos and removed of each edit
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("made"); // 1 made in one pass, 0 refused, -1 either

    auto row = [](const char *name, const char *text, QList<qint64> places, QStringList added, int made) {
        QTest::newRow(name) << QString::fromLatin1(text) << places << added << made;
    };
    // The pass would be wrong: refused.
    row("insert between CR and LF", "ab\r\ncd", {3, 0}, {"x"}, 0);
    row("remove what parts a lone CR from an LF", "a\rxy\nb", {2, 2}, {""}, 0);
    row("CR to LF right after a CR", "a\r\rb", {2, 1}, {"\n"}, 0);
    row("text after a final LF", "a\nb\n", {4, 0}, {"x"}, 0);
    row("text after a final CR", "a\r", {2, 0}, {"x"}, 0);
    row("LF after a final CR", "a\r", {2, 0}, {"\n"}, 0);
    row("a break added", "ab\ncd", {1, 0}, {"\n"}, 0);
    row("a break inside a replacement", "ab\ncd", {1, 1}, {"x\ry"}, 0);
    row("a break removed", "ab\ncd", {2, 1}, {""}, 0);
    row("a break replaced by text", "ab\ncd", {1, 2}, {"Q"}, 0);
    row("a break moved to the front", "ab\ncd", {1, 2}, {"\nx"}, 0);
    row("the final break removed", "ab\n", {2, 1}, {""}, 0);
    row("a final break added", "ab", {2, 0}, {"\r\n"}, 0);
    row("the first unit of an empty text", "", {0, 0}, {"x"}, 0);
    row("the whole of a one-line text", "ab", {0, 2}, {""}, 0);
    row("a new CR meets an LF put in after it", "a\nb\nc", {1, 1, 2, 0}, {"\r", "\n"}, 0);
    row("a new CR meets an old LF", "a\nb\r\nc", {1, 1, 3, 1}, {"\r", "\n"}, 0);
    row("one line among many", "a\nb\nc\nd\n", {0, 0, 2, 0, 5, 1, 6, 0}, {"x", "y", "", "z"}, 0);
    // Edits that keep the lines: made in one pass.
    row("indent every line", "a\r\nb\rc\n\nd", {0, 0, 3, 0, 5, 0, 7, 0, 8, 0}, {"\t", "\t", "\t", "\t", "\t"}, 1);
    row("unindent", " a\n\t\tb\n  \n", {0, 1, 3, 2, 7, 2}, {"", "", ""}, 1);
    row("CR LF to LF whole", "a\r\nb\r\n", {1, 2, 4, 2}, {"\n", "\n"}, 1);
    row("CR LF to LF, the CR only", "a\r\nb\r\n", {1, 1, 4, 1}, {"", ""}, 1);
    row("LF to CR LF, a CR before it", "a\nb\n", {1, 0, 3, 0}, {"\r", "\r"}, 1);
    row("LF to CR on empty lines", "a\n\n\nb", {1, 1, 2, 1, 3, 1}, {"\r", "\r", "\r"}, 1);
    row("lone CRs to LF", "a\r\r\rb\r", {1, 1, 2, 1, 3, 1, 5, 1}, {"\n", "\n", "\n", "\n"}, 1);
    row("CR to CR LF whole", "a\r\rb", {1, 1, 2, 1}, {"\r\n", "\r\n"}, 1);
    row("CR LF to CR whole", "a\r\n\r\nb", {1, 2, 3, 2}, {"\r", "\r"}, 1);
    row("text after a lone CR", "a\rb", {2, 0}, {"x"}, 1);
    row("the last unit of a text without a final break", "ab", {1, 1}, {"xyz"}, 1);
    row("the final break of another kind", "a\n", {1, 1}, {"\r\n"}, 1);
    row("the CR before a final LF", "a\r\n", {1, 1}, {""}, 1);
    row("runs that meet", "abcdef\ngh", {1, 2, 3, 1, 4, 0}, {"XY", "Z", "W"}, 1);
    row("two insertions at one place", "ab\ncd", {1, 0, 1, 0}, {"X", "Y"}, 1);
    // Either way right.
    row("an edit meets one that only removes", "a\r\nb", {1, 1, 2, 0}, {"", "x"}, -1);
    row("CR to CR LF, the LF only", "a\rb\r", {2, 0, 4, 0}, {"\n", "\n"}, -1);
    row("CR LF to CR, the LF only", "a\r\nb\r\n", {2, 1, 5, 1}, {"", ""}, -1);
    row("a CR and an LF that become one break", "a\rb\nc", {2, 1}, {""}, 0);
}

void TestSpliceModel::refusalsAndOneByOne()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, places);
    QFETCH(QStringList, added);
    QFETCH(int, made);
    QList<Edit> edits;
    for (int i = 0; i < added.size(); ++i)
        edits.append(Edit{places[2 * i], places[2 * i + 1], added[i]});
    const QString edited = applyEdits(text, edits);

    for (const bool backward : {false, true}) {
        Buffer b;
        QVERIFY(b.basicInsertText(0, text));
        QVERIFY(b.insertText(0, QStringLiteral("_"))); // a record and a modified line before the edits
        QVERIFY(b.deleteText(0, 1));
        b.setMark(text.size(), 'z');
        const Snapshot before = snap(b);
        SpliceList list;
        std::u16string units;
        fillList(edits, list, units);
        const bool one = b.spliceText(list, units);
        if (made >= 0)
            QCOMPARE(one, made == 1);
        if (!one) {
            const QString diff = differs(b, before);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            // The batch makes them, one by one when it must, as one undo step.
            {
                SpliceBatch batch(b, edits.size(), units.size(), backward);
                for (const Edit &e : edits)
                    batch.replace(int(e.pos), int(e.removed), e.added);
                QVERIFY(batch.commit());
            }
        }
        QString diff = compare(b, edited);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        b.undo();
        diff = compare(b, text);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("undo: ") + diff));
        QCOMPARE(b.undoMgr()->current(), before.current);
        QCOMPARE(lineStates(b), before.states);
        b.redo();
        diff = compare(b, edited);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("redo: ") + diff));
    }
}

void TestSpliceModel::batchEditsOutOfOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("places"); // pos and removed of each edit, in the order given
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("edited");

    QTest::newRow("one out of order") << "0123456789abc\n" << QList<qint64>{2, 0, 10, 0, 5, 1} << QStringList{"y", "xx", "ZZZ"}
                                      << "01y234ZZZ6789xxabc\n";
    QTest::newRow("several, one at a place taken") << "0123456789abc\n" << QList<qint64>{2, 0, 10, 0, 5, 1, 0, 1, 5, 0}
                                                   << QStringList{"y", "xx", "ZZZ", "", "-"} << "1y234-ZZZ6789xxabc\n";
    // Trimmed of the unit it keeps, the second starts where the first does: it still goes first.
    QTest::newRow("trimmed to the place of the one before") << "ab\tcd\n" << QList<qint64>{3, 0, 2, 1}
                                                            << QStringList{"XY", "\tE"} << "ab\tEXYcd\n";
    QTest::newRow("trimmed, in order") << "ab\tcd\n" << QList<qint64>{2, 1, 3, 0} << QStringList{"\tE", "XY"}
                                       << "ab\tEXYcd\n";
    QTest::newRow("back to front") << "a\nb\nc\n" << QList<qint64>{4, 0, 2, 0, 0, 0} << QStringList{"3", "2", "1"}
                                   << "1a\n2b\n3c\n";
    // Trimmed of the unit it keeps at its end, the first is an insertion where the second inserts: it was given as a
    // replacement there, so the insertion still goes before it.
    QTest::newRow("trimmed to an insertion at the place of a later one") << "xAy\n" << QList<qint64>{1, 1, 1, 0}
                                                                        << QStringList{"aA", "Z"} << "xZaAy\n";
}

void TestSpliceModel::batchEditsOutOfOrder()
{
    // Positions are those of the text before the batch, whatever order they come in.
    QFETCH(QString, text);
    QFETCH(QList<qint64>, places);
    QFETCH(QStringList, added);
    QFETCH(QString, edited);
    for (const bool backward : {false, true}) {
        Buffer b;
        QVERIFY(b.basicInsertText(0, text));
        {
            SpliceBatch batch(b, 0, 0, backward);
            for (int i = 0; i < added.size(); ++i)
                batch.replace(int(places[2 * i]), int(places[2 * i + 1]), added[i]);
        }
        const QString diff = compare(b, edited);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        b.undo();
        QCOMPARE(bufferText(b), text);
        QVERIFY(!b.canUndo());
    }
}

void TestSpliceModel::typingAfterABatchIsAStepOfItsOwn()
{
    // Made in one pass or one by one (a new line break is refused by the one pass), the batch is one step, and
    // text typed right after its last insertion is another.
    for (const QString &inserted : {QStringLiteral("//"), QStringLiteral("//\n")}) {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("ab\ncd\n")));
        {
            SpliceBatch batch(b);
            batch.insert(0, inserted);
            batch.insert(3, inserted);
        }
        const QString edited = bufferText(b);
        const int end = 3 + 2 * int(inserted.size());
        QVERIFY(b.insertText(end, QStringLiteral("x")));
        b.undo();
        QCOMPARE(bufferText(b), edited);
        b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("ab\ncd\n"));
        QVERIFY(!b.canUndo());
    }
}

QTEST_MAIN(TestSpliceModel)
#include "test_SpliceModel.moc"
