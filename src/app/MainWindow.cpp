// Construction, the docks, the status bar, the window title, the window's settings and closing.
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>
#include <QtDebug>
#include <QtEndian>

#include "Buffer.h"
#include "DataDir.h"
#include "Document.h"
#include "EditView.h"
#include "DialogOpeningFocus.h"
#include "FocusReturn.h"
#include "MenuFocusReturn.h"
#include "GameMgr.h"
#include "GameRecords.h"
#include "GlobalSettings.h"
#include "MakerSite.h"
#include "InputMethodControl.h"
#include "SettingsStore.h"
#include "ShownName.h"
#include "StartArgs.h"
#include "TabWidget.h"
#include "TextCodec.h"
#include "TextCursor.h"
#include "TextSearch.h"
#include "TipsDlg.h"
#include "TypeSettings.h"
#include "TypeSettingsManager.h"
#include "ViEngine.h"
#include "WindowActivation.h"

namespace {
const QString resourcePrefix = QStringLiteral(":/MainWindow/Resources/");

// Pictures named by a setting may be photographs; larger files are not read.
constexpr qint64 MaxPictureBytes = 32 * 1024 * 1024;

// A corner picture: the built-in one, or the file the setting names, read as a data file so that a FIFO or a
// device named there is refused instead of blocking the start. Null when it does not load.
QPixmap cornerPicture(const QString &path, const QString &builtIn)
{
    if (path.isEmpty())
        return QPixmap(resourcePrefix + builtIn);
    QByteArray bytes;
    QPixmap picture;
    if (DataDir::readFile(path, bytes, nullptr, MaxPictureBytes))
        picture.loadFromData(bytes);
    return picture;
}

// Type names of the status-bar type box after "Default", and the icon file of each.
struct TypeIcon
{
    const char *typeName;
    const char *file;
};
const TypeIcon typeIcons[] = {
    {"CPP", "CPP.png"},     {"C#", "CS.png"},         {"CSS", "CSS.png"},       {"F#", "FS.png"},
    {"HLSL", "HLSL.png"},   {"HTML", "HTML.png"},     {"JAVA", "JAVA.png"},     {"JS", "JS.png"},
    {"LOG", "LOG.png"},     {"MARKDN", "Markdown.png"}, {"PASCAL", "PASCAL.png"}, {"PERL", "PERL.png"},
    {"PHP", "PHP.png"},     {"PYTHON", "PYTHON.png"}, {"RUBY", "RUBY.png"},     {"SQL", "SQL.png"},
    {"TXT", "TXT.png"},
};
} // namespace

MainWindow::MainWindow(const QStringList &args, QSettings *store)
    : QMainWindow(nullptr)
    , m_store(store)
{
    m_viEngine = new ViEngine(this);
    connectViEngine();
    m_typeSettingsManager = std::make_unique<TypeSettingsManager>(store);
    m_globalSettings = std::make_unique<GlobalSettings>(store);
    m_textSearch = std::make_unique<TextSearch>();
    m_curWordSearch = std::make_unique<TextSearch>();

    // A menu command is a command of its own: a count, register or operator typed before it in vi command mode
    // goes, as with any command that does not take them, instead of acting on the next command.
    m_form.setupUi(this, [this] {
        if (m_viEngine->m_mode == ViEngine::Command)
            m_viEngine->resetCommand(true);
    });
    new FocusReturn(this);
    new MenuFocusReturn(m_form.menuBar(), [this] { setFocusCurView(); });
    new DialogOpeningFocus(this);
    connect(m_form.menu(QStringLiteral("menu_TabWidth")), &QMenu::aboutToShow, this,
            &MainWindow::aboutToShowTabWidth);
    connect(m_form.menu(QStringLiteral("menu_Documents")), &QMenu::aboutToShow, this,
            &MainWindow::aboutToShowDocMenu);
    setupDialogMenus();
    setupFindBox();
    setWindowIcon(QIcon(resourcePrefix + QStringLiteral("Pencil.png")));

    setupClipboardHistory();
    setupExCommand();
    setupTabWidget();
    loadTypeIcons();
    setupListMenus();
    setupDocks();

    readSettings();
    setOutputFont();
    action("action_viCommand")->setChecked(m_globalSettings->flag(GlobalSettings::Flag::viCommand));
    action("action_DeletedCharAnimation")->setChecked(m_deletedCharAnimation);
    action("action_PictureAtRightBottom")
        ->setChecked(m_globalSettings->flag(GlobalSettings::Flag::ViewRtBtmPicture));
    setAcceptDrops(true);

    setupStatusBar();
    updateModeLabel();
    loadCornerPictures();
    setupFollowing();

    setDataWord(Launches, dataWord(Launches) + 1);

    m_networkManager = MakerSite::newManager(this);

    if (args.isEmpty()) {
        on_action_New_triggered();
        on_action_StartPage_triggered();
    } else
        applyArgs(args);
    // Every named file may have been refused; then no view is there for the view commands.
    if (m_tabWidget->count() == 0)
        enableViewActions(false);

    updateWindowTitle();
    setupGrep();
    connect(&m_timer, &QTimer::timeout, this, &MainWindow::onTimer);
    m_timer.start(1000);
    if (m_globalSettings->flag(GlobalSettings::Flag::viCommand))
        m_viEngine->setMode(ViEngine::Command);
}

