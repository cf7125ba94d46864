#pragma once

#include <cstdint>
#include <vector>

#include "GapVector.h"
#include "Mark.h"

class SpliceList;

// The marks a to z of one Buffer, sorted by position and moved with every edit.
class MarkMgr
{
public:
    // name is a letter a to z (setting it again moves it) or 0 for the first free letter.
    // False when the name is invalid, no letter is free, or the table cannot grow.
    bool setMark(int64_t pos, char name = 0);
    void removeMark(int64_t pos);
    char markName(int64_t pos) const;
    int64_t markPosition(char name) const;
    int getMarks(std::vector<Mark> &marks) const;
    int count() const { return static_cast<int>(m_marks.size()); }

    void onInserted(int64_t pos, int64_t len);
    void onDeleted(int64_t pos, int64_t len);
    // As onDeleted and onInserted for each edit in turn: a mark in removed units goes.
    void onSpliced(const SpliceList &edits);
    void clear() { m_marks.clear(); }

private:
    int indexOfName(char name) const;

    GapVector<Mark> m_marks;
};
