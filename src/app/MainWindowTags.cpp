// Tag jumps through ctags files, the stack of places to return to, and the member-definition command.
#include "MainWindow.h"

#include <QtDebug>

#include "EditView.h"
#include "OutputView.h"
#include "TagsFile.h"

// The result depends on how many tags match. A false return from findTagsFile ends the command
// with no message from here. An empty list shows a notice for 5000 ms. A single entry jumps
// straight to it, and several entries are listed in the output view.
void MainWindow::tagJumpCommand(const QString &name, const QString &directory)
{
    TagEntries entries;
    if (!findTagsFile(entries, name, directory))
        return;
    if (entries.empty()) {
        showMessage(tr("'%1' not found.").arg(name), 5000);
        return;
    }
    if (entries.size() == 1) {
        tagsJump(entries[0].name, entries[0].file, entries[0].address);
        return;
    }
    // One piece of output, so that the list arrives whole wherever the output goes.
    QString list = QStringLiteral("\n");
    // Each entry becomes one line after a leading newline: "tag: " and then name, file and address
    // separated by tabs.
    for (const TagEntry &e : entries)
        list += QStringLiteral("tag: ") + e.name + QLatin1Char('\t') + e.file + QLatin1Char('\t') + e.address
            + QLatin1Char('\n');
    doOutput(list);
    // The user picks one of them there.
    on_action_FocusOutput_triggered();
}

void MainWindow::tagsJump(const QString &name, const QString &file, const QString &address)
{
    qDebug() << "tag jump to" << file;
    EditView *view = openFile(file, false);
    if (!view)
        return;
    const TagAddress target = parseTagAddress(address);
    if (target.kind == TagAddress::Pattern)
        view->jumpToTagPattern(target.pattern, name);
    else if (target.kind == TagAddress::Line)
        view->jumpToLine(target.line - 1, false);
}

void MainWindow::on_action_TagJump_triggered()
{
    // With the output view focused, the key acts on the output line under its cursor, such as a
    // line of the tag list written above.
    if (m_outputView->hasFocus()) {
        m_outputView->jumpAtCursor();
        return;
    }
    if (EditView *view = currentEditView())
        view->tagJumpAtCursor();
}

void MainWindow::on_action_JumpToDefinition_triggered()
{
    EditView *view = currentEditView();
    if (!view)
        return;
    // Remembered before the lookup, also when it then finds nothing.
    const QString path = view->fullPath();
    // The two stacks are pushed and popped together, so their indexes always match. A view without
    // a path stores -1, so its return pops the entry without jumping.
    m_tagJumpPaths.push_back(path);
    m_tagJumpLines.push_back(path.isEmpty() ? -1 : view->positionToLine(view->cursorPosition()));
    view->jumpToDefinition();
}

void MainWindow::on_action_ReturnFromTagsJump_triggered()
{
    if (m_tagJumpPaths.empty())
        return;
    const QString path = m_tagJumpPaths.back();
    const int line = m_tagJumpLines.back();
    // The entry is dropped even when its line is -1 or the file fails to open, so the next return
    // goes one step further back.
    m_tagJumpPaths.pop_back();
    m_tagJumpLines.pop_back();
    if (line < 0)
        return;
    if (EditView *view = openFile(path, false)) {
        view->jumpToLine(line, false);
        view->setFocus();
    }
}

void MainWindow::on_action_CopyImplementationText_triggered()
{
    if (EditView *view = focusedEditView())
        view->copyImplementationText();
}
