/*
 * Gives the outline pane the layout of a view's text, and remembers the result for the few most
 * recent buffers. layout() answers from the remembered result when the text is unchanged, lays out
 * again for a new filter, and parses a short text on the calling thread. A long text, or a large
 * outline under a new filter, goes to a thread pool worker as a Job, and at most one job runs at a
 * time. The worker reads through a Channel that feed() fills from a snapshot in bounded pieces
 * when asked through queued calls. finish() takes the worker's answer, matched by id, stores it
 * and emits parsed().
 */
#include "OutlineSource.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "Buffer.h"
#include "EditView.h"
#include "OutlineParser.h"
#include "OutlineTable.h"
#include "TextSnapshot.h"
#include "Tokenizer.h"
#include "TypeSettings.h"

namespace {

// When a result for a new buffer is stored, those of closed buffers go first, then the least
// recent one beyond this count.
constexpr size_t RememberedDocuments = 4;
// The text goes to the worker in pieces of this many units (small enough for the heap to reuse their memory),
// with at most HighWater units on the way; it asks for more below LowWater.
constexpr int64_t Piece = 32768;
// That is 262144 units at most on the way, with more asked for below 131072.
constexpr int64_t HighWater = 8 * Piece;
constexpr int64_t LowWater = HighWater / 2;

using Layout = OutlineSource::Layout;
using Table = std::shared_ptr<const OutlineTable>;

Tokenizer::Skip skipOf(OutlineSource::Syntax syntax, const QString &lineComment)
{
    return Tokenizer::Skip{lineComment, syntax == OutlineSource::Syntax::Cpp};
}

void parse(OutlineTable &table, Tokenizer &tk, OutlineSource::Syntax syntax)
{
    OutlineItems unfinished;
    if (syntax == OutlineSource::Syntax::Cpp)
        parseCppOutline(unfinished, tk, &table);
    else if (syntax == OutlineSource::Syntax::Html)
        parseHtmlOutline(unfinished, tk, &table);
    // finish runs whichever parser was called, also when none matched.
    table.finish();
}

// The entries of table under the filter; when it has the names of the table laid out before under the same
// filter, those entries with the new lines.
std::shared_ptr<OutlineLayout> layOut(const Table &table, OutlineSource::Syntax syntax, const QString &filter,
                                      const Table &beforeTable, const Layout &before)
{
    std::shared_ptr<OutlineLayout> layout;
    // withLines keeps the old row order, which is right only when filter, syntax, names and entry
    // structure all agree; then only line numbers change.
    if (before && beforeTable && before->filter() == filter && before->syntax() == syntax
        && table->sharesNamesWith(*beforeTable) && table->sameStructure(*beforeTable))
        layout = before->withLines(table);
    else
        layout = OutlineLayout::build(table, syntax, filter);
    // This is also called when before is null, which clears any earlier comparison.
    layout->compareWith(before);
    return layout;
}

} // namespace

// Between the window's thread and a worker: the text on its way, piece by piece.
struct OutlineSource::Channel
{
    std::mutex mutex;
    std::condition_variable changed;
    // Null once the source is gone.
    OutlineSource *receiver = nullptr;
    std::deque<std::u16string> pieces;
    // Units of the first piece already read, and units not yet read in all.
    size_t frontRead = 0;
    int64_t queued = 0;
    // The snapshot was read to its end, or lost (the text went, or too much of it changed).
    bool ended = false;
    bool lost = false;
    // A request for more is on its way to the window's thread.
    bool asked = false;

    // Called with the mutex held.
    void ask()
    {
        // Only one request is outstanding at a time, since feed clears asked, and nothing is
        // posted once the source is gone.
        if (asked || !receiver)
            return;
        asked = true;
        OutlineSource *source = receiver;
        // Posted with the source as context, so feed runs on the source's thread.
        QMetaObject::invokeMethod(source, [source] { source->feed(); }, Qt::QueuedConnection);
    }
};

// The work under way: its text (for a parse) and what it is for.
struct OutlineSource::Job
{
    uint64_t id = 0;
    QPointer<Buffer> buffer;
    int changeCount = -1;
    QString typeName;
    // Null for a new layout of a parsed table.
    std::unique_ptr<TextSnapshot> snapshot;
};

