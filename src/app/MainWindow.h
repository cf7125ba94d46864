#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "DocumentIndex.h"
#include "MainWindowForm.h"
#include "FileMemory.h"
#include "OpenBatch.h"
#include "OutputTail.h"
#include "ViewHost.h"

class AutoCompletionDlg;
class Buffer;
class CommandLine;
class Document;
class EditView;
class FindLineEdit;
class GameFinishedDlg;
class GameMgr;
class IncrementalSearch;
class InputMethodControl;
class LeftoverNames;
class ViEngine;
class ViTestRunner;
class HandOverQueue;
class GlobalSettings;
class HTMLView;
class OutlineBar;
class OutlineSource;
class GrepEngine;
class OutputView;
class QThread;
class ToolProcess;
class TabWidget;
class TLNStartPage;
class TextSearch;
class TypeSettings;
class TypeSettingsManager;
class QCheckBox;
class QDir;
class QComboBox;
class QDockWidget;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class QModelIndex;
class QNetworkAccessManager;
class QSettings;
class QSplitter;
class QToolButton;
class QTreeView;
class QDate;
class TipsDlg;
struct Mark;

// Class tests by the exact meta-object class name (no subclasses).
bool isWidgetOfClass(const QWidget *widget, const char *className);
bool isEditView(const QWidget *widget);
// A document tab page: a plain splitter holding one or two views of one document.
bool isSplitter(const QWidget *widget);
bool isStartPage(const QWidget *widget);
bool isFocusedEditView(const QWidget *widget);
// The text after the last "." of the file name (not of the folders); empty when there is none.
QString fileSuffix(const QString &path);

// The program's one top-level window: tabs of documents, the status bar that shows the current view, the file
// commands, and the settings and search objects every view reads.
class MainWindow : public QMainWindow, public ViewHost
{
    Q_OBJECT

public:
    // The four little-endian 32-bit words of the "data" record.
    enum DataWord { Launches = 0, FilesOpened = 1, RankLevel = 2, CheckWord = 3 };

    // args: options ("-line=N") and absolute file paths in command-line order; empty opens a new document.
    // store: where settings live; null means the application's own store.
    explicit MainWindow(const QStringList &args, QSettings *store = nullptr);
    ~MainWindow() override;

    static QString versionText() { return QStringLiteral("0.6.058.Dev"); }

    // --- ViewHost
    GlobalSettings *globalSettings() override { return m_globalSettings.get(); }
    TypeSettings *typeSettings(const QString &typeName) override;
    int viMode() const override;
    void resetViVisualMode() override;
    void setCurrentRegister(const QString &text, bool lineWise) override;
    TextSearch *textSearch() override { return m_textSearch.get(); }
    TextSearch *curWordSearch() override { return m_curWordSearch.get(); }
    QPixmap cornerPicture1() const override { return m_cornerPicture1; }
    QPixmap cornerPicture2() const override { return m_cornerPicture2; }
    bool overwriteMode() const override { return m_overwriteMode; }
    int searchAlgorithm() const override { return m_searchAlgorithm; }
    GameSession *gameSession() override;
    ViEngine *viEngine() override { return m_viEngine; }
    bool viProcessKeys(const QString &text, bool hasSelection) override;
    void viProcessKey(int key) override;
    void viBackSpaceInsertedText() override;
    void viStopInsertedTextRecording() override;
    bool viUndoBlockOpened() const override;
    QString viInsertedText() const override;
    void viChopInsertedText(const QString &text) override;
    void viAppendInsertedText(const QString &text) override;
    bool viRedoing() const override;

    TypeSettingsManager *typeSettingsManager() const { return m_typeSettingsManager.get(); }
    MainWindowForm &form() { return m_form; }

    // --- tabs
    TabWidget *tabWidget() const { return m_tabWidget; }
    // A splitter page's second pane when it has the focus, else its first; any other page itself; null when out
    // of range.
    QWidget *viewAt(int index) const;
    QWidget *currentView() const;
    EditView *currentEditView() const;
    // The first tab whose view's full path is path (exact comparison); -1 when none.
    int indexOfFile(const QString &path) const;
    // The index of the tab of page; -1 when it is no tab's. hint: where it was last seen, looked at first.
    int tabIndexOf(const QWidget *page, int hint = -1) const;
    void enableViewActions(bool on);
    void updateTabText(EditView *view);
    void fillDocMenu(QMenu *menu);
    void activateView(EditView *view);
    // Splits the current tab, unsplits it (same orientation again) or turns the split.
    void splitWinodw(bool horizontal);
    void syncScrollBars();
    // Shows or hides the line numbers of every open view of the type.
    void showLineNumbersForType(const QString &typeName, bool on);
    // The keys Ctrl+F, Ctrl+D and Ctrl+E scroll in vi command mode and search, decrement and copy from the line
    // above otherwise.
    void applyViShortcuts();
    void applyNormalShortcuts();

    // --- vi
    // The view vi commands and typed text work on: the test view during a tester run, else the current view.
    EditView *viTargetView() const;
    // Tests put a fake in place of the desktop's input method.
    void setInputMethodControl(std::unique_ptr<InputMethodControl> control);
    void openCmdLineEdit(QChar c);
    CommandLine *cmdLineEdit() const { return m_cmdLineEdit; }
    AutoCompletionDlg *fileNamePopup() const;
    // The line is ":e", ":edit", ":test" or ":cd", a space and an argument (arg), with the cursor at its end.
    bool isEditCommand(QString &arg) const;
    void fileNameCompletion(const QDir &dir, const QString &prefix);

