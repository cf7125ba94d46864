/*
 * Drives ViEngine, the vi key interpreter, through processKeys and compares the signals it emits
 * against short recorded words. Recorder stands in for the view and window. It answers insertText
 * and replaceText by feeding the text back through appendInsertedText, runs replayRegister from
 * inside the cmdFixed slot, and can mark the motion of a pending operator as failed. Fixture puts
 * the engine in Command mode and throws away the events that causes, so each test sees only what
 * its keys produce. Several tests read and set engine members directly to arrange registers, modes
 * and counts, and then check both the events and those members.
 */
#include <QSet>
#include <QtTest>

#include "ViEngine.h"

namespace {

// Stands where the main window and the view stand: records every signal as a short word, answers typed text the
// way the view does (the inserted text comes back to the recording), replays registers, and can pretend that the
// motion of a pending operator selected nothing.
//   <id>[x<n>][:<operator>][@<register>]   cmdFixed, n = (count or 1) x operator count when not 1
//   ins(..) rep(..) clr end big ex(..) mode<m>    the other signals
class Recorder : public QObject
{
public:
    explicit Recorder(ViEngine &e)
        : engine(e)
    {
        connect(&e, &ViEngine::cmdFixed, this, [this] {
            // The word starts with the engine's command id as a number.
            QString w = QString::number(engine.m_cmd);
            if (engine.repeatCount() != 1)
                w += QStringLiteral("x%1").arg(engine.repeatCount());
            if (engine.m_operator)
                w += QStringLiteral(":") + QChar(engine.m_operator);
            if (engine.m_regName)
                w += QStringLiteral("@") + QChar(engine.m_regName);
            events << w;
            // The failure is set inside the slot, before processKeys goes on. That is how "d0"
            // ends at "17:d" with none of the operator's own events.
            if (failing.contains(engine.m_cmd) && engine.m_operator)
                engine.setMotionFailed();
            // Replay runs inside the slot, so a register that replays itself nests these calls. A
            // false return marks the point where replay stopped.
            if (engine.m_cmd == ViCmd::ReplayRegister && !engine.replayRegister())
                events << QStringLiteral("stopped");
        });
        connect(&e, &ViEngine::insertText, this, [this](const QString &t) {
            // Long texts are shortened to their size so that rows with huge counts stay readable.
            events << (t.size() > 64 ? QStringLiteral("ins#%1").arg(t.size()) : QStringLiteral("ins(%1)").arg(t));
            // Feeding the text back is what lets the engine record the insertion for Esc repeats
            // and '.'.
            engine.appendInsertedText(t);
        });
        connect(&e, &ViEngine::replaceText, this, [this](const QString &t) {
            events << QStringLiteral("rep(%1)").arg(t);
            engine.appendInsertedText(t);
        });
        connect(&e, &ViEngine::clearSelection, this, [this] { events << QStringLiteral("clr"); });
        connect(&e, &ViEngine::visualEnds, this, [this] { events << QStringLiteral("end"); });
        connect(&e, &ViEngine::countTooLarge, this, [this] { events << QStringLiteral("big"); });
        connect(&e, &ViEngine::doExCommand, this, [this](const QString &l) { events << QStringLiteral("ex(%1)").arg(l); });
        connect(&e, &ViEngine::modeChanged, this, [this] { events << QStringLiteral("mode%1").arg(engine.m_mode); });
    }

    // Clears after joining, so each check sees only the events since the previous take.
    QString take()
    {
        const QString s = events.join(QLatin1Char(' '));
        events.clear();
        return s;
    }

    ViEngine &engine;
    QStringList events;
    // Command ids whose motion is reported failed, but only while an operator is pending.
    QSet<int> failing;
};

// Esc is written \e in the tables.
QString keys(const char *s)
{
    // Replaces the two characters backslash and e. A lone backslash, as in the "\\" row, is left
    // as it is.
    return QString::fromUtf8(s).replace(QStringLiteral("\\e"), QString(QChar(27)));
}

// engine is declared before rec, so it is constructed first and the Recorder's reference and
// connections point at a live object.
struct Fixture
{
    Fixture()
        : rec(engine)
    {
        // Switching to Command emits modeChanged, and the take that follows drops it.
        engine.setMode(ViEngine::Command);
        rec.take();
    }
    QString type(const char *k, bool selection = false)
    {
        engine.processKeys(keys(k), selection);
        return rec.take();
    }
    ViEngine engine;
    Recorder rec;
};

} // namespace

class TestViEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsInInsertMode();
    void keys_data();
    void keys();
    void countAndOperatorCounts();
    void pendingCommandStaysAfterUnlistedKeys();
    void registersAreChosenPerCommand();
    void insertModeRepeatsTheTextOnEsc();
    void repeatReplaysTheLastChange_data();
    void repeatReplaysTheLastChange();
    void repeatAfterCountedInsertIsNotSquared();
    void repeatOfChangeLines();
    void failedMotionCancelsTheOperator_data();
    void failedMotionCancelsTheOperator();
    void replayOfARegister();
    void selfReplayingRegisterStops_data();
    void selfReplayingRegisterStops();
    void exLineInsideReplayedKeys();
    void searchInsideReplayedKeys();
    void restoreModeHasADistinctNone();
    void imeOpenSwitchesToInsertOutsideModeChanges();
    void countsSaturate();
    void countsThatWouldPassTheCapAreRefused();
    void replaceRecordsTheTypedKeys();
    void searchLinesSetTheDirectionOfN();
    void backSpaceAndChopTrimTheRecording();
};

// A fresh engine starts in Insert with no count, and typed keys go out as one insertText rather
// than one per key.
void TestViEngine::startsInInsertMode()
{
    ViEngine e;
    QCOMPARE(int(e.m_mode), int(ViEngine::Insert));
    QCOMPARE(e.m_opCount, 1);
    QCOMPARE(e.m_count, 0);
    Recorder rec(e);
    e.processKeys(QStringLiteral("abc"), false);
    QCOMPARE(rec.take(), QStringLiteral("ins(abc)"));
}

// Columns: the keys, whether a selection exists, the expected events, and the mode afterwards.
void TestViEngine::keys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("mode");
    // Row names show control characters as <CR>, <LF>, <BS> and <Tab> so they stay readable. The
    // mode defaults to 2, the value Fixture leaves after setMode(Command).
    auto row = [](const char *k, const char *ev, int mode = 2, bool sel = false) {
        QByteArray name(k);
        name.replace('\r', "<CR>").replace('\n', "<LF>").replace('\b', "<BS>").replace('\t', "<Tab>");
        QTest::newRow(name.constData()) << ::keys(k) << sel << QString::fromUtf8(ev) << mode;
    };
    // Motions, with and without counts and operators.
    row("h", "6");
    row("3h", "6x3");
    row("\b", "6");
    row("l", "7");
    row(" ", "7");
    row("4 ", "7x4");
    row("k", "8");
    row("j", "9");
    row("5j", "9x5");
    // An operator with a motion fixes two commands: first the motion carrying the operator, then
    // the operator's own command.
    row("dj", "9:d 50:d");
    row("u", "68");
    row("du", "10:d 50:d");
    // In visual mode u fixes a different id than the 68 it fixes in command mode.
    row("vu", "46 10");
    row("w", "11");
    row("3w", "11x3");
    row("dw", "11:d 50:d");
    row("3dw", "11x3:d 50:d");
    // Counts before the operator and before the motion multiply: 2 x 3 = 6.
    row("2d3w", "11x6:d 50:d");
    row("yw", "11:y 55:y");
    // c fixes three commands, enters insert mode, and on Esc fixes one more before returning to
    // Command.
    row("cwab\\e", "11:c 70:c 50:c mode0 ins(a) ins(b) 72:c mode2");
    row("b", "12");
    row("db", "12:d 50:d");
    row("e", "13");
    row("2e", "13x2");
    row("W", "14");
    row("cW\\e", "14:c 70:c 50:c mode0 72:c mode2");
    row("B", "15");
    row("E", "16");
    row("dE", "16:d 50:d");
    row("0", "17");
    row("d0", "17:d 50:d");
    row("10l", "7x10");
    row("|", "18");
    row("5|", "18x5");
    row("^", "19");
    row("d^", "19:d 50:d");
    row("I", "end 19 mode0", 0);
    row("$", "20");
    row("d$", "20:d 50:d");
    row("A", "end 21 mode0", 0);
    row("\r", "22");
    row("\n", "22");
    row("+", "22");
    row("2+", "22x2");
    row("-", "23");
    row("H", "24");
    row("3H", "24x3");
    row("M", "25");
    row("L", "26");
    row("%", "27");
    row("d%", "27:d 50:d");
    row("{", "28");
    row("}", "29");
    row("d}", "29:d 50:d");
    row("[[", "30");
    row("]]", "31");
    // An unknown second key of a two-key command completes nothing and emits nothing.
    row("[]", "");
    row("gg", "32");
    row("dgg", "32:d 50:d");
    row("gx", "");
    row("G", "33");
    row("dG", "33:d 50:d");
    row("5G", "34x5");
    row("*", "36");
    row("*n", "36 37");
    row("*N", "36 38");
    row("n", "38"); // no search yet: not '/', so the backward form
    row("fx", "39");
    // Esc is accepted as the target character of f.
    row("f\\e", "39");
    row("2fx", "39x2");
    row("dfx", "39:d 50:d");
    row("Fx", "40");
    row("tx", "41");
    row("Tx", "42");
    // ';' repeats the last character search and ',' fixes the opposite direction. Without an
    // earlier search both keys do nothing.
    row("fx;", "39 39");
    row("fx,", "39 40");
    row("Fx,", "40 39");
    row("tx,", "41 42");
    row("Tx,", "42 41");
    row("Tx;", "42 42");
    row(";", "");
    row(",", "");
    row("z\r", "43");
    row("z\n", "43");
    row("z.", "44");
    row("z-", "45");
    row("zx", "");
    row("v", "46");
    row("V", "47");
    row("di(", "48:d 50:d");
    row("ci\"x\\e", "48:c 70:c 50:c mode0 ins(x) 72:c mode2");
    row("yi'", "48:y 55:y");
    row("di<", "48:d 50:d");
    row("di[", "48:d 50:d");
    row("da{", "49:d 50:d");
    row("di)", "");
    row("da]", "");
    row("vi(", "46 48");
    row("va[", "46 49");
    // Edits.
    row("x", "50");
    row("3x", "50x3");
    row("s", "70 50 mode0", 0);
    row("3sab\\e", "70x3 50x3 mode0 ins(a) ins(b) 72 mode2");
    row("X", "51");
    row("2X", "51x2");
    row("C", "52 mode0", 0);
    row("D", "52");
    row("cc", "53:c 5 mode0", 0);
    row("3cc", "53x3:c 5 mode0", 0);
    row("S", "53 5 mode0", 0);
    // With a selection a single c, d, y, < or > acts at once, with no motion.
    row("c", "50 mode0", 0, true);
    row("d", "50", 2, true);
    row("dd", "53:d");
    row("3dd", "53x3:d");
    row("d3d", "53x3:d");
    row("rx", "54");
    row("3rx", "54x3");
    // Esc cancels r, but a carriage return is a valid replacement character.
    row("r\\e", "");
    row("r\r", "54");
    row("y", "55", 2, true);
    row("yy", "56:y");
    row("3yy", "56x3:y");
    row("Y", "56");
    row("P", "57");
    row("p", "58");
    row("3p", "58x3");
    row("@@", "59");
    row("@a", "59@a");
    // An upper-case register name is reported in lower case. '#' is not accepted as a name.
    row("@A", "59@a");
    row("@3", "59@3");
    row("@#", "");
    row("<<", "60");
    row("3<<", "60x3");
    row("<", "60", 2, true);
    row(">>", "61");
    row(">", "61", 2, true);
    // A motion after '<' fixes only the motion, with no operator attached.
    row("<j", "9");
    row("\t", "62");
    row("J", "63");
    row("3J", "63x3");
    row("~", "64");
    row("#!", "65");
    row("##", "66");
    row("#+", "66");
    row("5##", "66x5");
    row("#-", "67");
    row("#x", "");
    row("U", "69");
    row("ma", "73");
    row("mA", "");
    row("`a", "74");
    row("'a", "75");
    row("d'a", "75:d 50:d");
    row("y`b", "74:y 55:y");
    row("'A", "");
    row("ZZ", "76");
    row("Zx", "");
    // Modes.
    row("o", "end 4 mode0", 0);
    row("O", "end 5 mode0", 0);
    row("a", "end 7 mode0", 0);
    row("i", "end mode0", 0);
    row("iab\\e", "end mode0 ins(a) ins(b) mode2");
    row("R", "end mode1", 1);
    row("Rab\\e", "end mode1 rep(a) rep(b) mode2");
    // With a count of 3 the two extra copies of the replaced text are inserted on Esc: "ab" twice.
    row("3Rab\\e", "end mode1 rep(a) rep(b) ins(abab) mode2");
    row(":", "mode3", 3);
    row("/", "mode3", 3);
    row("?", "mode3", 3);
    row("\\e", "clr");
    // '&' runs an empty ex line.
    row("&", "ex()");
    // Keys that complete nothing.
    row("K", "");
    row("Q", "");
    row("q", "");
    row("\\", "");
    row("_", "");
    row("!", "");
    row("(", "");
    row(")", "");
    row("=", "");
}

