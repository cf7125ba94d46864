#pragma once

#include <QString>
#include <QStringList>

// Every message box and file dialog goes through here. The program installs one that shows
// real boxes; tests install one that answers from a script; the default only records, so
// that worker threads and tests never block on a dialog.
class Prompter
{
public:
    // Same values as the toolkit's standard buttons, so the GUI side can pass them through.
    enum Button {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Save = 0x00000800,
        SaveAll = 0x00001000,
        Open = 0x00002000,
        Yes = 0x00004000,
        No = 0x00010000,
        Abort = 0x00040000,
        Retry = 0x00080000,
        Ignore = 0x00100000,
        Close = 0x00200000,
        Cancel = 0x00400000,
        Discard = 0x00800000,
        Help = 0x01000000,
        // Not the toolkit's: shown as buttons of their own. Keep is also the answer of Esc.
        Overwrite = 0x10000000,
        Delete = 0x20000000,
        Keep = 0x40000000,
        OwnButtons = Overwrite | Delete | Keep,
    };
    enum Icon { Information, Warning, Critical, Question };

    virtual ~Prompter() = default;

    // A box titled title with text; buttons is an or of Button values. Returns the one chosen.
    virtual int message(Icon icon, const QString &title, const QString &text, int buttons = Ok,
                        int defaultButton = NoButton) = 0;
    // A box whose text is the program's own HTML, shown laid out. Never for outside text such as a file name: that
    // goes through message(), or is escaped before it is mixed in. Prompters that show no boxes take it as message().
    virtual int htmlMessage(Icon icon, const QString &title, const QString &html, int buttons = Ok,
                            int defaultButton = NoButton)
    {
        return message(icon, title, html, buttons, defaultButton);
    }
    // File dialogs: an empty string (or list) means cancelled.
    virtual QString openFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QStringList openFileNames(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    // A folder chooser showing folders only; empty means cancelled. Prompters that never ask cancel.
    virtual QString directoryName(const QString &caption, const QString &dir) { return QString(); }

    // Shortcuts with the program's own title.
    static int warning(const QString &text, int buttons = Ok, int defaultButton = NoButton);
    static int question(const QString &text, int buttons, int defaultButton = NoButton);
    static void information(const QString &text);

    // What a box answers when nobody chooses: its default button, else the first of its buttons.
    static int defaultAnswer(int buttons, int defaultButton);

    // The one in use; never null. set(nullptr) goes back to the recording default.
    static Prompter *instance();
    static void set(Prompter *prompter);
};

// Answers every box with its default (or the first of its buttons) and keeps what was asked.
class RecordingPrompter : public Prompter
{
public:
    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override;
    QString openFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QStringList openFileNames(const QString &, const QString &, const QString &) override { return QStringList(); }
    QString saveFileName(const QString &, const QString &, const QString &) override { return QString(); }

    QStringList messages;
};
