// Hand-overs that come in floods, through real local sockets, to a real window that shows real message boxes.
#include <QLocalSocket>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <array>
#include <functional>

#include "AppTestUtil.h"
#include "InPlaceFile.h"
#include "ScriptedPrompter.h"
#include "SingleApplication.h"
#include "StartArgs.h"
#include "WalkCounter.h"
#include "WidgetPrompter.h"

using AppTest::Fixture;

namespace {
const int timeout = 30000;

// Answers every message box that opens, and keeps what they said and how many were open at once.
class BoxWatcher : public QObject
{
public:
    // Leaves the first box open while hold() says so.
    explicit BoxWatcher(int answer = QMessageBox::No, std::function<bool()> hold = {})
        : m_answer(answer)
        , m_hold(std::move(hold))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::look);
        m_timer.start(20);
    }

    QStringList texts;
    // Each box's frame, and the screen it is on.
    QList<QRect> frames;
    QList<QRect> screens;
    int mostAtOnce = 0;

private:
    void look()
    {
        int open = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(w) && w->isVisible())
                ++open;
        }
        mostAtOnce = std::max(mostAtOnce, open);
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (texts.isEmpty() && m_hold && m_hold())
                return;
            texts << box->text();
            frames << box->frameGeometry();
            screens << box->screen()->availableGeometry();
            box->done(box->standardButtons() & m_answer ? m_answer : int(QMessageBox::Ok));
        }
    }

    int m_answer;
    std::function<bool()> m_hold;
    QTimer m_timer;
};

// Counts the paints of a window's widgets while it is opening files.
class PaintCounter : public QObject
{
public:
    PaintCounter(MainWindow *window, int *count)
        : m_window(window)
        , m_count(count)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window && m_window->isOpeningFiles())
            ++*m_count;
        return false;
    }

private:
    MainWindow *m_window;
    int *m_count;
};

// How many lines of a box's text show path in quotes: whole, or elided in the middle as a box elides a name wider
// than itself, which keeps the name's start and its end (where the folder's own name is) around an ellipsis.
int linesShowing(const QString &text, const QString &path)
{
    const QString quoted = QLatin1Char('\'') + path + QLatin1Char('\'');
    int shown = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype dots = line.indexOf(QChar(0x2026));
        const QString head = line.left(dots);
        const QString tail = line.mid(dots + 1);
        if (line == quoted
            || (dots > 0 && tail.size() > 1 && head.size() + tail.size() < quoted.size() && quoted.startsWith(head)
                && quoted.endsWith(tail) && tail.contains(QLatin1Char('/'))))
            ++shown;
    }
    return shown;
}

void send(const QString &message)
{
    auto *client = new QLocalSocket;
    client->connectToServer(SingleApplication::userServerName());
    if (!client->waitForConnected(timeout))
        qWarning("cannot connect");
    client->write(message.toUtf8());
    client->disconnectFromServer();
    QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
}
} // namespace

class TestHandOverFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTest::setUpProcess(m_settings.path());
        Prompter::set(&m_prompter);
        QVERIFY(app()->tryListen());
    }
    void cleanupTestCase() { Prompter::set(nullptr); }

    // Many hand-overs of folders while the box of the first is open: never a box inside a box, and every
    // folder is told about.
    void floodWhileBoxOpen()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        // Before the window's slot, which opens the first box inside the signal.
        QSignalSpy received(app(), &SingleApplication::onRecieved);
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        // The first box stays open until every hand-over has come, however slowly they come.
        BoxWatcher watcher(QMessageBox::No, [&] { return received.count() < 40; });
        QStringList folders;
        for (int i = 0; i < 40; ++i) {
            folders << QDir(f.path(QStringLiteral("folder%1").arg(i))).absolutePath();
            QVERIFY(QDir().mkpath(folders.last()));
            send(folders.last());
        }
        QTRY_VERIFY_WITH_TIMEOUT(received.count() == 40 && !QApplication::activeModalWidget(), timeout);
        QTest::qWait(200);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(watcher.mostAtOnce, 1);
        // The first folder's box, then one for all that came while it was open, which names some and counts the
        // rest.
        QVERIFY2(linesShowing(watcher.texts.first(), folders.first()) == 1, qPrintable(watcher.texts.first()));
        QCOMPARE(watcher.texts.size(), 2);
        int told = 0;
        for (const QString &text : std::as_const(watcher.texts)) {
            told += int(text.count(QStringLiteral("is a folder, not a file.")));
            const QRegularExpressionMatch more = QRegularExpression(QStringLiteral("and (\\d+) more")).match(text);
            if (more.hasMatch())
                told += more.captured(1).toInt();
        }
        QCOMPARE(told, 40);
        QCOMPARE(f.tabTexts(), QStringList{"Untitled-1"});
        disconnect(link);
    }

    // One hand-over of 200 folders: one box.
    void manyFoldersOneBox()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        BoxWatcher watcher;
        QStringList folders;
        for (int i = 0; i < 200; ++i) {
            folders << QDir(f.path(QStringLiteral("many/f%1").arg(i))).absolutePath();
            QVERIFY(QDir().mkpath(folders.last()));
        }
        // A folder named again and again is told once.
        send(StartArgs::toMessage(folders + QStringList(30, folders.first())));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.texts.isEmpty() && !QApplication::activeModalWidget(), timeout);
        QTest::qWait(200);
        QCOMPARE(watcher.texts.size(), 1);
        QCOMPARE(linesShowing(watcher.texts[0], folders.first()), 1);
        // As many as the box takes are named, the rest counted.
        const QString &text = watcher.texts[0];
        const QRegularExpressionMatch more = QRegularExpression(QStringLiteral("and (\\d+) more")).match(text);
        QVERIFY2(more.hasMatch(), qPrintable(text));
        const int named = int(text.count(QStringLiteral("is a folder, not a file.")));
        QVERIFY(named >= 1);
        QCOMPARE(named + more.captured(1).toInt(), 200);
        disconnect(link);
    }

    // Files that do not exist: one question for all of them.
    void missingFilesOneQuestion()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        BoxWatcher watcher(QMessageBox::Yes);
        QStringList files;
        for (int i = 0; i < 5; ++i)
            files << QDir(f.path(QStringLiteral("new%1.txt").arg(i))).absolutePath();
        send(StartArgs::toMessage(files));
        QTRY_COMPARE_WITH_TIMEOUT(w.tabWidget()->count(), 5, timeout);
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY(watcher.texts[0].contains(QStringLiteral("These 5 files do not exist")));
        disconnect(link);
    }

    // A hand-over that comes while a dialog of the user's is open waits until it has closed.
    void waitsForTheUsersDialog()
    {
        Fixture f;
        const QString file = f.write(QStringLiteral("later.txt"), "text\n");
        MainWindow &w = f.makeShown();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        QSignalSpy received(app(), &SingleApplication::onRecieved);
        bool openedWhileOpen = true;
        bool closed = false;
        QTimer::singleShot(0, &w, [&] {
            QMessageBox box(QMessageBox::Information, QStringLiteral("TessolinEditor"), QStringLiteral("busy"),
                            QMessageBox::Ok, &w);
            QTimer::singleShot(0, [&] { send(file); });
            // Closed once the hand-over has come, and it was received inside this box's loop.
            QTimer check;
            connect(&check, &QTimer::timeout, &box, [&] {
                if (received.count() == 0)
                    return;
                openedWhileOpen = w.indexOfFile(file) >= 0;
                box.accept();
            });
            check.start(20);
            box.exec();
            closed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(closed, timeout);
        QCOMPARE(openedWhileOpen, false);
        QTRY_VERIFY_WITH_TIMEOUT(w.indexOfFile(file) >= 0, timeout);
        QCOMPARE(f.tabTexts(), QStringList{"later.txt"});
        disconnect(link);
    }

    // Boxes that name files stay within the screen, however long the names and however many: a name longer than
    // the system takes is refused at once, others are elided in the middle, and a list is cut with a count.
    void boxesStayWithinTheScreen_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("parts"); // names in a path
        QTest::addColumn<int>("partBytes");
        QTest::addColumn<bool>("folders"); // made as folders, else missing files
        QTest::addColumn<QString>("said");
        QTest::newRow("a name of a megabyte") << 1 << 1 << 1000000 << false << "longer than the system allows";
        QTest::newRow("a long missing name") << 1 << 16 << 240 << false << "is not exists";
        QTest::newRow("many long missing names") << 300 << 2 << 250 << false << "do not exist";
        QTest::newRow("many long folders") << 60 << 1 << 250 << true << "is a folder";
    }
    void boxesStayWithinTheScreen()
    {
        QFETCH(int, count);
        QFETCH(int, parts);
        QFETCH(int, partBytes);
        QFETCH(bool, folders);
        QFETCH(QString, said);
        Fixture f;
        MainWindow &w = f.makeShown();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        QSignalSpy received(app(), &SingleApplication::onRecieved);
        BoxWatcher watcher;
        const QString root = QDir(f.path(QStringLiteral("r"))).absolutePath();
        QStringList names;
        for (int i = 0; i < count; ++i) {
            QString name = root;
            // Each part starts with the name's number, so that no two names are the same.
            const QString part = QStringLiteral("/%1").arg(i, 6, 10, QLatin1Char('0')) + QString(partBytes - 6, u'n');
            for (int k = 0; k < parts; ++k)
                name += part;
            if (folders)
                QVERIFY(QDir().mkpath(name));
            names << name;
        }
        send(StartArgs::toMessage(names));
        QTRY_VERIFY_WITH_TIMEOUT(received.count() == 1 && !watcher.texts.isEmpty()
                                     && !QApplication::activeModalWidget() && !w.isOpeningFiles(),
                                 timeout);
        disconnect(link);
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts[0].contains(said), qPrintable(watcher.texts[0].left(300)));
        QVERIFY2(watcher.screens[0].contains(watcher.frames[0]),
                 qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                                .arg(watcher.frames[0].width())
                                .arg(watcher.frames[0].height())
                                .arg(watcher.screens[0].width())
                                .arg(watcher.screens[0].height())));
        QCOMPARE(f.tabTexts(), QStringList{"Untitled-1"});
    }

    // The work of a hand-over grows with its names, not with their square: ten times the names, about ten times the
    // tabs and the folder entries the window looks at and the tabs its bar places (a square would be a hundred
    // times); and the window paints while a large one is opened. The time it takes is tln-bench handover's to tell.
    void handOverWorkGrowsLinearly_data()
    {
        QTest::addColumn<bool>("existing"); // files that exist, else names of none (not made when asked)
        QTest::addColumn<int>("few");
        QTest::newRow("missing names") << false << 4000;
        QTest::newRow("existing files") << true << 100;
    }
    void handOverWorkGrowsLinearly()
    {
        QFETCH(bool, existing);
        QFETCH(int, few);
        ScriptedPrompter prompter;
        // Short names, so that forty thousand fit in one message.
        QTemporaryDir dir(QStringLiteral("/tmp/tlnXXXXXX"));
        QVERIFY(dir.isValid());
        // Each size in a folder of its own, as a user's files are: a look through the folder for each file grows
        // with the square of the files.
        auto names = [&](int n, const QString &folder) {
            QStringList list;
            if (!QDir(dir.path()).mkdir(folder))
                return list;
            for (int i = 0; i < n; ++i) {
                list << dir.filePath(folder + QLatin1Char('/') + QString::number(i));
                if (existing) {
                    QFile file(list.last());
                    if (!file.open(QIODevice::WriteOnly) || file.write("a\nb\n") != 4)
                        qWarning("cannot write %s", qPrintable(list.last()));
                }
            }
            return list;
        };
        struct Work
        {
            qint64 tabs = -1;
            qint64 entries = -1;
            qint64 placed = -1;
            int paints = 0;
        };
        auto workOf = [&](const QStringList &list) {
            Work work;
            Fixture f;
            MainWindow &w = f.makeShown();
            // Before the window's own slot: the count starts when the message is there.
            qint64 tabs = -1;
            qint64 entries = -1;
            qint64 placed = -1;
            const auto start = connect(app(), &SingleApplication::onRecieved, &w, [&] {
                tabs = WalkCounter::count(WalkCounter::Tabs);
                entries = WalkCounter::count(WalkCounter::FolderEntries);
                placed = WalkCounter::count(WalkCounter::LaidOutTabs);
            });
            const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
            PaintCounter counter(&w, &work.paints);
            if (!existing)
                prompter.answer(Prompter::No);
            send(StartArgs::toMessage(list));
            const bool done = QTest::qWaitFor(
                [&] {
                    return tabs >= 0 && !w.isOpeningFiles()
                        && (!existing || (w.tabWidget()->count() == list.size()
                                          && w.tabWidget()->currentIndex() == list.size() - 1));
                },
                10 * timeout);
            // With what the opening left for the event loop (one look for the leftovers of saves a file).
            QCoreApplication::sendPostedEvents();
            disconnect(start);
            disconnect(link);
            if (done) {
                work.tabs = WalkCounter::count(WalkCounter::Tabs) - tabs;
                work.entries = WalkCounter::count(WalkCounter::FolderEntries) - entries;
                work.placed = WalkCounter::count(WalkCounter::LaidOutTabs) - placed;
            }
            return work;
        };
        const Work small = workOf(names(few, QStringLiteral("a")));
        const Work large = workOf(names(10 * few, QStringLiteral("b")));
        QVERIFY(small.tabs >= 0 && large.tabs >= 0);
        qInfo("%d names: %lld tabs and %lld folder entries looked at, %lld tabs placed; %d names: %lld, %lld and %lld",
              few, small.tabs, small.entries, small.placed, 10 * few, large.tabs, large.entries, large.placed);
        // Ten times the names, and a little for what does not grow with them.
        const auto linear = [&](qint64 smallCount, qint64 largeCount) { return largeCount <= 12 * smallCount + 64; };
        QVERIFY2(linear(small.tabs, large.tabs),
                 qPrintable(QStringLiteral("tabs: %1 against %2").arg(large.tabs).arg(small.tabs)));
        QVERIFY2(linear(small.entries, large.entries),
                 qPrintable(QStringLiteral("folder entries: %1 against %2").arg(large.entries).arg(small.entries)));
        QVERIFY2(linear(small.placed, large.placed),
                 qPrintable(QStringLiteral("tabs placed: %1 against %2").arg(large.placed).arg(small.placed)));
        if (existing)
            QVERIFY2(large.paints >= 2, qPrintable(QString::number(large.paints)));
        QCOMPARE(prompter.texts().size(), existing ? 0 : 2);
    }

    // Between two turns of the event loop, where a key typed meanwhile is answered, a large hand-over does a
    // bounded share of its work, in the turns after its last file too: a few files opened, the tabs added placed, a
    // few tabs looked at for each file, and the files' folder read once at most.
    void everyTurnDoesBoundedWork()
    {
        const int n = 400;
        Fixture f;
        const QString folder = QDir(f.path(QStringLiteral("turns"))).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        QStringList files;
        for (int i = 0; i < n; ++i) {
            files << folder + QStringLiteral("/f%1.txt").arg(i);
            QFile file(files.last());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a\nb\n") == 4);
        }
        MainWindow &w = f.makeShown();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        // Looks at the counts at every turn of the event loop and keeps the most that one turn added.
        struct Turn
        {
            std::array<qint64, WalkCounter::Kinds> counts{};
            int tabs = 0;
        };
        const auto now = [&] {
            Turn t;
            for (int k = 0; k < WalkCounter::Kinds; ++k)
                t.counts[size_t(k)] = WalkCounter::count(WalkCounter::Kind(k));
            t.tabs = w.tabWidget()->count();
            return t;
        };
        Turn last = now();
        Turn most;
        int turns = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, &w, [&] {
            const Turn t = now();
            for (size_t k = 0; k < t.counts.size(); ++k)
                most.counts[k] = std::max(most.counts[k], t.counts[k] - last.counts[k]);
            most.tabs = std::max(most.tabs, t.tabs - last.tabs);
            last = t;
            ++turns;
        });
        probe.start(0);
        send(StartArgs::toMessage(files));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isOpeningFiles() && w.tabWidget()->count() == n
                                     && w.tabWidget()->currentIndex() == n - 1,
                                 10 * timeout);
        // The turns after the last file: what the batch left for the event loop.
        const int before = turns;
        QTRY_VERIFY_WITH_TIMEOUT(turns >= before + 20, timeout);
        probe.stop();
        disconnect(link);
        qInfo("in %d turns at most %d files opened, %lld tabs looked at, %lld tabs laid out, %lld folder entries read",
              turns, most.tabs, most.counts[WalkCounter::Tabs], most.counts[WalkCounter::LaidOutTabs],
              most.counts[WalkCounter::FolderEntries]);
        QVERIFY(turns > n / OpenBatch::SliceItems);
        // The first slice opens a few files at once, the later ones fewer.
        QVERIFY2(most.tabs <= OpenBatch::FewItems, qPrintable(QString::number(most.tabs)));
        QVERIFY2(most.counts[WalkCounter::Tabs] <= 16 * OpenBatch::FewItems,
                 qPrintable(QString::number(most.counts[WalkCounter::Tabs])));
        // The bar places the tabs added, not all of them again.
        QVERIFY2(most.counts[WalkCounter::LaidOutTabs] <= 2 * OpenBatch::FewItems,
                 qPrintable(QString::number(most.counts[WalkCounter::LaidOutTabs])));
        // The folder of the n files and the folder of copies of old contents, each read once at most, "." and ".."
        // of each among their entries.
        const qsizetype copies =
            QDir(InPlaceFile::backupFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).size();
        QVERIFY2(most.counts[WalkCounter::FolderEntries] <= n + 2 + copies,
                 qPrintable(QString::number(most.counts[WalkCounter::FolderEntries])));
    }

    // Closing a window of many tabs takes them out one by one: the tab bar must not lay all the others out again
    // for each, whether the window was closed first, as a user closes it, or goes while still shown.
    void closingManyTabsLaysThemOutOnce_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("closed, then gone") << true;
        QTest::newRow("gone while shown") << false;
    }
    void closingManyTabsLaysThemOutOnce()
    {
        QFETCH(bool, closedFirst);
        const int n = 300;
        Fixture f;
        QStringList files;
        for (int i = 0; i < n; ++i)
            files << f.write(QStringLiteral("many/f%1.txt").arg(i), "a\n");
        MainWindow &w = f.makeShown(files);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isOpeningFiles() && w.tabWidget()->count() == n, 10 * timeout);
        // As the batch leaves it: its last file current.
        QCOMPARE(w.tabWidget()->currentIndex(), n - 1);
        const qint64 before = WalkCounter::count(WalkCounter::LaidOutTabs);
        if (closedFirst)
            QVERIFY(w.close());
        f.destroy();
        const qint64 laidOut = WalkCounter::count(WalkCounter::LaidOutTabs) - before;
        // A few layouts of all the tabs at most; one for each tab taken would be n * n / 2.
        QVERIFY2(laidOut <= 4 * n, qPrintable(QString::number(laidOut)));
    }

private:
    static SingleApplication *app() { return static_cast<SingleApplication *>(QCoreApplication::instance()); }

    QTemporaryDir m_settings;
    WidgetPrompter m_prompter;
};

int main(int argc, char *argv[])
{
    // The server's socket in a folder of this test alone, so that no running editor is reached.
    QTemporaryDir socketDir;
    qputenv("TMPDIR", QFile::encodeName(socketDir.path()));
    SingleApplication app(argc, argv, SingleApplication::userServerName());
    TestHandOverFlood test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_HandOverFlood.moc"
