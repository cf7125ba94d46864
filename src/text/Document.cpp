#include "Document.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextCodec>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unistd.h>

#include "CharEncoding.h"
#include "DocumentView.h"
#include "JapaneseDecoder.h"
#include "PageAllocator.h"
#include "PluralText.h"
#include "Prompter.h"
#include "ShownName.h"
#include "ReadOnlyFile.h"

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

// Bytes decoded and added to the store at a time on the UTF-8 path.
constexpr qint64 DecodePiece = 64 * 1024;

// Faults in the store's end reserve on a second thread a bounded way ahead of the loader, so
// that the kernel clears fresh pages while this thread reads and decodes. Staying close
// behind the writer keeps pages the text never reaches untouched.
class Prefaulter
{
public:
    static constexpr qint64 Lead = qint64(16) << 20; // bytes ahead of the writer
    static constexpr qint64 Step = qint64(2) << 20;

    Prefaulter(char16_t *base, qint64 units)
        : m_base(reinterpret_cast<char *>(base))
        , m_limit(units * qint64(sizeof(char16_t)))
        , m_thread([this] { run(); })
    {
    }
    ~Prefaulter() { stop(); }

    // The writer has filled units units from base.
    void advance(qint64 units)
    {
        m_written.store(units * qint64(sizeof(char16_t)), std::memory_order_release);
        m_written.notify_one();
    }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_written.store(-1, std::memory_order_release);
        m_written.notify_one();
        m_thread.join();
    }

private:
    void run()
    {
        qint64 done = 0;
        for (;;) {
            const qint64 written = m_written.load(std::memory_order_acquire);
            if (written < 0)
                return;
            const qint64 target = std::min(written + Lead, m_limit);
            if (done >= target) {
                m_written.wait(written, std::memory_order_acquire);
                continue;
            }
            const qint64 next = std::min(done + Step, target);
            if (!PageAllocator::populate(m_base + done, static_cast<size_t>(next - done)))
                return;
            done = next;
        }
    }

    char *m_base;
    qint64 m_limit;
    std::atomic<qint64> m_written{0};
    std::thread m_thread;
};

// Reads the file a chunk ahead on a second thread, into two buffers used in turn, so that the
// kernel's copying overlaps decoding. Each chunk has Head free bytes before it.
class ChunkReader
{
public:
    static constexpr qint64 Head = 8;

    ChunkReader(int fd, qint64 offset, qint64 chunkSize)
        : m_fd(fd)
        , m_offset(offset)
        , m_chunkSize(chunkSize)
    {
        for (auto &slot : m_slots)
            slot.data.resize(Head + chunkSize);
        m_thread = std::thread([this] { run(); });
    }
    ~ChunkReader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next chunk: its bytes, 0 at the end, -1 on an error (with errorText). The buffer of
    // the chunk before is taken back. last: the file ended within it.
    qint64 next(char *&data, bool &last, QString &errorText)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_handed >= 0) {
            m_slots[m_handed % 2].full = false;
            m_changed.notify_all();
        }
        ++m_handed;
        Slot &slot = m_slots[m_handed % 2];
        m_changed.wait(lock, [&] { return slot.full; });
        data = slot.data.data() + Head;
        last = slot.last;
        if (slot.length < 0)
            errorText = qt_error_string(slot.error);
        return slot.length;
    }

private:
    struct Slot
    {
        std::vector<char> data;
        qint64 length = 0;
        int error = 0;
        bool last = false;
        bool full = false;
    };

    void run()
    {
        for (int k = 0;; ++k) {
            Slot &slot = m_slots[k % 2];
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !slot.full; });
                if (m_stop)
                    return;
            }
            qint64 got = 0;
            int error = 0;
            while (got < m_chunkSize) {
                char *to = slot.data.data() + Head + got;
                const ssize_t r = ::pread(m_fd, to, size_t(m_chunkSize - got), m_offset + got);
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0) {
                    error = errno;
                    break;
                }
                if (r == 0)
                    break;
                got += r;
            }
            m_offset += got;
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.length = error ? -1 : got;
            slot.error = error;
            slot.last = error || got < m_chunkSize;
            slot.full = true;
            m_changed.notify_all();
            if (slot.last)
                return;
        }
    }

    int m_fd;
    qint64 m_offset;
    qint64 m_chunkSize;
    Slot m_slots[2];
    int m_handed = -1;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