    // --- ex commands (MainWindowEx.cpp)
    // Oldest first, at most ExHistoryMax lines without their ':'.
    static constexpr int ExHistoryMax = 64;
    void addExHistory(const QString &cmd);
    const QStringList &exCmdHist() const { return m_exCmdHist; }
    void exSubstitute(EditView *view, const QString &arg);
    void exMoveCopy(EditView *view, const QString &arg);
    void showCurrentDir();
    // Runs a test script of vi keys and ex lines in a new "Test" tab and reports to the output.
    void runViTest(const QString &fileName);
    // The script that :test runs without an argument, shipped in the data folder.
    static constexpr const char *DefaultViTestName = "viTest.vit";
    static QString defaultViTestPath();
    bool isViTestRunning() const { return m_viTestRunner != nullptr; }
    // The "Test" view becomes the target of vi and ex commands until endViTest, which forgets it, so that the
    // next run makes a new tab.
    EditView *beginViTest(ViTestRunner *runner);
    void endViTest();
    // A '/' or '?' line searches as a regular expression, and n and N after it go on that way.
    void setRegExpForSearchLine();
    void testViewCursorLeft();

    // --- documents and views
    // The only maker of views: a new document with the default encoding when doc is null, the default type
    // when ts is null. The view is not yet in a tab.
    EditView *createView(Document *doc = nullptr, TypeSettings *ts = nullptr);
    void addView(EditView *view, const QString &title);
    bool loadFile(EditView *view, const QString &path, const QByteArray &codecName, bool restorePlace);
    void closeUntitledEmptyViews();
    bool saveFile(EditView *view);
    bool saveFileAs(EditView *view);
    // Asks before unsaved changes go; false when the user cancelled.
    bool maybeSave(EditView *view);
    void reloadWithCodec(const QByteArray &codecName);
    void setViewTypeSettings(EditView *view, TypeSettings *ts);
    EditView *testView();
    // The "Output" view, made when there is none.
    EditView *outputEditView();
    // Asks about every modified document, tab by tab; false when the user cancelled one.
    bool maybeCloseAllViews();

    // --- recent and favourite files, and the line and marks remembered per file (MainWindowRecent.cpp)
    void setupListMenus();
    void updateRecentFileMenu();
    void updateFavoriteFileMenu();
    void setFileTypeIcon(const QString &path, QAction *action);
    void rememberLine(EditView *view);
    void rememberMarks(EditView *view);
    const QList<QAction *> &recentFileActions() const { return m_recentFileActions; }
    const QList<QAction *> &favoriteFileActions() const { return m_favoriteFileActions; }
    const FileMemory &fileMemory() const { return m_fileMemory; }

    // The name Save As proposes for an untitled view: from its first line, HTML title or Pascal program name.
    QString proposedSaveName(EditView *view) const;
    static QStringList openFilters();
    static QStringList saveFilters();
    // The save filter for an extension, empty when none fits.
    static QString saveFilterFor(const QString &ext);

    // --- status bar and title
    void updateWindowTitle();
    void updateModeLabel();
    void updateCurPosCharCode(EditView *view);
    void loadCornerPictures();
    void setOutputFont();
    OutputView *outputView() const { return m_outputView; }
    QDockWidget *outputDock() const { return m_outputDock; }
    // Brings the first dock tab with that title to the front, or in every tab bar of the window.
    void raiseDockTab(const QString &title, bool everyBar = false);
    // The tool process: the command line split into a program and its arguments, no shell.
    void startProcess(const QString &commandLine);
    // The ex shell command: the line run through "sh -c".
    void startShellProcess(const QString &commandLine);
    // The grep dialog, the search on the grep thread and the progress dialog; curWord: the word at the cursor.
    void grep(bool curWord);
    bool isGrepRunning() const;

    // --- the "data" record
    int dataWord(int index) const;
    void setDataWord(int index, int value);
    QByteArray dataRecord() const { return m_data; }
    QByteArray data2Record() const { return m_data2; }
    // Exclusive or of the five little-endian words of the SHA-1 digest of data2.
    static quint32 checkWordOf(const QByteArray &data2);

    // --- clipboard history: newest first, at most ClipboardHistoryMax entries, no duplicates, none empty, and
    // at most ClipboardHistoryMaxUnits characters in all (the oldest go first; a larger text is not kept)
    static constexpr int ClipboardHistoryMax = 100;
    static constexpr qsizetype ClipboardHistoryMaxUnits = 32 * 1024 * 1024; // 64 MiB
    static constexpr int ClipboardMenuMax = 36;
    void addClipboardHistory(const QString &text);
    void updateClipboardHistoryMenu();
    const QStringList &clipboardHistory() const { return m_clipboardHistory; }
    const QList<QAction *> &clipboardHistoryActions() const { return m_clipboardHistActions; }
    QToolButton *pasteButton() const { return m_pasteButton; }
    // The last run of text typed into a view, which RedoInsertText inserts again.
    const QString &insertedText() const { return m_insertedText; }

