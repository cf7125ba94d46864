// The start page: what it shows without a server, its three requests to a real server on 127.0.0.1, the
// safe form of every request, and the feedback form.
#include "AppTestUtil.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include "GlobalSettings.h"
#include "LoopbackHttpServer.h"
#include "MakerSite.h"
#include "CommandLine.h"
#include "ScriptedPrompter.h"
#include "TLNStartPage.h"
#include "ViEngine.h"

using AppTest::Fixture;

namespace {
// The version string the start page shows, and the value sent as "from=" in the news and response
// requests, so it has to match what the application reports.
const QByteArray version = "0.6.058.Dev";
// Settings key under which the maker's site is stored; tests write the server's base here before
// the main window is made.
const QString siteKey = QStringLiteral("global/textmakerSite");

// Percent-encoding as the server must see it: every byte outside the unreserved characters.
QByteArray encoded(const QString &text)
{
    // Builds the expected query bytes by hand, so the test does not rely on MakerSite's own
    // encoder. For example, a space gives %20, a newline gives %0A and '+' gives %2B.
    QByteArray out;
    // Works on the UTF-8 bytes, so a non-ASCII character turns into one escape for each of its
    // bytes.
    for (char c : text.toUtf8()) {
        // The uchar cast keeps bytes of 0x80 and above positive, so they come out as two hex
        // digits such as E6. A signed char would give a negative number instead.
        const uchar u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~')
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    // rightJustified pads one-digit values: 0x0A becomes "a", then "A", then "0A", so the escape
    // reads %0A.
    return out;
}

// Looks up a child widget of the page by its object name and returns null when none exists. The
// warning names the missing child before the caller uses the result.
template <class T>
T *child(QWidget *w, const char *name)
{
    // findChild searches all descendants, so a widget nested in layouts or tabs is still found.
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qWarning("no child %s", name);
    // May be null; every caller dereferences it at once.
    return c;
}

// A start without files with the server as the maker's site: the start page asks it at once.
MainWindow &makeOnline(Fixture &f, const LoopbackHttpServer &server)
{
    // Must be stored before the window is made, because the start page sends its three requests
    // while it is built.
    f.store().setValue(siteKey, server.base());
    return f.makeWithStartPage();
}

// Records what would have gone to the desktop's browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to the desktop's browser during the current test; init() clears it before
    // every test.
    QList<QUrl> urls;
public slots:
    // Must stay a slot taking a const QUrl&, because QDesktopServices calls it by the name "open"
    // given in initTestCase.
    void open(const QUrl &url) { urls << url; }
};

// Counts the page's finished replies and keeps their errors by path.
struct ReplyWatch
{
    // Attaches to the page's own network manager. The page is the connection's context, so the
    // lambda stops being called once the page is destroyed.
    explicit ReplyWatch(TLNStartPage *page)
    {
        // Captures this, so the watch must stay in place on the test's stack for as long as
        // replies may finish.
        QObject::connect(page->networkManager(), &QNetworkAccessManager::finished, page, [this](QNetworkReply *r) {
            // Keyed by path only, without the query: a second reply for the same path overwrites
            // the first one's error.
            errors.insert(r->request().url().path(), r->error());
            ++finished;
        });
    }
    // A path that never finished reads back as NoError through value().
    QHash<QString, QNetworkReply::NetworkError> errors;
    // Counts every finished reply, whether or not it failed; tests wait on it with QTRY_COMPARE.
    int finished = 0;
};
} // namespace

