/*
 * Builds the empty out-of-class definition for a member declared on one line. classNameAbove finds
 * the class, a Tokenizer finds the name on the line, and findMatchingPair gives the end of the
 * parameter list. The specifiers up to ';', the rest of the line and an empty body are then
 * appended.
 */
#include "MemberDefinition.h"

#include <QtDebug>

#include "Buffer.h"
#include "PairFinder.h"
#include "Tokenizer.h"

namespace {

// Lines may run on across breaks inside a parameter list, but not this far.
constexpr int MaxDeclarationLines = 32;

int64_t nextLineStart(const Buffer &buffer, int line)
{
    return line + 1 < buffer.lineCount() ? buffer.lineStartPosition(line + 1) : buffer.size();
}

// The nearest class defined from column 1 above line.
QString classNameAbove(const Buffer &buffer, int line)
{
    // Only lines that start with 'c' are tokenized, so the class keyword must stand at column 1. A
    // name with ';' next is a forward declaration and is passed over.
    for (int l = line - 1; l >= 0; --l) {
        const int64_t start = buffer.lineStartPosition(l);
        if (buffer.charAt(start) != u'c')
            continue;
        Tokenizer tk(&buffer, start, nextLineStart(buffer, l));
        if (!tk.is(u"class") || tk.nextToken() != TokenKind::Identifier)
            continue;
        if (tk.peekChar() != u';')
            return tk.text();
    }
    return QString();
}

// Each run of tabs becomes one space. Example: "int", two tabs and "f" give "int f".
QString collapseTabs(QString text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\t') {
            out += text.at(i);
            continue;
        }
        out += QLatin1Char(' ');
        while (i + 1 < text.size() && text.at(i + 1) == u'\t')
            ++i;
    }
    return out;
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

QString memberDefinitionText(const Buffer &buffer, const TypeSettings *settings, const QString &newLine,
                             int &position, MemberDefinitionError &error)
{
    error = MemberDefinitionError::None;
    const int line = buffer.positionToLine(position);
    const QString className = classNameAbove(buffer, line);
    if (className.isEmpty()) {
        error = MemberDefinitionError::ClassNotFound;
        return QString();
    }
    qDebug() << "member definition for class" << className;

    // The name: the token before '(', or '~' or "operator".
    const int64_t lineStart = buffer.lineStartPosition(line);
    Tokenizer tk(&buffer, lineStart, nextLineStart(buffer, line));
    // Starting at the first token leaves the indentation out of the text.
    const int64_t firstToken = tk.m_tokenStart;
    // For '~' and "operator" the name stops at that token, and the rest of the name comes with the
    // parameter text: "~Foo()" gives "Foo::~" followed by "Foo()".
    while (tk.kind() != TokenKind::End && !tk.is(u'~') && !tk.is(u"operator") && tk.peekChar() != u'(')
        tk.nextToken();
    if (tk.kind() == TokenKind::End) {
        error = MemberDefinitionError::NotMemberFunction;
        return QString();
    }
    // Example: "    virtual int size() const; // n" in class Foo gives "virtual int Foo::size()
    // const // n", then the braces.
    QString text = collapseTabs(getText(buffer, firstToken, tk.m_tokenStart - firstToken)) + className
        + QStringLiteral("::") + tk.text();

    // The parameter list to its closing bracket, which may lie on a later line.
    const int afterName = static_cast<int>(tk.m_position);
    bool directive = false;
    const int partner = findMatchingPair(settings, buffer, afterName, directive);
    int64_t bracket = -1;
    for (int64_t p = afterName; p < buffer.size() && !isLineBreak(buffer.charAt(p)); ++p) {
        const QChar c(buffer.charAt(p));
        if (isOpenBracket(c) || isCloseBracket(c)) {
            bracket = p;
            break;
        }
    }
    // A bracket on the rest of the line whose partner does not lie after the name means the list
    // does not close. A partner more than MaxDeclarationLines lines below the declaration fails
    // too.
    const bool noPartner = bracket >= 0 && (partner == afterName || partner < afterName);
    if (noPartner || buffer.positionToLine(partner) - line > MaxDeclarationLines) {
        error = MemberDefinitionError::NotMemberFunction;
        return QString();
    }
    int64_t p = afterName;
    // Otherwise p stays right after the name.
    if (partner > afterName) {
        text += getText(buffer, afterName, partner + 1 - afterName);
        p = partner + 1;
    }
    // Specifiers up to ';' on the same line.
    for (;; ++p) {
        // The ';' must stand on the line where the parameters end; a line break or the end of the
        // text first fails the whole definition.
        if (p >= buffer.size() || isLineBreak(buffer.charAt(p))) {
            error = MemberDefinitionError::NotMemberFunction;
            return QString();
        }
        if (buffer.charAt(p) == u';')
            break;
        text += QChar(buffer.charAt(p));
    }
    // The rest of the line keeps a trailing comment.
    const int semicolonLine = buffer.positionToLine(p);
    const int64_t next = nextLineStart(buffer, semicolonLine);
    int64_t end = next;
    // Breaks are trimmed off the end of the line, but never back past the ';'.
    while (end > p + 1 && isLineBreak(buffer.charAt(end - 1)))
        --end;
    text += getText(buffer, p + 1, end - p - 1);
    text += newLine + QLatin1Char('{') + newLine + QLatin1Char('}') + newLine;
    position = static_cast<int>(next);
    return text;
}