MainWindow::~MainWindow()
{
    // A search still running is told to stop and waited for before anything it could report to goes.
    stopGrep();
    // Closing the window hides the docks after the form's actions have gone.
    disconnect(m_outputDock, nullptr, this, nullptr);
    // Views read the settings and search objects until they go, so they go first; nothing follows them on the way.
    disconnect(m_tabWidget, nullptr, this, nullptr);
    disconnect(m_tabWidget, nullptr, &m_refreshWake, nullptr);
    disconnect(qApp, nullptr, &m_refreshWake, nullptr);
    // A current page taken out shows another one, laid out and painted for nothing: with thousands of tabs that
    // took seconds. Updates off and the tabs hidden, the pages go from the last, behind the first one made current.
    m_tabWidget->setUpdatesEnabled(false);
    m_tabWidget->hide();
    m_tabWidget->setCurrentIndex(0);
    while (m_tabWidget->count() > 0)
        deletePage(m_tabWidget->count() - 1);
    delete m_gameMgr;
    m_gameMgr = nullptr;
    // The base class closes the window and deletes the children after this: docks hide and the focus moves while
    // the members are gone, so nothing may call back into the window from here on.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        disconnect(child, nullptr, this, nullptr);
}

void MainWindow::setupTabWidget()
{
    m_tabWidget = new TabWidget(m_form.centralWidget());
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    QFont font = m_tabWidget->font();
    font.setFamilies({QStringLiteral("メイリオ")});
    m_tabWidget->setFont(font);
    // Closable all the same: the tab bar has its own close marks.
    m_tabWidget->setMovable(true);
    m_tabWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    m_form.gridLayout()->addWidget(m_tabWidget, 0, 0);
    connect(m_tabWidget, &QWidget::customContextMenuRequested, this, &MainWindow::showTabMenu);
    connect(m_tabWidget, &TabWidget::tabCloseRequested, this, &MainWindow::tabCloseRequested);
    connect(m_tabWidget, &TabWidget::currentChanged, this, &MainWindow::tabCurrentChanged);
}

void MainWindow::loadTypeIcons()
{
    for (const TypeIcon &t : typeIcons)
        m_typeIcons.insert(QString::fromLatin1(t.typeName), QIcon(resourcePrefix + QString::fromLatin1(t.file)));
}