// The mode is checked after the keys as well, so a row that ends in insert mode shows it.
void TestViEngine::keys()
{
    QFETCH(QString, typed);
    QFETCH(bool, selection);
    QFETCH(QString, events);
    QFETCH(int, mode);
    Fixture f;
    f.engine.processKeys(typed, selection);
    QCOMPARE(f.rec.take(), events);
    QCOMPARE(int(f.engine.m_mode), mode);
}

void TestViEngine::countAndOperatorCounts()
{
    Fixture f;
    // 3dw: the operator keeps the count as its own, the motion then runs with count 0 and operator count 3.
    f.engine.processKeys(QStringLiteral("3d"), false);
    QCOMPARE(f.engine.m_operator, char16_t('d'));
    QCOMPARE(f.engine.m_opCount, 3);
    QCOMPARE(f.engine.m_count, 0);
    // The motion clears the operator and resets its count to 1 for the next command.
    QCOMPARE(f.type("w"), QStringLiteral("11x3:d 50:d"));
    QCOMPARE(f.engine.m_operator, char16_t(0));
    QCOMPARE(f.engine.m_opCount, 1);
    // '0' with no count is a motion, after a digit a digit.
    QCOMPARE(f.type("10"), QString());
    QCOMPARE(f.engine.m_count, 10);
    // Esc drops a pending count and emits clearSelection.
    QCOMPARE(f.type("\\e"), QStringLiteral("clr"));
    QCOMPARE(f.engine.m_count, 0);
}