    // --- the find box and the search commands (MainWindowSearch.cpp)
    QComboBox *findCombo() const { return m_findCombo; }
    FindLineEdit *findLineEdit() const { return m_findLineEdit; }
    // The last text searched from the find box or set by setFindString.
    QString findString() const { return m_findString; }
    // Puts text into the find box. With search false the guard keeps the incremental search from running, as
    // when the box is refilled; with search true it runs as if the user had typed the text.
    void setFindBoxText(const QString &text, bool search = false);
    void loadFindStringList();
    // Selects algorithm (0 to 4) and checks its action in the Algorithm menu.
    void setSearchAlgorithm(int algorithm);
    // The expression algorithm while the setting RegExp is on, else the selected one.
    int effectiveSearchAlgorithm() const;
    // The view the search commands act on: the current tab's pane the user worked in last (also while the find
    // box has the focus), else the current view when it is an editor view.
    EditView *searchView() const;
    IncrementalSearch *incrementalSearch() const { return m_incrementalSearch; }

    // --- the practice game (MainWindowGame.cpp)
    // Starts a lesson in a new game tab; nothing while a game runs.
    void TessolinGame(int lesson);
    // Asks, then closes the game view and ends the game.
    void abortGame(EditView *view);
    // The new rank level when the best lesson time earns a higher one than stored, else 0.
    int computeGameRank();
    quint32 bestLessonTime() const;
    int gameRecordDigest() const;
    GameMgr *gameMgr() const { return m_gameMgr; }
    // Tests give every game started from now on their own clock and a way through the finish dialog.
    void setGameHooks(std::function<qint64()> clock, std::function<int(GameFinishedDlg &)> finishRunner);

    // --- the start page and the maker's server (MainWindowStartPage.cpp)
    TLNStartPage *startPage() const;
    QNetworkAccessManager *networkManager() const { return m_networkManager; }
    // ":" typed on the start page opens the ex command line.
    void openExCommandLine();

    // --- settings commands and small dialogs (MainWindowSettings.cpp, MainWindowDialogs.cpp)
    // Stores the view's type settings and applies them to every open view of that type.
    void applyTypeSettings(EditView *view);
    // Every editor pane of every tab, in tab order.
    QList<EditView *> editViews() const;
    // The folder of the colour-theme files; empty when there is none.
    static QString colorThemeDir();
    const QList<QAction *> &colorThemeActions() const { return m_colorThemeActions; }
    // The marks of every tab's document, each with the view it was found in.
    std::vector<Mark> allMarks() const;
    // The texts of the four Today entries of the Input menu for date.
    static QStringList todayMenuTexts(const QDate &date);
    QString aboutText() const;
    TipsDlg *tipsDlg() const { return m_tipsDlg.get(); }

    // The line, counted from 1, at which the next newly opened file is shown; 0 for none.
    int m_pendingLine = 0;
    // The files of a command line or hand-over are still being opened, a slice at a time.
    bool isOpeningFiles() const { return m_openBatch && m_openBatch->isRunning(); }
    // Copied into every new view.
    bool m_deletedCharAnimation = true;
    // Typed text replaces the text after the cursor (the Ins key).
    bool m_overwriteMode = false;

public slots:
    // A second start's hand-over, its bytes as they came: raise the window and open what it names.
    void onRecieved(const QByteArray &message);
    // The input method was switched on or off.
    void imeOpenStatusChanged();
    // Brings the window above the others without keeping it on top.
    void setWindowTop();
    void setFocusCurView();
    // line counts from 0; the current view goes to the line's start and gets the focus.
    void jumpToLine(int line);
    // The view showing the file, null when nothing was opened.
    EditView *openFile(const QString &fileName, bool forced = false);
    void reloadRequested(EditView *view, const QByteArray &codecName = QByteArray());
    void showMessage(const QString &text, int timeout = 0) override;
    void showMessageOnText(const Document *doc, const QString &text) override;
    // The message on a text goes, when it is still shown.
    void endTextMessage();
    void doOutput(const QString &text) override;
    void tabCloseRequested(int index);
    void closeAllTabs();
    void sortTabs();
    void copyTabFullPath();
    void copyTabFileName();

    // The vi key parser's signals.
    void insertText(const QString &text);
    void replaceText(const QString &text);
    void clearSelection();
    void viCmdFixed();
    void viModeChanged();
    void doExCommand(const QString &cmd);
    void doExCommand(const QString &cmd, bool bGlobal);
    void onEnterCmdLineEdit();
    void onEscCmdLineEdit();
    void onColonCmdLineEdit();
    void onUpCmdLineEdit();
    void onDownCmdLineEdit();
    void onEditedCmdLineEdit(const QString &text);
    void on_action_ExCommand_triggered();
    // The file-name popup of the command line.
    void autoCmplKeyPressed(const QString &text);
    void autoCmplBackSpace();
    void autoCmplDecided(const QString &text, bool exact);
    void autoCmplDelete(bool ctrl, bool shift);
    void autoCmplLeft(bool ctrl, bool shift);
    void autoCmplRight(bool ctrl, bool shift);
    void autoCmplZenCoding();
    void autoCmplPasted();
    void autoCmplRejected();
    void on_action_viCommand_triggered();

