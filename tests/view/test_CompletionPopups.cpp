/*
 * Tests two completion popups: the typing popup AutoCompletionDlg, which reports keys, rejections
 * and decisions through signals and stays open until its owner acts, and the modal list
 * CompletionWidget, which ends with a dialog result. Recorder turns the typing popup's signals
 * into "signal:argument" strings, so a test can compare a whole sequence at once. PopupOwner plays
 * an owner wired through connectQueued that deletes the popup in its decided and rejected slots.
 * Tests drive keys with QTest on the popup's list, then compare rows, filter, current candidate or
 * recorded events. Owner tests call processEvents before checking, because the answers arrive
 * queued.
 */
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include "AutoCompletionDlg.h"
#include "CompletionWidget.h"

namespace {

// Everything the popup says, in order, as "signal:argument".
struct Recorder
{
    // Appended in the order the signals fire, across every popup this Recorder watches;
    // typingFilters watches two dialogs with one Recorder.
    QStringList events;

    void watch(AutoCompletionDlg *d)
    {
        QObject::connect(d, &AutoCompletionDlg::decided, [this](const QString &t, bool exact) {
            // The flag adds a third part only when set, so an exact decision reads
            // "decided:foobar:exact" and a plain one "decided:gamma".
            events << QStringLiteral("decided:") + t + (exact ? QStringLiteral(":exact") : QString());
        });
        QObject::connect(d, &AutoCompletionDlg::keyPressed, [this](const QString &t) { events << QStringLiteral("key:") + t; });
        QObject::connect(d, &AutoCompletionDlg::backSpace, [this] { events << QStringLiteral("backSpace"); });
        // Both flags print as 1 or 0, first flag then second; in tabReturnAndEscape, Ctrl+Delete
        // gives "del:10" and Shift+Left gives "left:01".
        QObject::connect(d, &AutoCompletionDlg::delPressed,
                         [this](bool c, bool s) { events << QStringLiteral("del:%1%2").arg(c).arg(s); });
        QObject::connect(d, &AutoCompletionDlg::leftPressed,
                         [this](bool c, bool s) { events << QStringLiteral("left:%1%2").arg(c).arg(s); });
        QObject::connect(d, &AutoCompletionDlg::rightPressed,
                         [this](bool c, bool s) { events << QStringLiteral("right:%1%2").arg(c).arg(s); });
        QObject::connect(d, &AutoCompletionDlg::zenCoding, [this] { events << QStringLiteral("zenCoding"); });
        QObject::connect(d, &AutoCompletionDlg::pasted, [this] { events << QStringLiteral("pasted"); });
        QObject::connect(d, &QDialog::rejected, [this] { events << QStringLiteral("rejected"); });
    }
    // Returns and clears, so each comparison sees only the events since the previous take.
    QStringList take()
    {
        QStringList e = events;
        events.clear();
        return e;
    }
};

// Item texts in row order, as the list shows them; a template therefore appears in its plain form.
QStringList rows(const QListWidget *list)
{
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->item(i)->text();
    return r;
}

// Splits on single spaces and skips empty parts, so "foo foobar fab" gives three candidates.
QStringList words(const char *s)
{
    return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// An owner of the typing popup, as the editor view and the command line are: it deletes the popup in its slots.
class PopupOwner : public QObject
{
    Q_OBJECT

public:
    // Closes any current popup first, so at most one popup is ever m_popup; every popup opened
    // here starts with the filter "f".
    AutoCompletionDlg *open(const QStringList &candidates)
    {
        close();
        m_popup = new AutoCompletionDlg(candidates, QStringLiteral("f"), false, nullptr);
        // The predicate compares against whichever popup is current when a queued answer arrives;
        // lateAnswersOfAnOldPopup shows that an old popup's rejections then do nothing, while its
        // typed keys still reach autoCmplKeyPressed.
        m_popup->connectQueued(this, [this](const AutoCompletionDlg *d) { return d == m_popup; });
        return m_popup;
    }
    void close()
    {
        if (!m_popup)
            return;
        // m_popup still points at the popup during delete, and autoCmplDecided and
        // autoCmplRejected call close, so signals are blocked to keep anything emitted during
        // destruction away from the owner's slots.
        m_popup->blockSignals(true);
        delete m_popup;
        m_popup = nullptr;
    }
    ~PopupOwner() override { close(); }

    // Public so tests can check which popup is current and whether a decision or rejection cleared
    // it.
    AutoCompletionDlg *m_popup = nullptr;
    // Names of the slots that ran, in order; only the decided slot keeps its argument.
    QStringList calls;

private Q_SLOTS:
    void autoCmplKeyPressed(const QString &t) { calls << QStringLiteral("key:") + t; }
    void autoCmplBackSpace() { calls << QStringLiteral("backSpace"); }
    void autoCmplDelete(bool, bool) { calls << QStringLiteral("del"); }
    void autoCmplLeft(bool, bool) { calls << QStringLiteral("left"); }
    void autoCmplRight(bool, bool) { calls << QStringLiteral("right"); }
    void autoCmplZenCoding() { calls << QStringLiteral("zenCoding"); }
    void autoCmplPasted() { calls << QStringLiteral("pasted"); }
    // Deletes the popup inside the slot, as a real owner does; queuedUntilTheHandlerReturned shows
    // this slot runs only after the popup's key handler has returned.
    void autoCmplDecided(const QString &t, bool) { calls << QStringLiteral("decided:") + t; close(); }
    void autoCmplRejected() { calls << QStringLiteral("rejected"); close(); }
};

class TestCompletionPopups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each typed character is appended to the filter "f", and only candidates starting with the
    // result stay as rows.
    void typingFilters()
    {
        AutoCompletionDlg d(words("foo foobar fab"), QStringLiteral("f"), false, nullptr);
        Recorder r;
        r.watch(&d);
        d.show();
        QCOMPARE(d.count(), 3);
        // Filter becomes "fo", which drops "fab" and keeps "foo" and "foobar".
        QTest::keyClicks(d.list(), QStringLiteral("o"));
        QCOMPARE(rows(d.list()), words("foo foobar"));
        QCOMPARE(d.filter(), QStringLiteral("fo"));
        QTest::keyClicks(d.list(), QStringLiteral("ob"));
        QCOMPARE(rows(d.list()), words("foobar"));
        // The last character of the only candidate decides; it reaches the text only with the candidate.
        QTest::keyClicks(d.list(), QStringLiteral("ar"));
        // "ob" and "a" keep "foobar" as the one row without reaching its full text, so each is
        // reported as a key; "r" completes it and yields only the decision.
        QCOMPARE(r.take(), QStringList({QStringLiteral("key:o"), QStringLiteral("key:o"), QStringLiteral("key:b"),
                                        QStringLiteral("key:a"), QStringLiteral("decided:foobar:exact")}));
        // A character that leaves no row rejects, and still goes to the owner.
        AutoCompletionDlg e(words("foo"), QStringLiteral("f"), false, nullptr);
        r.watch(&e);
        e.show();
        QTest::keyClicks(e.list(), QStringLiteral("x"));
        // The rejection comes before the key, so the owner sees the popup end before it gets the
        // character.
        QCOMPARE(r.take(), QStringList({QStringLiteral("rejected"), QStringLiteral("key:x")}));
        QVERIFY(e.isVisible()); // it never closes itself
    }

    void tabReturnAndEscape()
    {
        AutoCompletionDlg d(words("alpha beta gamma"), QString(), true, nullptr);
        Recorder r;
        r.watch(&d);
        d.show();
        QCOMPARE(d.currentCandidate(), QStringLiteral("gamma")); // the last row when asked
        QTest::keyClick(d.list(), Qt::Key_Return);
        // Ctrl+Return rejects instead of deciding; like Escape, it leaves the popup visible for
        // the owner to close.
        QTest::keyClick(d.list(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(d.list(), Qt::Key_Escape);
        QCOMPARE(r.take(), QStringList({QStringLiteral("decided:gamma"), QStringLiteral("rejected"),
                                        QStringLiteral("rejected")}));
        QVERIFY(d.isVisible());
        // From the last row, Ctrl+J wraps to the first row and Ctrl+K wraps back; Up moves one row
        // without wrapping here.
        QTest::keyClick(d.list(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(d.currentCandidate(), QStringLiteral("alpha"));
        QTest::keyClick(d.list(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(d.currentCandidate(), QStringLiteral("gamma"));
        QTest::keyClick(d.list(), Qt::Key_Up);
        QCOMPARE(d.currentCandidate(), QStringLiteral("beta"));
        // Each of these keys yields exactly one event and leaves the filter and rows alone.
        QTest::keyClick(d.list(), Qt::Key_Comma, Qt::ControlModifier);
        QTest::keyClick(d.list(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(d.list(), Qt::Key_Backspace);
        QTest::keyClick(d.list(), Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(d.list(), Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(d.list(), Qt::Key_Right);
        QCOMPARE(r.take(), QStringList({QStringLiteral("zenCoding"), QStringLiteral("pasted"),
                                        QStringLiteral("backSpace"), QStringLiteral("del:10"),
                                        QStringLiteral("left:01"), QStringLiteral("right:00")}));
        // A double-click decides the clicked row directly, whatever the current row is.
        d.itemDoubleClicked(d.list()->item(0));
        QCOMPARE(r.take(), QStringList({QStringLiteral("decided:alpha")}));
        // A TAB is typed text: it goes to the filter, which no row matches.
        QTest::keyClick(d.list(), Qt::Key_Tab);
        QCOMPARE(r.take(), QStringList({QStringLiteral("rejected"), QStringLiteral("key:\t")}));
    }

    void focusOutRejects()
    {
        AutoCompletionDlg d(words("alpha beta"), QString(), false, nullptr);
        Recorder r;
        r.watch(&d);
        d.show();
        // Losing focus for any reason given here ends the popup the same way Escape does.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(d.list(), &out);
        QCOMPARE(r.take(), QStringList({QStringLiteral("rejected")}));
    }

    void deleteIsNotText()
    {
        AutoCompletionDlg d(words("alpha"), QStringLiteral("a"), false, nullptr);
        Recorder r;
        r.watch(&d);
        d.show();
        // A key whose only text is the DEL control character is neither typed text nor a Delete
        // key: no signal, no filter change.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\x7f"));
        QApplication::sendEvent(d.list(), &del);
        QCOMPARE(r.take(), QStringList());
        QCOMPARE(d.filter(), QStringLiteral("a"));
        // Adding empty text returns false and keeps the single row.
        QVERIFY(!d.addTyped(QString()) && d.count() == 1);
    }

    void templatesShowPlainAndDecideRaw()
    {
        // The candidate is a raw template with backslash escapes; the list shows a plain form,
        // while the decision must carry the raw string.
        const QString tmpl = QStringLiteral("if (\\ccond) {\\n\\t\\n}");
        AutoCompletionDlg d({tmpl, QStringLiteral("ifdef")}, QStringLiteral("if"), false, nullptr);
        Recorder r;
        r.watch(&d);
        QCOMPARE(rows(d.list()), QStringList({QStringLiteral("if (cond) {   }"), QStringLiteral("ifdef")}));
        // " (c" extends the filter to "if (c", which matches only the plain form of the template,
        // so "ifdef" drops out.
        QTest::keyClicks(d.list(), QStringLiteral(" (c"));
        QCOMPARE(d.count(), 1);
        QTest::keyClick(d.list(), Qt::Key_Return);
        QCOMPARE(r.take().last(), QStringLiteral("decided:") + tmpl);
    }

    void caseAndFilterReset()
    {
        // Case-sensitive by default, so "Ma" keeps only "Makefile"; after switching off, "MA"
        // matches all three.
        AutoCompletionDlg d(words("make.txt Makefile main.c"), QStringLiteral("ma"), false, nullptr);
        QVERIFY(d.caseSensitive());
        d.setFilter(QStringLiteral("Ma"));
        QCOMPARE(rows(d.list()), words("Makefile"));
        d.setCaseSensitive(false);
        d.setFilter(QStringLiteral("MA"));
        QCOMPARE(rows(d.list()), words("make.txt Makefile main.c"));
        // "K" makes the filter "MAK", which still leaves two rows, so it returns false, and the
        // first remaining row becomes current.
        QVERIFY(!d.addTyped(QStringLiteral("K")));
        QCOMPARE(rows(d.list()), words("make.txt Makefile"));
        QCOMPARE(d.currentCandidate(), QStringLiteral("make.txt"));
    }

    // A rejection still queued from a popup that went must not close the one that took its place; keys typed
    // into the old one still reach the owner.
    void lateAnswersOfAnOldPopup()
    {
        PopupOwner owner;
        AutoCompletionDlg *a = owner.open(words("foo fab"));
        a->show();
        // Escape queues a rejection from popup a; "z" then leaves no row, queuing a second
        // rejection followed by the key.
        QTest::keyClick(a->list(), Qt::Key_Escape);
        QTest::keyClicks(a->list(), QStringLiteral("z")); // rejected, then the key
        // Replacing the popup deletes a before its queued answers run; after processEvents only
        // the key is recorded and b stays current.
        AutoCompletionDlg *b = owner.open(words("bar baz"));
        QVERIFY(owner.m_popup == b);
        QCoreApplication::processEvents();
        QCOMPARE(owner.calls, QStringList({QStringLiteral("key:z")}));
        QVERIFY(owner.m_popup == b);
        // The current popup's own answers act.
        QTest::keyClick(b->list(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(owner.calls.last(), QStringLiteral("rejected"));
        QVERIFY(!owner.m_popup);
    }

    void queuedUntilTheHandlerReturned()
    {
        PopupOwner owner;
        // QPointer becomes null once the owner deletes the popup, which is how the test sees that
        // close ran.
        QPointer<AutoCompletionDlg> a = owner.open(words("foo fab"));
        a->show();
        // With filter "f" the current row is "foo", so Return decides it.
        QTest::keyClick(a->list(), Qt::Key_Return);
        // The owner has not acted inside the popup's key handler.
        QVERIFY(owner.calls.isEmpty());
        QVERIFY(a);
        QCoreApplication::processEvents();
        QCOMPARE(owner.calls, QStringList({QStringLiteral("decided:foo")}));
        QVERIFY(!a);
    }

    // Keys the owner hands on, with the texts the window system gives them (Ctrl+J a line feed, Ctrl+M a carriage
    // return): the owner's slot runs at once, or the current row moves.
    void keysHandedOn_data()
    {
        // key and modifiers are ints so the Qt enums fit a data column; text is what the window
        // system would attach.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("call"); // the owner's slot, or "row:" and the current row after the key
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("ctrl+j") << int(Qt::Key_J) << ctrl << "\n" << "row:fab";
        QTest::newRow("ctrl+k") << int(Qt::Key_K) << ctrl << "\x0b" << "row:fob";
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << "\x16" << "pasted";
        QTest::newRow("ctrl+comma") << int(Qt::Key_Comma) << ctrl << "," << "zenCoding";
        // Ctrl+M carries the same "\r" text as Return yet rejects, while Ctrl+A and the accented
        // letter are not taken at all.
        QTest::newRow("ctrl+m") << int(Qt::Key_M) << ctrl << "\r" << "rejected";
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << "\r" << "decided:foo";
        QTest::newRow("ctrl+return") << int(Qt::Key_Return) << ctrl << "\r" << "rejected";
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << "rejected";
        QTest::newRow("typed") << int(Qt::Key_O) << 0 << "o" << "key:o";
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << "" << "row:fab";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << "backSpace";
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << "" << "left";
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << "\x01" << "";
        QTest::newRow("beyond ascii") << int(Qt::Key_Eacute) << 0 << "\u00e9" << "";
    }

    void keysHandedOn()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, call);
        PopupOwner owner;
        AutoCompletionDlg *popup = owner.open(words("foo fab fob"));
        QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        // actOnKey hands the key to the owner; the comparisons before processEvents show that the
        // owner's slot has already run and that the result is true only when the key was used.
        const bool taken = popup->actOnKey(&e, &owner);
        QCOMPARE(taken, !call.isEmpty());
        if (call.startsWith(QLatin1String("row:"))) {
            QVERIFY(owner.calls.isEmpty());
            QCOMPARE(QStringLiteral("row:") + owner.m_popup->currentCandidate(), call);
        } else {
            QCOMPARE(owner.calls, call.isEmpty() ? QStringList() : QStringList({call}));
        }
        QCoreApplication::processEvents();
        // After the event loop runs, no second call arrives, so a decision or rejection reaches
        // the owner only once.
        QCOMPARE(owner.calls.size(), call.isEmpty() || call.startsWith(QLatin1String("row:")) ? 0 : 1);
    }

    void deletingDoesNotReject()
    {
        auto *d = new AutoCompletionDlg(words("foo"), QString(), false, nullptr);
        int rejected = 0;
        connect(d, &QDialog::rejected, [&rejected] { ++rejected; });
        d->show();
        d->activateWindow();
        d->list()->setFocus();
        // Same order as PopupOwner::close: signals blocked before delete, with the list focused as
        // in real use.
        d->blockSignals(true);
        delete d;
        QCOMPARE(rejected, 0);
    }

    void modalListFilters()
    {
        // "Alto" counts among the three rows for filter "al", so this list matches without regard
        // to case.
        CompletionWidget w(nullptr, words("alpha alps Alto beta"), QStringLiteral("al"));
        QSignalSpy changed(&w, &CompletionWidget::textChanged);
        QCOMPARE(w.count(), 3);
        // A space is neither added to the filter nor reported through textChanged.
        QTest::keyClick(w.list(), Qt::Key_Space); // not part of a filter
        QCOMPARE(w.filter(), QStringLiteral("al"));
        // "p" makes the filter "alp", leaving "alpha" and "alps", and emits textChanged once with
        // the new filter.
        QTest::keyClicks(w.list(), QStringLiteral("p"));
        QCOMPARE(w.count(), 2);
        QCOMPARE(w.currentText(), QStringLiteral("alpha"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("alp"));
        // Ctrl+J moves down and wraps from the last row to the first; Ctrl+L moves up and wraps
        // the other way.
        QTest::keyClick(w.list(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(w.currentText(), QStringLiteral("alps"));
        QTest::keyClick(w.list(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(w.currentText(), QStringLiteral("alpha"));
        QTest::keyClick(w.list(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(w.currentText(), QStringLiteral("alps"));
        // One row left accepts at once.
        QTest::keyClicks(w.list(), QStringLiteral("h"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.currentText(), QStringLiteral("alpha"));
    }

    void modalListEnds()
    {
        // A filter that matches nothing ends the dialog as Rejected during construction, before it
        // is shown.
        CompletionWidget none(nullptr, words("alpha"), QStringLiteral("z"));
        QCOMPARE(none.count(), 0);
        QCOMPARE(none.result(), int(QDialog::Rejected));
        CompletionWidget w(nullptr, words("alpha alps"), QStringLiteral("a"));
        w.show();
        QTest::keyClicks(w.list(), QStringLiteral("x"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
        CompletionWidget b(nullptr, words("alpha alps"), QStringLiteral("a"));
        b.show();
        // Backspace ends the dialog with its own result code, separate from Accepted and Rejected.
        QTest::keyClick(b.list(), Qt::Key_Backspace);
        QCOMPARE(b.result(), CompletionWidget::BackSpaceResult);
        CompletionWidget t(nullptr, words("alpha alps"), QStringLiteral("a"));
        // The current row can be set before show; Return then accepts that row, not the first.
        t.setCurrentRow(1);
        t.show();
        QTest::keyClick(t.list(), Qt::Key_Return);
        QCOMPARE(t.result(), int(QDialog::Accepted));
        QCOMPARE(t.currentText(), QStringLiteral("alps"));
    }
};

// Runs the test slots in an application instance, which the widgets in these tests need.
QTEST_MAIN(TestCompletionPopups)
#include "test_CompletionPopups.moc"
