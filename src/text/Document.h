#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <vector>

#include "Buffer.h"
#include "NewLineCode.h"

class DocumentView;

// One open file, shared by every view that shows it. Owns its Buffer; deletes itself when
// its last view is removed.
class Document : public QObject
{
    Q_OBJECT

public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    Buffer *buffer() const { return m_buffer; }

    // Implemented in Document.cpp (load/save with encodings, views, map, clipboard, marks).
    // The interface below is fixed so that the cursor and the views can build against it.
    bool load(const QString &path, const QByteArray &codecName = QByteArray());
    bool save();

    NewLineCode newLineCode() const { return m_newLineCode; }
    void setNewLineCode(NewLineCode c) { m_newLineCode = c; }
    int bomLength() const { return m_bomLength; }
    void setBom(bool on);
    QByteArray codecName() const;
    bool setCodec(const QByteArray &name);

    void setFullPath(const QString &path);
    QString fullPath() const { return m_fullPath; }
    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }
    QDateTime lastModified() const { return m_lastModified; }

    void addView(DocumentView *view);
    void removeView(DocumentView *view);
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

private:
    Buffer *m_buffer;
    NewLineCode m_newLineCode = CRLF;
    int m_bomLength = 0;
    QByteArray m_codecName; // empty: UTF-8
    QString m_fullPath;
    QString m_fileName;
    QDateTime m_lastModified;
    std::vector<DocumentView *> m_views;
    QImage m_mapPixmap;
};
