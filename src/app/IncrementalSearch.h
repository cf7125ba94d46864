#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

#include "SearchScan.h"
#include "TextSearch.h"

class Buffer;
class EditView;

// The find box's search while the user types. A search runs as EditView::findForward would (from the
// selection's begin, wrapping when asked, selecting the hit), but a slice at a time: the first slice at once,
// the rest between events, so that typing never waits for a scan of a huge text; a new key simply starts a new
// search. A miss is remembered by pattern and edit counter, so that the same pattern, and a longer literal that
// starts with it, scan no more.
class IncrementalSearch : public QObject
{
    Q_OBJECT

public:
    // Time one slice may take.
    static constexpr qint64 SliceNs = 3'000'000;
    // Slices of budgetNs over chunks of chunkUnits (0: the scan's own), so that tests can spread a small text
    // over many slices.
    void setSlicing(qint64 budgetNs, int chunkUnits);

    explicit IncrementalSearch(QObject *parent = nullptr);
    ~IncrementalSearch() override;

    // Searches view for text; finished() reports, during this call or from a later slice.
    void start(EditView *view, const QString &text, int flags, bool wrapAround);
    // Drops a running search without a report.
    void cancel();
    bool isRunning() const { return m_scan != nullptr; }
    // Misses answered from memory since construction (a measure for tests and benchmarks).
    int remembered() const { return m_remembered; }

Q_SIGNALS:
    // message: why nothing was found, ready for the status bar; empty when found.
    void finished(bool found, const QString &message);

private Q_SLOTS:
    void runSlice();

private:
    struct Miss
    {
        QPointer<Buffer> buffer;
        int editCounter = 0;
        // Also the length: text that reaches the store unrecorded leaves the edit counter alone.
        int64_t length = 0;
        int from = 0;
        int wrapLast = 0;
        unsigned flags = 0;
        bool regExp = false;
        QString pattern;
    };

    bool stillValid() const;
    void finish();
    bool isKnownMiss(Buffer *buffer, const QString &text, int from, int wrapLast, unsigned flags,
                     bool regExp) const;

    QPointer<EditView> m_view;
    QString m_text;
    unsigned m_flags = 0;
    int m_from = 0;
    int m_wrapLast = -1;
    int m_editCounter = 0;
    int m_position = 0;
    int m_anchor = 0;
    // A private engine: the window's may be set up again, or cleared, while a scan waits for its next slice.
    TextSearch m_search;
    std::unique_ptr<SearchScan> m_scan;
    QTimer m_timer;
    std::deque<Miss> m_misses;
    int m_remembered = 0;
    qint64 m_sliceNs = SliceNs;
    int m_chunkUnits = 0;
};