// A key that completes nothing stays pending with the count. The next key completes a command with
// that count, and both keys become the recorded change.
void TestViEngine::pendingCommandStaysAfterUnlistedKeys()
{
    Fixture f;
    QCOMPARE(f.type("3q"), QString());
    QCOMPARE(f.engine.m_count, 3);
    QCOMPARE(f.engine.m_cmdKeys, QStringLiteral("q"));
    QCOMPARE(f.type("x"), QStringLiteral("50x3"));
    // The left-over key became part of the change.
    QCOMPARE(f.engine.m_lastChange, QStringLiteral("qx"));
}

// A register name applies to the next command only: the second yy carries no name. With "A or "-
// the event carries no name either.
void TestViEngine::registersAreChosenPerCommand()
{
    Fixture f;
    QCOMPARE(f.type("\"ayyyy"), QStringLiteral("56:y@a 56:y"));
    QCOMPARE(f.type("\"Ayy"), QStringLiteral("56:y"));
    QCOMPARE(f.type("\"-p"), QStringLiteral("58"));
    QCOMPARE(f.type("\"1p\"z3x"), QStringLiteral("58@1 50x3@z"));

    // setRegister writes the register named by m_regName: 'b' lands at index 11 and '7' at index
    // 7, with the linewise flag alongside. A name of 0 writes the unnamed register.
    f.engine.m_regName = 'b';
    f.engine.setRegister(QStringLiteral("bee"), true);
    f.engine.m_regName = '7';
    f.engine.setRegister(QStringLiteral("seven"), false);
    f.engine.m_regName = 0;
    f.engine.setRegister(QStringLiteral("plain"), false);
    QCOMPARE(f.engine.m_regs[11].text, QStringLiteral("bee"));
    QVERIFY(f.engine.m_regs[11].linewise);
    QCOMPARE(f.engine.m_regs[7].text, QStringLiteral("seven"));
    QCOMPARE(f.engine.m_unnamedReg.text, QStringLiteral("plain"));
    // getRegister with no name reads the unnamed register and reports its linewise flag through
    // the reference.
    bool lw = true;
    QCOMPARE(f.engine.getRegister(lw), QStringLiteral("plain"));
    QVERIFY(!lw);
    // A name outside the registers writes the unnamed one.
    f.engine.m_regName = '-';
    f.engine.setRegister(QStringLiteral("dash"), false);
    QCOMPARE(f.engine.m_unnamedReg.text, QStringLiteral("dash"));
}

void TestViEngine::insertModeRepeatsTheTextOnEsc()
{
    Fixture f;
    // A count of 3 inserts the typed text once as it is typed and sends the two extra copies as
    // one insertText on Esc.
    QCOMPARE(f.type("3ihello\\e"),
             QStringLiteral("end mode0 ins(h) ins(e) ins(l) ins(l) ins(o) ins(hellohello) mode2"));
    // The change is recorded as its key alone, with the count kept apart in m_redoCount and
    // recording stopped.
    QCOMPARE(f.engine.m_lastChange, QStringLiteral("i"));
    QCOMPARE(f.engine.m_redoCount, 3);
    QVERIFY(!f.engine.m_recording);
    // Text arriving in pieces in insert mode passes through whole.
    f.type("i");
    QCOMPARE(f.type("some text"), QStringLiteral("ins(some text)"));
}

// Columns: the change, the repeat keys, and the events of the repeat alone. A count on '.'
// replaces the recorded count, and "2d3w" replays with the product 6. Replays of insertions emit
// no mode changes: the recorded text goes out as one insertText, followed by the same 6 that h
// fixes, which Rab does not add. Motions and yanks are not changes, so '.' after them emits
// nothing.
void TestViEngine::repeatReplaysTheLastChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("events");
    QTest::newRow("3dw .") << "3dw" << "." << "11x3:d 50:d";
    QTest::newRow("3dw 2.") << "3dw" << "2." << "11x2:d 50:d";
    QTest::newRow("2d3w .") << "2d3w" << "." << "11x6:d 50:d";
    QTest::newRow("x .") << "x" << "." << "50";
    QTest::newRow("3x .") << "3x" << "." << "50x3";
    QTest::newRow("3x 5.") << "3x" << "5." << "50x5";
    QTest::newRow("dd .") << "dd" << "." << "53:d";
    QTest::newRow("\"add .") << "\"add" << "." << "53:d@a";
    QTest::newRow("J .") << "J" << "." << "63";
    QTest::newRow("p .") << "p" << "." << "58";
    QTest::newRow("rx .") << "rx" << "." << "54";
    QTest::newRow("3rx .") << "3rx" << "." << "54x3";
    QTest::newRow(">> .") << ">>" << "." << "61";
    QTest::newRow("cw .") << "cwab\x1b" << "." << "11:c 70:c 50:c ins(ab) 72:c 6";
    QTest::newRow("ci( .") << "ci(x\x1b" << "." << "48:c 70:c 50:c ins(x) 72:c 6";
    QTest::newRow("c'a .") << "c'ax\x1b" << "." << "75:c 70:c 50:c ins(x) 72:c 6";
    QTest::newRow("3sx .") << "3sx\x1b" << "." << "70x3 50x3 ins(x) 72x3 6";
    QTest::newRow("2ox .") << "2ox\x1b" << "." << "end 4x2 ins(xx) 6";
    QTest::newRow("Aab .") << "Aab\x1b" << "." << "end 21 ins(ab) 6";
    QTest::newRow("Rab .") << "Rab\x1b" << "." << "end rep(ab)";
    QTest::newRow("motion only") << "w" << "." << "";
    QTest::newRow("yank is no change") << "yy" << "." << "";
}