void MainWindow::setupDocks()
{
    setupOutputDock();
    setupHtmlDock();
    setupOutlineDock();
    tabifyDockWidget(m_outputDock, m_outlineDock);

    m_fileSystemDock = new QDockWidget(tr("FileSystem"), this);
    m_fileSystemDock->setObjectName(QStringLiteral("FileSystem"));
    m_fileSystemDock->setAllowedAreas(Qt::AllDockWidgetAreas);
    m_fileSystemModel = new QFileSystemModel(m_fileSystemDock);
    m_fileSystemModel->setRootPath(QDir::currentPath());
    m_fileSystemView = new QTreeView(m_fileSystemDock);
    m_fileSystemView->setModel(m_fileSystemModel);
    // The tree starts at the current directory of the start, not at "/"; names in order, folders first.
    m_fileSystemView->setRootIndex(m_fileSystemModel->index(QDir::currentPath()));
    m_fileSystemView->setSortingEnabled(true);
    m_fileSystemView->sortByColumn(0, Qt::AscendingOrder);
    // Names only: size, type and date are hidden.
    for (int column = 1; column <= 3; ++column)
        m_fileSystemView->hideColumn(column);
    m_fileSystemDock->setWidget(m_fileSystemView);
    addDockWidget(Qt::RightDockWidgetArea, m_fileSystemDock);
    connect(m_fileSystemView, &QTreeView::doubleClicked, this, &MainWindow::fileSystemViewDoubleClicked);
}

void MainWindow::setupStatusBar()
{
    QStatusBar *bar = statusBar();
    m_charCodeLabel = new QLabel(bar);
    m_charCodeLabel->setObjectName(QStringLiteral("charCodeLabel"));
    m_curPosLabel = new QLabel(bar);
    m_curPosLabel->setObjectName(QStringLiteral("curPosLabel"));
    m_bomCheckBox = new QCheckBox(QStringLiteral("BOM"), bar);
    m_bomCheckBox->setObjectName(QStringLiteral("bomCheckBox"));
    m_codecCombo = new QComboBox(bar);
    m_codecCombo->setObjectName(QStringLiteral("codecCombo"));
    m_codecCombo->addItems({QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE"),
                            QStringLiteral("Shift_JIS"), QStringLiteral("EUC-JP")});
    m_newLineCodeCombo = new QComboBox(bar);
    m_newLineCodeCombo->setObjectName(QStringLiteral("newLineCodeCombo"));
    // The index is the NewLineCode value.
    m_newLineCodeCombo->addItems({QStringLiteral("CRLF"), QStringLiteral("LF"), QStringLiteral("CR")});
    m_typeCombo = new QComboBox(bar);
    m_typeCombo->setObjectName(QStringLiteral("typeCombo"));
    m_typeCombo->addItem(QStringLiteral("Default"));
    for (const TypeIcon &t : typeIcons) {
        const QString name = QString::fromLatin1(t.typeName);
        m_typeCombo->addItem(m_typeIcons.value(name), name);
    }
    m_typeCombo->setMaxVisibleItems(m_typeCombo->count());
    m_modeLabel = new QLabel(bar);
    m_modeLabel->setObjectName(QStringLiteral("modeLabel"));

    for (QWidget *w : std::initializer_list<QWidget *>{m_charCodeLabel, m_curPosLabel, m_bomCheckBox, m_codecCombo,
                                                       m_newLineCodeCombo, m_typeCombo, m_modeLabel})
        bar->addPermanentWidget(w);

    connect(m_bomCheckBox, &QCheckBox::toggled, this, &MainWindow::onBomChanged);
    connect(m_codecCombo, &QComboBox::currentIndexChanged, this, &MainWindow::onCharEncodingChanged);
    connect(m_newLineCodeCombo, &QComboBox::currentIndexChanged, this, &MainWindow::onNewLineCodeChanged);
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, &MainWindow::onTypeChanged);
}

// ---------------------------------------------------------------------------------------------------------------
// What the views read

TypeSettings *MainWindow::typeSettings(const QString &typeName)
{
    return m_typeSettingsManager->typeSettings(typeName);
}

void MainWindow::showMessage(const QString &text, int timeout)
{
    statusBar()->showMessage(text, timeout);
}

