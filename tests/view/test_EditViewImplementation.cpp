/*
 * Checks copyImplementationText, which turns member-function declarations in a C++ class body into
 * empty definitions qualified with the class name. It puts them on the clipboard and emits
 * textCopied with the same text. A selection gives one definition per declaration, and a bare
 * cursor gives the one on its line. Default arguments and a declaration's own line breaks are
 * kept, and the document's line break code is used everywhere. On failure, a message goes through
 * ScriptedPrompter and the clipboard keeps its earlier text.
 */
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

#include "ScriptedPrompter.h"
#include "ViewTestUtil.h"

using viewtest::Fixture;

namespace {
const QString listText = QStringLiteral("class List {\n"
                                        "public:\n"
                                        "    int size() const;\n"
                                        "    ~List();\n"
                                        "    void add(int n,\n"
                                        "             bool last = false);\n"
                                        "\n"
                                        "};\n");

// A view whose document writes LF line breaks.
struct LfFixture : Fixture
{
    // LF makes the copied text end its lines in "\n", as the expected strings do.
    explicit LfFixture(const QString &text)
        : Fixture(text)
    {
        doc->setNewLineCode(LF);
    }
};

// The selection runs from the start of fromLine to the start of toLine, so toLine itself is not
// covered.
void select(EditView *view, int fromLine, int toLine)
{
    view->textCursor()->setPosition(view->lineStartPosition(fromLine));
    view->textCursor()->setPosition(view->lineStartPosition(toLine), true);
}
} // namespace

class TestEditViewImplementation : public QObject
{
    Q_OBJECT

private slots:
    void selectionGivesEveryDefinition();
    void cursorLineAlone();
    void failureCopiesNothing();
    void missingClassIsReported();
    void lastLineDoesNotLoop();
    void documentLineBreaks();
};

void TestEditViewImplementation::selectionGivesEveryDefinition()
{
    LfFixture f(listText);
    QSignalSpy copied(f.view, &EditView::textCopied);
    select(f.view, 2, 6);
    f.view->copyImplementationText();
    const QString expected = QStringLiteral("int List::size() const\n{\n}\n"
                                            "List::~List()\n{\n}\n"
                                            "void List::add(int n,\n             bool last = false)\n{\n}\n");
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(copied.count(), 1);
    QCOMPARE(copied.at(0).at(0).toString(), expected);
    // The view's own text and selection stay.
    QCOMPARE(f.view->allText(), listText);
    QVERIFY(f.view->hasSelection());
}

void TestEditViewImplementation::cursorLineAlone()
{
    LfFixture f(listText);
    // Six characters into "    ~List();" the cursor is inside the declaration, and with no
    // selection only that line is used.
    f.view->textCursor()->setPosition(f.view->lineStartPosition(3) + 6);
    f.view->copyImplementationText();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("List::~List()\n{\n}\n"));
}

void TestEditViewImplementation::failureCopiesNothing()
{
    LfFixture f(listText);
    ScriptedPrompter prompter;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QSignalSpy copied(f.view, &EditView::textCopied);
    // The blank line inside the selection spoils the whole command.
    select(f.view, 2, 7);
    f.view->copyImplementationText();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("seems not member-function decl.")});
    QCOMPARE(prompter.messages().first().title, QStringLiteral("TessolinEditor"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(copied.count(), 0);
}

void TestEditViewImplementation::missingClassIsReported()
{
    // The class sits inside a namespace block; with the cursor on its declaration, the command
    // reports that no class name was found.
    LfFixture f(QStringLiteral("namespace n {\n  class L {\n    int f();\n  };\n}\n"));
    ScriptedPrompter prompter;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    f.view->textCursor()->setPosition(f.view->lineStartPosition(2));
    f.view->copyImplementationText();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("class Name was not found.")});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestEditViewImplementation::lastLineDoesNotLoop()
{
    // The declaration is on the last line with no break after it, and the cursor is at the end of
    // the text. The command must still finish and give its definition.
    LfFixture f(QStringLiteral("class L {\n  int f();"));
    f.view->textCursor()->setPosition(f.view->textLength());
    f.view->copyImplementationText();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("int L::f()\n{\n}\n"));
}

void TestEditViewImplementation::documentLineBreaks()
{
    Fixture f(QStringLiteral("class L {\n  int f();\n"));
    // CRLF is set after the view is built, and every line break of the copied text follows it.
    f.doc->setNewLineCode(CRLF);
    f.view->textCursor()->setPosition(f.view->lineStartPosition(1));
    f.view->copyImplementationText();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("int L::f()\r\n{\r\n}\r\n"));
}

QTEST_MAIN(TestEditViewImplementation)
#include "test_EditViewImplementation.moc"
