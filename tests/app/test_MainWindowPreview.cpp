#include "AppTestUtil.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "HTMLView.h"
#include "Markdown.h"
#include "OutlineBar.h"

using AppTest::Fixture;

namespace {

HTMLView *previewOf(MainWindow &w)
{
    return w.findChild<HTMLView *>(QStringLiteral("htmlView"));
}

// What the preview shows, without the blank a last line break leaves.
QString shown(MainWindow &w)
{
    return previewOf(w)->toPlainText().trimmed();
}

QDockWidget *dockOf(MainWindow &w)
{
    return w.findChild<QDockWidget *>(QStringLiteral("HTML"));
}

} // namespace

class TestMainWindowPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void markdownPreviewFollowsEdits();
    void htmlOutputShowsTheSource();
    void htmlDocumentShownAsItIs();
    void previewFollowsTheCurrentTab();
    void hiddenDockIsNotFilled();
    void otherTypesKeepThePreview();
    void copyHtmlFromTheSourceView();
    void copyHtmlAfterTheSourceClosed();
    void previewActionShowsTheDock();
    void refreshTimerSleepsAtRest();
    void refreshLeavesNoLayoutForLater_data();
    void refreshLeavesNoLayoutForLater();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowPreview::markdownPreviewFollowsEdits()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.md"), "# Title\n\nsome *text*\n")});
    HTMLView *preview = previewOf(w);
    EditView *view = f.view(0);
    w.onTimer();
    QCOMPARE(preview->m_view.data(), view);
    QCOMPARE(preview->m_changeCount, view->editCounter());
    QCOMPARE(shown(w), QStringLiteral("Title\nsome text"));

    view->insertTextAt(view->textLength(), QStringLiteral("\n- item\n"));
    // Not within a second of the last fill.
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("Title\nsome text"));
    preview->m_lastFill.invalidate();
    w.onTimer();
    // The paragraph's line break shows as a blank.
    QCOMPARE(shown(w), QStringLiteral("Title\nsome text \nitem"));
    QCOMPARE(preview->m_changeCount, view->editCounter());
}

void TestMainWindowPreview::htmlOutputShowsTheSource()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.md"), "# Title\n*em*\n")});
    w.onTimer();
    auto *combo = w.findChild<QComboBox *>(QStringLiteral("htmlViewTypeCombo"));
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    // At once, though the text did not change.
    QCOMPARE(previewOf(w)->toPlainText(), markdownToHtml(*f.view(0)->buffer()));
    QCOMPARE(previewOf(w)->toPlainText(), QStringLiteral("<h1> Title</h1>\n<p><em>em</em>\n"));
    combo->setCurrentIndex(0);
    QCOMPARE(shown(w), QStringLiteral("Title\nem"));
}

void TestMainWindowPreview::htmlDocumentShownAsItIs()
{
    Fixture f;
    MainWindow &w = f.makeShown(
        {f.write(QStringLiteral("p.html"), "<html><body><h1>Head</h1><p>para <b>bold</b></p>"
                                           "<img src=\"http://example.invalid/x.png\"><script>x()</script>"
                                           "</body></html>")});
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("Head\npara bold\uFFFC"));
}

// Two documents that were never edited share their change count: the preview follows the current tab all the same,
// on the timer's next tick, and Copy HTML copies the current tab's.
void TestMainWindowPreview::previewFollowsTheCurrentTab()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("page.html"), "<p>page</p>\n")});
    HTMLView *preview = previewOf(w);
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("page"));
    EditView *page = f.view(0);
    EditView *notes = w.openFile(f.write(QStringLiteral("notes.md"), "notes\n"));
    QCOMPARE(page->editCounter(), notes->editCounter());
    // The new tab woke the timer; its first tick fills the preview, without waiting for a second since the last.
    QVERIFY(w.isRefreshTimerActive());
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("notes"));
    QCOMPARE(preview->m_view.data(), notes);
    QVERIFY(!w.isRefreshTimerActive());

    auto *copy = w.findChild<QPushButton *>(QStringLiteral("copyHtmlButton"));
    QTRY_VERIFY(notes->hasFocus());
    QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.currentEditView(), page);
    QVERIFY(w.isRefreshTimerActive());
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("page"));
    QVERIFY(!w.isRefreshTimerActive());

    // Copied before any tick: the current tab's HTML, and the preview shows what was copied.
    QTest::keyClick(page, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.currentEditView(), notes);
    copy->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<p>notes\n"));
    QCOMPARE(shown(w), QStringLiteral("notes"));
    QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
    copy->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<p>page</p>\n"));
    QCOMPARE(shown(w), QStringLiteral("page"));
}

void TestMainWindowPreview::hiddenDockIsNotFilled()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.md"), "one\n")});
    HTMLView *preview = previewOf(w);
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("one"));
    dockOf(w)->hide();
    f.view(0)->insertTextAt(0, QStringLiteral("zero "));
    preview->m_lastFill.invalidate();
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("one"));
    dockOf(w)->show();
    QTRY_COMPARE(shown(w), QStringLiteral("zero one"));
}

