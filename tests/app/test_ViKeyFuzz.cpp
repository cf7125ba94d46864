// Random vi keys typed into the shown window, checked against a plain model of what they may do. After a visual
// selection (v or V with random motions), a command that starts insert or replace mode and typed text: the text
// holds every character it held before, in order, plus the typed ones (R overtypes at most one character per
// typed key); r changes at most the one character at the cursor. TLN_SEED=n replays one seed.
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <vector>

#include "AppTestUtil.h"
#include "GlobalSettings.h"
#include "TestSeeds.h"
#include "ViEngine.h"

using AppTest::Fixture;

namespace {

// Length of the longest common subsequence: how much of a stays, in order, in b.
int commonSubsequence(const QString &a, const QString &b)
{
    // Single-row dynamic programming over b: row[j+1] holds the common subsequence length of a's
    // prefix so far and b's first j+1 characters, and diagonal carries the previous row's value at
    // j. For a="ab" and b="xab" the row ends as 0,0,1,2, giving 2.
    std::vector<int> row(b.size() + 1, 0);
    for (qsizetype i = 0; i < a.size(); ++i) {
        int diagonal = 0;
        for (qsizetype j = 0; j < b.size(); ++j) {
            const int up = row[j + 1];
            row[j + 1] = a.at(i) == b.at(j) ? diagonal + 1 : std::max(row[j + 1], row[j]);
            diagonal = up;
        }
    }
    return row[b.size()];
}

QString randomText(QRandomGenerator &rng)
{
    static const QString words[] = {QStringLiteral("alpha"), QStringLiteral("be"), QStringLiteral("x"),
                                    QStringLiteral("(ab)"), QStringLiteral("c.d"), QStringLiteral("\"q\""),
                                    QStringLiteral("{z}"), QStringLiteral("123")};
    QString text;
    // Builds two to six lines, some indented by up to four blanks, each with zero to four words.
    // The last line gets a newline only half the time, so text without a final newline is also
    // tried.
    const int lines = 2 + int(rng.bounded(5));
    for (int l = 0; l < lines; ++l) {
        if (rng.bounded(3) == 0)
            text += QString(int(rng.bounded(5)), QLatin1Char(' '));
        const int n = int(rng.bounded(5));
        for (int w = 0; w < n; ++w) {
            if (w > 0)
                text += QLatin1Char(' ');
            text += words[rng.bounded(int(std::size(words)))];
        }
        if (l + 1 < lines || rng.bounded(2) == 0)
            text += QLatin1Char('\n');
    }
    return text;
}

QString pick(QRandomGenerator &rng, const QStringList &from)
{
    return from.at(int(rng.bounded(int(from.size()))));
}

void typeKeys(QWidget *w, const QString &keys)
{
    for (const QChar ch : keys) {
        // Escape is sent as its key and every other character as a Latin-1 key click, so only
        // ASCII is typed.
        if (ch == QChar(27))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::keyClick(w, ch.toLatin1());
    }
}

} // namespace

class TestViKeyFuzz : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points the process settings at a temporary directory that lives as long as the test object.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }
    void visualThenInsertKeepsEveryCharacter_data();
    void visualThenInsertKeepsEveryCharacter();

private:
    QTemporaryDir m_settings;
};

void TestViKeyFuzz::visualThenInsertKeepsEveryCharacter_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 s : testSeeds({1, 2, 3, 4}))
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s;
}

