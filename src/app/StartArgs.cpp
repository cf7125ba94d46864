#include "StartArgs.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {
const QLatin1String lineOption("-line=");

bool isOption(const QString &item)
{
    return item.startsWith(QLatin1Char('-'));
}
} // namespace

QString StartArgs::localPath(const QString &arg, const QString &currentDir)
{
    if (arg.isEmpty())
        return QString();
    QString path = arg;
    // A URL names a local file only with the file scheme; two letters at least, so "C:/x" is no URL.
    static const QRegularExpression urlScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    if (urlScheme.match(arg).hasMatch()) {
        const QUrl url(arg);
        if (!url.isLocalFile())
            return QString();
        path = url.toLocalFile();
        if (path.isEmpty())
            return QString();
    }
    return QDir::cleanPath(QDir(currentDir).absoluteFilePath(QDir::fromNativeSeparators(path)));
}

QStringList StartArgs::forHandOver(const QStringList &args, const QString &currentDir)
{
    QStringList items;
    for (const QString &arg : args) {
        if (isOption(arg)) {
            items << arg;
        } else {
            const QString path = localPath(arg, currentDir);
            if (!path.isEmpty())
                items << path;
        }
    }
    return items;
}

QStringList StartArgs::forWindow(const QStringList &args, const QString &currentDir)
{
    QStringList items;
    for (const QString &item : forHandOver(args, currentDir)) {
        if (!isOption(item) || isLineOption(item))
            items << item;
    }
    return items;
}

QString StartArgs::toMessage(const QStringList &items)
{
    return items.join(QLatin1Char('\t'));
}

QStringList StartArgs::fromMessage(const QString &message)
{
    QStringList items;
    for (const QString &part : message.split(QLatin1Char('\t'))) {
        if (isOption(part)) {
            items << part;
            continue;
        }
        const QString path = QDir::fromNativeSeparators(part);
        if (!path.isEmpty() && QDir::isAbsolutePath(path))
            items << QDir::cleanPath(path);
    }
    return items;
}

bool StartArgs::isLineOption(const QString &item, int *line)
{
    if (!item.startsWith(lineOption, Qt::CaseInsensitive))
        return false;
    if (line) {
        bool ok = false;
        const int value = item.mid(lineOption.size()).toInt(&ok, 10);
        *line = ok ? value : 0;
    }
    return true;
}

void StartArgs::apply(const QStringList &items, int &pendingLine, const std::function<void(const QString &)> &open)
{
    for (const QString &item : items) {
        if (item.isEmpty())
            continue;
        if (isOption(item)) {
            int line = 0;
            if (isLineOption(item, &line))
                pendingLine = line;
            continue;
        }
        open(item);
        pendingLine = 0;
    }
}
