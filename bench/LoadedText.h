#pragma once

#include <QString>

#include "Document.h"

// A file loaded the way the editor opens it (UTF-8 assumed, no detection), for the search and pair benches.
struct LoadedText
{
    Document document;
    Buffer *buffer() { return document.buffer(); }
    bool load(const QString &path) { return document.load(path, QByteArrayLiteral("UTF-8")); }
};
