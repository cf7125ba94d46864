/*
 * Turns keys into vi commands and announces them through signals. processKeys passes plain text
 * straight through in insert mode, and hands a command line found mid-string to search or ex.
 * Every other key goes to parseCommandKey, which gathers the count, a prefix and the key string in
 * m_cmdKeys; parseKey or parsePrefixed then picks a ViCmd. fixCommand sets m_cmd and emits
 * cmdFixed, follows a motion with Delete or Yank when an operator waits, and enters insert mode
 * for changes that type text while recording it. '.' replays m_lastChange with m_redoing set, so
 * recorded text is inserted instead of typed; '@' replays a register's text as keys, up to a
 * nesting limit.
 */
#include "ViEngine.h"

#include <QLoggingCategory>
#include <algorithm>

// Key and replay tracing is off unless QT_LOGGING_RULES="tln.vi.debug=true" asks for it.
Q_LOGGING_CATEGORY(lcVi, "tln.vi", QtInfoMsg)

namespace {
bool isLower(ushort key)
{
    return key >= 'a' && key <= 'z';
}

bool isDigit(ushort key)
{
    return key >= '0' && key <= '9';
}

bool isLineBreak(ushort key)
{
    return key == '\r' || key == '\n';
}

// Only the opening delimiters name a text object.
bool isTextObjectDelimiter(ushort key)
{
    return key == '"' || key == '\'' || key == '(' || key == '<' || key == '[' || key == '{';
}
} // namespace

ViEngine::ViEngine(QObject *parent)
    : QObject(parent)
{
    resetCommand(true);
}

// Multiplies in 64 bits so that two counts up to MaxCount cannot overflow int: 3 and 4 give 12,
// and anything above MaxCount comes back as MaxCount.
int ViEngine::saturatedProduct(int a, int b)
{
    const int64_t p = int64_t(a) * int64_t(b);
    return p > MaxCount ? MaxCount : int(p);
}

int ViEngine::repeatCount() const
{
    // A count of 0 means none was typed and counts as 1; it is multiplied by the count given
    // before the operator, so 2d3w repeats 3 × 2 = 6 times.
    return saturatedProduct(m_count == 0 ? 1 : m_count, m_opCount);
}

bool ViEngine::fitsBuiltText(qint64 units, int n)
{
    // Divides instead of multiplying so the test itself cannot overflow: 10 units repeated 3 times
    // fit when 10 <= MaxBuiltText / 3.
    return n <= 1 || units <= MaxBuiltText / n;
}

QString ViEngine::repeated(const QString &text, int n)
{
    // Empty text, n <= 0 and an oversized result all give an empty string, so callers that must
    // report the last case test fitsBuiltText first, as leaveInsertMode does.
    if (text.isEmpty() || n <= 0 || !fitsBuiltText(text.size(), n))
        return QString();
    return n == 1 ? text : text.repeated(n);
}

QString ViEngine::countTooLargeText()
{
    return tr("The count is too large (over %1 characters).").arg(MaxBuiltText);
}

// ---------------------------------------------------------------------------------------------------------------
// Keys in

void ViEngine::processKeys(const QString &keys, bool hasSelection)
{
    // Text without Esc goes out as one insertText; once an Esc is in it, every key goes through
    // processKey so that Esc leaves insert mode where it stands and the keys after it act as
    // commands.
    if (m_mode == Insert && !keys.contains(QChar(Esc))) {
        emit insertText(keys);
        return;
    }
    for (int i = 0; i < keys.size(); ++i) {
        // Set by replayRegister at the nesting limit; it stops the rest of this string and of
        // every outer replay still running.
        if (m_replayAborted)
            return;
        if (m_mode == CommandLine) {
            // The line runs up to its line break; the keys after it go on in the restored mode.
            int end = i;
            while (end < keys.size() && !isLineBreak(keys.at(end).unicode()))
                ++end;
            const QString line = keys.mid(i, end - i);
            if (m_cmdLineChar == '/' || m_cmdLineChar == '?') {
                restoreMode();
                searchFromKeys(line);
            } else {
                emit doExCommand(line);
                restoreMode();
            }
            // A CR LF pair counts as one line break; i lands on the break and the loop's increment
            // skips it. A line with no break runs on to the end of keys.
            if (end + 1 < keys.size() && keys.at(end) == u'\r' && keys.at(end + 1) == u'\n')
                ++end;
            i = end;
            continue;
        }
        processKey(keys.at(i).unicode(), hasSelection);
    }
}

