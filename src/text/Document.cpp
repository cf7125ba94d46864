#include "Document.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <new>

#include "CharEncoding.h"
#include "DocumentView.h"
#include "Prompter.h"

namespace {
// Units encoded and written at a time while saving.
constexpr int64_t SaveChunkUnits = 1 << 20;
constexpr char16_t ReplacementChar = 0xFFFD;

QTextCodec *toolkitCodec(const TextCodec &codec)
{
    return QTextCodec::codecForName(codec.name());
}

// Qt's own Unicode codecs count what they cannot decode; the library-backed ones only put
// U+FFFD in its place, which those encodings cannot hold otherwise.
bool countsInvalid(const TextCodec &codec)
{
    return codec.encoding() == CharEncoding::Utf8 || codec.isUtf16();
}

qint64 countReplacements(const QString &s)
{
    return std::count(s.cbegin(), s.cend(), QChar(ReplacementChar));
}

// Bytes at the end of [data, data + n) that begin a UTF-8 sequence still missing bytes.
qint64 incompleteUtf8Tail(const char *data, qint64 n)
{
    for (qint64 back = 1; back <= 4 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(data[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const int need = c >= 0xF0 && c <= 0xF7 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC0 && c < 0xE0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}
}

Document::Document(QObject *parent)
    : QObject(parent)
    , m_buffer(new Buffer)
{
}

Document::~Document()
{
    for (DocumentView *view : m_views)
        view->clearDocument();
    delete m_buffer;
}

// ---------------------------------------------------------------------------------------
// Loading

bool Document::load(const QString &path, const QByteArray &codecName)
{
    const QString cannotRead = tr("Cannot read file %1:\n%2.");
    TextCodec codec = m_codec;
    int bomLength = m_bomLength;
    NewLineCode newLineCode = m_newLineCode;
    const bool chosen = !codecName.isEmpty();
    if (chosen) {
        std::optional<TextCodec> found = TextCodec::forName(codecName);
        if (!found) {
            Prompter::warning(tr("No QTextCodec for %1.").arg(QString::fromLatin1(codecName)));
            return false;
        }
        codec = *found;
    }

    // A pipe would block the read and a device would never end: only plain files are read.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        Prompter::warning(cannotRead.arg(path, tr("It is not a regular file")));
        return false;
    }
    if (!chosen) {
        QString errorText;
        DetectFailure failure = DetectFailure::None;
        if (!detectCharEncoding(path, errorText, codec, bomLength, newLineCode, &failure)) {
            if (failure == DetectFailure::NoCodec)
                Prompter::warning(tr("No QTextCodec for %1.").arg(errorText));
            else
                Prompter::warning(cannotRead.arg(path, errorText));
            return false;
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.isSequential()) {
        Prompter::warning(cannotRead.arg(path, tr("It is not a regular file")));
        return false;
    }
    const qint64 fileSize = file.size();
    qint64 skip = bomLength;
    if (chosen) {
        // Skip the mark the file really has, whatever the document remembered.
        const QByteArray mark = codec.byteOrderMark();
        skip = 0;
        if (!mark.isEmpty() && file.peek(mark.size()) == mark) {
            skip = mark.size();
            bomLength = static_cast<int>(skip);
        }
    }
    if (skip > 0 && !file.seek(skip)) {
        Prompter::warning(cannotRead.arg(path, file.errorString()));
        return false;
    }
    QTextCodec *decoder = toolkitCodec(codec);
    if (!decoder) {
        Prompter::warning(tr("No QTextCodec for %1.").arg(QString::fromLatin1(codec.name())));
        return false;
    }
    const qint64 bytes = std::max<qint64>(fileSize - skip, 0);
    const qint64 fewestUnits = codec.isUtf16() ? bytes / 2 : bytes / 3;
    if (fewestUnits > GapBuffer::MaxLength) {
        Prompter::warning(cannotRead.arg(path, tr("The text has 2147483648 characters or more")));
        return false;
    }

    m_buffer->clear();
    Q_EMIT m_buffer->onCleared();
    qint64 invalid = 0;
    QString errorText;
    const ReadResult result = readText(file, codec, decoder, fileSize, invalid, errorText);
    // One step for the whole load, so that maps, outline and preview see the new text.
    ++m_buffer->m_editCounter;
    if (result != ReadResult::Ok) {
        m_buffer->clear();
        Q_EMIT m_buffer->onCleared();
        if (result == ReadResult::TooLong)
            Prompter::warning(cannotRead.arg(path, tr("The text has 2147483648 characters or more")));
        else if (result == ReadResult::ReadError)
            Prompter::warning(cannotRead.arg(path, errorText));
        return false;
    }

    m_codec = codec;
    m_bomLength = bomLength;
    m_newLineCode = newLineCode;
    Q_EMIT fileLoading(100);
    setFullPath(path);
    m_lastModified = file.fileTime(QFileDevice::FileModificationTime);
    if (invalid > 0) {
        Prompter::warning(tr("%1 holds %2 byte sequences that are not valid %3. They are shown as \uFFFD, "
                             "and saving the file would write that character in their place.")
                              .arg(path)
                              .arg(invalid)
                              .arg(QString::fromLatin1(codec.name())));
    }
    return true;
}

Document::ReadResult Document::readText(QFile &file, const TextCodec &codec, QTextCodec *decoder, qint64 fileSize,
                                        qint64 &invalid, QString &errorText)
{
    const bool counted = countsInvalid(codec);

    // Room for the whole text up front, so that appending never copies it. Units never
    // outnumber bytes (UTF-16: half the bytes); pages not written are never touched.
    const qint64 bytes = std::max<qint64>(fileSize - file.pos(), 0);
    const qint64 units = std::min<qint64>((codec.isUtf16() ? bytes / 2 : bytes) + 1, GapBuffer::MaxLength);
    m_buffer->reserve(units);
    auto append = [this](const QString &s) {
        if (s.isEmpty())
            return ReadResult::Ok;
        if (m_buffer->size() + s.size() > GapBuffer::MaxLength)
            return ReadResult::TooLong;
        return m_buffer->basicInsertText(m_buffer->size(), s) ? ReadResult::Ok : ReadResult::NoMemory;
    };

    // One state for the whole file, so that a character split by a chunk border decodes whole.
    // A UTF-8 sequence cut by the border is carried into the next chunk instead: the toolkit's
    // decoder loses the byte after a held lead byte when that byte is no continuation.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const bool carryUtf8 = codec.encoding() == CharEncoding::Utf8;
    QByteArray chunk;
    try {
        chunk.resize(LoadChunkSize + 4);
    } catch (const std::bad_alloc &) {
        return ReadResult::NoMemory;
    }
    qint64 carried = 0;
    const qint64 divisor = std::max<qint64>(fileSize, 1);
    for (qint64 i = 0; !file.atEnd(); ++i) {
        Q_EMIT fileLoading(static_cast<int>(std::min<qint64>(i * 100 * LoadChunkSize / divisor, 100)));
        const qint64 n = file.read(chunk.data() + carried, LoadChunkSize);
        if (n < 0) {
            errorText = file.errorString();
            return ReadResult::ReadError;
        }
        if (n == 0)
            break;
        qint64 have = carried + n;
        carried = carryUtf8 ? incompleteUtf8Tail(chunk.constData(), have) : 0;
        have -= carried;
        QString text;
        try {
            text = decoder->toUnicode(chunk.constData(), static_cast<int>(have), &state);
        } catch (const std::bad_alloc &) {
            return ReadResult::NoMemory;
        }
        if (carried > 0)
            std::memmove(chunk.data(), chunk.constData() + have, carried);
        if (!counted)
            invalid += countReplacements(text);
        const ReadResult r = append(text);
        if (r != ReadResult::Ok)
            return r;
    }
    if (carried > 0)
        decoder->toUnicode(chunk.constData(), static_cast<int>(carried), &state); // kept back as remainingChars

    // A character cut off by the end of the file.
    QString tail;
    if (counted) {
        invalid += state.invalidChars;
        if (state.remainingChars > 0) {
            tail = QString(QChar(ReplacementChar));
            ++invalid;
        }
    } else {
        // The library-backed codecs keep a partial character to themselves: a line break
        // after it brings it out.
        tail = decoder->toUnicode("\n", 1, &state);
        if (tail.endsWith(QLatin1Char('\n')))
            tail.chop(1);
        if (!tail.isEmpty())
            invalid += std::max<qint64>(countReplacements(tail), 1);
    }
    return append(tail);
}

// ---------------------------------------------------------------------------------------
// Saving

bool Document::save()
{
    if (m_fullPath.isEmpty())
        return false;
    QTextCodec *encoder = toolkitCodec(m_codec);
    if (!encoder) {
        Prompter::warning(tr("No QTextCodec for %1.").arg(QString::fromLatin1(m_codec.name())));
        return false;
    }
    const QString cannotWrite = tr("Cannot write file %1:\n%2.");
    auto askUnencodable = [&](qint64 count) {
        if (count <= 0)
            return true;
        const QString text = tr("%1 characters of %2 cannot be written in %3 and would be replaced.\nSave anyway?")
                                 .arg(count)
                                 .arg(m_fullPath, QString::fromLatin1(m_codec.name()));
        return Prompter::question(text, Prompter::Yes | Prompter::No, Prompter::No) == Prompter::Yes;
    };

    // Write through a link to its target, so that the link stays a link.
    QString target = m_fullPath;
    QFileInfo info(m_fullPath);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            target = canonical;
            info = QFileInfo(target);
        }
    }
    // A device or pipe is written in place; replacing it would put a plain file there.
    bool direct = info.exists() && !info.isFile();
    QString errorText;
    if (!direct) {
        QSaveFile out(target);
        if (out.open(QIODevice::WriteOnly)) {
            qint64 invalid = 0;
            if (!writeText(&out, encoder, invalid, errorText)) {
                out.cancelWriting();
                Prompter::warning(cannotWrite.arg(m_fullPath, errorText));
                return false;
            }
            if (!askUnencodable(invalid)) {
                out.cancelWriting();
                return false;
            }
            if (!out.commit()) {
                Prompter::warning(cannotWrite.arg(m_fullPath, out.errorString()));
                return false;
            }
        } else if (info.exists() && !QFileInfo(info.absolutePath()).isWritable()) {
            // The folder takes no new file: the file itself is overwritten.
            direct = true;
        } else {
            Prompter::warning(cannotWrite.arg(m_fullPath, out.errorString()));
            return false;
        }
    }
    if (direct) {
        // The old contents go at once here, so ask before writing anything.
        qint64 invalid = 0;
        writeText(nullptr, encoder, invalid, errorText);
        if (!askUnencodable(invalid))
            return false;
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Prompter::warning(cannotWrite.arg(m_fullPath, out.errorString()));
            return false;
        }
        if (!writeText(&out, encoder, invalid, errorText) || !out.flush()) {
            if (errorText.isEmpty())
                errorText = out.errorString();
            Prompter::warning(cannotWrite.arg(m_fullPath, errorText));
            return false;
        }
        out.close();
        if (out.error() != QFileDevice::NoError) {
            Prompter::warning(cannotWrite.arg(m_fullPath, out.errorString()));
            return false;
        }
    }
    m_buffer->onSaved();
    m_lastModified = QFileInfo(target).lastModified();
    return true;
}

