// The keyboard after a modal box, dialog or list: it goes back to the widget that had it, so typing goes on and the
// window's shortcuts work without a click. Real boxes are shown and answered with keys, each key handed to the
// window that has the keyboard, as a window system does; a key typed while no window has it is lost.
#include "AppTestUtil.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

#include <optional>

#include "FindLineEdit.h"
#include "GameMgr.h"
#include "MainWindowForm.h"
#include "WidgetPrompter.h"

using AppTest::Fixture;
using AppTest::act;

namespace {

// Types keys into whatever window has the keyboard, as the user would. False when no window has it.
bool typeKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWindow *to = QGuiApplication::focusWindow();
    if (!to)
        return false;
    QTest::keyClick(to, key, mods);
    return true;
}

bool typeText(const QString &text)
{
    for (const QChar c : text) {
        QWindow *to = QGuiApplication::focusWindow();
        if (!to)
            return false;
        QTest::keyClick(to, c.toLatin1());
    }
    return true;
}

// What the user answers one modal box or dialog with: text typed into it, then a key; or a click on a button, for
// one that has no key of its own. A file name the folder has brings up its completion list while it is typed: with
// listed, the key waits for that list and goes to it, as the user's key does.
struct Answer
{
    Answer(QString typed = {}, Qt::Key then = Qt::Key_Return, QString button = {}, bool waitForList = false)
        : text(std::move(typed))
        , key(then)
        , click(std::move(button))
        , listed(waitForList)
    {
    }
    QString text;
    Qt::Key key;
    QString click;
    bool listed;
};

// Answers every modal box, dialog or list that comes up, in turn, with the next queued answer, and keeps what it saw.
// A box that is still up after its key ignored it; it is then closed, so that a test never hangs on it.
class User : public QObject
{
public:
    struct Seen
    {
        QString className;
        QString text;
        QPointer<QWidget> parent;
        Qt::TextFormat format = Qt::AutoText;
    };

    User() { next(); }
    void answer(const QList<Answer> &answers) { m_answers += answers; }
    // The answers a test queued and no box took.
    int unused() const { return int(m_answers.size()); }

    QList<Seen> seen;
    QStringList faults;

private:
    // A timer of its own for each look: a box that comes up while a key is being handled runs its own event loop
    // inside this one.
    void next() { QTimer::singleShot(10, this, [this] { tick(); }); }
    void tick()
    {
        next();
        if (m_finish) {
            QWidget *list = QApplication::activePopupWidget();
            if (m_finish->listed && !list && ++m_waited < 200)
                return;
            if (m_finish->listed && !list)
                faults << QStringLiteral("no completion list in %1").arg(m_answeredText);
            m_waited = 0;
            const Answer a = *m_finish;
            m_finish.reset();
            finish(a);
            return;
        }
        QWidget *box = QApplication::activeModalWidget();
        if (!box) {
            m_waited = 0;
            return;
        }
        auto *dialog = qobject_cast<QDialog *>(box);
        if (box == m_answered) {
            faults << QStringLiteral("%1 ignored its key").arg(m_answeredText);
            m_answered = nullptr;
            if (dialog)
                dialog->reject();
            return;
        }
        // The keys go where the keyboard is; a box that never gets it is answered all the same, and noted.
        if (QGuiApplication::focusWindow() != box->windowHandle() && ++m_waited < 50)
            return;
        if (m_waited >= 50)
            faults << QStringLiteral("a %1 never had the keyboard").arg(QLatin1String(box->metaObject()->className()));
        m_waited = 0;
        Seen s{QLatin1String(box->metaObject()->className()), QString(), box->parentWidget()};
        auto *message = qobject_cast<QMessageBox *>(box);
        if (message) {
            s.text = message->text();
            s.format = message->textFormat();
        }
        seen << s;
        m_answered = box;
        m_answeredText = s.className + QLatin1Char(' ') + s.text;
        if (m_answers.isEmpty()) {
            faults << QStringLiteral("unexpected %1 %2").arg(s.className, s.text);
            m_answered = nullptr;
            if (dialog)
                dialog->reject();
            return;
        }
        const Answer a = m_answers.takeFirst();
        QWindow *to = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : box->windowHandle();
        for (const QChar c : a.text)
            post(to, c.isLetter() ? Qt::Key(Qt::Key_A + c.toLower().unicode() - u'a') : Qt::Key(c.unicode()), c);
        if (a.listed)
            m_finish = a;
        else
            finish(a);
    }

