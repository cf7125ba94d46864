// The packed edit list against a plain list of edits: both readers give back what was appended, inverting twice
// gives the same bytes' meaning back, and the inverse list takes an edited text back to the one before.
// Set TLN_SEED to replay one seed.
#include <QRandomGenerator>
#include <QtTest>
#include <climits>
#include <vector>

#include "SpliceList.h"
#include "TestSeeds.h"

// Found by the comparisons of std::vector, which look beside SpliceEdit.
bool operator==(const SpliceEdit &a, const SpliceEdit &b)
{
    return a.pos == b.pos && a.removed == b.removed && a.added == b.added;
}

namespace {

QString show(const std::vector<SpliceEdit> &l)
{
    QStringList parts;
    for (const SpliceEdit &e : l)
        parts << QStringLiteral("%1-%2+%3").arg(e.pos).arg(e.removed).arg(e.added);
    return parts.join(u' ');
}

std::vector<SpliceEdit> forward(const SpliceList &list)
{
    std::vector<SpliceEdit> out;
    SpliceList::Reader r(list);
    SpliceEdit e;
    while (r.next(e))
        out.push_back(e);
    return out;
}

std::vector<SpliceEdit> backward(const SpliceList &list)
{
    std::vector<SpliceEdit> out;
    SpliceList::BackReader r(list);
    SpliceEdit e;
    while (r.next(e))
        out.insert(out.begin(), e);
    return out;
}

// Values at the edges of the 7-bit groups, and the largest a position can take.
int64_t pick(QRandomGenerator &rng, int64_t room)
{
    static const int64_t edges[] = {0, 1, 127, 128, 129, 16383, 16384, 2097151, 2097152, INT_MAX};
    int64_t v;
    if (rng.bounded(3) == 0)
        v = edges[rng.bounded(int(std::size(edges)))];
    else
        v = rng.bounded(rng.bounded(2) ? 5 : 300);
    return std::min(v, room);
}

// A random list that keeps old and new positions within int32: kept, removed and added of every edit.
std::vector<SpliceEdit> randomEdits(QRandomGenerator &rng, int count)
{
    std::vector<SpliceEdit> out;
    int64_t oldEnd = 0;
    int64_t newEnd = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t kept = pick(rng, INT_MAX - std::max(oldEnd, newEnd));
        const int64_t removed = pick(rng, INT_MAX - oldEnd - kept);
        const int64_t added = pick(rng, INT_MAX - newEnd - kept);
        out.push_back(SpliceEdit{int32_t(oldEnd + kept), int32_t(removed), int32_t(added)});
        oldEnd += kept + removed;
        newEnd += kept + added;
    }
    return out;
}

// The text with the edits made; added[i] is what edit i puts in.
QString apply(const QString &text, const std::vector<SpliceEdit> &edits, const QStringList &added)
{
    QString out = text;
    for (size_t i = edits.size(); i-- > 0;)
        out.replace(edits[i].pos, edits[i].removed, added[int(i)]);
    return out;
}

} // namespace

class TestSpliceList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readersGiveBackTheEdits();
    void appendRefusesEditsOutOfOrder();
    void invertTwiceIsIdentity();
    void inverseTakesTheTextBack();
};

void TestSpliceList::readersGiveBackTheEdits()
{
    for (const quint32 seed : testSeeds({1, 2, 3, 4, 5, 6, 7, 8})) {
        QRandomGenerator rng(seed);
        for (int round = 0; round < 300; ++round) {
            const std::vector<SpliceEdit> want = randomEdits(rng, rng.bounded(round % 10 == 0 ? 200 : 8));
            SpliceList list;
            if (rng.bounded(2))
                QVERIFY(list.reserve(rng.bounded(50)));
            int64_t removed = 0;
            int64_t added = 0;
            for (const SpliceEdit &e : want) {
                QVERIFY(list.append(e.pos, e.removed, e.added));
                removed += e.removed;
                added += e.added;
            }
            const QString ctx = QStringLiteral("seed %1 round %2: %3").arg(seed).arg(round).arg(show(want));
            QVERIFY2(forward(list) == want, qPrintable(ctx + QStringLiteral(" read ") + show(forward(list))));
            QVERIFY2(backward(list) == want, qPrintable(ctx + QStringLiteral(" read back ") + show(backward(list))));
            QCOMPARE(list.count(), int64_t(want.size()));
            QCOMPARE(list.isEmpty(), want.empty());
            QCOMPARE(list.removedUnits(), removed);
            QCOMPARE(list.addedUnits(), added);
            QCOMPARE(list.growth(), added - removed);
            if (!want.empty()) {
                QCOMPARE(list.first(), int64_t(want.front().pos));
                QCOMPARE(list.end(), int64_t(want.back().pos) + want.back().removed);
            }
            // A moved list reads the same; a cleared one is empty and takes edits anew.
            SpliceList moved = std::move(list);
            QVERIFY(forward(moved) == want);
            moved.clear();
            QVERIFY(moved.isEmpty());
            QVERIFY(forward(moved).empty() && backward(moved).empty());
            QVERIFY(moved.append(5, 1, 2));
            QVERIFY((forward(moved) == std::vector<SpliceEdit>{{5, 1, 2}}));
        }
    }
}