void MainWindow::showMessageOnText(const Document *doc, const QString &text)
{
    endTextMessage();
    showMessage(text, 0);
    if (!doc)
        return;
    m_textMessage = text;
    m_textMessageDoc = doc;
    const Buffer *b = doc->buffer();
    const auto changed = [this] { endTextMessage(); };
    connect(b, &Buffer::onInserted, &m_textMessageWatch, changed);
    connect(b, &Buffer::onDeleted, &m_textMessageWatch, changed);
    connect(b, &Buffer::onLinesReplaced, &m_textMessageWatch, changed);
    connect(b, &Buffer::onCleared, &m_textMessageWatch, changed);
}

void MainWindow::endTextMessage()
{
    // The watch is on that document's text; a document already gone took its connections with it.
    if (m_textMessageDoc)
        disconnect(m_textMessageDoc->buffer(), nullptr, &m_textMessageWatch, nullptr);
    m_textMessageDoc = nullptr;
    // Only while it is still shown: a later message stays.
    if (!m_textMessage.isEmpty() && statusBar()->currentMessage() == m_textMessage)
        statusBar()->clearMessage();
    m_textMessage.clear();
}

void MainWindow::loadCornerPictures()
{
    const QString path1 = m_globalSettings->text(GlobalSettings::Text::pict1Path);
    const QString path2 = m_globalSettings->text(GlobalSettings::Text::pict2Path);
    // A file that does not load leaves a null picture, which views skip.
    m_cornerPicture1 = cornerPicture(path1, QStringLiteral("dog-004.png"));
    m_cornerPicture2 = cornerPicture(path2, QStringLiteral("dog-005.png"));
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up arguments and hand-overs

void MainWindow::applyArgs(const QStringList &items)
{
    OpenBatch::Steps steps;
    steps.open = [this](const QString &path) { openFile(path, false); };
    steps.refuse = [this](const QByteArray &path) { refuseUnopenable(path); };
    // A long list goes on once the window shows.
    steps.finished = [this] {
        if (m_tabWidget->count() == 0)
            enableViewActions(false);
        updateWindowTitle();
    };
    openItems(items, std::move(steps));
}

void MainWindow::setWindowTop()
{
    // A minimised window comes back first; raising alone would leave it in the task bar.
    if (isMinimized())
        showNormal();
    raise();
    WindowActivation::activate(this);
}

void MainWindow::imeOpenStatusChanged()
{
    // Switching the input method on is taken as a wish to type: vi leaves command mode.
    m_viEngine->insertModeOnImeOpen();
    // A completion popup would take the keys the input method is about to compose.
    if (EditView *view = currentEditView())
        view->closeAutoCompletion();
}

// ---------------------------------------------------------------------------------------------------------------
// Status bar and window title

void MainWindow::updateWindowTitle()
{
    // "[*]" in a title is the toolkit's place for the modified mark; doubled, a name shows it as written.
    const auto shown = [](const QString &name) {
        return ShownName::of(name).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    };
    QString title = tr("TessolinEditor ") + QStringLiteral("x64 ") + versionText();
    if (EditView *view = currentEditView()) {
        if (!view->title().isEmpty())
            title = shown(view->title()) + QStringLiteral(" - ") + title;
        if (!view->fullPath().isEmpty())
            title += QStringLiteral(" - ") + shown(view->fullPath());
    }
    setWindowTitle(title);
}

void MainWindow::updateModeLabel()
{
    switch (viMode()) {
    case ViInsert: m_modeLabel->setText(tr("INS")); break;
    case ViReplace: m_modeLabel->setText(tr("REP")); break;
    case ViCommand: m_modeLabel->setText(tr("vi")); break;
    case ViCommandLine: m_modeLabel->setText(tr("ex")); break;
    default: m_modeLabel->clear(); break;
    }
    if (EditView *view = currentEditView())
        view->updateView();
}

void MainWindow::onCursorPosChanged(int line, int column)
{
    auto *view = qobject_cast<EditView *>(sender());
    // Every pane reports its cursor, also when an edit in another pane moves it; only the followed one is shown.
    if (!view || !isEditView(view) || view != statusView())
        return;
    m_curPosLabel->setText(QStringLiteral("%1(%2:%3)").arg(view->cursorPosition()).arg(line).arg(column));
    updateCurPosCharCode(view);
}

void MainWindow::updateCurPosCharCode(EditView *view)
{
    if (!view)
        return;
    const int pos = view->cursorPosition();
    if (pos >= view->textLength()) {
        m_charCodeLabel->clear();
        return;
    }
    QString text(QChar(view->charAt(pos)));
    if (text.at(0) == QLatin1Char('\r') && view->charAt(pos + 1) == u'\n')
        text += QLatin1Char('\n');
    const QByteArray name = view->codecName();
    QString code;
    if (name == "UTF-16LE" || name == "UTF-16BE") {
        code = text.size() == 2 ? QStringLiteral("U+000d 000a")
                                : QStringLiteral("U+%1").arg(text.at(0).unicode(), 4, 16, QLatin1Char('0'));
    } else {
        const TextCodec codec = TextCodec::forName(name).value_or(TextCodec());
        for (char byte : codec.encode(text))
            code += QStringLiteral("0x%1 ").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
    }
    m_charCodeLabel->setText(code);
}

void MainWindow::onBomChanged(bool on)
{
    EditView *view = currentEditView();
    if (!view)
        return;
    view->setBom(on);
    view->setFocus();
}

void MainWindow::onCharEncodingChanged(int index)
{
    EditView *view = currentEditView();
    if (!view || index < 0)
        return;
    view->setCodecName(m_codecCombo->itemText(index).toUtf8());
    updateCurPosCharCode(view);
    view->setFocus();
}

void MainWindow::onNewLineCodeChanged(int code)
{
    EditView *view = currentEditView();
    if (!view || code < 0 || !view->document())
        return;
    view->document()->setNewLineCode(static_cast<NewLineCode>(code));
    view->setFocus();
}

void MainWindow::onTypeChanged(int index)
{
    EditView *view = currentEditView();
    if (!view || index < 0)
        return;
    setViewTypeSettings(view, m_typeSettingsManager->typeSettings(m_typeCombo->itemText(index)));
    view->setFocus();
}

void MainWindow::fileLoading(int percent)
{
    showMessage(QStringLiteral("%1%").arg(percent), 1000);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    showMessage(QStringLiteral("%1x%2").arg(width()).arg(height()), 5000);
}

// ---------------------------------------------------------------------------------------------------------------
// The "data" record: four little-endian 32-bit words, read and written by position, never through a cast.

int MainWindow::dataWord(int index) const
{
    if (index < 0 || (index + 1) * 4 > m_data.size())
        return 0;
    return qFromLittleEndian<qint32>(m_data.constData() + index * 4);
}

void MainWindow::setDataWord(int index, int value)
{
    if (index < 0 || (index + 1) * 4 > m_data.size())
        return;
    qToLittleEndian<qint32>(value, m_data.data() + index * 4);
}

quint32 MainWindow::checkWordOf(const QByteArray &data2)
{
    return GameRecords::checkWord(data2);
}

// ---------------------------------------------------------------------------------------------------------------
// Settings of the window

void MainWindow::readSettings()
{
    readWindowSettings();
    SettingsStore::use(m_store, [this](QSettings &s) {
        m_data2 = s.value(QStringLiteral("data2")).toByteArray();
        m_data = s.value(QStringLiteral("data")).toByteArray();
        m_grepDirHist = s.value(QStringLiteral("grepDirHist")).toStringList();
    });
    GameRecords::fitRecords(m_data, m_data2);

    action("action_SyncVertScroll")->setChecked(m_globalSettings->flag(GlobalSettings::Flag::SyncVertScroll));
    action("action_SyncHorzScroll")->setChecked(m_globalSettings->flag(GlobalSettings::Flag::SyncHorzScroll));
    readSearchSettings();
    readExSettings();
}

void MainWindow::writeSettings()
{
    writeWindowSettings();
    setDataWord(CheckWord, int(checkWordOf(m_data2)));
    SettingsStore::use(m_store, [this](QSettings &s) {
        s.setValue(QStringLiteral("data"), m_data);
        s.setValue(QStringLiteral("data2"), m_data2);
        s.setValue(QStringLiteral("grepDirHist"), m_grepDirHist);
    });
    writeSearchSettings();
    writeExSettings();
    m_typeSettingsManager->writeAll();
    m_globalSettings->write();
}

bool MainWindow::maybeCloseAllViews()
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *w = viewAt(i);
        // The game view cannot be saved: it is not asked about, and the game ends with the window.
        if (!isEditView(w) || holdsGameView(i))
            continue;
        auto *view = static_cast<EditView *>(w);
        // Before the question, so that a cancelled close has still recorded them.
        rememberLine(view);
        rememberMarks(view);
        if (!maybeSave(view))
            return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!maybeCloseAllViews()) {
        event->ignore();
        return;
    }
    if (m_gameMgr)
        endGame(m_gameMgr->gameView());
    if (m_tipsDlg)
        m_tipsDlg->close();
    // What the window would still open would not be remembered; what it has opened is.
    if (m_openBatch)
        m_openBatch->cancel();
    addBatchRecentFiles();
    writeSettings();
    event->accept();
}