// Drives a real MainWindow and start page against loopback HTTP servers. No browser is ever
// opened, because http and https links are routed to m_browser.
class TestStartPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Points the process's settings at a temporary folder that lives as long as the whole test
        // case.
        AppTest::setUpProcess(m_settings.path());
        // From here on, opening an http link records it instead of starting a browser; https is
        // routed the same way on the next line.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }
    // Hands http and https links back to the desktop before m_browser is destroyed.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // Each test starts with no recorded URLs, so checks such as isEmpty see only what that test
    // did.
    void init() { m_browser.urls.clear(); }

    // The slot order gives the run order. baseMustBeAWebAddress_data supplies the rows for
    // baseMustBeAWebAddress through its _data suffix.
    void startWithoutFilesShowsIt();
    void startWithFilesDoesNot();
    void commandMakesANewPageAfterClose();
    void offlineSendsNothing();
    void baseMustBeAWebAddress_data();
    void baseMustBeAWebAddress();
    void queryItemsArePercentEncoded();
    void threeRequestsRepliesInAnyOrder();
    void errorReplyLeavesThePane();
    void stalledReplyTimesOut();
    void redirectsStayOnTheSite();
    void replyBodiesAreCapped();
    void updateFetchesTheRankingAgain();
    void feedbackPostByteForByte();
    void feedbackErrorGivesAWarning();
    void feedbackNeedsText();
    void linkHoverShowsInTheStatusBar();
    void rankingPageOpensInTheBrowser();
    void colonOpensTheCommandLine();
    void selectAllAndCopyFallBackToTheNews();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_settings;
    // A member, because the URL handlers set in initTestCase refer to it across every test.
    UrlRecorder m_browser;
};

void TestStartPage::startWithoutFilesShowsIt()
{
    Fixture f;
    // Launches 4, files 7, rank 10 (sho-dan), and a check word that fits the empty statistics.
    QByteArray data(16, '\0');
    qToLittleEndian<quint32>(4, data.data());
    qToLittleEndian<quint32>(7, data.data() + 4);
    qToLittleEndian<quint32>(10, data.data() + 8);
    qToLittleEndian<quint32>(MainWindow::checkWordOf(QByteArray(64, '\0')), data.data() + 12);
    f.store().setValue(QStringLiteral("data"), data);
    f.store().setValue(QStringLiteral("data2"), QByteArray(64, '\0'));
    MainWindow &w = f.makeWithStartPage();
    // Without files the window has an untitled text first and the start page second. Index 1 is
    // therefore the start page.
    QCOMPARE(f.tabTexts(), (QStringList{"Untitled-1", "StartPage"}));
    QCOMPARE(w.tabWidget()->currentIndex(), 1);
    TLNStartPage *page = w.startPage();
    QVERIFY(page);
    QVERIFY(isStartPage(w.currentView()));
    QCOMPARE(child<QLabel>(page, "label")->text(), QStringLiteral("TessolinEditor version 0.6.058.Dev"));
    QCOMPARE(child<QLabel>(page, "StartOpenCount")->text(), QStringLiteral("Started Count: 5, Opened Count: 7"));
    QCOMPARE(child<QLabel>(page, "userRank")->text(), QStringLiteral("<p>Your TessolinEditor Rank: sho-dan"));
    QCOMPARE(child<QLabel>(page, "label_2")->text(),
             QStringLiteral("Could you send a Question or Problem or Idea or Message concerned with TessolinEditor."));
    // No server: the panes say so and nothing can be sent.
    for (const QString &pane : {page->newsText(), page->responseText(), page->rankingText()})
        QCOMPARE(pane, QStringLiteral("No server is set, so nothing is fetched or sent."));
    QVERIFY(!page->sendButton()->isEnabled());
    QVERIFY(!child<QPushButton>(page, "updateRank")->isEnabled());
    QCOMPARE(child<QTabWidget>(page, "feedbackType")->currentIndex(), 1);
    QCOMPARE(w.windowTitle(), QStringLiteral("TessolinEditor x64 0.6.058.Dev"));

    // Select all on the start page selects the news pane's whole text.
    page->selectAll();
    QCOMPARE(page->selectedNewsText(), page->newsText());
}