void TestSpliceList::appendRefusesEditsOutOfOrder()
{
    SpliceList list;
    QVERIFY(list.append(10, 3, 1));
    // Before the end of the last edit, or with a negative count: nothing is added.
    QVERIFY(!list.append(12, 0, 1));
    QVERIFY(!list.append(13, -1, 0));
    QVERIFY(!list.append(13, 0, -1));
    QVERIFY(list.append(13, 0, 4)); // meets the last one
    QVERIFY(list.append(13, 0, 2)); // two insertions at one place
    QVERIFY((forward(list) == std::vector<SpliceEdit>{{10, 3, 1}, {13, 0, 4}, {13, 0, 2}}));
    QVERIFY(backward(list) == forward(list));
    QCOMPARE(list.end(), int64_t(13));
    QCOMPARE(list.addedUnits(), int64_t(7));
}

void TestSpliceList::invertTwiceIsIdentity()
{
    for (const quint32 seed : testSeeds({21, 22, 23, 24})) {
        QRandomGenerator rng(seed);
        for (int round = 0; round < 300; ++round) {
            const std::vector<SpliceEdit> want = randomEdits(rng, rng.bounded(20));
            SpliceList list;
            for (const SpliceEdit &e : want)
                QVERIFY(list.append(e.pos, e.removed, e.added));
            list.invert();
            // The inverse at the positions of the edited text: each edit's place moves by what those before it
            // grew, and removed and added trade places.
            std::vector<SpliceEdit> inverse;
            int64_t growth = 0;
            for (const SpliceEdit &e : want) {
                inverse.push_back(SpliceEdit{int32_t(e.pos + growth), e.added, e.removed});
                growth += int64_t(e.added) - e.removed;
            }
            const QString ctx = QStringLiteral("seed %1 round %2: %3").arg(seed).arg(round).arg(show(want));
            QVERIFY2(forward(list) == inverse, qPrintable(ctx + QStringLiteral(" inverted ") + show(forward(list))));
            QVERIFY2(backward(list) == inverse, qPrintable(ctx + QStringLiteral(" inverted, read back ") + show(backward(list))));
            if (!want.empty()) {
                QCOMPARE(list.first(), int64_t(inverse.front().pos));
                QCOMPARE(list.end(), int64_t(inverse.back().pos) + inverse.back().removed);
            }
            list.invert();
            QVERIFY2(forward(list) == want, qPrintable(ctx + QStringLiteral(" twice ") + show(forward(list))));
            QVERIFY2(backward(list) == want, qPrintable(ctx));
            if (!want.empty())
                QCOMPARE(list.end(), int64_t(want.back().pos) + want.back().removed);
        }
    }
}

void TestSpliceList::inverseTakesTheTextBack()
{
    for (const quint32 seed : testSeeds({31, 32, 33})) {
        QRandomGenerator rng(seed);
        for (int round = 0; round < 300; ++round) {
            QString text;
            const int len = rng.bounded(400);
            for (int i = 0; i < len; ++i)
                text += QChar(char16_t(u'a' + rng.bounded(26)));
            // Random edits of the text, some wide enough for two-byte groups.
            std::vector<SpliceEdit> edits;
            QStringList added;
            int64_t at = 0;
            while (at <= len && edits.size() < 30) {
                const int64_t kept = rng.bounded(rng.bounded(4) == 0 ? 200 : 10);
                if (at + kept > len)
                    break;
                const int64_t removed = std::min<int64_t>(rng.bounded(rng.bounded(8) == 0 ? 150 : 4), len - at - kept);
                const int n = rng.bounded(rng.bounded(8) == 0 ? 140 : 4);
                QString piece;
                for (int i = 0; i < n; ++i)
                    piece += QChar(char16_t(u'A' + rng.bounded(26)));
                edits.push_back(SpliceEdit{int32_t(at + kept), int32_t(removed), int32_t(n)});
                added << piece;
                at += kept + removed;
            }
            SpliceList list;
            for (const SpliceEdit &e : edits)
                QVERIFY(list.append(e.pos, e.removed, e.added));
            const QString edited = apply(text, edits, added);
            QCOMPARE(edited.size(), text.size() + list.growth());
            // What the inverse puts back is what the edits took out, in order.
            QStringList removedTexts;
            for (const SpliceEdit &e : edits)
                removedTexts << text.mid(e.pos, e.removed);
            list.invert();
            const std::vector<SpliceEdit> inverse = forward(list);
            QCOMPARE(inverse.size(), edits.size());
            for (size_t i = 0; i < inverse.size(); ++i)
                QCOMPARE(edited.mid(inverse[i].pos, inverse[i].removed), added[int(i)]);
            QVERIFY2(apply(edited, inverse, removedTexts) == text,
                     qPrintable(QStringLiteral("seed %1 round %2: %3").arg(seed).arg(round).arg(show(edits))));
        }
    }
}

QTEST_MAIN(TestSpliceList)
#include "test_SpliceList.moc"