bool Document::writeText(QFileDevice *file, QTextCodec *encoder, qint64 &invalid, QString &errorText)
{
    invalid = 0;
    auto put = [&](const QByteArray &bytes) {
        if (!file || bytes.isEmpty())
            return true;
        if (file->write(bytes) == bytes.size())
            return true;
        errorText = file->errorString();
        return false;
    };
    if (m_bomLength != 0 && !put(m_codec.byteOrderMark()))
        return false;

    // One state for the whole file; chunks never end between the halves of a surrogate pair.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const GapBuffer &store = m_buffer->store();
    const int64_t length = store.length();
    std::vector<char16_t> copy;
    try {
        for (int64_t pos = 0; pos < length;) {
            int64_t n = std::min(SaveChunkUnits, length - pos);
            if (pos < store.gapPos() && pos + n > store.gapPos())
                n = store.gapPos() - pos;
            const char16_t *p = store.ptr(pos);
            if (pos + n < length && QChar::isHighSurrogate(p[n - 1])) {
                // Take the low half from across the gap or the chunk border.
                copy.resize(n + 1);
                store.read(pos, copy.data(), n + 1);
                p = copy.data();
                ++n;
            }
            int64_t encode = n;
            const bool loneAtEnd = pos + n == length && QChar::isHighSurrogate(p[n - 1]) && !m_codec.isUtf16();
            if (loneAtEnd)
                --encode; // a stateful encoder would keep it back for good
            QByteArray bytes = encoder->fromUnicode(reinterpret_cast<const QChar *>(p), static_cast<int>(encode), &state);
            if (loneAtEnd) {
                bytes += encoder->fromUnicode(QStringLiteral("?"));
                ++invalid;
            }
            if (!put(bytes))
                return false;
            pos += n;
        }
    } catch (const std::bad_alloc &) {
        errorText = tr("Out of memory");
        return false;
    }
    invalid += state.invalidChars;
    return true;
}

