#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include "SystemPath.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Prompter.h"
#include "ShownName.h"

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("SettingsStore", text);
}

QString inFolder(const QString &folder, int error)
{
    return tr("%1 (the folder %2)").arg(qt_error_string(error), folder);
}
} // namespace

void SettingsStore::createPrivate(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    const QByteArray file = SystemPath::encode(fileName);
    struct stat st {};
    if (::lstat(file.constData(), &st) == 0 || errno != ENOENT)
        return;
    // The missing folders, from the top down.
    QStringList missing;
    for (QString folder = QFileInfo(fileName).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        if (::stat(SystemPath::encode(folder).constData(), &st) == 0 || errno != ENOENT || QDir(folder).isRoot())
            break;
        missing.prepend(folder);
    }
    for (const QString &folder : missing) {
        if (::mkdir(SystemPath::encode(folder).constData(), 0700) != 0 && errno != EEXIST)
            return;
    }
    // The store's own writes replace the file by a new one with the mode of the one they find.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

void SettingsStore::flush(QSettings &store)
{
    store.sync();
    if (store.status() != QSettings::AccessError)
        return;
    // Every later write fails the same way: one box is enough, and a box per recent file would stop the work.
    // GUI thread only, as every use of the store.
    static QSet<QString> told;
    const QString fileName = store.fileName();
    if (told.contains(fileName))
        return;
    told.insert(fileName);
    QString reason = writeProblem(fileName);
    if (reason.isEmpty())
        reason = tr("it could not be written");
    Prompter::warning(tr("The settings cannot be stored in %1:\n%2.\n\nWhat changes in this session (recent files, "
                         "window layout, histories, settings) is not kept after the editor closes.")
                          .arg(ShownName::of(QDir::toNativeSeparators(fileName)), reason));
}

QString SettingsStore::writeProblem(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    QString target = fileName;
    struct stat st {};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return qt_error_string(EISDIR);
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return qt_error_string(errno);
        ::close(fd);
        // A link is written through: the new file is made beside its target.
        const QString canonical = QFileInfo(fileName).canonicalFilePath();
        if (!canonical.isEmpty())
            target = canonical;
    }
    // The store is written as a new file put in place of the old one, in the nearest folder that exists (the
    // missing ones are made).
    for (QString folder = QFileInfo(target).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        const QByteArray name = QFile::encodeName(folder);
        if (::stat(name.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return inFolder(folder, ENOTDIR);
            if (::access(name.constData(), W_OK | X_OK) != 0)
                return inFolder(folder, errno);
            struct statvfs fs {};
            if (::statvfs(name.constData(), &fs) != 0)
                return QString();
            if (fs.f_bavail == 0)
                return inFolder(folder, ENOSPC);
            // "No space left" would mislead where the device has room but no free file slots.
            if (fs.f_files != 0 && fs.f_favail == 0)
                return tr("No free inodes left on the device (the folder %1)").arg(folder);
            return QString();
        }
        if (errno != ENOENT)
            return inFolder(folder, errno);
        if (QDir(folder).isRoot())
            return QString();
    }
}