void TestStartPage::startWithFilesDoesNot()
{
    Fixture f;
    // A start with a file opens only that file: no untitled text and no start page.
    MainWindow &w = f.makeWithStartPage({f.write(QStringLiteral("a.txt"), "a\n")});
    QCOMPARE(f.tabTexts(), QStringList{"a.txt"});
    QVERIFY(!w.startPage());
}

void TestStartPage::commandMakesANewPageAfterClose()
{
    Fixture f;
    MainWindow &w = f.makeWithStartPage();
    QPointer<TLNStartPage> first = w.startPage();
    // Leaves the start page first, so the trigger below must switch back to it instead of making a
    // second one. The unchanged count and pointer prove this.
    w.tabWidget()->setCurrentIndex(0);
    w.form().action(QStringLiteral("action_StartPage"))->trigger();
    QCOMPARE(w.tabWidget()->count(), 2);
    QCOMPARE(w.startPage(), first.data());
    QCOMPARE(w.tabWidget()->currentIndex(), 1);

    // Closing the page's tab clears the window's pointer at once. The object itself may be deleted
    // later from the event loop, hence the QTRY on the QPointer.
    w.tabCloseRequested(1);
    QVERIFY(!w.startPage());
    QTRY_VERIFY(!first);
    QCOMPARE(f.tabTexts(), QStringList{"Untitled-1"});
    // After a close, the same action makes a fresh page and makes it current.
    w.form().action(QStringLiteral("action_StartPage"))->trigger();
    QVERIFY(w.startPage());
    QCOMPARE(f.tabTexts(), (QStringList{"Untitled-1", "StartPage"}));
    QVERIFY(isStartPage(w.currentView()));
}

void TestStartPage::offlineSendsNothing()
{
    // A server is listening, but no site is stored, so any request reaching it would show a leak.
    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    Fixture f;
    f.store().setValue(siteKey, QString());
    // Made before the window, so it captures every message the window shows.
    ScriptedPrompter prompter;
    MainWindow &w = f.makeWithStartPage();
    TLNStartPage *page = w.startPage();
    child<QPlainTextEdit>(page, "text")->setPlainText(QStringLiteral("hello"));
    w.onSendClicked();
    QCOMPARE(prompter.texts(), QStringList{"No server is set, so the message was not sent."});
    // Without a site the ranking page opens nothing; a status-bar message is shown instead.
    w.form().action(QStringLiteral("action_GameRanking"))->trigger();
    QVERIFY(m_browser.urls.isEmpty());
    QVERIFY(!w.statusBar()->currentMessage().isEmpty());
    // An unset site gives an invalid address for every path.
    QVERIFY(!MakerSite::address(w.globalSettings(), QStringLiteral("/tln/")).isValid());
    // Whatever might still be on its way has had its chance.
    QTest::qWait(100);
    QVERIFY(server.requests().isEmpty());
}

void TestStartPage::baseMustBeAWebAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base");
    // The rows show the rules: blanks are trimmed, trailing slashes are dropped, only http and
    // https pass, and a base with a query is refused.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << QStringLiteral("  ") << QString();
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080");
    QTest::newRow("trailing slashes") << QStringLiteral(" https://example.org// ") << QStringLiteral("https://example.org");
    QTest::newRow("no scheme") << QStringLiteral("example.org") << QString();
    QTest::newRow("file") << QStringLiteral("file:///etc") << QString();
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QString();
    QTest::newRow("query") << QStringLiteral("http://example.org/?x=1") << QString();
}

void TestStartPage::baseMustBeAWebAddress()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
    GlobalSettings g(nullptr);
    g.setText(GlobalSettings::Text::makerSite, setting);
    // An empty base means no site; isSet must agree with it row by row.
    QCOMPARE(MakerSite::base(&g), base);
    QCOMPARE(MakerSite::isSet(&g), !base.isEmpty());
}

