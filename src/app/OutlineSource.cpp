#include "OutlineSource.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <algorithm>
#include <mutex>

#include "Buffer.h"
#include "EditView.h"
#include "OutlineParser.h"
#include "Tokenizer.h"
#include "TypeSettings.h"

// How a worker reaches its source, which may be gone by the time the worker ends.
struct OutlineSource::Channel
{
    std::mutex mutex;
    OutlineSource *receiver = nullptr;
};

namespace {

void parse(OutlineItems &items, const Buffer &buffer, OutlineSource::Syntax syntax, const QString &lineComment)
{
    if (syntax == OutlineSource::Syntax::Cpp) {
        Tokenizer tk(&buffer, 0, buffer.size(), Tokenizer::Skip{lineComment, true});
        parseCppOutline(items, tk);
    } else if (syntax == OutlineSource::Syntax::Html) {
        Tokenizer tk(&buffer, 0, buffer.size(), Tokenizer::Skip{lineComment, false});
        parseHtmlOutline(items, tk);
    }
}

} // namespace

OutlineSource::Syntax OutlineSource::syntaxOf(const QString &typeName)
{
    if (typeName == QLatin1String("CPP") || typeName == QLatin1String("HLSL"))
        return Syntax::Cpp;
    if (typeName == QLatin1String("HTML"))
        return Syntax::Html;
    return Syntax::None;
}

OutlineSource::OutlineSource(QObject *parent)
    : QObject(parent)
    , m_channel(std::make_shared<Channel>())
{
    m_channel->receiver = this;
}

OutlineSource::~OutlineSource()
{
    const std::lock_guard<std::mutex> lock(m_channel->mutex);
    m_channel->receiver = nullptr;
}

namespace {
constexpr size_t RememberedDocuments = 4;
} // namespace

OutlineSource::Result *OutlineSource::resultOf(const Buffer *buffer)
{
    for (size_t i = 0; i < m_results.size(); ++i) {
        if (m_results[i].buffer == buffer) {
            std::rotate(m_results.begin(), m_results.begin() + qsizetype(i), m_results.begin() + qsizetype(i) + 1);
            return &m_results.front();
        }
    }
    return nullptr;
}

void OutlineSource::store(Result result)
{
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

OutlineSource::Items OutlineSource::items(EditView *view, int &changeCount, bool mayParse)
{
    Buffer *buffer = view ? view->buffer() : nullptr;
    if (!buffer)
        return nullptr;
    const int count = view->editCounter();
    const QString typeName = view->typeName();
    Result *known = resultOf(buffer);
    if (known && known->typeName != typeName)
        known = nullptr;
    if (known && known->changeCount == count) {
        changeCount = count;
        return known->items;
    }
    if (!mayParse) {
        changeCount = known ? known->changeCount : -1;
        return known ? known->items : nullptr;
    }

    const Syntax syntax = syntaxOf(typeName);
    TypeSettings *settings = view->typeSettings();
    const QString lineComment = settings ? settings->text(TypeSettings::Text::LineComment) : QString();
    QElapsedTimer clock;
    clock.start();
    if (syntax == Syntax::None || buffer->size() < m_asyncThreshold) {
        auto items = std::make_shared<OutlineItems>();
        parse(*items, *buffer, syntax, lineComment);
        store({buffer, count, typeName, items});
        m_lastCostNs = clock.nsecsElapsed();
        ++m_parseCount;
        changeCount = count;
        return items;
    }

    if (!m_running) {
        m_running = true;
        // The worker gets its own copy: the text may change while it parses.
        QString copy = std::move(m_copy);
        const qsizetype size = qsizetype(buffer->size());
        // Room for some typing, so that the next copies fit.
        if (copy.capacity() < size)
            copy.reserve(size + size / 16 + 1024);
        copy.resize(size);
        buffer->copyText(0, reinterpret_cast<char16_t *>(copy.data()), buffer->size());
        m_lastCostNs = clock.nsecsElapsed();
        QThreadPool::globalInstance()->start(
            [channel = m_channel, copy = std::move(copy), syntax, lineComment, source = QPointer<Buffer>(buffer),
             count, typeName]() mutable {
                auto items = std::make_shared<OutlineItems>();
                {
                    Buffer text;
                    text.basicInsertText(0, copy);
                    parse(*items, text, syntax, lineComment);
                }
                const std::lock_guard<std::mutex> lock(channel->mutex);
                if (OutlineSource *receiver = channel->receiver) {
                    QMetaObject::invokeMethod(
                        receiver,
                        [receiver, source, count, typeName, items = Items(std::move(items)),
                         copy = std::move(copy)]() mutable {
                            receiver->finish(source, count, typeName, std::move(items), std::move(copy));
                        },
                        Qt::QueuedConnection);
                }
            });
    }
    changeCount = known ? known->changeCount : -1;
    return known ? known->items : nullptr;
}

void OutlineSource::finish(const QPointer<Buffer> &buffer, int changeCount, const QString &typeName, Items items,
                           QString copy)
{
    m_running = false;
    ++m_parseCount;
    m_copy = std::move(copy);
    if (buffer)
        store({buffer, changeCount, typeName, std::move(items)});
    emit parsed();
}
