#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>

class Buffer;

// Remembers the last few partner searches, so that a bracket without a partner in a large text
// is not searched again on every cursor move and paint. An entry holds while the buffer's edit
// counter, length and the inputs of the search are the same; backward searches also check the
// block-comment line flags they read, since painting sets those without an edit. Entries of a
// buffer go when its text changes by any path (unrecorded loads and reloads keep the edit
// counter and may keep the length) and when the buffer is destroyed. Shared by all views; safe
// to use from any thread.
class PairCache : public QObject
{
    Q_OBJECT

public:
    enum class Search : unsigned char { CloseParen, OpenParen, Directive, CloseTag, OpenTag };

    struct Key
    {
        const Buffer *buffer = nullptr;
        Search search = Search::CloseParen;
        int pos = 0;
        int64_t arg = 0; // start-line flag, or start line and direction of a directive search
        char16_t open = 0;
        char16_t close = 0;
        QString lineComment;
        QString blockBeg;
        QString blockEnd;
    };

    static PairCache &instance();

    // The cached result of the search, when it still holds.
    bool find(const Key &key, int &result);
    // flagFirst..flagLast: the lines whose block-comment flag the search read (flagFirst > flagLast: none).
    void store(const Key &key, int result, int flagFirst = 0, int flagLast = -1);
    void clear();
    void forget(const Buffer *buffer);

    // A fingerprint of the block-comment flags of lines first..last.
    static uint64_t flagPrint(const Buffer &buffer, int first, int last);

private:
    struct Entry
    {
        Key key;
        int editCounter = 0;
        int64_t size = 0;
        int result = -1;
        int flagFirst = 0;
        int flagLast = -1;
        uint64_t flags = 0;
        uint64_t used = 0;
        bool valid = false;
    };

    PairCache() = default;
    void onBufferDestroyed(QObject *buffer);
    static bool sameKey(const Key &a, const Key &b);

    QMutex m_mutex;
    std::array<Entry, 8> m_entries;
    // Buffers whose change signals already reach forget().
    QSet<const QObject *> m_watched;
    uint64_t m_clock = 0;
};
