// Documents and views: making them, the file commands, and the question before unsaved changes go.
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>

#include <cerrno>

#include "AtomicFile.h"
#include "CopyIdentity.h"
#include "Document.h"
#include "EditView.h"
#include "FileLists.h"
#include "GrepEngine.h"
#include "GlobalSettings.h"
#include "InPlaceFile.h"
#include "InputMethodControl.h"
#include "LeftoverNames.h"
#include "MenuText.h"
#include "PageSplitter.h"
#include "ShownName.h"
#include "Prompter.h"
#include "RichTextDocument.h"
#include "StringHistory.h"
#include "SystemPath.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "TypeSettingsManager.h"
#include "WalkCounter.h"
#include "ViEngine.h"
#include "WidgetPrompter.h"

namespace {
const QString programTitle = QStringLiteral("TessolinEditor");

// Text units loaded that weigh as much as one entry walked, for the work of a batch's slice.
constexpr qint64 LoadedUnitsPerWork = 16;

// Documents larger than this get no comment and script line flags after a load.
constexpr int lineFlagsLimit = EditView::LineFlagsReach;

// Characters a file name may not hold, removed from proposed names.
const QRegularExpression &forbiddenNameChars()
{
    static const QRegularExpression re(QStringLiteral("[\\\\/:*?\"<>|]"));
    return re;
}

bool isLatin1Letter(QChar c)
{
    return c.unicode() < 0x100 && c.isLetter();
}

// A name is proposed from this much of the start of the text at most: names are short, and the text may be one
// line of many megabytes.
constexpr int ProposalHeadUnits = 0x10000;
// The longest file name the file system takes, in its own encoding.
constexpr qsizetype MaxNameBytes = 255;

// The proposal cut to a name the file system takes: without the characters a name may not hold, without control
// characters (NUL among them), at most MaxNameBytes long, and neither "." nor "..". Empty when nothing is left.
QString fittingFileName(QString name)
{
    name.remove(forbiddenNameChars());
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    // Every unit takes a byte at least: the cut below chops a few characters, not thousands.
    if (name.size() > MaxNameBytes)
        name.truncate(name.at(MaxNameBytes - 1).isHighSurrogate() ? MaxNameBytes - 1 : MaxNameBytes);
    while (!name.isEmpty() && QFile::encodeName(name).size() > MaxNameBytes)
        name.chop(name.size() > 1 && name.back().isLowSurrogate() ? 2 : 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

// A mark by its line and its column in that line, which outlive a new text.
struct LineMark
{
    char letter;
    int line;
    int64_t column;
};

std::vector<LineMark> marksByLine(const Document *doc)
{
    std::vector<Mark> marks;
    doc->getMarks(marks);
    std::vector<LineMark> byLine;
    byLine.reserve(marks.size());
    for (const Mark &m : marks) {
        const int line = doc->positionToLine(m.pos);
        byLine.push_back({m.name, line, m.pos - doc->lineStartPosition(line)});
    }
    return byLine;
}

// Lines the text no longer has take their marks with them; a column beyond its line's text goes to the line's end.
void setMarksByLine(Document *doc, const std::vector<LineMark> &marks)
{
    for (const LineMark &m : marks) {
        if (m.line > doc->lastLine())
            continue;
        const int64_t start = doc->lineStartPosition(m.line);
        int64_t end = m.line < doc->lineCount() ? doc->lineStartPosition(m.line + 1) : doc->size();
        while (end > start && (doc->charAt(end - 1) == u'\n' || doc->charAt(end - 1) == u'\r'))
            --end;
        doc->setMark(int(std::min(start + m.column, end)), m.letter);
    }
}
} // namespace

QString fileSuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Views and tabs

EditView *MainWindow::createView(Document *doc, TypeSettings *ts)
{
    if (!doc) {
        // Not the window's own child: a paint walks all the children of the widgets it passes, widgets or not.
        doc = new Document(m_documents);
        m_documents->add(doc);
        // Whoever names it (a Save As that wrote, a load), everything that shows the name follows at once.
        connect(doc, &Document::nameChanged, this, [this, doc] { documentRenamed(doc); });
        doc->setCodec(m_globalSettings->codecName());
        doc->setBom(m_globalSettings->flag(GlobalSettings::Flag::withBOM));
    }
    if (!ts)
        ts = m_typeSettingsManager->typeSettingsOfId(m_globalSettings->enumValue(GlobalSettings::Enum::DocType));
    auto *view = new EditView(this, doc, ts);
    // HTML pages colour their scripts with the JS and PHP records, in every pane.
    if (ts->typeName() == QLatin1String("HTML")) {
        view->setJsTypeSettings(typeSettings(QStringLiteral("JS")));
        view->setPhpTypeSettings(typeSettings(QStringLiteral("PHP")));
    }
    view->setDeletedCharAnimation(m_deletedCharAnimation);

    connect(view, &EditView::modifiedChanged, this, &MainWindow::modifiedChanged);
    connect(view, &EditView::cursorPosChanged, this, &MainWindow::onCursorPosChanged);
    // Queued: opening a file may close the untitled view that asked for it.
    connect(view, &EditView::openFile, this, [this](const QString &path) { openFile(path, false); },
            Qt::QueuedConnection);
    connect(view, &EditView::doOutput, this, &MainWindow::doOutput);
    connect(view, &EditView::showMessage, this, &MainWindow::showMessage);
    connect(view, &EditView::reloadRequest, this, &MainWindow::reloadChangedFile);
    connect(view, &EditView::boxSelectionModeChanged, this, &MainWindow::onBoxSelectionModeChanged);
    connect(view, &EditView::tagJump, this, &MainWindow::tagJump);
    connect(view, &EditView::textInserted, this, &MainWindow::textInserted);
    connect(view, &EditView::textBackSpaced, this, &MainWindow::textBackSpaced);
    connect(view, &EditView::textCopied, this, &MainWindow::textCopied);
    connect(view, &EditView::textSearched, this, &MainWindow::setFindString);
    connect(view, &EditView::tagsJump, this, &MainWindow::tagsJump);
    // A view made in vi command mode starts with the input method closed, as the others have it.
    if (m_viEngine->m_mode == ViEngine::Command && m_inputMethod)
        m_inputMethod->setOpen(view, false);

    view->setVerticalScrollBarPolicy(m_globalSettings->flag(GlobalSettings::Flag::wholeMap) ? Qt::ScrollBarAlwaysOff
                                                                                            : Qt::ScrollBarAlwaysOn);
    return view;
}

int MainWindow::addPage(EditView *view, const QString &text, const QString &toolTip, bool makeCurrent)
{
    auto *splitter = new PageSplitter;
    splitter->addWidget(view);
    connect(splitter, &QSplitter::splitterMoved, this, &MainWindow::splitterMoved);
    const int index = m_tabWidget->addTab(splitter, MenuText::asWritten(text));
    m_tabWidget->setTabToolTip(index, RichTextDocument::plainToolTip(ShownName::of(toolTip)));
    if (makeCurrent)
        m_tabWidget->setCurrentIndex(index);
    return index;
}

void MainWindow::addView(EditView *view, const QString &title)
{
    if (!view)
        view = createView();
    view->setTitle(title);
    addPage(view, title, QString());
    view->setFocus();
}

EditView *MainWindow::testView()
{
    if (!m_testView) {
        EditView *view = createView();
        addView(view, QStringLiteral("Test"));
        m_testView = view;
    }
    return m_testView;
}

void MainWindow::setViewTypeSettings(EditView *view, TypeSettings *ts)
{
    if (!view || !ts)
        return;
    view->setTypeSettings(ts);
    const bool html = ts->typeName() == QLatin1String("HTML");
    view->setJsTypeSettings(html ? typeSettings(QStringLiteral("JS")) : nullptr);
    view->setPhpTypeSettings(html ? typeSettings(QStringLiteral("PHP")) : nullptr);
    view->updateFont();
    view->setLineNumberVisible(ts->flag(TypeSettings::Flag::LineNum));
    view->setLineBreakWinWidth(ts->flag(TypeSettings::Flag::LineBreakWinWidth));
    view->updateScrollBar();
    view->updateView();
}

void MainWindow::closeUntitledEmptyViews()
{
    // The untitled documents, not every tab: each file of a batch of thousands looks here.
    for (const Document *doc : m_documents->withPath(QString())) {
        QWidget *page = pageOf(doc);
        auto *view = static_cast<EditView *>(paneOf(page));
        if (!page || !view->fullPath().isEmpty() || view->textLength() != 0 || view->m_gameView)
            continue;
        const int i = tabIndexOf(page);
        if (i < 0 || holdsGameView(i))
            continue;
        if (m_testView && m_testView->parentWidget() == page) {
            // A script that opens a file while its text is empty goes on in its Test view.
            if (m_viTestRunner)
                continue;
            m_testView = nullptr;
        }
        // The document goes with its page; the others of the list stay.
        deletePage(i);
    }
}

void MainWindow::jumpToLine(EditView *view, int line)
{
    // Document line from 0, to the line's start, shown a quarter down the screen.
    view->jumpToLine(line, false);
    view->restartCaret();
    view->emitCursorPosChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// New and open

void MainWindow::on_action_New_triggered()
{
    EditView *view = createView();
    ++m_newDocCount;
    addView(view, tr("Untitled-%1").arg(m_newDocCount));
}

QStringList MainWindow::openFilters()
{
    // "*" rather than "*.*", so that files without a dot show.
    return {QStringLiteral("all files (*)"),
            QStringLiteral("Text files (*.txt)"),
            QStringLiteral("cpp files (*.cpp *.cxx *.cp *.cc *.c)"),
            QStringLiteral("h files (*.h *.hpp *.hxx)"),
            QStringLiteral("Java (*.java)"),
            QStringLiteral("Pascal(*.pas *.inc *.int)"),
            QStringLiteral("Ruby (*.rb)"),
            QStringLiteral("Python (*.py)"),
            QStringLiteral("C#(*.cs)"),
            QStringLiteral("F#(*.fs *.fsi *.fsx *.fsscript *.ml *.mli)"),
            QStringLiteral("HTML files (*.html)"),
            QStringLiteral("XML files (*.xml)"),
            QStringLiteral("Markdown files (*.md)"),
            QStringLiteral("JavaScript (*.js)"),
            QStringLiteral("css files (*.css)"),
            QStringLiteral("CGI files (*.cgi)"),
            QStringLiteral("Perl files (*.pl)"),
            QStringLiteral("PHP files (*.php)"),
            QStringLiteral("LOG files (*.log)"),
            QStringLiteral("SQL files (*.sql)"),
            QStringLiteral("CSV files (*.csv)"),
            QStringLiteral("TSV files (*.tsv)"),
            QStringLiteral("HLSL files (*.fx)")};
}

void MainWindow::on_action_Open_triggered()
{
    const QStringList files =
        Prompter::instance()->openFileNames(tr("Open File"), QString(), openFilters().join(QStringLiteral(";;")));
    for (const QString &file : files)
        openFile(file, false);
}

EditView *MainWindow::openFile(const QString &fileName, bool forced)
{
    const QString path = QDir(QDir::fromNativeSeparators(fileName)).absolutePath();
    // Whoever named it (a dialog, a tag, an output line), a name that no file can have is refused before anything
    // is looked up or offered.
    if (SystemPath::fault(path) != SystemPath::Fault::None) {
        refuseUnopenable(QFile::encodeName(path));
        return nullptr;
    }

    if (QWidget *open = pageOfFile(path)) {
        auto *w = static_cast<EditView *>(paneOf(open));
        if (m_openingBatch) {
            m_batchLastView = w;
            m_batchLastIndex = -1;
            return w;
        }
        m_tabWidget->setCurrentIndex(tabIndexOf(open));
        w->setFocus();
        return w;
    }

    const QFileInfo info(path);
    if (info.isDir()) {
        Prompter::instance()->message(Prompter::Critical, programTitle,
                                      tr("'%1'\nis a folder, not a file.").arg(ShownName::of(path)), Prompter::Ok,
                                      Prompter::Ok);
        return nullptr;
    }
    const bool exists = info.exists();
    if (!exists && !forced) {
        // What a save of it left comes first: that text may be all there is of the file.
        EditView *opened = nullptr;
        if (tellOfSaveBackups(path, &opened, m_openingBatch ? m_batchLeftovers.get() : nullptr) == Prompter::Open)
            return opened;
        if (Prompter::warning(tr("'%1'\nis not exists.\nNew Document ?").arg(ShownName::of(path)),
                              Prompter::Yes | Prompter::No)
            != Prompter::Yes)
            return nullptr;
    }

    EditView *view = createView();
    if (exists) {
        if (!loadFile(view, path, QByteArray(), true)) {
            Prompter::instance()->message(Prompter::Critical, programTitle,
                                          tr("%1 can't open.").arg(ShownName::of(path)), Prompter::Ok, Prompter::Ok);
            delete view;
            return nullptr;
        }
        setDataWord(FilesOpened, dataWord(FilesOpened) + 1);
        // Once per open, after the caller has placed the view, so that a backup opened from the box does not
        // come between. A batch's files look at the names of their folders read once.
        QMetaObject::invokeMethod(
            this,
            [this, path, names = m_openingBatch ? m_batchLeftovers : nullptr] {
                tellOfSaveBackups(path, nullptr, names.get());
            },
            Qt::QueuedConnection);
    } else {
        // Nothing is written until the first save.
        view->document()->setFullPath(path);
        setViewTypeSettings(view, m_typeSettingsManager->typeSettingsOfExt(fileSuffix(path)));
        addRecentFile(path);
        // Not asked before: told once the new document is in its place, as for a file that exists.
        if (forced)
            QMetaObject::invokeMethod(
                this,
                [this, path, names = m_openingBatch ? m_batchLeftovers : nullptr] {
                    tellOfSaveBackups(path, nullptr, names.get());
                },
                Qt::QueuedConnection);
    }

    view->updateFont();
    closeUntitledEmptyViews();
    // Each page made current hides the one before, which walks every widget of every page: a batch makes only its
    // last one current, at its end.
    const int index = addPage(view, QFileInfo(path).fileName(), path, !m_openingBatch);
    if (m_openingBatch) {
        m_batchLastView = view;
        m_batchLastIndex = index;
    }

    if (m_pendingLine > 0) {
        jumpToLine(view, m_pendingLine - 1);
        // For the next file only.
        m_pendingLine = 0;
    } else if (view->typeSettings()->flag(TypeSettings::Flag::JumpEOF)) {
        view->textCursor()->setPosition(view->textLength());
        view->scrollCurBottomOfScreen();
        view->emitCursorPosChanged();
    }
    if (!m_openingBatch)
        view->setFocus();
    return view;
}

void MainWindow::addRecentFile(const QString &path)
{
    if (m_openingBatch) {
        // Only the last ones named can stay in the list.
        m_batchRecentFiles = StringHistory::added(std::move(m_batchRecentFiles), path, FileLists::MaxFiles);
        return;
    }
    FileLists::addRecentFile(m_store, path);
    updateRecentFileMenu();
}

void MainWindow::addBatchRecentFiles()
{
    if (m_batchRecentFiles.isEmpty())
        return;
    // Oldest first, as they were opened.
    QStringList opened(m_batchRecentFiles.crbegin(), m_batchRecentFiles.crend());
    m_batchRecentFiles.clear();
    FileLists::addRecentFiles(m_store, opened);
    updateRecentFileMenu();
}

void MainWindow::openItems(const QStringList &items, OpenBatch::Steps steps)
{
    if (m_openBatch)
        m_openBatch->deleteLater();
    // A folder of thousands of the batch's files is read once for their leftovers, not once for each.
    m_batchLeftovers = std::make_shared<LeftoverNames>();
    OpenBatch::Steps own = steps;
    const auto progressShown = std::make_shared<bool>(false);
    own.sliceStarting = [this, starting = steps.sliceStarting] {
        m_openingBatch = true;
        if (starting)
            starting();
    };
    own.sliceEnded = [this, progressShown, ended = steps.sliceEnded](int opened, int total) {
        m_openingBatch = false;
        if (opened < total) {
            showMessage(tr("Opening files: %1 of %2").arg(opened).arg(total));
            *progressShown = true;
        }
        if (ended)
            ended(opened, total);
    };
    own.finished = [this, progressShown, finished = steps.finished] {
        // Once a batch: the store is written and the menu filled once, not once a file. After a batch that went on
        // from the event loop, in a turn of its own: the store's write waits for the disk.
        if (*progressShown)
            QMetaObject::invokeMethod(this, &MainWindow::addBatchRecentFiles, Qt::QueuedConnection);
        else
            addBatchRecentFiles();
        if (*progressShown)
            showMessage(QString());
        if (EditView *last = m_batchLastView) {
            const int index = tabIndexOf(last->parentWidget(), m_batchLastIndex);
            if (index >= 0) {
                m_tabWidget->setCurrentIndex(index);
                last->setFocus();
            }
        }
        m_batchLastView = nullptr;
        m_batchLastIndex = -1;
        // The looks the batch left for the event loop keep what they need of it.
        m_batchLeftovers.reset();
        if (finished)
            finished();
    };
    // A slice's work: the tabs looked at and laid out, the folder entries read, and the text loaded.
    own.work = [this] { return WalkCounter::total() + m_loadedUnits / LoadedUnitsPerWork; };
    m_openBatch = new OpenBatch(this, items, m_pendingLine, std::move(own));
    m_openBatch->start();
}

bool MainWindow::loadFile(EditView *view, const QString &filePath, const QByteArray &codecName, bool restorePlace)
{
    Document *doc = view ? view->document() : nullptr;
    if (!doc)
        return false;
    const QString path = QDir::fromNativeSeparators(filePath);
    // The load replaces the text and its marks: those of this session stay on their lines.
    const std::vector<LineMark> kept = marksByLine(doc);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    connect(doc, &Document::fileLoading, this, &MainWindow::fileLoading, Qt::UniqueConnection);
    const bool ok = doc->load(path, codecName);
    QApplication::restoreOverrideCursor();
    if (!ok)
        return false;
    m_loadedUnits += doc->size();

    // The document map replaces the scroll bar up to the size it is drawn for.
    const bool mapShown = m_globalSettings->flag(GlobalSettings::Flag::wholeMap)
                          && doc->lineCount() - 1 <= Document::MaxMapLines;
    view->setVerticalScrollBarPolicy(mapShown ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);

    const QString suffix = fileSuffix(path);
    if (!suffix.isEmpty())
        setViewTypeSettings(view, m_typeSettingsManager->typeSettingsOfExt(suffix));
    // Marks also on a reload, which keeps its own line. The session's marks go on top: they are newer.
    restoreRemembered(view, path, restorePlace);
    setMarksByLine(doc, kept);

    if (view->textLength() <= lineFlagsLimit)
        view->updateLineFlags();
    view->updateScrollBar();
    view->updateView();
    // The load has cleared the modified state without a word to the views: a reloaded tab would keep its mark.
    updateTabText(view);
    addRecentFile(path);
    return true;
}

int MainWindow::tellOfSaveBackups(const QString &path, EditView **opened, LeftoverNames *names)
{
    // Nothing was lost where a copy was cut short: the file was whole then.
    InPlaceFile::removeStalePartials(path, names);
    const QList<InPlaceFile::Backup> found = InPlaceFile::backupsOf(path, names);
    const QStringList newTexts = AtomicFile::leftoversOf(path, names);
    if (found.isEmpty() && newTexts.isEmpty())
        return 0;
    // Each as it is now: only that file is deleted when the user says so.
    QList<InPlaceFile::Backup> newTextFiles;
    for (const QString &name : newTexts)
        newTextFiles << InPlaceFile::Backup{name, CopyIdentity::of(name)};
    QStringList backups;
    for (const InPlaceFile::Backup &b : found)
        backups << b.path;
    const bool exists = QFileInfo::exists(path);
    // One name to a line.
    const auto shown = [](const QStringList &names) {
        QStringList lines;
        for (const QString &name : names)
            lines << ShownName::of(name);
        return lines.join(QLatin1Char('\n'));
    };
    QStringList parts;
    if (!backups.isEmpty()) {
        const bool one = backups.size() == 1;
        QString text;
        if (exists) {
            text = one ? tr("An earlier save of '%1' was interrupted.\n"
                            "The file may hold part of the old text and part of the new.\n"
                            "The whole old text is kept in\n%2\n")
                       : tr("Earlier saves of '%1' were interrupted.\n"
                            "The file may hold part of the old text and part of the new.\n"
                            "The whole old text of each is kept in\n%2\n");
        } else {
            text = one ? tr("An earlier save of '%1' was interrupted.\n"
                            "The file does not exist; the whole old text is kept in\n%2\n")
                       : tr("Earlier saves of '%1' were interrupted.\n"
                            "The file does not exist; the whole old text of each is kept in\n%2\n");
        }
        parts << text.arg(ShownName::of(path), shown(backups));
    }
    if (!newTexts.isEmpty()) {
        const bool one = newTexts.size() == 1;
        QString text;
        if (exists) {
            text = one ? tr("An earlier save of '%1' ended before its new text took the file's name.\n"
                            "The file holds the older text; the newer text is kept in\n%2\n")
                       : tr("Earlier saves of '%1' ended before their new text took the file's name.\n"
                            "The file holds the older text; the newer texts are kept in\n%2\n");
        } else {
            text = one ? tr("An earlier save of '%1' ended before its new text took the file's name.\n"
                            "The file does not exist; the newer text is kept in\n%2\n")
                       : tr("Earlier saves of '%1' ended before their new text took the file's name.\n"
                            "The file does not exist; the newer texts are kept in\n%2\n");
        }
        parts << text.arg(ShownName::of(path), shown(newTexts));
    }
    const QStringList copies = backups + newTexts;
    const QString question = copies.size() == 1
        ? tr("\nThis copy stays until it is deleted. Open it, delete it, or keep it?")
        : tr("\nThese copies stay until they are deleted. Open them, delete them, or keep them?");
    const int answer =
        Prompter::instance()->message(Prompter::Warning, programTitle, parts.join(QLatin1Char('\n')) + question,
                                      Prompter::Open | Prompter::Delete | Prompter::Keep, Prompter::Open);
    if (answer == Prompter::Open) {
        // Read like any file: nothing is written to a copy unless the user saves it.
        for (const QString &copy : copies) {
            EditView *view = openFile(copy, false);
            if (opened && view)
                *opened = view;
        }
        return answer;
    }
    if (answer != Prompter::Delete)
        return answer;
    const QString confirm = copies.size() == 1 ? tr("Delete this file?\n%1\n\nIt cannot be brought back.")
                                               : tr("Delete these files?\n%1\n\nThey cannot be brought back.");
    if (Prompter::instance()->message(Prompter::Question, programTitle, confirm.arg(shown(copies)),
                                      Prompter::Yes | Prompter::No, Prompter::No)
        != Prompter::Yes)
        return answer;
    QStringList failed;
    for (const InPlaceFile::Backup &copy : found) {
        QString errorText;
        if (!InPlaceFile::discardBackup(path, copy, errorText))
            failed << tr("%1: %2").arg(ShownName::of(copy.path), errorText);
    }
    for (const InPlaceFile::Backup &newText : std::as_const(newTextFiles)) {
        int error = 0;
        if (!newText.identity.removeIfSame(newText.path, error)) {
            failed << tr("%1: %2").arg(ShownName::of(newText.path),
                                       error == ESTALE ? tr("It is no longer the copy that was found")
                                                       : qt_error_string(error));
        }
    }
    if (!failed.isEmpty())
        Prompter::warning(tr("Could not delete\n%1").arg(failed.join(QLatin1Char('\n'))));
    return answer;
}

void MainWindow::fileSystemViewDoubleClicked(const QModelIndex &index)
{
    const QString path = m_fileSystemModel->filePath(index);
    if (QFileInfo(path).isFile())
        openFile(path, false);
}

void MainWindow::on_action_CppH_triggered()
{
    EditView *view = currentEditView();
    if (!view || view->fullPath().isEmpty())
        return;
    const QString path = view->fullPath();
    const QString ext = fileSuffix(path).toLower();
    const QString base = path.left(path.size() - ext.size());
    QString target;
    if (ext == QLatin1String("c") || ext == QLatin1String("cpp") || ext == QLatin1String("cxx")) {
        target = base + QStringLiteral("h");
    } else if (ext == QLatin1String("h")) {
        if (QFileInfo::exists(base + QStringLiteral("cpp")))
            target = base + QStringLiteral("cpp");
        else if (QFileInfo::exists(base + QStringLiteral("c")))
            target = base + QStringLiteral("c");
        else
            target = base + QStringLiteral("cpp");
    } else {
        return;
    }
    openFile(target, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Saving

void MainWindow::refuseGameSave()
{
    Prompter::instance()->message(Prompter::Warning, QStringLiteral("TessolinGame"),
                                  tr("you can't save TessolinGame view."), Prompter::Ok, Prompter::Ok);
}

bool MainWindow::saveView(EditView *view, const QString &path)
{
    if (view->m_gameView) {
        refuseGameSave();
        return false;
    }
    Document *doc = view->document();
    if (!doc)
        return false;
    const bool wasModified = doc->isModified();
    const bool ok = path.isEmpty() ? doc->save() : doc->saveAs(path);
    // A save that could not show what it wrote leaves the text modified.
    if (ok && (wasModified || doc->isModified()))
        updateTabText(view);
    return ok;
}

bool MainWindow::saveFile(EditView *view)
{
    if (view->m_gameView) {
        refuseGameSave();
        return false;
    }
    if (!view->fullPath().isEmpty())
        return saveView(view);
    return saveFileAs(view);
}

QStringList MainWindow::saveFilters()
{
    return {QStringLiteral("Text files (*.txt)"),
            QStringLiteral("cpp files (*.cpp)"),
            QStringLiteral("h files (*.h)"),
            QStringLiteral("Java (*.java)"),
            QStringLiteral("Pascal (*.pas)"),
            QStringLiteral("Ruby (*.rb)"),
            QStringLiteral("Python (*.py)"),
            QStringLiteral("C#(*.cs)"),
            QStringLiteral("F#(*.fs)"),
            QStringLiteral("HTML files (*.html)"),
            QStringLiteral("Markdown files (*.md)"),
            QStringLiteral("JavaScript (*.js)"),
            QStringLiteral("css files (*.css)"),
            QStringLiteral("CGI files (*.cgi)"),
            QStringLiteral("Perl files (*.pl)"),
            QStringLiteral("PHP files (*.php)"),
            QStringLiteral("LOG files (*.log)"),
            QStringLiteral("SQL files (*.sql)"),
            QStringLiteral("CSV files (*.csv)"),
            QStringLiteral("TSV files (*.tsv)"),
            QStringLiteral("HLSL files (*.fx)"),
            QStringLiteral("all files (*)")};
}

QString MainWindow::saveFilterFor(const QString &ext)
{
    const QString tail = QStringLiteral("(*.") + ext.toLower() + QLatin1Char(')');
    for (const QString &filter : saveFilters()) {
        if (filter.endsWith(tail))
            return filter;
    }
    return QString();
}

QString MainWindow::proposedSaveName(EditView *view) const
{
    const QString type = view->typeName();
    const QString text = view->text(0, std::min(view->textLength(), ProposalHeadUnits));
    if (type == QLatin1String("Default") || type == QLatin1String("TXT") || type == QLatin1String("MARKDN")) {
        static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
        const qsizetype end = text.indexOf(lineBreak);
        QString name = (end < 0 ? text : text.left(end)).trimmed();
        name.replace(QLatin1Char('\t'), QLatin1Char(' '));
        return fittingFileName(name);
    }
    if (type == QLatin1String("HTML")) {
        const qsizetype begin = text.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
        if (begin < 0)
            return QString();
        const qsizetype end = text.indexOf(QLatin1String("</title>"), begin, Qt::CaseInsensitive);
        if (end < 0)
            return QString();
        const qsizetype from = begin + 7;
        const QString title = text.mid(from, std::max<qsizetype>(0, end - from));
        return fittingFileName(QString(title).remove(forbiddenNameChars()).trimmed());
    }
    if (type == QLatin1String("PASCAL")) {
        static const QRegularExpression program(QStringLiteral("\\bprogram\\b"));
        const QRegularExpressionMatch m = program.match(text);
        if (!m.hasMatch())
            return QString();
        qsizetype i = m.capturedStart() + 7;
        while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
            ++i;
        if (i >= text.size() || !(isLatin1Letter(text.at(i)) || text.at(i) == QLatin1Char('_')))
            return QString();
        const qsizetype from = i;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char(';'))
                return fittingFileName(text.mid(from, i - from).remove(forbiddenNameChars()).trimmed());
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                break;
        }
        return QString();
    }
    return QString();
}

bool MainWindow::saveFileAs(EditView *view)
{
    QString proposed = view->fullPath();
    if (proposed.isEmpty())
        proposed = proposedSaveName(view);
    if (proposed.isEmpty())
        proposed = view->title();
    QString ext = fileSuffix(proposed);
    if (ext.isEmpty())
        ext = view->typeSettings()->defaultExt();

    // The plain prompter interface has no selected filter; the real dialogs take it this way.
    const QString filter = saveFilterFor(ext);
    if (auto *widgets = dynamic_cast<WidgetPrompter *>(Prompter::instance()); widgets && !filter.isEmpty())
        widgets->setSelectedFilter(filter);
    QString name =
        Prompter::instance()->saveFileName(tr("Save File"), proposed, saveFilters().join(QStringLiteral(";;")));
    if (name.isEmpty())
        return false;
    name = QDir::fromNativeSeparators(name);
    if (const SystemPath::Fault fault = SystemPath::fault(name); fault != SystemPath::Fault::None) {
        // The document keeps its name: no file is written under another, and the tab does not show this one.
        Prompter::warning(tr("'%1'\ncannot be saved: %2.")
                              .arg(GrepEngine::shownName(QFile::encodeName(name)), SystemPath::faultText(fault)));
        return false;
    }

    // A save that wrote nothing leaves the name, the type and the recent list as they were.
    if (!saveView(view, name))
        return false;
    const QString suffix = fileSuffix(name);
    if (!suffix.isEmpty() && suffix != ext) {
        setViewTypeSettings(view, m_typeSettingsManager->typeSettingsOfExt(suffix));
        if (view == currentEditView())
            showTypeInBox(view->typeName());
    }
    FileLists::addRecentFile(m_store, name);
    updateRecentFileMenu();
    updateTabText(view);
    updateWindowTitle();
    return true;
}

void MainWindow::on_action_Save_triggered()
{
    if (EditView *view = currentEditView())
        saveFile(view);
}

void MainWindow::on_action_SaveAs_triggered()
{
    EditView *view = currentEditView();
    if (!view)
        return;
    if (view->m_gameView) {
        refuseGameSave();
        return;
    }
    saveFileAs(view);
    updateWindowTitle();
}

void MainWindow::on_action_SaveAll_triggered()
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *w = viewAt(i);
        if (isEditView(w) && !static_cast<EditView *>(w)->fullPath().isEmpty())
            saveView(static_cast<EditView *>(w));
    }
}

void MainWindow::on_action_SaveAll_Exit_triggered()
{
    on_action_SaveAll_triggered();
    close();
}

bool MainWindow::maybeSave(EditView *view)
{
    if (!view->isModified() || (view->textLength() == 0 && view->fullPath().isEmpty()))
        return true;
    const int index = m_tabWidget->indexOf(view->parentWidget());
    if (index >= 0)
        m_tabWidget->setCurrentIndex(index);
    const int answer = Prompter::warning(
        tr("The '%1' has been modified.\nDo you want to save your changes ?").arg(ShownName::of(view->title())),
        Prompter::Save | Prompter::Discard | Prompter::Cancel);
    if (answer == Prompter::Save)
        return saveFile(view);
    return answer == Prompter::Discard;
}

// ---------------------------------------------------------------------------------------------------------------
// Reloading

void MainWindow::reloadRequested(EditView *view, const QByteArray &codecName)
{
    if (!view || !view->document() || view->fullPath().isEmpty())
        return;
    Document *doc = view->document();
    if (view->isModified()
        && Prompter::warning(
               tr("The '%1' has been modified.\nDo you want to reload ?").arg(ShownName::of(view->title())),
               Prompter::Yes | Prompter::Cancel)
               != Prompter::Yes) {
        // The edits stay; the focus coming back must not ask about the same file again.
        doc->markDiskVersionSeen();
        return;
    }
    const int line = view->positionToLine(view->cursorPosition());
    if (!loadFile(view, view->fullPath(), codecName, false)) {
        // The failure was shown once; the focus coming back would only show it again.
        doc->markDiskVersionSeen();
        return;
    }
    // The other panes of the document keep their cursors inside the new text.
    for (DocumentView *other : doc->views()) {
        auto *pane = dynamic_cast<EditView *>(other);
        if (pane && pane != view) {
            pane->textCursor()->setPosition(std::min(pane->cursorPosition(), pane->textLength()));
            pane->updateScrollBar();
            pane->updateView();
        }
    }
    const int codecIndex = m_codecCombo->findText(QString::fromLatin1(view->codecName()));
    if (codecIndex >= 0 && view == currentEditView())
        m_codecCombo->setCurrentIndex(codecIndex);
    jumpToLine(view, line);
    view->makeCursorVisible(false);
    view->setModified(false);
}

void MainWindow::reloadChangedFile(EditView *view)
{
    if (m_reloadAsking || !view)
        return;
    // Inside a tab switch the view gets the keyboard before the tab widget paints anything again: a box opened
    // now would stand over the text of the tab that was in front. The switch ends first.
    if (!view->updatesEnabled()) {
        if (!m_reloadWaiting)
            QTimer::singleShot(0, this, [this] {
                EditView *waiting = m_reloadWaiting;
                m_reloadWaiting = nullptr;
                // A view that lost the keyboard meanwhile asks when it gets it again.
                if (waiting && waiting == focusWidget() && waiting->document()
                    && (waiting->document()->unseenChangeOnDisk() || waiting->document()->unseenGoneFromDisk()))
                    reloadChangedFile(waiting);
            });
        m_reloadWaiting = view;
        return;
    }
    // The question comes over the view's own text.
    if (view->isModified())
        repaint();
    m_reloadAsking = true;
    if (view->document() && view->document()->unseenGoneFromDisk())
        tellFileGone(view);
    else
        reloadRequested(view);
    m_reloadAsking = false;
}

void MainWindow::tellFileGone(EditView *view)
{
    Document *doc = view->document();
    doc->markDiskVersionSeen();
    // Nothing holds the text but this window now: closing must ask, and undo must not make it look saved.
    doc->buffer()->forgetSavePoint();
    emit view->modifiedChanged();
    Prompter::warning(tr("%1\nno longer exists on the disk.\nThe text stays open as a changed document: Save writes "
                         "the file again.")
                          .arg(ShownName::of(view->fullPath())),
                      Prompter::Ok);
}

void MainWindow::reloadWithCodec(const QByteArray &codecName)
{
    EditView *view = currentEditView();
    if (view && !view->fullPath().isEmpty())
        reloadRequested(view, codecName);
}

void MainWindow::on_action_Reload_triggered()
{
    if (EditView *view = currentEditView())
        reloadWithCodec(view->codecName());
}

void MainWindow::on_action_ReloadAuto_triggered()
{
    reloadWithCodec(QByteArray());
}

void MainWindow::on_action_ReloadUTF8_triggered()
{
    reloadWithCodec("UTF-8");
}

void MainWindow::on_action_ReloadUTF16LE_triggered()
{
    reloadWithCodec("UTF-16LE");
}

void MainWindow::on_action_ReloadUTF16BE_triggered()
{
    reloadWithCodec("UTF-16BE");
}

void MainWindow::on_action_ReloadSJIS_triggered()
{
    reloadWithCodec("SJIS");
}

void MainWindow::on_action_ReloadEUC_triggered()
{
    reloadWithCodec("EUC-JP");
}
