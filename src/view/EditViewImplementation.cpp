// Member definitions from declarations, for pasting into a source file.
#include "EditView.h"

#include <QClipboard>
#include <QGuiApplication>

#include "MemberDefinition.h"
#include "Prompter.h"
#include "TextCursor.h"

// Returns the definition text for the declaration at position, passing position by reference so
// memberDefinitionText can move it; a missing class or non-member declaration only raises a
// warning, and with no document the result is empty.
QString EditView::implementationText(int &position)
{
    if (!m_document)
        return QString();
    MemberDefinitionError error = MemberDefinitionError::None;
    const QString text = memberDefinitionText(*buffer(), m_typeSettings, newLineText(), position, error);
    if (error == MemberDefinitionError::ClassNotFound)
        Prompter::warning(tr("class Name was not found."));
    else if (error == MemberDefinitionError::NotMemberFunction)
        Prompter::warning(tr("seems not member-function decl."));
    return text;
}

void EditView::copyImplementationText()
{
    if (!m_document)
        return;
    int begin = cursorPosition();
    // With no selection the range spans one unit, so the loop below runs once from the cursor.
    int end = begin + 1;
    if (hasSelection()) {
        begin = m_textCursor->selectionBegin();
        end = m_textCursor->selectionEnd();
    }
    QString all;
    // Only implementationText moves position forward.
    for (int position = begin; position < end;) {
        const int from = position;
        const QString text = implementationText(position);
        // Any empty result aborts the whole copy, discarding text already gathered.
        if (text.isEmpty())
            return;
        all += text;
        // A declaration on the last line leaves the position at the end of the text.
        if (position <= from)
            break;
    }
    QGuiApplication::clipboard()->setText(all);
    emit textCopied(all);
}
