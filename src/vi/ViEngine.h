#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

// Key, replay and recording traces of vi ("tln.vi").
Q_DECLARE_LOGGING_CATEGORY(lcVi)

// One vi register: the text and whether it is whole lines (put as lines).
struct ViRegister
{
    bool linewise = false;
    QString text;
};

// The line range of an ex command, lines counted from 1.
struct ExRange
{
    int first = 0;
    int second = 0;
    int count = 0; // number of addresses given
    int current = 0;
    int last = 0; // lines of the document
    int dest = 0;
    // The cursor's line, from which pattern addresses search: ',' moves `current`, not this. 0: `current`.
    int cursor = 0;
};

// The command ids the parser reports through cmdFixed(). 59 and 76 are run by the main window, every other one
// by the view's executor.
namespace ViCmd {
enum : int {
    None = 0,
    OpenNextLine = 4,
    OpenPrevLine = 5,
    Left = 6,
    Right = 7,
    Up = 8,
    Down = 9,
    SubWord = 10,
    WordForward = 11,
    WordBackward = 12,
    WordEnd = 13,
    WORDForward = 14,
    WORDBackward = 15,
    WORDEnd = 16,
    LineStart = 17,
    Column = 18,
    FirstNonBlank = 19,
    LineEnd = 20,
    Append = 21,
    NextLine = 22,
    PrevLine = 23,
    ScreenTop = 24,
    ScreenMiddle = 25,
    ScreenBottom = 26,
    MatchingPair = 27,
    PrevParagraph = 28,
    NextParagraph = 29,
    PrevSection = 30,
    NextSection = 31,
    DocumentStart = 32,
    DocumentEnd = 33,
    GotoLine = 34,
    SearchText = 35,
    SearchCurWord = 36,
    SearchNext = 37,
    SearchPrev = 38,
    FindCharForward = 39,
    FindCharBackward = 40,
    TillCharForward = 41,
    TillCharBackward = 42,
    ScrollTop = 43,
    ScrollCenter = 44,
    ScrollBottom = 45,
    Visual = 46,
    VisualLine = 47,
    InnerObject = 48,
    OuterObject = 49,
    Delete = 50,
    DeleteBefore = 51,
    DeleteToLineEnd = 52,
    DeleteLines = 53,
    ReplaceChar = 54,
    Yank = 55,
    YankLines = 56,
    PutBefore = 57,
    PutAfter = 58,
    ReplayRegister = 59,
    Unindent = 60,
    Indent = 61,
    IndentSelection = 62,
    JoinLines = 63,
    ToggleCase = 64,
    ToggleTrueFalse = 65,
    Increment = 66,
    Decrement = 67,
    Undo = 68,
    Redo = 69,
    OpenUndoBlock = 70,
    CloseUndoBlock = 71,
    CloseAllUndoBlock = 72,
    SetMark = 73,
    GotoMark = 74,
    GotoMarkLine = 75,
    SaveAllAndClose = 76,
    ExDelete = 77,
    ExMove = 78,
    ExCopy = 79,
    ExUnindent = 80,
    ExIndent = 81,
};
}

// The vi key parser. It turns typed keys into modes, counts, operators and registers and reports what to do by
// signals; it knows nothing of the text. Whoever connects to it carries out the commands: cmdFixed() asks for the
// command m_cmd with m_count, m_opCount and m_operator as they stand at that moment.
class ViEngine : public QObject
{
    Q_OBJECT

public:
    enum Mode : uint8_t { Insert = 0, Replace = 1, Command = 2, CommandLine = 3 };
    // m_prevMode when no previous mode is remembered.
    static constexpr uint8_t NoMode = 0xff;
    static constexpr ushort Esc = 27;
    // Counts stop growing here instead of overflowing.
    static constexpr int MaxCount = 0x7fffffff;
    // Units of text that a count may multiply into one piece (repeated insertions, puts, r).
    static constexpr int MaxBuiltText = 1 << 26;
    // Register replays nested deeper than this stop.
    static constexpr int MaxReplayDepth = 100;

    explicit ViEngine(QObject *parent = nullptr);

