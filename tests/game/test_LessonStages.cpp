// Every shipped stage as a player meets it: the comment at the top of the stage says what each grey region must
// become, and making exactly those edits with the keys and the paste command clears the stage at Esc.
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include "Document.h"
#include "EditView.h"
#include "FakeViewHost.h"
#include "GameFinishedDlg.h"
#include "GameMgr.h"
#include "GameRecords.h"
#include "ScriptedPrompter.h"
#include "TypeSettings.h"

namespace {
// Columns of the default font that the game view shows in the window of a first start (42), less room for a
// vertical scroll bar; an instruction line longer than that is cut off. The document map covers the first line's
// last ten columns.
constexpr int VisibleColumns = 40;
constexpr int FirstLineColumns = 30;

struct Region
{
    QString oldText;
    QString newText;
};

// The regions of a lesson text in order, read independently of the game's own splitter.
QList<Region> regionsOf(const QString &text)
{
    QList<Region> regions;
    Region *open = nullptr;
    bool afterBar = false;
    for (QChar c : text) {
        if (!open) {
            if (c == u'《') {
                regions.append(Region());
                open = &regions.last();
                afterBar = false;
            }
        } else if (c == u'》') {
            open = nullptr;
        } else if (c == u'｜' && !afterBar) {
            afterBar = true;
        } else {
            (afterBar ? open->newText : open->oldText) += c;
        }
    }
    return regions;
}

// The instruction: the comment lines the stage's text starts with.
QStringList instructionLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("//")))
            break;
        lines.append(line);
    }
    return lines;
}

// Why the instruction does not say what the region becomes; empty when it does. A deletion is named as one; a new
// text is quoted as it stands, line by line when it breaks lines; a new text of blanks alone is named in words.
QString unstated(const QString &instruction, const Region &r)
{
    const QString flat = QString(instruction).replace(QStringLiteral("\n// "), QStringLiteral(" "));
    if (r.newText.isEmpty()) {
        if (!flat.contains(QLatin1String("delete")) && !flat.contains(QLatin1String("move")))
            return QStringLiteral("the deletion of \"%1\" is not asked for").arg(r.oldText);
        return QString();
    }
    if (r.newText.trimmed().isEmpty()) {
        if (r.newText.contains(QLatin1Char('\t')) && !flat.contains(QLatin1String("tab")))
            return QStringLiteral("the tab to insert is not named");
        return QString();
    }
    const bool plain = !r.newText.contains(QLatin1Char('\n')) && !r.newText.contains(QLatin1Char('\t'));
    const QStringList parts = plain ? QStringList{r.newText} : r.newText.split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        const QString shown = plain ? part : part.trimmed();
        if (!shown.isEmpty() && !flat.contains(QLatin1Char('"') + shown + QLatin1Char('"')))
            return QStringLiteral("the new text \"%1\" is not quoted").arg(shown);
    }
    return QString();
}
} // namespace

class TestLessonStages : public QObject
{
    Q_OBJECT

private slots:
    void everyStageSaysWhatToTypeAndIsClearedByIt_data();
    void everyStageSaysWhatToTypeAndIsClearedByIt();
};

void TestLessonStages::everyStageSaysWhatToTypeAndIsClearedByIt_data()
{
    QTest::addColumn<int>("lesson");
    for (int lesson = 1; lesson <= GameRecords::LessonCount; ++lesson)
        QTest::newRow(qPrintable(QStringLiteral("lesson %1").arg(lesson))) << lesson;
}

void TestLessonStages::everyStageSaysWhatToTypeAndIsClearedByIt()
{
    QFETCH(int, lesson);
    FakeViewHost host;
    QByteArray data2(GameRecords::Data2Size, '\0');
    GameMgr game(&data2, &host.store());
    game.setClock([] { return qint64(0); });
    int finishes = 0;
    game.setFinishRunner([&finishes](GameFinishedDlg &) {
        ++finishes;
        return int(QDialog::Rejected);
    });
    host.game = &game;
    auto *doc = new Document;
    doc->setNewLineCode(NewLineCode::LF);
    EditView view(&host, doc, host.testTypeSettings(QStringLiteral("CPP")));
    view.m_gameView = true;
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ScriptedPrompter prompter;

    game.start(lesson, &view);
    for (int stage = 1; stage <= GameMgr::StageCount; ++stage) {
        const QString where = QStringLiteral("stage %1-%2: ").arg(lesson).arg(stage);
        QCOMPARE(game.stage(), stage);
        const QList<Region> regions = regionsOf(readUtf8File(GameMgr::lessonPath(lesson, stage)));
        const std::vector<int64_t> ranges = view.m_stageRanges;
        QCOMPARE(ranges.size(), size_t(regions.size()) * 2);

        // What the screen says.
        const QStringList lines = instructionLines(view.allText());
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("// Lesson %1-%2: ").arg(lesson).arg(stage)),
                 qPrintable(where + lines.value(0)));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines.at(i).size() <= (i == 0 ? FirstLineColumns : VisibleColumns),
                     qPrintable(where + QStringLiteral("too wide: ") + lines.at(i)));
        }
        for (const Region &r : regions) {
            const QString why = unstated(lines.join(QLatin1Char('\n')), r);
            QVERIFY2(why.isEmpty(), qPrintable(where + why));
        }

        // Exactly those edits, the last region first so the earlier positions stay put.
        for (qsizetype i = regions.size() - 1; i >= 0; --i) {
            const int start = int(ranges.at(size_t(i) * 2));
            const int end = int(ranges.at(size_t(i) * 2 + 1));
            view.setCursorPosition(start);
            for (int k = start; k < end; ++k)
                QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
            if (!regions.at(i).newText.isEmpty()) {
                QApplication::clipboard()->setText(regions.at(i).newText);
                view.paste();
            } else if (end > start) {
                QTest::keyClick(&view, Qt::Key_Delete);
            }
        }
        prompter.answer(Prompter::Ok);
        if (stage < GameMgr::StageCount)
            prompter.answer(Prompter::Ok);
        QTest::keyClick(&view, Qt::Key_Escape);
        const QStringList texts = prompter.takeTexts();
        QVERIFY2(!texts.isEmpty() && texts.first().startsWith(QStringLiteral("<p>Lesson-%1 #%2/5 Cleared.").arg(lesson).arg(stage)),
                 qPrintable(where + texts.value(0) + QStringLiteral("\ngot:\n") + view.allText() +
                            QStringLiteral("\nwanted:\n") + game.target()));
    }
    QCOMPARE(finishes, 1);
    QCOMPARE(GameRecords::lessonRecord(data2, lesson).count, 1u);
    QCOMPARE(prompter.unusedAnswers(), 0);
}

QTEST_MAIN(TestLessonStages)
#include "test_LessonStages.moc"