    void on_action_New_triggered();
    void on_action_Open_triggered();
    void on_action_Close_triggered();
    void on_action_CloseAll_triggered();
    void on_action_Save_triggered();
    void on_action_SaveAs_triggered();
    void on_action_SaveAll_triggered();
    void on_action_SaveAll_Exit_triggered();
    void on_action_Reload_triggered();
    void on_action_ReloadAuto_triggered();
    void on_action_ReloadUTF8_triggered();
    void on_action_ReloadUTF16LE_triggered();
    void on_action_ReloadUTF16BE_triggered();
    void on_action_ReloadSJIS_triggered();
    void on_action_ReloadEUC_triggered();
    void on_action_CppH_triggered();
    void on_action_exit_triggered();
    void on_action_FileSystem_triggered();
    void on_action_SplitVertical_triggered();
    void on_action_SplitHorizontal_triggered();
    void on_action_SyncVertScroll_triggered();
    void on_action_SyncHorzScroll_triggered();
    void on_action_InsRepMode_triggered();
    void on_action_BoxSelectionMode_triggered();
    void on_action_LineNumber_triggered();
    void on_action_DeletedCharAnimation_triggered();
    void on_action_PictureAtRightBottom_triggered();
    void on_action_Tab2_triggered();
    void on_action_Tab4_triggered();
    void on_action_Tab8_triggered();
    void on_action_Test_triggered();
    void on_action_MarkSetUnset_triggered();
    void on_action_AssociatedParen_triggered();
    void on_action_SelectToAssocParen_triggered();
    void on_action_ScrollCurTopOfScreen_triggered();
    void on_action_ScrollCurCenterOfScreen_triggered();
    void on_action_ScrollCurBottomOfScreen_triggered();
    void on_action_Collapse_triggered();
    void on_action_CollapseAll_triggered();
    void on_action_NextTab_triggered();
    void on_action_PrevTab_triggered();
    void on_action_FormerTab_triggered();
    // Completion and zen coding (MainWindowCompletion.cpp).
    void on_action_ZenCoding_triggered();
    void on_action_DynCompletion_triggered();
    void on_action_KeywordCompletion_triggered();
    void on_action_EditZenCoding_triggered();

    // The find box and the search commands.
    void setFindString(const QString &text);
    void onFocusInFindLineEdit();
    void onEscFindLineEdit();
    void findStringChanged(const QString &text);
    void findStringChanged(int index);
    void doFindString();
    void ignoreCaseChanged(bool on);
    void wholeWordOnlyChanged(bool on);
    void regExpChanged(bool on);
    void on_action_Search_triggered();
    void on_action_FindForward_triggered();
    void on_action_FindBackward_triggered();
    void on_action_SearchCurWord_triggered();
    void on_action_SearchCurWholeWordOnly_triggered();
    void on_action_ClearMatchedBG_triggered();
    void on_action_Replace_triggered();
    void on_action_RedoReplace_triggered();
    void on_action_IgnoreCase_triggered();
    void on_action_WholeWordOnly_triggered();
    void on_action_RegExp_triggered();
    void on_action_LoopSearch_triggered();
    void on_action_StdSearch_triggered();
    void on_action_QuickSearch_triggered();
    void on_action_ShiftAnd_triggered();
    void on_action_Tessolin_triggered();
    void on_action_BNDM_triggered();

    // The practice game and the start page.
    void on_action_Lesson1_triggered();
    void on_action_Lesson2_triggered();
    void on_action_Lesson3_triggered();
    void on_action_Lesson4_triggered();
    void on_action_GameStatistics_triggered();
    void on_action_ClearGameRecord_triggered();
    void on_action_GameRanking_triggered();
    void on_action_StartPage_triggered();
    // The game view's finish (queued), or the player declining a lesson: the game ends.
    void gameFinished(bool send, const QString &userName);
    // The start page's feedback form is sent.
    void onSendClicked();

    // Settings commands and colour themes (MainWindowSettings.cpp).
    void on_action_TypeSettings_triggered();
    void on_action_GlobalSettings_triggered();
    void aboutToShowColorTheme();
    void colorTheme();
    // Small dialogs, help pages and the menus rewritten when they open (MainWindowDialogs.cpp).
    void on_action_JumpToLine_triggered();
    void on_action_MarksList_triggered();
    void on_action_OnePointTips_triggered();
    void on_action_Diff_triggered();
    void on_action_About_triggered();
    void on_action_RegExpHelp_triggered();
    void on_action_FAQ_triggered();
    void on_action_Tutorial_triggered();
    void on_action_ShortCutKey_triggered();
    void aboutToShowShortText();
    void aboutToShowInputText();
    void showHelpActions();

    // Edit menu (MainWindowEdit.cpp)
    void on_action_Undo_triggered();
    void on_action_Redo_triggered();
    void on_action_Cut_triggered();
    void on_action_Copy_triggered();
    void on_action_Paste_triggered();
    void on_action_AppendCut_triggered();
    void on_action_AppendCopy_triggered();
    void on_action_SelectAll_triggered();
    void on_action_ShortText1_triggered();
    void on_action_ShortText2_triggered();
    void on_action_ShortText3_triggered();
    void on_action_ShortText4_triggered();
    void on_action_ShortText5_triggered();
    void on_action_ShortText6_triggered();
    void on_action_ShortText7_triggered();
    void on_action_ShortText8_triggered();
    void on_action_ShortText9_triggered();
    void on_action_ShortText0_triggered();
    void on_action_Today_triggered();
    void on_action_Today1_triggered();
    void on_action_Today2_triggered();
    void on_action_Today3_triggered();
    void on_action_Time_triggered();
    void on_action_Increment_triggered();
    void on_action_Decrement_triggered();
    void on_actionOpenPrevLine_triggered();
    void on_actionOpenNextLine_triggered();
    void on_action_DelCapWord_triggered();
    void on_action_ToggleUpperLowerCase_triggered();
    void on_action_ToggleTrueFalse_triggered();
    void on_action_InputPrevLineChar_triggered();
    void on_action_MoveLineCmntToPrev_triggered();
    void on_action_SharpIfCommentOut_triggered();
    void on_action_SharpIfElseCommentOut_triggered();
    void on_action_ReplaceToCurrentNewLine_triggered();
    void on_action_Encomment_triggered();
    void on_action_Decomment_triggered();
    void on_action_BlockComment_triggered();
    void on_action_JoinLines_triggered();
    void on_action_Renumber_triggered();
    // n from 0 to 9: the focused view's short text n.
    void insertShortText(int n);

