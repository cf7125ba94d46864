#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "OutlineLayout.h"

class Buffer;
class EditView;
class OutlineTable;

// The outline of a view's text, laid out for the pane under a filter. A text is parsed once (the same buffer at
// the same change count and type is not parsed again, and the last few documents are remembered, so switching
// tabs or editing the filter does not parse). Long texts are parsed on a worker, which is handed a snapshot of
// the text piece by piece: no copy of the whole text is made, and nothing of it is held between parses. Long
// outlines are laid out on the worker too, so the window's thread only swaps the result in.
class OutlineSource : public QObject
{
    Q_OBJECT

public:
    using Syntax = OutlineLayout::Syntax;
    using Layout = std::shared_ptr<const OutlineLayout>;
    static Syntax syntaxOf(const QString &typeName);

    explicit OutlineSource(QObject *parent = nullptr);
    ~OutlineSource() override;

    // The entries of the view's text under the filter, with the change count of the text they were parsed from.
    // When the text or the filter changed since, the entries at hand come back (of an older text, or of another
    // filter; null when there are none) while a worker makes the new ones (parsed() follows). Without mayParse
    // no parse is started; a new filter is still laid out.
    Layout layout(EditView *view, const QString &filter, int &changeCount, bool mayParse = true);

    // Texts of at least this many units are parsed on the worker, and outlines of this many items laid out there.
    void setAsyncThreshold(qint64 units) { m_asyncThreshold = units; }
    void setAsyncItems(qint64 items) { m_asyncItems = items; }
    bool isParsing() const { return m_job != nullptr; }
    // The window's thread's time on the last request, and the worker's on the last parse, in nanoseconds.
    qint64 lastCostNs() const { return m_lastCostNs; }
    qint64 lastParseNs() const { return m_lastParseNs; }
    int parseCount() const { return m_parseCount; }
    // Units of text held for a parse now, and the most held at once (on its way to the worker, in the worker's
    // window, and kept aside from edits).
    qint64 textHeld() const;
    qint64 largestTextHeld() const { return m_largestHeld; }

signals:
    void parsed();

private:
    struct Channel;
    struct Job;
    class Reader;
    struct Result
    {
        QPointer<Buffer> buffer;
        int changeCount = -1;
        QString typeName;
        std::shared_ptr<const OutlineTable> table;
        Layout layout;
    };
    struct Done
    {
        std::shared_ptr<const OutlineTable> table;
        Layout layout;
        qint64 parseNs = 0;
        qint64 window = 0;
    };

    // The worker is short of text: hands it more of the snapshot.
    void feed();
    void finish(uint64_t job, Done done);
    void start(std::unique_ptr<Job> job, const Result *before, Syntax syntax, const QString &filter,
               const QString &lineComment = QString());
    // The remembered result of the buffer, moved to the front; null when there is none.
    Result *resultOf(const Buffer *buffer);
    void store(Result result);

    // Most recent first.
    std::vector<Result> m_results;
    std::unique_ptr<Job> m_job;
    std::shared_ptr<Channel> m_channel;
    uint64_t m_jobs = 0;
    qint64 m_asyncThreshold = qint64(1) << 20;
    qint64 m_asyncItems = 16384;
    qint64 m_lastCostNs = 0;
    qint64 m_lastParseNs = 0;
    qint64 m_largestHeld = 0;
    qint64 m_largestQueued = 0;
    int m_parseCount = 0;
};