    void finish(const Answer &a)
    {
        if (!m_answered)
            return;
        if (!a.click.isEmpty()) {
            const QList<QAbstractButton *> buttons = m_answered->findChildren<QAbstractButton *>();
            for (QAbstractButton *b : buttons) {
                if (b->text().remove(u'&') == a.click) {
                    b->click();
                    return;
                }
            }
            faults << QStringLiteral("no button %1 in %2").arg(a.click, m_answeredText);
            return;
        }
        QWindow *to = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : m_answered->windowHandle();
        postKey(to, a.key);
    }

    static void postKey(QWindow *to, Qt::Key key)
    {
        post(to, key, key == Qt::Key_Return ? QChar(u'\r') : key == Qt::Key_Escape ? QChar(0x1b) : QChar());
    }

    // Posted, as a window system hands keys over: the box's own loop takes the key and returns to its caller before
    // anything else runs.
    static void post(QWindow *to, Qt::Key key, QChar c)
    {
        const QString text = c.isNull() ? QString() : QString(c);
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }

    QList<Answer> m_answers;
    QPointer<QWidget> m_answered;
    QString m_answeredText;
    int m_waited = 0;
    std::optional<Answer> m_finish;
};

// The program's own boxes, for the length of a test.
class RealBoxes
{
public:
    RealBoxes()
        : m_previous(Prompter::instance())
    {
        Prompter::set(&m_boxes);
    }
    ~RealBoxes() { Prompter::set(m_previous); }

private:
    WidgetPrompter m_boxes;
    Prompter *m_previous;
};

// The word at the end of view's text completed from the Ctrl+L list with Return, answered by user; the list has
// closed.
void completeFromTheList(EditView *view, User &user)
{
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QVERIFY(typeKey(Qt::Key_End, Qt::ControlModifier));
    user.answer({{}});
    QVERIFY(typeKey(Qt::Key_L, Qt::ControlModifier));
    QTRY_COMPARE(user.unused(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// Another window has the keyboard for a moment, and then none has it, as a window manager may leave it. The
// toolkit does not announce the loss for a window destroyed: it is told here as the platform tells it. False when
// the other window never got the keyboard.
bool takeTheKeyboardAway()
{
    bool taken = false;
    {
        QWindow stranger;
        stranger.resize(10, 10);
        stranger.show();
        stranger.requestActivate();
        taken = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &stranger; });
    }
    emit qGuiApp->focusWindowChanged(nullptr);
    return taken && !QGuiApplication::focusWindow();
}

// The keyboard is back in window's view: typing goes into it, Ctrl+Z undoes that, and Alt+E opens the Edit menu.
void verifyKeyboardIsBack(MainWindow &w, EditView *view)
{
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    QCOMPARE(QApplication::focusWidget(), view);
    const QString before = view->allText();
    // No letter: it could bring up the word completion list, which takes keys of its own.
    QVERIFY(typeText(QStringLiteral("%")));
    QCOMPARE(view->allText(), QStringLiteral("%") + before);
    QVERIFY(typeKey(Qt::Key_Z, Qt::ControlModifier));
    QCOMPARE(view->allText(), before);
    QVERIFY(typeKey(Qt::Key_E, Qt::AltModifier));
    QMenu *edit = w.form().menu(QStringLiteral("menu_Edit"));
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(edit));
    QTest::keyClick(edit, Qt::Key_Escape);
}

QString seenText(const User &user)
{
    QStringList texts;
    for (const User::Seen &s : user.seen)
        texts << s.className + QLatin1Char(' ') + s.text.left(40).replace(u'\n', u' ');
    return texts.join(QStringLiteral(" | "));
}

