// Names typed into the real file dialogs of Save As and Open, keys and all: a name holding double quotes names that
// one file, never another one read out of the quotes; a list of quoted names still opens each of them.
#include "AppTestUtil.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include "WidgetPrompter.h"

using AppTest::Fixture;

namespace {

// Answers the file dialog that comes up by typing a name into its name box and pressing Return; answers a box that
// comes up after it with one of its buttons, and keeps what each said.
class User : public QObject
{
public:
    User(QString name, QMessageBox::StandardButton boxAnswer)
        : m_name(std::move(name))
        , m_boxAnswer(boxAnswer)
    {
        next();
    }

    QStringList boxes;
    bool typed = false;

private:
    // A timer of its own for each look: a box that comes up while a key is handled runs its own loop inside it.
    void next() { QTimer::singleShot(20, this, [this] { look(); }); }
    void look()
    {
        next();
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            if (QAbstractButton *button = box->button(m_boxAnswer))
                button->click();
            else
                box->reject();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        // A dialog still up after its box was answered, or long after the name, is given up.
        if (typed) {
            if (!boxes.isEmpty() || ++m_waited > 100)
                QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit || !edit->hasFocus())
            return;
        // The folder first, when the dialog starts in another one.
        if (!folder.isEmpty() && dialog->directory() != QDir(folder)) {
            if (!m_toFolder) {
                m_toFolder = true;
                typeInto(edit, folder);
            }
            return;
        }
        typed = true;
        typeInto(edit, m_name);
    }

    static void typeInto(QLineEdit *edit, const QString &text)
    {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        // A completion list that came up while typing is closed, as the user closes it to go on.
        if (QWidget *list = QApplication::activePopupWidget())
            QTest::keyClick(list, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Return);
    }

public:
    QString folder;

private:
    bool m_toFolder = false;
    int m_waited = 0;

    QString m_name;
    QMessageBox::StandardButton m_boxAnswer;
};

QStringList filesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

class TestFileDialogNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTest::setUpProcess(m_settings.path());
        Prompter::set(&m_boxes);
    }
    void cleanupTestCase() { Prompter::set(nullptr); }

    // Save As: the text is written under the name as typed, or not at all; no other file is made or overwritten.
    void saveAsTakesTheNameAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("before"); // files besides start.c, each holding "old\n"
        QTest::addColumn<int>("boxAnswer");      // the button of a box that comes up
        QTest::addColumn<QString>("saved");      // the file the text is in afterwards; empty for none
        QTest::addColumn<int>("boxes");
        QTest::newRow("quotes in the name") << QStringLiteral("it's \"q\" 2.c") << QStringList() << int(QMessageBox::No)
                                            << QStringLiteral("it's \"q\" 2.c") << 0;
        QTest::newRow("quoted part names a file")
            << QStringLiteral("it's \"q\" 2.c") << QStringList{"q"} << int(QMessageBox::No)
            << QStringLiteral("it's \"q\" 2.c") << 0;
        QTest::newRow("reads as a list") << QStringLiteral("\"a\" \"b\"") << QStringList{"a", "b"}
                                         << int(QMessageBox::No) << QStringLiteral("\"a\" \"b\"") << 0;
        // A name that is there is asked about first, as any other name is.
        QTest::newRow("replace, yes") << QStringLiteral("it's \"q\" 2.c") << QStringList{"it's \"q\" 2.c", "q"}
                                      << int(QMessageBox::Yes) << QStringLiteral("it's \"q\" 2.c") << 1;
        QTest::newRow("replace, no") << QStringLiteral("it's \"q\" 2.c") << QStringList{"it's \"q\" 2.c", "q"}
                                     << int(QMessageBox::No) << QString() << 1;
        QTest::newRow("plain name") << QStringLiteral("plain.c") << QStringList() << int(QMessageBox::No)
                                    << QStringLiteral("plain.c") << 0;
    }
    void saveAsTakesTheNameAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, before);
        QFETCH(int, boxAnswer);
        QFETCH(QString, saved);
        QFETCH(int, boxes);
        Fixture f;
        const QString start = f.write(QStringLiteral("start.c"), "int start;\n");
        const QString dir = QFileInfo(start).absolutePath();
        for (const QString &name : std::as_const(before))
            f.write(name, "old\n");
        f.makeShown({start});
        EditView *view = f.view(0);
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClicks(view, QStringLiteral("new "));

        User user(typed, QMessageBox::StandardButton(boxAnswer));
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(user.typed);
        QCOMPARE(user.boxes.size(), boxes);

        QStringList expected = before;
        expected << QStringLiteral("start.c");
        if (!saved.isEmpty() && !expected.contains(saved))
            expected << saved;
        expected.sort();
        QCOMPARE(filesIn(dir), expected);
        for (const QString &name : std::as_const(before)) {
            if (name != saved)
                QCOMPARE(Fixture::read(f.path(name)), QByteArray("old\n"));
        }
        QCOMPARE(Fixture::read(start), QByteArray("int start;\n"));
        if (saved.isEmpty()) {
            QCOMPARE(view->fullPath(), start);
        } else {
            QCOMPARE(Fixture::read(f.path(saved)), QByteArray("new int start;\n"));
            QCOMPARE(view->fullPath(), f.path(saved));
            QCOMPARE(f.tabTexts(), QStringList{saved});
        }
    }

    // Open: a name typed with quotes opens that file; a list of quoted names opens each; a name that is no file is
    // refused with a box, and nothing else is opened in its place.
    void openTakesTheNameAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("boxes");
        QTest::newRow("quotes in the name") << QStringLiteral("it's \"q\" 2.c")
                                            << QStringList{"it's \"q\" 2.c"} << 0;
        QTest::newRow("list") << QStringLiteral("\"a\" \"q\"") << QStringList{"a", "q"} << 0;
        QTest::newRow("no such file") << QStringLiteral("it's \"a\" 3.c") << QStringList() << 1;
    }
    void openTakesTheNameAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, opened);
        QFETCH(int, boxes);
        Fixture f;
        const QString start = f.write(QStringLiteral("start.c"), "int start;\n");
        for (const char *name : {"it's \"q\" 2.c", "q", "a"})
            f.write(QString::fromUtf8(name), "x\n");
        f.makeShown({start});
        EditView *view = f.view(0);
        QTRY_VERIFY(view->hasFocus());

        User user(typed, QMessageBox::Ok);
        // The dialog starts where the last one was.
        user.folder = QFileInfo(start).absolutePath();
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(user.typed);
        QVERIFY2(user.boxes.size() == boxes, qPrintable(user.boxes.join(u'|').replace(u'\n', u' ')));
        QStringList tabs{QStringLiteral("start.c")};
        tabs << opened;
        QCOMPARE(f.tabTexts(), tabs);
        for (int i = 1; i < tabs.size(); ++i)
            QCOMPARE(f.view(i)->fullPath(), f.path(tabs[i]));
    }

private:
    QTemporaryDir m_settings;
    WidgetPrompter m_boxes;
};

QTEST_MAIN(TestFileDialogNames)
#include "test_FileDialogNames.moc"