// ---------------------------------------------------------------------------------------------------------------
// Dropped files

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // File managers here often put the paths as plain text beside the URLs, so the URLs decide; a drop of text
    // alone opens nothing.
    const QMimeData *data = event->mimeData();
    if (!data->hasUrls())
        return;
    // Only files open; a web address or a folder is named in the status bar instead of asking about it.
    QStringList skipped;
    for (const QUrl &url : data->urls()) {
        const QString path = url.isLocalFile() ? QDir::fromNativeSeparators(url.toLocalFile()) : QString();
        if (path.isEmpty() || QFileInfo(path).isDir()) {
            skipped << ShownName::of(path.isEmpty() ? url.toDisplayString() : path);
            continue;
        }
        openFile(path, false);
    }
    if (!skipped.isEmpty())
        showMessage(tr("Not a file, not opened: %1").arg(skipped.join(QStringLiteral(", "))), 5000);
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------------------------------------------
// Helpers

QAction *MainWindow::action(const char *name) const
{
    return m_form.action(QString::fromLatin1(name));
}

bool MainWindow::hasTriggeredSlot(const QString &actionName) const
{
    const QByteArray slot = "on_" + actionName.toLatin1() + "_triggered()";
    return metaObject()->indexOfSlot(slot.constData()) >= 0;
}