inline bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Decodes the n bytes at s into dst, which has room for n + 16 units; returns the units written.
// The offsets of the CR and LF units written go to breakAt (room for n), their number to breaks.
// ASCII is widened 16 bytes at a time and well-formed sequences are decoded here; anything
// else goes to the toolkit's decoder up to and including the next ASCII byte, where its
// state is empty again, so that it replaces exactly what it would in one whole pass.
qint64 decodeUtf8(const char *s, qint64 n, char16_t *dst, QTextCodec *decoder, qint64 &invalid, int32_t *breakAt,
                  qint64 &breaks)
{
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    char16_t *const first = dst;
    int32_t *const firstBreak = breakAt;
    qint64 i = 0;
    while (i < n) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        while (n - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(v, zero));
            if (_mm_movemask_epi8(v))
                break; // the scalar loop below takes the ASCII bytes before it
            const __m128i isBreak = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
            auto hits = static_cast<unsigned>(_mm_movemask_epi8(isBreak));
            const auto at = static_cast<int32_t>(dst - first);
            for (; hits; hits &= hits - 1)
                *breakAt++ = at + __builtin_ctz(hits);
            i += 16;
            dst += 16;
        }
#endif
        while (i < n && u[i] < 0x80) {
            if (u[i] == '\r' || u[i] == '\n')
                *breakAt++ = static_cast<int32_t>(dst - first);
            *dst++ = u[i++];
        }
        if (i >= n)
            break;
        const unsigned char b0 = u[i];
        if (b0 >= 0xC2 && b0 <= 0xDF && n - i >= 2 && isContinuation(u[i + 1])) {
            *dst++ = char16_t(((b0 & 0x1F) << 6) | (u[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (b0 >= 0xE0 && b0 <= 0xEF && n - i >= 3) {
            const unsigned char b1 = u[i + 1];
            const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
            if (b1 >= lo && b1 <= hi && isContinuation(u[i + 2])) {
                *dst++ = char16_t(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (u[i + 2] & 0x3F));
                i += 3;
                continue;
            }
        }
        if (b0 >= 0xF0 && b0 <= 0xF4 && n - i >= 4) {
            const unsigned char b1 = u[i + 1];
            const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
            if (b1 >= lo && b1 <= hi && isContinuation(u[i + 2]) && isContinuation(u[i + 3])) {
                const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12)
                                   | (char32_t(u[i + 2] & 0x3F) << 6) | (u[i + 3] & 0x3F);
                *dst++ = QChar::highSurrogate(c);
                *dst++ = QChar::lowSurrogate(c);
                i += 4;
                continue;
            }
        }
        qint64 j = i + 1;
        while (j < n && u[j] >= 0x80)
            ++j;
        const qint64 len = j - i + (j < n ? 1 : 0);
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString q = decoder->toUnicode(s + i, static_cast<int>(len), &state);
        for (qsizetype k = 0; k < q.size(); ++k) {
            if (q[k] == u'\r' || q[k] == u'\n')
                *breakAt++ = static_cast<int32_t>(dst - first + k);
        }
        std::memcpy(dst, q.utf16(), q.size() * sizeof(char16_t));
        dst += q.size();
        invalid += state.invalidChars;
        if (state.remainingChars > 0) {
            *dst++ = ReplacementChar;
            ++invalid;
        }
        i += len;
    }
    breaks = breakAt - firstBreak;
    return dst - first;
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
    const QString shownPath = ShownName::of(path);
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
        Prompter::warning(cannotRead.arg(shownPath, tr("It is not a regular file")));
        return false;
    }
    if (!chosen) {
        QString errorText;
        DetectFailure failure = DetectFailure::None;
        if (!detectCharEncoding(path, errorText, codec, bomLength, newLineCode, &failure)) {
            if (failure == DetectFailure::NoCodec)
                Prompter::warning(tr("No QTextCodec for %1.").arg(errorText));
            else
                Prompter::warning(cannotRead.arg(shownPath, errorText));
            return false;
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.isSequential()) {
        Prompter::warning(cannotRead.arg(shownPath, tr("It is not a regular file")));
        return false;
    }
    // Taken before the first read: a change made while the file is read counts as a change.
    const FileIdentity openedVersion = FileIdentity::ofOpen(file.handle());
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
        Prompter::warning(cannotRead.arg(shownPath, file.errorString()));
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
        Prompter::warning(cannotRead.arg(shownPath, tr("The text has 2147483648 characters or more")));
        return false;
    }

    // A file that gives nothing to read (the memory of a process) is refused before the text goes.
    char first = 0;
    if (file.peek(&first, 1) < 0) {
        Prompter::warning(cannotRead.arg(shownPath, file.errorString()));
        return false;
    }

    m_buffer->clear();
    Q_EMIT m_buffer->onCleared();
    qint64 invalid = 0;
    qint64 twoWay = 0;
    QString errorText;
    const ReadResult result = readText(file, codec, decoder, fileSize, invalid, twoWay, errorText);
    // One step for the whole load, so that maps, outline and preview see the new text.
    ++m_buffer->m_editCounter;
    if (result != ReadResult::Ok) {
        m_buffer->clear();
        Q_EMIT m_buffer->onCleared();
        if (result == ReadResult::TooLong)
            Prompter::warning(cannotRead.arg(shownPath, tr("The text has 2147483648 characters or more")));
        else if (result == ReadResult::ReadError)
            Prompter::warning(cannotRead.arg(shownPath, errorText));
        return false;
    }

    m_codec = codec;
    m_bomLength = bomLength;
    m_newLineCode = newLineCode;
    Q_EMIT fileLoading(100);
    setFullPath(path);
    m_lastModified = file.fileTime(QFileDevice::FileModificationTime);
    m_diskVersion = openedVersion;
    m_seenDiskVersion = FileIdentity();
    m_goneSeen = false;
    // Remembered for the save, which asks before it writes these.
    m_undecodable = invalid;
    m_keptReplacementChars = invalid > 0 ? std::max<qint64>(countReplacementChars() - invalid, 0) : 0;
    m_twoWayCodes = twoWay;
    m_loadCodec = codec;
    QStringList faults;
    if (invalid > 0) {
        faults << PluralText::pick(invalid,
                                   tr("%1 holds %n byte sequence that is not valid %2. It is shown as \uFFFD, "
                                      "and saving the file would write that character in its place."),
                                   tr("%1 holds %n byte sequences that are not valid %2. They are shown as \uFFFD, "
                                      "and saving the file would write that character in their place."))
                      .arg(shownPath, QString::fromLatin1(codec.name()));
    }
    if (twoWay > 0) {
        faults << PluralText::pick(twoWay,
                                   tr("%1 holds %n byte sequence that %2 reads as a character it writes with other "
                                      "bytes. Saving the file would change it."),
                                   tr("%1 holds %n byte sequences that %2 reads as characters it writes with other "
                                      "bytes. Saving the file would change them."))
                      .arg(shownPath, QString::fromLatin1(codec.name()));
    }
    if (!faults.isEmpty())
        Prompter::warning(faults.join(QStringLiteral("\n\n")));
    return true;
}

