// The jump to what the cursor's line names.
#include "EditView.h"

#include <QFileInfo>

#include "HeadingPaths.h"
#include "OutputLine.h"
#include "Prompter.h"
#include "SystemPath.h"
#include "TextCursor.h"

HeadingPaths *EditView::headingPaths()
{
    if (!m_headingPaths)
        m_headingPaths = new HeadingPaths(buffer(), this);
    return m_headingPaths;
}

void EditView::tagJumpAtCursor()
{
    if (!m_document)
        return;
    const int line = viewLineToDocLine(m_textCursor->viewLine());
    if (m_outputView || m_grepView) {
        // The forms the output pane reads, but a line that starts with a number is a hit here, not a line of
        // the current view.
        OutputLine target = OutputLine::parse([this](int l) { return lineText(l); }, line, false);
        if (target.kind == OutputLine::Kind::File && m_headingPaths) {
            // A heading that grep wrote names its file by the bytes kept beside it, not by the text shown.
            const QByteArray *bytes = m_headingPaths->find(target.headingLine);
            if (bytes && !target.takeFileOfBytes(*bytes)) {
                Prompter::warning(OutputLine::unopenableText(target.file));
                return;
            }
        }
        if (target.kind == OutputLine::Kind::File) {
            // A file that is gone (or a line misread as a path) is said, not offered as a new document. A name that
            // no file can have goes on to be refused where files are opened, with its reason.
            if (SystemPath::fault(target.file) == SystemPath::Fault::None && !QFileInfo(target.file).isFile()) {
                emit showMessage(tr("'%1' was not found.").arg(target.file), 3000);
                return;
            }
            Q_EMIT tagJump(target.file, target.line);
        } else if (target.kind == OutputLine::Kind::Tag) {
            Q_EMIT tagsJump(target.name, target.file, target.address);
        }
        return;
    }
    followLinkAtLine(line);
}
