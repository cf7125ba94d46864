#include "StartArgs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "SystemPath.h"

namespace {
const QLatin1String lineOption("-line=");
// Starts a message of the escaped form; no argument can hold it, so no message of the older form starts with it.
constexpr QChar escapedForm(u'\0');

bool isOption(const QString &item)
{
    return item.startsWith(QLatin1Char('-'));
}

// The text of bytes that are a file name, when they are UTF-8 text that names them again.
bool decodeName(const QByteArray &bytes, QString &name)
{
    name = QFile::decodeName(bytes);
    return QFile::encodeName(name) == bytes;
}

// The item of an absolute path's bytes: "." and ".." taken out, then its text, or the item of a name that cannot be
// opened (not UTF-8 text, holding a NUL, or longer than the system takes). Byte by byte, since only "/" and "."
// count.
QString pathItem(const QByteArray &absolute)
{
    const QByteArray cleaned = QDir::cleanPath(QString::fromLatin1(absolute)).toLatin1();
    if (SystemPath::fault(cleaned) != SystemPath::Fault::None)
        return StartArgs::unopenableItem(cleaned);
    return QFile::decodeName(cleaned);
}

// Length of the UTF-8 sequence at p[i], 0 when the byte there starts none.
int utf8Length(const uchar *p, qsizetype i, qsizetype n)
{
    const uchar c = p[i];
    if (c < 0x80)
        return 1;
    int len = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + len > n || p[i + 1] < low || p[i + 1] > high)
        return 0;
    for (int k = 2; k < len; ++k) {
        if (p[i + k] < 0x80 || p[i + k] > 0xBF)
            return 0;
    }
    return len;
}

QString escaped(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    for (qsizetype i = 0; i < n;) {
        const int len = p[i] == 0 ? 0 : utf8Length(p, i, n);
        if (len == 0) {
            out += QStringLiteral("\\x%1").arg(uint(p[i]), 2, 16, QLatin1Char('0'));
            ++i;
        } else if (p[i] == '\\') {
            out += QLatin1String("\\\\");
            ++i;
        } else if (p[i] == '\t') {
            out += QLatin1String("\\t");
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, len);
            i += len;
        }
    }
    return out;
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The bytes of an escaped item; a backslash before anything else stands for itself.
QByteArray unescaped(QStringView text)
{
    QByteArray out;
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size())
            continue;
        const QChar next = text[i + 1];
        int high = -1;
        int low = -1;
        if (next == u'x' && i + 3 < text.size()) {
            high = hexValue(text[i + 2]);
            low = hexValue(text[i + 3]);
        }
        if (next != u'\\' && next != u't' && (high < 0 || low < 0))
            continue;
        out += text.mid(plain, i - plain).toUtf8();
        if (next == u'x') {
            out += char(high * 16 + low);
            i += 3;
        } else {
            out += next == u't' ? '\t' : '\\';
            ++i;
        }
        plain = i + 1;
    }
    out += text.mid(plain).toUtf8();
    return out;
}
} // namespace

QString StartArgs::unopenableItem(const QByteArray &path)
{
    return escapedForm + QString::fromLatin1(path);
}

bool StartArgs::isUnopenable(const QString &item, QByteArray *path)
{
    if (!item.startsWith(escapedForm))
        return false;
    if (path)
        *path = item.mid(1).toLatin1();
    return true;
}

QString StartArgs::localPath(const QByteArray &arg, const QByteArray &currentDir)
{
    if (arg.isEmpty())
        return QString();
    QByteArray path = arg;
    QString text;
    // A URL names a local file only with the file scheme; two letters at least, so "C:/x" is no URL.
    static const QRegularExpression urlScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    if (decodeName(arg, text) && urlScheme.match(text).hasMatch()) {
        const QUrl url(text);
        if (!url.isLocalFile())
            return QString();
        path = QFile::encodeName(url.toLocalFile());
        if (path.isEmpty())
            return QString();
    }
    if (!path.startsWith('/')) {
        const QByteArray dir = currentDir.isEmpty() ? QFile::encodeName(QDir::currentPath()) : currentDir;
        path = dir + '/' + path;
    }
    return pathItem(path);
}

QStringList StartArgs::forHandOver(const QList<QByteArray> &args, const QByteArray &currentDir)
{
    QStringList items;
    for (const QByteArray &arg : args) {
        if (arg.startsWith('-')) {
            items << QString::fromUtf8(arg);
        } else {
            const QString path = localPath(arg, currentDir);
            if (!path.isEmpty())
                items << path;
        }
    }
    return items;
}

QStringList StartArgs::forWindow(const QList<QByteArray> &args, const QByteArray &currentDir)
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
    QString message(escapedForm);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            message += QLatin1Char('\t');
        QByteArray bytes;
        if (!isUnopenable(items[i], &bytes))
            bytes = QFile::encodeName(items[i]);
        message += escaped(bytes);
    }
    return message;
}

QStringList StartArgs::fromMessage(const QString &message)
{
    QStringList items;
    if (message.startsWith(escapedForm)) {
        for (QStringView part : QStringView(message).mid(1).split(QLatin1Char('\t'))) {
            const QByteArray bytes = unescaped(part);
            if (bytes.startsWith('-'))
                items << QString::fromUtf8(bytes);
            else if (bytes.startsWith('/'))
                items << pathItem(bytes);
        }
        return items;
    }
    for (const QString &part : message.split(QLatin1Char('\t'))) {
        if (isOption(part)) {
            items << part;
            continue;
        }
        const QString path = QDir::fromNativeSeparators(part);
        if (!path.isEmpty() && QDir::isAbsolutePath(path))
            items << pathItem(QFile::encodeName(path));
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

void StartArgs::apply(const QStringList &items, int &pendingLine, const std::function<void(const QString &)> &open,
                      const std::function<void(const QByteArray &)> &refuse)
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
        // The "-line=" before it was meant for this name.
        QByteArray bytes;
        if (isUnopenable(item, &bytes)) {
            if (refuse)
                refuse(bytes);
        } else {
            open(item);
        }
        pendingLine = 0;
    }
}
