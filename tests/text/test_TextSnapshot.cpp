// A snapshot reads a Buffer's text as it was when it was made, while the Buffer goes on changing, and copies aside
// only what an edit takes away before it was read. Set TLN_SEED to replay one seed.
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "SpliceList.h"
#include "TestSeeds.h"
#include "TextSnapshot.h"

namespace {

QString readSome(TextSnapshot &s, int64_t n)
{
    QString out(qsizetype(n), QChar(u'\0'));
    const int64_t got = s.read(reinterpret_cast<char16_t *>(out.data()), n);
    out.resize(qsizetype(got));
    return out;
}

QString readAll(TextSnapshot &s)
{
    return readSome(s, s.size() - s.position() + 1);
}

QString randomText(QRandomGenerator &rng, int n)
{
    static const char16_t units[] = u"abc xyz\n\r\t{}();";
    QString text;
    for (int i = 0; i < n; ++i)
        text += QChar(units[rng.bounded(int(std::size(units) - 1))]);
    return text;
}

} // namespace

class TestTextSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void readsTheTextOfItsMomentWhileEditsGoOn();
    void copiesAsideOnlyWhatEditsRemoveUnread();
    void spliceAndClear();
    void lostWithItsBuffer();
    void givesUpRatherThanKeepTooMuch();
};

void TestTextSnapshot::readsTheTextOfItsMomentWhileEditsGoOn()
{
    for (const quint32 seed : testSeeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
        QRandomGenerator rng(seed);
        Buffer b;
        const QString original = randomText(rng, 200 + rng.bounded(400));
        b.basicInsertText(0, original);
        TextSnapshot s(b);
        QCOMPARE(s.size(), int64_t(original.size()));
        QString read;
        for (int step = 0; step < 300 && s.position() < s.size(); ++step) {
            const int what = rng.bounded(10);
            const int pos = rng.bounded(int(b.size()) + 1);
            if (what < 3) {
                read += readSome(s, rng.bounded(1, 40));
            } else if (what < 5) {
                b.insertText(pos, randomText(rng, rng.bounded(1, 12)));
            } else if (what < 7) {
                b.deleteText(pos, rng.bounded(1, 30));
            } else if (what < 8) {
                b.replaceText(pos, rng.bounded(0, 20), randomText(rng, rng.bounded(0, 20)));
            } else if (what < 9) {
                b.undo();
            } else {
                b.redo();
            }
            QCOMPARE(s.position(), int64_t(read.size()));
        }
        read += readAll(s);
        QVERIFY2(!s.isLost(), qPrintable(QString::number(seed)));
        QCOMPARE(read, original);
        QCOMPARE(s.read(nullptr, 10), int64_t(0));
    }
}

void TestTextSnapshot::copiesAsideOnlyWhatEditsRemoveUnread()
{
    Buffer b;
    const QString text = QStringLiteral("0123456789").repeated(100);
    b.basicInsertText(0, text);
    TextSnapshot s(b);
    QCOMPARE(readSome(s, 300), text.first(300));
    // Typing anywhere, and taking away what was read already, copies nothing.
    b.insertText(500, QStringLiteral("typed"));
    b.insertText(10, QStringLiteral("typed"));
    b.deleteText(0, 200);
    QCOMPARE(s.keptUnits(), int64_t(0));
    // Taking away unread text copies just that: 30 units around the 5 typed at 500 (now at 305) are 25 of the
    // text and the 5 typed, which are no part of it.
    QCOMPARE(b.charAt(305), u't');
    b.deleteText(285, 30);
    QCOMPARE(s.keptUnits(), int64_t(25));
    QCOMPARE(readAll(s), text.mid(300));
    QVERIFY(!s.isLost());
}

void TestTextSnapshot::spliceAndClear()
{
    Buffer b;
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    b.basicInsertText(0, text);
    TextSnapshot s(b);
    QCOMPARE(readSome(s, 20), text.first(20));
    // One pass over many lines keeps aside the span it covers once, not a piece per edit.
    SpliceList list;
    std::u16string units;
    int64_t first = -1;
    int64_t last = 0;
    for (int line = 10; line < 40; ++line) {
        const int64_t pos = b.lineStartPosition(line);
        QVERIFY(list.append(pos, 4, 2));
        units += u"LN";
        if (first < 0)
            first = pos;
        last = pos + 4;
    }
    QVERIFY(b.spliceText(list, units));
    QCOMPARE(s.keptUnits(), last - first);
    QCOMPARE(readSome(s, 100), text.mid(20, 100));
    b.clear();
    QCOMPARE(readAll(s), text.mid(120));
    QVERIFY(!s.isLost());
}

void TestTextSnapshot::lostWithItsBuffer()
{
    auto b = std::make_unique<Buffer>();
    b->basicInsertText(0, QStringLiteral("some text"));
    TextSnapshot s(*b);
    QCOMPARE(readSome(s, 4), QStringLiteral("some"));
    b.reset();
    QVERIFY(s.isLost());
    QCOMPARE(readAll(s), QString());
}

void TestTextSnapshot::givesUpRatherThanKeepTooMuch()
{
    Buffer b;
    b.basicInsertText(0, QStringLiteral("x").repeated(100000));
    {
        TextSnapshot s(b);
        s.setKeepLimit(1000);
        b.deleteText(50000, 999);
        QVERIFY(!s.isLost());
        b.deleteText(0, 2);
        QVERIFY(s.isLost());
        QCOMPARE(s.read(nullptr, 10), int64_t(0));
    }
    // Edits scattered all over the unread text, each splitting it once more.
    TextSnapshot s(b);
    for (int i = 0; i < 10000 && !s.isLost(); ++i)
        b.deleteText(int(b.size()) - 1 - 9 * i, 1);
    QVERIFY(s.isLost());
}

QTEST_MAIN(TestTextSnapshot)
#include "test_TextSnapshot.moc"