    // Character conversions and view tools (MainWindowTools.cpp)
    void on_action_to_lt_gt_triggered();
    void on_action_lt_gt_to_triggered();
    void on_action_TabToSpace_triggered();
    void on_action_ToUpperCase_triggered();
    void on_action_ToLowerCase_triggered();
    void on_action_HiraganaToKatakana_triggered();
    void on_action_KatakanaToHiragana_triggered();
    void on_action_HanKanaToZenKana_triggered();
    void on_action_ZenKanaToHanKana_triggered();
    void on_action_HanNumberToZenNumber_triggered();
    void on_action_ZenNumberToHanNumber_triggered();
    void on_action_HanAlnumToZenAlnum_triggered();
    void on_action_ZenAlnumToHanAlnum_triggered();
    void on_action_HanCharToZenChar_triggered();
    void on_action_ZenCharToHanChar_triggered();
    void on_action_CountTokenNumber_triggered();
    void on_action_Dump_triggered();

    // Cursor moves, marks, scrolling and view switches (MainWindowNavigation.cpp)
    void on_action_NextHeadingLine_triggered();
    void on_action_PrevHeadingLine_triggered();
    void on_action_NextBlankLine_triggered();
    void on_action_PrevBlankLine_triggered();
    void on_action_TopCenterBotomOfScreen_triggered();
    void on_action_LastModifiedPos_triggered();
    void on_action_TopOfScreen_triggered();
    void on_action_MiddleOfScreen_triggered();
    void on_action_BottomOfScreen_triggered();
    void on_action_NextEditedPos_triggered();
    void on_action_PrevEditedPos_triggered();
    void on_action_NextTag_triggered();
    void on_action_PrevTag_triggered();
    void on_action_NextMark_triggered();
    void on_action_PrevMark_triggered();
    void on_action_ScrollDownPage_triggered();
    void on_action_ScrollUpPage_triggered();
    void on_action_ScrollDownHalfPage_triggered();
    void on_action_ScrollUpHalfPage_triggered();
    void on_action_ExposeBottomOfScreen_triggered();
    void on_action_ExposeTopOfScreen_triggered();
    void on_action_LineBreakWinWidth_triggered();
    void on_action_AdjustHorzScrollBar_triggered();
    void on_action_Expand_triggered();

    // Clipboard history and the replay of typed text (MainWindowClipboard.cpp)
    void clipboardDataChanged();
    void insertClipboardHistText();
    void textCopied(const QString &text);
    void textInserted(const QString &text);
    void textBackSpaced();
    void on_action_ClipboardHist_triggered();
    void on_action_RedoInsertText_triggered();

    // Recent and favourite files (MainWindowRecent.cpp)
    void openRecentFile();
    void openFavoriteFile();
    void on_actionAddThisFile_triggered();
    void on_action_RemoveFavoriteFile_triggered();

    // --- output pane, external processes, grep (MainWindowOutput.cpp, MainWindowGrep.cpp)
    // headings: the grep headings among the lines of text, and paths the bytes of their files (see
    // GrepEngine::headingsShown), which a jump from those lines opens.
    void doOutputToBar(const QString &text, const QStringList &headings = {}, const QByteArrayList &paths = {});
    // doOutput with headings, wherever the output goes.
    void doOutputWithHeadings(const QString &text, const QStringList &headings, const QByteArrayList &paths);
    void doOutputToGrepView(const QString &text, const QStringList &headings = {}, const QByteArrayList &paths = {});
    void onOutputVisibleChanged(bool visible);
    void outputViewClosed();
    void setFocusLastView();
    // Opens a file at a line counted from 1 (-1: only opens it).
    void tagJump(const QString &path, int line);
    void grepFinished(int count);
    void on_action_Output_triggered();
    void on_action_FocusOutput_triggered();
    void on_action_ExecCtagsR_triggered();
    void on_action_ExternalCommand_triggered();
    void on_action_Grep_triggered();
    void on_action_GrepCurWord_triggered();

