/*
 * Turns a range of a buffer or string into positioned segments. A ViewTokenizer supplies tokens;
 * fetchToken clips each one to the range and switches comment strings; decideStyle picks colour
 * and weight; next hands text out in pieces, with widths from TextMetrics, while advancing x. A
 * walker starts from a ViewLineState or a Checkpoint and is then driven by next, skipToken, skipTo
 * or finish, and the last three read with styling off. state() and checkpoint() expose what a
 * later walk needs to resume, and xAt and offsetAt map between unit offsets and x inside a
 * segment.
 */
#include "ViewLineWalker.h"

#include <algorithm>

#include "TextMetrics.h"
#include "TypeSettings.h"

namespace {
constexpr char16_t ZenSpaceChar = 0x3000;

using C = TypeSettings::Color;
using F = TypeSettings::Flag;
}

// The tokenizer gets the length end - start, never negative; it may clip the range further, and
// init copies its end back.
ViewLineWalker::ViewLineWalker(const Context &context, Buffer *buffer, int start, int end, int limit,
                               const ViewLineState &state, bool keepEntities)
    : m_context(context)
    , m_tok(context.settings, buffer, start, std::max(0, end - start), limit)
    , m_end(end)
{
    init(state, keepEntities);
}

ViewLineWalker::ViewLineWalker(const Context &context, Buffer *buffer, const Checkpoint &from, int end, int limit,
                               bool keepEntities)
    : m_context(context)
    , m_tok(context.settings, buffer, from.pos, std::max(0, end - from.pos), limit)
    , m_end(end)
{
    init(from.state, keepEntities);
    m_x = from.x;
    // Restoring the previous token and kind lets a word or number cut at the token limit just
    // before from.pos go on as the same kind.
    m_tok.m_token = from.prevToken;
    m_tok.m_kind = from.prevKind;
    m_prevToken = from.prevToken;
}

bool ViewLineWalker::checkpoint(Checkpoint &cp) const
{
    // A checkpoint is taken only when the current token is fully handed out, nothing is pending,
    // the tokenizer stands exactly at that token's end and the range is not done; otherwise
    // resuming would lose or repeat text.
    if (m_done || m_curDone < m_cur.len || !m_tok.pending().isEmpty() || m_tok.m_pos != m_cur.end()
        || m_tok.m_pos >= m_end)
        return false;
    cp.pos = m_tok.m_pos;
    cp.x = m_x;
    cp.state = state();
    cp.prevToken = m_prevToken;
    cp.prevKind = m_tok.m_kind;
    return true;
}

ViewLineWalker::ViewLineWalker(const Context &context, QStringView text, int start, int end, int limit,
                               const ViewLineState &state, bool keepEntities)
    : m_context(context)
    , m_tok(context.settings, text, start, std::max(0, end - start), limit)
    , m_end(end)
{
    init(state, keepEntities);
}

void ViewLineWalker::init(const ViewLineState &state, bool keepEntities)
{
    m_html = m_context.settings && m_context.settings->typeName() == QLatin1String("HTML");
    // The tokenizer clips the range to the text length, so its end is the one in force.
    m_end = m_tok.m_end;
    m_tok.m_keepEntities = keepEntities;
    m_tok.m_inBlockComment = state.inBlockComment;
    m_tok.m_inLineComment = state.inLineComment;
    m_tok.m_inTag = state.inTag;
    m_tok.m_tagDepth = state.tagDepth;
    m_tok.m_inScript = state.inScript;
    m_tok.m_inPhp = state.inPhp;
    m_tok.m_expectTagName = state.expectTagName;
    m_tok.m_tagName = state.tagName;
    // This overrides the type's own comment strings that the tokenizer set, so a line starting
    // inside a script or PHP part uses the JS or PHP strings.
    applyComments(state.comments);
    // Inside a block comment the carried string rest is not replayed; its units are tokenized
    // again as comment text.
    if (!state.inBlockComment && !state.carry.isEmpty())
        m_tok.setPending(state.carry);
}

