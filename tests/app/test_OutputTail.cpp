// What an output pane keeps of a stream, against the whole stream kept in a plain string.
#include <QRandomGenerator>
#include <QtTest>

#include "OutputTail.h"
#include "TestSeeds.h"

namespace {
// A pane as a plain string.
OutputTail::Text textOf(const QString &pane)
{
    OutputTail::Text t;
    t.size = pane.size();
    t.lines = int(pane.count(QLatin1Char('\n'))) + 1;
    t.lineStart = [pane](int line) {
        qsizetype pos = 0;
        for (int i = 0; i < line; ++i)
            pos = pane.indexOf(QLatin1Char('\n'), pos) + 1;
        return pos;
    };
    t.lineOf = [pane](qsizetype pos) { return int(pane.left(pos).count(QLatin1Char('\n'))); };
    t.firstLine = [pane] { return pane.section(QLatin1Char('\n'), 0, 0); };
    return t;
}

void apply(QString &pane, const OutputTail::Trim &trim)
{
    pane.remove(trim.from, trim.to - trim.from);
    pane.replace(0, trim.noticeLength, trim.notice + QLatin1Char('\n'));
}
} // namespace

class TestOutputTail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modelAgainstTheWholeStream()
    {
        for (const quint32 seed : testSeeds({1, 7, 34, 2024})) {
            QRandomGenerator rng(seed);
            const qsizetype maxUnits = 40 + rng.bounded(40);
            const int maxLines = 3 + int(rng.bounded(6));
            OutputTail tail(maxUnits, maxLines);
            QString stream;
            QString pane;
            for (int step = 0; step < 2000; ++step) {
                // Pieces that end inside lines, short lines, empty lines and lines longer than the limit.
                QString piece;
                const int n = int(rng.bounded(rng.bounded(8) == 0 ? 200 : 20));
                for (int i = 0; i < n; ++i)
                    piece += rng.bounded(5) == 0 ? QLatin1Char('\n') : QChar(u'a' + rng.bounded(26));
                stream += piece;
                pane += piece;
                const std::optional<OutputTail::Trim> trim = tail.trim(textOf(pane));
                const QString ctx = QStringLiteral("seed %1 step %2").arg(seed).arg(step);
                if (trim) {
                    apply(pane, *trim);
                    const QString kept = pane.mid(pane.indexOf(QLatin1Char('\n')) + 1);
                    // Brought down to the limits.
                    QVERIFY2(kept.size() <= maxUnits, qPrintable(ctx));
                    QVERIFY2(kept.count(QLatin1Char('\n')) + 1 <= maxLines, qPrintable(ctx));
                }
                const qint64 dropped = tail.droppedUnits();
                if (dropped == 0) {
                    QCOMPARE(pane, stream);
                    continue;
                }
                // The notice, then the stream from where the cut was.
                QCOMPARE(pane, OutputTail::noticeText(tail.droppedLines(), dropped) + QLatin1Char('\n') + stream.mid(dropped));
                QCOMPARE(tail.droppedLines(), stream.left(dropped).count(QLatin1Char('\n')));
                // Never more than an eighth over the limits.
                const QString kept = stream.mid(dropped);
                QVERIFY2(kept.size() <= maxUnits + maxUnits / 8, qPrintable(ctx));
                QVERIFY2(kept.count(QLatin1Char('\n')) + 1 <= maxLines + maxLines / 8, qPrintable(ctx));
                // Cut at a line start, unless inside a line longer than the whole limit.
                if (stream.at(dropped - 1) != QLatin1Char('\n')) {
                    const qsizetype start = stream.lastIndexOf(QLatin1Char('\n'), dropped - 1) + 1;
                    const qsizetype end = stream.indexOf(QLatin1Char('\n'), dropped);
                    QVERIFY2((end < 0 ? stream.size() : end) - start > maxUnits, qPrintable(ctx));
                }
            }
        }
    }

    // Whatever wrote over the pane's first line, or cleared it, starts a new count.
    void aClearedPaneCountsAnew()
    {
        OutputTail tail(12, 100);
        QString pane = QStringLiteral("0123456789\nabcdef\n");
        const auto trim = tail.trim(textOf(pane));
        QVERIFY(trim);
        apply(pane, *trim);
        QCOMPARE(pane, QStringLiteral("* 1 line, 11 characters of earlier output dropped.\nabcdef\n"));
        QVERIFY(!tail.trim(textOf(pane)));
        pane = QStringLiteral("new\n0123456789\n");
        const auto again = tail.trim(textOf(pane));
        QVERIFY(again);
        QCOMPARE(again->noticeLength, 0);
        apply(pane, *again);
        QCOMPARE(pane, QStringLiteral("* 1 line, 4 characters of earlier output dropped.\n0123456789\n"));
    }
};

QTEST_GUILESS_MAIN(TestOutputTail)
#include "test_OutputTail.moc"
