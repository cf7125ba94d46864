#include "UndoMgr.h"

#include <QLoggingCategory>
#include <algorithm>
#include <new>

#include "Buffer.h"
#include "GapBuffer.h"
#include "PageAllocator.h"

// Block tracing is off unless QT_LOGGING_RULES="tln.undo.debug=true" asks for it.
Q_LOGGING_CATEGORY(lcUndo, "tln.undo", QtInfoMsg)

namespace {
// Units from which saving deleted text first takes its pages in one go.
constexpr int LargeCopy = 1 << 20;

// Cuts store to size; the pages of a large freed tail go back to the system, while the room stays for later.
void shrinkTo(std::vector<char16_t> &store, size_t size)
{
    const size_t freed = store.size() - std::min(store.size(), size);
    store.resize(size);
    if (freed >= size_t(LargeCopy))
        PageAllocator::discard(store.data() + size, (store.capacity() - size) * sizeof(char16_t));
}

// Appends n units within the capacity already taken; a few at a time, as a pass over every word makes them.
inline void appendUnits(std::vector<char16_t> &store, const char16_t *p, int64_t n)
{
    if (n > 8) {
        store.insert(store.end(), p, p + n);
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        store.push_back(p[i]);
}
}

UndoMgr::UndoMgr(Buffer *buffer)
    : m_buffer(buffer)
{
    clear();
}

void UndoMgr::clear()
{
    m_current = 0;
    m_saved = 0;
    m_blockStarted = false;
    m_records.clear();
    m_records.shrink_to_fit();
    m_deletedText.clear();
    m_deletedText.shrink_to_fit();
    m_undoneText.clear();
    m_undoneText.shrink_to_fit();
    m_splices.clear();
    m_splices.shrink_to_fit();
}

void UndoMgr::dropRedoTail()
{
    if (static_cast<int>(m_records.size()) <= m_current)
        return;
    int64_t cut = -1;
    int64_t spliceCut = -1;
    for (size_t i = m_current; i < m_records.size(); ++i) {
        const UndoRecord &r = m_records[i];
        if (r.type != UndoRecord::Delete && (cut < 0 || r.textOffset < cut))
            cut = r.textOffset;
        if (r.type == UndoRecord::Splice && (spliceCut < 0 || r.splice < spliceCut))
            spliceCut = r.splice;
    }
    if (cut >= 0)
        m_undoneText.resize(static_cast<size_t>(cut));
    if (spliceCut >= 0)
        m_splices.resize(static_cast<size_t>(spliceCut));
    m_records.resize(static_cast<size_t>(m_current));
}

bool UndoMgr::push(const UndoRecord &rec)
{
    try {
        dropRedoTail();
        m_records.push_back(rec);
    } catch (...) {
        return false;
    }
    if (m_blockLevel != 0 && !m_blockStarted) {
        m_records.back().flags |= UndoRecord::Boundary;
        m_blockStarted = true;
    }
    if (m_saved > m_current)
        m_saved = -1;
    ++m_current;
    return true;
}

void UndoMgr::markLinesModified(int first, int last)
{
    for (int ln = first; ln <= last; ++ln) {
        m_buffer->setLineFlag(ln, Modified);
        m_buffer->clearLineFlag(ln, Saved);
    }
}

void UndoMgr::appendText(std::vector<char16_t> &store, int64_t from, int64_t to) const
{
    const GapBuffer &text = m_buffer->store();
    const int64_t firstEnd = std::min(to, text.gapPos());
    if (from < firstEnd)
        appendUnits(store, text.firstPart() + from, firstEnd - from);
    const int64_t secondFrom = std::max(from, text.gapPos());
    if (secondFrom < to)
        appendUnits(store, text.secondPart() - text.gapPos() + secondFrom, to - secondFrom);
}

void UndoMgr::packLineStates(char16_t *states, int first, int count) const
{
    for (int i = 0; i < count; ++i) {
        const uint32_t f = m_buffer->lineFlags(first + i);
        const unsigned bits = ((f & Modified) ? 1u : 0u) | ((f & Saved) ? 2u : 0u);
        states[i / 8] |= char16_t(bits << (2 * (i % 8)));
    }
}

bool UndoMgr::saveText(std::vector<char16_t> &store, int pos, int len, int first, int count)
{
    const size_t offset = store.size();
    // The units are appended straight from the two parts of the text store: resizing first would fill
    // what the copy overwrites at once, a cost as large as the copy for a deletion of the whole text.
    try {
        const size_t need = offset + static_cast<size_t>(len) + stateWords(count);
        // Grown by doubling: many small deletions must not copy the store each time.
        if (need > store.capacity())
            store.reserve(std::max(need, store.capacity() * 2));
        // A large deletion goes into fresh pages: taking them in one go costs far less than a fault per page.
        if (len >= LargeCopy)
            PageAllocator::populate(store.data() + offset, static_cast<size_t>(len) * sizeof(char16_t));
        appendText(store, pos, pos + int64_t(len));
        store.resize(need);
    } catch (...) {
        store.resize(offset);
        return false;
    }
    packLineStates(store.data() + offset + len, first, count);
    return true;
}

void UndoMgr::restoreLineStates(const std::vector<char16_t> &store, int offset, int len, int first, int count)
{
    const char16_t *states = store.data() + offset + len;
    for (int i = 0; i < count; ++i) {
        unsigned bits = (states[i / 8] >> (2 * (i % 8))) & 3u;
        int ln = first + i;
        if (bits & 1u)
            m_buffer->setLineFlag(ln, Modified);
        else
            m_buffer->clearLineFlag(ln, Modified);
        if (bits & 2u)
            m_buffer->setLineFlag(ln, Saved);
        else
            m_buffer->clearLineFlag(ln, Saved);
    }
}

bool UndoMgr::recordInsert(int pos, int len, int firstLine)
{
    const int lastLine = m_buffer->positionToLine(pos + len);
    const char16_t c = m_buffer->charAt(pos);
    // The first edit of a block never joins a record made before the block: one undo
    // must take back the whole block and nothing else.
    const bool blockFresh = m_blockLevel != 0 && !m_blockStarted;
    if (m_current != 0 && !blockFresh && c != u'\r' && c != u'\n') {
        UndoRecord &prev = m_records[m_current - 1];
        if (prev.type == UndoRecord::Insert && !(prev.flags & UndoRecord::Closed) && pos == prev.pos + prev.len) {
            prev.len += len;
            prev.lineCount = lastLine - prev.firstLine + 1;
            dropRedoTail();
            if (m_saved > m_current)
                m_saved = -1;
            markLinesModified(firstLine, lastLine);
            return true;
        }
    }
    UndoRecord rec;
    rec.type = UndoRecord::Insert;
    rec.pos = pos;
    rec.len = len;
    rec.firstLine = firstLine;
    rec.lineCount = lastLine - firstLine + 1;
    const uint32_t f = m_buffer->lineFlags(firstLine);
    rec.firstModified = (f & Modified) ? 1 : 0;
    rec.firstSaved = (f & Saved) ? 1 : 0;
    markLinesModified(firstLine, lastLine);
    return push(rec);
}

bool UndoMgr::recordDelete(int pos, int len, bool cursorAfter, int firstLine)
{
    const int lastLine = m_buffer->positionToLine(pos + len);
    UndoRecord rec;
    rec.type = UndoRecord::Delete;
    rec.flags = cursorAfter ? UndoRecord::CursorAfter : 0;
    rec.pos = pos;
    rec.len = len;
    rec.firstLine = firstLine;
    rec.lineCount = lastLine - firstLine + 1;
    rec.textOffset = static_cast<int32_t>(m_deletedText.size());
    if (!saveText(m_deletedText, pos, len, firstLine, rec.lineCount))
        return false;
    if (!push(rec)) {
        m_deletedText.resize(static_cast<size_t>(rec.textOffset));
        return false;
    }
    return true;
}

bool UndoMgr::saveSpliced(std::vector<char16_t> &store, const SpliceList &edits, int first, int count)
{
    const size_t offset = store.size();
    const int64_t units = edits.removedUnits();
    try {
        const size_t need = offset + static_cast<size_t>(units) + stateWords(count);
        if (need > store.capacity())
            store.reserve(std::max(need, store.capacity() * 2));
        if (need - offset >= size_t(LargeCopy))
            PageAllocator::populate(store.data() + offset, (need - offset) * sizeof(char16_t));
        // Appended straight from the text store: filling the room first would cost as much as the copy.
        SpliceList::Reader edit(edits);
        SpliceEdit e;
        while (edit.next(e))
            appendText(store, e.pos, int64_t(e.pos) + e.removed);
        store.resize(need);
    } catch (...) {
        store.resize(offset);
        return false;
    }
    packLineStates(store.data() + offset + units, first, count);
    return true;
}

bool UndoMgr::recordSplice(SpliceList &&edits, int firstLine, int lastLine)
{
    UndoRecord rec;
    rec.type = UndoRecord::Splice;
    rec.pos = static_cast<int32_t>(edits.first());
    rec.len = static_cast<int32_t>(edits.removedUnits());
    rec.firstLine = firstLine;
    rec.lineCount = lastLine - firstLine + 1;
    rec.textOffset = static_cast<int32_t>(m_deletedText.size());
    if (!saveSpliced(m_deletedText, edits, firstLine, rec.lineCount))
        return false;
    try {
        dropRedoTail();
        rec.splice = static_cast<int32_t>(m_splices.size());
        m_splices.push_back(std::move(edits));
    } catch (...) {
        m_deletedText.resize(static_cast<size_t>(rec.textOffset));
        return false;
    }
    if (!push(rec)) {
        edits = std::move(m_splices.back());
        m_splices.pop_back();
        m_deletedText.resize(static_cast<size_t>(rec.textOffset));
        return false;
    }
    return true;
}

bool UndoMgr::applySplice(UndoRecord &r, std::vector<char16_t> &from, std::vector<char16_t> &to)
{
    SpliceList &edits = m_splices[static_cast<size_t>(r.splice)];
    // The edits the other way round, at the positions of the text as it stands.
    edits.invert();
    const int32_t offset = r.textOffset;
    const int32_t len = r.len;
    const int32_t toOffset = static_cast<int32_t>(to.size());
    if (!saveSpliced(to, edits, r.firstLine, r.lineCount)) {
        edits.invert();
        return false;
    }
    bool backward = false;
    if (!m_buffer->reserveSplice(edits, backward)) {
        to.resize(static_cast<size_t>(toOffset));
        edits.invert();
        return false;
    }
    m_buffer->basicSplice(edits, from.data() + offset, r.firstLine, r.firstLine + r.lineCount - 1, backward);
    restoreLineStates(from, offset, len, r.firstLine, r.lineCount);
    shrinkTo(from, static_cast<size_t>(offset));
    r.textOffset = toOffset;
    r.len = static_cast<int32_t>(edits.removedUnits());
    return true;
}

// The records pushed since the outermost block opened end as one block. Only an applied record can close it:
// after an undo the last record of the list may be one that was taken back.
void UndoMgr::endStartedBlock()
{
    if (m_blockStarted && m_current > 0)
        m_records[m_current - 1].flags ^= UndoRecord::Boundary;
    m_blockStarted = false;
}

void UndoMgr::reserveForStep(std::vector<char16_t> &store, bool back)
{
    // What the records of the step will save, taken at once: grown record by record, the store would hold twice
    // the room, and copy it, for a step of many large records.
    int64_t need = 0;
    unsigned parity = 0;
    for (int i = back ? m_current - 1 : m_current; back ? i >= 0 : i < static_cast<int>(m_records.size());
         i += back ? -1 : 1) {
        const UndoRecord &r = m_records[static_cast<size_t>(i)];
        if (r.type == UndoRecord::Splice)
            need += m_splices[static_cast<size_t>(r.splice)].addedUnits() + stateWords(r.lineCount);
        else if (r.type == (back ? UndoRecord::Insert : UndoRecord::Delete))
            need += r.len + stateWords(r.lineCount);
        const unsigned boundary = r.flags & UndoRecord::Boundary;
        if (parity == boundary)
            break;
        parity ^= boundary;
    }
    // Only the room: each record faults its own part in as it saves, while the records undone before it give
    // theirs back.
    if (need < LargeCopy)
        return;
    try {
        store.reserve(store.size() + static_cast<size_t>(need));
    } catch (...) {
    }
}

int UndoMgr::undo()
{
    // Undo inside an open block: what the block recorded so far becomes a block of its own, and edits made after
    // the undo start another one.
    if (m_blockLevel != 0)
        endStartedBlock();
    reserveForStep(m_undoneText, true);
    unsigned parity = 0;
    while (m_current != 0) {
        UndoRecord &r = m_records[--m_current];
        int cursor;
        if (r.type == UndoRecord::Insert) {
            cursor = r.pos;
            r.textOffset = static_cast<int32_t>(m_undoneText.size());
            if (!saveText(m_undoneText, r.pos, r.len, r.firstLine, r.lineCount)) {
                ++m_current;
                m_buffer->setModified(m_saved != m_current);
                return 0;
            }
            // The line of pos is looked up anew: firstLine was taken before the insertion,
            // and differs from the line of pos now when the insertion split a CR LF pair.
            m_buffer->basicDeleteText(r.pos, r.len, -1);
            // Set as well as cleared: taking back an LF typed after a CR makes the entry anew.
            if (r.firstModified)
                m_buffer->setLineFlag(r.firstLine, Modified);
            else
                m_buffer->clearLineFlag(r.firstLine, Modified);
            if (r.firstSaved)
                m_buffer->setLineFlag(r.firstLine, Saved);
            else
                m_buffer->clearLineFlag(r.firstLine, Saved);
        } else if (r.type == UndoRecord::Splice) {
            cursor = r.pos;
            if (!applySplice(r, m_deletedText, m_undoneText)) {
                ++m_current;
                m_buffer->setModified(m_saved != m_current);
                return 0;
            }
        } else {
            cursor = (r.flags & UndoRecord::CursorAfter) ? r.pos + r.len : r.pos;
            // firstLine was taken before the deletion; the line of pos may differ now.
            if (!m_buffer->basicInsertText(r.pos, m_deletedText.data() + r.textOffset, r.len, -1)) {
                ++m_current;
                m_buffer->setModified(m_saved != m_current);
                return 0;
            }
            restoreLineStates(m_deletedText, r.textOffset, r.len, r.firstLine, r.lineCount);
            shrinkTo(m_deletedText, static_cast<size_t>(r.textOffset));
        }
        unsigned boundary = r.flags & UndoRecord::Boundary;
        if (parity == boundary) {
            m_buffer->setModified(m_saved != m_current);
            return cursor;
        }
        parity ^= boundary;
    }
    return 0;
}

int UndoMgr::redo()
{
    if (m_blockLevel != 0)
        endStartedBlock();
    reserveForStep(m_deletedText, false);
    unsigned parity = 0;
    while (m_current < static_cast<int>(m_records.size())) {
        UndoRecord &r = m_records[m_current++];
        int cursor;
        if (r.type == UndoRecord::Insert) {
            if (!m_buffer->basicInsertText(r.pos, m_undoneText.data() + r.textOffset, r.len, -1)) {
                --m_current;
                m_buffer->setModified(m_saved != m_current);
                return 0;
            }
            restoreLineStates(m_undoneText, r.textOffset, r.len, r.firstLine, r.lineCount);
            shrinkTo(m_undoneText, static_cast<size_t>(r.textOffset));
            cursor = r.pos + r.len;
        } else if (r.type == UndoRecord::Splice) {
            cursor = r.pos;
            if (!applySplice(r, m_undoneText, m_deletedText)) {
                --m_current;
                m_buffer->setModified(m_saved != m_current);
                return 0;
            }
        } else {
            r.textOffset = static_cast<int32_t>(m_deletedText.size());
            if (!saveText(m_deletedText, r.pos, r.len, r.firstLine, r.lineCount)) {
                --m_current;
                m_buffer->setModified(m_saved != m_current);
                return 0;
            }
            m_buffer->basicDeleteText(r.pos, r.len, -1);
            m_buffer->setLineFlag(r.firstLine, Modified);
            m_buffer->clearLineFlag(r.firstLine, Saved);
            cursor = r.pos;
        }
        unsigned boundary = r.flags & UndoRecord::Boundary;
        if (parity == boundary) {
            m_buffer->setModified(m_saved != m_current);
            return cursor;
        }
        parity ^= boundary;
    }
    return 0;
}

void UndoMgr::openUndoBlock()
{
    qCDebug(lcUndo) << "openUndoBlock()";
    if (m_blockLevel++ == 0)
        m_blockStarted = false;
}

void UndoMgr::closeUndoBlock()
{
    qCDebug(lcUndo) << "closeUndoBlock()";
    if (m_blockLevel == 0)
        return;
    if (--m_blockLevel == 0)
        endStartedBlock();
}

void UndoMgr::closeAllUndoBlock()
{
    qCDebug(lcUndo) << "closeAllUndoBlock()";
    if (m_blockLevel == 0)
        return;
    m_blockLevel = 0;
    endStartedBlock();
}

void UndoMgr::onSaved()
{
    m_saved = m_current;
    for (int i = m_current - 1; i >= 0; --i) {
        UndoRecord &r = m_records[i];
        if (r.type == UndoRecord::Insert) {
            r.firstSaved = 0;
        } else {
            // A deletion's or a splice's line states follow its len units.
            char16_t *states = m_deletedText.data() + r.textOffset + r.len;
            for (int w = 0; w < stateWords(r.lineCount); ++w)
                states[w] &= 0x5555;
        }
    }
    closeLastInsertRecord();
}

void UndoMgr::closeLastInsertRecord()
{
    if (m_current != 0 && m_records[m_current - 1].type == UndoRecord::Insert)
        m_records[m_current - 1].flags |= UndoRecord::Closed;
}

bool UndoMgr::reserve(int n, int64_t deletedUnits)
{
    try {
        m_records.reserve(m_records.size() + static_cast<size_t>(std::max(n, 0)));
        m_deletedText.reserve(m_deletedText.size() + static_cast<size_t>(std::max<int64_t>(deletedUnits, 0)));
    } catch (...) {
        return false;
    }
    // Pages faulted in all at once cost far less than one fault per page as the records are written.
    PageAllocator::populate(m_records.data() + m_records.size(), (m_records.capacity() - m_records.size()) * sizeof(UndoRecord));
    PageAllocator::populate(m_deletedText.data() + m_deletedText.size(),
                            (m_deletedText.capacity() - m_deletedText.size()) * sizeof(char16_t));
    return true;
}