    void processKeys(const QString &keys, bool hasSelection);
    void processKey(ushort key, bool hasSelection);
    void setMode(uint8_t mode);
    void restoreMode();
    void setPrevMode(uint8_t mode) { m_prevMode = mode; }
    void insertModeOnImeOpen();
    void resetCommand(bool clearCount);
    void fixCommand();
    void runTextCommand(const QString &text, bool forward);
    void openUndoBlockCmd();

    ViRegister &currentRegister();
    const ViRegister &currentRegister() const;
    void setRegister(const QString &text, bool linewise);
    QString getRegister(bool &linewise) const;
    // The register of a name ('0'-'9', 'a'-'z'; anything else the unnamed one), for readers outside a command.
    const ViRegister &registerNamed(char16_t name) const;

    void backSpaceInsertedText();
    void chopInsertedText(const QString &s);
    void appendInsertedText(const QString &s);
    void setSearchOrigin(QObject *view, int pos);
    QString insertedText() const { return m_insertedText; }

    // Command 59: the selected register's text runs as typed keys. False when this replay was stopped because
    // replays nested too deeply (a register that replays itself); only the outermost replay reports it.
    bool replayRegister();
    // The executor reports that the motion of a pending operator failed, or selected nothing for d or y; the
    // operator is then dropped: no change, no register write, no insert mode.
    void setMotionFailed() { m_motionFailed = true; }

    // (count or 1) x operator count, saturated.
    int repeatCount() const;
    // Whether n copies of a piece of `units` units stay within MaxBuiltText (one copy is never built: it fits).
    static bool fitsBuiltText(qint64 units, int n);
    // text repeated n times; empty when the copies would pass MaxBuiltText (check fitsBuiltText first).
    static QString repeated(const QString &text, int n);
    static int saturatedProduct(int a, int b);
    // The status message of a count refused because of what it would build.
    static QString countTooLargeText();

    // Read directly by the executor, the main window and the view.
    bool m_modeChanging = false;
    uint8_t m_mode = Insert;
    uint8_t m_prevMode = NoMode;
    uint8_t m_visualMode = 0;
    char16_t m_operator = 0;
    char16_t m_prefix = 0;
    char16_t m_findChar = 0;
    char16_t m_textObjectChar = 0;
    int m_lastFindCmd = 0;
    int m_cmd = 0;
    int m_count = 0;
    int m_opCount = 1;
    int m_redoCount = 0;
    QString m_cmdKeys;
    char16_t m_cmdLineChar = 0;
    bool m_isMotion = false;
    bool m_isChange = false;
    bool m_toInsert = false;
    bool m_recording = false;
    bool m_redoing = false;
    bool m_exPathPrinted = false;
    bool m_undoBlockOpened = false;
    bool m_inGlobalCmd = false;
    QString m_lastChange;
    QString m_lastSubst;
    QString m_insertedText;
    char m_regName = 0;
    ViRegister m_unnamedReg;
    ViRegister m_regs[36];
    int m_searchOriginPos = 0;
    // Views are held weakly: a view closed meanwhile reads as none.
    QPointer<QObject> m_searchOriginView;
    QPointer<QObject> m_exView;
    QString m_searchText;
    bool m_searchForward = true;
    ExRange m_exRange;

Q_SIGNALS:
    void modeChanged();
    void insertText(const QString &text);
    void replaceText(const QString &text);
    void clearSelection();
    void cmdFixed();
    void doExCommand(const QString &line);
    // A command that starts insert or replace mode is about to act: a visual selection ends first, so that the
    // typed text goes in at the place the command names and replaces nothing.
    void visualEnds();
    // A count would build more than MaxBuiltText units; the command was refused before building anything.
    void countTooLarge();

private:
    void parseCommandKey(ushort key, bool hasSelection);
    void parsePrefixed(ushort key, bool hasSelection);
    void parseKey(ushort key, bool hasSelection);
    void leaveInsertMode();
    void repeatLastChange();
    void operatorStep();
    void changeLines(); // cc and S
    void emitCmd(int cmd);
    void closeEngineUndoBlock();
    void searchFromKeys(const QString &pattern);

    bool m_motionFailed = false;
    // replaceText() of a typed key is being emitted: the key is recorded already.
    bool m_replacingKey = false;
    int m_replayDepth = 0;
    bool m_replayAborted = false;
};