// The worker's end of the channel.
class OutlineSource::Reader : public TextSource
{
public:
    Reader(std::shared_ptr<Channel> channel, int64_t size)
        : m_channel(std::move(channel))
        , m_size(size)
    {
    }

    // The size of the whole snapshot, not of what has arrived so far.
    int64_t size() const override { return m_size; }
    bool isLost() const override { return m_lost; }
    int64_t read(char16_t *dst, int64_t max) override
    {
        Channel &ch = *m_channel;
        std::unique_lock<std::mutex> lock(ch.mutex);
        for (;;) {
            // Loss wins over pieces still queued: the worker gets 0 with isLost set and stops.
            if (ch.lost) {
                m_lost = true;
                return 0;
            }
            if (!ch.pieces.empty())
                break;
            // Only a snapshot that was read to its end, with every piece taken, gives 0 without
            // loss.
            if (ch.ended)
                return 0;
            // Asks for more and sleeps until feed or the destructor notifies; the loop then checks
            // again.
            ch.ask();
            ch.changed.wait(lock);
        }
        int64_t n = 0;
        // Copies across pieces until max is reached or the queue runs dry, so a call may return
        // less than max.
        while (n < max && !ch.pieces.empty()) {
            const std::u16string &front = ch.pieces.front();
            const int64_t take = std::min<int64_t>(max - n, int64_t(front.size() - ch.frontRead));
            std::copy_n(front.data() + ch.frontRead, take, dst + n);
            n += take;
            ch.frontRead += size_t(take);
            if (ch.frontRead == front.size()) {
                ch.pieces.pop_front();
                ch.frontRead = 0;
            }
        }
        ch.queued -= n;
        // For example, with 262144 queued, a read of 150000 leaves 112144, which is below 131072,
        // so more is asked for while the worker still has text.
        if (ch.queued < LowWater && !ch.ended)
            ch.ask();
        return n;
    }

private:
    std::shared_ptr<Channel> m_channel;
    int64_t m_size;
    bool m_lost = false;
};

OutlineSource::Syntax OutlineSource::syntaxOf(const QString &typeName)
{
    // CPP and HLSL both use the C++ parser; every other type has no parser.
    if (typeName == QLatin1String("CPP") || typeName == QLatin1String("HLSL"))
        return Syntax::Cpp;
    if (typeName == QLatin1String("HTML"))
        return Syntax::Html;
    return Syntax::None;
}

OutlineSource::OutlineSource(QObject *parent)
    : QObject(parent)
{
}

OutlineSource::~OutlineSource()
{
    // Under the mutex, a worker blocked in read wakes and stops as lost, and a finishing worker
    // finds no receiver and posts nothing. The worker keeps the channel alive through its own
    // shared_ptr.
    if (m_channel) {
        const std::lock_guard<std::mutex> lock(m_channel->mutex);
        m_channel->receiver = nullptr;
        m_channel->lost = true;
        m_channel->changed.notify_all();
    }
}

qint64 OutlineSource::textHeld() const
{
    if (!m_job || !m_channel)
        return 0;
    const std::lock_guard<std::mutex> lock(m_channel->mutex);
    // The text on its way to the worker plus what the snapshot holds; this is 0 while no job runs.
    return m_channel->queued + (m_job->snapshot ? m_job->snapshot->heldUnits() : 0);
}

OutlineSource::Result *OutlineSource::resultOf(const Buffer *buffer)
{
    for (size_t i = 0; i < m_results.size(); ++i) {
        if (m_results[i].buffer == buffer) {
            // Moves the found result to the front and keeps the others in order, so the list stays
            // most recent first.
            std::rotate(m_results.begin(), m_results.begin() + qsizetype(i), m_results.begin() + qsizetype(i) + 1);
            return &m_results.front();
        }
    }
    return nullptr;
}

void OutlineSource::store(Result result)
{
    // resultOf has already moved it to the front, so replacing it in place keeps the order.
    if (Result *old = resultOf(result.buffer)) {
        *old = std::move(result);
        return;
    }
    // Results of closed documents go first.
    std::erase_if(m_results, [](const Result &r) { return r.buffer.isNull(); });
    m_results.insert(m_results.begin(), std::move(result));
    if (m_results.size() > RememberedDocuments)
        m_results.pop_back();
}

