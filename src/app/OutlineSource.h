#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "OutlineItem.h"

class Buffer;
class EditView;

// The outline items of a view's text, parsed once per text: the same buffer at the same change count and type
// is not parsed again, and the last few documents are remembered, so switching tabs or editing the filter
// does not parse. Long texts are parsed from a copy on a worker thread, so the window stays responsive.
class OutlineSource : public QObject
{
    Q_OBJECT

public:
    enum class Syntax { None, Cpp, Html };
    static Syntax syntaxOf(const QString &typeName);

    using Items = std::shared_ptr<const OutlineItems>;

    explicit OutlineSource(QObject *parent = nullptr);
    ~OutlineSource() override;

    // The items of the view's text, with the change count they belong to. When the text changed since the last
    // parse of a long text, the older items of the same buffer come back while a worker parses the new text
    // (parsed() follows); null when there are none yet. Without mayParse only what is at hand comes back.
    Items items(EditView *view, int &changeCount, bool mayParse = true);

    // Texts of at least this many units go to the worker.
    void setAsyncThreshold(qint64 units) { m_asyncThreshold = units; }
    bool isParsing() const { return m_running; }
    // GUI-thread time of the last request that parsed or copied, in nanoseconds.
    qint64 lastCostNs() const { return m_lastCostNs; }
    int parseCount() const { return m_parseCount; }

signals:
    void parsed();

private:
    struct Channel;
    struct Result
    {
        QPointer<Buffer> buffer;
        int changeCount = -1;
        QString typeName;
        Items items;
    };

    void finish(const QPointer<Buffer> &buffer, int changeCount, const QString &typeName, Items items,
                QString copy);
    // The remembered result of the buffer, moved to the front; null when there is none.
    Result *resultOf(const Buffer *buffer);
    void store(Result result);

    // Most recent first.
    std::vector<Result> m_results;
    std::shared_ptr<Channel> m_channel;
    // The copy a worker parses; handed back and reused, so that its memory is not faulted in anew each time.
    QString m_copy;
    bool m_running = false;
    qint64 m_asyncThreshold = qint64(1) << 20;
    qint64 m_lastCostNs = 0;
    int m_parseCount = 0;
};
