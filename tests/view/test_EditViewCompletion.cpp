/*
 * Exercises the view's completion along two paths: the popup opened by typing, which is fed keys
 * either through the view or through its own list, and the explicit doCompletion command, whose
 * list is scripted through setCompletionRunner. The View fixture places the cursor and uses LF
 * line breaks. shown renders the cursor and anchor as marks in the text, and rows reads the open
 * popup's entries. complete records what the scripted list offered and what it answered.
 * initTestCase points DataDir at the source data directory, so the keyword, directive and template
 * lists come from there.
 */
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QRandomGenerator>
#include <QWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "AutoCompletionDlg.h"
#include "CompletionWidget.h"
#include "DataDir.h"
#include "GlobalSettings.h"
#include "PostedKeys.h"
#include "TestSeeds.h"
#include "ViewTestUtil.h"

using namespace viewtest;

using PostedKeys::postKey;

namespace {

struct View : Fixture
{
    View(const QString &text, int at, const QString &type = QStringLiteral("CPP"))
        : Fixture(text, type)
    {
        doc->setNewLineCode(LF);
        // A negative position puts the cursor at the end of the text.
        view->textCursor()->setPosition(at < 0 ? int(text.size()) : at);
    }
    QString text() const { return view->allText(); }
    int pos() const { return view->cursorPosition(); }
    // The text with the cursor as '|' (and the selection's other end as '^' when there is one).
    QString shown() const
    {
        QString s = text();
        const int a = view->textCursor()->anchor();
        const int p = pos();
        // The later mark is inserted first, so the earlier index stays valid. For "abc" with the
        // cursor at 1 and the anchor at 3 the result is "a|bc^".
        if (a != p && a > p)
            s.insert(a, QLatin1Char('^'));
        s.insert(p, QLatin1Char('|'));
        if (a != p && a < p)
            s.insert(a, QLatin1Char('^'));
        return s;
    }
    AutoCompletionDlg *popup() const { return view->autoCmplDlg(); }
    // Empty when no popup is open.
    QStringList rows() const
    {
        QStringList r;
        if (popup()) {
            for (int i = 0; i < popup()->list()->count(); ++i)
                r << popup()->list()->item(i)->text();
        }
        return r;
    }
    void noWords() { ts->setFlag(F::wordCompletion, false); }
    void noKeywords() { ts->setFlag(F::keywordCompletion, false); }
    // Keys into the popup, as they arrive when it has the focus; its answers run afterwards.
    void popupKeys(const QString &keys)
    {
        // A failing QVERIFY returns from this helper only, but QtTest still marks the test as
        // failed.
        QVERIFY(popup());
        QTest::keyClicks(popup()->list(), keys);
        QCoreApplication::processEvents();
    }
    void popupKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QVERIFY(popup());
        QTest::keyClick(popup()->list(), key, mods);
        QCoreApplication::processEvents();
    }
    // Runs doCompletion with a scripted list: rows seen, keys typed into it, the result given back.
    QStringList complete(bool keywordMode, const QString &keys = QString(), int row = -1, int result = -1)
    {
        QStringList seen;
        bool ran = false;
        // The runner replaces the list's own run. It records each row and then "@" plus the
        // current text before any key. Then it selects the given row if there is one, shows the
        // list so typed keys reach it, and ends with the given result, or accepts if the keys left
        // the list open.
        view->setCompletionRunner([&](CompletionWidget &w) {
            ran = true;
            for (int i = 0; i < w.count(); ++i)
                seen << w.list()->item(i)->text();
            seen << QStringLiteral("@") + w.currentText();
            if (row >= 0)
                w.setCurrentRow(row);
            w.show();
            if (!keys.isEmpty())
                QTest::keyClicks(w.list(), keys);
            if (result >= 0)
                w.done(result);
            else if (w.isVisible())
                w.accept();
            return w.result();
        });
        view->doCompletion(keywordMode);
        // The lambda holds locals by reference, so the runner is removed before they go out of
        // scope.
        view->setCompletionRunner(nullptr);
        // "no list" tells a caller that doCompletion never opened a list.
        return ran ? seen : QStringList({QStringLiteral("no list")});
    }
};

