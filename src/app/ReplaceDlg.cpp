/*
 * Runs find and replace on an EditView from the dialog's fields. The option boxes become search
 * flags, and the expression choice is written to the global settings, where the view and
 * replaceText read it; found and replaced texts go into the stored histories. Replace-all and
 * undo/redo run under a wait cursor, and their count and time go to the main window's status. The
 * selection at open is kept with the undo position of that moment, so that undoing back to that
 * position selects it again.
 */
#include "ReplaceDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLineEdit>

#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "MainWindow.h"
#include "MakerSite.h"
#include "SearchFlag.h"
#include "StringHistory.h"
#include "TextCursor.h"
#include "UndoMgr.h"
#include "ViewHost.h"
#include "ui_ReplaceDlg.h"

namespace {
// Keys of the two histories in the store; each holds its own list.
const QString findHistoryKey = QStringLiteral("findStringList");
const QString replaceHistoryKey = QStringLiteral("replaceStringList");
constexpr int HistoryLimit = 16;
const QString iconPrefix = QStringLiteral(":/MainWindow/Resources/");

// -1 without a view or a buffer; undoRedo treats a -1 at open as nothing recorded.
int undoPosition(const EditView *view)
{
    const Buffer *b = view ? view->buffer() : nullptr;
    return b ? b->undoMgr()->current() : -1;
}

// Runs fn with the wait cursor shown.
template <typename Fn>
void waiting(Fn &&fn)
{
    // The cursor is restored once fn returns; the callers start the timer inside fn, so the time
    // covers only that work.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fn();
    QApplication::restoreOverrideCursor();
}
} // namespace

ReplaceDlg::ReplaceDlg(EditView *view, GlobalSettings *settings, QWidget *parent, QSettings *store)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ReplaceDlg>())
    , m_globalSettings(settings)
    , m_view(view)
    , m_store(store)
{
    m_ui->setupUi(this);
    // No completer, so the history entries do not complete what is typed.
    m_ui->findString->setCompleter(nullptr);
    m_ui->replaceString->setCompleter(nullptr);
    m_ui->escapeSeq->setChecked(true);
    m_ui->ignoreCase->setIcon(QIcon(iconPrefix + QStringLiteral("icSearch.png")));
    m_ui->wholeWordOnly->setIcon(QIcon(iconPrefix + QStringLiteral("wordSearch.png")));
    m_ui->regExp->setIcon(QIcon(iconPrefix + QStringLiteral("regexp.png")));
    m_ui->findForward->setIcon(QIcon(iconPrefix + QStringLiteral("Go down.png")));
    m_ui->findBackward->setIcon(QIcon(iconPrefix + QStringLiteral("Go up.png")));
    m_ui->undo->setIcon(QIcon(iconPrefix + QStringLiteral("Undo.png")));
    m_ui->redo->setIcon(QIcon(iconPrefix + QStringLiteral("Redo.png")));
    m_ui->close->setIcon(QIcon(iconPrefix + QStringLiteral("Cancel.png")));

    connect(m_ui->close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->replaceAll, &QPushButton::clicked, this, &ReplaceDlg::replaceAll);
    connect(m_ui->undo, &QPushButton::clicked, this, &ReplaceDlg::undo);
    connect(m_ui->redo, &QPushButton::clicked, this, &ReplaceDlg::redo);
    connect(m_ui->findBackward, &QPushButton::clicked, this, &ReplaceDlg::findBackward);
    connect(m_ui->findForward, &QPushButton::clicked, this, &ReplaceDlg::findForward);
    connect(m_ui->replaceFind, &QPushButton::clicked, this, &ReplaceDlg::replaceFind);
    connect(m_ui->regexpHelp, &QPushButton::clicked, this, &ReplaceDlg::regexpHelp);
    // Help pages live on the maker's site; without one set there is nothing to open.
    m_ui->regexpHelp->setVisible(MakerSite::isSet(m_globalSettings));
    connect(m_ui->ignoreCase, &QCheckBox::toggled, this, &ReplaceDlg::ignoreCaseChanged);
    connect(m_ui->wholeWordOnly, &QCheckBox::toggled, this, &ReplaceDlg::wholeWordOnlyChanged);
    connect(m_ui->regExp, &QCheckBox::toggled, this, &ReplaceDlg::regExpChanged);

    m_ui->findString->addItems(StringHistory::read(m_store, findHistoryKey));
    // The whole text is selected, so that typing at once replaces the last find text.
    m_ui->findString->lineEdit()->selectAll();
    m_ui->replaceString->addItems(StringHistory::read(m_store, replaceHistoryKey));

    // Only with a selection at open is there something to restore; otherwise m_undoPosAtOpen stays
    // -1 and undoRedo never reselects.
    if (m_view && m_view->hasSelection()) {
        m_undoPosAtOpen = undoPosition(m_view);
        m_selBegin = m_view->textCursor()->selectionBegin();
        m_selEnd = m_view->textCursor()->selectionEnd();
    }
}

