#pragma once

#include <QString>
#include <QStringView>
#include <functional>

#include "ViewLineState.h"
#include "ViewTokenizer.h"

class Buffer;
class TextMetrics;
class TypeSettings;

// Walks one view line (or any measured stretch) token by token and gives each piece its place, width, colour
// and font. The one place that decides how text looks and how wide it is: painting, measuring and hit testing
// all walk with it, so the character under a click is the one drawn there.
class ViewLineWalker
{
public:
    struct Context
    {
        TypeSettings *settings = nullptr;
        TypeSettings *jsSettings = nullptr;
        TypeSettings *phpSettings = nullptr;
        const TextMetrics *metrics = nullptr;
    };

    struct Segment
    {
        enum Type : unsigned char { Text, Tab, ZenSpace, Control, Entity, NewLine };
        Type type = Text;
        ViewTokenKind kind = NoToken;
        int pos = 0;   // first unit
        int len = 0;   // units covered
        int x = 0;     // left edge, from the start of the walk
        int width = 0;
        QString text;  // what is drawn: the piece, the entity's character, the line-break arrow, the character
        QString source; // an entity's source text
        bool bold = false;
        int color = 0; // TypeSettings::Color index
        TypeSettings *colorSettings = nullptr; // whose colour table
        bool inComment = false;

        int end() const { return pos + len; }
        bool contains(int p) const { return p >= pos && p < pos + len; }
    };

    // Where a walk can be taken up again: a token boundary with nothing pending.
    struct Checkpoint
    {
        int pos = 0;
        int x = 0;
        ViewLineState state;
        QString prevToken;
        unsigned char prevKind = NoToken; // a word or number cut before pos goes on after it
    };

    // Walks [start, end) of buffer; words, strings and URLs may be read on up to limit.
    ViewLineWalker(const Context &context, Buffer *buffer, int start, int end, int limit,
                   const ViewLineState &state, bool keepEntities);
    // Takes a walk of buffer up again at a checkpoint it gave.
    ViewLineWalker(const Context &context, Buffer *buffer, const Checkpoint &from, int end, int limit,
                   bool keepEntities);
    ViewLineWalker(const Context &context, QStringView text, int start, int end, int limit,
                   const ViewLineState &state, bool keepEntities);

    // The next segment; false when the range is done.
    bool next(Segment &seg);
    // Runs the tokenizer to the end of the range without measuring, so that state() is the end state.
    void finish();
    // Reads the next token whole without measuring or colouring it (for walks that want only the states);
    // false at the end of the range. tokenEnd() is then where it ends.
    bool skipToken();
    int tokenEnd() const { return m_cur.end(); }
    // Reads on without measuring until the token that holds pos (or the first after it); xOf gives the x of
    // the place the walk then stands at, which the walk did not measure.
    void skipTo(int pos, const std::function<int(int)> &xOf);
    // The state after the segments walked so far (the end state after finish()).
    ViewLineState state() const;
    // False unless the walk stands between two tokens with nothing pending.
    bool checkpoint(Checkpoint &cp) const;
    int x() const { return m_x; }
    int end() const { return m_end; }

    // x of a unit offset inside a segment (0 to len).
    int xAt(const Segment &seg, int offset) const { return xAt(*m_context.metrics, seg, offset); }
    // The same from the metrics alone, for segments kept after their walk.
    static int xAt(const TextMetrics &metrics, const Segment &seg, int offset);
    // Unit offset inside a segment of the character under x (x relative to the walk's start and inside the
    // segment); never between the two units of a surrogate pair.
    int offsetAt(const Segment &seg, int x) const;

private:
    void init(const ViewLineState &state, bool keepEntities);
    bool fetchToken();
    void decideStyle();
    void applyComments(unsigned char which);

    Context m_context;
    ViewTokenizer m_tok;
    int m_end;
    int m_x = 0;
    bool m_html = false;
    unsigned char m_comments = ViewLineState::OwnComments;
    bool m_done = false;
    bool m_styled = true;

    // The current token and how much of it has been handed out.
    Segment m_cur;
    QString m_curText;
    int m_curDone = 0;  // units of m_curText handed out
    bool m_curCut = false;
    QString m_prevToken;
};
