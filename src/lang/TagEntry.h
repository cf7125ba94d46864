#pragma once

#include <QString>
#include <vector>

// One hit of a tags-file lookup.
struct TagEntry
{
    QString name;
    // Absolute, with '/' separators.
    QString file;
    // The rest of the tags line after the file: a search pattern or a line number, and extension fields.
    QString address;
};

using TagEntries = std::vector<TagEntry>;
