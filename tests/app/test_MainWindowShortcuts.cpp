/*
 * Checks the window's keyboard shortcuts against a table kept in this file, separate from the
 * program's menu table. normalKeys gives each action's key outside vi command mode, and viChanges
 * clears three of those keys and gives them to three scroll actions in command mode. expectedSet
 * builds a name-to-key map for either set, and differences compares every QAction in the window
 * against that map. Because of this, an action missing from the table must have no key at all. The
 * tests check the table itself, the set at start, the swap as the vi engine changes mode, the vi
 * set at start when the stored vi flag is on, and that the menu commands are enabled.
 */
#include "AppTestUtil.h"

#include <QAction>
#include <QtTest>

#include "GlobalSettings.h"
#include "MenuTable.h"
#include "ViEngine.h"

using AppTest::Fixture;

namespace {
// A row pairs an action's object name with its key in portable text. A null key means the action
// has no shortcut.
struct KeyRow
{
    const char *action;
    const char *key;
};

// Every key of the window outside vi command mode, written out apart from the menu table.
const KeyRow normalKeys[] = {
        {"action_New", "Ctrl+N"},
        {"action_Open", "Ctrl+O"},
        {"action_Close", "Ctrl+W"},
        {"action_Save", "Ctrl+S"},
        {"action_SaveAs", "Ctrl+Shift+S"},
        {"action_SaveAll", "Ctrl+Shift+W"},
        {"action_CppH", "Ctrl+\\"},
        {"action_exit", "Alt+F4"},
        {"action_Undo", "Ctrl+Z"},
        {"action_Redo", "Ctrl+R"},
        {"action_Cut", "Ctrl+X"},
        {"action_Copy", "Ctrl+C"},
        {"action_Paste", "Ctrl+V"},
        {"action_ClipboardHist", "Alt+H"},
        {"action_BoxSelectionMode", "F5"},
        {"action_SelectAll", "Ctrl+A"},
        {"action_InsRepMode", "Ins"},
        {"action_ZenCoding", "Ctrl+,"},
        {"action_DynCompletion", "Ctrl+L"},
        {"action_KeywordCompletion", "Ctrl+;"},
        {"action_JoinLines", "Ctrl+K, Ctrl+J"},
        {"action_CopyImplementationText", "Ctrl+K, Ctrl+I"},
        {"action_AppendCut", "Ctrl+Shift+X"},
        {"action_AppendCopy", "Ctrl+Shift+C"},
        {"action_ShortText1", "Alt+1"},
        {"action_ShortText2", "Alt+2"},
        {"action_ShortText3", "Alt+3"},
        {"action_ShortText4", "Alt+4"},
        {"action_ShortText5", "Alt+5"},
        {"action_ShortText6", "Alt+6"},
        {"action_ShortText7", "Alt+7"},
        {"action_ShortText8", "Alt+8"},
        {"action_ShortText9", "Alt+9"},
        {"action_ShortText0", "Alt+0"},
        {"action_Increment", "Ctrl+I"},
        {"action_Decrement", "Ctrl+D"},
        {"actionOpenPrevLine", "Shift+Return"},
        {"actionOpenNextLine", "Ctrl+Return"},
        {"action_RedoInsertText", "Ctrl+."},
        {"action_DelCapWord", "Ctrl+Shift+Del"},
        {"action_ToggleUpperLowerCase", "Ctrl+K, Ctrl+^"},
        {"action_ToggleTrueFalse", "Ctrl+K, Ctrl+1"},
        {"action_InputPrevLineChar", "Ctrl+E"},
        {"action_MoveLineCmntToPrev", "Ctrl+K, Ctrl+P"},
        {"action_SharpIfCommentOut", "Ctrl+K, Ctrl+3"},
        {"action_SharpIfElseCommentOut", "Ctrl+K, Ctrl+4"},
        {"action_Encomment", "Ctrl+K, Ctrl+C"},
        {"action_Decomment", "Ctrl+K, Ctrl+U"},
        {"action_BlockComment", "Ctrl+-"},
        {"action_Search", "Ctrl+F"},
        {"action_SearchCurWord", "Ctrl+F3"},
        {"action_SearchCurWholeWordOnly", "Ctrl+Alt+F3"},
        {"action_FindForward", "F3"},
        {"action_FindBackward", "Shift+F3"},
        {"action_ClearMatchedBG", "Alt+F3"},
        {"action_Replace", "F4"},
        {"action_RedoReplace", "Ctrl+F4"},
        {"action_Grep", "Shift+F4"},
        {"action_GrepCurWord", "Ctrl+Shift+F4"},
        {"action_JumpToLine", "Ctrl+G"},
        {"action_AssociatedParen", "Ctrl+]"},
        {"action_SelectToAssocParen", "Ctrl+Shift+]"},
        {"action_TagJump", "F9"},
        {"action_JumpToDefinition", "Alt+]"},
        {"action_ReturnFromTagsJump", "Alt+["},
        {"action_NextHeadingLine", "Ctrl+PgDown"},
        {"action_PrevHeadingLine", "Ctrl+PgUp"},
        {"action_NextBlankLine", "Alt+PgDown"},
        {"action_PrevBlankLine", "Alt+PgUp"},
        {"action_TopCenterBotomOfScreen", "Alt+Shift+Home"},
        {"action_LastModifiedPos", "Alt+End"},
        {"action_TopOfScreen", "Ctrl+K, Ctrl+H"},
        {"action_MiddleOfScreen", "Ctrl+K, Ctrl+M"},
        {"action_BottomOfScreen", "Ctrl+K, Ctrl+L"},
        {"action_NextEditedPos", "Alt+Right"},
        {"action_PrevEditedPos", "Alt+Left"},
        {"action_NextTag", "Ctrl+Alt+Right"},
        {"action_PrevTag", "Ctrl+Alt+Left"},
        {"action_MarkSetUnset", "Ctrl+K, Ctrl+K"},
        {"action_NextMark", "F2"},
        {"action_PrevMark", "Shift+F2"},
        {"action_FocusOutput", "Shift+Esc"},
        {"action_ScrollUpPage", "Ctrl+B"},
        {"action_ScrollUpHalfPage", "Ctrl+U"},
        {"action_ExposeTopOfScreen", "Ctrl+Y"},
        {"action_ScrollCurTopOfScreen", "Ctrl+K, Ctrl+Return"},
        {"action_ScrollCurCenterOfScreen", "Ctrl+K, Ctrl+."},
        {"action_ScrollCurBottomOfScreen", "Ctrl+K, Ctrl+-"},
        {"action_Collapse", "Ctrl+K, Ctrl+S"},
        {"action_CollapseAll", "Ctrl+K, Ctrl+A"},
        {"action_Expand", "Ctrl+K, Ctrl+E"},
        {"action_Outline", "Ctrl+K, Ctrl+O"},
        {"action_NextTab", "Ctrl+Tab"},
        {"action_PrevTab", "Ctrl+Shift+Tab"},
        {"action_FormerTab", "Ctrl+^"},
        {"action_TypeSettings", "F8"},
        {"action_GlobalSettings", "Alt+F8"},
        {"action_ExternalCommand", "Ctrl+F5"},
        {"action_ExCommand", "Ctrl+:"},
};

// In vi command mode three keys scroll as in vi; their owners outside it have no key then.
const KeyRow viChanges[] = {
    {"action_Search", nullptr},           {"action_ScrollDownPage", "Ctrl+F"},
    {"action_Decrement", nullptr},        {"action_ScrollDownHalfPage", "Ctrl+D"},
    {"action_InputPrevLineChar", nullptr}, {"action_ExposeBottomOfScreen", "Ctrl+E"},
};

// PortableText parses names such as "Ctrl+K, Ctrl+J" the same way on every platform. A null text
// gives an empty sequence.
QKeySequence key(const char *text)
{
    return text ? QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText) : QKeySequence();
}