QStringList words(const char *s)
{
    // Splits on spaces and skips empty pieces, so several spaces in a row do no harm.
    return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestEditViewCompletion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DataDir::setOverrideDir(QStringLiteral(TLN_SOURCE_DATA_DIR)); }

    void typedWordOpensThePopupAndReturnTakesIt()
    {
        View v(QStringLiteral("int zebraCount;\nint zebu;\n"), -1);
        // A single "z" after two z-words opens the popup. autoCmplPos is the start of the typed
        // word, one before the cursor.
        QTest::keyClicks(v.view, QStringLiteral("z"));
        QVERIFY(v.popup());
        QCOMPARE(v.rows(), words("zebraCount zebu"));
        QCOMPARE(v.view->autoCmplPos(), v.pos() - 1);
        // Keys typed into the popup's list still reach the text, which turns the typed word into
        // "zeb".
        v.popupKeys(QStringLiteral("eb"));
        QCOMPARE(v.text(), QStringLiteral("int zebraCount;\nint zebu;\nzeb"));
        v.popupKey(Qt::Key_Down);
        v.popupKey(Qt::Key_Return);
        QVERIFY(!v.popup());
        QCOMPARE(v.shown(), QStringLiteral("int zebraCount;\nint zebu;\nzebu|"));
    }

    void keysThatReachTheViewFeedThePopup()
    {
        View v(QStringLiteral("int zebraCount;\nint zebu;\n"), -1);
        // Keys sent to the view while the popup is open narrow it: "zebr" leaves only zebraCount,
        // and Return in the view takes it.
        QTest::keyClicks(v.view, QStringLiteral("zebr"));
        QCOMPARE(v.rows(), words("zebraCount"));
        QTest::keyClick(v.view, Qt::Key_Return);
        QVERIFY(!v.popup());
        QCOMPARE(v.shown(), QStringLiteral("int zebraCount;\nint zebu;\nzebraCount|"));
        // Up and Down move the popup's row and leave the cursor.
        QTest::keyClicks(v.view, QStringLiteral(" z"));
        QCOMPARE(v.rows(), words("zebu zebraCount"));
        const int at = v.pos();
        QTest::keyClick(v.view, Qt::Key_Down);
        QCOMPARE(v.popup()->currentCandidate(), QStringLiteral("zebraCount"));
        QCOMPARE(v.pos(), at);
        QTest::keyClick(v.view, Qt::Key_Escape);
        QVERIFY(!v.popup());
    }

    // Keys typed faster than the view handles them, while popups open, narrow, decide and close on the way,
    // with every completion switch on: each key reaches the text, in the order typed.
    void fastKeysArriveWholeAndInOrder()
    {
        // Every '(' gets a space before it, and each piece ends with a space, so all the statement
        // triggers get typed.
        const QStringList pieces = words("zebraCount zebu zeb ze z double do dou if while wh for f "
                                         "if( for( while( x1 y22 zebraCounter doubles");
        for (quint32 seed : testSeeds({33, 34, 35})) {
            View v(QStringLiteral("int zebraCount; double zebu;\n"), -1);
            v.ts->setFlag(F::statementCompletion, true);
            v.ts->setFlag(F::wordCompletion, true);
            v.ts->setFlag(F::keywordCompletion, true);
            v.view->activateWindow();
            v.view->setFocus();
            QVERIFY(QTest::qWaitForWindowActive(v.view));
            QRandomGenerator rng(seed);
            QString keys;
            QString expected = v.text();
            // The guard against expected.size() > fixedLength keeps a backspace from ever eating
            // into the starting text.
            const int fixedLength = int(expected.size());
            while (keys.size() < 3000) {
                QString piece = pieces.at(rng.bounded(int(pieces.size())));
                piece.replace(QLatin1Char('('), QStringLiteral(" ("));
                for (QChar c : piece + QLatin1Char(' ')) {
                    keys += c;
                    expected += c;
                    // Now and then a typing slip taken back.
                    if (rng.bounded(12) == 0 && expected.size() > fixedLength) {
                        keys += QLatin1Char('\b');
                        expected.chop(1);
                    }
                }
            }
            int popups = 0;
            for (QChar c : std::as_const(keys)) {
                // postKey queues the key instead of delivering it at once, so keys pile up while
                // popups open and close.
                postKey(v.view, c);
                // The program catches up between bursts of a few keys.
                if (rng.bounded(4) == 0) {
                    QCoreApplication::processEvents();
                    popups += v.popup() != nullptr;
                }
            }
            // Twenty rounds of processEvents drain the keys and answers still queued.
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            // More than 50 popups must have been seen, so the run really crossed open popups and
            // did not just type plain text.
            QVERIFY2(popups > 50, qPrintable(QString::number(popups)));
            QCOMPARE(v.text(), expected);
        }
    }

    // The popup is shown without taking the keyboard: its keys come through the view, before the window's
    // shortcuts, and the view losing the focus takes the popup away.
    void popupLeavesTheKeyboardWithTheView()
    {
        View v(QStringLiteral("int zebraCount;\nint zebu;\nint zest;\n"), -1);
        v.view->activateWindow();
        v.view->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(v.view));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("z"));
        QVERIFY(v.popup());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), v.view);
        QVERIFY(!v.popup()->isActiveWindow());
        // A ShortcutOverride for Ctrl+V is accepted while the popup is open. The view claims the
        // key before the window's shortcut can, and the popup does not take it over.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        override.ignore(); // as the shortcut map asks
        QApplication::sendEvent(v.view, &override);
        QVERIFY(override.isAccepted());
        QCOMPARE(v.popup()->currentCandidate(), QStringLiteral("zebraCount"));
        QTest::keyClick(v.view, Qt::Key_J, Qt::ControlModifier);
        QTest::keyClick(v.view, Qt::Key_End);
        // End moves to the last row, "zest", and Ctrl+K then moves one row up, to "zebu".
        QCOMPARE(v.popup()->currentCandidate(), QStringLiteral("zest"));
        QTest::keyClick(v.view, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(v.popup()->currentCandidate(), QStringLiteral("zebu"));
        // Esc only closes the popup, as it did when the popup had the keys.
        QTest::keyClick(v.view, Qt::Key_Escape);
        QVERIFY(!v.popup());
        QCOMPARE(v.shown(), QStringLiteral("int zebraCount;\nint zebu;\nint zest;\nz|"));
        QKeyEvent plain(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        plain.ignore();
        QApplication::sendEvent(v.view, &plain);
        // With the popup gone, the view no longer claims Ctrl+V, so the window's paste shortcut
        // can run.
        QVERIFY(!plain.isAccepted());
        QTest::keyClicks(v.view, QStringLiteral("e"));
        QVERIFY(v.popup());
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        // A focus-out sent to the view closes the popup.
        QApplication::sendEvent(v.view, &out);
        QVERIFY(!v.popup());
    }

    void noPopupForItsOwnWord()
    {
        View v(QStringLiteral("abc"), -1);
        // No popup opens when the only candidate equals the typed word, or when the list is empty.
        // Two candidates do open one.
        v.view->showAutoCompletion({QStringLiteral("abc")}, QStringLiteral("abc"));
        QVERIFY(!v.popup());
        v.view->showAutoCompletion({}, QStringLiteral("a"));
        QVERIFY(!v.popup());
        v.view->showAutoCompletion({QStringLiteral("abc"), QStringLiteral("abd")}, QStringLiteral("ab"));
        QVERIFY(v.popup());
    }

    void restOfTheWordIsReplaced()
    {
        // Typed into an existing word: the rest of it goes with the choice.
        View v(QStringLiteral("counter cxyz"), 9);
        v.noKeywords();
        QTest::keyClicks(v.view, QStringLiteral("o"));
        QCOMPARE(v.rows(), words("counter"));
        v.popupKey(Qt::Key_Return);
        QCOMPARE(v.shown(), QStringLiteral("counter counter|"));
        // Opened on a word's first character: what follows the cursor stays.
        View w(QStringLiteral("counter xyz"), 8);
        w.noKeywords();
        QTest::keyClicks(w.view, QStringLiteral("c"));
        w.popupKey(Qt::Key_Return);
        QCOMPARE(w.shown(), QStringLiteral("counter counter|xyz"));
    }

    void typedRejectionStillTypes()
    {
        View v(QStringLiteral("zebra\n"), -1);
        QTest::keyClicks(v.view, QStringLiteral("z"));
        QVERIFY(v.popup());
        // The popup rejects, then hands the key on: the key is typed once and the popup goes.
        v.popupKeys(QStringLiteral("q"));
        QVERIFY(!v.popup());
        QCOMPARE(v.shown(), QStringLiteral("zebra\nzq|"));
    }

    // A candidate that is exactly what was typed adds nothing: no edit is made, no undo step and no change.
    void decisionThatAddsNothingEditsNothing()
    {
        View v(QStringLiteral("entry entryway\n"), -1);
        v.noKeywords();
        // onSaved marks the buffer clean, so isModified can show whether the choice changed
        // anything.
        v.view->buffer()->onSaved();
        QTest::keyClicks(v.view, QStringLiteral("entry"));
        QCOMPARE(v.rows(), words("entry entryway"));
        const int edits = v.view->editCounter();
        v.popupKey(Qt::Key_Return);
        QVERIFY(!v.popup());
        QCOMPARE(v.shown(), QStringLiteral("entry entryway\nentry|"));
        QCOMPARE(v.view->editCounter(), edits);
        // The undo takes back the typed "entry" itself, which shows the choice added no step of
        // its own.
        QVERIFY(v.view->buffer()->undo() > 0);
        QCOMPARE(v.text(), QStringLiteral("entry entryway\n"));
        QVERIFY(!v.view->isModified());
    }

    void templateFromTheWordPopup()
    {
        // The line ends in four spaces of indentation, which the expanded template copies onto its
        // new lines.
        View v(QStringLiteral("void f()\n{\n    "), -1);
        const QString before = v.text();
        QTest::keyClicks(v.view, QStringLiteral("for ("));
        QVERIFY(v.popup());
        QCOMPARE(v.rows().first(), QStringLiteral("for (int i = 0; i < N; ++i) {   }"));
        QTest::keyClick(v.view, Qt::Key_Return);
        // The escapes expand: line breaks with the line's indentation, the cursor at its mark, the word after it
        // selected to be typed over.
        QCOMPARE(v.shown(), QStringLiteral("void f()\n{\n    for (int i = 0; i < ^N|; ++i) {\n    \t\n    }"));
        // The template went on from what was typed: one undo takes back all of it, the typing with it.
        QVERIFY(v.view->buffer()->undo() > 0);
        QCOMPARE(v.text(), before);
    }

    void statementTriggers()
    {
        // "(" after a keyword opens its templates; Return in the popup inserts one in one undo step.
        View v(QStringLiteral("  "), -1);
        v.noWords();
        QTest::keyClicks(v.view, QStringLiteral("if("));
        QVERIFY(v.popup());
        // The filter normalises "if(" to "if (", and the word starts after the two spaces, at 2.
        QCOMPARE(v.popup()->filter(), QStringLiteral("if ("));
        QCOMPARE(v.view->autoCmplPos(), 2);
        v.popupKey(Qt::Key_Return);
        QCOMPARE(v.shown(), QStringLiteral("  if (^condition|) {\n  \t\n  }"));
        v.view->buffer()->undo();
        // One undo removes the template but keeps the typed "if(".
        QCOMPARE(v.text(), QStringLiteral("  if("));

        View d(QString(), 0);
        d.noWords();
        QTest::keyClicks(d.view, QStringLiteral("do{"));
        QCOMPARE(d.popup()->filter(), QStringLiteral("do {"));
        View m(QString(), 0);
        m.noWords();
        QTest::keyClicks(m.view, QStringLiteral("main("));
        QCOMPARE(m.popup()->filter(), QStringLiteral("main("));
        View c(QStringLiteral("p "), -1, QStringLiteral("CSS"));
        QTest::keyClicks(c.view, QStringLiteral("{"));
        QCOMPARE(c.popup()->filter(), QStringLiteral("{"));
        // In CSS a "{" opens a list of two templates.
        QCOMPARE(c.rows().size(), 2);
        View s(QString(), 0, QStringLiteral("C#"));
        s.noWords();
        QTest::keyClicks(s.view, QStringLiteral("foreach("));
        QCOMPARE(s.popup()->filter(), QStringLiteral("foreach ("));
    }

    void parenThroughThePopup()
    {
        // In JS "for" and "(" typed straight open the for templates; a "(" that went through the word popup does
        // not. In C++ both do.
        View j(QString(), 0, QStringLiteral("JS"));
        j.noWords();
        QTest::keyClicks(j.view, QStringLiteral("for("));
        QVERIFY(j.popup());
        QCOMPARE(j.popup()->filter(), QStringLiteral("for ("));
        for (const char *type : {"JS", "CPP"}) {
            View v(QString(), 0, QString::fromLatin1(type));
            QTest::keyClicks(v.view, QStringLiteral("for"));
            QVERIFY(v.popup());
            v.popupKeys(QStringLiteral("("));
            QCOMPARE(v.text(), QStringLiteral("for("));
            // After "(" went through the popup, a popup is still open only in C++.
            QCOMPARE(bool(v.popup()), QByteArray(type) == "CPP");
        }
    }

    void directivesAndIncludes()
    {
        View v(QString(), 0);
        QTest::keyClicks(v.view, QStringLiteral("#"));
        QVERIFY(v.popup());
        // "#" offers 17 directives from the data files, and "inc" narrows them to include.
        QCOMPARE(v.rows().size(), 17);
        v.popupKeys(QStringLiteral("inc"));
        v.popupKey(Qt::Key_Return);
        QCOMPARE(v.shown(), QStringLiteral("#include|"));
        QTest::keyClicks(v.view, QStringLiteral(" <"));
        QVERIFY(v.popup());
        // After "#include <" the popup offers 99 header names, and "vec" narrows them to vector.
        QCOMPARE(v.rows().size(), 99);
        v.popupKeys(QStringLiteral("vec"));
        v.popupKey(Qt::Key_Return);
        QCOMPARE(v.text(), QStringLiteral("#include <vector>"));
    }

    void closingTagAfterSlash()
    {
        View v(QStringLiteral("<ul>\n<li>one"), -1, QStringLiteral("HTML"));
        QTest::keyClicks(v.view, QStringLiteral("<"));
        QTest::keyClicks(v.view, QStringLiteral("/"));
        QVERIFY(v.popup());
        // "</" offers the closing tags of the open elements, outermost first, with the innermost,
        // li, selected.
        QCOMPARE(v.rows(), words("</ul> </li>"));
        QCOMPARE(v.popup()->currentCandidate(), QStringLiteral("</li>"));
        v.popupKey(Qt::Key_Return);
        QCOMPARE(v.shown(), QStringLiteral("<ul>\n<li>one</li>|"));
    }

    // A rejection still queued from a popup that was replaced must leave the new one open; delete is no text.
    void oldPopupCannotCloseTheNewOne()
    {
        View v(QStringLiteral("abc abd"), -1);
        v.view->showAutoCompletion(words("abc abd"), QStringLiteral("a"));
        QPointer<AutoCompletionDlg> first = v.popup();
        // Escape queues the first popup's rejection. Opening the second popup deletes the first,
        // which the QPointer shows.
        QTest::keyClick(first->list(), Qt::Key_Escape);
        v.view->showAutoCompletion(words("xy xz"), QStringLiteral("x"));
        QVERIFY(!first);
        AutoCompletionDlg *second = v.popup();
        // The queued rejection runs now and must leave the second popup open.
        QCoreApplication::processEvents();
        QCOMPARE(v.popup(), second);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\x7f"));
        QApplication::sendEvent(second->list(), &del);
        QCoreApplication::processEvents();
        QCOMPARE(v.text(), QStringLiteral("abc abd"));
        QVERIFY(QMetaObject::invokeMethod(v.view, "autoCmplKeyPressed", Q_ARG(QString, QStringLiteral("\x7f"))));
        QCOMPARE(v.text(), QStringLiteral("abc abd"));
        // Every answer is safe with no popup at all.
        v.view->closeAutoCompletion();
        QVERIFY(QMetaObject::invokeMethod(v.view, "autoCmplRejected"));
        QVERIFY(QMetaObject::invokeMethod(v.view, "autoCmplZenCoding"));
        QVERIFY(QMetaObject::invokeMethod(v.view, "autoCmplPasted"));
        QVERIFY(QMetaObject::invokeMethod(v.view, "autoCmplBackSpace"));
        // With no popup open, only autoCmplBackSpace changes the text, by removing the final 'd'.
        QCOMPARE(v.text(), QStringLiteral("abc ab"));
    }

    void explicitCompletionOfWords()
    {
        View v(QStringLiteral("alpha alpine al"), -1);
        // The first row recorded as current is alpine; typing "ph" narrows the list, and accepting
        // takes alpha.
        QCOMPARE(v.complete(false, QStringLiteral("ph")), QStringList({QStringLiteral("alpha"), QStringLiteral("alpine"), QStringLiteral("@alpine")}));
        QCOMPARE(v.shown(), QStringLiteral("alpha alpine alpha|"));
        // Backspace from the list deletes a character.
        QCOMPARE(v.complete(false, QString(), -1, CompletionWidget::BackSpaceResult).size(), 2);
        QCOMPARE(v.text(), QStringLiteral("alpha alpine alph"));
        // Rejected changes nothing.
        v.complete(false, QString(), -1, QDialog::Rejected);
        QCOMPARE(v.text(), QStringLiteral("alpha alpine alph"));
        View k(QStringLiteral("int x; whi"), -1);
        // In keyword mode "whi" completes to while.
        QCOMPARE(k.complete(true).last(), QStringLiteral("@while"));
        QCOMPARE(k.text(), QStringLiteral("int x; while"));
    }

    void emptyPrefixShowsNoList()
    {
        View v(QStringLiteral("int x = "), -1);
        // After "= " there is no word before the cursor, so neither mode opens a list.
        QCOMPARE(v.complete(true), QStringList({QStringLiteral("no list")}));
        QCOMPARE(v.complete(false), QStringList({QStringLiteral("no list")}));
        // Right after "{" the dynamic command opens the braces; the keyword command finds no prefix.
        View b(QStringLiteral("  if (x) {"), -1);
        QCOMPARE(b.complete(true), QStringList({QStringLiteral("no list")}));
        QCOMPARE(b.text(), QStringLiteral("  if (x) {"));
        QCOMPARE(b.complete(false), QStringList({QStringLiteral("no list")}));
        // The word command right after "{" opens the braces, with the cursor on an indented line
        // inside, as one undo step.
        QCOMPARE(b.shown(), QStringLiteral("  if (x) {\n  \t|\n  }"));
        QVERIFY(b.view->buffer()->undo() > 0);
        QCOMPARE(b.text(), QStringLiteral("  if (x) {"));
    }

    void blankLines()
    {
        View v(QStringLiteral("class A {\n    "), -1);
        // On a blank line inside a class there are seven rows plus the current text. Row 2
        // replaces the indentation with "private:".
        const QStringList seen = v.complete(false, QString(), 2);
        QCOMPARE(seen.size(), 8);
        QCOMPARE(v.shown(), QStringLiteral("class A {\nprivate:|"));
        View h(QStringLiteral("<ul>\n  "), -1, QStringLiteral("HTML"));
        QSignalSpy inserted(h.view, &EditView::textInserted);
        // On a blank line inside ul the HTML view inserts "<li></li>" straight away, with one
        // textInserted and no list.
        QCOMPARE(h.complete(false), QStringList({QStringLiteral("no list")}));
        QCOMPARE(h.shown(), QStringLiteral("<ul>\n  <li>|</li>"));
        QCOMPARE(inserted.count(), 1);
    }

    void fileNamesAndTags()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        QFile f(dir.filePath(QStringLiteral("foo.h")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString saved = QDir::currentPath();
        // File names are completed relative to the current directory, so the test moves into the
        // temporary one and moves back afterwards.
        QVERIFY(QDir::setCurrent(dir.path()));
        View v(QStringLiteral("#include \"fo"), -1);
        QCOMPARE(v.complete(false), QStringList({QStringLiteral("foo.h"), QStringLiteral("folder/"), QStringLiteral("@foo.h")}));
        // Accepting foo.h closes the quote, while the folder row leaves it open for the next name.
        QCOMPARE(v.text(), QStringLiteral("#include \"foo.h\""));
        View d(QStringLiteral("#include \"fo"), -1);
        d.complete(false, QString(), 1);
        QCOMPARE(d.text(), QStringLiteral("#include \"folder/"));
        View a(QStringLiteral("#include <cstd"), -1);
        // "<cstd" gives six headers plus the current text, and row 2 is cstddef.
        QCOMPARE(a.complete(false, QString(), 2).size(), 7);
        QCOMPARE(a.text(), QStringLiteral("#include <cstddef>"));
        View s(QStringLiteral("<img src=\"f"), -1, QStringLiteral("HTML"));
        s.complete(false);
        QCOMPARE(s.text(), QStringLiteral("<img src=\"foo.h\""));
        QVERIFY(QDir::setCurrent(saved));
        View t(QStringLiteral("<div><p>x<"), -1, QStringLiteral("HTML"));
        // After "<", both open elements are offered as closing tags, and the innermost, p, is
        // current.
        QCOMPARE(t.complete(false), QStringList({QStringLiteral("</div>"), QStringLiteral("</p>"), QStringLiteral("@</p>")}));
        QCOMPARE(t.text(), QStringLiteral("<div><p>x</p>"));
    }

    void zenCodingInTheView()
    {
        View h(QStringLiteral("<body>\n  ul>li*3"), -1, QStringLiteral("HTML"));
        h.view->zenCoding();
        // The abbreviation expands with the line's own two-space indentation. The cursor goes into
        // the first li, and one undo restores the abbreviation.
        QCOMPARE(h.shown(), QStringLiteral("<body>\n  <ul>\n  \t<li>|</li>\n  \t<li></li>\n  \t<li></li>\n  </ul>"));
        h.view->buffer()->undo();
        QCOMPARE(h.text(), QStringLiteral("<body>\n  ul>li*3"));
        View c(QStringLiteral("{\n    f j 10"), -1);
        c.view->zenCoding();
        // "f j 10" expands into a counting loop over j up to 10, with the cursor on the indented
        // body line.
        QCOMPARE(c.shown(), QStringLiteral("{\n    for (int  j = 0; j < 10; ++j) {\n    \t|\n    }"));
        // Ctrl+comma in the popup runs it too.
        View p(QStringLiteral("<ul>\n<li>lion</li>\nli"), -1, QStringLiteral("HTML"));
        p.view->showAutoCompletion(words("lion lime"), QStringLiteral("li"));
        // Ctrl+comma in the popup closes it and expands the word "li" as an abbreviation.
        p.popupKey(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(!p.popup());
        QCOMPARE(p.shown(), QStringLiteral("<ul>\n<li>lion</li>\n<li>|</li>"));
    }

    void userDefinitionsComeFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zenCodingUser.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\tmine\ncls\tstruct \\{X\\} {};\\c\n");
        f.close();
        // The user file is written but not yet named in the settings, so the built-in "cls"
        // definition is used.
        View v(QStringLiteral("cls Foo"), -1);
        v.view->zenCoding();
        QCOMPARE(v.text(), QStringLiteral("class Foo\n{\npublic:\n\t\n};"));
        View u(QStringLiteral("cls Foo"), -1);
        u.host.globalSettings()->setText(GlobalSettings::Text::ZenCodingPath, path);
        u.view->zenCoding();
        // Once ZenCodingPath names the file, its "cls" entry wins: "Foo" fills its slot, and the
        // cursor ends where the definition puts it.
        QCOMPARE(u.shown(), QStringLiteral("struct Foo {};|"));
    }
};

// QTEST_MAIN creates the application and runs initTestCase first, then each test slot.
QTEST_MAIN(TestEditViewCompletion)
#include "test_EditViewCompletion.moc"