void TestStartPage::queryItemsArePercentEncoded()
{
    // The keys and values hold '+', '&', '=', '/', '?', '#' and '%', each of which would change a
    // query's meaning if it were left as is.
    const MakerSite::QueryItems items = {{QStringLiteral("a+b"), QStringLiteral("C++ & x=y")},
                                         {QStringLiteral("n"), QStringLiteral("日本語 /?#%")}};
    // '+' becomes %2B rather than staying as is, since a raw '+' can be read as a space; '&' and
    // '=' inside a value are escaped so they cannot split items.
    QCOMPARE(MakerSite::encodeQuery(items), QByteArray("a%2Bb=C%2B%2B%20%26%20x%3Dy&n=") + encoded(u"日本語 /?#%"_qs));
    GlobalSettings g(nullptr);
    g.setText(GlobalSettings::Text::makerSite, QStringLiteral("http://127.0.0.1:1"));
    // The address keeps the encoding as it goes out.
    QCOMPARE(MakerSite::address(&g, QStringLiteral("/p"), items).toEncoded(),
             "http://127.0.0.1:1/p?" + MakerSite::encodeQuery(items));
}

void TestStartPage::threeRequestsRepliesInAnyOrder()
{
    LoopbackHttpServer server;
    // The trailing true holds the reply until release(), which lets the test choose the order in
    // which the answers arrive.
    server.setReply("/tln/info.txt", {200, "news: 新しい版\n", {}, true});
    server.setReply("/tln/response.txt", {200, "answers\n", {}, true});
    server.setReply("/tln/form/gameRank.php", {200, "<p>1. <b>ann</b></p>", {}, true});
    Fixture f;
    MainWindow &w = makeOnline(f, server);
    TLNStartPage *page = w.startPage();
    ReplyWatch watch(page);
    // All three requests are waiting on the server before any answer is sent.
    QTRY_COMPARE(server.heldCount(), 3);
    // The order in which they are sent: news, then responses, both carrying from=version, then the
    // ranking without a query.
    QCOMPARE(server.targets(), (QList<QByteArray>{"/tln/info.txt?from=" + version, "/tln/response.txt?from=" + version,
                                                  "/tln/form/gameRank.php"}));
    for (const auto &r : server.requests())
        QCOMPARE(r.method, QByteArray("GET"));
    // Online, the panes start empty and fill as the answers come, last asked first.
    QCOMPARE(page->newsText(), QString());
    // Releasing them in reverse shows that each pane fills on its own, whatever the order of the
    // answers.
    server.release("/tln/form/gameRank.php");
    // The ranking's HTML is shown as plain text: the tags go and "1. ann" is left.
    QTRY_COMPARE(page->rankingText(), QStringLiteral("1. ann"));
    QCOMPARE(page->newsText(), QString());
    server.release("/tln/response.txt");
    QTRY_COMPARE(page->responseText(), QStringLiteral("answers\n"));
    server.release("/tln/info.txt");
    // The body is decoded as UTF-8.
    QTRY_COMPARE(page->newsText(), u"news: 新しい版\n"_qs);
    QCOMPARE(watch.finished, 3);
    // The version line links to the site.
    const QString label = child<QLabel>(page, "label")->text();
    QVERIFY(label.contains(QStringLiteral("<a href=\"%1/tln/\">TessolinEditor</a> version 0.6.058.Dev").arg(server.base())));
    QVERIFY(label.contains(QStringLiteral("<a href=\"%1/tln/#download\">Download</a>").arg(server.base())));
    // Replies are deleted once they are shown.
    QTRY_COMPARE(page->networkManager()->findChildren<QNetworkReply *>().size(), 0);
}

void TestStartPage::errorReplyLeavesThePane()
{
    LoopbackHttpServer server;
    // The error replies have bodies, which must not end up in the panes.
    server.setReply("/tln/info.txt", {500, "broken"});
    server.setReply("/tln/response.txt", {200, "fine"});
    server.setReply("/tln/form/gameRank.php", {404, "<b>missing</b>"});
    Fixture f;
    MainWindow &w = makeOnline(f, server);
    TLNStartPage *page = w.startPage();
    ReplyWatch watch(page);
    QTRY_COMPARE(watch.finished, 3);
    QCOMPARE(page->responseText(), QStringLiteral("fine"));
    QCOMPARE(page->newsText(), QString());
    QCOMPARE(page->rankingText(), QString());
}

