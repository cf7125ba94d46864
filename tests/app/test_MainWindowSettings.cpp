// The type settings (F8) and global settings (Alt+F8) commands on a real window, and colour themes applied to
// every open document of a type.
#include "AppTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include "Document.h"
#include "DocumentView.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"
#include "GlobalSettings.h"
#include "GlobalStgDlg.h"
#include "OutputView.h"
#include "TypeSettings.h"
#include "TypeStgDlg.h"

using AppTest::Fixture;
using AppTest::act;
using AppTest::answerDialog;
using TS = TypeSettings;

namespace {

// Counts the document maps drawn for its document: put first among the document's views, it is the one asked.
struct MapCounter : DocumentView
{
    // The list of views is copied before this counter adds itself. The loop then moves only the
    // earlier views, each removed and added again in its old order behind this one, which leaves
    // the counter first.
    explicit MapCounter(Document *d)
        : doc(d)
    {
        // The document draws its map through its first view.
        std::vector<DocumentView *> views = doc->views();
        doc->addView(this);
        for (DocumentView *v : views) {
            doc->removeView(v);
            doc->addView(v);
        }
    }
    // The counter must be destroyed before its document. The tests declare counters after the
    // Fixture, so they are destroyed first.
    ~MapCounter() override { doc->removeView(this); }
    void updateScrollBar() override {}
    void updateView() override {}
    void clearDocument() override {}
    // Only map drawing is counted. The other overrides do nothing, so the counter never paints or
    // scrolls anything.
    void drawDocumentMap(QImage &) override { ++maps; }
    Document *doc;
    int maps = 0;
};

// Two CPP documents and a text document, the first current.
MainWindow &openCppCppTxt(Fixture &f)
{
    // The order of the files fixes the tab indexes: 0 is a.cpp, 1 is b.cpp and 2 is c.txt. The
    // tests rely on f.view(i) following this order.
    MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), "int a;\n"), f.write(QStringLiteral("b.cpp"), "int b;\n"),
                            f.write(QStringLiteral("c.txt"), "text\n")});
    // With a CPP tab current, Type settings opens for the CPP type.
    w.tabWidget()->setCurrentIndex(0);
    return w;
}
} // namespace

class TestMainWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    // The process's settings live in the member's temporary folder, so each run starts from an
    // empty store.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void commandsAreEnabled()
    {
        Fixture f;
        MainWindow &w = f.make();
        QVERIFY(act(w, "action_TypeSettings")->isEnabled());
        QVERIFY(act(w, "action_GlobalSettings")->isEnabled());
        // Both keys are also listed in the table of the shortcuts test.
        QCOMPARE(act(w, "action_TypeSettings")->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(act(w, "action_GlobalSettings")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F8));
    }

    // Settings that name devices and FIFOs, and numbers of two billion, as a shared settings file may bring them:
    // a FIFO as keyword file or picture held the start for good, /dev/zero and the tab width took gigabytes.
    void hostileSettingsAtTheStart()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // The FIFO has no writer, so a blocking open or read of it would never return. The checks
        // below can only run if start-up finishes.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QSettings &s = f.store();
        // 2147483647 is the largest int.
        s.setValue(QStringLiteral("type/CPP/intTabWidth"), 2147483647);
        s.setValue(QStringLiteral("type/CPP/intFontSize"), 2147483647);
        s.setValue(QStringLiteral("type/CPP/textKeyWord1File"), fifo);
        s.setValue(QStringLiteral("type/CPP/textKeyWord2File"), QStringLiteral("/dev/zero"));
        s.setValue(QStringLiteral("global/textpict1Path"), fifo);
        s.setValue(QStringLiteral("global/textpict2Path"), QStringLiteral("/dev/zero"));
        s.setValue(QStringLiteral("global/textZenCodingPath"), fifo);
        s.setValue(QStringLiteral("global/intOutputFontSize"), 2147483647);
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), "\tint a;\ncls Foo")});
        EditView *view = f.view(0);
        QVERIFY(view);
        const TS *ts = view->typeSettings();
        // The oversized width is expected to come back as 64.
        QCOMPARE(ts->tabWidth(), 64);
        QCOMPARE(ts->fontSize(), 12); // no readable size: the default
        QVERIFY(ts->keyWords1().isEmpty());
        QVERIFY(ts->keyWords2().isEmpty());
        QVERIFY(w.cornerPicture1().isNull());
        QVERIFY(w.cornerPicture2().isNull());
        // The output font size falls back to 10, as the type font falls back to 12.
        QCOMPARE(w.globalSettings()->number(GlobalSettings::Number::OutputFontSize), 10);
        (void)view->grab();

        // Zen coding reads its definitions past the FIFO the setting names.
        view->setFocus();
        // The Zen coding action works on the focused view, so focus must be checked before
        // triggering it.
        QVERIFY(view->hasFocus());
        // The cursor is put at the end of the text, after "cls Foo", so the expansion works on
        // that last line.
        view->textCursor()->setPosition(view->textLength());
        act(w, "action_ZenCoding")->trigger();
        // The expected class skeleton shows that the definitions were read even though the setting
        // names a FIFO.
        QVERIFY2(view->allText().endsWith(QStringLiteral("class Foo\n{\npublic:\n\t\n};")),
                 qPrintable(view->allText()));
    }

    // The same values through Type settings > Load of a shared ".stg" file.
    void hostileStgFileThroughTheDialog()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The stg file uses the same key names as the CPP group of the settings store, one "key =
        // value" per line, with the FIFO path written as UTF-8.
        const QString stg = f.write(QStringLiteral("shared.stg"), "intTabWidth = 2147483647\nintFontSize = 99999\n"
                                                                    "textKeyWord1File = /dev/zero\n"
                                                                    "textKeyWord2File = " + fifo.toUtf8() + "\n");
        MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), "\tint a;\n")});
        EditView *view = f.view(0);
        ScriptedPrompter prompter;
        // The prompter answers the file dialog that Load opens with the stg path.
        prompter.answerFile(stg);
        // The callback plays the user: Load reads the file into the dialog, then OK applies it.
        answerDialog<TypeStgDlg>([](TypeStgDlg &dlg) {
            dlg.findChild<QPushButton *>(QStringLiteral("load"))->click();
            dlg.accept();
        });
        act(w, "action_TypeSettings")->trigger();
        const TS *ts = view->typeSettings();
        // The path is kept as written, but the keyword list read from it stays empty.
        QCOMPARE(ts->text(TS::Text::KeyWord1File), QStringLiteral("/dev/zero"));
        QCOMPARE(ts->number(TS::Number::TabWidth), 64);
        // A font size of 99999 falls back to the default 12, just like the largest int does at
        // start.
        QCOMPARE(ts->number(TS::Number::FontSize), 12);
        QVERIFY(ts->keyWords1().isEmpty());
        QVERIFY(ts->keyWords2().isEmpty());
        (void)view->grab();
        // The store receives the limited width, not the raw number from the file.
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/intTabWidth")).toInt(), 64);
    }

    void typeSettingsChangeReachesEveryViewAndTheStore()
    {
        Fixture f;
        MainWindow &w = openCppCppTxt(f);
        EditView *a = f.view(0);
        EditView *b = f.view(1);
        EditView *c = f.view(2);
        // Both CPP views share a single TypeSettings object, which is why one change reaches both.
        QCOMPARE(a->typeSettings(), b->typeSettings());
        bool seen = false;
        answerDialog<TypeStgDlg>([&](TypeStgDlg &shown) {
            TypeStgDlg *dlg = &shown;
            // The title joins the type name and the dialog name, so seen is set only when the
            // dialog opens for CPP.
            seen = dlg->windowTitle() == QStringLiteral("CPP - TypeStgDlg");
            // Nested dialogs run through this runner instead of exec. The colour dialog is given
            // 0x123456 and accepted, and any other dialog returns its current result.
            dlg->setDialogRunner([](QDialog &d) {
                if (auto *colors = qobject_cast<QColorDialog *>(&d)) {
                    colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
                    colors->accept();
                }
                return d.result();
            });
            // The button opens the colour dialog through the runner above, so the colour changes
            // live.
            dlg->colorButton(TS::Color::BackGround)->click();
            dlg->findChild<QCheckBox *>(QStringLiteral("chkLineNum"))->setChecked(false);
            // Waits for OK, which does not come.
            dlg->findChild<QCheckBox *>(QStringLiteral("statementCompletion"))->setChecked(false);
            // Reject is Cancel.
            dlg->reject();
        });
        act(w, "action_TypeSettings")->trigger();
        QVERIFY(seen);
        // Cancel keeps, stores and applies what changed live.
        QCOMPARE(b->typeSettings()->color(TS::Color::BackGround), QColor(0x12, 0x34, 0x56));
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/colorBackGround")).toString(), QStringLiteral("#123456"));
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/boolLineNum")).toBool(), false);
        // statementCompletion still reads true in the store after Cancel, unlike the line-number
        // switch.
        QVERIFY(f.store().value(QStringLiteral("type/CPP/boolstatementCompletion")).toBool());
        QVERIFY(!a->isLineNumberVisible());
        QVERIFY(!b->isLineNumberVisible());
        // c is the text document, which has its own type settings, so it keeps its line numbers
        // and background.
        QVERIFY(c->isLineNumberVisible());
        // The menu's check mark follows a, the current view.
        QVERIFY(!act(w, "action_LineNumber")->isChecked());
        QVERIFY(c->typeSettings()->color(TS::Color::BackGround) != QColor(0x12, 0x34, 0x56));

        // OK stores the completion switches too.
        answerDialog<TypeStgDlg>([](TypeStgDlg &dlg) {
            dlg.findChild<QCheckBox *>(QStringLiteral("statementCompletion"))->setChecked(false);
            dlg.accept();
        });
        act(w, "action_TypeSettings")->trigger();
        // After OK the flag is off in the shared settings and stored as false.
        QVERIFY(!a->typeSettings()->flag(TS::Flag::statementCompletion));
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/boolstatementCompletion")).toBool(), false);
    }

    void colorThemeMenuListsTheThemes()
    {
        Fixture f;
        MainWindow &w = f.make();
        QMenu *menu = w.form().menu(QStringLiteral("menu_ColorTheme"));
        // The menu fills itself on aboutToShow, so emitting the signal fills it without showing
        // it.
        emit menu->aboutToShow();
        QStringList names;
        for (QAction *a : menu->actions())
            names << a->text();
        QCOMPARE(names, (QStringList{"Dark", "Default", "SoftLight"}));
        // Made again at each opening; the last ones go.
        QPointer<QAction> first = menu->actions().first();
        emit menu->aboutToShow();
        QVERIFY(!first);
        QCOMPARE(menu->actions().size(), 3);
        // The window's own list holds only the new three.
        QCOMPARE(w.colorThemeActions().size(), 3);
    }

    // Two CPP documents (one split into two panes) and a text document: the theme recolours both CPP documents,
    // draws each CPP document's map once, is stored as the CPP colours and leaves the text type alone.
    void themeRecoloursEveryDocumentOfTheType()
    {
        Fixture f;
        MainWindow &w = openCppCppTxt(f);
        EditView *a = f.view(0);
        EditView *b = f.view(1);
        EditView *c = f.view(2);
        w.tabWidget()->setCurrentIndex(1);
        // This splits the current tab, b.cpp, into two panes showing the same document.
        w.splitWinodw(true);
        auto *page = qobject_cast<QSplitter *>(w.tabWidget()->widget(1));
        QCOMPARE(page->count(), 2);
        // The second pane's view, b2, shares b's document, so there are three CPP views but only
        // two CPP documents.
        auto *b2 = qobject_cast<EditView *>(page->widget(1));
        QVERIFY(b2 && b2->document() == b->document());
        // The text type's background is kept here to show the theme leaves it alone.
        const QColor txtBackground = c->typeSettings()->color(TS::Color::BackGround);

        // The counters are added after the split, so even b's document, which has two views, draws
        // through its counter.
        MapCounter mapA(a->document());
        MapCounter mapB(b->document());
        MapCounter mapC(c->document());
        // Tab a is made current again so the theme is applied to the CPP type.
        w.tabWidget()->setCurrentIndex(0);
        QMenu *menu = w.form().menu(QStringLiteral("menu_ColorTheme"));
        emit menu->aboutToShow();
        // Only the Dark entry is triggered.
        for (QAction *theme : menu->actions()) {
            if (theme->text() == QStringLiteral("Dark"))
                theme->trigger();
        }
        const QColor dark(QStringLiteral("#1e1f22"));
        for (EditView *v : {a, b, b2})
            QCOMPARE(v->typeSettings()->color(TS::Color::BackGround), dark);
        // b's document has two panes, yet its map is drawn once, because the map is drawn once per
        // document and not once per view.
        QCOMPARE(mapA.maps, 1);
        QCOMPARE(mapB.maps, 1);
        QCOMPARE(mapC.maps, 0);
        QCOMPARE(c->typeSettings()->color(TS::Color::BackGround), txtBackground);
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/colorBackGround")).toString(), QStringLiteral("#1e1f22"));
        // The theme writes nothing for the Default type.
        QVERIFY(!f.store().contains(QStringLiteral("type/Default/colorBackGround")));
        // Only colours come from a theme.
        QVERIFY(a->typeSettings()->flag(TS::Flag::LineNum));
    }

    void globalSettingsOnlyOnOk()
    {
        Fixture f;
        MainWindow &w = f.make({f.write(QStringLiteral("a.txt"), "a\n"), f.write(QStringLiteral("b.cpp"), "b\n")});
        // wholeMap starts on, and with it the views have no vertical scroll bar.
        QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::wholeMap));
        QCOMPARE(f.view(0)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Cancelled: nothing changes, not even the scroll bars.
        answerDialog<GlobalStgDlg>([](GlobalStgDlg &dlg) {
            dlg.findChild<QCheckBox *>(QStringLiteral("wholeMap"))->setChecked(false);
            dlg.reject();
        });
        act(w, "action_GlobalSettings")->trigger();
        QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::wholeMap));
        // View 1 is the CPP view. It also keeps its bar hidden, so neither type is touched.
        QCOMPARE(f.view(1)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // A missing key shows that Cancel wrote nothing to the store.
        QVERIFY(!f.store().contains(QStringLiteral("global/boolwholeMap")));

        // A value written straight to the store and read back in shows that applying the dialog
        // keeps it (29) instead of writing a default.
        f.store().setValue(QStringLiteral("global/intPictureOpacity"), 29);
        w.globalSettings()->read();
        answerDialog<GlobalStgDlg>([](GlobalStgDlg &dlg) {
            dlg.findChild<QCheckBox *>(QStringLiteral("wholeMap"))->setChecked(false);
            dlg.findChild<QSpinBox *>(QStringLiteral("fontSizeSB"))->setValue(17);
            // Clicking pushButton alone applies the changes; accept is not called.
            dlg.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        });
        act(w, "action_GlobalSettings")->trigger();
        QVERIFY(!w.globalSettings()->flag(GlobalSettings::Flag::wholeMap));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(f.view(i)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(f.store().value(QStringLiteral("global/boolwholeMap")).toBool(), false);
        QCOMPARE(f.store().value(QStringLiteral("global/intPictureOpacity")).toInt(), 29);
        // The output pane takes the new font at once.
        QCOMPARE(w.outputView()->font().pointSize(), 17);
    }

private:
    // The folder lives as long as the test object and holds the settings for every test.
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMainWindowSettings)
#include "test_MainWindowSettings.moc"