// A replay must leave the engine in Command, with neither the redo flag nor an undo block left
// open.
void TestViEngine::repeatReplaysTheLastChange()
{
    QFETCH(QString, change);
    QFETCH(QString, repeat);
    QFETCH(QString, events);
    Fixture f;
    f.engine.processKeys(change, false);
    f.rec.take();
    f.engine.processKeys(repeat, false);
    QCOMPARE(f.rec.take(), events);
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
    QVERIFY(!f.engine.m_redoing);
    QVERIFY(!f.engine.m_undoBlockOpened);
}

// 3ihello<Esc> and '.' insert hello three more times, not nine: the repetitions of Esc are not recorded.
void TestViEngine::repeatAfterCountedInsertIsNotSquared()
{
    Fixture f;
    f.type("3ihello\\e");
    // The recording holds one copy, so every '.' multiplies from "hello" and not from what the
    // previous repeat built.
    QCOMPARE(f.engine.insertedText(), QStringLiteral("hello"));
    QCOMPARE(f.type("."), QStringLiteral("end ins(hellohellohello) 6"));
    QCOMPARE(f.engine.insertedText(), QStringLiteral("hello"));
    QCOMPARE(f.type("."), QStringLiteral("end ins(hellohellohello) 6"));
    QCOMPARE(f.type("2."), QStringLiteral("end ins(hellohello) 6"));
}

void TestViEngine::repeatOfChangeLines()
{
    Fixture f;
    QCOMPARE(f.type("3ccnew\\e"), QStringLiteral("53x3:c 5 mode0 ins(n) ins(e) ins(w) mode2"));
    // '.' replays cc with its count of 3 and the recorded text, and a count on '.' replaces that
    // count in "2.".
    QCOMPARE(f.type("."), QStringLiteral("53x3:c 5 ins(new) 6"));
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
    QCOMPARE(f.type("Sone\\e"), QStringLiteral("53 5 mode0 ins(o) ins(n) ins(e) mode2"));
    QCOMPARE(f.type("2."), QStringLiteral("53x2 5 ins(one) 6"));
}

// Each row pairs the keys with the command id made to fail. Only the motion's event appears, never
// the operator's own commands.
void TestViEngine::failedMotionCancelsTheOperator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("failing");
    QTest::addColumn<QString>("events");
    QTest::newRow("d0 at column 0") << "d0" << int(ViCmd::LineStart) << "17:d";
    QTest::newRow("dfz without z") << "dfz" << int(ViCmd::FindCharForward) << "39:d";
    QTest::newRow("ci( outside parentheses") << "ci(" << int(ViCmd::InnerObject) << "48:c";
    QTest::newRow("cw at the end") << "cw" << int(ViCmd::WordForward) << "11:c";
    QTest::newRow("y$ on an empty line") << "y$" << int(ViCmd::LineEnd) << "20:y";
    QTest::newRow("d'a without mark a") << "d'a" << int(ViCmd::GotoMarkLine) << "75:d";
}

void TestViEngine::failedMotionCancelsTheOperator()
{
    QFETCH(QString, typed);
    QFETCH(int, failing);
    QFETCH(QString, events);
    Fixture f;
    // "x" first gives m_lastChange a known value to check against after the failure.
    f.type("x");
    f.rec.failing << failing;
    f.engine.processKeys(typed, false);
    QCOMPARE(f.rec.take(), events);
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
    // A failed motion leaves no undo block open, no operator and no pending keys.
    QVERIFY(!f.engine.m_undoBlockOpened);
    QCOMPARE(f.engine.m_operator, char16_t(0));
    QVERIFY(f.engine.m_cmdKeys.isEmpty());
    // The last change is still the one before.
    QCOMPARE(f.engine.m_lastChange, QStringLiteral("x"));
    // The same motion without an operator is an ordinary motion.
    f.rec.failing.clear();
    QCOMPARE(f.type("l"), QStringLiteral("7"));
}