void TestStartPage::stalledReplyTimesOut()
{
    LoopbackHttpServer server;
    server.setReply("/tln/info.txt", {200, {}, {}, false, true});
    server.setReply("/tln/response.txt", {200, "fine"});
    server.setReply("/tln/form/gameRank.php", {200, "rank"});
    Fixture f;
    f.store().setValue(siteKey, server.base());
    // Made without the start page, so the timeout can be lowered before any request is sent.
    MainWindow &w = f.make();
    QCOMPARE(w.networkManager()->transferTimeout(), MakerSite::TransferTimeoutMs);
    // 300 ms instead of the default, so the stalled news reply times out quickly.
    w.networkManager()->setTransferTimeout(300);
    w.form().action(QStringLiteral("action_StartPage"))->trigger();
    TLNStartPage *page = w.startPage();
    ReplyWatch watch(page);
    QTRY_COMPARE(watch.finished, 3);
    // A transfer timeout aborts the reply, and it finishes with OperationCanceledError.
    QCOMPARE(watch.errors.value(QStringLiteral("/tln/info.txt")), QNetworkReply::OperationCanceledError);
    QCOMPARE(page->newsText(), QString());
    QCOMPARE(page->responseText(), QStringLiteral("fine"));
}

void TestStartPage::redirectsStayOnTheSite()
{
    LoopbackHttpServer server;
    LoopbackHttpServer elsewhere;
    elsewhere.setReply("/tln/info.txt", {200, "from elsewhere"});
    // This redirect points to a different server, so it must not be followed; the news pane stays
    // empty.
    server.setReply("/tln/info.txt", {302, {}, elsewhere.base().toUtf8() + "/tln/info.txt"});
    // A relative redirect stays on the site and is followed exactly once.
    server.setReply("/tln/response.txt", {302, {}, "/tln/moved.txt"});
    server.setReply("/tln/moved.txt", {200, "moved answers"});
    server.setReply("/tln/form/gameRank.php", {200, "rank"});
    Fixture f;
    MainWindow &w = makeOnline(f, server);
    TLNStartPage *page = w.startPage();
    ReplyWatch watch(page);
    QTRY_COMPARE(watch.finished, 3);
    QCOMPARE(page->responseText(), QStringLiteral("moved answers"));
    QCOMPARE(page->newsText(), QString());
    QVERIFY(elsewhere.requests().isEmpty());
    QCOMPARE(server.targets().count("/tln/moved.txt"), 1);
}

void TestStartPage::replyBodiesAreCapped()
{
    // 63 letters and a newline make 64 bytes.
    const QByteArray line = QByteArray(63, 'a') + '\n';
    // The integer division drops any remainder; the QCOMPARE on the next line only passes when
    // MaxReplyBytes is a multiple of 64.
    const QByteArray full = line.repeated(int(MakerSite::MaxReplyBytes / line.size()));
    QCOMPARE(full.size(), MakerSite::MaxReplyBytes);
    LoopbackHttpServer server;
    // One byte over the cap cancels the reply, and its pane stays empty.
    server.setReply("/tln/info.txt", {200, full + 'x'});
    server.setReply("/tln/response.txt", {200, full});
    server.setReply("/tln/form/gameRank.php", {200, "rank"});
    Fixture f;
    MainWindow &w = makeOnline(f, server);
    TLNStartPage *page = w.startPage();
    ReplyWatch watch(page);
    QTRY_COMPARE(watch.finished, 3);
    QCOMPARE(watch.errors.value(QStringLiteral("/tln/info.txt")), QNetworkReply::OperationCanceledError);
    QCOMPARE(page->newsText(), QString());
    // A body of exactly the cap is shown whole; being ASCII, its character count equals its byte
    // count.
    QCOMPARE(page->responseText().size(), MakerSite::MaxReplyBytes);
}

