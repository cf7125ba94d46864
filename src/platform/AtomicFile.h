#pragma once

#include <QString>
#include <QStringList>

#include "CopyIdentity.h"

class LeftoverNames;

// Writes a new content for a file beside it and gives it the file's name only once it is whole
// and on disk, so that the name always holds either the old content or the new. While it is
// written the new content has no name where the system allows that, and otherwise one that
// says it is not whole (".saving-XXXXXX.part", removed by the next save written so when a crash leaves it);
// once it is whole and on disk, in the moment before it takes the file's name, it is named after
// the file with ".saving-XXXXXX.tmp", so that one left by a crash tells what it is.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);
    // Drops the new content unless committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // False, with nothing made, when the folder takes no new file or the file may not be written.
    bool open();
    // The descriptor to write the new content to; -1 when not open.
    int handle() const { return m_fd; }
    // Flushes the new content and gives it the file's name. A failure drops it.
    bool commit();
    // Drops the new content; the file stays as it was.
    void cancelWriting();

    // The system's text for the failure.
    QString errorString() const { return m_error; }
    // The system's error number of the failure; 0 for none or a refusal of its own.
    int error() const { return m_errno; }

    // Flushes a folder, so that a name made in it is on disk.
    static void syncFolder(const QString &folder);
    // What comes between the file's name and the random part of a temporary name.
    static QString temporaryInfix();
    // The new contents that saves of the file at path left under a temporary name (a crash before
    // the rename): files beside it, in the order of their names.
    // names: the folders' names read once for many files (a batch's); none: the folder is looked at now.
    static QStringList leftoversOf(const QString &path, LeftoverNames *names = nullptr);
    // The text for a new file that could not be made in folder: the system's, and where its file
    // system has no free inodes left, that.
    static QString newFileErrorText(int error, const QString &folder);
    // Gives the file from the name to, unless a file has that name already (error EEXIST), also on file systems
    // without such a rename.
    static bool renameNoReplace(const QByteArray &from, const QByteArray &to, int &error);
    // Removes the files in folder named prefix, six letters or digits, then suffix, that nobody writes any more:
    // regular files of this user with no lock on them (their writer holds one until it is done with them).
    static void removeAbandoned(const QString &folder, const QByteArray &prefix, const QByteArray &suffix,
                                LeftoverNames *known = nullptr);
    // The same for the file at path, while it is still the file expected. True when it is gone.
    static bool removeAbandoned(const QString &path, const CopyIdentity &expected);
    // Tests only: called just before the new content takes the file's name.
    static void setRenameHook(void (*hook)());

private:
    bool fail(int error);
    // A failure to make the new file, told with newFileErrorText.
    bool failToMake(int error);
    bool nameTemporary();
    bool makeNamed();

    QString m_path;
    QString m_temporary;
    int m_fd = -1;
    unsigned m_mode = 0666;
    // Made without a name (it needs one before it can take the file's).
    bool m_unnamed = false;
    QString m_error;
    int m_errno = 0;
};
