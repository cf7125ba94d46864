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

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of an escaped item; a backslash before anything else stands for itself, and every other byte, text or
// not, for itself.
QByteArray unescaped(const QByteArray &part)
{
    QByteArray out;
    out.reserve(part.size());
    const qsizetype n = part.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = part[i];
        if (c != '\\' || i + 1 >= n) {
            out += c;
            continue;
        }
        const char next = part[i + 1];
        if (next == '\\' || next == 't') {
            out += next == 't' ? '\t' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < n && hexValue(part[i + 2]) >= 0 && hexValue(part[i + 3]) >= 0) {
            out += char(hexValue(part[i + 2]) * 16 + hexValue(part[i + 3]));
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

// An item of a received message, from its bytes: an option as text, an absolute path checked as bytes.
void addItem(QStringList &items, const QByteArray &bytes)
{
    if (bytes.startsWith('-'))
        items << QString::fromUtf8(bytes);
    else if (bytes.startsWith('/'))
        items << pathItem(bytes);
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

QStringList StartArgs::fromMessage(const QByteArray &message)
{
    // Taken apart as bytes: a name that is not UTF-8 text is refused as such, never decoded into another name.
    QStringList items;
    if (message.startsWith(escapedForm.toLatin1())) {
        for (const QByteArray &part : message.mid(1).split('\t'))
            addItem(items, unescaped(part));
        return items;
    }
    for (const QByteArray &part : message.split('\t'))
        addItem(items, part);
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