void TestStartPage::updateFetchesTheRankingAgain()
{
    LoopbackHttpServer server;
    server.setReply("/tln/info.txt", {200, "n"});
    server.setReply("/tln/response.txt", {200, "r"});
    server.setReply("/tln/form/gameRank.php", {200, "<p>first</p>"});
    Fixture f;
    MainWindow &w = makeOnline(f, server);
    TLNStartPage *page = w.startPage();
    QTRY_COMPARE(page->rankingText(), QStringLiteral("first"));
    // Replaces the reply, so the second fetch can be told apart from the first.
    server.setReply("/tln/form/gameRank.php", {200, "<p>second</p>"});
    child<QPushButton>(page, "updateRank")->click();
    QTRY_COMPARE(page->rankingText(), QStringLiteral("second"));
    QCOMPARE(server.targets().count("/tln/form/gameRank.php"), 2);
}

void TestStartPage::feedbackPostByteForByte()
{
    LoopbackHttpServer server;
    server.setReply("/tln/form/postFeedback.php", {200, "stored", {}, true});
    Fixture f;
    ScriptedPrompter prompter;
    MainWindow &w = makeOnline(f, server);
    TLNStartPage *page = w.startPage();
    // Waits for the three start requests, so the feedback request is the fourth.
    QTRY_COMPARE(server.requests().size(), 3);
    const QString name = QStringLiteral("A&B=C+D");
    const QString mail = QStringLiteral("x+y@example.org");
    const QString text = u"C++ & 日本語 = ok?\n2nd line #1"_qs;
    // Feedback tab 2 is sent as type=2.
    child<QTabWidget>(page, "feedbackType")->setCurrentIndex(2);
    child<QLineEdit>(page, "userName")->setText(name);
    child<QLineEdit>(page, "userMail")->setText(mail);
    child<QPlainTextEdit>(page, "text")->setPlainText(text);
    QVERIFY(page->sendButton()->isEnabled());
    page->sendButton()->click();
    QTRY_COMPARE(server.requests().size(), 4);
    // The fields go out in a fixed order (act, type, userName, userMail, text), each value
    // escaped.
    QCOMPARE(server.requests().last().target, "/tln/form/postFeedback.php?act=post&type=2&userName=" + encoded(name)
                                                  + "&userMail=" + encoded(mail) + "&text=" + encoded(text));
    // A literal, independent of encoded(), so a fault shared by the helper and the code under test
    // would still be caught.
    QVERIFY(server.requests().last().target.contains("C%2B%2B%20%26%20%E6%97%A5%E6%9C%AC%E8%AA%9E%20%3D%20ok%3F%0A"));
    // Thanks only once the server has answered.
    QCoreApplication::processEvents();
    QVERIFY(prompter.texts().isEmpty());
    server.release("/tln/form/postFeedback.php");
    QTRY_COMPARE(prompter.texts(), QStringList{"thanks > the Message has been sent."});
    QCOMPARE(prompter.messages().first().icon, Prompter::Information);
    // The form keeps what was typed.
    QCOMPARE(page->feedbackText(), text);
    // The post's reply is a child of the window's manager and is deleted after it is handled.
    QTRY_COMPARE(w.networkManager()->findChildren<QNetworkReply *>().size(), 0);
}

void TestStartPage::feedbackErrorGivesAWarning()
{
    LoopbackHttpServer server;
    // Any error status gives a warning whose text starts with the fixed prefix.
    server.setReply("/tln/form/postFeedback.php", {503, "busy"});
    Fixture f;
    ScriptedPrompter prompter;
    MainWindow &w = makeOnline(f, server);
    child<QPlainTextEdit>(w.startPage(), "text")->setPlainText(QStringLiteral("idea"));
    w.onSendClicked();
    QTRY_COMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages().first().icon, Prompter::Warning);
    QVERIFY(prompter.texts().first().startsWith(QStringLiteral("The message could not be sent:\n")));
}

