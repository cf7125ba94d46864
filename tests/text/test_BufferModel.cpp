// Seeded random edits of a Buffer checked step by step against a plain QString and, for the
// recorded edits, against the history of states that undo and redo must return to.
// Set TLN_SEED to replay one seed.
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "TestSeeds.h"
#include "TextReference.h"
#include "UndoMgr.h"

using namespace TextReference;

namespace {

// Texts full of breaks: CR, LF, CR LF and lone CRs between a few letters.
QString randomPiece(QRandomGenerator &rng, int maxLen)
{
    // The loop adds one or two units per pass, so the result can be one unit longer than n when a
    // CR LF pair comes last. With maxLen 6, n is 1 to 6 and the size is 1 to 7.
    const int n = rng.bounded(1, maxLen + 1);
    QString s;
    while (s.size() < n) {
        // Two of the nine picks add a CR, and an LF picked right after one turns it into a CR LF
        // pair. Four picks add a letter from a to d, so about half the units are breaks or spaces.
        switch (rng.bounded(9)) {
        case 0: s += u'\r'; break;
        case 1: s += u'\n'; break;
        case 2: s += QStringLiteral("\r\n"); break;
        case 3: s += u'\r'; break;
        case 4: s += u' '; break;
        default: s += QChar(char16_t(u'a' + rng.bounded(4))); break;
        }
    }
    return s;
}

// A position near the last edit, beside a break, at either end, or anywhere.
qint64 randomPos(QRandomGenerator &rng, const QString &text, qint64 last)
{
    const qint64 len = text.size();
    // One pick in eight gives the end and one the start. Two give a spot within 12 units of the
    // last edit, clamped into the text. One gives the spot after a CR, and the other three give
    // any position.
    switch (rng.bounded(8)) {
    case 0: return len;
    case 1: return 0;
    case 2:
    case 3: return std::clamp<qint64>(last + rng.bounded(-12, 13), 0, len);
    case 4: {
        // The search starts at a random index, and the guard keeps the start at 0 for empty text.
        // When no CR follows, the end of the text is returned.
        const qsizetype at = text.indexOf(u'\r', len ? rng.bounded(int(len)) : 0);
        return at < 0 ? len : at + 1; // just after a CR: may split a CR LF pair
    }
    // bounded(len + 1) yields 0 to len inclusive, so the end of the text is a valid position.
    default: return rng.bounded(int(len) + 1);
    }
}

// One emission of onInserted or onDeleted, kept with its two int arguments as received.
struct Signal
{
    bool insertion;
    int dln;
    int d;
};

// Reference for the buffer's marks: at most one entry per letter, with positions in non-decreasing
// order.
struct MarkModel
{
    QList<QPair<char, qint64>> marks; // table order

