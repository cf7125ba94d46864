// A save in an encoding that cannot hold every character: after the user lets it write the codec's substitutes,
// the text holds what the file holds and is saved; Undo brings the characters back as an unsaved change.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <unistd.h>

#include "Buffer.h"
#include "Document.h"
#include "DocumentView.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"

namespace {
const QString Mixed = QStringLiteral("café naïve \U0001F600 日本 ① ～ — ¥\nsecond line é\n");

QString decodeFile(const QString &path, const char *codec)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = TestFiles::read(path);
    return QTextCodec::codecForName(codec)->toUnicode(bytes.constData(), int(bytes.size()), &state);
}
} // namespace

class TestDocumentLossySave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void textBecomesWhatWasWritten_data();
    void textBecomesWhatWasWritten();
    void declinedSaveChangesNothing();
    void declinedSaveAsKeepsTheName();
    void everyViewIsRepainted();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestDocumentLossySave::textBecomesWhatWasWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("inPlace");
    const QString sjis = QStringLiteral("caf? na?ve ? 日本 ① ～ ? ?\nsecond line ?\n");
    QTest::newRow("Shift_JIS") << Mixed << QByteArray("Shift_JIS") << 6 << sjis << false;
    // A file with a second name is rewritten in place.
    QTest::newRow("Shift_JIS in place") << Mixed << QByteArray("Shift_JIS") << 6 << sjis << true;
    QTest::newRow("EUC-JP") << Mixed << QByteArray("EUC-JP") << 3
                            << QStringLiteral("café naïve ? 日本 ① ～ ? ?\nsecond line é\n") << false;
    // Far into a text longer than one stretch of the search, and a lone surrogate.
    const QString filler = QStringLiteral("plain line\n").repeated(2000);
    QTest::newRow("far in") << filler + QStringLiteral("x\u00E9y\n") << QByteArray("Shift_JIS") << 1
                            << filler + QStringLiteral("x?y\n") << false;
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b\n")
                                    << QByteArray("UTF-8") << 1 << QString() << false;
    QTest::newRow("lone surrogate last") << QStringLiteral("a") + QChar(0xD800) << QByteArray("UTF-8") << 1 << QString()
                                         << false;
    QTest::newRow("lone surrogate last, Shift_JIS") << QStringLiteral("\u00E9") + QChar(0xD800) << QByteArray("Shift_JIS")
                                                    << 2 << QStringLiteral("??") << false;
}

void TestDocumentLossySave::textBecomesWhatWasWritten()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, codec);
    QFETCH(int, lost);
    QFETCH(QString, written);
    QFETCH(bool, inPlace);
    ScriptedPrompter prompter;
    const QString file = path(QStringLiteral("mixed-%1.txt").arg(QTest::currentDataTag()));
    QVERIFY(TestFiles::write(file, QByteArray("old\n")));
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()) == 0);
    Document doc;
    QVERIFY(doc.load(file));
    QVERIFY(doc.setCodec(codec));
    doc.deleteText(0, int(doc.size()));
    QVERIFY(doc.insertText(0, text));

    prompter.answer(Prompter::Yes);
    QVERIFY(doc.save());
    const QStringList asked = prompter.takeTexts();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith(QStringLiteral("%1 character(s) of ").arg(lost)), qPrintable(asked[0]));
    // The text is what the file holds, and saved.
    const QString onDisk = decodeFile(file, codec.constData());
    if (!written.isEmpty())
        QCOMPARE(onDisk, written);
    QCOMPARE(doc.text(0, doc.size()), onDisk);
    QVERIFY(!doc.isModified());

    // One Undo brings back every character, as a change not saved; Redo is the saved text again.
    QVERIFY(doc.canUndo());
    doc.undo();
    QCOMPARE(doc.text(0, doc.size()), text);
    QVERIFY(doc.isModified());
    doc.redo();
    QCOMPARE(doc.text(0, doc.size()), onDisk);
    QVERIFY(!doc.isModified());
    // Nothing more to ask about: the text fits the encoding now.
    QVERIFY(doc.save());
    QVERIFY(prompter.takeTexts().isEmpty());
    QCOMPARE(decodeFile(file, codec.constData()), onDisk);
}

void TestDocumentLossySave::declinedSaveChangesNothing()
{
    ScriptedPrompter prompter;
    const QString file = path(QStringLiteral("declined.txt"));
    QVERIFY(TestFiles::write(file, Mixed.toUtf8()));
    Document doc;
    QVERIFY(doc.load(file));
    QVERIFY(doc.setCodec("Shift_JIS"));
    QVERIFY(doc.insertText(0, QStringLiteral("x")));
    prompter.answer(Prompter::No);
    QVERIFY(!doc.save());
    QCOMPARE(TestFiles::read(file), Mixed.toUtf8());
    QCOMPARE(doc.text(0, doc.size()), QStringLiteral("x") + Mixed);
    QVERIFY(doc.isModified());
}

// Save As to another name, the question answered No: nothing is written there, and the document keeps its name and
// what it knows of its own file, so that the next save goes there and asks only about the characters again.
void TestDocumentLossySave::declinedSaveAsKeepsTheName()
{
    ScriptedPrompter prompter;
    const QString file = path(QStringLiteral("declined-as.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    QVERIFY(TestFiles::write(file, "old\n"));
    Document doc;
    QVERIFY(doc.load(file));
    QVERIFY(doc.setCodec("Shift_JIS"));
    QVERIFY(doc.insertText(0, QStringLiteral("caf\u00E9 ")));
    QSignalSpy renamed(&doc, &Document::nameChanged);
    prompter.answer(Prompter::No);
    QVERIFY(!doc.saveAs(other));
    QCOMPARE(prompter.takeTexts().size(), 1);
    QVERIFY(!QFile::exists(other));
    QCOMPARE(doc.fullPath(), file);
    QCOMPARE(doc.fileName(), QStringLiteral("declined-as.txt"));
    QCOMPARE(renamed.count(), 0);
    QVERIFY(!doc.changedOnDisk());

    prompter.answer(Prompter::Yes);
    QVERIFY(doc.save());
    QCOMPARE(prompter.takeTexts().size(), 1);
    QCOMPARE(TestFiles::read(file), QByteArray("caf? old\n"));

    // Taken once written.
    QVERIFY(doc.saveAs(other));
    QCOMPARE(doc.fullPath(), other);
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(TestFiles::read(other), QByteArray("caf? old\n"));
}

// Views of the document draw the new text: the document asks each of them to repaint.
void TestDocumentLossySave::everyViewIsRepainted()
{
    struct CountingView : DocumentView
    {
        int updates = 0;
        void updateScrollBar() override {}
        void updateView() override { ++updates; }
        void clearDocument() override {}
        void drawDocumentMap(QImage &) override {}
    };
    ScriptedPrompter prompter;
    const QString file = path(QStringLiteral("views.txt"));
    QVERIFY(TestFiles::write(file, Mixed.toUtf8()));
    auto *doc = new Document;
    CountingView a;
    CountingView b;
    doc->addView(&a);
    doc->addView(&b);
    QVERIFY(doc->load(file));
    QVERIFY(doc->setCodec("Shift_JIS"));
    prompter.answer(Prompter::Yes);
    QVERIFY(doc->save());
    QVERIFY(a.updates > 0 && b.updates > 0);
    doc->removeView(&a);
    doc->removeView(&b);
}

QTEST_MAIN(TestDocumentLossySave)
#include "test_DocumentLossySave.moc"
