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

#include "Document.h"
#include "DocumentView.h"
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
    ~MapCounter() override { doc->removeView(this); }
    void updateScrollBar() override {}
    void updateView() override {}
    void clearDocument() override {}
    void drawDocumentMap(QImage &) override { ++maps; }
    Document *doc;
    int maps = 0;
};

// Two CPP documents and a text document, the first current.
MainWindow &openCppCppTxt(Fixture &f)
{
    MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), "int a;\n"), f.write(QStringLiteral("b.cpp"), "int b;\n"),
                            f.write(QStringLiteral("c.txt"), "text\n")});
    w.tabWidget()->setCurrentIndex(0);
    return w;
}
} // namespace

class TestMainWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void commandsAreEnabled()
    {
        Fixture f;
        MainWindow &w = f.make();
        QVERIFY(act(w, "action_TypeSettings")->isEnabled());
        QVERIFY(act(w, "action_GlobalSettings")->isEnabled());
        QCOMPARE(act(w, "action_TypeSettings")->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(act(w, "action_GlobalSettings")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F8));
    }

    void typeSettingsChangeReachesEveryViewAndTheStore()
    {
        Fixture f;
        MainWindow &w = openCppCppTxt(f);
        EditView *a = f.view(0);
        EditView *b = f.view(1);
        EditView *c = f.view(2);
        QCOMPARE(a->typeSettings(), b->typeSettings());
        bool seen = false;
        answerDialog<TypeStgDlg>([&](TypeStgDlg &shown) {
            TypeStgDlg *dlg = &shown;
            seen = dlg->windowTitle() == QStringLiteral("CPP - TypeStgDlg");
            dlg->setDialogRunner([](QDialog &d) {
                if (auto *colors = qobject_cast<QColorDialog *>(&d)) {
                    colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
                    colors->accept();
                }
                return d.result();
            });
            dlg->colorButton(TS::Color::BackGround)->click();
            dlg->findChild<QCheckBox *>(QStringLiteral("chkLineNum"))->setChecked(false);
            // Waits for OK, which does not come.
            dlg->findChild<QCheckBox *>(QStringLiteral("statementCompletion"))->setChecked(false);
            dlg->reject();
        });
        act(w, "action_TypeSettings")->trigger();
        QVERIFY(seen);
        // Cancel keeps, stores and applies what changed live.
        QCOMPARE(b->typeSettings()->color(TS::Color::BackGround), QColor(0x12, 0x34, 0x56));
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/colorBackGround")).toString(), QStringLiteral("#123456"));
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/boolLineNum")).toBool(), false);
        QVERIFY(f.store().value(QStringLiteral("type/CPP/boolstatementCompletion")).toBool());
        QVERIFY(!a->isLineNumberVisible());
        QVERIFY(!b->isLineNumberVisible());
        QVERIFY(c->isLineNumberVisible());
        QVERIFY(!act(w, "action_LineNumber")->isChecked());
        QVERIFY(c->typeSettings()->color(TS::Color::BackGround) != QColor(0x12, 0x34, 0x56));

        // OK stores the completion switches too.
        answerDialog<TypeStgDlg>([](TypeStgDlg &dlg) {
            dlg.findChild<QCheckBox *>(QStringLiteral("statementCompletion"))->setChecked(false);
            dlg.accept();
        });
        act(w, "action_TypeSettings")->trigger();
        QVERIFY(!a->typeSettings()->flag(TS::Flag::statementCompletion));
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/boolstatementCompletion")).toBool(), false);
    }

    void colorThemeMenuListsTheThemes()
    {
        Fixture f;
        MainWindow &w = f.make();
        QMenu *menu = w.form().menu(QStringLiteral("menu_ColorTheme"));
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
        w.splitWinodw(true);
        auto *page = qobject_cast<QSplitter *>(w.tabWidget()->widget(1));
        QCOMPARE(page->count(), 2);
        auto *b2 = qobject_cast<EditView *>(page->widget(1));
        QVERIFY(b2 && b2->document() == b->document());
        const QColor txtBackground = c->typeSettings()->color(TS::Color::BackGround);

        MapCounter mapA(a->document());
        MapCounter mapB(b->document());
        MapCounter mapC(c->document());
        w.tabWidget()->setCurrentIndex(0);
        QMenu *menu = w.form().menu(QStringLiteral("menu_ColorTheme"));
        emit menu->aboutToShow();
        for (QAction *theme : menu->actions()) {
            if (theme->text() == QStringLiteral("Dark"))
                theme->trigger();
        }
        const QColor dark(QStringLiteral("#1e1f22"));
        for (EditView *v : {a, b, b2})
            QCOMPARE(v->typeSettings()->color(TS::Color::BackGround), dark);
        QCOMPARE(mapA.maps, 1);
        QCOMPARE(mapB.maps, 1);
        QCOMPARE(mapC.maps, 0);
        QCOMPARE(c->typeSettings()->color(TS::Color::BackGround), txtBackground);
        QCOMPARE(f.store().value(QStringLiteral("type/CPP/colorBackGround")).toString(), QStringLiteral("#1e1f22"));
        QVERIFY(!f.store().contains(QStringLiteral("type/Default/colorBackGround")));
        // Only colours come from a theme.
        QVERIFY(a->typeSettings()->flag(TS::Flag::LineNum));
    }

    void globalSettingsOnlyOnOk()
    {
        Fixture f;
        MainWindow &w = f.make({f.write(QStringLiteral("a.txt"), "a\n"), f.write(QStringLiteral("b.cpp"), "b\n")});
        QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::wholeMap));
        QCOMPARE(f.view(0)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Cancelled: nothing changes, not even the scroll bars.
        answerDialog<GlobalStgDlg>([](GlobalStgDlg &dlg) {
            dlg.findChild<QCheckBox *>(QStringLiteral("wholeMap"))->setChecked(false);
            dlg.reject();
        });
        act(w, "action_GlobalSettings")->trigger();
        QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::wholeMap));
        QCOMPARE(f.view(1)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!f.store().contains(QStringLiteral("global/boolwholeMap")));

        f.store().setValue(QStringLiteral("global/intPictureOpacity"), 29);
        w.globalSettings()->read();
        answerDialog<GlobalStgDlg>([](GlobalStgDlg &dlg) {
            dlg.findChild<QCheckBox *>(QStringLiteral("wholeMap"))->setChecked(false);
            dlg.findChild<QSpinBox *>(QStringLiteral("fontSizeSB"))->setValue(17);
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
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMainWindowSettings)
#include "test_MainWindowSettings.moc"