void TestViEngine::replayOfARegister()
{
    Fixture f;
    // The name is reset to 0 after writing, so the following keys do not inherit it.
    f.engine.m_regName = 'q';
    f.engine.setRegister(QStringLiteral("dwix\x1bj"), false);
    f.engine.m_regName = 0;
    // The register "dwix<Esc>j" replays as dw, an insertion of x, and j. The insertion goes out
    // through the Recorder's feedback like typed text.
    QCOMPARE(f.type("@q"), QStringLiteral("59@q 11:d 50:d end mode0 ins(x) mode2 9"));
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
    // @@ without a register name replays the unnamed register.
    f.engine.setRegister(QStringLiteral("x"), true);
    // Without a name, @@ replays the unnamed register, whose content "x" deletes once. With a name
    // before it, @@ replays that register.
    QCOMPARE(f.type("@@"), QStringLiteral("59 50"));
    QCOMPARE(f.type("\"q@@"), QStringLiteral("59@q 11:d 50:d end mode0 ins(x) mode2 9"));
    // A register that ends in insert mode leaves the insertion recording for '.'.
    f.engine.m_regName = 'i';
    f.engine.setRegister(QStringLiteral("ia"), false);
    f.engine.m_regName = 0;
    // The register ends in insert mode, so the engine stays there after the replay, and the typed
    // b joins the recording: "ab".
    QCOMPARE(f.type("@ib\\e"), QStringLiteral("59@i end mode0 ins(a) ins(b) mode2"));
    QCOMPARE(f.engine.insertedText(), QStringLiteral("ab"));
}

// Columns: the register text and the number of x deletions expected. One x before the @a runs at
// every level, so the count equals MaxReplayDepth. An x after it would double that count if it
// ran, so the equal count shows that no level continues after the stop.
void TestViEngine::selfReplayingRegisterStops_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("deletions");
    QTest::newRow("@a") << "@a" << 0;
    QTest::newRow("x@a") << "x@a" << int(ViEngine::MaxReplayDepth);
    // Two replays per level would double at every level without the stop reaching the outer ones.
    QTest::newRow("@a@a") << "@a@a" << 0;
    QTest::newRow("x@ax") << "x@ax" << int(ViEngine::MaxReplayDepth);
}

void TestViEngine::selfReplayingRegisterStops()
{
    QFETCH(QString, content);
    QFETCH(int, deletions);
    Fixture f;
    f.engine.m_regName = 'a';
    f.engine.setRegister(content, false);
    f.engine.m_regName = 0;
    f.engine.processKeys(QStringLiteral("@a"), false);
    // The events are copied before take clears them.
    const QStringList ev = f.rec.events;
    f.rec.take();
    QCOMPARE(ev.count(QStringLiteral("50")), deletions);
    // The stop is reported exactly once and is the last event, so no outer level goes on after it.
    QCOMPARE(ev.count(QStringLiteral("stopped")), 1);
    QCOMPARE(ev.last(), QStringLiteral("stopped"));
    // The engine works on afterwards.
    QCOMPARE(f.type("x"), QStringLiteral("50"));
    f.engine.setRegister(QStringLiteral("x"), false);
    QCOMPARE(f.type("@@"), QStringLiteral("59 50"));
}

void TestViEngine::exLineInsideReplayedKeys()
{
    Fixture f;
    // Each ':' line ends at its carriage return, and the last line, which has no terminator, still
    // runs at the end of the keys. The \n of the \r\n pair runs as no key of its own: the next
    // event is j's 9.
    f.engine.setRegister(QStringLiteral("x:s/a/b/\rx:g/x/d\r\nj:wq"), false);
    QCOMPARE(f.type("@@"),
             QStringLiteral("59 50 mode3 ex(s/a/b/) mode2 50 mode3 ex(g/x/d) mode2 9 mode3 ex(wq) mode2"));
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
    // From insert mode a ':' line returns to insert mode.
    f.engine.setMode(ViEngine::Insert);
    f.rec.take();
    // Esc in insert mode returns to Command, then the ':' line runs and returns there, and i
    // enters insert mode again.
    f.engine.processKeys(QStringLiteral("a\x1b:w\ri"), false);
    QCOMPARE(f.rec.take(), QStringLiteral("ins(a) mode2 mode3 ex(w) mode2 end mode0"));
}