void MainWindow::on_action_exit_triggered()
{
    close();
}

void MainWindow::on_action_FileSystem_triggered()
{
    m_fileSystemDock->show();
    m_fileSystemView->setFocus();
}

void MainWindow::setFocusCurView()
{
    if (QWidget *w = currentView())
        w->setFocus();
}

void MainWindow::jumpToLine(int line)
{
    EditView *view = currentEditView();
    if (!view)
        return;
    jumpToLine(view, line);
    view->setFocus();
}

// ---------------------------------------------------------------------------------------------------------------
// Edit modes and the View menu

void MainWindow::applyViShortcuts()
{
    m_form.applyViShortcuts();
}

void MainWindow::applyNormalShortcuts()
{
    m_form.applyNormalShortcuts();
}

void MainWindow::on_action_InsRepMode_triggered()
{
    m_overwriteMode = !m_overwriteMode;
    // The label shows the vi mode only; this repaints the caret.
    updateModeLabel();
}

void MainWindow::on_action_BoxSelectionMode_triggered()
{
    EditView *view = currentEditView();
    if (view) {
        view->textCursor()->setBoxSelectionMode(!view->isBoxSelectionMode());
        view->updateView();
    }
    // The click toggled the check mark on its own; it shows the view's mode instead.
    action("action_BoxSelectionMode")->setChecked(view && view->isBoxSelectionMode());
}

