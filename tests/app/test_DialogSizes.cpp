// Every dialog of the program fits a small screen (1024 x 600) with its title bar: nothing, OK and Cancel least of
// all, is left off the bottom or the side.
#include "AppTestUtil.h"

#include <QDialog>
#include <QtTest>

#include <functional>
#include <memory>

#include "ClipboardHistDlg.h"
#include "DiffDlg.h"
#include "ExtCommandDlg.h"
#include "GameFinishedDlg.h"
#include "GlobalSettings.h"
#include "GlobalStgDlg.h"
#include "GrepDlg.h"
#include "GreppingDlg.h"
#include "JumpDlg.h"
#include "MarkListDlg.h"
#include "NamedColorDlg.h"
#include "RemoveFFDlg.h"
#include "ReplaceDlg.h"
#include "TipsDlg.h"
#include "TypeSettings.h"
#include "TypeStgDlg.h"
#include "TypeStgEditView.h"

using AppTest::Fixture;

namespace {
// The small screen, less what a window manager puts around a dialog (a title bar and thin borders).
const QSize smallScreen(1024, 600);
// With these numbers the room is 1024 - 16 = 1008 wide and 600 - 48 = 552 high, the figure every
// failure message starts with.
const QSize decoration(16, 48);
const QSize room = smallScreen - decoration;

// Both sides are checked on their own: 1008x552 fits exactly, while 1009x300 fails on width alone.
bool fits(const QSize &s)
{
    return s.width() <= room.width() && s.height() <= room.height();
}

QString text(const QSize &s)
{
    // Gives the "WIDTHxHEIGHT" form used in failure messages, for example "1008x552".
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

using Make = std::function<std::unique_ptr<QWidget>()>;

// Each dialog shown: the ones that do not fit, by what they open with and the least they can be made.
QStringList misfitsOf(const QList<std::pair<const char *, Make>> &dialogs)
{
    QStringList misfits;
    for (const auto &[name, make] : dialogs) {
        // Each factory builds a fresh dialog; the unique_ptr deletes it at the end of this
        // iteration, after it has been closed.
        std::unique_ptr<QWidget> dlg = make();
        dlg->show();
        // A dialog that never gets exposed is still measured below, so one dialog can add two
        // entries.
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            misfits << QStringLiteral("%1 not shown").arg(QLatin1String(name));
        // Read after showing, so it is the size the layout actually opened with.
        const QSize shown = dlg->size();
        // Takes the larger of each side: a hint of 400x700 and a minimum of 500x300 give 500x700,
        // which fails on height because 700 > 552.
        const QSize least = dlg->minimumSizeHint().expandedTo(dlg->minimumSize());
        if (!fits(shown) || !fits(least))
            misfits << QStringLiteral("%1 shown %2, least %3").arg(QLatin1String(name), text(shown), text(least));
        // Closing before the next dialog is made keeps only one of them on screen at a time.
        dlg->close();
    }
    return misfits;
}
} // namespace

class TestDialogSizes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test, pointing the process's settings at the temporary folder that this
    // object owns.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void everyDialogFitsASmallScreen()
    {
        Fixture f;
        // One file is opened, so view 0 is its editor view and the dialogs below have a real view
        // and window as parent.
        MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), "int main() {}\n")});
        EditView *view = f.view(0);
        QVERIFY(view);
        // Built over the fixture's store, so the dialogs read whatever the store holds.
        GlobalSettings settings(&f.store());
        const QStringList dirHist{QStringLiteral("/a/folder/of/some/depth/for/the/history")};
        TypeSettings *type = view->typeSettings();
        TypeStgEditView typeView(view);
        // Long rich-text lines and a link push the finish dialog's width, as a real result message
        // would.
        const QString finishMessage = QStringLiteral(
            "<p>Lesson-1 Finished.\n<br>totalTime = 123.456 sec\n<br>★★☆☆☆"
            "<br><br>Count = 12, Ave = 130 sec, Best = 98.765 sec\n<br><br>if you want to know speed-up techniques,\n"
            "<br>see <a href=\"http://127.0.0.1/tln/lesson-1.html?from=0.6.058.Dev\">here</a>.<hr>\n"
            "<p>Do you want to send a result to the ranking server ?");

        // The lambdas capture by reference; that is only valid because misfitsOf calls them before
        // this function returns.
        const QList<std::pair<const char *, Make>> dialogs{
            {"TypeStgDlg", [&] { return std::make_unique<TypeStgDlg>(&typeView, type, &w); }},
            {"GlobalStgDlg", [&] { return std::make_unique<GlobalStgDlg>(&settings, &w); }},
            {"ReplaceDlg", [&] { return std::make_unique<ReplaceDlg>(view, &settings, &w, &f.store()); }},
            {"GrepDlg", [&] { return std::make_unique<GrepDlg>(&settings, &dirHist, &w); }},
            {"GreppingDlg", [&] { return std::make_unique<GreppingDlg>(); }},
            {"JumpDlg", [&] { return std::make_unique<JumpDlg>(view, &w); }},
            {"MarkListDlg", [&] { return std::make_unique<MarkListDlg>(std::vector<Mark>(), &w); }},
            {"DiffDlg", [&] { return std::make_unique<DiffDlg>(&w); }},
            {"ExtCommandDlg", [&] { return std::make_unique<ExtCommandDlg>(&w); }},
            {"ClipboardHistDlg", [&] { return std::make_unique<ClipboardHistDlg>(QStringList{"one", "two"}, &w); }},
            {"RemoveFFDlg", [&] { return std::make_unique<RemoveFFDlg>(&f.store(), &w); }},
            {"NamedColorDlg", [&] { return std::make_unique<NamedColorDlg>(&w); }},
            {"GameFinishedDlg",
             [&] {
                 auto dlg = std::make_unique<GameFinishedDlg>(&f.store(), &w);
                 dlg->setMessage(finishMessage);
                 return dlg;
             }},
            {"TipsDlg", [&] { return std::make_unique<TipsDlg>(nullptr, f.path(QStringLiteral("no-tips.html"))); }},
        };
        // All dialogs are measured before the check, so one failure lists every misfit, not only
        // the first.
        const QStringList misfits = misfitsOf(dialogs);
        // The message reads "room 1008x552: " followed by the misfits joined with "; ".
        QVERIFY2(misfits.isEmpty(), qPrintable(QStringLiteral("room %1: ").arg(text(room)) + misfits.join(u"; ")));
    }

    // Strings of 200,000 characters in the store (a font name above all, paths, comment strings): the settings
    // dialogs fit all the same.
    void settingsDialogsFitWhateverIsStored()
    {
        Fixture f;
        MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), "int main() {}\n")});
        EditView *view = f.view(0);
        QVERIFY(view);
        // A single run of 200,000 characters, reused with a different prefix for each setting.
        const QString huge(200000, QLatin1Char('W'));
        GlobalSettings settings(&f.store());
        settings.setText(GlobalSettings::Text::OutputFontName, QStringLiteral("Family ") + huge);
        // The keys are iterated as plain ints because setText takes the key as an int.
        for (int text : {GlobalSettings::Text::pict1Path, GlobalSettings::Text::pict2Path,
                         GlobalSettings::Text::ZenCodingPath, GlobalSettings::Text::htdocsRoot})
            settings.setText(text, QStringLiteral("/a/") + huge);
        TypeSettings *type = view->typeSettings();
        type->setText(TypeSettings::Text::FontName, QStringLiteral("Family ") + huge);
        for (int text : {TypeSettings::Text::LineComment, TypeSettings::Text::BlockCommentBeg,
                         TypeSettings::Text::BlockCommentEnd, TypeSettings::Text::KeyWord1File,
                         TypeSettings::Text::KeyWord2File})
            type->setText(text, QStringLiteral("/a/") + huge);
        TypeStgEditView typeView(view);

        // Only the two settings dialogs show these stored strings, so only they are measured here.
        const QStringList misfits = misfitsOf({
            {"TypeStgDlg", [&] { return std::make_unique<TypeStgDlg>(&typeView, type, &w); }},
            {"GlobalStgDlg", [&] { return std::make_unique<GlobalStgDlg>(&settings, &w); }},
        });
        QVERIFY2(misfits.isEmpty(), qPrintable(QStringLiteral("room %1: ").arg(text(room)) + misfits.join(u"; ")));
    }

private:
    // Deleted, with its folder, when the test object goes, which happens after every test has run.
    QTemporaryDir m_settings;
};

// Expands to a main() that creates the application and runs each private slot in order.
QTEST_MAIN(TestDialogSizes)
#include "test_DialogSizes.moc"