// Action name -> key of one set.
QHash<QString, QKeySequence> expectedSet(bool vi)
{
    // A later insert replaces an earlier one, so the vi rows override normal ones. For example,
    // action_Search loses Ctrl+F and action_ScrollDownPage gets it.
    QHash<QString, QKeySequence> set;
    for (const KeyRow &row : normalKeys)
        set.insert(QString::fromLatin1(row.action), key(row.key));
    if (vi) {
        for (const KeyRow &row : viChanges)
            set.insert(QString::fromLatin1(row.action), key(row.key));
    }
    return set;
}

// The keys of every named action against the set; a difference is returned as text.
QString differences(const MainWindow &w, bool vi)
{
    const QHash<QString, QKeySequence> set = expectedSet(vi);
    QStringList diff;
    for (QAction *a : w.findChildren<QAction *>()) {
        // value() gives an empty sequence for names not in the set. Any action outside the table
        // is therefore expected to have no shortcut.
        const QKeySequence want = set.value(a->objectName());
        if (a->shortcut() != want)
            diff << a->objectName() + QStringLiteral(" has ") + a->shortcut().toString() + QStringLiteral(", not ")
                        + want.toString();
    }
    // Empty text means every action matched, which is what the tests compare against.
    return diff.join(QStringLiteral("; "));
}
} // namespace