// Lesson 1 started from its action, its two boxes answered (Start ? Yes; Ready ? OK).
bool startLesson1(MainWindow &w, User &user)
{
    user.answer({{}, {}});
    act(w, "action_Lesson1")->trigger();
    return QTest::qWaitFor([&] { return user.unused() == 0; });
}

} // namespace

class TestDialogFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    // Ctrl+L, Return in the list: typing goes on in the view, and Ctrl+S saves.
    void modalListGivesTheKeyboardBack()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), "alpha alphabet\nal");
        MainWindow &w = f.makeShown({path});
        EditView *view = f.view(0);
        User user;
        completeFromTheList(view, user);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(user.seen.first().className, QStringLiteral("CompletionWidget"));
        QVERIFY2(user.faults.isEmpty(), qPrintable(user.faults.join(u'\n')));
        QVERIFY(view->allText().startsWith(QStringLiteral("alpha alphabet\nalpha")));

        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(typeText(QStringLiteral("xy")));
        QVERIFY(view->allText().endsWith(QStringLiteral("xy")));
        QVERIFY(typeKey(Qt::Key_S, Qt::ControlModifier));
        QCOMPARE(QString::fromUtf8(Fixture::read(path)), view->allText());
    }

    // A window manager may give the keyboard to no window when a box goes, after the program had taken it back (the
    // window under the pointer then gets the keys, but shortcuts are dead); the platform tells of such a loss only
    // after waiting for a focus that might follow it (0.4 s on X11). The keyboard comes back then as well.
    void keyboardTakenAwayLateAfterABoxComesBack()
    {
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "alpha alphabet\nal")});
        EditView *view = f.view(0);
        User user;
        completeFromTheList(view, user);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QVERIFY(typeKey(Qt::Key_Home, Qt::ControlModifier));

        QTest::qWait(600);
        QVERIFY(takeTheKeyboardAway());
        verifyKeyboardIsBack(w, view);
    }

    // A window manager that leaves the keyboard with whatever window is under the pointer may never make a dialog
    // of ours the active window: its keys reach it all the same. When it closes, the window that opened it gets the
    // keyboard back, as after any dialog opened while the program had the keyboard.
    void dialogThatNeverHadTheKeyboardGivesItBack()
    {
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "one\ntwo\n")});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->insertText(QStringLiteral("1"));
        QVERIFY(typeKey(Qt::Key_Home, Qt::ControlModifier));
        RealBoxes boxes;
        bool asked = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            asked = true;
            poll.stop();
            takeTheKeyboardAway();
            // The key goes to the window under the pointer.
            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        });
        poll.start();
        // Closing the modified tab asks first; Esc keeps it.
        QVERIFY(typeKey(Qt::Key_W, Qt::ControlModifier));
        QTRY_VERIFY(asked);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        verifyKeyboardIsBack(w, view);
    }

    // Every box of a lesson, answered from the keyboard, Esc included, gives the keyboard back to the game view.
    void gameBoxesGiveTheKeyboardBack()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        RealBoxes boxes;
        User user;
        QVERIFY(startLesson1(w, user));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        EditView *game = w.gameMgr() ? w.gameMgr()->gameView() : nullptr;
        QVERIFY(game);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), game);

        // Not Cleared: Esc goes on with the stage.
        user.answer({{QString(), Qt::Key_Escape}});
        QVERIFY(typeKey(Qt::Key_Escape));
        QTRY_COMPARE(user.unused(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), game);

        // Cleared: Esc takes the next stage, like OK; then Ready ? OK.
        game->selectAll();
        game->insertText(w.gameMgr()->target());
        user.answer({{QString(), Qt::Key_Escape}, {}});
        QVERIFY(typeKey(Qt::Key_Escape));
        QTRY_COMPARE(user.unused(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w.gameMgr()->stage(), 2);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), game);

        QVERIFY2(user.faults.isEmpty(), qPrintable(user.faults.join(u'\n')));
        QCOMPARE(user.seen.size(), 5);
        for (const User::Seen &s : user.seen)
            QVERIFY2(s.parent == &w, qPrintable(s.text));
    }

    // The lesson's own HTML is laid out; a box that names a file shows the name as it is.
    void programHtmlIsShownFormatted()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        RealBoxes boxes;
        User user;
        QVERIFY(startLesson1(w, user));
        EditView *game = w.gameMgr()->gameView();
        // Not Cleared, Help: the stage's tips; then the Cleared box.
        user.answer({{QString(), Qt::Key_Return, QStringLiteral("Help")}, {}});
        QTRY_VERIFY(!QApplication::activeModalWidget());
        game->setFocus();
        QTest::keyClick(game, Qt::Key_Escape);
        QTRY_COMPARE(user.unused(), 0);
        game->selectAll();
        game->insertText(w.gameMgr()->target());
        user.answer({{}, {}});
        QTRY_VERIFY(!QApplication::activeModalWidget());
        game->setFocus();
        QTest::keyClick(game, Qt::Key_Escape);
        QTRY_COMPARE(user.unused(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());

        // A file name made like HTML.
        const QString odd = f.path(QStringLiteral("<b>bold</b>.txt"));
        user.answer({{QString(), Qt::Key_Escape}});
        w.openFile(odd, false);
        QTRY_COMPARE(user.unused(), 0);

        QVERIFY2(user.faults.isEmpty(), qPrintable(user.faults.join(u'\n')));
        QCOMPARE(user.seen.size(), 7);
        // Start ?, Ready ?, Not Cleared, its Help, Cleared, Ready ?, the file's question.
        QVERIFY2(user.seen.at(3).text.contains(QStringLiteral("<b>")), qPrintable(seenText(user)));
        QCOMPARE(user.seen.at(3).format, Qt::RichText);
        QVERIFY2(user.seen.at(4).text.startsWith(QStringLiteral("<p>Lesson-1 #1/5 Cleared.")), qPrintable(seenText(user)));
        QCOMPARE(user.seen.at(4).format, Qt::RichText);
        // The plain boxes stay plain.
        QCOMPARE(user.seen.at(2).format, Qt::PlainText);
        QCOMPARE(user.seen.at(5).format, Qt::PlainText);
        QVERIFY2(user.seen.at(6).text.contains(QStringLiteral("<b>bold</b>.txt")), qPrintable(seenText(user)));
        QCOMPARE(user.seen.at(6).format, Qt::PlainText);
    }

    // Closing with two modified files: Save, then Cancel on the second question keeps the window, and the keyboard.
    void lastCancelAtExitGivesTheKeyboardBack()
    {
        Fixture f;
        MainWindow &w =
            f.makeShown({f.write(QStringLiteral("a.txt"), "a\n"), f.write(QStringLiteral("b.txt"), "b\n")});
        f.view(0)->insertText(QStringLiteral("1"));
        f.view(1)->insertText(QStringLiteral("2"));
        RealBoxes boxes;
        User user;
        user.answer({{}, {QString(), Qt::Key_Escape}});
        w.close();
        QTRY_COMPARE(user.unused(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.isVisible());
        QVERIFY2(user.faults.isEmpty(), qPrintable(user.faults.join(u'\n')));
        QCOMPARE(user.seen.size(), 2);
        QVERIFY2(user.seen.at(1).parent == &w, qPrintable(seenText(user)));
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), w.currentEditView());
        QVERIFY(typeText(QStringLiteral("z")));
        QVERIFY(w.currentEditView()->allText().contains(u'z'));
    }

    // Closing with the file in front changed on disk meanwhile: Save asks whether to overwrite it, and the next
    // file's question comes after; its Cancel keeps the window, and the keyboard.
    void overwriteQuestionAtExitBelongsToTheWindow()
    {
        Fixture f;
        const QString a = f.write(QStringLiteral("a.txt"), "a\n");
        MainWindow &w = f.makeShown({a, f.write(QStringLiteral("b.txt"), "b\n")});
        // The file in front has the keyboard: the questions start with it, and nothing moves its focus.
        w.tabWidget()->setCurrentIndex(0);
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QVERIFY(typeText(QStringLiteral("q")));
        f.view(1)->insertText(QStringLiteral("2"));
        f.write(QStringLiteral("a.txt"), "changed elsewhere, and longer\n");
        RealBoxes boxes;
        User user;
        user.answer({{}, {QString(), Qt::Key_Return, QStringLiteral("Overwrite")}, {QString(), Qt::Key_Escape}});
        w.close();
        QTRY_VERIFY2(user.unused() == 0, qPrintable(seenText(user)));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.isVisible());
        QVERIFY2(user.faults.isEmpty(), qPrintable(user.faults.join(u'\n')));
        QCOMPARE(user.seen.size(), 3);
        QVERIFY2(user.seen.at(1).text.contains(QStringLiteral("overwrite")), qPrintable(seenText(user)));
        for (const User::Seen &s : user.seen)
            QVERIFY2(s.parent == &w, qPrintable(s.text));
        QCOMPARE(Fixture::read(a), QByteArray("qa\n"));
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), w.currentEditView());
    }

    // A second external command while the first runs: the question after the command dialog belongs to the window.
    void stillRunningQuestionGivesTheKeyboardBack()
    {
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "a\n")});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        RealBoxes boxes;
        User user;
        user.answer({{QStringLiteral("sleep 30")}});
        QVERIFY(typeKey(Qt::Key_F5, Qt::ControlModifier));
        QTRY_COMPARE(user.unused(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        // Its question: No, the default, with Esc.
        user.answer({{QStringLiteral("sleep 31")}, {QString(), Qt::Key_Escape}});
        QVERIFY(typeKey(Qt::Key_F5, Qt::ControlModifier));
        QTRY_COMPARE(user.unused(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(user.faults.isEmpty(), qPrintable(user.faults.join(u'\n')));
        QCOMPARE(user.seen.size(), 3);
        QVERIFY2(user.seen.at(2).text.contains(QStringLiteral("is still running")), qPrintable(seenText(user)));
        QVERIFY2(user.seen.at(2).parent == &w, qPrintable(seenText(user)));
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), view);
    }

    // A file dialog from its key, a name typed (its completion list comes up) and Return: the keyboard is in the
    // file's view, however long the file takes to load.
    void acceptedFileDialogGivesTheKeyboardToTheFile_data()
    {
        QTest::addColumn<QKeyCombination>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("slowLoad");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("focused");
        const QStringList opened{QStringLiteral("hello.c"), QStringLiteral("r2.txt")};
        QTest::newRow("Open") << (Qt::ControlModifier | Qt::Key_O) << QStringLiteral("r2.txt") << false << opened << 1;
        QTest::newRow("Open, slow load") << (Qt::ControlModifier | Qt::Key_O) << QStringLiteral("r2.txt") << true
                                         << opened << 1;
        // The list offers hello.c for the new name.
        QTest::newRow("Save As") << (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S) << QStringLiteral("hello")
                                 << false << QStringList{QStringLiteral("hello")} << 0;
    }
    void acceptedFileDialogGivesTheKeyboardToTheFile()
    {
        QFETCH(QKeyCombination, command);
        QFETCH(QString, name);
        QFETCH(bool, slowLoad);
        QFETCH(QStringList, tabs);
        QFETCH(int, focused);
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("hello.c"), "int main();\n")});
        f.write(QStringLiteral("r2.txt"), "second\n");
        f.view(0)->setFocus();
        QTRY_VERIFY(f.view(0)->hasFocus());
        // The load holds the program up past the moments in which the system settles the close.
        if (slowLoad)
            connect(w.tabWidget(), &TabWidget::currentChanged, this, [] { QThread::msleep(700); });
        RealBoxes boxes;
        User user;
        user.answer({{f.path(name), Qt::Key_Return, QString(), true}});
        QVERIFY(typeKey(command.key(), command.keyboardModifiers()));
        QTRY_COMPARE(user.unused(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        if (slowLoad)
            disconnect(w.tabWidget(), &TabWidget::currentChanged, this, nullptr);
        QVERIFY2(user.faults.isEmpty(), qPrintable(user.faults.join(u'\n')));
        QCOMPARE(user.seen.size(), 1);
        QCOMPARE(f.tabTexts(), tabs);
        QVERIFY(QFile::exists(f.path(name)));
        verifyKeyboardIsBack(w, f.view(focused));
    }

    // The tips window is no modal box, but Esc closes it all the same: the keyboard goes back to the view.
    void tipsWindowGivesTheKeyboardBack()
    {
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "a\n")});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        act(w, "action_OnePointTips")->trigger();
        QTRY_VERIFY(QApplication::activeWindow() && QApplication::activeWindow() != &w);
        QVERIFY(typeKey(Qt::Key_Escape));
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(typeText(QStringLiteral("t")));
        QCOMPARE(view->allText(), QStringLiteral("ta\n"));
    }

    // A menu opened from the keyboard and closed with Esc: the keyboard is back where it was, and the letters typed
    // next are text, not the bar's mnemonics (which would open File and run New).
    void menuClosedByEscGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("fromFindBox");
        QTest::newRow("Alt+F, Esc") << QList<int> {Qt::Key_Escape} << false;
        QTest::newRow("Alt+F, Down, Esc") << QList<int> {Qt::Key_Down, Qt::Key_Escape} << false;
        QTest::newRow("Alt+F, Right to Edit, Esc") << QList<int> {Qt::Key_Right, Qt::Key_Escape} << false;
        QTest::newRow("from the find box") << QList<int> {Qt::Key_Escape} << true;
    }

    void menuClosedByEscGivesTheKeyboardBack()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, fromFindBox);
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "1\n")});
        EditView *view = f.view(0);
        if (fromFindBox)
            w.findLineEdit()->setFocus();
        else
            view->setFocus();
        QTRY_VERIFY(fromFindBox ? w.findLineEdit()->hasFocus() : view->hasFocus());
        QWidget *had = QApplication::focusWidget();
        QVERIFY(typeKey(Qt::Key_F, Qt::AltModifier));
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(w.form().menu(QStringLiteral("menu_File"))));
        for (const int key : keys)
            QVERIFY(typeKey(Qt::Key(key)));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTRY_COMPARE(QApplication::focusWidget(), had);
        QVERIFY(typeText(QStringLiteral("/* end */")));
        QTest::qWait(0);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(w.tabWidget()->count(), 1);
        if (fromFindBox)
            QCOMPARE(w.findLineEdit()->text(), QStringLiteral("/* end */"));
        else
            QCOMPARE(view->allText(), QStringLiteral("/* end */1\n"));
    }

    // Esc in the Outline dock's list or in its filter gives the keyboard back to the view, as in the Output dock.
    void escInTheOutlineDockGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("inFilter");
        QTest::newRow("list") << false;
        QTest::newRow("filter") << true;
    }

    void escInTheOutlineDockGivesTheKeyboardBack()
    {
        QFETCH(bool, inFilter);
        Fixture f;
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), "void f()\n{\n}\n")});
        EditView *view = f.view(0);
        act(w, "action_Outline")->trigger();
        auto *filter = w.findChild<QLineEdit *>(QStringLiteral("outlineFilter"));
        QWidget *list = w.findChild<QWidget *>(QStringLiteral("outlineBar"));
        QTRY_COMPARE(QApplication::focusWidget(), list);
        if (inFilter) {
            QVERIFY(typeKey(Qt::Key_Tab));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(filter));
        }
        QVERIFY(typeKey(Qt::Key_Escape));
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QVERIFY(typeText(QStringLiteral("%")));
        QCOMPARE(view->allText(), QStringLiteral("%void f()\n{\n}\n"));
        QCOMPARE(filter->text(), QString());
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestDialogFocus)
#include "test_DialogFocus.moc"