void TestMainWindowPreview::otherTypesKeepThePreview()
{
    Fixture f;
    MainWindow &w =
        f.makeShown({f.write(QStringLiteral("a.md"), "kept\n"), f.write(QStringLiteral("b.txt"), "plain\n")});
    w.tabWidget()->setCurrentIndex(0);
    w.updateHTMLView();
    QCOMPARE(shown(w), QStringLiteral("kept"));
    w.tabWidget()->setCurrentIndex(1);
    w.updateHTMLView();
    QCOMPARE(shown(w), QStringLiteral("kept"));
}

void TestMainWindowPreview::copyHtmlFromTheSourceView()
{
    Fixture f;
    MainWindow &w =
        f.makeShown({f.write(QStringLiteral("a.md"), "# T\n"), f.write(QStringLiteral("p.html"), "<b>x</b>\n")});
    auto *copy = w.findChild<QPushButton *>(QStringLiteral("copyHtmlButton"));
    w.tabWidget()->setCurrentIndex(0);
    w.updateHTMLView();
    copy->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<h1> T</h1>\n"));
    w.tabWidget()->setCurrentIndex(1);
    w.updateHTMLView();
    copy->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<b>x</b>\n"));
}

void TestMainWindowPreview::copyHtmlAfterTheSourceClosed()
{
    Fixture f;
    MainWindow &w =
        f.makeShown({f.write(QStringLiteral("a.md"), "# T\n"), f.write(QStringLiteral("b.txt"), "plain\n")});
    w.tabWidget()->setCurrentIndex(0);
    w.updateHTMLView();
    QCOMPARE(previewOf(w)->m_view.data(), f.view(0));
    w.tabCloseRequested(0);
    QTRY_VERIFY(previewOf(w)->m_view.isNull());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    w.findChild<QPushButton *>(QStringLiteral("copyHtmlButton"))->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestMainWindowPreview::previewActionShowsTheDock()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.md"), "shown\n")});
    dockOf(w)->hide();
    w.findChild<QAction *>(QStringLiteral("action_HTMLPreview"))->trigger();
    QVERIFY(dockOf(w)->isVisible());
    QTRY_VERIFY(previewOf(w)->hasFocus());
    QTRY_COMPARE(shown(w), QStringLiteral("shown"));
}

// With both docks showing the current text the one-second timer has nothing to do and does not wake; an edit from
// anywhere, or another current view, wakes it, and a refresh held back keeps it running.
void TestMainWindowPreview::refreshTimerSleepsAtRest()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.md"), "one\n"), f.write(QStringLiteral("b.md"), "two\n")});
    HTMLView *preview = previewOf(w);
    EditView *view = f.view(1);
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("two"));
    QVERIFY(!w.isRefreshTimerActive());

    // An edit that no key made.
    view->insertTextAt(0, QStringLiteral("zero "));
    QVERIFY(w.isRefreshTimerActive());
    // Within a second of the last fill the refresh waits, and so does the timer.
    preview->m_lastFill.start();
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("two"));
    QVERIFY(w.isRefreshTimerActive());
    preview->m_lastFill.invalidate();
    w.findChild<OutlineBar *>()->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("zero two"));
    QVERIFY(!w.isRefreshTimerActive());

    // Another view.
    w.tabWidget()->setCurrentIndex(0);
    QVERIFY(w.isRefreshTimerActive());
    preview->m_lastFill.invalidate();
    w.findChild<OutlineBar *>()->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(shown(w), QStringLiteral("one"));
    QVERIFY(!w.isRefreshTimerActive());
    // The view it slept on is no longer watched: only the current one's edits wake it.
    view->insertTextAt(0, QStringLiteral("x"));
    QVERIFY(!w.isRefreshTimerActive());
    f.view(0)->insertTextAt(0, QStringLiteral("x"));
    QVERIFY(w.isRefreshTimerActive());
}

void TestMainWindowPreview::refreshLeavesNoLayoutForLater_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QByteArray paragraphs = "<html><body>";
    for (int i = 0; i < 4000; ++i)
        paragraphs += "<p>paragraph " + QByteArray::number(i) + " of a long page</p>";
    paragraphs += "</body></html>";
    QTest::newRow("HTML of many paragraphs") << "p.html" << paragraphs;
    QTest::newRow("Markdown of many paragraphs") << "m.md" << QByteArray("a line of text\n\n").repeated(4000);
}

// The refresh lays out all it filled before it returns: the toolkit's later layout steps would hold up the keys
// typed next, and the refresh's back-off, which counts what the refresh cost, would not count them.
void TestMainWindowPreview::refreshLeavesNoLayoutForLater()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    Fixture f;
    MainWindow &w = f.makeShown({f.write(name, text)});
    HTMLView *preview = previewOf(w);
    EditView *view = f.view(0);
    QTest::keyClick(view, Qt::Key_X);
    preview->m_lastFill.invalidate();
    w.onTimer();
    QCOMPARE(preview->m_changeCount, view->editCounter());
    const QTextBlock last = preview->document()->lastBlock();
    QVERIFY(last.isValid() && last.layout());
    QVERIFY(last.layout()->lineCount() > 0);
}

QTEST_MAIN(TestMainWindowPreview)
#include "test_MainWindowPreview.moc"
