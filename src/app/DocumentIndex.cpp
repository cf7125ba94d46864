/*
 * Keeps two maps in step: the path each document was recorded under, and for each path the
 * documents under it in the order they were added. A rename moves a document from one path list to
 * another, and destruction removes it, dropping any list it leaves empty.
 */
#include "DocumentIndex.h"

#include "Document.h"

DocumentIndex::DocumentIndex(QObject *parent)
    : QObject(parent)
{
}

void DocumentIndex::add(Document *doc)
{
    // A document already followed is skipped, so it never appears twice in a path list and is
    // never connected twice.
    if (!doc || m_pathOf.contains(doc))
        return;
    const QString path = doc->fullPath();
    m_pathOf.insert(doc, path);
    m_byPath[path].append(doc);
    connect(doc, &Document::nameChanged, this, [this, doc] { renamed(doc); });
    connect(doc, &QObject::destroyed, this, &DocumentIndex::forget);
}

QList<Document *> DocumentIndex::withPath(const QString &path) const
{
    QList<Document *> docs;
    const auto it = m_byPath.constFind(path);
    if (it == m_byPath.cend())
        return docs;
    docs.reserve(it->size());
    for (QObject *doc : *it)
        docs << static_cast<Document *>(doc);
    return docs;
}

void DocumentIndex::renamed(Document *doc)
{
    const auto it = m_pathOf.find(doc);
    if (it == m_pathOf.end() || *it == doc->fullPath())
        return;
    // The old path is taken from m_pathOf, because fullPath already reports the new one by the
    // time the rename is told.
    forgetPath(doc, *it);
    *it = doc->fullPath();
    m_byPath[*it].append(doc);
}

void DocumentIndex::forget(QObject *doc)
{
    const auto it = m_pathOf.find(doc);
    if (it == m_pathOf.end())
        return;
    forgetPath(doc, *it);
    m_pathOf.erase(it);
}

void DocumentIndex::forgetPath(QObject *doc, const QString &path)
{
    const auto list = m_byPath.find(path);
    if (list == m_byPath.end())
        return;
    list->removeOne(doc);
    if (list->isEmpty())
        m_byPath.erase(list);
}
