#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "SystemPath.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
