// Reload on focus: a file whose time moved on disk asks once, through the window's question.
#include <QFile>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ScriptedPrompter.h"
#include "ViewTestUtil.h"

using namespace viewtest;

class TestEditViewFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reloadAskedOnceWhileQuestionIsOpen();
    void unchangedFileDoesNotAsk();
    void fileWithOlderTimeAsks();
    void untitledDocumentDoesNotAsk();
    void focusOutShowsSteadyCaret();
};

static void focusIn(QWidget *w)
{
    QFocusEvent e(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(w, &e);
}

static void focusOut(QWidget *w)
{
    QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(w, &e);
}

static QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}

static bool moveFileTime(const QString &path, int seconds)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime);
}

void TestEditViewFocus::reloadAskedOnceWhileQuestionIsOpen()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "one\ntwo\n");
    Fixture f{QString()};
    QVERIFY(f.doc->load(path));
    EditView *second = new EditView(&f.host, f.doc, f.ts);
    f.others.push_back(second);
    QVERIFY(moveFileTime(path, 120));

    ScriptedPrompter prompter;
    prompter.answer(Prompter::No);
    QSignalSpy firstAsks(f.view, &EditView::reloadRequest);
    QSignalSpy secondAsks(second, &EditView::reloadRequest);
    // What the window does: ask, while the box takes the focus away and gives it to the other view.
    connect(f.view, &EditView::reloadRequest, this, [&](EditView *v) {
        QCOMPARE(v, f.view);
        focusOut(f.view);
        focusIn(second);
        Prompter::question(QStringLiteral("%1\nhas been modified by another program.\nReload?").arg(path),
                           Prompter::Yes | Prompter::No);
        focusIn(f.view);
    });
    focusIn(f.view);
    QCOMPARE(firstAsks.size(), 1);
    QCOMPARE(secondAsks.size(), 0);
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.unusedAnswers(), 0);

    // Once the question is answered, the next focus change asks again (the file is still newer).
    focusIn(second);
    QCOMPARE(secondAsks.size(), 1);
}

void TestEditViewFocus::unchangedFileDoesNotAsk()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "one\n");
    Fixture f{QString()};
    QVERIFY(f.doc->load(path));
    QSignalSpy asks(f.view, &EditView::reloadRequest);
    focusIn(f.view);
    QCOMPARE(asks.size(), 0);
    // A file that went away is reported, so that the window can tell the user its text is held nowhere else.
    QVERIFY(QFile::remove(path));
    focusIn(f.view);
    QCOMPARE(asks.size(), 1);
    QVERIFY(f.doc->unseenGoneFromDisk());
}

// Any change counts, not only a newer time: a file put back with an older time holds another text too.
void TestEditViewFocus::fileWithOlderTimeAsks()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "one\n");
    Fixture f{QString()};
    QVERIFY(f.doc->load(path));
    QSignalSpy asks(f.view, &EditView::reloadRequest);
    QVERIFY(!writeFile(dir, "two\n").isEmpty());
    QVERIFY(moveFileTime(path, -3600));
    focusIn(f.view);
    QCOMPARE(asks.size(), 1);
}

void TestEditViewFocus::untitledDocumentDoesNotAsk()
{
    Fixture f(QStringLiteral("x"));
    QSignalSpy asks(f.view, &EditView::reloadRequest);
    focusIn(f.view);
    QCOMPARE(asks.size(), 0);
}

void TestEditViewFocus::focusOutShowsSteadyCaret()
{
    Fixture f(QStringLiteral("x"));
    f.paint(); // the cursor is reported once
    QSignalSpy moved(f.view, &EditView::cursorPosChanged);
    f.paint();
    QCOMPARE(moved.size(), 0);
    focusOut(f.view);
    QVERIFY(f.view->isCaretOn());
    // The next paint reports the cursor position again.
    f.paint();
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.last().at(0).toInt(), 1);
    QCOMPARE(moved.last().at(1).toInt(), 0);
}

QTEST_MAIN(TestEditViewFocus)
#include "test_EditViewFocus.moc"
