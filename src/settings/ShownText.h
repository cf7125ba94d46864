#pragma once

#include <QString>

class QLineEdit;

// A stored text in a settings dialog's line edit. The edit holds at most its maximum length, so a longer stored
// text (a damaged or shared store) is shown cut; what the user did not change is taken back whole, not cut.
class ShownText
{
public:
    // The text to store from edit, which was filled with stored: stored itself while the edit still shows what
    // it was given, else the edit's text.
    static QString takenBack(const QLineEdit *edit, const QString &stored);
};
