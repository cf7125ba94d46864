// The mark of the global command stays with a line's text while whole lines are put in before it or taken away
// above it, as the command's edits do (copies, moves, deletions), undo and redo included.
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"

namespace {

struct ModelLine
{
    QString text; // with its break
    bool marked = false;
};

QString joined(const std::vector<ModelLine> &lines)
{
    QString s;
    for (const ModelLine &l : lines)
        s += l.text;
    return s;
}

QString markedTexts(const Buffer &b)
{
    QStringList out;
    for (int i = 0; i < b.lineCount(); ++i) {
        if (b.lineFlags(i) & Marked)
            out << getLineText(b, i).trimmed();
    }
    return out.join(QLatin1Char(','));
}

QString markedTexts(const std::vector<ModelLine> &lines)
{
    QStringList out;
    for (const ModelLine &l : lines) {
        if (l.marked)
            out << l.text.trimmed();
    }
    return out.join(QLatin1Char(','));
}

void load(Buffer &b, const QString &text, const QList<int> &marked)
{
    b.basicInsertText(0, text);
    for (int line : marked)
        b.setLineFlag(line, Marked);
}

} // namespace

class TestMarkedLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyBeforeAMarkedLine();
    void deletionPullsTheNextMarkUp();
    void editsInsideALineKeepItsMark();
    void randomWholeLineEdits();
};

void TestMarkedLines::copyBeforeAMarkedLine()
{
    Buffer b;
    load(b, QStringLiteral("a\nb\nc\n"), {1});
    // A copy of line a put in at the start of line b: b is pushed down with its mark.
    b.insertText(int(b.lineStartPosition(1)), QStringLiteral("a\n"));
    QCOMPARE(markedTexts(b), QStringLiteral("b"));
    QVERIFY(b.lineFlags(2) & Marked);
    QVERIFY(!(b.lineFlags(1) & Marked));
    // Several lines at once, and a piece that does not end in a break.
    b.insertText(int(b.lineStartPosition(2)), QStringLiteral("x\ny\nz"));
    QCOMPARE(getLineText(b, 4), QStringLiteral("zb\n"));
    QCOMPARE(markedTexts(b), QStringLiteral("zb"));
    b.undo();
    QCOMPARE(markedTexts(b), QStringLiteral("b"));
}

void TestMarkedLines::deletionPullsTheNextMarkUp()
{
    Buffer b;
    load(b, QStringLiteral("a\nb\nc\nd\n"), {1, 3});
    // Line a goes: b moves up into its entry with its mark.
    b.deleteText(0, 2);
    QCOMPARE(markedTexts(b), QStringLiteral("b,d"));
    // Two lines from a line start, the marked b among them: d keeps its mark, b's is gone with it.
    b.deleteText(0, 4);
    QCOMPARE(getLineText(b, 0), QStringLiteral("d\n"));
    QCOMPARE(markedTexts(b), QStringLiteral("d"));
}

void TestMarkedLines::editsInsideALineKeepItsMark()
{
    Buffer b;
    load(b, QStringLiteral("abc\ndef\n"), {0});
    b.insertText(1, QStringLiteral("X"));
    b.deleteText(2, 1);
    QCOMPARE(markedTexts(b), QStringLiteral("aXc"));
    // A break typed in the middle splits the line; the first part keeps the mark.
    b.insertText(1, QStringLiteral("\n"));
    QCOMPARE(markedTexts(b), QStringLiteral("a"));
}

void TestMarkedLines::randomWholeLineEdits()
{
    QRandomGenerator rng(2121);
    for (int round = 0; round < 40; ++round) {
        std::vector<ModelLine> model;
        const int n = 1 + int(rng.bounded(12));
        for (int i = 0; i < n; ++i)
            model.push_back({QStringLiteral("L%1-%2\n").arg(round).arg(i), rng.bounded(2) == 1});
        Buffer b;
        b.basicInsertText(0, joined(model));
        for (int i = 0; i < n; ++i) {
            if (model[size_t(i)].marked)
                b.setLineFlag(i, Marked);
        }
        int serial = 0;
        for (int step = 0; step < 30; ++step) {
            const int lines = int(model.size());
            if (lines > 0 && rng.bounded(2) == 0) {
                const int first = int(rng.bounded(lines));
                const int count = 1 + int(rng.bounded(std::min(3, lines - first)));
                const int pos = int(b.lineStartPosition(first));
                b.deleteText(pos, int(b.lineStartPosition(first + count)) - pos);
                model.erase(model.begin() + first, model.begin() + first + count);
            } else {
                const int at = int(rng.bounded(lines + 1));
                const int count = 1 + int(rng.bounded(3));
                QString text;
                std::vector<ModelLine> added;
                for (int k = 0; k < count; ++k) {
                    added.push_back({QStringLiteral("N%1-%2\n").arg(step).arg(serial++), false});
                    text += added.back().text;
                }
                b.insertText(int(b.lineStartPosition(at)), text);
                model.insert(model.begin() + at, added.begin(), added.end());
            }
            QCOMPARE(getText(b, 0, b.size()), joined(model));
            QCOMPARE(markedTexts(b), markedTexts(model));
        }
    }
}

QTEST_GUILESS_MAIN(TestMarkedLines)
#include "test_MarkedLines.moc"