void MainWindow::showLineNumbersForType(const QString &typeName, bool on)
{
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        auto *splitter = qobject_cast<QSplitter *>(m_tabWidget->widget(i));
        if (!splitter || !isSplitter(splitter))
            continue;
        // Both panes of a split tab show the same document and type.
        for (int k = 0; k < splitter->count(); ++k) {
            QWidget *w = splitter->widget(k);
            if (isEditView(w) && static_cast<EditView *>(w)->typeName() == typeName)
                static_cast<EditView *>(w)->setLineNumberVisible(on);
        }
    }
}

void MainWindow::on_action_LineNumber_triggered()
{
    EditView *view = currentEditView();
    if (!view || !view->typeSettings())
        return;
    const bool on = action("action_LineNumber")->isChecked();
    view->typeSettings()->setFlag(TypeSettings::Flag::LineNum, on);
    showLineNumbersForType(view->typeName(), on);
}

void MainWindow::on_action_DeletedCharAnimation_triggered()
{
    m_deletedCharAnimation = action("action_DeletedCharAnimation")->isChecked();
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *w = viewAt(i);
        if (isEditView(w))
            static_cast<EditView *>(w)->setDeletedCharAnimation(m_deletedCharAnimation);
    }
}

void MainWindow::on_action_PictureAtRightBottom_triggered()
{
    m_globalSettings->setFlag(GlobalSettings::Flag::ViewRtBtmPicture,
                              action("action_PictureAtRightBottom")->isChecked());
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget *w = viewAt(i);
        if (isEditView(w))
            static_cast<EditView *>(w)->updateView();
    }
}

EditView *MainWindow::focusedEditView() const
{
    QWidget *w = currentView();
    return isFocusedEditView(w) ? static_cast<EditView *>(w) : nullptr;
}

void MainWindow::setTabWidth(int width)
{
    EditView *view = focusedEditView();
    if (!view || !view->typeSettings())
        return;
    // The record is shared, so the other views of the type take the width when they next paint.
    view->typeSettings()->setNumber(TypeSettings::Number::TabWidth, width);
    view->updateView();
}

void MainWindow::on_action_Tab2_triggered()
{
    setTabWidth(2);
}

void MainWindow::on_action_Tab4_triggered()
{
    setTabWidth(4);
}

void MainWindow::on_action_Tab8_triggered()
{
    setTabWidth(8);
}

void MainWindow::aboutToShowTabWidth()
{
    // The current view, not the focused one: opened from the keyboard, the menus have the focus by now.
    EditView *view = currentEditView();
    if (!view || !view->typeSettings())
        return;
    const int width = view->typeSettings()->number(TypeSettings::Number::TabWidth);
    action("action_Tab2")->setChecked(width == 2);
    action("action_Tab4")->setChecked(width == 4);
    action("action_Tab8")->setChecked(width == 8);
}

void MainWindow::on_action_Test_triggered()
{
}

// ---------------------------------------------------------------------------------------------------------------
// View commands. Moving and looking act on the current view even while the focus is elsewhere; folding, which
// changes what the view holds, only on the focused one.

void MainWindow::on_action_MarkSetUnset_triggered()
{
    if (EditView *view = currentEditView())
        view->markSetUnset();
}

void MainWindow::on_action_AssociatedParen_triggered()
{
    if (EditView *view = currentEditView())
        view->jumpToAssocParen();
}

void MainWindow::on_action_SelectToAssocParen_triggered()
{
    if (EditView *view = currentEditView())
        view->selectToAssocParen();
}

void MainWindow::on_action_ScrollCurTopOfScreen_triggered()
{
    if (EditView *view = currentEditView())
        view->scrollCurTopOfScreen();
}

void MainWindow::on_action_ScrollCurCenterOfScreen_triggered()
{
    if (EditView *view = currentEditView())
        view->scrollCurCenterOfScreen();
}

void MainWindow::on_action_ScrollCurBottomOfScreen_triggered()
{
    if (EditView *view = currentEditView())
        view->scrollCurBottomOfScreen();
}

void MainWindow::on_action_Collapse_triggered()
{
    if (EditView *view = focusedEditView())
        view->collapse();
}

void MainWindow::on_action_CollapseAll_triggered()
{
    if (EditView *view = focusedEditView())
        view->collapseAll();
}