    // --- preview, outline and tag jumps
    void onTimer();
    // The refresh timer runs while a dock may have something to catch up with; at rest it sleeps.
    bool isRefreshTimerActive() const { return m_timer.isActive(); }
    void updateHTMLView(EditView *view);
    void updateHTMLView();
    void updateOutline();
    void copyHTML();
    // Opens the file and goes to the address of a ctags line.
    void tagsJump(const QString &name, const QString &file, const QString &address);
    void on_action_HTMLPreview_triggered();
    void on_action_Outline_triggered();
    void on_action_TagJump_triggered();
    void on_action_JumpToDefinition_triggered();
    void on_action_ReturnFromTagsJump_triggered();
    void on_action_CopyImplementationText_triggered();

public:
    // Looks the name up in the tags file found from directory upwards: one entry is jumped to, several are
    // listed in the output.
    void tagJumpCommand(const QString &name, const QString &directory) override;

private slots:
    void tabCurrentChanged(int index);
    void modifiedChanged();
    // The document took another path or name: its tab, and the title and status bar when it is current, show it.
    void documentRenamed(const Document *doc);
    void onCursorPosChanged(int line, int column);
    void onBomChanged(bool on);
    void onCharEncodingChanged(int index);
    void onNewLineCodeChanged(int code);
    void onTypeChanged(int index);
    void fileLoading(int percent);
    void showTabMenu(const QPoint &pos);
    void aboutToShowDocMenu();
    void aboutToShowTabWidth();
    void splitterMoved();
    void onBoxSelectionModeChanged(bool on);
    void fileSystemViewDoubleClicked(const QModelIndex &index);
    void htmlViewTypeChanged(int index);
    void outlineFileterChanged(const QString &text);
    void clearOutlineFilter();
    void tabPressedAtOutline();
    void onOutlineParsed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The command line's keys while its file-name popup is shown.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupTabWidget();
    void loadTypeIcons();
    void setupDocks();
    void setupOutputDock();
    void setupGrep();
    void stopGrep();
    void onToolOutput(const QString &text, bool first);
    void onToolFinished(bool ok);
    void setupStatusBar();
    void readSettings();
    void writeSettings();
    // geometry, tool bars and docks, view switches and the per-file memory (MainWindowSettings.cpp)
    void readWindowSettings();
    void writeWindowSettings();
    void fillFileListMenu(const QString &key, const QList<QAction *> &actions);
    // The remembered marks of path into the view's document, and its line too when restoreLine is set.
    void restoreRemembered(EditView *view, const QString &path, bool restoreLine);
    // Selects the type in the status-bar box, adding a type of the user's type map that the box lacks.
    void showTypeInBox(const QString &typeName);
    void applyArgs(const QStringList &items);
    // The items of one or more hand-overs; dropped: hand-overs that came while too many waited. done is called
    // once they are all opened.
    void applyHandOver(const QStringList &items, int dropped, const std::function<void()> &done);
    // Opens the items of a command line or hand-over as a batch (OpenBatch): the pages it makes become current
    // only at its end, the recent-file list is written once at its end, and steps' own steps run around them.
    void openItems(const QStringList &items, OpenBatch::Steps steps);
    // Puts path at the head of the recent-file list, or, while a batch opens files, keeps it for the batch's end.
    void addRecentFile(const QString &path);
    // Writes the recent files a batch kept, and fills the menu.
    void addBatchRecentFiles();
    // The page of the first tab whose view (viewAt) shows the file path (exact comparison), from the documents by
    // their paths; null when none.
    QWidget *pageOfFile(const QString &path) const;
    // The tab page that shows a view of doc; null when none does.
    QWidget *pageOf(const Document *doc) const;
    // The pane of a tab's page that viewAt gives: the page itself when it is no splitter.
    QWidget *paneOf(QWidget *page) const;
    // Tells that a file named by these bytes cannot be opened: they are no UTF-8 text, hold a NUL, or are longer
    // than the system takes.
    void refuseUnopenable(const QByteArray &path);
    // The window title, actions and status bar from the current tab's view.
    void showCurrentTab();
    // The pane whose cursor the status bar shows: the current tab's pane that has the window's focus, which a
    // dialog over the window leaves where it was; else the current view.
    QWidget *statusView() const;
    // The status bar shows the place of w (a view's cursor, nothing for a page without one) from now on.
    void showPlaceOf(QWidget *w);
    // Connects what follows the current view: the status bar, the outline and the preview.
    void setupFollowing();
    // Another tab, or the focus in another pane: the status bar and the docks follow at once.
    void followCurrentView();
    // The docks follow the current view: a page without text empties the outline at once; for a text the
    // refresh wakes, and its next tick fills what another view or name left behind.
    void docksFollowCurrentView();
    // The current view took a new name or type: the outline's heading shows it at once.
    void docksFollowName();
    // Whether the outline's heading or its syntax are another view's, or an older name's.
    bool outlineHeadingDiffers(const EditView *view) const;
    // Whether the preview shows the view's text (of any pane of its document), maybe at an older count.
    bool previewShowsTextOf(const EditView *view) const;
    // Puts a view into a new splitter page with the given tab text and makes it current unless told not to.
    int addPage(EditView *view, const QString &text, const QString &toolTip, bool makeCurrent = true);
    // Removes the tab and deletes its page with every pane; documents go with their last view.
    void deletePage(int index);
    // Saves the view's document, under path when one is given (the document takes it only once written there).
    bool saveView(EditView *view, const QString &path = QString());
    // Tells of what interrupted saves of the file at path left (copies of its old content, new contents that
    // never took its name), also when the file does not exist, and opens, deletes or keeps them as the user says.
    // The answer, 0 when there was nothing to tell; opened, when given, gets the view of the last copy opened.
    // names: the folders' names a batch read once for all its files.
    int tellOfSaveBackups(const QString &path, EditView **opened = nullptr, LeftoverNames *names = nullptr);
    // A view found its file changed on disk as it got the keyboard: reloads it, asking first when it was edited;
    // or found it gone: says so, once, and keeps the text as a changed one, so that closing asks and Save writes it.
    void reloadChangedFile(EditView *view);
    void tellFileGone(EditView *view);
    void jumpToLine(EditView *view, int line);
    void refuseGameSave();
    void setTabWidth(int width);
    // The focused editor view, null when the keys go elsewhere (find box, panes, docks).
    EditView *focusedEditView() const;
    bool hasTriggeredSlot(const QString &actionName) const;
    QAction *action(const char *name) const;
    void setupFindBox();
    void readSearchSettings();
    void writeSearchSettings();
    void setSearchFlag(int flag, const char *actionName, bool on);
    void searchCurWord(bool wholeWordOnly);
    // F3 and Shift+F3 with the find box's text.
    void repeatFind(bool forward);
    void onIncrementalSearchFinished(bool found, const QString &message);
    // Takes the find box's message off the status bar, unless something else has replaced it since.
    void clearFindBoxMessage();
    void postGameResult(const QString &userName, int lesson, int duration);
    // Closes the game view's tab and forgets the game.
    void endGame(EditView *view);
    // The game view in the tab, whichever of its panes has the focus; null when the tab holds none.
    EditView *gameViewAt(int index) const;
    bool holdsGameView(int index) const { return gameViewAt(index) != nullptr; }
    void closeStartPage(int index);

