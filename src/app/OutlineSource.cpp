#include "OutlineSource.h"

#include <QElapsedTimer>
#include <QThreadPool>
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

const OutlineItems *OutlineSource::items(EditView *view, int &changeCount, bool mayParse)
{
    Buffer *buffer = view ? view->buffer() : nullptr;
    if (!buffer)
        return nullptr;
    const int count = view->editCounter();
    const QString typeName = view->typeName();
    const bool sameText = m_result.buffer == buffer && m_result.typeName == typeName;
    if (sameText && m_result.changeCount == count) {
        changeCount = count;
        return &m_result.items;
    }
    if (!mayParse) {
        changeCount = m_result.changeCount;
        return sameText ? &m_result.items : nullptr;
    }

    const Syntax syntax = syntaxOf(typeName);
    TypeSettings *settings = view->typeSettings();
    const QString lineComment = settings ? settings->text(TypeSettings::Text::LineComment) : QString();
    QElapsedTimer clock;
    clock.start();
    if (syntax == Syntax::None || buffer->size() < m_asyncThreshold) {
        OutlineItems items;
        parse(items, *buffer, syntax, lineComment);
        m_result = {buffer, count, typeName, std::move(items)};
        m_lastCostNs = clock.nsecsElapsed();
        ++m_parseCount;
        changeCount = count;
        return &m_result.items;
    }

    if (!m_running) {
        m_running = true;
        // The worker gets its own copy: the text may change while it parses.
        QString text = getText(*buffer, 0, buffer->size());
        m_lastCostNs = clock.nsecsElapsed();
        QThreadPool::globalInstance()->start(
            [channel = m_channel, text = std::move(text), syntax, lineComment, source = QPointer<Buffer>(buffer),
             count, typeName]() mutable {
                OutlineItems items;
                {
                    Buffer copy;
                    copy.basicInsertText(0, text);
                    text = QString();
                    parse(items, copy, syntax, lineComment);
                }
                const std::lock_guard<std::mutex> lock(channel->mutex);
                if (OutlineSource *receiver = channel->receiver) {
                    QMetaObject::invokeMethod(
                        receiver,
                        [receiver, source, count, typeName, items = std::move(items)]() mutable {
                            receiver->finish(source, count, typeName, std::move(items));
                        },
                        Qt::QueuedConnection);
                }
            });
    }
    if (!sameText)
        return nullptr;
    changeCount = m_result.changeCount;
    return &m_result.items;
}

void OutlineSource::finish(const QPointer<Buffer> &buffer, int changeCount, const QString &typeName,
                           OutlineItems items)
{
    m_running = false;
    ++m_parseCount;
    if (buffer)
        m_result = {buffer, changeCount, typeName, std::move(items)};
    emit parsed();
}
