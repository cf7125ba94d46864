#pragma once

#include <QString>
#include <QStringList>

// Expansion of a short command typed at the end of a line: user definitions ("key<TAB>expansion" lines),
// statement completion for C-like types, Python and Ruby, and HTML abbreviations in the manner of CSS
// selectors. Text in, text and cursor out: nothing here reads a document or a file.
class ZenCoding
{
public:
    // What the cursor line looks like.
    struct Line
    {
        QString typeName;
        // The cursor's document line from its start to the cursor.
        QString text;
        // The document's line break.
        QString lineBreak = QStringLiteral("\n");
        // The cursor line is the document's first.
        bool firstLine = false;
        // The nearest line above that is not blank, trimmed; empty when there is none.
        QString above;
        // The texts of the definition files, the user's first; HTML consults none.
        QStringList definitions;
        // The system locale's name ("ja_JP", "C", ...), for the lang attribute of whole documents.
        QString localeName;
    };

    // Why an expansion was refused: its text would be too large (a count, the product of nested counts, the
    // expanded text or the abbreviation itself), or its levels and groups are nested too deeply.
    enum class Refusal { None, TooLarge, TooDeep };
    // Copies of one element, and of an element inside repeated ones (the product of their counts).
    static constexpr int MaxCopies = 10000;
    // Levels and groups inside one another.
    static constexpr int MaxDepth = 1000;
    // Units of expanded text, line breaks and indents included.
    static constexpr qsizetype MaxText = qsizetype(16) << 20;
    // Units of the abbreviation.
    static constexpr qsizetype MaxAbbreviation = qsizetype(1) << 20;

    // Replace the line's units [from, to) (to is the cursor) by text; the cursor then goes cursor units into the
    // inserted text, or, with cursorToLineEnd, to the end of the document line where the text ends.
    struct Edit
    {
        bool applied = false;
        int from = 0;
        int to = 0;
        QString text;
        int cursor = 0;
        bool cursorToLineEnd = false;
        // Set when nothing applied because the HTML abbreviation was refused.
        Refusal refused = Refusal::None;
    };

    // The expansion of the command before the cursor, as the ZenCoding command does it.
    static Edit expandLine(const Line &line);

    // An HTML abbreviation; lines and column place the cursor (column counted from the start of the result on
    // its first line). Line breaks are "\n". Empty when the text is empty or the expansion is refused (refused
    // then says why).
    static QString expandAbbreviation(const QString &text, int &lines, int &column,
                                      const QString &localeName = QString(), Refusal *refused = nullptr);
    // The first definition of the command's key in a definition file's text, with its arguments filled in.
    // cursor gets the offset of the cursor mark in out, -1 when there is none.
    static bool zenDefinition(const QString &fileText, const QString &command, const QString &indent,
                              const QString &lineBreak, QString &out, int &cursor);
    // Statement completion; cursor is an offset in out. before is the ')' or '{' the command followed, or 0.
    static bool completeStatement(const QString &typeName, const QString &command, const QString &indent,
                                  const QString &lineBreak, QChar before, QString &out, int &cursor);
    // The lang attribute for a locale name: the part before '_', "en" for the C and POSIX locales.
    static QString htmlLang(const QString &localeName);
};
