#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "Buffer.h"
#include "FileIdentity.h"
#include "NewLineCode.h"
#include "TextCodec.h"

class DocumentView;
class JapaneseDecoder;
class QFile;
class QFileDevice;
class QTextCodec;

// One open file, shared by every view that shows it. Owns its Buffer; deletes itself when
// its last view is removed.
class Document : public QObject
{
    Q_OBJECT

public:
    // Bytes read and decoded at a time while loading.
    static constexpr qint64 LoadChunkSize = 1048576;
    // UTF-8, Shift_JIS and EUC-JP files this large are read, and the pages of their text faulted in,
    // ahead on other threads.
    static constexpr qint64 PrefaultBytes = 8 * LoadChunkSize;
    // Documents with more lines than this get no new map.
    static constexpr int MaxMapLines = 10000;

    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    Buffer *buffer() const { return m_buffer; }

    // An empty codecName detects the encoding, mark and line end; a given one keeps the
    // document's line end. False, with the reason shown, when the file cannot be read.
    bool load(const QString &path, const QByteArray &codecName = QByteArray());
    // Writes the text in the document's encoding, replacing the file atomically. False,
    // with the reason shown, when the text is not saved; the document then stays modified.
    // When the file changed on disk since it was last loaded or saved, asks first.
    bool save();
    // Saves under another path, which the document takes only once the text is written there: a save that writes
    // nothing (refused, or a question answered No) leaves its name, path and disk version as they were.
    bool saveAs(const QString &path);

    NewLineCode newLineCode() const { return m_newLineCode; }
    void setNewLineCode(NewLineCode c) { m_newLineCode = c; }
    int bomLength() const { return m_bomLength; }
    void setBom(bool on);
    QByteArray codecName() const { return m_codec.name(); }
    const TextCodec &codec() const { return m_codec; }
    // False, with a message and the codec unchanged, when the toolkit has no such codec.
    bool setCodec(const QByteArray &name);

    // A path other than the current one takes the file found there now as the one last seen.
    void setFullPath(const QString &path);
    QString fullPath() const { return m_fullPath; }
    void setFileName(const QString &name);
    QString fileName() const { return m_fileName; }
    QDateTime lastModified() const { return m_lastModified; }
    // Another program wrote, replaced or created the file since it was last loaded or saved
    // (any other size, time or inode); false when there is no file at the path now.
    bool changedOnDisk() const;
    // changedOnDisk, unless the file is still the version the user was told of and chose not to
    // take (markDiskVersionSeen): that one is not offered again.
    bool unseenChangeOnDisk() const;
    // The file now at the path was offered and declined, or its going was told; the text stays as it is.
    void markDiskVersionSeen();
    // The file was on the disk when the text was last loaded or saved and is not there now (another program
    // deleted or moved it). Never for a document without a path, nor for a path not written yet.
    bool goneFromDisk() const;
    // goneFromDisk, unless the user was told of it since (markDiskVersionSeen while it was gone).
    bool unseenGoneFromDisk() const;

    void addView(DocumentView *view);
    void removeView(DocumentView *view);
    // After edits made through view: that view keeps its cursor, the others take theirs to where their text went
    // (settleCursor), then they repaint.
    void updateOtherViews(DocumentView *view);
    const std::vector<DocumentView *> &views() const { return m_views; }

    QString text(int64_t pos, int64_t n) const;
    QString lineText(int line) const;
    bool insertText(int pos, const QString &text);
    void copyToClipboard(int pos, int n, bool append = false) const;

    void toggleMark(int pos);
    bool setMark(int pos, char name) { return m_buffer->setMark(pos, name); }
    int getMarks(std::vector<Mark> &marks) const { return m_buffer->getMarks(marks); }

    void buildWholeMap();
    QImage wholeMapPixmap() const { return m_mapPixmap; }
    int m_mapRevision = -1;
    double m_mapScale = 1.0;

    // Forwarders under the buffer's names.
    bool isModified() const { return m_buffer->isModified(); }
    void setModified(bool b) { m_buffer->setModified(b); }
    int lineCount() const { return m_buffer->lineCount(); }
    int64_t size() const { return m_buffer->size(); }
    bool isEmpty() const { return m_buffer->isEmpty(); }
    bool canUndo() const { return m_buffer->canUndo(); }
    bool canRedo() const { return m_buffer->canRedo(); }
    int undo() { return m_buffer->undo(); }
    int redo() { return m_buffer->redo(); }
    bool deleteText(int pos, int n, bool cursorAfter = false) { return m_buffer->deleteText(pos, n, cursorAfter); }
    char16_t charAt(int64_t pos) const { return m_buffer->charAt(pos); }
    bool endsWithNewLine() const { return m_buffer->endsWithNewLine(); }
    int positionToLine(int64_t pos) const { return m_buffer->positionToLine(pos); }
    int64_t lineStartPosition(int line) const { return m_buffer->lineStartPosition(line); }
    int lastLine() const { return m_buffer->lastLine(); }

Q_SIGNALS:
    void fileLoading(int percent);
    // The path or the name is another one now.
    void nameChanged();

private:
    enum class ReadResult { Ok, ReadError, TooLong, NoMemory };
    // invalid: byte sequences read as U+FFFD; twoWay: characters the codec writes back with
    // other bytes than they were read from.
    ReadResult readText(QFile &file, const TextCodec &codec, QTextCodec *decoder, qint64 fileSize, qint64 &invalid,
                        qint64 &twoWay, QString &errorText);
    // The n bytes at bytes, which follow those decoded before, added to the end of the text.
    ReadResult decodeJapanese(JapaneseDecoder &decoder, const char *bytes, qint64 n, std::vector<int32_t> &breakAt,
                              std::vector<char16_t> &spare);
    // Encodes the mark and the text and hands the bytes to put, which may fail (then false).
    // invalid: characters the codec cannot take; bytes: the bytes put.
    bool writeText(const std::function<bool(const QByteArray &)> &put, QTextCodec *encoder, qint64 &invalid,
                   qint64 &bytes, QString &errorText);
    // Asks before a save writes what the codec could not read or would write with other bytes.
    bool askLossyCodes();
    // After a save that wrote that many characters as the codec's substitute: they are replaced in the text by what
    // the file holds, as one undo step. False, with a message naming them, when that cannot be done.
    bool adoptWrittenText(qint64 unwritten);
    qint64 countReplacementChars() const;

    Buffer *m_buffer;
    // What typing inserts until a load detects the file's own: this platform's convention, so that scripts and
    // compilers see no stray CR.
    NewLineCode m_newLineCode = DefaultNewLineCode;
    int m_bomLength = 0;
    TextCodec m_codec;
    QString m_fullPath;
    QString m_fileName;
    QDateTime m_lastModified;
    // The file as last loaded, saved or found at a new path.
    FileIdentity m_diskVersion;
    // A later version the user declined to reload or to write over.
    FileIdentity m_seenDiskVersion;
    // The user was told that the file went.
    bool m_goneSeen = false;
    // From the last load: byte sequences read as U+FFFD, the U+FFFD the file held as such, and
    // characters the codec writes back with other bytes.
    qint64 m_undecodable = 0;
    qint64 m_keptReplacementChars = 0;
    qint64 m_twoWayCodes = 0;
    TextCodec m_loadCodec;
    std::vector<DocumentView *> m_views;
    QImage m_mapPixmap;
};
