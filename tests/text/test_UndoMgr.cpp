/*
 * Tests how Buffer edits become undo records: typed units merge into one record until a line
 * break, a new position, a save, a deletion or a block starts another, and nested undo blocks undo
 * as one. Other tests check that the saved state follows undo and redo and is lost once a new edit
 * drops it, that per-line Modified and Saved flags come back with the text, and that undo and redo
 * signals report the same line and entry counts as plain edits. type() inserts one unit at a time
 * so that the merge rules apply as they do when typing. initTestCase installs a message handler
 * that drops debug output, and cleanup switches off PageAllocator's injected allocation failure
 * after every test so that it cannot affect the next one.
 */
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include "Buffer.h"
#include "PageAllocator.h"
#include "TextReference.h"
#include "UndoMgr.h"

using namespace TextReference;

namespace {

// Each unit is a separate insertText at the next position, as typing produces, so consecutive
// units can merge into one record.
void type(Buffer &b, int pos, const QString &keys)
{
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY(b.insertText(pos + i, keys.mid(i, 1)));
}

// Holds the handler that was installed before dropDebug, so that other messages still reach it.
QtMessageHandler g_previous = nullptr;

// The block calls announce themselves on the debug output; keep the test log readable.
void dropDebug(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (type != QtDebugMsg && g_previous)
        g_previous(type, context, msg);
}

} // namespace