// A search line inside replayed keys: a motion like any other, so that d/foo and y?bar work on what it spans.
void ViEngine::searchFromKeys(const QString &pattern)
{
    // Only under a pending operator is the pattern added to m_cmdKeys, which already holds "d/",
    // so '.' after d/foo replays "d/foo\r".
    m_searchText = pattern;
    m_searchForward = m_cmdLineChar == '/';
    if (m_operator != 0)
        m_cmdKeys += pattern + QChar(u'\r');
    m_cmd = ViCmd::SearchText;
    m_isMotion = true;
    m_isChange = false;
    m_toInsert = false;
    fixCommand();
}

void ViEngine::processKey(ushort key, bool hasSelection)
{
    switch (m_mode) {
    case Insert:
        // Keys come one at a time here when the string held an Esc.
        if (key != Esc)
            emit insertText(QString(QChar(key)));
        else
            leaveInsertMode();
        break;
    case Replace:
        if (key != Esc) {
            // The key itself is recorded: where it overtypes the same character the view inserts nothing, and '.'
            // must still retype it.
            if (m_recording)
                m_insertedText += QChar(key);
            // Raised while replaceText is emitted so that appendInsertedText, if called during the
            // emit, does not record the key a second time.
            m_replacingKey = true;
            emit replaceText(QString(QChar(key)));
            m_replacingKey = false;
        } else {
            leaveInsertMode();
        }
        break;
    case Command:
        parseCommandKey(key, hasSelection);
        break;
    default:
        // The command line has the focus; whole lines reach ex through processKeys.
        break;
    }
}

void ViEngine::leaveInsertMode()
{
    // With a count the typed text goes in n - 1 more times: 3ihi<Esc> typed "hi" once and Esc adds
    // "hihi". An oversized result reports countTooLarge instead of inserting nothing.
    const int n = repeatCount();
    if (m_recording && n > 1) {
        // Recording stops first: the repetitions must not be recorded as typed text, or '.' would multiply
        // them once more.
        m_recording = false;
        if (fitsBuiltText(m_insertedText.size(), n - 1))
            emit insertText(repeated(m_insertedText, n - 1));
        else
            emit countTooLarge();
    }
    closeEngineUndoBlock();
    resetCommand(true);
    setMode(Command);
}