void ViewLineWalker::applyComments(unsigned char which)
{
    TypeSettings *s = m_context.settings;
    // A JS or PHP choice without its settings record falls back to OwnComments, and m_comments
    // records the strings really in force so that state() reports them.
    if (which == ViewLineState::JsComments && m_context.jsSettings)
        s = m_context.jsSettings;
    else if (which == ViewLineState::PhpComments && m_context.phpSettings)
        s = m_context.phpSettings;
    else
        which = ViewLineState::OwnComments;
    m_comments = which;
    // Without any settings record the tokenizer keeps the comment strings it already has.
    if (!s)
        return;
    m_tok.setLineComment(s->text(TypeSettings::Text::LineComment));
    m_tok.setBlockComment(s->text(TypeSettings::Text::BlockCommentBeg),
                          s->text(TypeSettings::Text::BlockCommentEnd));
}

ViewLineState ViewLineWalker::state() const
{
    ViewLineState s;
    s.inBlockComment = m_tok.m_inBlockComment;
    s.inLineComment = m_tok.m_inLineComment;
    s.inTag = m_tok.m_inTag;
    s.tagDepth = m_tok.m_tagDepth;
    s.inScript = m_tok.m_inScript;
    s.inPhp = m_tok.m_inPhp;
    s.expectTagName = m_tok.m_expectTagName;
    s.tagName = m_tok.m_tagName;
    s.carry = m_tok.pending();
    s.comments = m_comments;
    return s;
}

bool ViewLineWalker::fetchToken()
{
    if (m_done)
        return false;
    for (;;) {
        // Checked before nextToken, which consumes the pending text.
        const bool fromPending = !m_tok.pending().isEmpty();
        const QString t = m_tok.nextToken();
        // An empty token is the tokenizer's end mark; m_done then stays set and every later call
        // returns false at once.
        if (t.isEmpty()) {
            m_done = true;
            return false;
        }
        const ViewTokenKind kind = m_tok.kind();
        Segment &c = m_cur;
        c = Segment();
        c.kind = kind;
        c.pos = m_tok.m_tokenStart;
        // A string cut at a TAB leaves the tokenizer past its closing quote: the token's own text is what it covers.
        c.len = fromPending || (kind != NewLineToken && kind != EntityToken) ? int(t.size())
                                                                            : m_tok.m_pos - m_tok.m_tokenStart;
        c.text = t;
        c.inComment = m_tok.m_tokenInComment && kind != NewLineToken;
        if (kind == EntityToken)
            c.source = m_tok.entitySource();

        if (t.size() == 1 && t[0] == u'\t')
            c.type = Segment::Tab;
        else if (t.size() == 1 && t[0] == ZenSpaceChar)
            c.type = Segment::ZenSpace;
        else if (kind == ControlToken)
            c.type = Segment::Control;
        else if (kind == EntityToken)
            c.type = Segment::Entity;
        else if (kind == NewLineToken)
            c.type = Segment::NewLine;

        // A token read on past the end of the range is cut there.
        // A cell that is drawn whole (an entity, CR LF) and is cut has no width: a position inside it is at its
        // left edge, where a click finds it.
        m_curCut = false;
        // Example: a 5-unit word at pos 98 with m_end 100 becomes 2 units with its first 2
        // characters as text.
        if (c.pos + c.len > m_end) {
            c.len = m_end - c.pos;
            if (c.type == Segment::Text)
                c.text = c.text.left(c.len);
            else
                m_curCut = true;
        }

        // A "/>" ends a script part; a ">" in HTML brings back the comment strings of what follows.
        if (m_tok.m_inScript && t.endsWith(QLatin1String("/>")))
            m_tok.m_inScript = false;
        if (m_html && kind != EntityToken && t.startsWith(QLatin1Char('>')))
            applyComments(m_tok.m_inScript && m_context.jsSettings ? ViewLineState::JsComments
                                                                   : ViewLineState::OwnComments);

        // A token with no units inside the range is skipped, but it still becomes the previous
        // token.
        if (c.len <= 0) {
            m_prevToken = t;
            continue;
        }
        // skipToken, skipTo and finish turn styling off because they never use colours.
        if (m_styled)
            decideStyle();
        m_prevToken = t;
        // m_curText keeps the clipped text so that next can cut pieces from it while m_cur is
        // copied out.
        m_curText = c.text;
        m_curDone = 0;
        return true;
    }
}