Layout OutlineSource::layout(EditView *view, const QString &filter, int &changeCount, bool mayParse)
{
    Buffer *buffer = view ? view->buffer() : nullptr;
    if (!buffer)
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    const int count = view->editCounter();
    const QString typeName = view->typeName();
    const Syntax syntax = syntaxOf(typeName);
    Result *known = resultOf(buffer);
    // A result made under another type name is not used, because the syntax may differ.
    if (known && known->typeName != typeName)
        known = nullptr;

    if (known && known->changeCount == count) {
        changeCount = count;
        if (known->layout->filter() == filter)
            return known->layout;
        // The same items under another filter.
        if (qint64(known->table->size()) < m_asyncItems) {
            known->layout = layOut(known->table, syntax, filter, nullptr, known->layout);
            m_lastCostNs = clock.nsecsElapsed();
            return known->layout;
        }
        // A layout-only job has no snapshot. While any job runs none starts, and the old layout
        // comes back under its old filter.
        if (!m_job) {
            auto job = std::make_unique<Job>();
            job->buffer = buffer;
            job->changeCount = count;
            job->typeName = typeName;
            start(std::move(job), known, syntax, filter);
        }
        return known->layout;
    }
    // The text changed but parsing is not allowed, so the caller gets the stale result with its
    // own change count, or null and -1.
    if (!mayParse) {
        changeCount = known ? known->changeCount : -1;
        return known ? known->layout : nullptr;
    }

    TypeSettings *settings = view->typeSettings();
    const QString lineComment = settings ? settings->text(TypeSettings::Text::LineComment) : QString();
    // With no syntax, or a text below m_asyncThreshold (1 << 20 units unless set), the parse
    // happens here; with no syntax the table gets no items.
    if (syntax == Syntax::None || buffer->size() < m_asyncThreshold) {
        // Built against the known table, so names that did not change keep its storage and layOut
        // can reuse the rows.
        auto table = std::make_shared<OutlineTable>(known ? known->table : nullptr);
        if (syntax != Syntax::None) {
            Tokenizer tk(buffer, 0, buffer->size(), skipOf(syntax, lineComment));
            parse(*table, tk, syntax);
        }
        const Layout layout =
            layOut(table, syntax, filter, known ? known->table : nullptr, known ? known->layout : nullptr);
        store({buffer, count, typeName, table, layout});
        m_lastCostNs = clock.nsecsElapsed();
        ++m_parseCount;
        changeCount = count;
        return layout;
    }

    // A job already under way, for this text or an older one, is left to finish; nothing new
    // starts before then.
    if (!m_job) {
        auto job = std::make_unique<Job>();
        job->buffer = buffer;
        job->changeCount = count;
        job->typeName = typeName;
        job->snapshot = std::make_unique<TextSnapshot>(*buffer);
        // Filter and line comment travel with the job; the snapshot stays here.
        start(std::move(job), known, syntax, filter, lineComment);
        m_lastCostNs = clock.nsecsElapsed();
    }
    // The old outline comes back with its own change count, so the caller can tell that the text
    // has moved on.
    changeCount = known ? known->changeCount : -1;
    return known ? known->layout : nullptr;
}

