#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class Buffer;
class TypeSettings;

// Traces of completion (file-name bases, unclosed strings, chosen candidates); off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcCompletion)

// Where completion candidates come from, apart from the words of a document (WordCandidates.h): fixed lists,
// template files, directory listings, the tags still open in HTML and the keywords of a type. Each source
// appends to a list and leaves it as it was when it finds nothing.

// A unit below 256 that is a letter or digit, or '_'.
inline bool isCmplWordChar(char16_t c)
{
    return c < 256 && (c == u'_' || QChar(c).isLetterOrNumber());
}

// "public:", "protected:", ... for a blank line in C++.
const QStringList &accessSpecifierList();
// The standard header names, bare, in their fixed order.
const QStringList &stdHeaderNames();
// Replaces list with the standard header names framed as "<name>".
void makeStdHeaderList(QStringList &list);
// Appends the bare names that start with typed (case-sensitive; all when it is empty).
bool stdHeaderCandidates(QStringList &list, const QString &typed);

// The lines of a template file (fileText) that belong to keyword: they start with it, are longer, and the unit
// after it is not a word character. Lines are trimmed; blank lines never match.
void pickAutoCmplTemplates(QStringList &list, const QString &keyword, const QString &fileText);
// The same from "autoCmpl/<typeName>.txt" among the data files, read afresh each time; a missing file adds nothing.
void loadAutoCmplFile(QStringList &list, const QString &keyword, const QString &typeName);

// A template as it is inserted: "\t" a TAB, "\n" lineBreak, "\c" the cursor, "\x" the unit x. cursorAt gets the
// offset of the cursor mark in the result (the first one), -1 when there is none.
QString expandTemplate(const QString &text, const QString &lineBreak, int &cursorAt);
// A template as a popup row shows it: "\c" dropped, "\n" and "\t" as a space, "\x" as x.
QString templateDisplayText(const QString &text);

// Entries of baseDir for a typed path: leading "../" (or "..\") go up, a folder part descends, and the rest is a
// name prefix matched without regard to case. Files first, then folders with "/" after their names; each in
// name order. True when any.
bool fileNameCandidates(QStringList &list, const QString &baseDir, const QString &typedPath);

// One "</name>" per tag still open before pos, innermost last. Nothing when pos is inside a word or the unit
// before it is not '<'. Reads the text from its start with the code tokenizer's rules for strings and symbols.
bool closeTagCandidates(const Buffer &buffer, QStringList &list, int pos);

// The keywords of both sets that start with prefix (all when it is empty), each cut at a TAB, sorted, once each.
bool keywordCandidates(const TypeSettings *settings, QStringList &list, const QString &prefix);

// Quoted include and src-attribute names being typed on a line (text from the line start to the cursor,
// lineStart its document position). prefix is the part after the last '/', start the position where it begins;
// typed is the whole name typed so far, closing the text that would close it.
struct FileNameContext
{
    QString typed;
    QString prefix;
    QString closing;
    int start = 0;
    bool angle = false; // an include in angle brackets: standard headers, not files
};
bool includeNameContext(const Buffer &buffer, int lineStart, int cursor, FileNameContext &out);
bool srcAttributeContext(const Buffer &buffer, int lineStart, int cursor, FileNameContext &out);