void TestViEngine::searchInsideReplayedKeys()
{
    Fixture f;
    // Three search lines follow one another: a forward one, a backward one after x, and a forward
    // one as the motion of d.
    f.engine.setRegister(QStringLiteral("/foo\rx?bar\rd/baz\r"), false);
    QStringList searches;
    // This slot is connected after the Recorder's slot, so it reads the search text and direction
    // the engine set for the same cmdFixed.
    connect(&f.engine, &ViEngine::cmdFixed, &f.rec, [&] {
        if (f.engine.m_cmd == ViCmd::SearchText)
            searches << (f.engine.m_searchForward ? QStringLiteral("/") : QStringLiteral("?")) + f.engine.m_searchText;
    });
    QCOMPARE(f.type("@@"),
             QStringLiteral("59 mode3 mode2 35 50 mode3 mode2 35 mode3 mode2 35:d 50:d"));
    QCOMPARE(searches, QStringList({"/foo", "?bar", "/baz"}));
    // The search became part of the change.
    QCOMPARE(f.engine.m_lastChange, QStringLiteral("d/baz\r"));
    searches.clear();
    // Replaying the change reruns the recorded search as the motion of d.
    QCOMPARE(f.type("."), QStringLiteral("mode3 mode2 35:d 50:d"));
    QCOMPARE(searches, QStringList({"/baz"}));
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
}

// A fresh engine remembers no mode. Opening the command line from insert mode remembers Insert,
// and restoreMode returns to it and forgets it again.
void TestViEngine::restoreModeHasADistinctNone()
{
    ViEngine e;
    Recorder rec(e);
    QCOMPARE(int(e.m_prevMode), int(ViEngine::NoMode));
    // Opened from insert mode, the command line returns to insert mode.
    e.m_cmdLineChar = ':';
    e.setMode(ViEngine::CommandLine);
    QCOMPARE(int(e.m_prevMode), int(ViEngine::Insert));
    e.restoreMode();
    QCOMPARE(int(e.m_mode), int(ViEngine::Insert));
    QCOMPARE(int(e.m_prevMode), int(ViEngine::NoMode));
    QCOMPARE(rec.take(), QStringLiteral("mode3 mode0"));
    // With nothing remembered nothing changes.
    e.restoreMode();
    QCOMPARE(rec.take(), QString());
    // A 'c' completed by a search forgets the mode, so insert mode stays.
    e.setMode(ViEngine::Command);
    e.setMode(ViEngine::CommandLine);
    e.setMode(ViEngine::Insert);
    // setPrevMode(NoMode) drops the remembered mode, so the following restoreMode emits nothing
    // and insert mode stays.
    e.setPrevMode(ViEngine::NoMode);
    rec.take();
    e.restoreMode();
    QCOMPARE(rec.take(), QString());
    QCOMPARE(int(e.m_mode), int(ViEngine::Insert));
}

// insertModeOnImeOpen switches Command to Insert, but when it is called from inside a modeChanged
// slot the engine stays in the mode being set.
void TestViEngine::imeOpenSwitchesToInsertOutsideModeChanges()
{
    Fixture f;
    f.engine.insertModeOnImeOpen();
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Insert));
    f.engine.setMode(ViEngine::Command);
    // A mode slot that closes the input method itself does not bounce the engine back to insert mode.
    connect(&f.engine, &ViEngine::modeChanged, &f.rec, [&] { f.engine.insertModeOnImeOpen(); });
    f.engine.setMode(ViEngine::Insert);
    f.engine.setMode(ViEngine::Command);
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
    // Outside command mode nothing happens.
    f.engine.setMode(ViEngine::Replace);
    f.engine.insertModeOnImeOpen();
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Replace));
}

void TestViEngine::countsSaturate()
{
    Fixture f;
    // Twenty nines saturate the count at MaxCount instead of overflowing int.
    f.type("99999999999999999999");
    QCOMPARE(f.engine.m_count, int(ViEngine::MaxCount));
    QCOMPARE(f.type("x"), QStringLiteral("50x%1").arg(ViEngine::MaxCount));
    // Both counts are INT_MAX, and their product saturates at MaxCount, which is also what
    // m_redoCount keeps.
    QCOMPARE(f.type("2147483647d2147483647w"), QStringLiteral("11x%1:d 50:d").arg(ViEngine::MaxCount));
    QCOMPARE(f.engine.m_redoCount, int(ViEngine::MaxCount));
    f.type("99999d99999d");
    QCOMPARE(f.engine.m_redoCount, int(ViEngine::MaxCount));
    QCOMPARE(ViEngine::saturatedProduct(ViEngine::MaxCount, ViEngine::MaxCount), int(ViEngine::MaxCount));
    // 46341 x 46341 = 2147488281, which passes INT_MAX, so the product saturates rather than
    // wrapping. 3 x 7 stays exact.
    QCOMPARE(ViEngine::saturatedProduct(46341, 46341), int(ViEngine::MaxCount));
    QCOMPARE(ViEngine::saturatedProduct(3, 7), 21);
}