// The two key sets of the window and their swap with the vi mode; every command of the menus reaches a slot.
class TestMainWindowShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void tableHasEveryKeyOnce();
    void formStartsWithTheNormalSet();
    void modeChangesSwapTheSets();
    void viSetAtStartWhenViIsOn();
    void everyActionIsEnabled();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowShortcuts::tableHasEveryKeyOnce()
{
    // Each name may appear once, and every normal row must carry a key.
    QSet<QString> names;
    for (const KeyRow &row : normalKeys) {
        QVERIFY2(!names.contains(QString::fromLatin1(row.action)), row.action);
        names.insert(QString::fromLatin1(row.action));
        QVERIFY2(!key(row.key).isEmpty(), row.key);
    }
    // The names are counted after the duplicate check, so this equals the number of rows in
    // normalKeys.
    QCOMPARE(names.size(), 99);
    // The two-key sequences all start with Ctrl+K.
    int chords = 0;
    for (const KeyRow &row : normalKeys) {
        const QKeySequence seq = key(row.key);
        // count() is the number of key presses in the sequence, so 2 marks a two-press chord.
        if (seq.count() == 2) {
            ++chords;
            // Only the first press is checked. The second press varies from row to row.
            QCOMPARE(seq[0], QKeyCombination(Qt::ControlModifier, Qt::Key_K));
        }
    }
    QCOMPARE(chords, 20);
}

void TestMainWindowShortcuts::formStartsWithTheNormalSet()
{
    Fixture f;
    MainWindow &w = f.make();
    // The window must match the normal set, with no key given to two actions.
    QCOMPARE(differences(w, false), QString());
    QCOMPARE(AppTest::findShortcutClash(w.findChildren<QAction *>()), QString());
}

// 0 -> 2 -> 3 -> 0 -> 2 -> 1: command mode has the vi set, insert and replace mode the normal one, and the command
// line keeps what was there. No key ever has two owners.
void TestMainWindowShortcuts::modeChangesSwapTheSets()
{
    Fixture f;
    MainWindow &w = f.make();
    ViEngine *vi = w.viEngine();
    // Each step gives a mode and whether the vi set is expected in it.
    const struct Step
    {
        int mode;
        bool viSet;
    } steps[] = {
        {ViEngine::Command, true}, {ViEngine::CommandLine, true}, {ViEngine::Insert, false},
        {ViEngine::Command, true}, {ViEngine::Replace, false},    {ViEngine::Command, true},
        {ViEngine::CommandLine, true}, {ViEngine::Command, true}, {ViEngine::Insert, false},
    };
    for (const Step &step : steps) {
        // setMode takes the mode as uint8_t.
        vi->setMode(uint8_t(step.mode));
        // The window reports the mode the engine was just given.
        QCOMPARE(w.viMode(), step.mode);
        QCOMPARE(differences(w, step.viSet), QString());
        QCOMPARE(AppTest::findShortcutClash(w.findChildren<QAction *>()), QString());
    }
}

void TestMainWindowShortcuts::viSetAtStartWhenViIsOn()
{
    Fixture f;
    {
        // The scope destroys the writer before the window is made, so the flag is already in the
        // store when the window reads it.
        GlobalSettings stored(&f.store());
        stored.setFlag(GlobalSettings::Flag::viCommand, true);
        stored.write();
    }
    MainWindow &w = f.make();
    // With the stored flag on, the window starts in command mode and therefore with the vi set.
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    QCOMPARE(differences(w, true), QString());
    QCOMPARE(AppTest::findShortcutClash(w.findChildren<QAction *>()), QString());
}

// With an editor view current, no command of the menus waits for code, apart from those whose code is still
// being written elsewhere (each leaves this list when its slot comes) and the Documents menu's placeholder, which
// is replaced before the menu is ever seen.
void TestMainWindowShortcuts::everyActionIsEnabled()
{
    // These names are skipped, along with the placeholder named below.
    static const QSet<QString> stillToCome = {
        // help pages live on the maker's server, which is unset (offline) by default
        "action_RegExpHelp", "action_ShortCutKey", "action_Tutorial", "action_FAQ",
    };
    Fixture f;
    MainWindow &w = f.make();
    QStringList missing;
    for (const MenuTable::Item &item : MenuTable::items()) {
        // Only Action items are checked; other kinds in the menu table are skipped.
        if (item.kind != MenuTable::Action)
            continue;
        const QString name = QString::fromLatin1(item.name);
        if (name == QLatin1String("actionDummy") || stillToCome.contains(name))
            continue;
        // Disabled actions are collected rather than failing on the first one, so a single failure
        // names them all.
        if (!w.form().action(name)->isEnabled())
            missing << name;
    }
    // The joined names become the failure text, and an empty string passes.
    QCOMPARE(missing.join(QLatin1Char(' ')), QString());
}

QTEST_MAIN(TestMainWindowShortcuts)
#include "test_MainWindowShortcuts.moc"
