// The small dialogs beside the editor (jump to a line, the mark list, tips, diff, about), the help pages on the
// maker's site, and the menus whose entries are rewritten each time they open.
#include "MainWindow.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <vector>

#include "DiffDlg.h"
#include "Document.h"
#include "EditView.h"
#include "JumpDlg.h"
#include "MakerSite.h"
#include "MarkListDlg.h"
#include "MenuText.h"
#include "TabWidget.h"
#include "TipsDlg.h"
#include "TypeSettings.h"
#include "WindowActivation.h"

namespace {
// The help actions that showHelpActions shows or hides together, each looked up by its object
// name.
const char *const helpActions[] = {"action_RegExpHelp", "action_FAQ", "action_Tutorial", "action_ShortCutKey"};
} // namespace

// Each of these menus gets its entries rewritten from aboutToShow, so they reflect the state at
// the moment the menu opens rather than at startup.
void MainWindow::setupDialogMenus()
{
    connect(m_form.menu(QStringLiteral("menu_ColorTheme")), &QMenu::aboutToShow, this,
            &MainWindow::aboutToShowColorTheme);
    connect(m_form.menu(QStringLiteral("menu_ShortText")), &QMenu::aboutToShow, this,
            &MainWindow::aboutToShowShortText);
    connect(m_form.menu(QStringLiteral("menu_Input")), &QMenu::aboutToShow, this, &MainWindow::aboutToShowInputText);
    // The site may be set while the program runs.
    connect(m_form.menu(QStringLiteral("menu_Other")), &QMenu::aboutToShow, this, &MainWindow::showHelpActions);
    // Run once here as well, so the help entries already match the setting before the Other menu
    // is first opened.
    showHelpActions();
}

// ---------------------------------------------------------------------------------------------------------------
// Jump to a line, the mark list

void MainWindow::on_action_JumpToLine_triggered()
{
    EditView *view = currentEditView();
    if (!view)
        return;
    JumpDlg dlg(view, this);
    // The dialog's number counts from 1 and jumpToLine takes a 0-based line, so typing 10 jumps to
    // index 9.
    if (dlg.exec() == QDialog::Accepted)
        jumpToLine(view, dlg.lineNumber() - 1);
}

// Gathers the marks of every tab whose page is an edit view with a document, tagging each mark
// with its view so the list can return to it; other pages are skipped.
std::vector<Mark> MainWindow::allMarks() const
{
    std::vector<Mark> all;
    std::vector<Mark> marks;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *w = viewAt(i);
        if (!isEditView(w))
            continue;
        auto *view = static_cast<EditView *>(w);
        if (!view->document())
            continue;
        view->document()->getMarks(marks);
        for (Mark &mark : marks) {
            mark.view = view;
            all.push_back(mark);
        }
    }
    return all;
}

// The line jump comes first and the exact cursor position is set after it; then the move is
// announced, the view takes focus and the window is activated.
void MainWindow::jumpToMark(EditView *view, int pos)
{
    jumpToLine(view, view->positionToLine(pos));
    view->setCursorPosition(pos);
    view->emitCursorPosChanged();
    view->setFocus();
    WindowActivation::activate(this);
}