void OutlineSource::start(std::unique_ptr<Job> job, const Result *before, Syntax syntax, const QString &filter,
                          const QString &lineComment)
{
    // finish drops any answer whose id is not the current job's.
    job->id = ++m_jobs;
    m_channel = std::make_shared<Channel>();
    m_channel->receiver = this;
    const Table beforeTable = before ? before->table : nullptr;
    const Layout beforeLayout = before ? before->layout : nullptr;
    const bool parses = job->snapshot != nullptr;
    const int64_t size = parses ? job->snapshot->size() : 0;
    const uint64_t id = job->id;
    m_job = std::move(job);
    // Queues the first pieces before the worker starts, so its first read need not wait for a
    // request.
    if (parses)
        feed();
    // The worker gets its own shared pointers and strings, and reaches this object only through
    // the posted finish.
    QThreadPool::globalInstance()->start([channel = m_channel, id, parses, size, syntax, filter, lineComment,
                                          beforeTable, beforeLayout]() {
        QElapsedTimer clock;
        clock.start();
        Done done;
        if (parses) {
            Reader reader(channel, size);
            Tokenizer tk(reader, skipOf(syntax, lineComment));
            auto table = std::make_shared<OutlineTable>(beforeTable);
            parse(*table, tk, syntax);
            done.window = tk.largestWindow();
            // A lost snapshot leaves done.table null, so finish stores nothing.
            if (!reader.isLost()) {
                done.layout = layOut(table, syntax, filter, beforeTable, beforeLayout);
                done.table = std::move(table);
            }
        } else {
            done.table = beforeTable;
            // The known table under the new filter, built anew and compared with the old layout.
            done.layout = layOut(beforeTable, syntax, filter, nullptr, beforeLayout);
        }
        done.parseNs = clock.nsecsElapsed();
        // receiver is read under the mutex, so no finish is posted after the destructor has
        // cleared it.
        const std::lock_guard<std::mutex> lock(channel->mutex);
        if (OutlineSource *receiver = channel->receiver) {
            QMetaObject::invokeMethod(
                receiver, [receiver, id, done = std::move(done)]() mutable { receiver->finish(id, std::move(done)); },
                Qt::QueuedConnection);
        }
    });
}

void OutlineSource::feed()
{
    if (!m_job || !m_job->snapshot || !m_channel)
        return;
    QElapsedTimer clock;
    clock.start();
    Channel &ch = *m_channel;
    int64_t room;
    {
        const std::lock_guard<std::mutex> lock(ch.mutex);
        // asked is cleared first, so the worker can ask again while the snapshot is read below.
        ch.asked = false;
        // For example, with 100000 queued the room is 162144, which goes as four pieces of 32768
        // and one of 31072.
        room = HighWater - ch.queued;
    }
    TextSnapshot &snapshot = *m_job->snapshot;
    std::vector<std::u16string> fresh;
    int64_t added = 0;
    // The snapshot is read outside the lock, so the worker keeps taking what is already queued.
    while (room > 0 && snapshot.position() < snapshot.size() && !snapshot.isLost()) {
        const int64_t n = std::min({Piece, room, snapshot.size() - snapshot.position()});
        std::u16string piece(size_t(n), u'\0');
        const int64_t got = snapshot.read(piece.data(), n);
        if (got <= 0)
            break;
        piece.resize(size_t(got));
        fresh.push_back(std::move(piece));
        room -= got;
        added += got;
    }
    {
        const std::lock_guard<std::mutex> lock(ch.mutex);
        for (std::u16string &piece : fresh)
            ch.pieces.push_back(std::move(piece));
        ch.queued += added;
        ch.lost = ch.lost || snapshot.isLost();
        ch.ended = snapshot.position() >= snapshot.size();
        // The peak of text queued plus text held by the snapshot.
        m_largestQueued = std::max<qint64>(m_largestQueued, ch.queued + snapshot.heldUnits());
    }
    // Notified after the lock is released.
    ch.changed.notify_all();
    m_lastCostNs += clock.nsecsElapsed();
}

void OutlineSource::finish(uint64_t id, Done done)
{
    if (!m_job || m_job->id != id)
        return;
    // Taking the job out clears isParsing, so the next layout call may start another job.
    const std::unique_ptr<Job> job = std::move(m_job);
    const bool wasParse = job->snapshot != nullptr;
    m_channel.reset();
    if (wasParse) {
        ++m_parseCount;
        m_lastParseNs = done.parseNs;
        // The peak held is the queued peak plus the tokenizer's largest window.
        m_largestHeld = std::max(m_largestHeld, m_largestQueued + done.window);
        m_largestQueued = 0;
    }
    if (job->buffer && done.table) {
        if (wasParse) {
            // Stored with the change count the snapshot was taken at, so an edit made since still
            // counts as a new text.
            store({job->buffer, job->changeCount, job->typeName, done.table, done.layout});
        } else if (Result *known = resultOf(job->buffer); known && known->table == done.table) {
            known->layout = done.layout;
        }
    }
    // Emitted for every current job, also when nothing was stored.
    emit parsed();
}