void ViEngine::closeEngineUndoBlock()
{
    // Emits only for a block the engine opened through openUndoBlockCmd; it overwrites m_cmd.
    if (!m_undoBlockOpened)
        return;
    m_cmd = ViCmd::CloseAllUndoBlock;
    emit cmdFixed();
    m_undoBlockOpened = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Modes

void ViEngine::setMode(uint8_t mode)
{
    // Entering the current mode emits nothing. m_prevMode keeps the mode left for restoreMode, and
    // m_modeChanging stays raised during modeChanged so insertModeOnImeOpen called then does not
    // switch again.
    if (mode == m_mode)
        return;
    m_prevMode = m_mode;
    m_mode = mode;
    m_modeChanging = true;
    emit modeChanged();
    m_modeChanging = false;
}

void ViEngine::restoreMode()
{
    // Clears m_prevMode afterwards, so a second call does nothing.
    if (m_prevMode != NoMode && m_prevMode != m_mode)
        setMode(m_prevMode);
    m_prevMode = NoMode;
}

void ViEngine::insertModeOnImeOpen()
{
    // Switches only from command mode, and not while a mode change is being announced.
    if (m_mode == Command && !m_modeChanging)
        setMode(Insert);
}

// ---------------------------------------------------------------------------------------------------------------
// The pending command

void ViEngine::resetCommand(bool clearCount)
{
    // Ends the pending command, any recording of inserted text and the engine's undo block.
    // repeatLastChange passes false to keep the count for its replay.
    m_prefix = 0;
    m_recording = false;
    m_redoing = false;
    closeEngineUndoBlock();
    m_operator = 0;
    m_regName = 0;
    m_cmdKeys.clear();
    m_opCount = 1;
    if (clearCount)
        m_count = 0;
}

void ViEngine::emitCmd(int cmd)
{
    m_cmd = cmd;
    emit cmdFixed();
}

void ViEngine::runTextCommand(const QString &text, bool forward)
{
    // Emits SearchText directly, without fixCommand, so no pending operator acts on it and nothing
    // is recorded for '.'.
    m_searchText = text;
    m_searchForward = forward;
    // n and N follow the direction of this search, as after one typed on the command line.
    m_cmdLineChar = forward ? u'/' : u'?';
    emitCmd(ViCmd::SearchText);
}

void ViEngine::openUndoBlockCmd()
{
    // The flag lets closeEngineUndoBlock close the block later, on leaving insert mode or on any
    // resetCommand.
    emitCmd(ViCmd::OpenUndoBlock);
    m_undoBlockOpened = true;
}

void ViEngine::fixCommand()
{
    // On '.' of a change that inserts, refuses at once when the recorded text times the count is
    // too large. s and S skip this check since they insert their text only once.
    if (m_redoing && m_toInsert && !fitsBuiltText(m_insertedText.size(), repeatCount())) {
        const QChar lastKey = m_cmdKeys.isEmpty() ? QChar() : m_cmdKeys.back();
        if (lastKey != u's' && lastKey != u'S') {
            // Refused before the command moves or opens a line.
            emit countTooLarge();
            resetCommand(true);
            return;
        }
    }
    // m_motionFailed is cleared before cmdFixed and read right after it, so only a report made
    // during this emit counts.
    if (m_cmd != 0) {
        const bool operatorMotion = m_isMotion && (m_operator == 'c' || m_operator == 'd' || m_operator == 'y');
        if (m_isChange && !m_redoing) {
            // Not while redoing, so a replay never overwrites the change it replays.
            m_lastChange = m_cmdKeys;
            m_redoCount = repeatCount();
        }
        m_motionFailed = false;
        emit cmdFixed();
        if (m_isMotion) {
            if (operatorMotion && m_motionFailed) {
                // Nothing to work on: the operator goes without a change, a register write or insert mode.
                resetCommand(true);
                return;
            }
            // Saved before m_count is cleared; for 2d3w this stores 6, while m_cmdKeys holds only
            // "dw" because digits never enter it.
            if (!m_redoing && (m_operator == 'c' || m_operator == 'd'))
                m_redoCount = repeatCount();
            // Delete and Yank then act once on the span the motion made: repeatCount reads 1
            // during them.
            m_count = 0;
            m_opCount = 1;
            if (m_operator == 'c' || m_operator == 'd') {
                if (!m_redoing)
                    m_lastChange = m_cmdKeys;
                // The block opens before Delete, so the deletion and the text typed afterwards
                // fall in one block, closed on leaving insert mode.
                if (m_operator == 'c')
                    openUndoBlockCmd();
                emitCmd(ViCmd::Delete);
                if (m_operator == 'c')
                    m_toInsert = true;
            } else if (m_operator == 'y') {
                emitCmd(ViCmd::Yank);
            }
        }
        // Commands that do not go on to insert mode end here.
        if (!m_toInsert) {
            resetCommand(true);
            return;
        }
    } else if (!m_toInsert) {
        // Neither a command nor an insert: keys and count stay pending.
        return;
    }

    // s and S insert their text once whatever the count; they are told apart by the last key.
    const QChar lastKey = m_cmdKeys.isEmpty() ? QChar() : m_cmdKeys.back();
    const bool once = lastKey == u's' || lastKey == u'S';
    if (!m_redoing) {
        m_lastChange = m_cmdKeys;
        // Under 'c' the count was already saved before m_count was cleared; recomputing it here
        // would give 1.
        if (m_operator == 0)
            m_redoCount = repeatCount();
        // From here the typed text collects in m_insertedText through appendInsertedText until
        // Esc.
        m_recording = true;
        m_insertedText.clear();
        // After 3s the three characters are replaced by one insertion: Esc adds no repetitions.
        if (once)
            m_count = 0;
        setMode(Insert);
        return;
    }
    // A replay inserts the recorded text count times instead of entering insert mode; with no
    // recorded text it does nothing.
    if (m_insertedText.isEmpty())
        return;
    emit insertText(once ? m_insertedText : repeated(m_insertedText, repeatCount()));
    resetCommand(true);
    // One character left, as leaving insert mode does.
    m_count = 1;
    // Emitted with a count of 1 after the reset, so only one character is stepped back.
    emitCmd(ViCmd::Left);
    resetCommand(true);
}

void ViEngine::operatorStep()
{
    // Folds the count typed before the operator into m_opCount, so a count after it multiplies it:
    // '2' then 'd' makes m_opCount 2.
    m_opCount = saturatedProduct(m_opCount, m_count == 0 ? 1 : m_count);
    m_count = 0;
}

// cc and S: the lines are deleted, then a line opened in their place takes the insertion. Both steps belong to
// one change, so '.' repeats them with the count of the first.
void ViEngine::changeLines()
{
    // Keys, register and redo flag are saved because the first fixCommand resets them. The second
    // fixCommand records m_lastChange but computes a count of 1 from the cleared count, so n is
    // put back at the end: 2cc keeps 2.
    const QString keys = m_cmdKeys;
    const int n = repeatCount();
    const char regName = m_regName;
    const bool redoing = m_redoing;
    m_cmd = ViCmd::DeleteLines;
    fixCommand();
    m_cmdKeys = keys;
    m_regName = regName;
    m_redoing = redoing;
    m_cmd = ViCmd::OpenPrevLine;
    m_toInsert = true;
    fixCommand();
    if (!redoing)
        m_redoCount = n;
}

void ViEngine::parseCommandKey(ushort key, bool hasSelection)
{
    m_cmd = 0;
    // '0' continues a count only after another digit; alone it is the line-start motion. With a
    // prefix pending, digits go to parsePrefixed as its argument, as in r5 or f1.
    if (m_prefix == 0 && ((key >= '1' && key <= '9') || (key == '0' && m_count != 0))) {
        const int64_t c = int64_t(m_count) * 10 + (key - '0');
        m_count = c > MaxCount ? MaxCount : int(c);
        return;
    }
    // Digits never reach m_cmdKeys, so '.' replays the keys without them and takes the count from
    // m_redoCount.
    m_cmdKeys += QChar(key);
    qCDebug(lcVi) << m_cmdKeys;
    // Cleared for each key; the handler below sets only the one its command needs.
    m_isMotion = false;
    m_isChange = false;
    m_toInsert = false;
    if (m_prefix != 0)
        parsePrefixed(key, hasSelection);
    else
        parseKey(key, hasSelection);
}

void ViEngine::parseKey(ushort key, bool hasSelection)
{
    const bool opPending = m_operator != 0;
    // The four helpers differ only in the flag set before fixCommand: motion, change, insert or
    // none.
    auto motion = [this](int cmd) {
        m_cmd = cmd;
        m_isMotion = true;
        fixCommand();
    };
    auto change = [this](int cmd) {
        m_cmd = cmd;
        m_isChange = true;
        fixCommand();
    };
    auto insert = [this](int cmd) {
        m_cmd = cmd;
        m_toInsert = true;
        fixCommand();
    };
    auto plain = [this](int cmd) {
        m_cmd = cmd;
        fixCommand();
    };
    switch (key) {
    case 'h':
    case 8:
        motion(ViCmd::Left);
        return;
    case 'l':
    case ' ':
        motion(ViCmd::Right);
        return;
    case 'k': motion(ViCmd::Up); return;
    case 'j': motion(ViCmd::Down); return;
    // Under an operator or in charwise visual mode 'u' is the SubWord motion; otherwise it undoes.
    case 'u':
        if (opPending || m_visualMode == 'v')
            motion(ViCmd::SubWord);
        else
            plain(ViCmd::Undo);
        return;
    case 'w': motion(ViCmd::WordForward); return;
    case 'b': motion(ViCmd::WordBackward); return;
    case 'e': motion(ViCmd::WordEnd); return;
    case 'W': motion(ViCmd::WORDForward); return;
    case 'B': motion(ViCmd::WORDBackward); return;
    case 'E': motion(ViCmd::WORDEnd); return;
    case '0': motion(ViCmd::LineStart); return;
    case '|': motion(ViCmd::Column); return;
    case '^': motion(ViCmd::FirstNonBlank); return;
    case 'I':
        emit visualEnds();
        insert(ViCmd::FirstNonBlank);
        return;
    case '$': motion(ViCmd::LineEnd); return;
    case 'A':
        emit visualEnds();
        insert(ViCmd::Append);
        return;
    case '\r':
    case '\n':
    case '+':
        motion(ViCmd::NextLine);
        return;
    case '-': motion(ViCmd::PrevLine); return;
    case 'H': motion(ViCmd::ScreenTop); return;
    case 'M': motion(ViCmd::ScreenMiddle); return;
    case 'L': motion(ViCmd::ScreenBottom); return;
    case '%': motion(ViCmd::MatchingPair); return;
    case '{': motion(ViCmd::PrevParagraph); return;
    case '}': motion(ViCmd::NextParagraph); return;
    // Without a count G goes to the document end; with one, to that line.
    case 'G': motion(m_count == 0 ? ViCmd::DocumentEnd : ViCmd::GotoLine); return;
    case '*':
        m_cmdLineChar = '/';
        motion(ViCmd::SearchCurWord);
        return;
    // Directions are relative to the last search: '/' keeps n forward, '?' turns it back.
    case 'n': motion(m_cmdLineChar == '/' ? ViCmd::SearchNext : ViCmd::SearchPrev); return;
    case 'N': motion(m_cmdLineChar == '/' ? ViCmd::SearchPrev : ViCmd::SearchNext); return;
    case ';': motion(m_lastFindCmd); return;
    case ',': {
        // With no f, F, t or T before, reverse stays 0 and fixCommand does nothing.
        int reverse = 0;
        switch (m_lastFindCmd) {
        case ViCmd::FindCharForward: reverse = ViCmd::FindCharBackward; break;
        case ViCmd::FindCharBackward: reverse = ViCmd::FindCharForward; break;
        case ViCmd::TillCharForward: reverse = ViCmd::TillCharBackward; break;
        case ViCmd::TillCharBackward: reverse = ViCmd::TillCharForward; break;
        default: break;
        }
        motion(reverse);
        return;
    }
    case 'v':
        m_visualMode = 'v';
        plain(ViCmd::Visual);
        return;
    case 'V':
        m_visualMode = 'V';
        motion(ViCmd::VisualLine);
        return;
    case 'a':
        // Under an operator or in charwise visual mode 'a' and 'i' start a text object instead of
        // entering insert mode.
        if (opPending || m_visualMode == 'v') {
            m_prefix = 'a';
        } else {
            emit visualEnds();
            insert(ViCmd::Right);
        }
        return;
    case 'i':
        if (opPending || m_visualMode == 'v') {
            m_prefix = 'i';
        } else {
            emit visualEnds();
            insert(ViCmd::None);
        }
        return;
    case 'x': change(ViCmd::Delete); return;
    case 's':
        // The block is opened before the deletion so that it and the typed text belong together;
        // fixCommand sees 's' last in m_cmdKeys and inserts once.
        openUndoBlockCmd();
        insert(ViCmd::Delete);
        return;
    case 'X': change(ViCmd::DeleteBefore); return;
    case 'C': insert(ViCmd::DeleteToLineEnd); return;
    case 'D': change(ViCmd::DeleteToLineEnd); return;
    case 'c':
        // A second 'c' changes whole lines; with a selection the selection is replaced; otherwise
        // 'c' waits for a motion.
        if (m_operator == 'c') {
            changeLines();
        } else if (hasSelection) {
            insert(ViCmd::Delete);
        } else {
            m_operator = 'c';
            operatorStep();
        }
        return;
    case 'S': changeLines(); return;
    case 'd':
        if (m_operator == 'd') {
            change(ViCmd::DeleteLines);
        } else if (hasSelection) {
            change(ViCmd::Delete);
        } else {
            m_isChange = true;
            m_operator = 'd';
            operatorStep();
        }
        return;
    case 'y':
        if (m_operator == 'y') {
            plain(ViCmd::YankLines);
        } else if (hasSelection) {
            plain(ViCmd::Yank);
        } else {
            m_operator = 'y';
            operatorStep();
        }
        return;
    case 'Y': plain(ViCmd::YankLines); return;
    case 'P': change(ViCmd::PutBefore); return;
    case 'p': change(ViCmd::PutAfter); return;
    case '<':
    case '>':
        // The shift waits in m_prefix, not m_operator: parsePrefixed passes the next key back
        // here, where a repeated '<' or '>' completes it.
        if (hasSelection || m_prefix == key) {
            change(key == '<' ? ViCmd::Unindent : ViCmd::Indent);
        } else {
            m_isChange = true;
            m_prefix = key;
            operatorStep();
        }
        return;
    case '\t': plain(ViCmd::IndentSelection); return;
    case 'J': change(ViCmd::JoinLines); return;
    case '~': change(ViCmd::ToggleCase); return;
    case 'U': plain(ViCmd::Redo); return;
    case 'o':
        emit visualEnds();
        insert(ViCmd::OpenNextLine);
        return;
    case 'O':
        emit visualEnds();
        insert(ViCmd::OpenPrevLine);
        return;
    case 'R':
        emit visualEnds();
        // On a replay the recorded text is overtyped at once; the first time, typing starts in
        // Replace mode and is recorded for '.'.
        if (m_redoing) {
            if (!m_insertedText.isEmpty())
                emit replaceText(m_insertedText);
            resetCommand(true);
        } else {
            m_lastChange = QStringLiteral("R");
            m_recording = true;
            m_insertedText.clear();
            setMode(Replace);
        }
        return;
    case '.':
        repeatLastChange();
        return;
    case '&':
        emit doExCommand(m_lastSubst);
        plain(ViCmd::None);
        return;
    case ':':
        // The pending command is dropped, so no operator waits for an ex line; '/' and '?' keep
        // it.
        m_cmdLineChar = ':';
        setMode(CommandLine);
        resetCommand(true);
        return;
    case '/':
    case '?':
        // A pending operator waits for the search.
        m_cmdLineChar = key;
        setMode(CommandLine);
        return;
    case Esc:
        emit clearSelection();
        resetCommand(true);
        return;
    case '"':
    case '#':
    case '\'':
    case '`':
    case '@':
    case 'f':
    case 'F':
    case 't':
    case 'T':
    case 'g':
    case 'm':
    case 'r':
    case 'z':
    case 'Z':
    case '[':
    case ']':
        // These keys only set the prefix; the next key completes them in parsePrefixed.
        m_prefix = key;
        return;
    default:
        // Completes no command: the key stays in m_cmdKeys and the count stays.
        plain(ViCmd::None);
        return;
    }
}

void ViEngine::parsePrefixed(ushort key, bool hasSelection)
{
    auto fix = [this](int cmd, bool motion, bool change) {
        m_cmd = cmd;
        m_isMotion = motion;
        m_isChange = change;
        fixCommand();
    };
    switch (m_prefix) {
    case '"':
        // Only a digit or lower-case name is taken; the rest of the pending command stays, so a
        // register name can come before a count or operator.
        if (isDigit(key) || isLower(key)) {
            m_regName = char(key);
            m_prefix = 0;
        } else {
            resetCommand(true);
        }
        return;
    case '#':
        if (key == '!')
            fix(ViCmd::ToggleTrueFalse, false, true);
        else if (key == '#' || key == '+')
            fix(ViCmd::Increment, false, true);
        else if (key == '-')
            fix(ViCmd::Decrement, false, true);
        else
            resetCommand(true);
        return;
    case '\'':
    case '`':
        // fixCommand resets unless a 'c' operator goes on to insert mode, whose recording must live on.
        if (isLower(key))
            fix(m_prefix == '`' ? ViCmd::GotoMark : ViCmd::GotoMarkLine, true, false);
        else
            resetCommand(true);
        return;
    case '@':
        // '@@' leaves m_regName as it is: the register a preceding quote chose, or the unnamed
        // one. A capital name folds to lower case.
        if (key != '@' && !isDigit(key) && !isLower(key) && !(key >= 'A' && key <= 'Z')) {
            resetCommand(true);
            return;
        }
        if (key != '@')
            m_regName = char(QChar(key).toLower().unicode());
        emitCmd(ViCmd::ReplayRegister);
        // Replayed keys that end in insert mode keep their recording.
        if (m_mode != Insert && m_mode != Replace)
            resetCommand(true);
        return;
    case 'f':
    case 'F':
    case 't':
    case 'T': {
        const int cmd = m_prefix == 'f'   ? ViCmd::FindCharForward
                        : m_prefix == 'F' ? ViCmd::FindCharBackward
                        : m_prefix == 't' ? ViCmd::TillCharForward
                                          : ViCmd::TillCharBackward;
        // Any key is the target; the command is kept for ';' and ','.
        m_findChar = key;
        m_lastFindCmd = cmd;
        fix(cmd, true, false);
        return;
    }
    case 'g':
        if (key == 'g')
            fix(ViCmd::DocumentStart, true, false);
        else
            resetCommand(true);
        return;
    case '[':
    case ']':
        if (key == m_prefix)
            fix(key == '[' ? ViCmd::PrevSection : ViCmd::NextSection, true, false);
        else
            resetCommand(true);
        return;
    case 'm':
        // Any key ends the prefix; only a lower-case letter sets a mark.
        if (isLower(key))
            fix(ViCmd::SetMark, false, false);
        resetCommand(true);
        return;
    case 'r':
        // Esc cancels. Otherwise '.' replays "r" and the key, with the count saved here.
        if (key == Esc) {
            resetCommand(true);
            return;
        }
        emitCmd(ViCmd::ReplaceChar);
        if (!m_redoing) {
            m_redoCount = repeatCount();
            m_lastChange = QStringLiteral("r") + QChar(key);
        }
        resetCommand(true);
        return;
    case 'z':
        if (isLineBreak(key))
            fix(ViCmd::ScrollTop, true, false);
        else if (key == '.')
            fix(ViCmd::ScrollCenter, true, false);
        else if (key == '-')
            fix(ViCmd::ScrollBottom, true, false);
        else
            resetCommand(true);
        return;
    case 'Z':
        if (key == 'Z')
            fix(ViCmd::SaveAllAndClose, false, false);
        else
            resetCommand(true);
        return;
    case 'i':
    case 'a':
        // Only opening delimiters are taken; any other key drops the whole pending command.
        if (isTextObjectDelimiter(key)) {
            m_textObjectChar = key;
            fix(m_prefix == 'i' ? ViCmd::InnerObject : ViCmd::OuterObject, true, false);
        } else {
            resetCommand(true);
        }
        return;
    case '<':
    case '>':
        // A second '<' or '>' completes the shift; any other key counts as if no prefix were pending.
        parseKey(key, hasSelection);
        return;
    default:
        resetCommand(true);
        return;
    }
}

void ViEngine::repeatLastChange()
{
    // Not while redoing, so a '.' inside the replay cannot recurse. A count given to '.' replaces
    // the recorded one. For 2d3w the recorded "dw" replays with m_count 6: 'd' moves it into
    // m_opCount, and 'w' then repeats 6 times.
    if (!m_lastChange.isEmpty() && !m_redoing) {
        qCDebug(lcVi) << "redoing, m_insertedText = " << m_insertedText;
        if (m_count == 0)
            m_count = m_redoCount;
        resetCommand(false);
        m_redoing = true;
        const QString keys = m_lastChange;
        processKeys(keys, false);
        m_redoing = false;
        // Closes a block that a replayed 's' or 'c' opened when the replay ended without a reset,
        // as when no text was recorded.
        closeEngineUndoBlock();
    }
    resetCommand(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Registers and recorded text

ViRegister &ViEngine::currentRegister()
{
    // Names '0' to '9' pick slots 0 to 9 and 'a' to 'z' slots 10 to 35; any other name, including
    // none, picks the unnamed register.
    if (m_regName >= '0' && m_regName <= '9')
        return m_regs[m_regName - '0'];
    if (m_regName >= 'a' && m_regName <= 'z')
        return m_regs[10 + (m_regName - 'a')];
    return m_unnamedReg;
}

const ViRegister &ViEngine::currentRegister() const
{
    // Same mapping as the non-const overload, through registerNamed.
    return registerNamed(char16_t(m_regName));
}

const ViRegister &ViEngine::registerNamed(char16_t name) const
{
    if (name >= '0' && name <= '9')
        return m_regs[name - '0'];
    if (name >= 'a' && name <= 'z')
        return m_regs[10 + (name - 'a')];
    return m_unnamedReg;
}

void ViEngine::setRegister(const QString &text, bool linewise)
{
    ViRegister &r = currentRegister();
    r.text = text;
    r.linewise = linewise;
}

QString ViEngine::getRegister(bool &linewise) const
{
    const ViRegister &r = currentRegister();
    linewise = r.linewise;
    return r.text;
}

void ViEngine::backSpaceInsertedText()
{
    // Only while recording, so a backspace after insert mode has ended leaves the recorded text
    // alone.
    if (m_recording && !m_insertedText.isEmpty())
        m_insertedText.chop(1);
}

void ViEngine::chopInsertedText(const QString &s)
{
    // Drops s only when the recorded text ends with it, recording or not.
    if (m_insertedText.endsWith(s))
        m_insertedText.chop(s.size());
}

void ViEngine::appendInsertedText(const QString &s)
{
    // Skipped while a Replace key is emitted, since processKey has recorded that key already.
    if (m_recording && !m_replacingKey)
        m_insertedText += s;
}

void ViEngine::setSearchOrigin(QObject *view, int pos)
{
    m_searchOriginView = view;
    m_searchOriginPos = pos;
}

bool ViEngine::replayRegister()
{
    bool linewise = false;
    // The register is read before resetCommand, which clears m_regName and would switch to the
    // unnamed register.
    const QString keys = getRegister(linewise);
    resetCommand(true);
    // A register that replays itself, such as one holding "@a" replayed as a, stops at this depth;
    // the abort flag then ends every outer processKeys.
    if (m_replayDepth >= MaxReplayDepth) {
        m_replayAborted = true;
        return true;
    }
    ++m_replayDepth;
    processKeys(keys, false);
    --m_replayDepth;
    // Only the outermost replay clears the abort flag, resets the pending command and returns
    // false.
    if (m_replayDepth > 0 || !m_replayAborted)
        return true;
    m_replayAborted = false;
    resetCommand(true);
    return false;
}