    // Dropping any entry with the same name first keeps names unique. The new entry then goes
    // before the first mark at or after pos, so it lands ahead of older marks at the same place.
    // With a3 b5, setting c at 5 gives a3 c5 b5.
    void set(char name, qint64 pos)
    {
        for (int i = 0; i < marks.size(); ++i) {
            if (marks[i].first == name) {
                marks.removeAt(i);
                break;
            }
        }
        int i = 0;
        while (i < marks.size() && marks[i].second < pos)
            ++i;
        marks.insert(i, {name, pos});
    }
    // Returns the lowest letter from a to z with no entry, or 0 once all 26 are used. In that case
    // the test expects the unnamed setMark to fail.
    char firstFree() const
    {
        for (char c = 'a'; c <= 'z'; ++c) {
            bool used = false;
            for (const auto &m : marks)
                used = used || m.first == c;
            if (!used)
                return c;
        }
        return 0;
    }
    // A mark exactly at the insertion point moves right with the text. A mark at 4 becomes 7 after
    // three units are inserted at 4.
    void inserted(qint64 pos, qint64 n)
    {
        for (auto &m : marks)
            if (m.second >= pos)
                m.second += n;
    }
    // Marks inside [pos, pos + n) are dropped and later ones move back by n. For pos 2 and n 3,
    // marks at 2, 3 and 4 go and a mark at 6 becomes 3. The index only advances when nothing was
    // removed, because removeAt shifts the rest down.
    void deleted(qint64 pos, qint64 n)
    {
        for (int i = 0; i < marks.size();) {
            if (marks[i].second >= pos && marks[i].second < pos + n) {
                marks.removeAt(i);
            } else {
                if (marks[i].second >= pos + n)
                    marks[i].second -= n;
                ++i;
            }
        }
    }
    // Same "a3 b5" form as showMarks, so one string comparison checks names, positions and order
    // together.
    QString show() const
    {
        QStringList l;
        for (const auto &m : marks)
            l << QString(QLatin1Char(m.first)) + QString::number(m.second);
        return l.join(u' ');
    }
};

// Lists the buffer's marks in the order getMarks gives them, so the comparison also checks the
// order of the mark table.
QString showMarks(const Buffer &b)
{
    std::vector<Mark> got;
    b.getMarks(got);
    QStringList l;
    for (const Mark &m : got)
        l << QString(QLatin1Char(m.name)) + QString::number(m.pos);
    return l.join(u' ');
}

// Takes lineCount() + 1 words, one for each index from 0 to lineCount inclusive.
QList<uint32_t> flagWords(const Buffer &b)
{
    QList<uint32_t> f;
    for (int i = 0; i <= b.lineCount(); ++i)
        f.append(b.lineFlags(i));
    return f;
}

// Keeps only the Modified bit of each line, which is what undo and redo are expected to restore.
QList<uint32_t> modifiedBits(const Buffer &b)
{
    QList<uint32_t> f;
    for (int i = 0; i <= b.lineCount(); ++i)
        f.append(b.lineFlags(i) & Modified);
    return f;
}

// Shows one M or . per line for failure messages.
QString showBits(const QList<uint32_t> &bits)
{
    QString s;
    for (uint32_t b : bits)
        s += b ? QLatin1Char('M') : QLatin1Char('.');
    return s;
}

// One state that undo or redo can reach.
struct Step
{
    // The whole buffer text in this state.
    QString text;
    // The Modified bit of each line expected when undo or redo arrives here.
    QList<uint32_t> modified;
    bool modifiedKnown = true; // false between the two records of a replacement
    int undoCursor = 0; // where undoing this step puts the cursor
    // Where redoing this step puts the cursor: the end of an inserted piece or the start of a
    // deletion.
    int redoCursor = 0;
    bool lastIsInsert = false; // the step's last record, which typed text may join
    // End position of the step's last record. A later typed insertion joins the step only if it
    // starts here.
    qint64 lastEnd = 0;
    // Set by closeLastInsertRecord or a save. It keeps further typing out of this step.
    bool closed = false;
};

} // namespace

// Two seeded model tests of Buffer: one of the unrecorded primitives and one of recorded edits
// with their undo history.
class TestBufferModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void primitivesMatchReference();
    void recordedEditsMatchReferenceAndHistory();
};