void ViewLineWalker::decideStyle()
{
    Segment &c = m_cur;
    TypeSettings *own = m_context.settings;
    // Defaults: own colour table, regular weight and text colour; whitespace, control and
    // line-break cells keep these apart from their fixed colour.
    c.colorSettings = own;
    c.bold = false;
    c.color = C::Text;
    switch (c.type) {
    case Segment::Tab: c.color = C::Tab; return;
    case Segment::ZenSpace: c.color = C::ZenSpace; return;
    case Segment::Control: return;
    case Segment::NewLine:
        c.color = C::NewLine;
        return;
    default: break;
    }
    if (!own)
        return;

    // The rest of a word cut into pieces is no keyword, however it ends.
    const bool word = c.kind == WordToken && !m_tok.m_tokenContinues;
    // The full word is read on past the token's end up to the look-ahead, so a word cut by the
    // token limit or by the range is looked up whole.
    const QString &full = m_tok.fullWord().isEmpty() ? c.text : m_tok.fullWord();
    // Keyword colour and weight of a settings record; false when the word is no keyword there.
    auto keyword = [&](TypeSettings *s) {
        if (s->isKeyWord1(full)) {
            c.colorSettings = s;
            c.color = C::KeyWord1;
            c.bold = s->flag(F::KeyWord1Bold);
            return true;
        }
        if (s->isKeyWord2(full)) {
            c.colorSettings = s;
            c.color = C::KeyWord2;
            c.bold = s->flag(F::KeyWord2Bold);
            return true;
        }
        return false;
    };

    // The order sets precedence: comment, then string, then tag, then PHP, then script, then own
    // keywords; a quoted run that starts and ends with the same quote also counts as a string.
    if (c.inComment) {
        c.color = C::Comment;
    } else if (c.kind == StringToken
               || (c.text.size() > 1 && (c.text[0] == u'"' || c.text[0] == u'\'')
                   && c.text.back() == c.text[0])) {
        c.color = C::String;
    } else if (m_tok.m_tokenInTag) {
        if (!(word && keyword(own)))
            c.color = C::HTML;
    } else if (word && m_tok.m_inPhp && m_context.phpSettings) {
        // After "$" a PHP word is a variable and keeps the text colour.
        if (m_prevToken == QLatin1String("$") || !keyword(m_context.phpSettings))
            c.color = C::Text;
    } else if (word && m_tok.m_inScript && m_context.jsSettings) {
        if (!keyword(m_context.jsSettings))
            c.color = C::Text;
    } else if (word) {
        // In HTML, words outside tags, PHP and script get no keyword colour.
        if (!m_html)
            keyword(own);
    } else if (c.kind == NumberToken) {
        c.color = C::Digits;
    } else if (c.kind == UrlToken) {
        c.color = C::URL;
    }
    // Only words change weight; an entity is drawn bold but keeps the width of its source.
    if (!word)
        c.bold = false;
}

bool ViewLineWalker::next(Segment &seg)
{
    const TextMetrics &tm = *m_context.metrics;
    // Fetches until a token with units still to hand out exists; at the end of the range this
    // returns false.
    while (m_done || m_curDone >= m_cur.len) {
        if (!fetchToken())
            return false;
    }
    seg = m_cur;
    seg.x = m_x;
    switch (m_cur.type) {
    case Segment::Text: {
        // Text is handed out in pieces from pieceEnd, so a run is measured the same way wherever
        // it falls, and each piece's width is cached.
        const int e = TextMetrics::pieceEnd(m_curText, m_curDone);
        seg.pos = m_cur.pos + m_curDone;
        seg.len = e - m_curDone;
        seg.text = m_curText.mid(m_curDone, seg.len);
        // Printable ASCII in a uniform font needs no font call.
        seg.width = tm.isUniform() && TextMetrics::isSimple(seg.text[0].unicode()) ? seg.len * tm.uniformWidth()
                                                                                     : tm.advance(seg.text, seg.bold);
        m_curDone = e;
        break;
    }
    // Example: with tab stop 28 and x 30 the next stop is 56, so the width is 26.
    case Segment::Tab: seg.width = int(tm.nextTabStop(m_x) - m_x); break;
    case Segment::ZenSpace: seg.width = tm.advance(QChar(ZenSpaceChar)); break;
    case Segment::Control: seg.width = tm.controlWidth(seg.text[0].unicode()); break;
    case Segment::Entity: {
        // As wide as the source where it is shown as text (the cursor line, the measure): "&", the name and ";"
        // are tokens of their own there, each rounded on its own.
        const QStringView src(seg.source);
        // "&amp;" is measured as "&" plus "amp" plus ";"; a source shorter than 3 units is
        // measured whole.
        seg.width = src.size() < 3 ? tm.advance(src)
                                   : tm.advance(src.left(1)) + tm.advance(src.mid(1, src.size() - 2))
                                         + tm.advance(src.right(1));
        break;
    }
    case Segment::NewLine: seg.width = tm.advance(seg.text); break;
    }
    // Every cell other than text goes out whole in one call.
    if (m_cur.type != Segment::Text) {
        m_curDone = m_cur.len;
        if (m_curCut)
            seg.width = 0;
    }
    // The sum is taken in 64 bits and clamped at MaxX, so adding widths never overflows int.
    m_x = int(std::min<int64_t>(int64_t(m_x) + seg.width, TextMetrics::MaxX));
    return true;
}

