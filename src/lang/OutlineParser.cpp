/*
 * Builds outline entries for C++ and HLSL from Tokenizer tokens, and for HTML from its tags.
 * CppOutlineParser walks the tokens in steps over a stack of frames for namespaces, plain braces
 * and class bodies. Namespace steps gather a return type, qualifier and operator name, class-body
 * steps gather a member type, and readDefinition adds a function only when a body follows its
 * parameters. With a sink, entries are handed over in batches once no open class can still change
 * them. HtmlOutlineParser records head, body, single-line headings and nested tables, handing each
 * entry over as soon as it is made.
 */
#include "OutlineParser.h"

#include <algorithm>

#include "Buffer.h"
#include "Tokenizer.h"

namespace {

uint8_t levelInside(uint8_t level)
{
    // Capped at MaxLevel so that deep nesting cannot wrap the uint8_t round to 0.
    return level < OutlineItem::MaxLevel ? uint8_t(level + 1) : level;
}

bool startsWithClose(const Tokenizer &tk)
{
    // A symbol token such as ">>" counts too, since it starts with '>'.
    return tk.kind() == TokenKind::Symbol && !tk.m_tokenText.isEmpty() && tk.m_tokenText.at(0) == u'>';
}

bool isWord(const Tokenizer &tk, QLatin1StringView word)
{
    // Case-insensitive, since HTML tag names may be written in any case.
    return tk.kind() == TokenKind::Identifier && tk.m_tokenText.compare(word, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------------------------------------------
// C++ and HLSL

class CppOutlineParser
{
public:
    CppOutlineParser(OutlineItems &items, Tokenizer &tk, OutlineItemSink *sink)
        : m_items(items)
        , m_tk(tk)
        , m_sink(sink)
    {
    }

    void run()
    {
        // The file-level frame stays at the bottom; a '}' at that level is passed over instead of
        // popping it.
        m_frames.push_back({Frame::Namespace, OutlineItem::FileLevel, QString(), 0});
        startStatement();
        for (;;) {
            const bool more = m_frames.back().type == Frame::Class ? classBodyStep() : namespaceStep();
            if (!more)
                break;
            // Between steps only open classes still change their items (their end, a typedef's name).
            if (m_sink && m_items.size() >= HandOverBatch)
                handOver(m_openClasses > 0 ? m_outerClassItem : m_handedOver + m_items.size());
        }
        // At the end everything left goes, open classes included.
        if (m_sink)
            handOver(m_handedOver + m_items.size());
    }

private:
    struct Frame
    {
        // Brace: a block that is neither a namespace nor a body we read (extern "C", an initialiser list, an
        // unnamed namespace); its contents belong to the enclosing scope.
        enum Type { Namespace, Brace, Class } type;
        // level is the level of the items read inside the frame. className is empty outside class
        // frames and for an unnamed class, which a typedef may name at its '}'.
        uint8_t level;
        QString className;
        size_t item; // the class entry
    };

    // While a class is open, only the items before the outermost open class go, because it and the
    // items after it can still get an end line or a typedef name. Example: with 1030 items held
    // and the outer open class at index 5, items 0 to 4 go and 1025 stay.
    static constexpr size_t HandOverBatch = 1024;

    // Items before first (counted from the parse's first) go to the sink.
    void handOver(size_t first)
    {
        // first is absolute. The first (first - m_handedOver) held items go in order and are
        // erased from the front, and n is 0 while the outermost open class is the first item held.
        const size_t n = first - m_handedOver;
        if (n == 0)
            return;
        for (size_t i = 0; i < n; ++i)
            m_sink->take(m_items[i]);
        m_items.erase(m_items.begin(), m_items.begin() + std::ptrdiff_t(n));
        m_handedOver = first;
    }

    // Used only for open classes and the function just added, neither of which has been handed
    // over yet.
    OutlineItem &itemAt(size_t index) { return m_items[index - m_handedOver]; }

    // ---- statements at namespace level

    // resize(0) rather than clear(): the buffers keep their room for the next statement.
    void startStatement()
    {
        m_returnType.resize(0);
        m_qualifier.resize(0);
        m_operatorName.resize(0);
        m_destructor = false;
        m_tildeOrOperatorSeen = false;
    }

    bool namespaceStep()
    {
        Tokenizer &tk = m_tk;
        const uint8_t level = m_frames.back().level;
        const TokenKind kind = tk.kind();
        if (kind == TokenKind::End)
            return false;
        if (kind == TokenKind::Symbol) {
            if (tk.is(u'}')) {
                tk.nextToken();
                // A stray brace at file level is passed over rather than ending the outline.
                if (m_frames.size() > 1)
                    popFrame();
                else
                    startStatement();
                return true;
            }
            if (tk.is(u'{')) {
                tk.nextToken();
                m_frames.push_back({Frame::Brace, level, QString(), 0});
                startStatement();
                return true;
            }
            if (tk.is(u';')) {
                tk.nextToken();
                startStatement();
                return true;
            }
            if (tk.is(u'#')) {
                skipDirective();
                startStatement();
                return true;
            }
        }
        if (kind == TokenKind::Identifier) {
            if (tk.is(u"class") || tk.is(u"struct")) {
                // A head that opens no body, as in "struct X;" or "struct X x;", ends the
                // statement.
                if (!classHead(level))
                    startStatement();
                return true;
            }
            // After '~' or "operator", a "::" no longer starts a qualifier.
            if (!m_tildeOrOperatorSeen && followsDoubleColon()) {
                readQualifier();
                return true;
            }
            if (tk.is(u"namespace")) {
                readNamespace(level);
                return true;
            }
            // Only the first "operator" of a statement is read as a name.
            if (m_operatorName.isEmpty() && tk.is(u"operator")) {
                readOperatorName();
                return true;
            }
        }
        // Example: "void run(int n) {" at file level gives "~global::run(int n) : void ", with the
        // trailing space from the return type.
        if (startsFunction(kind)) {
            const QString name = functionName();
            readDefinition(m_returnType, m_qualifier, name, tk.m_tokenLine, level, true);
            startStatement();
            return true;
        }
        // Before a '~' or an operator name, each identifier joins the return type with a trailing
        // space; other tokens are passed over.
        if (kind == TokenKind::Identifier && !m_tildeOrOperatorSeen)
            m_returnType += tk.m_tokenText + QLatin1Char(' ');
        else if (tk.is(u'~'))
            m_tildeOrOperatorSeen = true;
        tk.nextToken();
        return true;
    }

    bool followsDoubleColon() const { return m_tk.peekChar() == u':' && m_tk.peekCharAfter() == u':'; }

    bool startsFunction(TokenKind kind) const
    {
        if (m_tk.peekChar() != u'(')
            return false;
        if (!m_operatorName.isEmpty())
            return true;
        // A control keyword before '(' is no function.
        return kind == TokenKind::Identifier && !m_tk.is(u"if") && !m_tk.is(u"for") && !m_tk.is(u"while")
            && !m_tk.is(u"switch");
    }

    QString functionName() const
    {
        const QString name = m_operatorName.isEmpty() ? m_tk.text() : m_operatorName;
        return m_destructor ? QLatin1Char('~') + name : name;
    }

    // Standing on an identifier followed by "::": the qualifier, up to the name it qualifies (which stays the
    // current token), a '~' or an operator name.
    void readQualifier()
    {
        Tokenizer &tk = m_tk;
        // Example: "Outer::Inner::f(" leaves m_qualifier "Outer::Inner" with "f" current.
        // "Foo::~Foo(" stops on '~' with m_destructor set, so the name later comes out as "~Foo".
        m_qualifier = tk.text();
        for (;;) {
            tk.nextToken(); // "::"
            tk.nextToken();
            if (tk.is(u'~')) {
                m_destructor = true;
                m_tildeOrOperatorSeen = true;
                return;
            }
            if (tk.kind() != TokenKind::Identifier)
                return;
            if (tk.is(u"operator")) {
                readOperatorName();
                return;
            }
            if (!followsDoubleColon())
                return;
            m_qualifier += QStringLiteral("::") + tk.m_tokenText;
        }
    }

    // Standing on "operator": the name is "operator" and the tokens up to '(', and the last of them stays the
    // current token. Stops at the end of the line or statement when no '(' comes.
    void readOperatorName()
    {
        Tokenizer &tk = m_tk;
        m_operatorName = QStringLiteral("operator");
        m_tildeOrOperatorSeen = true;
        for (;;) {
            // Tokens are joined without spaces. Example: "operator==(" gives "operator==" and
            // leaves "==" current.
            const char16_t c = tk.peekChar();
            if (c == u'(' || c == u';' || c == u'{' || c == u'}' || c == u'\r' || c == u'\n' || c == 0)
                return;
            if (tk.nextToken() == TokenKind::End)
                return;
            m_operatorName += tk.m_tokenText;
        }
    }

    void readNamespace(uint8_t level)
    {
        Tokenizer &tk = m_tk;
        tk.nextToken();
        if (tk.is(u'{')) {
            // An unnamed namespace holds file-level things.
            tk.nextToken();
            m_frames.push_back({Frame::Brace, level, QString(), 0});
            startStatement();
            return;
        }
        const QString name = tk.text();
        const int line = tk.m_tokenLine;
        tk.nextToken();
        // A named namespace without '{', as in "using namespace std;", adds nothing and leaves the
        // token after the name current.
        if (!tk.is(u'{'))
            return;
        add(OutlineItem::Namespace, level, name, line);
        tk.nextToken();
        // Items inside a named namespace sit one level deeper.
        m_frames.push_back({Frame::Namespace, levelInside(level), QString(), 0});
        startStatement();
    }

    // A preprocessor line, with its continuation lines (a backslash last before the break, blanks aside); the
    // token after it becomes current.
    void skipDirective()
    {
        Tokenizer &tk = m_tk;
        for (;;) {
            const char16_t last = tk.skipLineReturningLast();
            if (tk.m_position >= tk.m_end || last != u'\\')
                break;
        }
        tk.nextToken();
    }

    // ---- classes

    // Standing on "class" or "struct". True when a body was opened (its frame is pushed and the token after
    // '{' is current); otherwise the token that ended the head is current.
    bool classHead(uint8_t level)
    {
        Tokenizer &tk = m_tk;
        QString dropped;
        QString name;
        int line = 0;
        // The last identifier before the head ends is the name, and earlier ones, such as an
        // export macro, go into dropped. Example: "class API Widget : public Base {" names
        // "Widget".
        while (tk.nextToken() == TokenKind::Identifier) {
            if (!name.isEmpty())
                dropped += name + QLatin1Char(' ');
            name = tk.m_tokenText;
            line = tk.m_tokenLine;
        }
        if (tk.is(u';'))
            return false;
        // A "::" after the identifiers makes the head a function returning a struct type. Example:
        // "struct tm Clock::now() {" gives return part "tm ", qualifier "Clock" and name "now".
        if (tk.is(u"::")) {
            if (tk.nextToken() == TokenKind::Identifier && tk.peekChar() == u'(')
                readDefinition(dropped, name, tk.text(), tk.m_tokenLine, level, false);
            return false;
        }
        if (tk.is(u':') && !readBaseList())
            return false;
        if (!tk.is(u'{'))
            return false;
        // An unnamed class takes the line of its '{'.
        if (name.isEmpty())
            line = tk.m_tokenLine;
        const size_t item = add(OutlineItem::Class, level, name, line);
        tk.nextToken();
        m_frames.push_back({Frame::Class, level, name, item});
        // m_outerClassItem is set only for the outermost open class.
        if (m_openClasses++ == 0)
            m_outerClassItem = item;
        restartMember();
        return true;
    }

    // Standing on ':'; true with the token after the list current, false (on the offending token) when the
    // list is malformed.
    bool readBaseList()
    {
        Tokenizer &tk = m_tk;
        for (;;) {
            tk.nextToken();
            if (tk.is(u"public") || tk.is(u"protected") || tk.is(u"private"))
                tk.nextToken();
            if (tk.kind() != TokenKind::Identifier)
                return false;
            tk.nextToken();
            while (tk.is(u"::")) {
                if (tk.nextToken() != TokenKind::Identifier)
                    return false;
                tk.nextToken();
            }
            // Example: in "A<B<C>>" the first '<' gives depth 1 and the second gives 2, and a ">>"
            // token takes off 2.
            if (tk.is(u'<')) {
                // Nested argument lists count, so A<B<C>> closes where it should.
                int64_t depth = 1;
                while (depth > 0) {
                    if (tk.nextToken() == TokenKind::End)
                        return false;
                    if (tk.kind() != TokenKind::Symbol)
                        continue;
                    if (tk.is(u'<'))
                        ++depth;
                    else if (startsWithClose(tk))
                        depth -= tk.m_tokenText.count(QLatin1Char('>'));
                }
                tk.nextToken();
            }
            // A ',' reads the next base. Any other token ends the list and stays current for
            // classHead to check for '{'.
            if (!tk.is(u','))
                return true;
        }
    }

    void restartMember()
    {
        m_memberType.resize(0);
        m_destructor = false;
        m_memberHead = true;
        m_lastWasIdentifier = false;
    }

    bool classBodyStep()
    {
        Tokenizer &tk = m_tk;
        const Frame &frame = m_frames.back();
        const uint8_t level = frame.level;
        const TokenKind kind = tk.kind();
        if (kind == TokenKind::End)
            return false;
        if (tk.is(u'}')) {
            OutlineItem &item = itemAt(frame.item);
            item.endLine = uint32_t(tk.m_tokenLine);
            if (frame.className.isEmpty()) {
                // typedef struct { ... } Name;
                if (tk.nextToken() == TokenKind::Identifier) {
                    item.name = tk.m_tokenText;
                    item.line = uint32_t(tk.m_tokenLine);
                } else {
                    // The token goes back so that the nextToken below passes the '}' itself.
                    tk.ungetToken();
                }
            }
            tk.nextToken();
            popFrame();
            return true;
        }
        if (tk.is(u'{')) {
            // A brace block in a class body that readDefinition does not read, such as an enum's
            // list or an initialiser, is skipped whole. Failing to find its end stops the parse.
            if (!tk.skipToCloseBrace())
                return false;
            tk.nextToken();
            return true;
        }
        if (kind == TokenKind::Identifier) {
            if (tk.is(u"class") || tk.is(u"struct")) {
                // One level deeper than its class, so that the members after it are not taken for its own.
                if (!classHead(levelInside(level)))
                    restartMember();
                return true;
            }
            // Example: "public: static int count() {" in a class: ':' clears "public" from
            // m_memberType, leaving "static int", and the item reads "count() : static int".
            // Members never get a scope prefix, since their level is above FileLevel.
            if (tk.peekChar() == u'(') {
                const QString name = m_destructor ? QLatin1Char('~') + tk.m_tokenText : tk.m_tokenText;
                readDefinition(m_memberType, frame.className, name, tk.m_tokenLine, levelInside(level), false);
                restartMember();
                return true;
            }
            if (tk.is(u"operator")) {
                m_operatorName.clear();
                readOperatorName();
                const QString name = m_operatorName;
                m_operatorName.clear();
                readDefinition(m_memberType, frame.className, name, tk.m_tokenLine, level, false);
                restartMember();
                return true;
            }
        }
        if (tk.is(u';')) {
            tk.nextToken();
            restartMember();
            return true;
        }
        if (tk.is(u'#')) {
            skipDirective();
            restartMember();
            return true;
        }
        // While the head lasts, identifiers and '*' build the member type, with a space only
        // between two identifiers. A ':' after an access label starts it over, and any other token
        // ends the head until the next member.
        if (m_memberHead) {
            if (kind == TokenKind::Identifier || tk.is(u'*')) {
                const bool identifier = kind == TokenKind::Identifier;
                if (identifier && m_lastWasIdentifier)
                    m_memberType += QLatin1Char(' ');
                m_memberType += tk.m_tokenText;
                m_lastWasIdentifier = identifier;
            } else if (tk.is(u':')) {
                m_memberType.resize(0);
                m_lastWasIdentifier = false;
            } else if (tk.is(u'~')) {
                m_destructor = true;
                m_memberHead = false;
            } else {
                m_memberHead = false;
            }
        }
        tk.nextToken();
        return true;
    }

    void popFrame()
    {
        // Keeps m_openClasses equal to the number of class frames on the stack; the frame now on
        // top is then reset for its next member or statement.
        if (m_frames.back().type == Frame::Class)
            --m_openClasses;
        m_frames.pop_back();
        if (m_frames.back().type == Frame::Class)
            restartMember();
        else
            startStatement();
    }

    // ---- function definitions

    // Standing on the name, with '(' next. Adds the function when a body follows its head; the token after
    // what was read is current.
    void readDefinition(const QString &returnType, const QString &qualifier, const QString &name, int nameLine,
                        uint8_t level, bool atNamespace)
    {
        Tokenizer &tk = m_tk;
        tk.nextToken(); // '('
        QString &params = m_params;
        params.resize(0);
        params += QLatin1Char('(');
        bool prevIdentifier = false;
        // Tokens up to the matching ')' become the parameter text, with a space between two
        // identifiers and after each ','; collectToCloseParen copies an inner "(...)". Reaching
        // the end of the text adds nothing.
        for (;;) {
            const TokenKind kind = tk.nextToken();
            if (kind == TokenKind::End)
                return;
            if (tk.is(u')'))
                break;
            if (tk.is(u'(')) {
                params += QLatin1Char('(');
                if (!tk.collectToCloseParen(params))
                    return;
                prevIdentifier = false;
                continue;
            }
            const bool identifier = kind == TokenKind::Identifier;
            if (identifier && prevIdentifier)
                params += QLatin1Char(' ');
            params += tk.m_tokenText;
            if (tk.is(u','))
                params += QLatin1Char(' ');
            prevIdentifier = identifier;
        }
        params += QLatin1Char(')');

        tk.nextToken();
        bool isConst = false;
        // A const, then a throw(...) or _THROW0(...), may follow the parameters.
        if (tk.is(u"const")) {
            isConst = true;
            tk.nextToken();
        }
        if (tk.is(u"throw") || tk.is(u"_THROW0")) {
            tk.nextToken();
            if (tk.is(u'(')) {
                if (!tk.skipToCloseParen())
                    return;
                tk.nextToken();
            }
        }
        if (tk.is(u':')) {
            // Initialisers: name(arguments), ...; a brace initialiser is not read.
            for (;;) {
                if (tk.nextToken() != TokenKind::Identifier)
                    return;
                tk.nextToken();
                if (!tk.is(u'('))
                    return;
                if (!tk.skipToCloseParen())
                    return;
                tk.nextToken();
                if (!tk.is(u','))
                    break;
            }
        }
        // Only a definition with a body becomes an item; a declaration stops here, on its ';'.
        if (!tk.is(u'{'))
            return;

        // At file level the name gets its qualifier, or "~global" when there is none.
        const bool prefixed = level == OutlineItem::FileLevel;
        const QString scope = prefixed && qualifier.isEmpty() ? QStringLiteral("~global") : qualifier;
        QString text;
        // 6 is for " const" and 3 for " : ".
        text.reserve((prefixed ? scope.size() + 2 : 0) + name.size() + params.size() + 6 + 3 + returnType.size());
        if (prefixed) {
            text += scope;
            text += QStringLiteral("::");
        }
        text += name;
        text += params;
        if (isConst)
            text += QStringLiteral(" const");
        if (!returnType.isEmpty()) {
            text += QStringLiteral(" : ");
            text += returnType;
        }
        const size_t item = add(OutlineItem::Function, level, text, nameLine);
        // nameLine is set only for functions defined at namespace level.
        if (atNamespace)
            itemAt(item).nameLine = uint32_t(nameLine);
        // endLine is the line of the token where skipToCloseBrace stops.
        tk.skipToCloseBrace();
        itemAt(item).endLine = uint32_t(tk.m_tokenLine);
        tk.nextToken();
    }

    size_t add(uint8_t kind, uint8_t level, const QString &name, int line)
    {
        OutlineItem item;
        item.kind = kind;
        item.level = level;
        item.name = name;
        item.line = uint32_t(std::max(line, 0));
        m_items.push_back(std::move(item));
        // The index counts from the parse's first item, so it stays valid after hand-overs.
        return m_handedOver + m_items.size() - 1;
    }

    OutlineItems &m_items;
    Tokenizer &m_tk;
    OutlineItemSink *m_sink;
    // Items are counted from the parse's first; m_items holds those from m_handedOver on.
    size_t m_handedOver = 0;
    // Classes whose body is being read, and the item of the outermost one.
    size_t m_openClasses = 0;
    size_t m_outerClassItem = 0;
    // Never empty during run, because the file frame stays at the bottom.
    std::vector<Frame> m_frames;

    // The statement at namespace level.
    QString m_returnType;
    QString m_qualifier;
    QString m_operatorName;
    bool m_destructor = false;
    bool m_tildeOrOperatorSeen = false;

    // The member in a class body.
    QString m_memberType;
    // The parameter text being read.
    QString m_params;
    // True while the member's leading tokens may still belong to its type.
    bool m_memberHead = true;
    bool m_lastWasIdentifier = false;
};

// ---------------------------------------------------------------------------------------------------------------
// HTML

class HtmlOutlineParser
{
public:
    HtmlOutlineParser(OutlineItems &items, Tokenizer &tk, OutlineItemSink *sink)
        : m_items(items)
        , m_tk(tk)
        , m_sink(sink)
    {
    }

    void run()
    {
        Tokenizer &tk = m_tk;
        // The first token is already current, so it is checked for a tag mark before the loop.
        noteTagMark();
        for (TokenKind kind = tk.kind(); kind != TokenKind::End;) {
            const QString prev = tk.m_prevText;
            // A tag is known by its name coming right after a "<" or "/" token.
            if (prev == QLatin1String("<") && isWord(tk, QLatin1StringView("head"))) {
                add(OutlineItem::HtmlTopLevel, QStringLiteral("head"), tk.m_tokenLine);
                // The head's contents are passed over up to "/head", so nothing in them enters the
                // outline.
                do {
                    kind = advance();
                } while (kind != TokenKind::End
                         && !(tk.m_prevText == QLatin1String("/") && isWord(tk, QLatin1StringView("head"))));
                if (kind == TokenKind::End)
                    return;
            } else if (prev == QLatin1String("<") && isWord(tk, QLatin1StringView("body"))) {
                add(OutlineItem::HtmlTopLevel, QStringLiteral("body"), tk.m_tokenLine);
                if (!parseBody())
                    return;
            } else if (prev == QLatin1String("/") && isWord(tk, QLatin1StringView("html"))) {
                return;
            }
            kind = advance();
        }
    }

private:
    // The next token. Quotes make strings only inside tags: an apostrophe in the text must not swallow the
    // markup after it. Comments are passed over.
    TokenKind advance()
    {
        Tokenizer &tk = m_tk;
        for (;;) {
            // m_inTag is as the previous token left it, so a quote right after '<' already starts
            // a string.
            tk.m_recogniseStrings = m_inTag;
            const TokenKind kind = tk.nextToken();
            if (kind == TokenKind::Symbol && tk.is(u'<') && isCommentStart()) {
                // The position is right after '<'; the 3 steps pass "!--".
                tk.m_position += 3;
                tk.skipPast(u"-->");
                continue;
            }
            noteTagMark();
            return kind;
        }
    }

    void noteTagMark()
    {
        if (m_tk.kind() != TokenKind::Symbol)
            return;
        if (m_tk.is(u'<'))
            m_inTag = true;
        else if (startsWithClose(m_tk))
            m_inTag = false;
    }

    bool isCommentStart() const
    {
        const Tokenizer &tk = m_tk;
        const int64_t p = tk.m_position;
        return p + 3 <= tk.m_end && tk.charAt(p) == u'!' && tk.charAt(p + 1) == u'-' && tk.charAt(p + 2) == u'-';
    }

    static int headingDigit(const Tokenizer &tk)
    {
        if (tk.kind() != TokenKind::Identifier || tk.m_tokenText.size() != 2)
            return 0;
        const QChar h = tk.m_tokenText.at(0);
        const QChar d = tk.m_tokenText.at(1);
        // Example: "H3" gives 3, while "h7" and "hr" give 0.
        if ((h != u'h' && h != u'H') || d < u'1' || d > u'6')
            return 0;
        return d.unicode() - u'0';
    }

    // Standing on "body"; false when the text ended inside it.
    bool parseBody()
    {
        Tokenizer &tk = m_tk;
        // The outermost table sits at HtmlTableLevel. Each open table adds one level, capped at
        // MaxLevel, and "/table" never goes below the start.
        uint8_t table = OutlineItem::HtmlTableLevel;
        TokenKind kind = advance();
        while (kind != TokenKind::End) {
            const bool afterOpen = tk.m_prevText == QLatin1String("<");
            const bool afterSlash = tk.m_prevText == QLatin1String("/");
            if (afterOpen) {
                if (const int digit = headingDigit(tk)) {
                    const QString tag = tk.text();
                    const int line = tk.m_tokenLine;
                    kind = advance();
                    if (!tk.is(u'>'))
                        continue; // attributes: not a heading; look at this token again
                    // h1 maps to HtmlHeadingLevel and h6 to HtmlHeadingLevel + 5.
                    kind = readHeading(tag, line, uint8_t(OutlineItem::HtmlHeadingLevel + digit - 1));
                    continue;
                }
                if (isWord(tk, QLatin1StringView("table"))) {
                    // The name is the tag as written.
                    add(table, tk.text(), tk.m_tokenLine);
                    if (table < OutlineItem::MaxLevel)
                        ++table;
                }
            } else if (afterSlash) {
                if (isWord(tk, QLatin1StringView("table"))) {
                    if (table > OutlineItem::HtmlTableLevel)
                        --table;
                } else if (isWord(tk, QLatin1StringView("body"))) {
                    return true;
                }
            }
            kind = advance();
        }
        return false;
    }

    // After "<hN>": the text up to "</hN>" on the heading's line, tags left out. Leaves current the token to
    // look at next (the '>' of the closing tag is passed).
    TokenKind readHeading(const QString &tag, int line, uint8_t level)
    {
        Tokenizer &tk = m_tk;
        QString text;
        TokenKind kind = advance();
        while (kind != TokenKind::End) {
            if (tk.m_tokenLine != line)
                break; // handed back: a later line is not part of the heading
            if (tk.is(u'<')) {
                kind = advance();
                // An inner tag is passed over up to and past its '>'; only a closing tag with the
                // heading's own name ends the heading.
                bool closing = false;
                if (tk.is(u'/')) {
                    kind = advance();
                    closing = kind == TokenKind::Identifier && tk.m_tokenText.compare(tag, Qt::CaseInsensitive) == 0;
                }
                while (kind != TokenKind::End && !startsWithClose(tk))
                    kind = advance();
                if (kind != TokenKind::End)
                    kind = advance();
                if (closing)
                    break;
                continue;
            }
            text += tk.m_tokenText;
            kind = advance();
        }
        // The heading is added even when its text is empty or it did not close on its line.
        add(level, text, line);
        return kind;
    }

    void add(uint8_t level, const QString &name, int line)
    {
        OutlineItem item;
        item.kind = OutlineItem::HtmlElement;
        item.level = level;
        item.name = name;
        item.line = uint32_t(std::max(line, 0));
        // Nothing changes an item once added.
        if (m_sink)
            m_sink->take(item);
        else
            m_items.push_back(std::move(item));
    }

    OutlineItems &m_items;
    Tokenizer &m_tk;
    OutlineItemSink *m_sink;
    bool m_inTag = false;
};

} // namespace

void parseCppOutline(OutlineItems &items, Tokenizer &tokenizer, OutlineItemSink *sink)
{
    CppOutlineParser(items, tokenizer, sink).run();
}

void parseHtmlOutline(OutlineItems &items, Tokenizer &tokenizer, OutlineItemSink *sink)
{
    HtmlOutlineParser(items, tokenizer, sink).run();
}
