#pragma once

#include <QElapsedTimer>
#include <QByteArrayList>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "DirScan.h"
#include "GrepPrefilter.h"
#include "TextCodec.h"

class Buffer;
class ReadOnlyFile;
class TextSearch;

// Searches the files of a folder tree for a pattern and reports each matching line. Made on the GUI thread with a
// copy of the options, moved to the grep thread and started there by a queued doGrep; it shares nothing with the
// GUI thread but the stop flag, and reports through queued signals only. It never asks anything: files it cannot
// read are reported as output lines.
//
// Output, in batches of about twenty a second: for each file with hits a heading (a blank line, the path in double
// quotes, a colon) and for each matching line its number right-aligned in six places, a colon and the whole line
// with its line break.
class GrepEngine : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        bool ignoreCase = true;
        bool wholeWordOnly = false;
        bool regExp = false;
        bool grepSubDir = true;
    };

    // Bytes read from a file at a time.
    static constexpr qint64 ChunkSize = 0x100000;
    // Output waits at most this long before it is sent, and is sent before it grows past BatchChars: the window
    // appends each piece in one go, which must stay short however dense the hits are.
    static constexpr int BatchMs = 50;
    static constexpr qsizetype BatchChars = 128 * 1024;
    // Units of decoded text searched between two looks at the stop flag.
    static constexpr qint64 SearchSlice = 64 * 1024;
    // A line longer than this (in bytes, and in units once decoded) is not held whole: a literal is looked for in
    // overlapping pieces of it and a hit is shown as LongLineText; an expression passes it over with a note.
    static constexpr qint64 LongLine = 4 * 1024 * 1024;
    // What a hit line too long to show is shown as.
    static QString longLineText();

    explicit GrepEngine(const Options &options, QObject *parent = nullptr);
    ~GrepEngine() override;

    const Options &options() const { return m_options; }
    // Sets up the search object once for a grep; false when the pattern cannot be searched for (empty, or an
    // expression that does not compile).
    bool setPattern(const QString &pat);
    // One folder, files first (sorted), then its subfolders when asked; the number of matching lines.
    int grepDir(const QString &ext, const QString &dir);
    // A file or folder name as the output shows it: bytes that are not UTF-8 as \xHH, the characters as ShownName
    // shows them, so that a name is never more than one line and cannot pass for a heading or a hit.
    static QString shownName(const QByteArray &raw);
    // One file; the number of matching lines.
    int grepFile(const QString &path);
    // Sends what waits to be sent.
    void flushOutput();
    // At most this many batches sent and not yet taken (outputTaken) at a time; 0, the default, for no limit. A
    // receiver in another thread that appends more slowly than the files are read then sets the pace, and its
    // queue stays short enough to leave room for painting and input.
    void setOutputWindow(int batches);
    // The receiver has taken a batch. Safe from any thread.
    void outputTaken() { m_outputSlots.release(); }
    // Files read (they fit the patterns and are not excluded) since the engine was made.
    int filesSearched() const { return m_filesSearched; }
    // Bytes read at a time (tests make the pieces tiny to cut lines and characters everywhere).
    void setChunkSize(qint64 bytes) { m_chunkSize = std::max<qint64>(bytes, 1); }
    // Where a line counts as long (tests make it short).
    void setLongLine(qint64 limit) { m_longLine = std::max<qint64>(limit, 16); }
    // The most bytes of a file and units of its decoded text held at once, in bytes, since the engine was made.
    qint64 peakHeld() const { return m_peakHeld; }
    // Sets the exclusion expression for file names; false (and nothing excluded) when it does not compile.
    bool setExclusion(const QString &expression);

    // The folder a grep searches: absolute and clean ("/" stays "/"). Made on the GUI thread, whose current
    // folder changes with the current tab.
    static QString absoluteDir(const QString &dir);
    // "*.h;*.cpp" as wildcard patterns: split at ';', blanks trimmed, "*.*" standing for every file.
    static QStringList nameFilters(const QString &ext);
    // A file name fits a wildcard pattern ('*', '?', '[...]'); ASCII letters compare without case.
    static bool wildcardMatch(QStringView pattern, QStringView name);

Q_SIGNALS:
    void greppingDir(const QString &dir);
    void doOutput(const QString &text);
    void finished(int count);
    // Sent just before the doOutput that holds them: the file headings of that piece, each line as shown (see
    // OutputLine::headingText) and the path of its file as bytes. A shown name does not tell its file back.
    void headingsShown(const QStringList &headings, const QByteArrayList &paths);

public Q_SLOTS:
    void doGrep(const QString &pat, const QString &ext, const QString &dirStr, const QString &exclude);
    // Safe from any thread: the search stops at its next file, folder or piece of a file.
    void terminate();

private:
    struct Exclusion;

    // dir: the folder's path as its bytes; shown: as the output shows it.
    int grepDirIn(const QString &ext, const QByteArray &dir, const QString &shown);
    // name: the file's name in the open folder dirFd, or its path when dirFd is -1; path: as reported.
    int grepFileIn(int dirFd, const QString &name, const QString &path);
    bool stopRequested();
    void output(const QString &text);
    // The heading before a file's first hit, then the hit's number; the line itself follows.
    void beginHit(const QString &path, int line);
    void endHit(int &count);
    void maybeFlush();
    // The bytes of a line in the file's encoding, decoded onto the output.
    void appendLine(const char *p, qsizetype n);
    bool excluded(const QString &name) const;
    // The file's first bytes are in m_data[0, have); eof when that is all of it.
    int grepBytes(const QString &path, ReadOnlyFile &file, qint64 have, bool eof, std::optional<TextCodec> codec);
    // From m_data[from, have), a line start; lineBase: the number of lines before it; count: hits so far.
    int grepDecoded(const QString &path, ReadOnlyFile &file, qint64 from, qint64 have, bool eof,
                    const TextCodec &codec, qint64 lineBase, int count);
    void notePeak();
    // The expression gave up (its budget for the file is spent, or one match took too long): the file is given
    // up with one line that says so.
    void reportTooComplex(const QString &path, qint64 line);
    bool confirmLine(QStringView line);
    // Appends the next piece of the file to m_data[0, have); at least least bytes when the file has them.
    bool readMore(ReadOnlyFile &file, qint64 &have, bool &eof, const QString &path, qint64 least = 0);
    QString decodeLine(const char *p, qsizetype n) const;

    Options m_options;
    std::unique_ptr<TextSearch> m_textSearch;
    std::atomic<bool> m_stop{false};
    QSemaphore m_outputSlots;
    int m_outputWindow = 0;
    bool m_terminated = false;

    GrepPrefilter m_prefilter;
    std::unique_ptr<Exclusion> m_exclusion;
    // The one text buffer: a line to confirm, or the decoded text of files read whole.
    std::unique_ptr<Buffer> m_buffer;
    std::vector<char> m_data;
    TextCodec m_codec;
    bool m_headingDone = false;
    // The file being searched, as its bytes.
    QByteArray m_rawPath;
    // The headings in m_pending and their files.
    QStringList m_pendingHeadings;
    QByteArrayList m_pendingPaths;
    bool m_patternHasBreak = false;
    qint64 m_chunkSize = ChunkSize;
    qint64 m_longLine = LongLine;
    qint64 m_peakHeld = 0;
    qint64 m_read = 0; // bytes of the current file read so far
    std::vector<DirScan::Id> m_ancestors;
    std::vector<DirScan::Entry> m_entries;
    QString m_pending;
    QElapsedTimer m_outputClock;
    QElapsedTimer m_dirClock;
    bool m_outputClockStarted = false;
    int m_filesSearched = 0;
};
