// Zen coding on the cursor line: the expansion itself is ZenCoding's; here it is read from and written to the view.
#include "EditView.h"

#include <QLocale>

#include "Buffer.h"
#include "DataDir.h"
#include "GlobalSettings.h"
#include "TextCursor.h"
#include "ViewHost.h"
#include "ZenCoding.h"

namespace {

// A definition file's text; empty when it cannot be read (a FIFO or a device named by the setting too).
QString readDefinitions(const QString &path)
{
    QByteArray bytes;
    return DataDir::readFile(path, bytes) ? QString::fromUtf8(bytes) : QString();
}

} // namespace

void EditView::zenCoding()
{
    closeAutoCompletion();
    if (!m_document)
        return;
    const int pos = cursorPosition();
    const int line = positionToLine(pos);
    const int lineStart = lineStartPosition(line);
    // Only the text from the line start up to the cursor goes to ZenCoding, so the offsets in edit
    // are counted from lineStart.
    ZenCoding::Line input;
    input.typeName = typeName();
    input.text = text(lineStart, pos - lineStart);
    input.lineBreak = newLineText();
    input.firstLine = line == 0;
    input.localeName = QLocale::system().name();
    if (input.typeName == QLatin1String("HTML")) {
        // For HTML the nearest non-blank line above the cursor line, trimmed, is passed as
        // context, and no definition files are read.
        for (int above = line - 1; above >= 0; --above) {
            const QString t = lineText(above).trimmed();
            if (!t.isEmpty()) {
                input.above = t;
                break;
            }
        }
    } else {
        // Other types get definition texts instead: the file named by the setting first, then the
        // bundled zenCoding.txt.
        if (GlobalSettings *g = globalSettings())
            input.definitions.append(readDefinitions(g->text(GlobalSettings::Text::ZenCodingPath)));
        input.definitions.append(readDefinitions(DataDir::find(QStringLiteral("zenCoding.txt"))));
    }
    const ZenCoding::Edit edit = ZenCoding::expandLine(input);
    // A refusal only shows a message; whether the text changes rests on edit.applied alone.
    if (edit.refused == ZenCoding::Refusal::TooLarge)
        emit showMessage(tr("The abbreviation is too large to expand."), 5000);
    else if (edit.refused == ZenCoding::Refusal::TooDeep)
        emit showMessage(tr("The abbreviation is nested too deeply to expand."), 5000);
    if (!edit.applied)
        return;

    const bool wasModified = isModified();
    const int from = lineStart + edit.from;
    Buffer *b = buffer();
    // The replacement sits in one undo block, so a single undo reverses it.
    b->openUndoBlock();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    // Anchoring at edit.to and moving to from selects the expanded span, which insertText then
    // replaces.
    m_textCursor->setPosition(lineStart + edit.to);
    m_textCursor->setPosition(from, true);
    m_textCursor->insertText(edit.text);
    b->closeUndoBlock();
    // The cursor goes either to the end of the line where the inserted text ends, or to
    // edit.cursor within the inserted text.
    if (edit.cursorToLineEnd)
        m_textCursor->setPosition(lineTextEnd(positionToLine(from + int(edit.text.size()))));
    else
        m_textCursor->setPosition(from + edit.cursor);
    emit textInserted(edit.text);
    clearMatchedPair();
    afterCompletionEdit(wasModified);
}