class TestUndoMgr : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests and keeps the previous handler so that dropDebug can forward to
    // it.
    void initTestCase() { g_previous = qInstallMessageHandler(dropDebug); }
    // Runs after each test function; 0 switches off the failure that
    // undoWithoutMemoryChangesNothing injects.
    void cleanup() { PageAllocator::failNthAllocation(0); }

    void typedLettersMakeOneRecord()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("xy")));
        type(b, 1, QStringLiteral("abc"));
        // basicInsertText leaves no record, so the single record holds all three typed units.
        QCOMPARE(b.undoMgr()->recordCount(), 1);
        // Undo returns 1, where the typing began, and leaves the unrecorded "xy", which counts as
        // unmodified. Redo returns 4, the end of the restored text.
        QCOMPARE(b.undo(), 1);
        QCOMPARE(bufferText(b), QStringLiteral("xy"));
        QVERIFY(!b.isModified());
        QCOMPARE(b.redo(), 4);
        QCOMPARE(bufferText(b), QStringLiteral("xabcy"));
        QVERIFY(b.isModified());
    }

    void lineBreakStartsANewRecord()
    {
        Buffer b;
        type(b, 0, QStringLiteral("ab\ncd"));
        // The break starts a second record, and cd joins it, so one undo takes away "\ncd".
        QCOMPARE(b.undoMgr()->recordCount(), 2);
        QCOMPARE(b.undo(), 2);
        QCOMPARE(bufferText(b), QStringLiteral("ab"));
        QCOMPARE(b.undo(), 0);
        QCOMPARE(bufferText(b), QString());
    }

    void typingStartsANewRecordWhen_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("at another position") << 0;
        QTest::newRow("after closeLastInsertRecord") << 1;
        QTest::newRow("after a save") << 2;
        QTest::newRow("after a deletion") << 3;
        QTest::newRow("first in a block") << 4;
    }

    // Typing continues at 3, the end of "abc", unless the chosen case moves pos. Each case must
    // make "xy" a new record.
    void typingStartsANewRecordWhen()
    {
        QFETCH(int, how);
        Buffer b;
        type(b, 0, QStringLiteral("abc"));
        int pos = 3;
        switch (how) {
        case 0: pos = 1; break;
        case 1: b.closeLastInsertRecord(); break;
        case 2: b.onSaved(); break;
        case 3:
            QVERIFY(b.deleteText(2, 1));
            pos = 2;
            break;
        case 4: b.openUndoBlock(); break;
        }
        const QString before = bufferText(b);
        // current() before the typing; the typing must add exactly one record to it.
        const int records = b.undoMgr()->current();
        type(b, pos, QStringLiteral("xy"));
        // This ends the block opened in case 4 before counting the records.
        b.closeAllUndoBlock();
        QCOMPARE(b.undoMgr()->current(), records + 1);
        b.undo();
        QCOMPARE(bufferText(b), before);
    }

    void savedStateAcrossUndoAndRedo()
    {
        Buffer b;
        type(b, 0, QStringLiteral("abc"));
        b.onSaved();
        // After the save, "de" starts a new record, so one undo goes back exactly to the saved
        // text.
        type(b, 3, QStringLiteral("de"));
        b.undo();
        QVERIFY(!b.isModified());
        b.redo();
        QVERIFY(b.isModified());
        b.undo();
        QVERIFY(!b.isModified());
        // The second undo removes "abc" as well, which leaves text that differs from the saved
        // file.
        b.undo();
        QVERIFY(b.isModified());
        b.redo();
        QVERIFY(!b.isModified());
    }

    void savedStateLostByANewEdit()
    {
        Buffer b;
        type(b, 0, QStringLiteral("abc"));
        QVERIFY(b.deleteText(0, 1));
        b.onSaved();
        b.undo();
        QVERIFY(b.isModified());
        // The new edit drops the redo tail that held the saved state. From then on, no step of
        // undo or redo reaches a text that counts as saved.
        QVERIFY(b.insertText(0, QStringLiteral("\n")));
        for (int i = 0; i < 4; ++i) {
            b.undo();
            QVERIFY(b.isModified());
        }
        for (int i = 0; i < 4; ++i) {
            b.redo();
            QVERIFY(b.isModified());
        }
        QCOMPARE(b.undoMgr()->savedPosition(), -1);
    }

    void typedTextJoiningAnUndoneSavePointLosesIt()
    {
        Buffer b;
        type(b, 0, QStringLiteral("ab"));
        QVERIFY(b.deleteText(1, 1));
        b.onSaved(); // the deletion is last: the typed record stays open
        b.undo();
        // The typing record lies before the save point, so extending it changes the history that
        // the save referred to.
        type(b, 2, QStringLiteral("c")); // joins "ab"; the saved state is gone
        QCOMPARE(b.undoMgr()->savedPosition(), -1);
        b.undo();
        QVERIFY(b.isModified());
        b.redo();
        QVERIFY(b.isModified());
    }

    void blockUndoesAsOne()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("one\ntwo\nthree\n")));
        b.openUndoBlock();
        QVERIFY(b.insertText(0, QStringLiteral("A")));
        b.openUndoBlock();
        QVERIFY(b.deleteText(5, 2));
        b.closeUndoBlock();
        QVERIFY(b.replaceText(7, 3, QStringLiteral("THR")));
        QVERIFY(b.isUndoBlockOpen());
        b.closeUndoBlock();
        QVERIFY(!b.isUndoBlockOpen());
        const QString after = bufferText(b);
        QCOMPARE(after, QStringLiteral("Aone\no\nTHRee\n"));
        // Nested blocks add no boundaries: only the first and the last record carry one.
        const auto &recs = b.undoMgr()->records();
        QCOMPARE(int(recs.size()), 4);
        QCOMPARE(recs[0].flags & UndoRecord::Boundary, int(UndoRecord::Boundary));
        QCOMPARE(recs[1].flags & UndoRecord::Boundary, 0);
        QCOMPARE(recs[2].flags & UndoRecord::Boundary, 0);
        QCOMPARE(recs[3].flags & UndoRecord::Boundary, int(UndoRecord::Boundary));
        // Undo returns 0, the start of the block's first edit.
        QCOMPARE(b.undo(), 0);
        QCOMPARE(bufferText(b), QStringLiteral("one\ntwo\nthree\n"));
        QVERIFY(!b.canUndo());
        // Redo returns 10, the end of "THR" placed at 7, which is the block's last edit.
        QCOMPARE(b.redo(), 10);
        QCOMPARE(bufferText(b), after);
        QVERIFY(!b.canRedo());
    }

    void emptyAndSingleRecordBlocks()
    {
        Buffer b;
        type(b, 0, QStringLiteral("ab"));
        b.openUndoBlock();
        b.closeUndoBlock();
        // A block with no edit in it adds no record.
        QCOMPARE(b.undoMgr()->recordCount(), 1);
        b.openUndoBlock();
        QVERIFY(b.deleteText(0, 1));
        b.closeUndoBlock();
        // A block that holds one record gives it no Boundary flag.
        QCOMPARE(b.undoMgr()->records().back().flags & UndoRecord::Boundary, 0);
        QCOMPARE(b.undo(), 0);
        QCOMPARE(bufferText(b), QStringLiteral("ab"));
        b.closeUndoBlock(); // no block open: nothing
        b.closeAllUndoBlock();
        QCOMPARE(b.undo(), 0);
        QCOMPARE(bufferText(b), QString());
    }

    void closeAllEndsNestedBlocks()
    {
        Buffer b;
        b.openUndoBlock();
        b.openUndoBlock();
        // All three typed units fall inside the nested block.
        type(b, 0, QStringLiteral("a\nb"));
        b.closeAllUndoBlock();
        QVERIFY(!b.isUndoBlockOpen());
        // After closeAllUndoBlock, this break is a separate record, so the first undo takes back
        // only it and the second takes back the whole block.
        type(b, 3, QStringLiteral("\n"));
        b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("a\nb"));
        b.undo();
        QCOMPARE(bufferText(b), QString());
    }

    void blockNeverJoinsTypingBeforeIt()
    {
        Buffer b;
        type(b, 0, QStringLiteral("ab"));
        b.openUndoBlock();
        // Without the open block, "c" at 2 would join the typing of "ab", so the first undo must
        // stop at "ab".
        type(b, 2, QStringLiteral("c"));
        QVERIFY(b.insertText(0, QStringLiteral("X")));
        b.closeUndoBlock();
        QCOMPARE(bufferText(b), QStringLiteral("Xabc"));
        b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("ab"));
        b.undo();
        QCOMPARE(bufferText(b), QString());
    }

    // Undo while a block is open (vi insert mode holds one) must not make the block's closing mark a record that
    // was undone: edits made outside the block would then be taken back with the next one.
    void undoInsideAnOpenBlockKeepsEditsOutsideIt()
    {
        Buffer b;
        type(b, 0, QStringLiteral("abc"));
        b.openUndoBlock();
        QVERIFY(b.insertText(3, QStringLiteral("\nd")));
        QVERIFY(b.insertText(5, QStringLiteral("Q")));
        // Undo returns 3, where the undone "\nd" and "Q" began.
        const int at = b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("abc"));
        QCOMPARE(at, 3);
        b.closeUndoBlock();
        QVERIFY(!b.isUndoBlockOpen());
        type(b, at, QStringLiteral("R"));
        QCOMPARE(bufferText(b), QStringLiteral("abcR"));
        // "R" continues the typing of "abc" (the merge rule), and redo brings both back.
        b.undo();
        QCOMPARE(bufferText(b), QString());
        QVERIFY(!b.canUndo());
        b.redo();
        QCOMPARE(bufferText(b), QStringLiteral("abcR"));
        QVERIFY(!b.canRedo());
    }

    // The same with redo inside the block, and with closeAllUndoBlock: every record stays reachable, one step at
    // a time, whatever was undone and redone while the block was open.
    void undoAndRedoInsideAnOpenBlock_data()
    {
        QTest::addColumn<bool>("closeAll");
        QTest::newRow("closeUndoBlock") << false;
        QTest::newRow("closeAllUndoBlock") << true;
    }

    void undoAndRedoInsideAnOpenBlock()
    {
        QFETCH(bool, closeAll);
        Buffer b;
        type(b, 0, QStringLiteral("ab"));
        b.openUndoBlock();
        b.openUndoBlock();
        // The block opens twice, so one closeUndoBlock leaves it open. The else branch therefore
        // needs two calls to match closeAllUndoBlock.
        QVERIFY(b.insertText(2, QStringLiteral("\nx")));
        QVERIFY(b.deleteText(0, 1));
        QCOMPARE(bufferText(b), QStringLiteral("b\nx"));
        b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("ab"));
        b.redo();
        QCOMPARE(bufferText(b), QStringLiteral("b\nx"));
        // The deletion and the insertion are both undone again, which leaves only "ab" while the
        // blocks are still open.
        b.undo();
        if (closeAll) {
            b.closeAllUndoBlock();
        } else {
            b.closeUndoBlock();
            b.closeUndoBlock();
        }
        // This edit drops the redo tail, so afterwards the history holds only "ab" and "\nZ".
        QVERIFY(b.insertText(2, QStringLiteral("\nZ")));
        QCOMPARE(bufferText(b), QStringLiteral("ab\nZ"));
        b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("ab"));
        b.undo();
        QCOMPARE(bufferText(b), QString());
        b.redo();
        QCOMPARE(bufferText(b), QStringLiteral("ab"));
        b.redo();
        QCOMPARE(bufferText(b), QStringLiteral("ab\nZ"));
    }

    // Random edits, blocks opened and closed, undo and redo in any order: undoing everything always returns to
    // the start, redoing everything to the last text, and an undo followed by a redo changes nothing.
    void randomBlocksLoseNothing()
    {
        // Fixed seeds make every run repeat the same sequence of edits.
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
            QRandomGenerator rng(seed);
            Buffer b;
            QVERIFY(b.basicInsertText(0, QStringLiteral("start\n")));
            // Counts the blocks that are open, so that closeUndoBlock is only called when a block
            // is open.
            int open = 0;
            for (int step = 0; step < 300; ++step) {
                const int len = int(b.size());
                switch (rng.bounded(8)) {
                case 0:
                case 1: {
                    const QString piece = rng.bounded(3) == 0 ? QStringLiteral("\nq") : QString(QChar(u'a' + rng.bounded(26)));
                    QVERIFY(b.insertText(rng.bounded(len + 1), piece));
                    break;
                }
                case 2:
                    if (len > 0) {
                        const int at = rng.bounded(len);
                        QVERIFY(b.deleteText(at, 1 + rng.bounded(std::min(3, len - at))));
                    }
                    break;
                case 3: b.openUndoBlock(); ++open; break;
                case 4:
                    if (open > 0) {
                        b.closeUndoBlock();
                        --open;
                    }
                    break;
                case 5: {
                    const QString before = bufferText(b);
                    // Undo also returns 0 when it restores the cursor to position 0, so the text
                    // compare also catches undos that did act.
                    if (b.undo() != 0 || bufferText(b) != before) {
                        const QString after = bufferText(b);
                        // A redo after the undo must give back the text from before it, and a
                        // second undo must give back the undone text.
                        b.redo();
                        QCOMPARE(bufferText(b), before);
                        b.undo();
                        QCOMPARE(bufferText(b), after);
                    }
                    break;
                }
                case 6: b.redo(); break;
                default:
                    if (open > 0 && rng.bounded(4) == 0) {
                        b.closeAllUndoBlock();
                        open = 0;
                    }
                    break;
                }
            }
            // All blocks are closed first, so that the walks below step over the finished history.
            b.closeAllUndoBlock();
            while (b.canRedo())
                b.redo();
            const QString last = bufferText(b);
            while (b.canUndo())
                b.undo();
            QCOMPARE(bufferText(b), QStringLiteral("start\n"));
            while (b.canRedo())
                b.redo();
            QCOMPARE(bufferText(b), last);
        }
    }

    void cursorAfterUndo_data()
    {
        QTest::addColumn<bool>("cursorAfter");
        QTest::addColumn<int>("cursor");
        QTest::newRow("before") << false << 2;
        QTest::newRow("after") << true << 5;
    }

    void cursorAfterUndo()
    {
        QFETCH(bool, cursorAfter);
        QFETCH(int, cursor);
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("abcdefg")));
        // Three units are deleted at 2. With cursorAfter, the undo puts the cursor at 5, the end
        // of the restored text; without it, at 2.
        QVERIFY(b.deleteText(2, 3, cursorAfter));
        QCOMPARE(b.undo(), cursor);
        QCOMPARE(b.redo(), 2);
        QCOMPARE(b.undo(), cursor);
        // Only the deletion was recorded, so there is nothing more to undo and undo returns 0.
        QCOMPARE(b.undo(), 0); // nothing left
    }

    void deletionOfTwentyLinesRestoresLineStates()
    {
        Buffer b;
        QString text;
        for (int i = 0; i < 30; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        QVERIFY(b.basicInsertText(0, text));
        // Lines 5..24: a mix of unmodified, modified, and modified-and-saved.
        for (int i = 5; i < 25; i += 3)
            QVERIFY(b.insertText(int(b.lineStartPosition(i)), QStringLiteral("*")));
        b.onSaved();
        for (int i = 6; i < 25; i += 4)
            QVERIFY(b.insertText(int(b.lineStartPosition(i)), QStringLiteral("+")));
        QList<uint32_t> states;
        // lineCount entries plus one: the flags of every line, from 0 through lineCount, are kept
        // for comparison.
        for (int i = 0; i <= b.lineCount(); ++i)
            states.append(b.lineFlags(i));
        const QString before = bufferText(b);
        const int first = int(b.lineStartPosition(5)) + 2;
        QVERIFY(b.deleteText(first, int(b.lineStartPosition(24)) + 3 - first));
        b.undo();
        b.redo();
        b.undo();
        QCOMPARE(bufferText(b), before);
        for (int i = 0; i <= b.lineCount(); ++i)
            QCOMPARE(b.lineFlags(i), states[i]);
    }

    void mergedRecordMarksItsNewLines()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("end")));
        type(b, 0, QStringLiteral("ab"));
        // The inserted text starts with c rather than a break, so it joins the typed record and
        // takes its three lines with it.
        QVERIFY(b.insertText(2, QStringLiteral("c\nd\ne"))); // first unit 'c': joins the record
        QCOMPARE(b.undoMgr()->recordCount(), 1);
        QCOMPARE(b.undoMgr()->records()[0].lineCount, 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(b.lineFlags(i) & Modified, uint32_t(Modified));
        b.undo();
        QCOMPARE(compare(b, QStringLiteral("end")), QString());
        QCOMPARE(b.lineFlags(0), 0u);
        b.redo();
        QCOMPARE(compare(b, QStringLiteral("abc\nd\neend")), QString());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(b.lineFlags(i) & Modified, uint32_t(Modified));
    }

    void redoOfDeletionClearsSaved()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("abc\ndef\n")));
        QVERIFY(b.insertText(1, QStringLiteral("x")));
        QVERIFY(b.deleteText(2, 1));
        b.undo();
        b.onSaved();
        QCOMPARE(b.lineFlags(0), uint32_t(Modified | Saved));
        b.redo();
        QCOMPARE(b.lineFlags(0), uint32_t(Modified));
        QVERIFY(b.isModified());
    }

    void undoAfterSaveLeavesLinesUnsaved()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("abc\ndef\n")));
        QVERIFY(b.insertText(1, QStringLiteral("x")));
        b.onSaved();
        QVERIFY(b.insertText(6, QStringLiteral("y")));
        QVERIFY(b.deleteText(0, 1));
        b.onSaved();
        b.undo();
        // The restored line differs from the saved file: modified, not saved.
        QCOMPARE(b.lineFlags(0), uint32_t(Modified));
        b.undo();
        QCOMPARE(b.lineFlags(1), 0u);
        b.undo();
        QCOMPARE(b.lineFlags(0), 0u);
    }

    void newEditDropsTheRedoTail()
    {
        Buffer b;
        type(b, 0, QStringLiteral("ab\ncd\nef"));
        // Each break starts a record: "ab", "\ncd" and "\nef".
        QCOMPARE(b.undoMgr()->recordCount(), 3);
        b.undo();
        b.undo();
        QVERIFY(b.canRedo());
        QVERIFY(b.insertText(0, QStringLiteral("Z")));
        // The two undone records are dropped, and "Z" becomes the second record.
        QCOMPARE(b.undoMgr()->recordCount(), 2);
        QVERIFY(!b.canRedo());
        // Redo returns 0 when there is nothing to redo.
        QCOMPARE(b.redo(), 0);
        b.undo();
        b.undo();
        QCOMPARE(bufferText(b), QString());
        b.clearUndo();
        QVERIFY(!b.canRedo());
        QVERIFY(!b.canUndo());
    }

    void undoAcrossLineBreakEdges_data()
    {
        // kind is 0 for insert, 1 for delete and 2 for replace; n is the number of units that a
        // delete or a replace removes.
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter between CR and LF") << "a\r\nb" << 0 << 2 << 0 << "x";
        QTest::newRow("CR LF between CR and LF") << "a\r\nb" << 0 << 2 << 0 << "\r\n";
        QTest::newRow("LF after a final CR") << "a\r" << 0 << 2 << 0 << "\n";
        QTest::newRow("LF after a lone CR") << "a\rb" << 0 << 2 << 0 << "\n";
        QTest::newRow("CR before an LF") << "ab\ncd" << 0 << 2 << 0 << "x\r";
        QTest::newRow("delete the LF of CR LF") << "a\r\nb" << 1 << 2 << 1 << "";
        QTest::newRow("delete the CR of CR LF") << "a\r\nb" << 1 << 1 << 1 << "";
        QTest::newRow("delete between CR and LF") << "a\rx\nb" << 1 << 2 << 1 << "";
        QTest::newRow("delete after CR up to LF") << "a\rbc\r\nd" << 1 << 2 << 3 << "";
        // The count of 9 runs past the text's end.
        QTest::newRow("delete to the end") << "ab\ncd\r" << 1 << 1 << 9 << "";
        QTest::newRow("replace the LF of CR LF") << "a\r\nb" << 2 << 2 << 1 << "x";
        QTest::newRow("replace a letter by LF after CR") << "a\rxb" << 2 << 2 << 1 << "\n";
    }

    // Undo and redo put the text and every line start back, and tell the views the same
    // (line, entry count) as the plain edits do.
    void undoAcrossLineBreakEdges()
    {
        QFETCH(QString, initial);
        QFETCH(int, kind);
        QFETCH(int, pos);
        QFETCH(int, n);
        QFETCH(QString, text);
        Buffer b;
        QVERIFY(b.basicInsertText(0, initial));
        // Every line of the initial text is marked Modified, so the checks below can see undo
        // restore those flags.
        for (int i = 0; i <= b.lastLine(); ++i)
            b.setLineFlag(i, Modified);
        QString edited = initial;
        if (kind == 0) {
            QVERIFY(b.insertText(pos, text));
            edited.insert(pos, text);
        } else if (kind == 1) {
            QVERIFY(b.deleteText(pos, n));
            edited.remove(pos, n);
        } else {
            QVERIFY(b.replaceText(pos, n, text));
            edited.replace(pos, n, text);
        }
        QCOMPARE(compare(b, edited), QString());
        // The spies are created after the edit, so they catch only the signals of the undo steps.
        QSignalSpy ins(&b, &Buffer::onInserted);
        QSignalSpy del(&b, &Buffer::onDeleted);
        while (b.canUndo())
            b.undo();
        QCOMPARE(compare(b, initial), QString());
        for (int i = 0; i <= b.lastLine(); ++i)
            QCOMPARE(b.lineFlags(i), uint32_t(Modified));
        // The signals of the undo steps add up to the change in entries.
        int d = 0;
        // The second argument of each signal is the entry count; insertions add to the total and
        // deletions subtract from it.
        for (const auto &s : ins)
            d += s[1].toInt();
        for (const auto &s : del)
            d -= s[1].toInt();
        QCOMPARE(d, int(lineEntries(initial).size() - lineEntries(edited).size()));
        while (b.canRedo())
            b.redo();
        QCOMPARE(compare(b, edited), QString());
    }

    void joiningCrAndLfMarksTheCrLine()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("\ra\nb")));
        b.setLineFlag(1, Modified | Saved);
        QVERIFY(b.deleteText(1, 1)); // "\r\nb": the CR's line now ends with CR LF
        QCOMPARE(b.lineFlags(0), uint32_t(Modified));
        // The line that held "a" is gone, so the flag of "b", the line that now follows, must stay
        // clear.
        QCOMPARE(b.lineFlags(1), 0u);
        b.undo();
        QCOMPARE(compare(b, QStringLiteral("\ra\nb")), QString());
        QCOMPARE(b.lineFlags(0), 0u);
        QCOMPARE(b.lineFlags(1), uint32_t(Modified | Saved));
        QCOMPARE(b.lineFlags(2), 0u);
        b.redo();
        QCOMPARE(b.lineFlags(0), uint32_t(Modified));
        QCOMPARE(b.lineFlags(1), 0u);
    }

    void undoSignalsCarryTheLineOfTheEdit()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("a\r\nb")));
        // The insertion splits CR LF into the lines "a\r", "x\n" and "b".
        QVERIFY(b.insertText(2, QStringLiteral("x"))); // "a\r" "x\n" "b"
        QSignalSpy del(&b, &Buffer::onDeleted);
        b.undo();
        QCOMPARE(del.count(), 1);
        QCOMPARE(del[0][0].toInt(), 1);
        QCOMPARE(del[0][1].toInt(), 1);
        QSignalSpy ins(&b, &Buffer::onInserted);
        b.redo();
        QCOMPARE(ins.count(), 1);
        QCOMPARE(ins[0][0].toInt(), 0);
        QCOMPARE(ins[0][1].toInt(), 1);
    }

    void undoWithoutMemoryChangesNothing()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("abcdefgh")));
        // The deletion is the record whose undo needs a new block for the 8 units.
        QVERIFY(b.deleteText(0, 8));
        QVERIFY(b.insertText(0, QStringLiteral("x")));
        b.undo();
        QCOMPARE(bufferText(b), QString());
        // Putting the 8 units back needs a block that cannot be had.
        PageAllocator::failNthAllocation(1);
        QCOMPARE(b.undo(), 0);
        PageAllocator::failNthAllocation(0);
        QCOMPARE(bufferText(b), QString());
        QVERIFY(b.canUndo());
        QVERIFY(b.isModified());
        // Once allocation works again, the same record can still be undone, back to the unrecorded
        // basic text, which counts as unmodified.
        b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("abcdefgh"));
        QVERIFY(!b.isModified());
    }
};

QTEST_GUILESS_MAIN(TestUndoMgr)
#include "test_UndoMgr.moc"
