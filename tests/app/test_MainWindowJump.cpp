// Jumps to a line from the window, typed as the user types them: afterwards the view is as a cursor move leaves it.
// Up and Down go from the line's start, a selection made next takes the lines it shows, the bracket pair at the
// new place can be folded at once, and the status bar shows the new place.
#include "AppTestUtil.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "JumpDlg.h"
#include "TextCursor.h"

using AppTest::Fixture;

namespace {
// Keys to the widget that has the keyboard, as the window system hands them over.
void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // After a box closes the keyboard comes back to the window a moment later.
    QTRY_VERIFY(!QApplication::activeModalWidget() && QApplication::focusWidget());
    QWidget *to = QApplication::focusWidget();
    QTest::keyClick(to, k, mods);
}

// Ctrl+G, the line number typed into the box once it has the keyboard, Enter.
void jumpByKeys(int line)
{
    bool answered = false;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    int ticks = 0;
    QObject::connect(timer.get(), &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        auto *dlg = qobject_cast<JumpDlg *>(box);
        if (!dlg || QGuiApplication::focusWindow() != dlg->windowHandle()) {
            // Never waits for ever: a box that does not come up or take the keys is closed.
            if (++ticks > 500 && box)
                box->close();
            return;
        }
        timer->stop();
        QWidget *field = QApplication::focusWidget();
        QTest::keyClicks(field, QString::number(line));
        QTest::keyClick(field, Qt::Key_Return);
        answered = true;
    });
    timer->start();
    key(Qt::Key_G, Qt::ControlModifier);
    timer->stop();
    QVERIFY(answered);
}

// Two-key shortcuts of the window: Ctrl+K, then Ctrl+second.
void chord(Qt::Key second)
{
    key(Qt::Key_K, Qt::ControlModifier);
    key(second, Qt::ControlModifier);
}

QString labelText(MainWindow &w, const char *name)
{
    return w.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Thirty short lines; the fifth is long.
QByteArray numberedLines()
{
    QByteArray text;
    for (int i = 1; i <= 30; ++i) {
        if (i == 5)
            text += "int e = 5; // a line far longer than every other line of this text\n";
        else
            text += "int v" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";\n";
    }
    return text;
}
} // namespace

class TestMainWindowJump : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    // From the end of the long line: a jump, then Down, lands at the start of the line after the one jumped to;
    // Shift+Down then Delete takes exactly one line.
    void downAfterAJumpStartsAtTheLineStart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+G") << "jump";
        QTest::newRow("top of screen") << "top";
    }
    void downAfterAJumpStartsAtTheLineStart()
    {
        QFETCH(QString, how);
        Fixture f;
        const QByteArray original = numberedLines();
        f.makeShown({f.write(QStringLiteral("a.cpp"), original)});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        const auto endOfLine5 = [&] {
            key(Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < 4; ++i)
                key(Qt::Key_Down);
            key(Qt::Key_End);
            QCOMPARE(view->cursorPosition(), view->lineStartPosition(5) - 1);
        };
        // The place jumped to (a line from 0); Down goes to the next line's start.
        const auto go = [&](int line) {
            if (how == QLatin1String("jump")) {
                jumpByKeys(line + 1);
            } else {
                // The first line is the top of the screen.
                QCOMPARE(line, 0);
                chord(Qt::Key_H);
            }
            QCOMPARE(view->cursorPosition(), view->lineStartPosition(line));
        };
        endOfLine5();
        const int to = how == QLatin1String("jump") ? 2 : 0;
        go(to);
        key(Qt::Key_Down);
        QCOMPARE(view->cursorPosition(), view->lineStartPosition(to + 1));

        // Shift+Down, Delete: one whole line goes.
        endOfLine5();
        go(to);
        key(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view->selectedText(), QString::fromLatin1(original).section(u'\n', to, to) + u'\n');
        key(Qt::Key_Delete);
        QStringList lines = QString::fromLatin1(original).split(u'\n');
        lines.removeAt(to);
        QCOMPARE(view->allText(), lines.join(u'\n'));
    }

    // A jump onto an opening brace: Collapse at once folds its block; the status bar shows the new place.
    void collapseRightAfterAJump_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+G") << "jump";
        QTest::newRow("ex line") << "ex";
    }
    void collapseRightAfterAJump()
    {
        QFETCH(QString, how);
        Fixture f;
        MainWindow &w = f.makeShown(
            {f.write(QStringLiteral("b.cpp"), "int x;\nvoid f()\n{\n    a();\n    b();\n}\nint y;\n")});
        EditView *view = f.view(0);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTRY_COMPARE(labelText(w, "curPosLabel"), QStringLiteral("0(1:0)"));
        const int rows = view->viewLineCount();
        if (how == QLatin1String("jump"))
            jumpByKeys(3);
        else
            w.doExCommand(QStringLiteral("3"));
        QCOMPARE(view->cursorPosition(), view->lineStartPosition(2));
        QTRY_COMPARE(labelText(w, "curPosLabel"), QStringLiteral("%1(3:0)").arg(view->lineStartPosition(2)));
        view->setFocus();
        chord(Qt::Key_S);
        // The brace line now shows the lines up to the closing one.
        QCOMPARE(view->viewLineCount(), rows - 2);
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMainWindowJump)
#include "test_MainWindowJump.moc"