// Runs 5000 random steps per seed on the basic primitives. After each step it checks the text, the
// one signal the edit sends, the line of four random positions, and the mark table against the
// QString and MarkModel references.
void TestBufferModel::primitivesMatchReference()
{
    for (const quint32 seed : testSeeds({1, 2, 3, 4, 5, 20240917})) {
        QRandomGenerator rng(seed);
        Buffer b;
        QList<Signal> signalsSeen;
        // Both handlers append to the same list, which is cleared before each step, so each edit
        // must send exactly one signal of the right kind.
        connect(&b, &Buffer::onInserted, this, [&](int dln, int d) { signalsSeen.append({true, dln, d}); });
        connect(&b, &Buffer::onDeleted, this, [&](int dln, int d) { signalsSeen.append({false, dln, d}); });
        QString text;
        MarkModel marks;
        qint64 last = 0;
        int flushes = 0, rearms = 0;
        for (int step = 0; step < 5000; ++step) {
            // Line entries of the text before the edit. The change in their count gives the d each
            // signal must carry.
            const QList<qint64> before = lineEntries(text);
            // The lazy line shift's state before the edit. It is used below to count flushes and
            // re-arms.
            const int stepLine = b.lineTable().stepLine();
            const int stepDelta = b.lineTable().stepDelta();
            const int count = b.lineTable().count();
            signalsSeen.clear();
            QString what;
            // Ops 0 to 3 set a mark, 4 and 5 remove one when any exist, and up to 57 insert; the
            // rest delete. Text under 40 units is always inserted into, so it keeps growing.
            const int op = rng.bounded(100);
            int editLine = -1;
            if (op < 4) {
                // Marks: set by letter or first free, or removed.
                const qint64 pos = rng.bounded(int(text.size()) + 1);
                // One time in three the mark is set without a name, so the buffer must pick the
                // first free letter and report failure when none is left.
                if (rng.bounded(3) == 0) {
                    const char c = marks.firstFree();
                    QCOMPARE(b.setMark(pos), c != 0);
                    if (c)
                        marks.set(c, pos);
                } else {
                    const char c = char('a' + rng.bounded(26));
                    QVERIFY(b.setMark(pos, c));
                    marks.set(c, pos);
                }
                what = QStringLiteral("mark at %1").arg(pos);
            } else if (op < 6 && !marks.marks.isEmpty()) {
                // Removal goes by the position of an existing mark. The model drops only the first
                // entry at that position in table order, and the mark comparison below checks the
                // buffer dropped the same one.
                const qint64 pos = marks.marks[rng.bounded(int(marks.marks.size()))].second;
                b.removeMark(pos);
                for (int i = 0; i < marks.marks.size(); ++i) {
                    if (marks.marks[i].second == pos) {
                        marks.marks.removeAt(i);
                        break;
                    }
                }
                what = QStringLiteral("remove mark at %1").arg(pos);
            } else if (op < 58 || text.size() < 40) {
                // One piece in twelve can be up to 300 units long; the others are at most 6.
                const QString piece = randomPiece(rng, rng.bounded(12) == 0 ? 300 : 6);
                qint64 pos = randomPos(rng, text, last);
                if (rng.bounded(40) == 0)
                    pos = rng.bounded(2) ? -5 : text.size() + 7; // clamped
                // The position the buffer is expected to clamp to, used for the reference and the
                // expected line.
                const qint64 at = std::clamp<qint64>(pos, 0, text.size());
                // The line is taken from the text before the insertion, which is where onInserted
                // must point.
                editLine = lineOf(text, at);
                QVERIFY(b.basicInsertText(pos, piece));
                text.insert(at, piece);
                marks.inserted(at, piece.size());
                last = at + piece.size();
                what = QStringLiteral("insert \"%1\" at %2").arg(show(piece)).arg(pos);
                // The count of added lines. Inserting "x\r\ny" into a text of one line gives d =
                // 1.
                const int d = int(lineEntries(text).size() - before.size());
                if (signalsSeen.size() != 1 || !signalsSeen[0].insertion || signalsSeen[0].dln != editLine
                    || signalsSeen[0].d != d)
                    QFAIL(qPrintable(QStringLiteral("seed %1 step %2 (%3): onInserted(%4, %5) expected")
                                         .arg(seed).arg(step).arg(what).arg(editLine).arg(d)));
                // After an insertion the last edit position is the end of the inserted piece.
                QCOMPARE(b.m_lastEditPos, last);
            } else {
                qint64 pos = randomPos(rng, text, last);
                // Most deletions take 1 to 4 units and one in ten up to 399. Below, one in 150
                // takes the whole text, one in forty starts before 0 and one in forty has n = -1.
                qint64 n = rng.bounded(10) == 0 ? rng.bounded(1, 400) : rng.bounded(1, 5);
                if (rng.bounded(150) == 0) {
                    pos = 0;
                    n = text.size();
                } else if (rng.bounded(40) == 0) {
                    pos = -rng.bounded(1, 4); // clamped
                } else if (rng.bounded(40) == 0) {
                    n = -1; // nothing
                }
                // The range the buffer is expected to remove after clamping. When first is not
                // below end nothing changes and no signal may be sent.
                const qint64 first = std::max<qint64>(pos, 0);
                const qint64 end = std::min<qint64>(pos + n, text.size());
                what = QStringLiteral("delete %1 at %2").arg(n).arg(pos);
                b.basicDeleteText(pos, n);
                if (first < end) {
                    editLine = lineOf(text, first);
                    text.remove(first, end - first);
                    marks.deleted(first, end - first);
                    last = first;
                    const int dln = text.isEmpty() ? 0 : editLine; // the whole text: line 0
                    // The number of lines lost by the deletion.
                    const int d = int(before.size() - lineEntries(text).size());
                    if (signalsSeen.size() != 1 || signalsSeen[0].insertion || signalsSeen[0].dln != dln
                        || signalsSeen[0].d != d)
                        QFAIL(qPrintable(QStringLiteral("seed %1 step %2 (%3): onDeleted(%4, %5) expected")
                                             .arg(seed).arg(step).arg(what).arg(dln).arg(d)));
                    // After a deletion the last edit position is where the removed range began.
                    QCOMPARE(b.m_lastEditPos, first);
                } else if (!signalsSeen.isEmpty()) {
                    QFAIL(qPrintable(QStringLiteral("seed %1 step %2 (%3): signal for nothing").arg(seed).arg(step).arg(what)));
                }
            }
            if (editLine >= 0) {
                // A re-arm is an edit that finds no pending shift and leaves one behind.
                if (stepDelta == 0 && b.lineTable().stepDelta() != 0)
                    ++rearms;
                if (stepDelta != 0 && editLine < stepLine - count / 10)
                    ++flushes;
            }
            // compare returns an empty string when the buffer matches the text and a description
            // of the first difference otherwise.
            const QString diff = compare(b, text);
            if (!diff.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1 step %2 (%3): %4").arg(seed).arg(step).arg(what, diff)));
            for (int k = 0; k < 4; ++k) {
                // Positions go up to one past the end of the text, so lookups beyond the last unit
                // are checked too.
                const qint64 p = rng.bounded(int(text.size()) + 2);
                if (b.positionToLine(p) != lineOf(text, p))
                    QFAIL(qPrintable(QStringLiteral("seed %1 step %2 (%3): line of %4 is %5, expected %6")
                                         .arg(seed).arg(step).arg(what).arg(p).arg(b.positionToLine(p)).arg(lineOf(text, p))));
            }
            if (showMarks(b) != marks.show())
                QFAIL(qPrintable(QStringLiteral("seed %1 step %2 (%3): marks %4, expected %5")
                                     .arg(seed).arg(step).arg(what, showMarks(b), marks.show())));
            // Trimming both sides by the same 3000 units keeps edits fast. The trim is checked by
            // the next step's comparisons.
            if (text.size() > 6000) {
                b.basicDeleteText(0, 3000);
                text.remove(0, 3000);
                marks.deleted(0, 3000);
            }
        }
        if (qEnvironmentVariableIsSet("TLN_TRACE"))
            qInfo("seed %u: %d flushes, %d re-arms", seed, flushes, rearms);
        // The lazy shift was flushed by far edits and armed again many times.
        QVERIFY2(flushes > 20 && rearms > 20, qPrintable(QStringLiteral("seed %1: %2 flushes, %3 re-arms").arg(seed).arg(flushes).arg(rearms)));
    }
}

// Drives the recorded edits, undo blocks, undo, redo, save and clear. The steps list mirrors the
// undo history, cur is the state the buffer should be in, and steps past cur are what redo can
// reach.
void TestBufferModel::recordedEditsMatchReferenceAndHistory()
{
    for (const quint32 seed : testSeeds({11, 12, 13, 14, 15, 16, 17, 20241001})) {
        QRandomGenerator rng(seed);
        Buffer b;
        int cleared = 0;
        connect(&b, &Buffer::onCleared, this, [&] { ++cleared; });

        // Step 0 is the state with nothing to undo. Each later entry is one undo step.
        QList<Step> steps{Step{}};
        steps[0].modified = modifiedBits(b);
        int cur = 0;
        // Index of the step that matches the last save, or -1 once an edit cuts that step from the
        // history.
        int saved = 0;
        int blockLevel = 0;
        // Whether the outermost open block already has its step. Every later record in the block
        // joins that step.
        bool blockStarted = false;
        bool modified = false;
        // Expected value of m_editCounter. It rises once per edit that changed the text and once
        // per undo or redo call.
        int counter = 0;
        QString text;
        qint64 last = 0;
        int undos = 0, redos = 0, merges = 0, blocks = 0;

#define fail(step, what, msg) QFAIL(qPrintable(QStringLiteral("seed %1 step %2 (%3): %4").arg(seed).arg(step).arg(what, msg)))
        const bool trace = qEnvironmentVariableIsSet("TLN_TRACE");

        // What the undo history does with one record, as seen from outside.
        auto record = [&](bool insertion, qint64 pos, qint64 len, bool cursorAfter, QChar firstUnit) {
            // The first record inside a newly opened block must start a step of its own.
            const bool fresh = blockLevel != 0 && !blockStarted;
            // A record merges when it is an insertion not at step 0, not the first in a block, and
            // not starting with CR or LF. It must also follow an insertion that is still open and
            // ended exactly where it begins. Typing "a" at 5 and then "b" at 6 merges; "b" at 7
            // does not.
            const bool merge = insertion && cur != 0 && !fresh && firstUnit != u'\r' && firstUnit != u'\n'
                && steps[cur].lastIsInsert && !steps[cur].closed && steps[cur].lastEnd == pos;
            if (merge || (blockLevel != 0 && blockStarted)) {
                // Both branches drop the redo steps after cur. If the saved state was among them,
                // no state matches the save any more.
                steps.resize(cur + 1);
                if (saved > cur)
                    saved = -1;
                merges += merge;
            } else {
                steps.resize(cur + 1);
                if (saved > cur)
                    saved = -1;
                Step s;
                // Undoing an insertion puts the cursor at its start. Undoing a deletion puts it at
                // the start, or at the end when cursorAfter is set, so deleting 3 at 10 with it
                // set gives 13.
                s.undoCursor = int(insertion ? pos : pos + (cursorAfter ? len : 0));
                steps.append(s);
                ++cur;
                if (blockLevel != 0)
                    blockStarted = true;
            }
            Step &s = steps[cur];
            // Every record, merged or not, becomes the step's last one and sets where redo leaves
            // the cursor.
            s.redoCursor = int(insertion ? pos + len : pos);
            s.lastIsInsert = insertion;
            s.lastEnd = pos + len;
            s.closed = false;
        };

        // After an undo or redo, two times in three the next op is forced to 80 (an undo) or 90 (a
        // redo).
        int forced = -1; // undo and redo come in runs, so that redo gets its share
        for (int step = 0; step < 5000; ++step) {
            const QList<uint32_t> flagsBefore = flagWords(b);
            const int counterBefore = b.m_editCounter;
            QString what;
            const int op = forced >= 0 ? forced : int(rng.bounded(100));
            forced = -1;
            bool edit = false;
            int checkFrom = -1, checkTo = -1; // lines that a recorded edit must leave Modified
            // Typing: one unit, usually at the end of the last insertion, so that it merges.
            if (op < 28) {
                // Typing at the end of the last insertion, one unit at a time.
                const QString key = rng.bounded(8) == 0 ? QStringLiteral("\n") : QString(QChar(char16_t(u'a' + rng.bounded(3))));
                // Four times in five the key goes at the last edit's end, clamped to the text
                // size.
                const qint64 pos = rng.bounded(5) == 0 ? randomPos(rng, text, last) : std::min<qint64>(last, text.size());
                what = QStringLiteral("type \"%1\" at %2").arg(show(key)).arg(pos);
                const int dln = lineOf(text, pos);
                QVERIFY(b.insertText(int(pos), key));
                text.insert(pos, key);
                record(true, pos, key.size(), false, key[0]);
                last = pos + key.size();
                checkFrom = dln;
                // The lines from the edit's start to the line holding the new end must all end up
                // Modified.
                checkTo = lineOf(text, last);
                edit = true;
            } else if (op < 40) {
                const QString piece = randomPiece(rng, rng.bounded(10) == 0 ? 200 : 8);
                const qint64 pos = randomPos(rng, text, last);
                what = QStringLiteral("insert \"%1\" at %2").arg(show(piece)).arg(pos);
                const int dln = lineOf(text, pos);
                QVERIFY(b.insertText(int(pos), piece));
                text.insert(pos, piece);
                record(true, pos, piece.size(), false, piece[0]);
                last = pos + piece.size();
                checkFrom = dln;
                checkTo = lineOf(text, last);
                edit = true;
            } else if (op < 52) {
                qint64 pos = randomPos(rng, text, last);
                qint64 n = rng.bounded(8) == 0 ? rng.bounded(1, 200) : rng.bounded(1, 4);
                // One time in thirty the start moves three units back and may go below 0, for the
                // buffer to clamp.
                if (rng.bounded(30) == 0)
                    pos -= 3; // clamped
                if (rng.bounded(30) == 0)
                    n = 0; // records nothing
                // Chooses whether undoing this deletion puts the cursor after the restored text.
                const bool after = rng.bounded(2);
                what = QStringLiteral("delete %1 at %2").arg(n).arg(pos);
                const qint64 first = std::max<qint64>(pos, 0);
                const qint64 end = std::min<qint64>(pos + n, text.size());
                int dln = lineOf(text, first);
                // Taking out what lies between a lone CR and an LF changes the CR's line.
                if (first > 0 && first < end && text[first - 1] == u'\r' && text[first] != u'\n' && end < text.size()
                    && text[end] == u'\n')
                    --dln;
                // deleteText must report success even when the range is empty and nothing is
                // recorded.
                QVERIFY(b.deleteText(int(pos), int(n), after));
                if (first < end) {
                    text.remove(first, end - first);
                    record(false, first, end - first, after, QChar());
                    last = first;
                    checkFrom = checkTo = dln;
                    edit = true;
                }
            } else if (op < 60) {
                // Replacement: 0 to 4 units go, and one time in six nothing comes in.
                const qint64 pos = randomPos(rng, text, last);
                const int n = rng.bounded(5);
                const QString piece = rng.bounded(6) == 0 ? QString() : randomPiece(rng, 5);
                what = QStringLiteral("replace %1 at %2 by \"%3\"").arg(n).arg(pos).arg(show(piece));
                const qint64 end = std::min<qint64>(pos + n, text.size());
                QVERIFY(b.replaceText(int(pos), n, piece));
                // The removal and the insertion are two records. The model keeps the text between
                // them, but that state's Modified bits are only known once undo or redo first
                // reaches it.
                if (end > pos) {
                    text.remove(pos, end - pos);
                    record(false, pos, end - pos, false, QChar());
                    steps[cur].text = text;
                    steps[cur].modifiedKnown = false;
                    edit = true;
                }
                if (!piece.isEmpty()) {
                    text.insert(pos, piece);
                    record(true, pos, piece.size(), false, piece[0]);
                    last = pos + piece.size();
                    edit = true;
                }
            } else if (op < 64) {
                what = QStringLiteral("open block");
                // The test caps nesting at 3. Only opening the outermost block starts a new block
                // and resets blockStarted.
                if (blockLevel < 3) {
                    b.openUndoBlock();
                    if (blockLevel++ == 0) {
                        blockStarted = false;
                        ++blocks;
                    }
                }
            } else if (op < 69) {
                what = QStringLiteral("close block");
                // closeUndoBlock is also called with no block open; the model level stays at 0.
                b.closeUndoBlock();
                if (blockLevel > 0)
                    --blockLevel;
            } else if (op < 70) {
                what = QStringLiteral("close all blocks");
                b.closeAllUndoBlock();
                blockLevel = 0;
            } else if (op < 71) {
                what = QStringLiteral("close last insert record");
                // Only a step whose last record is an insertion is closed, so later typing starts
                // a new step.
                b.closeLastInsertRecord();
                if (cur != 0 && steps[cur].lastIsInsert)
                    steps[cur].closed = true;
            } else if (blockLevel == 0 && op < 84) {
                what = QStringLiteral("undo");
                if (rng.bounded(3) != 0)
                    forced = rng.bounded(2) ? 80 : 90;
                // undo returns the new cursor position, and 0 when there is nothing to undo.
                const int at = b.undo();
                ++counter;
                if (cur > 0) {
                    const int expect = steps[cur].undoCursor;
                    --cur;
                    ++undos;
                    // The buffer counts as modified unless undo has reached the saved step.
                    modified = saved != cur;
                    if (at != expect)
                        fail(step, what, QStringLiteral("cursor %1, expected %2").arg(at).arg(expect));
                } else if (at != 0) {
                    fail(step, what, QStringLiteral("cursor %1 with nothing to undo").arg(at));
                }
                text = steps[cur].text;
                last = std::min<qint64>(at, text.size());
                // First visit to the state inside a replacement: its bits are taken from the
                // buffer and checked on later visits.
                if (!steps[cur].modifiedKnown) {
                    steps[cur].modified = modifiedBits(b);
                    steps[cur].modifiedKnown = true;
                }
                if (modifiedBits(b) != steps[cur].modified)
                    fail(step, what, QStringLiteral("Modified bits %1, expected %2 in \"%3\"")
                                         .arg(showBits(modifiedBits(b)), showBits(steps[cur].modified), show(bufferText(b))));
            } else if (blockLevel == 0 && op < 96) {
                what = QStringLiteral("redo");
                if (rng.bounded(3) != 0)
                    forced = rng.bounded(2) ? 80 : 90;
                const int at = b.redo();
                ++counter;
                if (cur + 1 < steps.size()) {
                    ++cur;
                    ++redos;
                    modified = saved != cur;
                    if (at != steps[cur].redoCursor)
                        fail(step, what, QStringLiteral("cursor %1, expected %2").arg(at).arg(steps[cur].redoCursor));
                } else if (at != 0) {
                    fail(step, what, QStringLiteral("cursor %1 with nothing to redo").arg(at));
                }
                text = steps[cur].text;
                last = std::min<qint64>(at, text.size());
                if (!steps[cur].modifiedKnown) {
                    steps[cur].modified = modifiedBits(b);
                    steps[cur].modifiedKnown = true;
                }
                if (modifiedBits(b) != steps[cur].modified)
                    fail(step, what, QStringLiteral("Modified bits %1, expected %2 in \"%3\"")
                                         .arg(showBits(modifiedBits(b)), showBits(steps[cur].modified), show(bufferText(b))));
            } else if (blockLevel == 0 && op < 99) {
                what = QStringLiteral("save");
                // After a save the current step takes no more typing, and each line's Modified and
                // Saved bits must agree.
                b.onSaved();
                saved = cur;
                modified = false;
                if (cur != 0 && steps[cur].lastIsInsert)
                    steps[cur].closed = true;
                for (int i = 0; i <= b.lineCount(); ++i) {
                    const uint32_t f = b.lineFlags(i);
                    if (bool(f & Modified) != bool(f & Saved))
                        fail(step, what, QStringLiteral("line %1 Modified without Saved after a save").arg(i));
                }
            } else if (blockLevel == 0) {
                what = QStringLiteral("clear and load");
                const int before = cleared;
                // clear must emit onCleared exactly once.
                b.clear();
                if (cleared != before + 1)
                    fail(step, what, QStringLiteral("onCleared not emitted"));
                text = randomPiece(rng, 300);
                QVERIFY(b.basicInsertText(0, text));
                // The load uses the unrecorded primitive, so the history restarts at one step. The
                // checks below then require that nothing is left to undo.
                steps = {Step{}};
                steps[0].text = text;
                steps[0].modified = modifiedBits(b);
                cur = 0;
                saved = 0;
                modified = false;
                blockStarted = false;
                last = 0;
            }
            if (trace)
                qInfo("%d: %s -> cur %d of %d, level %d; records %d of %d; \"%s\"", step, qPrintable(what), cur,
                      int(steps.size()), blockLevel, b.undoMgr()->current(), b.undoMgr()->recordCount(),
                      qPrintable(show(bufferText(b))));
            if (edit) {
                // A replacement with both parts still adds one to the counter, because edit is a
                // single flag per step.
                ++counter;
                modified = true;
                steps[cur].text = text;
                steps[cur].modified = modifiedBits(b);
                steps[cur].modifiedKnown = true;
                // Lines before the edit keep their flags.
                const QList<uint32_t> now = flagWords(b);
                // Lines above the first edited line keep their whole flag words, within the bounds
                // of both lists.
                for (int i = 0; i < std::min<int>(std::min(checkFrom, int(now.size())), int(flagsBefore.size())); ++i) {
                    if (now[i] != flagsBefore[i])
                        fail(step, what, QStringLiteral("flags of line %1 changed").arg(i));
                }
                // Each line from checkFrom to checkTo must carry Modified without Saved.
                // Replacements leave checkFrom at -1 and skip this.
                for (int i = checkFrom; i >= 0 && i <= checkTo; ++i) {
                    if ((now[i] & (Modified | Saved)) != Modified)
                        fail(step, what, QStringLiteral("line %1 not marked Modified alone").arg(i));
                }
            } else if (what.startsWith(QLatin1String("delete")) || what.startsWith(QLatin1String("replace"))) {
                // A delete or replace that recorded nothing must leave the counter and every flag
                // as they were.
                if (b.m_editCounter != counterBefore || flagWords(b) != flagsBefore)
                    fail(step, what, QStringLiteral("an empty edit changed the counter or the flags"));
            }
            const QString diff = compare(b, text);
            if (!diff.isEmpty())
                fail(step, what, diff);
            if (b.isModified() != modified)
                fail(step, what, QStringLiteral("modified %1, expected %2").arg(b.isModified()).arg(modified));
            if (b.m_editCounter != counter)
                fail(step, what, QStringLiteral("edit counter %1, expected %2").arg(b.m_editCounter).arg(counter));
            // A line may carry Saved only together with Modified.
            for (int i = 0; i <= b.lineCount(); ++i) {
                const uint32_t f = b.lineFlags(i);
                if ((f & Saved) && !(f & Modified))
                    fail(step, what, QStringLiteral("line %1 Saved but not Modified").arg(i));
            }
            // The buffer's canUndo and canRedo must match the model: a step before cur, and one
            // after it.
            if (b.canUndo() != (cur != 0) || b.canRedo() != (cur + 1 < steps.size()))
                fail(step, what, QStringLiteral("canUndo/canRedo differ from the history"));
            if (text.size() > 3000 && blockLevel == 0) {
                // Start again from a loaded text so that the history stays short.
                b.clear();
                // The first 500 units become the loaded text of a fresh history.
                text = text.left(500);
                QVERIFY(b.basicInsertText(0, text));
                steps = {Step{}};
                steps[0].text = text;
                steps[0].modified = modifiedBits(b);
                cur = 0;
                saved = 0;
                modified = false;
                blockStarted = false;
                last = 0;
            }
        }
        if (trace)
            qInfo("seed %u: %d undos, %d redos, %d merges, %d blocks", seed, undos, redos, merges, blocks);
        // Minimum counts that show undo, redo, merging and blocks were all exercised.
        QVERIFY2(undos > 100 && redos > 50 && merges > 100 && blocks > 20,
                 qPrintable(QStringLiteral("seed %1: %2 undos, %3 redos, %4 merges, %5 blocks")
                                .arg(seed).arg(undos).arg(redos).arg(merges).arg(blocks)));
    }
#undef fail
}

QTEST_GUILESS_MAIN(TestBufferModel)
#include "test_BufferModel.moc"