void TestViKeyFuzz::visualThenInsertKeepsEveryCharacter()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    Fixture f;
    {
        // Turns vi command keys on in the stored settings before the window is made. The scope
        // writes the settings and drops the object first.
        GlobalSettings stored(&f.store());
        stored.setFlag(GlobalSettings::Flag::viCommand, true);
        stored.write();
    }
    MainWindow &w = f.makeShown({f.write(QStringLiteral("fuzz.txt"), QByteArray())});
    EditView *view = f.view(0);
    view->setFocus();
    const QStringList motions = {QStringLiteral("h"), QStringLiteral("j"), QStringLiteral("k"), QStringLiteral("l"),
                                 QStringLiteral("w"), QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("0"),
                                 QStringLiteral("$"), QStringLiteral("^"), QStringLiteral("G"), QStringLiteral("gg"),
                                 QStringLiteral("2l"), QStringLiteral("3j"), QStringLiteral("W"), QStringLiteral("}")};
    const QStringList commands = {QStringLiteral("i"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("I"),
                                  QStringLiteral("o"), QStringLiteral("O"), QStringLiteral("R"), QStringLiteral("r"),
                                  QStringLiteral("2A"), QStringLiteral("3i"), QStringLiteral(".")};
    const QString typable = QStringLiteral("xyz12 ");
    // What '.' repeats.
    QString lastCommand;
    QString lastTyped;

    for (int round = 0; round < 120; ++round) {
        // Loads fresh text every eight rounds, or sooner once repeated insertions push it past 600
        // characters. This bounds the text and with it the quadratic subsequence check.
        if (round % 8 == 0 || view->textLength() > 600) {
            view->selectAll();
            view->insertText(randomText(rng));
            view->setCursorPosition(0);
        }
        // Each round starts with Escape and zero to three motions, so the cursor starts anywhere
        // and the mode is asserted to be Command.
        QString keys = QString(QChar(27));
        for (int k = int(rng.bounded(4)); k > 0; --k)
            keys += pick(rng, motions);
        typeKeys(view, keys);
        QCOMPARE(w.viMode(), int(ViEngine::Command));

        // before is taken after the motions, so only the visual keys and the command can change
        // the text.
        const QString before = view->allText();
        QString visual = rng.bounded(2) ? QStringLiteral("v") : QStringLiteral("V");
        for (int k = int(rng.bounded(4)); k > 0; --k)
            visual += pick(rng, motions);
        QString command = pick(rng, commands);
        // '.' with nothing yet to repeat is replaced by A.
        if (command == QLatin1String(".") && lastCommand.isEmpty())
            command = QStringLiteral("A");
        // In character mode i and a begin a text object, not an insertion.
        const bool startsObject = command.endsWith(QLatin1Char('i')) || command == QLatin1String("a");
        if (visual.startsWith(QLatin1Char('v')) && startsObject)
            visual[0] = QLatin1Char('V');
        QString typed;
        for (int k = 1 + int(rng.bounded(4)); k > 0; --k)
            typed += typable.at(int(rng.bounded(int(typable.size()))));
        // r replaces a single character, so only one typed key follows it.
        if (command == QLatin1String("r"))
            typed.truncate(1);
        QString sequence = visual + command;
        // '.' replays the last command with its text, so nothing is typed after it.
        if (command != QLatin1String("."))
            sequence += typed;
        // Neither r nor '.' leaves the editor in insert mode, so no Escape is added after them.
        if (command != QLatin1String("r") && command != QLatin1String("."))
            sequence += QChar(27);
        typeKeys(view, sequence);
        const QString after = view->allText();
        // Every sequence must end back in Command mode with the cursor inside the text.
        QCOMPARE(w.viMode(), int(ViEngine::Command));
        QVERIFY(view->cursorPosition() >= 0 && view->cursorPosition() <= view->textLength());

        const bool repeat = command == QLatin1String(".");
        // For the checks, '.' stands for the command it repeats, with that command's typed text.
        if (repeat) {
            // (In character mode a repeated i or a begins a text object and inserts nothing.)
            command = lastCommand;
            typed = lastTyped;
        } else {
            lastCommand = command;
            lastTyped = typed;
        }
        // kept is how many characters of before are still present, in order, in after.
        const int kept = commonSubsequence(before, after);
        QString why;
        if (command == QLatin1String("r")) {
            // r keeps the length and may change one character, so kept may be one short: "abc"
            // becoming "axc" gives kept 2, which is at least 3-1.
            if (after.size() != before.size() || kept < before.size() - 1)
                why = QStringLiteral("r changed more than the character at the cursor");
        } else if (command == QLatin1String("R")) {
            // R never shortens the text and may overtype one character per typed key: with a
            // 10-character before and 3 typed keys, kept must be at least 7.
            if (kept < before.size() - typed.size() || after.size() < before.size())
                why = QStringLiteral("R took more than it overtyped");
        } else if (kept != before.size()) {
            why = QStringLiteral("text went missing");
        } else if (!repeat && after.size() < before.size() + typed.size()) {
            why = QStringLiteral("the typed text is not all there");
        }
        if (!why.isEmpty()) {
            QString shown = sequence;
            shown.replace(QChar(27), QStringLiteral("<Esc>"));
            // The message names the seed and round so the failure can be replayed, and shows
            // Escape as <Esc>.
            QFAIL(qPrintable(QStringLiteral("%1 (seed %2, round %3): keys %4%5\nbefore: %6\nafter:  %7")
                                 .arg(why + QStringLiteral(" [%1 %2]").arg(command, typed))
                                 .arg(seed)
                                 .arg(round)
                                 .arg(QString(keys).replace(QChar(27), QStringLiteral("<Esc>")), shown, before,
                                      after)));
        }
    }
}

QTEST_MAIN(TestViKeyFuzz)
#include "test_ViKeyFuzz.moc"
