#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class Document;

// The window's documents by their full paths (the untitled ones under the empty path), followed as they are made,
// renamed and go: whether a file is open is one look-up, not a walk over every tab, so that opening thousands of
// files costs what each one does.
class DocumentIndex : public QObject
{
    Q_OBJECT

public:
    explicit DocumentIndex(QObject *parent = nullptr);

    // Follows doc from now on, through its renames to its end.
    void add(Document *doc);
    // The documents whose full path is path (exact comparison), in the order they took it.
    QList<Document *> withPath(const QString &path) const;

private:
    void renamed(Document *doc);
    void forget(QObject *doc);
    void forgetPath(QObject *doc, const QString &path);

    // As objects: a document that is going is told of as one, after its own part has gone.
    QHash<QString, QList<QObject *>> m_byPath;
    // The path each document is kept under: a rename is told after the document has its new one.
    QHash<const QObject *, QString> m_pathOf;
};