ReplaceDlg::~ReplaceDlg() = default;

// ---------------------------------------------------------------------------------------------------------------
// Fields

QString ReplaceDlg::findText() const
{
    return m_ui->findString->currentText();
}

void ReplaceDlg::setFindText(const QString &text)
{
    m_ui->findString->setEditText(text);
    m_ui->findString->lineEdit()->selectAll();
}

QString ReplaceDlg::replaceString() const
{
    return m_ui->replaceString->currentText();
}

void ReplaceDlg::setReplaceString(const QString &text)
{
    m_ui->replaceString->setEditText(text);
}

QString ReplaceDlg::replaceText() const
{
    // The global flag, not the box: searchFlags copies the box into it, so it holds the choice of
    // the last search.
    const bool regExp = m_globalSettings && m_globalSettings->flag(GlobalSettings::Flag::RegExp);
    // An expression's replacement expands its own escapes together with the group references.
    return m_ui->escapeSeq->isChecked() && !regExp ? expandEscapes(replaceString()) : replaceString();
}

QString ReplaceDlg::expandEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end is copied as it is. Example: a, backslash, t, b, backslash
        // gives a, TAB, b, backslash.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // The escaped character is consumed here, so the loop's ++i moves past the whole pair.
        const QChar d = text[++i];
        if (d == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (d == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (d == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else
            out += d;
    }
    return out;
}

void ReplaceDlg::addStringHistory(const QString &key, const QString &text)
{
    StringHistory::add(m_store, key, text, HistoryLimit);
}

bool ReplaceDlg::ignoreCase() const
{
    return m_ui->ignoreCase->isChecked();
}

void ReplaceDlg::setIgnoreCase(bool on)
{
    m_ui->ignoreCase->setChecked(on);
}

bool ReplaceDlg::wholeWordOnly() const
{
    return m_ui->wholeWordOnly->isChecked();
}

void ReplaceDlg::setWholeWordOnly(bool on)
{
    m_ui->wholeWordOnly->setChecked(on);
}

bool ReplaceDlg::regExp() const
{
    return m_ui->regExp->isChecked();
}

void ReplaceDlg::setRegExp(bool on)
{
    m_ui->regExp->setChecked(on);
}

bool ReplaceDlg::loopSearch() const
{
    return m_ui->loopSearch->isChecked();
}

void ReplaceDlg::setLoopSearch(bool on)
{
    m_ui->loopSearch->setChecked(on);
}

bool ReplaceDlg::escapeSeq() const
{
    return m_ui->escapeSeq->isChecked();
}

void ReplaceDlg::setEscapeSeq(bool on)
{
    m_ui->escapeSeq->setChecked(on);
}

bool ReplaceDlg::selectedDoc() const
{
    return m_ui->selectedDoc->isChecked();
}

// Off is set by checking wholeDoc, not by unchecking selectedDoc.
void ReplaceDlg::setSelectedDoc(bool on)
{
    (on ? m_ui->selectedDoc : m_ui->wholeDoc)->setChecked(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

int ReplaceDlg::searchFlags()
{
    // Callers also rely on this side effect: the view reads the expression choice from the global
    // settings, not from the dialog.
    if (m_globalSettings)
        m_globalSettings->setFlag(GlobalSettings::Flag::RegExp, regExp());
    int flags = 0;
    if (ignoreCase())
        flags |= SearchFlag::IgnoreCase;
    if (wholeWordOnly())
        flags |= SearchFlag::WholeWordOnly;
    return flags;
}

void ReplaceDlg::showStatus(const QString &text, int timeout)
{
    if (m_view && m_view->mainWindow())
        m_view->mainWindow()->showMessage(text, timeout);
}

// What it says is about the view's text: it goes when that text changes.
void ReplaceDlg::showStatusOnText(const QString &text)
{
    if (m_view && m_view->mainWindow())
        m_view->mainWindow()->showMessageOnText(m_view->document(), text);
}

// Seconds to the millisecond, always with their three places: "0.000", not a bare "0" that reads as no unit.
QString ReplaceDlg::elapsedSeconds() const
{
    // For example, 1234 ms gives "1.234" and 0 ms gives "0.000".
    return QString::number(double(m_time.elapsed()) / 1000.0, 'f', 3);
}

bool ReplaceDlg::searchAndRecord(bool forward)
{
    const QString text = findText();
    if (!m_view || text.isEmpty())
        return false;
    const int flags = searchFlags();
    const bool found = forward ? m_view->findForward(text, flags, loopSearch(), true, false)
                               : m_view->findBackward(text, flags, loopSearch(), false);
    if (!found) {
        showStatus(m_view->notFoundMessage(text), 3000);
        return false;
    }
    // Only a find text that was found goes into the history and out to listeners.
    addStringHistory(findHistoryKey, text);
    emit findStringChanged(text);
    return true;
}

void ReplaceDlg::findForward()
{
    searchAndRecord(true);
}

void ReplaceDlg::findBackward()
{
    searchAndRecord(false);
}

void ReplaceDlg::replaceFind()
{
    if (!m_view)
        return;
    // Called only for the global RegExp flag it writes, which replaceMatched and replaceText then
    // see.
    searchFlags();
    m_view->replaceMatched(replaceText());
    // The replacement is remembered only when the next hit is found.
    if (searchAndRecord(true))
        addStringHistory(replaceHistoryKey, replaceString());
}

void ReplaceDlg::replaceAll()
{
    // The text is read before the view check. An empty one still goes to the view's replaceAll,
    // but is kept out of the histories below.
    const QString text = findText();
    if (!m_view)
        return;
    const int flags = searchFlags();
    int count = 0;
    waiting([&] {
        // Started inside the wait, so the time covers the replacement alone.
        m_time.start();
        count = m_view->replaceAll(text, replaceText(), flags, selectedDoc());
    });
    const QString elapsed = elapsedSeconds();
    // An empty find text is no replacement to remember: it would empty the find box, and RedoReplace would pair
    // the replacement with an older find text.
    if (!text.isEmpty()) {
        addStringHistory(findHistoryKey, text);
        emit findStringChanged(text);
        addStringHistory(replaceHistoryKey, replaceString());
    }
    QString message = tr("%1 replaced, %2 seconds elapsed.").arg(count).arg(elapsed);
    // A search error from the view is put before the count and time.
    if (!m_view->searchError().isEmpty())
        message = m_view->searchError() + QLatin1Char(' ') + message;
    showStatusOnText(message);
}

void ReplaceDlg::undoInView(bool redo)
{
    EditView *view = m_view;
    Document *doc = view ? view->document() : nullptr;
    if (!doc || !(redo ? doc->canRedo() : doc->canUndo()))
        return;
    // Taken before the step, so that modifiedChanged is emitted only when the step changes the
    // modified state.
    const bool wasModified = view->isModified();
    const int pos = redo ? doc->redo() : doc->undo();
    TextCursor *cursor = view->textCursor();
    // Box mode goes first, so the cursor is left as a plain caret at the step's position.
    if (view->isBoxSelectionMode())
        cursor->setBoxSelectionMode(false);
    cursor->clearSelection();
    cursor->setPosition(pos);
    if (view->isModified() != wasModified)
        emit view->modifiedChanged();
    view->updateScrollBar();
    view->makeCursorVisible();
    view->updateView();
    view->updateOtherViews();
}

void ReplaceDlg::undoRedo(bool redo)
{
    if (!m_view)
        return;
    waiting([&] {
        m_time.start();
        undoInView(redo);
    });
    showStatusOnText(tr("%1 seconds elapsed.").arg(elapsedSeconds()));
    // Back where the dialog started: the selection it started with comes back, for another replace in it.
    if (m_undoPosAtOpen >= 0 && undoPosition(m_view) == m_undoPosAtOpen) {
        // The anchor is set at the old begin and then extended to the old end, so the selection
        // gets its range at open back.
        TextCursor *cursor = m_view->textCursor();
        cursor->setPosition(m_selBegin);
        cursor->setPosition(m_selEnd, true);
        m_view->updateView();
    }
}

void ReplaceDlg::undo()
{
    undoRedo(false);
}

void ReplaceDlg::redo()
{
    undoRedo(true);
}

void ReplaceDlg::regexpHelp()
{
    const QUrl url = MakerSite::page(m_globalSettings, QStringLiteral("/tln/regexp.html"), MainWindow::versionText());
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
