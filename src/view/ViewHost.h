#pragma once

#include <QPixmap>
#include <QString>

#include "SearchAlgorithm.h"

class Document;
class GameSession;
class GlobalSettings;
class TextSearch;
class TypeSettings;
class ViEngine;

// What an editor view reads from the window that holds it. The main window implements it; view tests use a
// small fake, so that a view never needs a main window.
class ViewHost
{
public:
    // Modes of the vi key parser, as the caret shows them.
    enum ViMode : int { ViInsert = 0, ViReplace = 1, ViCommand = 2, ViCommandLine = 3 };

    virtual ~ViewHost() = default;

    virtual GlobalSettings *globalSettings() = 0;
    // The one record of a type name ("JS", "PHP", ...), shared by every view of that type.
    virtual TypeSettings *typeSettings(const QString &typeName) = 0;

    virtual int viMode() const = 0;
    // Forgets the visual-mode character of the vi key parser (a cleared selection ends visual mode).
    virtual void resetViVisualMode() = 0;
    // Text deleted with yank goes to the register the vi key parser names next, else the unnamed one.
    virtual void setCurrentRegister(const QString &text, bool lineWise) = 0;

    // The find-string search and the search for the word at the cursor; shared by every view.
    virtual TextSearch *textSearch() = 0;
    virtual TextSearch *curWordSearch() = 0;
    // The algorithm the user chose for literal searches and replacements (SearchAlgorithm 0 to 4).
    virtual int searchAlgorithm() const { return SearchAlgorithm::Tessolin; }

    // The two corner pictures; null pixmaps when there are none.
    virtual QPixmap cornerPicture1() const = 0;
    virtual QPixmap cornerPicture2() const = 0;

    // Status bar and output pane, for commands that report to the window directly.
    virtual void showMessage(const QString &text, int timeout = 0) = 0;
    // A report on the text of doc, with no time-out: it goes when that text changes or the status bar follows
    // another one.
    virtual void showMessageOnText(const Document *doc, const QString &text) { showMessage(text, 0); }
    virtual void doOutput(const QString &text) = 0;

    // The vi key parser as the view's key and mouse handlers feed it. A window without one keeps these defaults,
    // and the view then edits by itself.
    // Typed text for the parser; false when the parser did not take it.
    virtual bool viProcessKeys(const QString &text, bool hasSelection) { return false; }
    // Esc, while the global setting viCommand is on.
    virtual void viProcessKey(int key) {}
    // Backspace outside command mode: the recorded insertion loses its last character.
    virtual void viBackSpaceInsertedText() {}
    // Cursor keys, Delete and mouse presses end the recording of inserted text.
    virtual void viStopInsertedTextRecording() {}
    // Inserted text for the parser's record of the current insertion (kept only while it records).
    virtual void viAppendInsertedText(const QString &text) {}
    // The parser replays its last change: inserted text then belongs to no new run.
    virtual bool viRedoing() const { return false; }
    // The parser holds an undo block of its own; line shifts then add to it instead of opening one.
    virtual bool viUndoBlockOpened() const { return false; }
    // Typed text replaces the units after the cursor.
    virtual bool overwriteMode() const { return false; }
    // Looks the word up in the tags files found from directory on and jumps to its definition. A window without
    // tags does nothing.
    virtual void tagJumpCommand(const QString &word, const QString &directory) {}
    // The vi key parser's record of inserted text, which a completion shortens by the prefix it replaces so
    // that a repeat inserts the candidate alone.
    virtual QString viInsertedText() const { return QString(); }
    virtual void viChopInsertedText(const QString &text) {}

    // The running practice game; null when none runs.
    virtual GameSession *gameSession() { return nullptr; }

    // The vi key parser whose commands the view carries out (counts, operator, registers); null without one.
    virtual ViEngine *viEngine() { return nullptr; }
    // The window's current find string, which n and N search for.
    virtual QString findString() const { return QString(); }
};