Document::ReadResult Document::readText(QFile &file, const TextCodec &codec, QTextCodec *decoder, qint64 fileSize,
                                        qint64 &invalid, qint64 &twoWay, QString &errorText)
{
    const bool counted = countsInvalid(codec);

    // Room for the whole text up front, so that appending never copies it. Units never
    // outnumber bytes (UTF-16: half the bytes); pages not written are never touched.
    const qint64 bytes = std::max<qint64>(fileSize - file.pos(), 0);
    const qint64 units = std::min<qint64>((codec.isUtf16() ? bytes / 2 : bytes) + 16, GapBuffer::MaxLength);
    m_buffer->reserve(units);
    const bool carryUtf8 = codec.encoding() == CharEncoding::Utf8;
    // Shift_JIS and EUC-JP are decoded by our own tables, in place as well.
    std::optional<JapaneseDecoder> japanese = JapaneseDecoder::make(codec);
    const bool inPlace = carryUtf8 || japanese;
    std::optional<Prefaulter> prefaulter;
    const char16_t *start = nullptr;
    const qint64 size0 = m_buffer->size();
    if (inPlace && bytes >= PrefaultBytes && m_buffer->store().endReserve() >= units) {
        char16_t *reserve = m_buffer->appendSpace(units);
        start = m_buffer->store().data();
        try {
            prefaulter.emplace(reserve, units);
        } catch (const std::system_error &) {
            // No thread: the pages are faulted in as written.
        }
    }
    auto append = [this](const QString &s) {
        if (s.isEmpty())
            return ReadResult::Ok;
        if (m_buffer->size() + s.size() > GapBuffer::MaxLength)
            return ReadResult::TooLong;
        return m_buffer->basicInsertText(m_buffer->size(), s) ? ReadResult::Ok : ReadResult::NoMemory;
    };
    // After chunk i, whose have bytes went straight into the store.
    auto placed = [&](qint64 i, qint64 have) {
        if (i == 0 && prefaulter) {
            // The table grows by doubling, copying and faulting in every step: take the
            // room the first chunk's line density foretells at once. Pages past the
            // real end are never touched.
            const qint64 perChunk = m_buffer->lineCount() + 1;
            m_buffer->reserveLines(std::min<qint64>(perChunk * (bytes / std::max<qint64>(have, 1) + 1) * 5 / 4,
                                                    bytes + 2));
        }
        if (prefaulter) {
            if (m_buffer->store().data() == start)
                prefaulter->advance(m_buffer->size() - size0);
            else
                prefaulter.reset(); // the block moved
        }
    };

    // One state for the whole file, so that a character split by a chunk border decodes whole.
    // A UTF-8 sequence cut by the border is carried into the next chunk instead: the toolkit's
    // decoder loses the byte after a held lead byte when that byte is no continuation.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    std::optional<ChunkReader> reader;
    QByteArray chunk;
    try {
        if (prefaulter && file.handle() >= 0) {
            try {
                reader.emplace(file.handle(), file.pos(), LoadChunkSize);
            } catch (const std::system_error &) {
                // No thread: this one reads.
            }
        }
        if (!reader)
            chunk.resize(ChunkReader::Head + LoadChunkSize);
    } catch (const std::bad_alloc &) {
        return ReadResult::NoMemory;
    }
    char carry[4] = {};
    std::vector<int32_t> breakAt; // grown to the longest piece
    std::vector<char16_t> spare;  // grown to a piece that may not fit the store's limit
    qint64 carried = 0;
    const qint64 divisor = std::max<qint64>(fileSize, 1);
    qint64 given = 0;
    bool last = false;
    // To the end of what can be read, whatever the size said: files of the system's own (the
    // process information) give 0 and hold text all the same.
    for (qint64 i = 0; !reader || !last; ++i) {
        if (i * LoadChunkSize < fileSize)
            Q_EMIT fileLoading(static_cast<int>(i * 100 * LoadChunkSize / divisor));
        char *data = reader ? nullptr : chunk.data() + ChunkReader::Head;
        const qint64 n = reader ? reader->next(data, last, errorText) : file.read(data, LoadChunkSize);
        if (n < 0) {
            if (!reader)
                errorText = file.errorString();
            return ReadResult::ReadError;
        }
        if (n == 0)
            break;
        // Those files give gigabytes as well (/proc/self/pagemap): beyond the size told, only so much is read.
        given += n;
        if (given > bytes + ReadOnlyFile::BeyondSizeBytes) {
            errorText = tr("It gives more than %1 bytes, though its size is %2")
                            .arg(bytes + ReadOnlyFile::BeyondSizeBytes)
                            .arg(fileSize);
            return ReadResult::ReadError;
        }
        // The bytes carried from the chunk before go in front of it.
        char *const buf = data - carried;
        std::memcpy(buf, carry, carried);
        qint64 have = carried + n;
        carried = carryUtf8 ? incompleteUtf8Tail(buf, have) : 0;
        have -= carried;
        std::memcpy(carry, buf + have, carried);
        if (japanese) {
            const ReadResult r = decodeJapanese(*japanese, buf, have, breakAt, spare);
            if (r != ReadResult::Ok)
                return r;
            placed(i, have);
            continue;
        }
        if (carryUtf8) {
            // Straight into the store's end reserve: no string per chunk, no second copy.
            char16_t *dst = m_buffer->size() + have + 16 <= GapBuffer::MaxLength ? m_buffer->appendSpace(have + 16)
                                                                                   : nullptr;
            if (dst) {
                // In pieces small enough that the line scan finds the units still in cache. A
                // piece ends after an ASCII byte, where no sequence is open.
                const auto *u = reinterpret_cast<const unsigned char *>(buf);
                for (qint64 from = 0; from < have;) {
                    qint64 to = std::min(have, from + DecodePiece);
                    while (to < have && u[to - 1] >= 0x80)
                        ++to;
                    if (qint64(breakAt.size()) < to - from) {
                        try {
                            breakAt.resize(to - from);
                        } catch (const std::bad_alloc &) {
                            return ReadResult::NoMemory;
                        }
                    }
                    qint64 breaks = 0;
                    dst = m_buffer->appendSpace(have - from + 16); // within the room taken above
                    if (!dst)
                        return ReadResult::NoMemory;
                    const qint64 units = decodeUtf8(buf + from, to - from, dst, decoder, invalid,
                                                    breakAt.data(), breaks);
                    if (!m_buffer->appendPlaced(units, breakAt.data(), breaks))
                        return ReadResult::NoMemory;
                    from = to;
                }
                placed(i, have);
                continue;
            }
        }
        QString text;
        try {
            text = decoder->toUnicode(buf, static_cast<int>(have), &state);
        } catch (const std::bad_alloc &) {
            return ReadResult::NoMemory;
        }
        if (!counted)
            invalid += countReplacements(text);
        const ReadResult r = append(text);
        if (r != ReadResult::Ok)
            return r;
    }
    if (japanese) {
        // A character cut off by the end of the file.
        const QString tail = japanese->finish();
        invalid += japanese->invalid();
        twoWay += japanese->twoWay();
        return append(tail);
    }
    if (carried > 0)
        decoder->toUnicode(carry, static_cast<int>(carried), &state); // kept back as remainingChars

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

// In pieces small enough that the line scan finds the units still in cache. A piece ends after an
// ASCII byte, which ends any character: the decoder then seldom hands a cut one to the codec.
Document::ReadResult Document::decodeJapanese(JapaneseDecoder &decoder, const char *bytes, qint64 n,
                                              std::vector<int32_t> &breakAt, std::vector<char16_t> &spare)
{
    const auto *u = reinterpret_cast<const unsigned char *>(bytes);
    for (qint64 from = 0; from < n;) {
        qint64 to = std::min(n, from + DecodePiece);
        while (to < n && u[to - 1] >= 0x80)
            ++to;
        const qint64 room = to - from + JapaneseDecoder::ExtraRoom;
        char16_t *dst = m_buffer->size() + room <= GapBuffer::MaxLength ? m_buffer->appendSpace(room) : nullptr;
        try {
            if (qint64(breakAt.size()) < room)
                breakAt.resize(room);
            if (!dst)
                spare.resize(room); // near the store's limit: decoded aside, added when it fits
        } catch (const std::bad_alloc &) {
            return ReadResult::NoMemory;
        }
        qint64 breaks = 0;
        if (dst) {
            const qint64 units = decoder.decode(bytes + from, to - from, dst, breakAt.data(), breaks);
            if (!m_buffer->appendPlaced(units, breakAt.data(), breaks))
                return ReadResult::NoMemory;
        } else {
            const qint64 units = decoder.decode(bytes + from, to - from, spare.data(), breakAt.data(), breaks);
            if (m_buffer->size() + units > GapBuffer::MaxLength)
                return ReadResult::TooLong;
            if (!m_buffer->basicInsertText(m_buffer->size(), spare.data(), units))
                return ReadResult::NoMemory;
        }
        from = to;
    }
    return ReadResult::Ok;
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
    const QString oldPath = m_fullPath;
    const QString oldName = m_fileName;
    if (path.isEmpty()) {
        m_fullPath.clear();
        m_fileName.clear();
    } else {
        const QFileInfo info(path);
        const QString full = info.absoluteFilePath();
        if (full != m_fullPath) {
            m_diskVersion = FileIdentity::of(full);
            m_seenDiskVersion = FileIdentity();
            m_goneSeen = false;
        }
        m_fullPath = full;
        m_fileName = info.fileName();
    }
    if (m_fullPath != oldPath || m_fileName != oldName)
        Q_EMIT nameChanged();
}

void Document::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    Q_EMIT nameChanged();
}

bool Document::changedOnDisk() const
{
    if (m_fullPath.isEmpty())
        return false;
    const FileIdentity now = FileIdentity::of(m_fullPath);
    return now.exists() && !now.sameVersion(m_diskVersion);
}

bool Document::unseenChangeOnDisk() const
{
    if (m_fullPath.isEmpty())
        return false;
    const FileIdentity now = FileIdentity::of(m_fullPath);
    return now.exists() && !now.sameVersion(m_diskVersion) && !now.sameVersion(m_seenDiskVersion);
}

void Document::markDiskVersionSeen()
{
    if (m_fullPath.isEmpty())
        return;
    m_seenDiskVersion = FileIdentity::of(m_fullPath);
    m_goneSeen = goneFromDisk();
}

bool Document::goneFromDisk() const
{
    if (m_fullPath.isEmpty() || !m_diskVersion.exists())
        return false;
    // Only a name that finds nothing: a folder that cannot be read says nothing of the file.
    const FileIdentity now = FileIdentity::of(m_fullPath);
    return !now.exists() && now.error() == 0;
}

bool Document::unseenGoneFromDisk() const
{
    return !m_goneSeen && goneFromDisk();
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
    for (DocumentView *v : m_views)
        v->settleCursor(v == view);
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
