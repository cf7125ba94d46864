/*
 * Runs a find in time slices on a zero-interval single-shot timer, so the event loop keeps going
 * between slices. start records the view, the buffer's edit counter and the cursor, and each slice
 * first checks that they are unchanged, cancelling otherwise. A finished scan either shows its hit
 * or, on a miss, remembers the search. A repeat of that search, or a longer literal that extends a
 * missed one, is then answered without scanning.
 */
#include "IncrementalSearch.h"

#include <algorithm>

#include "Buffer.h"
#include "EditView.h"
#include "SearchAlgorithm.h"
#include "SearchFlag.h"
#include "TextCursor.h"

namespace {
// Misses are kept newest first, and the oldest is dropped beyond this count.
constexpr size_t MaxMisses = 32;

// The engine folds ASCII letters only, and so must the prefix test.
bool startsWithFolded(const QString &text, const QString &prefix, bool ignoreCase)
{
    if (prefix.size() > text.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i].unicode();
        char16_t b = prefix[i].unicode();
        if (ignoreCase) {
            // Adding 32 maps 'A'..'Z' onto 'a'..'z', so with ignoreCase "FOOBAR" starts with
            // "foo".
            if (a >= u'A' && a <= u'Z')
                a += 32;
            if (b >= u'A' && b <= u'Z')
                b += 32;
        }
        if (a != b)
            return false;
    }
    return true;
}
} // namespace

IncrementalSearch::IncrementalSearch(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &IncrementalSearch::runSlice);
}

IncrementalSearch::~IncrementalSearch() = default;

void IncrementalSearch::setSlicing(qint64 budgetNs, int chunkUnits)
{
    // Held at one or more, so a zero or negative budget never reaches the scan.
    m_sliceNs = std::max<qint64>(budgetNs, 1);
    m_chunkUnits = chunkUnits;
}

void IncrementalSearch::cancel()
{
    m_timer.stop();
    m_scan.reset();
    m_view = nullptr;
}

void IncrementalSearch::start(EditView *view, const QString &text, int flags, bool wrapAround)
{
    // Any search already running is dropped first, so at most one scan and one pending slice
    // exist.
    cancel();
    if (!view || !view->buffer())
        return;
    if (!view->setUpFind(text, flags)) {
        emit finished(false, view->notFoundMessage(text));
        return;
    }
    Buffer *buffer = view->buffer();
    const int algorithm = view->searchAlgorithm();
    const bool regExp = algorithm == SearchAlgorithm::RegExp || (flags & SearchFlag::RegExp);
    m_view = view;
    m_text = text;
    m_flags = unsigned(flags);
    m_from = view->findStart(false);
    // Set to -1 when not wrapping, else to one past the start. Both values are part of the miss
    // key, so searches that differ only here are kept apart.
    m_wrapLast = wrapAround ? m_from + 1 : -1;
    m_editCounter = buffer->m_editCounter;
    m_position = view->textCursor()->position();
    m_anchor = view->textCursor()->anchor();
    // Checked before the engine is set up, so a remembered miss costs no scan.
    if (isKnownMiss(buffer, text, m_from, m_wrapLast, m_flags, regExp)) {
        ++m_remembered;
        m_view = nullptr;
        emit finished(false, view->notFoundMessage(text));
        return;
    }
    m_search.setup(text, m_flags, algorithm);
    m_scan = std::make_unique<SearchScan>(*buffer, m_search, m_from, m_wrapLast);
    if (m_chunkUnits > 0)
        m_scan->setChunkUnits(m_chunkUnits, m_chunkUnits);
    runSlice();
}

bool IncrementalSearch::stillValid() const
{
    // A closed view, an edit, or a cursor the user moved meanwhile makes the answer pointless.
    if (!m_view || !m_view->buffer())
        return false;
    const TextCursor *cursor = m_view->textCursor();
    return m_view->buffer()->m_editCounter == m_editCounter && cursor->position() == m_position
           && cursor->anchor() == m_anchor;
}

void IncrementalSearch::runSlice()
{
    if (!m_scan)
        return;
    // A stale search is dropped silently, and no finished signal is emitted.
    if (!stillValid()) {
        cancel();
        return;
    }
    // If the scan is still running after its budget, the zero-interval timer queues the next slice
    // behind pending events.
    if (m_scan->run(m_sliceNs) == SearchScan::State::Running) {
        m_timer.start();
        return;
    }
    finish();
}

void IncrementalSearch::finish()
{
    // The scan is moved out first, so a later runSlice or cancel finds none left.
    const std::unique_ptr<SearchScan> scan = std::move(m_scan);
    EditView *view = m_view;
    m_view = nullptr;
    if (scan->state() == SearchScan::State::Found) {
        view->showFound(scan->hit(), scan->matchLength(), false);
        emit finished(true, QString());
        return;
    }
    // An engine that gave up counts as an error, not a miss, and is not remembered.
    if (scan->tooComplex()) {
        emit finished(false, EditView::searchErrorText(m_search));
        return;
    }
    Miss miss;
    miss.buffer = view->buffer();
    miss.editCounter = m_editCounter;
    miss.length = view->buffer()->size();
    miss.from = m_from;
    miss.wrapLast = m_wrapLast;
    miss.flags = m_flags;
    miss.regExp = m_search.isRegExp();
    miss.pattern = m_text;
    m_misses.push_front(miss);
    if (m_misses.size() > MaxMisses)
        m_misses.pop_back();
    emit finished(false, view->notFoundMessage(m_text));
}

bool IncrementalSearch::isKnownMiss(Buffer *buffer, const QString &text, int from, int wrapLast, unsigned flags,
                                    bool regExp) const
{
    for (const Miss &m : m_misses) {
        // Any difference in buffer state or search settings means an old miss says nothing about
        // this search.
        if (m.buffer != buffer || m.editCounter != buffer->m_editCounter || m.length != buffer->size() || m.from != from
            || m.wrapLast != wrapLast || m.flags != flags || m.regExp != regExp)
            continue;
        if (m.pattern == text)
            return true;
        // Every hit of a longer literal holds a hit of its prefix, which has none: so has the literal. A
        // whole-word hit does not hold a whole-word hit of its prefix, nor does an expression.
        if (!regExp && !(flags & SearchFlag::WholeWordOnly)
            && startsWithFolded(text, m.pattern, flags & SearchFlag::IgnoreCase))
            return true;
    }
    return false;
}