    void setupDialogMenus();
    void jumpToMark(EditView *view, int pos);
    void openHelpPage(const QString &path);

    void connectViEngine();
    void setInputMethodOpen(bool open);
    void closeCmdLineEdit();
    void closeFileNamePopup();
    // Up (towards older entries) or Down on the command line: the ex history or the find box's strings.
    void walkCmdLineHistory(bool up);
    // Ex (MainWindowEx.cpp).
    void setupExCommand();
    void readExSettings();
    void writeExSettings();
    void exGlobal(EditView *view, const QString &arg, bool invert);
    void exPrint(EditView *view, bool withPath, bool bGlobal);
    // The tab that holds the view (the current tab without a view).
    int tabIndexOf(EditView *view) const;
    // Closes the tab that holds the view (the current tab without a view).
    void closeTabOf(EditView *view);
    // The view that :w, :wq, :q and :e! work on: the target view, during a test run the current tab's view.
    EditView *exFileView(EditView *target) const;
    // During a test run, closing the tab (or the window, -1) that holds the Test view is refused and recorded as a
    // failed line of the script; true then.
    bool failClosingTestView(int tabIndex, const QString &cmd);
    // A command that must not run now (inside :g or a test script) is reported; true when it is refused.
    bool refuseExCommand(const QString &name, bool inGlobal, bool inTest);
    // An ex line ends visual mode as vi has it: back in vi command mode, nothing of the view stays selected for the
    // next x or dd.
    void endVisualAfterExLine(EditView *view);

    // A dock of the right area holding a box; the box's layout.
    QVBoxLayout *addDockBox(QDockWidget *&dock, const QString &title, const QString &objectName);
    // On screen: neither hidden nor lying behind another dock's tab, which keeps it "visible" off the window.
    static bool isDockShown(const QDockWidget *dock);
    void setupHtmlDock();
    void setupOutlineDock();
    // Rebuilds the outline tree; without mayParse only from items at hand.
    void refreshOutline(bool mayParse);

    QSettings *m_store = nullptr;
    // Made first and connected before anything else, so that every view finds it.
    ViEngine *m_viEngine = nullptr;
    std::unique_ptr<InputMethodControl> m_inputMethod;
    CommandLine *m_cmdLineEdit = nullptr;
    QString m_cmdLinePrefix;
    QStringList m_exCmdHist;
    int m_exHistIndex = 0;
    int m_findHistIndex = -1;
    int m_cmplStart = 0;
    QPointer<AutoCompletionDlg> m_fileNamePopup;
    bool m_popupJustClosed = false;
    // The running test script; its view takes the vi and ex commands meanwhile.
    ViTestRunner *m_viTestRunner = nullptr;
    // The lowest line an edit touched while :g runs its command on one line.
    int m_globalEditLine = 0;
    std::unique_ptr<TypeSettingsManager> m_typeSettingsManager;
    std::unique_ptr<GlobalSettings> m_globalSettings;
    std::unique_ptr<TextSearch> m_textSearch;
    std::unique_ptr<TextSearch> m_curWordSearch;
    MainWindowForm m_form;
    TabWidget *m_tabWidget = nullptr;
    QNetworkAccessManager *m_networkManager = nullptr;