// A count whose text would pass the cap is refused before anything is built: Esc and '.' say so instead.
void TestViEngine::countsThatWouldPassTheCapAreRefused()
{
    Fixture f;
    // The typed text goes out once, and countTooLarge replaces the insertion of the extra copies
    // before the return to Command.
    QCOMPARE(f.type("99999999ihello\\e"),
             QStringLiteral("end mode0 ins(h) ins(e) ins(l) ins(l) ins(o) big mode2"));
    QCOMPARE(int(f.engine.m_mode), int(ViEngine::Command));
    // '.' with such a count neither moves nor opens a line.
    f.type("Aab\\e");
    // The refused '.' emits countTooLarge and fixes no command. The plain '.' after it still
    // works.
    QCOMPARE(f.type("99999999."), QStringLiteral("end big"));
    QCOMPARE(f.type("."), QStringLiteral("end 21 ins(ab) 6"));
    // An empty insertion fits any count, so the huge count is accepted until text is typed.
    QCOMPARE(f.type("99999999o\\e"), QStringLiteral("end 4x99999999 mode0 ins() mode2"));
    QCOMPARE(f.type("99999999ox\\e"), QStringLiteral("end 4x99999999 mode0 ins(x) big mode2"));

    const int cap = ViEngine::MaxBuiltText;
    // fitsBuiltText compares length x count against the cap: 2 x (cap / 2) fits, one copy more
    // does not. MaxCount copies of one character already pass it.
    QVERIFY(ViEngine::fitsBuiltText(2, cap / 2));
    QVERIFY(!ViEngine::fitsBuiltText(2, cap / 2 + 1));
    QVERIFY(!ViEngine::fitsBuiltText(1, ViEngine::MaxCount));
    QVERIFY(ViEngine::fitsBuiltText(0, ViEngine::MaxCount));
    // One copy is never built: a register larger than the cap is still put once.
    QVERIFY(ViEngine::fitsBuiltText(qint64(cap) * 4, 1));
    QCOMPARE(ViEngine::repeated(QStringLiteral("abc"), 4), QStringLiteral("abcabcabcabc"));
    // repeated returns an empty string for zero copies and for any result that would pass the cap.
    QCOMPARE(ViEngine::repeated(QStringLiteral("abc"), 0), QString());
    QCOMPARE(ViEngine::repeated(QStringLiteral("ab"), cap / 2 + 1), QString());
}

// R records the keys typed, not what the view reports: overtyping the same character inserts nothing.
void TestViEngine::replaceRecordsTheTypedKeys()
{
    // A bare engine with its own slot. That slot reports nothing back for "a", as the view does
    // when a character is overtyped with itself.
    ViEngine e;
    QStringList events;
    connect(&e, &ViEngine::replaceText, &e, [&](const QString &t) {
        events << QStringLiteral("rep(%1)").arg(t);
        e.appendInsertedText(t == QStringLiteral("a") ? QString() : t);
    });
    e.setMode(ViEngine::Command);
    e.processKeys(QStringLiteral("Rax\x1b"), false);
    // The recording still holds "ax" although the view reported only "x".
    QCOMPARE(e.insertedText(), QStringLiteral("ax"));
    events.clear();
    e.processKeys(QStringLiteral("."), false);
    QCOMPARE(events, QStringList{QStringLiteral("rep(ax)")});
    // Backspace takes back the last key.
    e.processKeys(QStringLiteral("Rxyz"), false);
    // Backspace removes the last recorded key, leaving "xy" from "xyz".
    e.backSpaceInsertedText();
    QCOMPARE(e.insertedText(), QStringLiteral("xy"));
}

// A search line of a script sets the direction that n follows and N reverses.
void TestViEngine::searchLinesSetTheDirectionOfN()
{
    Fixture f;
    // The second argument picks the direction n follows. With false, n fixes 38 as it does with no
    // search yet, and N fixes 37. With true the two swap.
    f.engine.runTextCommand(QStringLiteral("x"), false);
    f.rec.take();
    QCOMPARE(f.type("nN"), QStringLiteral("38 37"));
    f.engine.runTextCommand(QStringLiteral("x"), true);
    f.rec.take();
    QCOMPARE(f.type("nN"), QStringLiteral("37 38"));
}

void TestViEngine::backSpaceAndChopTrimTheRecording()
{
    Fixture f;
    f.type("iabcdef");
    // Backspace removes one character from the recording.
    f.engine.backSpaceInsertedText();
    QCOMPARE(f.engine.insertedText(), QStringLiteral("abcde"));
    // chopInsertedText removes the given text only when the recording ends with it. "x" does not
    // match, so nothing changes.
    f.engine.chopInsertedText(QStringLiteral("de"));
    QCOMPARE(f.engine.insertedText(), QStringLiteral("abc"));
    f.engine.chopInsertedText(QStringLiteral("x"));
    QCOMPARE(f.engine.insertedText(), QStringLiteral("abc"));
    // Esc ends the recording, so the backspace and append after it leave "abc" as it is.
    f.type("\\e");
    // Not recording: nothing changes.
    f.engine.backSpaceInsertedText();
    f.engine.appendInsertedText(QStringLiteral("zz"));
    QCOMPARE(f.engine.insertedText(), QStringLiteral("abc"));
}

// The .moc include is required because TestViEngine is declared with Q_OBJECT in this .cpp.
QTEST_GUILESS_MAIN(TestViEngine)
#include "test_ViEngine.moc"