void TestStartPage::feedbackNeedsText()
{
    LoopbackHttpServer server;
    server.setReply("/tln/form/postFeedback.php", {200, "ok"});
    Fixture f;
    ScriptedPrompter prompter;
    MainWindow &w = makeOnline(f, server);
    QTRY_COMPARE(server.requests().size(), 3);
    // With an empty text area nothing is sent; the request count stays at the three start
    // requests.
    w.onSendClicked();
    QCOMPARE(prompter.texts(), QStringList{"text is Empty.\nCould you input a Question/Problem/Idea/Message to Text Area."});
    QCOMPARE(server.requests().size(), 3);
    // A blank line is text.
    child<QPlainTextEdit>(w.startPage(), "text")->setPlainText(QStringLiteral("\n"));
    w.onSendClicked();
    QTRY_COMPARE(server.requests().size(), 4);
    QCOMPARE(server.requests().last().target,
             QByteArray("/tln/form/postFeedback.php?act=post&type=1&userName=&userMail=&text=%0A"));
}

void TestStartPage::linkHoverShowsInTheStatusBar()
{
    Fixture f;
    MainWindow &w = f.makeWithStartPage();
    // The signal is emitted directly; the window shows the hovered URL in its status bar.
    w.startPage()->linkHovered(QStringLiteral("http://127.0.0.1/tln/"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("http://127.0.0.1/tln/"));
}

void TestStartPage::rankingPageOpensInTheBrowser()
{
    Fixture f;
    // Nothing needs to listen on this port, since the link only goes to the recorder.
    f.store().setValue(siteKey, QStringLiteral("http://127.0.0.1:9"));
    MainWindow &w = f.make();
    w.form().action(QStringLiteral("action_GameRanking"))->trigger();
    QCOMPARE(m_browser.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/tln/form/gameRank.php?from=0.6.058.Dev"))});
}

void TestStartPage::colonOpensTheCommandLine()
{
    Fixture f;
    MainWindow &w = f.makeWithStartPage();
    // Shown and exposed so that key clicks reach the page as real key events.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TLNStartPage *page = w.startPage();
    QTest::keyClick(page, 'q');
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    // The command line may not exist yet, so either a null or a hidden edit passes.
    QVERIFY(!w.cmdLineEdit() || !w.cmdLineEdit()->isVisible());
    // ':' on the start page opens the command line with ':' already typed.
    QTest::keyClick(page, ':');
    QCOMPARE(w.viMode(), int(ViEngine::CommandLine));
    QVERIFY(w.cmdLineEdit());
    QVERIFY(w.cmdLineEdit()->isVisible());
    QCOMPARE(w.cmdLineEdit()->text(), QStringLiteral(":"));
}

void TestStartPage::selectAllAndCopyFallBackToTheNews()
{
    Fixture f;
    MainWindow &w = f.makeWithStartPage();
    TLNStartPage *page = w.startPage();
    QVERIFY(isStartPage(w.currentView()));
    // A known clipboard text first, so a copy that did nothing would be caught.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(page->selectedNewsText().isEmpty());
    // With nothing selected, Select All goes to the news pane, which offline holds the no-server
    // message.
    w.form().action(QStringLiteral("action_SelectAll"))->trigger();
    QVERIFY(!page->newsText().isEmpty());
    QCOMPARE(page->selectedNewsText(), page->newsText());
    w.form().action(QStringLiteral("action_Copy"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), page->newsText());
}

// Creates the application object that the widgets and the clipboard need, then runs the slots in
// order. The moc include below serves both Q_OBJECT classes of this file.
QTEST_MAIN(TestStartPage)
#include "test_StartPage.moc"