    int m_curTabIndex = -1;
    bool m_sortingTabs = false;
    // The view whose place the status bar shows; other views' reports are not shown.
    QPointer<QWidget> m_placeView;
    // The status message on a text (showMessageOnText), the document whose text it is, and the receiver of the
    // watch on that text (a member: it goes before the others, and the watch with it).
    QString m_textMessage;
    QPointer<const Document> m_textMessageDoc;
    QObject m_textMessageWatch;
    int m_formerTabIndex = -1;
    int m_newDocCount = 0;
    QByteArray m_data;
    QByteArray m_data2;
    QPixmap m_cornerPicture1;
    QPixmap m_cornerPicture2;
    QHash<QString, QIcon> m_typeIcons;
    QPointer<EditView> m_testView;
    HandOverQueue *m_handOvers = nullptr;
    QPointer<OpenBatch> m_openBatch;
    // Inside a slice of the batch: openFile leaves the current tab, the focus and the recent-file list alone.
    bool m_openingBatch = false;
    // The recent files to add at the batch's end, newest first: as many as the list keeps, however many it opens.
    QStringList m_batchRecentFiles;
    // The view of the last file the batch named, made current at its end, and the index its tab was given.
    QPointer<EditView> m_batchLastView;
    int m_batchLastIndex = -1;
    // The names of the batch's folders that look like what saves leave, read once for all its files.
    std::shared_ptr<LeftoverNames> m_batchLeftovers;
    // The text units loaded into documents so far: what a batch's slice measures its work by, besides the walks.
    qint64 m_loadedUnits = 0;
    // The documents by their paths: no walk over every tab for every file opened.
    DocumentIndex *m_documents = new DocumentIndex(this);
    // A view whose changed file waits for its tab to be painted before it is asked about.
    QPointer<EditView> m_reloadWaiting;
    // The reload of a changed file is being asked about: the focus changes of the box ask nothing more.
    bool m_reloadAsking = false;

    QDockWidget *m_fileSystemDock = nullptr;
    QTreeView *m_fileSystemView = nullptr;
    QFileSystemModel *m_fileSystemModel = nullptr;

    QLabel *m_charCodeLabel = nullptr;
    QLabel *m_curPosLabel = nullptr;
    QCheckBox *m_bomCheckBox = nullptr;
    QComboBox *m_codecCombo = nullptr;
    QComboBox *m_newLineCodeCombo = nullptr;
    QComboBox *m_typeCombo = nullptr;
    QLabel *m_modeLabel = nullptr;

    QDockWidget *m_outputDock = nullptr;
    OutputView *m_outputView = nullptr;
    QPointer<EditView> m_outputEditView;
    // The view that was current when the "Output" view was made.
    QPointer<EditView> m_lastView;
    // What the "Output" view keeps of its output.
    OutputTail m_outputViewTail;
    ToolProcess *m_toolProcess = nullptr;
    // The folder a running ctags writes its tags file in; empty when no ctags runs.
    QString m_ctagsTop;
    QThread *m_grepThread = nullptr;
    QPointer<GrepEngine> m_grepEngine;
    QPointer<EditView> m_grepTabView;
    // The running grep writes to a grep tab (m_grepTabView, null once the tab is closed).
    bool m_grepToTab = false;
    int m_grepCount = 0;
    QStringList m_grepDirHist;

    // Clipboard history and the run of typed text (MainWindowClipboard.cpp).
    void setupClipboardHistory();
    QStringList m_clipboardHistory;
    qsizetype m_clipboardHistoryUnits = 0;
    QList<QAction *> m_clipboardHistActions;
    QToolButton *m_pasteButton = nullptr;
    QString m_insertedText;
    QPointer<EditView> m_insertedView;
    int m_insertedEnd = -1;
    bool m_replayingInsertedText = false;

    QComboBox *m_findCombo = nullptr;
    FindLineEdit *m_findLineEdit = nullptr;
    QString m_findString;
    // Set while the find box is refilled or searched from, so that its text changes start no search.
    bool m_findGuard = false;
    // An incremental search ran since the find box got the focus.
    bool m_typedSearch = false;
    // What the find box's last search put on the status bar; it describes that text only.
    QString m_findBoxMessage;
    // The view and its cursor position when the find box got the focus, for Esc.
    QPointer<EditView> m_findView;
    int m_findViewPos = 0;
    QPointer<EditView> m_lastWorkedView;
    int m_searchAlgorithm = 3;
    IncrementalSearch *m_incrementalSearch = nullptr;

    GameMgr *m_gameMgr = nullptr;
    std::function<qint64()> m_gameClock;
    std::function<int(GameFinishedDlg &)> m_gameFinishRunner;
    QPointer<TLNStartPage> m_startPage;

    // The one modeless window; made when first shown.
    std::unique_ptr<TipsDlg> m_tipsDlg;
    QList<QAction *> m_colorThemeActions;
    FileMemory m_fileMemory;
    QList<QAction *> m_recentFileActions;
    QList<QAction *> m_favoriteFileActions;

    // Preview and outline, refreshed by the one-second timer.
    QTimer m_timer;
    // While the timer sleeps: an edit of the text it last found current wakes it. The receiver of these and of
    // the connections that follow the current view (tabs, focus).
    QObject m_refreshWake;
    QPointer<Buffer> m_refreshWatched;
    void wakeRefresh();
    QDockWidget *m_htmlDock = nullptr;
    HTMLView *m_htmlView = nullptr;
    QComboBox *m_htmlViewTypeCombo = nullptr;
    qint64 m_htmlCostNs = 0;
    QDockWidget *m_outlineDock = nullptr;
    QLineEdit *m_outlineFilter = nullptr;
    OutlineBar *m_outlineBar = nullptr;
    OutlineSource *m_outlineSource = nullptr;
    // Tag jumps come back to these places, latest last; line -1 for an untitled view.
    std::vector<QString> m_tagJumpPaths;
    std::vector<int> m_tagJumpLines;
};