bool ViewLineWalker::skipToken()
{
    m_styled = false;
    // The current token counts as handed out both before and after the fetch, so the next call to
    // next fetches a fresh token.
    m_curDone = m_cur.len;
    const bool more = fetchToken();
    m_curDone = m_cur.len;
    m_styled = true;
    return more;
}

void ViewLineWalker::skipTo(int pos, const std::function<int(int)> &xOf)
{
    m_styled = false;
    // fetchToken overwrites m_prevToken with the token it reads, so before keeps the token
    // preceding the current one.
    QString before = m_prevToken;
    // Tokens ending at or before pos are marked handed out; the loop stops at the first token
    // ending after pos or at the end of the range.
    while (m_done || m_curDone >= m_cur.len || m_cur.end() <= pos) {
        before = m_prevToken;
        if (!fetchToken())
            break;
        if (m_cur.end() <= pos)
            m_curDone = m_cur.len;
    }
    m_styled = true;
    // The token that holds pos is drawn: it needs its colour, decided as after the token before it.
    if (!m_done && m_curDone < m_cur.len) {
        // decideStyle reads m_prevToken for the "$" rule, so it briefly sees the token before the
        // current one and then gets the current one back.
        std::swap(before, m_prevToken);
        decideStyle();
        std::swap(before, m_prevToken);
    }
    // x is not added up while skipping; xOf supplies it for the unit the walk stands at, which
    // after the end of the range is the last token's end.
    m_x = xOf(m_cur.pos + m_curDone);
}

void ViewLineWalker::finish()
{
    m_styled = false;
    m_curDone = m_cur.len;
    while (fetchToken())
        m_curDone = m_cur.len;
    m_styled = true;
}

int ViewLineWalker::xAt(const TextMetrics &tm, const Segment &seg, int offset)
{
    // Offsets at or past the ends give the edges, so a cut cell with width 0 has both edges at x.
    if (offset <= 0)
        return seg.x;
    if (offset >= seg.len)
        return seg.x + seg.width;
    switch (seg.type) {
    // Text measures its prefix in the segment's weight.
    case Segment::Text: return seg.x + tm.advance(QStringView(seg.text).left(offset), seg.bold);
    default: return seg.x; // one cell: a position inside it is at its left edge, where a click finds it
    }
}

int ViewLineWalker::offsetAt(const Segment &seg, int x) const
{
    // Any cell other than text answers 0, so a click inside it lands on its start.
    if (seg.type != Segment::Text)
        return 0;
    const TextMetrics &tm = *m_context.metrics;
    const QStringView text(seg.text);
    int i = 0;
    while (i < seg.len) {
        // Stepping over a surrogate pair as a whole keeps the result off the middle of a pair.
        const int step = (i + 1 < seg.len && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        // Returns the first unit whose right edge lies past x; with units 7 px wide and x 16 past
        // seg.x, the prefixes measure 7, 14 and 21, giving offset 2.
        if (x < seg.x + tm.advance(text.left(i + step), seg.bold))
            return i;
        i += step;
    }
    // An x at or past the right edge gives len.
    return seg.len;
}
