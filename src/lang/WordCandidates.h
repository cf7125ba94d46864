#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

class Buffer;

// The words of a document (and of the texts it includes) that start with a prefix, in the order completion
// offers them: the words before the prefix's place by their last occurrence, the nearest last, then the words
// found only after it, the nearest first. A word that occurs on both sides stays with the words before when it is
// at least as near there as after.
//
// One pass over the text per call: occurrences of the prefix's first unit are found sixteen bytes at a time and
// every word is counted in a hash index, so the cost grows with the text and the number of hits, never with the
// square of the distinct words.

// Appends to list (whose entries count as already offered) the words that start with prefix: first those of
// includeTexts, in order, then those of the document around start, the position where the prefix being typed
// begins (that occurrence itself is not offered). Returns the row to select first: the nearest word before start.
// An empty prefix gives nothing. A reach of 0 or more looks at the document only within reach units of start
// (the pop-up that opens on each typed key must not read a 100 MB file per key); -1 reads it whole.
int collectWordCandidates(const Buffer &buffer, QStringList &list, const QString &prefix, int start,
                          const QStringList &includeTexts = QStringList(), int64_t reach = -1);

// The names in "#include" lines with a quoted name among the first 100 lines, quotes removed, in line order.
QStringList includedFileNames(const Buffer &buffer);