// ---------------------------------------------------------------------------------------
// Encoding, mark and path

void Document::setBom(bool on)
{
    m_bomLength = on ? m_codec.byteOrderMarkLength() : 0;
}

bool Document::setCodec(const QByteArray &name)
{
    std::optional<TextCodec> found = TextCodec::forName(name);
    if (!found) {
        Prompter::warning(tr("No QTextCodec for %1.").arg(QString::fromLatin1(name)));
        return false;
    }
    m_codec = *found;
    return true;
}

void Document::setFullPath(const QString &path)
{
    if (path.isEmpty()) {
        m_fullPath.clear();
        m_fileName.clear();
        return;
    }
    const QFileInfo info(path);
    m_fullPath = info.absoluteFilePath();
    m_fileName = info.fileName();
}

// ---------------------------------------------------------------------------------------
// Views

void Document::addView(DocumentView *view)
{
    m_views.push_back(view);
}

void Document::removeView(DocumentView *view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    if (m_views.empty())
        delete this;
}

void Document::updateOtherViews(DocumentView *view)
{
    for (DocumentView *v : m_views) {
        if (v != view) {
            v->updateScrollBar();
            v->updateView();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Text, clipboard and marks

QString Document::text(int64_t pos, int64_t n) const
{
    if (n <= 0)
        return QString();
    QString s = getText(*m_buffer, pos, n);
    if (s.isEmpty())
        Prompter::warning(tr("because of No Memory, can't build a string."));
    return s;
}

QString Document::lineText(int line) const
{
    if (line < 0 || line >= m_buffer->lineCount() || m_buffer->lineSize(line) <= 0)
        return QString();
    return text(m_buffer->lineStartPosition(line), m_buffer->lineSize(line));
}

bool Document::insertText(int pos, const QString &text)
{
    if (m_buffer->insertText(pos, text))
        return true;
    Prompter::warning(tr("because of No Memory, can't insert text."));
    return false;
}

void Document::copyToClipboard(int pos, int n, bool append) const
{
    const int64_t first = std::clamp<int64_t>(pos, 0, m_buffer->size());
    const int64_t count = std::min<int64_t>(n, m_buffer->size() - first);
    if (count <= 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QString t = text(first, count);
    if (t.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (append)
        t.prepend(clipboard->text());
    clipboard->setText(t);
}

void Document::toggleMark(int pos)
{
    if (m_buffer->markName(pos) != 0)
        m_buffer->removeMark(pos);
    else
        m_buffer->setMark(pos);
}

// ---------------------------------------------------------------------------------------
// Document map

void Document::buildWholeMap()
{
    const int lines = m_buffer->lineCount();
    if (lines > MaxMapLines)
        return;
    m_mapRevision = m_buffer->m_editCounter;
    m_mapScale = 1.0;
    m_mapPixmap = QImage(100, lines, QImage::Format_RGB32);
    if (m_mapPixmap.isNull())
        return;
    if (m_views.empty()) {
        m_mapPixmap.fill(Qt::white);
        return;
    }
    m_views.front()->drawDocumentMap(m_mapPixmap);
}
