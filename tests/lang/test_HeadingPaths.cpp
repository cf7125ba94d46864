#include <QtTest>

#include "Buffer.h"
#include "HeadingPaths.h"

// A grep heading keeps its file through the edits of the text around it, and loses it when its own line changes.
class TestHeadingPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsEdits_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("line"); // where the heading names its file afterwards, -1 for nowhere
        // The text: "top\n" (0-3), "\"h\":\n" (4-8), "   1:x\n" (9-15), "end\n".
        QTest::newRow("lines added above") << 0 << 0 << QStringLiteral("a\nb\n") << 3;
        QTest::newRow("line broken above") << 1 << 0 << QStringLiteral("\n") << 2;
        QTest::newRow("lines added below") << 9 << 0 << QStringLiteral("a\nb\n") << 1;
        QTest::newRow("line typed at its start") << 4 << 0 << QStringLiteral("new\n") << 2;
        QTest::newRow("line typed at its end") << 8 << 0 << QStringLiteral("\nnew") << 1;
        QTest::newRow("heading broken") << 6 << 0 << QStringLiteral("\n") << -1;
        QTest::newRow("heading typed in") << 5 << 0 << QStringLiteral("x") << -1;
        QTest::newRow("line above removed") << 0 << 4 << QString() << 0;
        QTest::newRow("line above joined") << 3 << 1 << QString() << -1;
        QTest::newRow("heading removed") << 4 << 5 << QString() << -1;
        QTest::newRow("heading and line above removed") << 2 << 7 << QString() << -1;
        QTest::newRow("line below joined") << 8 << 1 << QString() << -1;
        QTest::newRow("line below removed") << 9 << 7 << QString() << 1;
        QTest::newRow("everything above replaced") << 0 << 4 << QStringLiteral("1\n2\n3\n") << 3;
    }
    void followsEdits()
    {
        QFETCH(int, pos);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, line);
        Buffer buffer;
        QVERIFY(buffer.insertText(0, QStringLiteral("top\n\"h\":\n   1:x\nend\n")));
        HeadingPaths paths(&buffer);
        paths.add(1, QStringLiteral("\"h\":"), QByteArray("/d/h\xff"));
        if (removed > 0)
            QVERIFY(buffer.deleteText(pos, removed));
        if (!inserted.isEmpty())
            QVERIFY(buffer.insertText(pos, inserted));
        for (int l = 0; l < buffer.lineCount(); ++l) {
            const QByteArray *path = paths.find(l);
            QCOMPARE(path != nullptr, l == line);
            if (path)
                QCOMPARE(*path, QByteArray("/d/h\xff"));
        }
    }

    // A file's lines taken away bring the next heading up with its own file.
    void nextHeadingMovesUp()
    {
        Buffer buffer;
        QVERIFY(buffer.insertText(0, QStringLiteral("\"a\":\n1:x\n\"b\":\n2:y\n")));
        HeadingPaths paths(&buffer);
        paths.add(0, QStringLiteral("\"a\":"), "A");
        paths.add(2, QStringLiteral("\"b\":"), "B");
        // The first file's lines go: the second heading comes to the top.
        QVERIFY(buffer.deleteText(0, 9));
        QCOMPARE(paths.count(), 1);
        QVERIFY(paths.find(0));
        QCOMPARE(*paths.find(0), QByteArray("B"));
    }
};

QTEST_MAIN(TestHeadingPaths)
#include "test_HeadingPaths.moc"