void MainWindow::on_action_MarksList_triggered()
{
    MarkListDlg dlg(allMarks(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The mark's own view, when it is still open: an untitled one has no path to find it by.
    EditView *view = dlg.chosenView();
    // The chosen view is reused only while its parent widget is still a tab page; otherwise the
    // file is reopened by path, and with neither there is nowhere to jump.
    if (view && m_tabWidget->indexOf(view->parentWidget()) >= 0)
        activateView(view);
    else if (!dlg.chosenFilePath().isEmpty())
        view = openFile(dlg.chosenFilePath(), false);
    else
        view = nullptr;
    // openFile may give back null, so the jump happens only when a view was found or opened.
    if (view)
        jumpToMark(view, dlg.chosenPosition());
}

// ---------------------------------------------------------------------------------------------------------------
// Tips, diff, about

void MainWindow::on_action_OnePointTips_triggered()
{
    // Created on first use and kept for later calls, so the same dialog reappears each time.
    if (!m_tipsDlg)
        m_tipsDlg = std::make_unique<TipsDlg>();
    else
        m_tipsDlg->hide();
    // Hidden first, so that showing brings it to the front.
    m_tipsDlg->show();
    // Raising and activating after show puts it above the main window with the keyboard focus.
    m_tipsDlg->raise();
    m_tipsDlg->activateWindow();
}

void MainWindow::on_action_Diff_triggered()
{
    // With no focused editor view the dialog is not shown at all.
    if (!focusedEditView())
        return;
    DiffDlg dlg(this);
    dlg.exec();
}

QString MainWindow::aboutText() const
{
    const QString site = MakerSite::base(m_globalSettings.get());
    // The site is HTML-escaped before it goes into the href; with no site the name is plain text
    // and carries no link.
    const QString name = site.isEmpty()
                             ? QStringLiteral("TessolinEditor")
                             : QStringLiteral("<a href=\"%1/tln/\">TessolinEditor</a>").arg(site.toHtmlEscaped());
    return QStringLiteral("<p>") + name + tr(" version ") + versionText() + QStringLiteral("</p>")
           + tr("<p>Regular expressions: <a href=\"https://www.pcre.org/\">PCRE2</a><br>"
                "Japanese encodings: Qt 5 Core Compatibility APIs<br>"
                "Icons and pictures: drawn for TessolinEditor</p>")
           + QStringLiteral("<p>Powered by <a href=\"https://www.qt.io/\">Qt</a> ") + QString::fromLatin1(qVersion())
           + QStringLiteral("</p>");
}

void MainWindow::on_action_About_triggered()
{
    QMessageBox::about(this, tr("about TessolinEditor"), aboutText());
}

// ---------------------------------------------------------------------------------------------------------------
// Help pages: offered only when the maker's site is set

void MainWindow::showHelpActions()
{
    // All four help actions follow the one setting: an empty site hides every one of them.
    const bool online = MakerSite::isSet(m_globalSettings.get());
    for (const char *name : helpActions)
        action(name)->setVisible(online);
}

void MainWindow::openHelpPage(const QString &path)
{
    // The URL is built from the site, the page path and the version text; an invalid result opens
    // nothing.
    const QUrl url = MakerSite::page(m_globalSettings.get(), path, versionText());
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void MainWindow::on_action_RegExpHelp_triggered()
{
    openHelpPage(QStringLiteral("/tln/regexp.html"));
}

void MainWindow::on_action_FAQ_triggered()
{
    openHelpPage(QStringLiteral("/tln/FAQ.html"));
}

void MainWindow::on_action_Tutorial_triggered()
{
    openHelpPage(QStringLiteral("/tln/tutorial.html"));
}

void MainWindow::on_action_ShortCutKey_triggered()
{
    openHelpPage(QStringLiteral("/tln/shortcut.html"));
}

// ---------------------------------------------------------------------------------------------------------------
// Menus rewritten when they open

void MainWindow::aboutToShowShortText()
{
    // Not only the focused view: a menu opened from the keyboard takes the focus from the view first.
    EditView *view = currentEditView();
    TypeSettings *ts = view ? view->typeSettings() : nullptr;
    // With no view, or a view without type settings, the entries keep whatever text they had.
    if (!ts)
        return;
    // A selection switches to the second set of ten texts: entry n reads ShortTextSel0 + n instead
    // of ShortText0 + n.
    const bool selection = view->hasSelection();
    for (int n = 0; n <= 9; ++n) {
        const QString text =
            ts->text((selection ? TypeSettings::Text::ShortTextSel0 : TypeSettings::Text::ShortText0) + n);
        // Entry n is action_ShortText0 to action_ShortText9, shown in quotes as
        // MenuText::asWritten renders it.
        action(QStringLiteral("action_ShortText%1").arg(n).toLatin1().constData())
            ->setText(QLatin1Char('\'') + MenuText::asWritten(text) + QLatin1Char('\''));
    }
}

// Formats 0 to 3 each give one entry, with the number as its mnemonic and the text it inserts in
// quotes; format 2 gives "(&2)'" + dateText + "'".
QStringList MainWindow::todayMenuTexts(const QDate &date)
{
    // Each entry shows what it inserts.
    QStringList texts;
    for (int format = 0; format < 4; ++format)
        texts << QStringLiteral("(&%1)'").arg(format) + EditView::dateText(date, format) + QLatin1Char('\'');
    return texts;
}

void MainWindow::aboutToShowInputText()
{
    if (!currentEditView())
        return;
    const QStringList texts = todayMenuTexts(QDate::currentDate());
    // names[i] pairs with format i, matching the Today to Today3 slots, which call insertDate(0)
    // to insertDate(3); the orders must stay in step.
    const char *const names[] = {"action_Today", "action_Today1", "action_Today2", "action_Today3"};
    for (int i = 0; i < 4; ++i)
        action(names[i])->setText(texts.at(i));
}
