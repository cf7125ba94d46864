// Calls that key and mouse handling already make into work that arrives later: the completion popup and its
// template files, linked editing of a for-loop variable, the game's stage check. Until then they do nothing
// visible, and no popup opens.
#include "EditView.h"

void EditView::showAutoCompletion(const QStringList &list, const QString &prefix, bool selectLast,
                                  bool caseSensitive)
{
    Q_UNUSED(list);
    Q_UNUSED(prefix);
    Q_UNUSED(selectLast);
    Q_UNUSED(caseSensitive);
}

void EditView::closeAutoCompletion()
{
    delete m_autoCmplDlg;
    m_autoCmplDlg = nullptr;
}

void EditView::imeOpenStatusChanged()
{
    closeAutoCompletion();
}

void EditView::autoCmplRejected()
{
    closeAutoCompletion();
    setFocus();
}

void EditView::autoCmplBackSpace()
{
    doBackSpace(false, false);
    updateView();
}

void EditView::autoCmplDelete(bool ctrl, bool shift)
{
    doDelete(ctrl, shift);
    updateView();
}

void EditView::autoCmplLeft(bool ctrl, bool shift)
{
    cursorLeft(ctrl, shift, shift);
    updateView();
}

void EditView::cmplTextChanged(const QString &text)
{
    Q_UNUSED(text);
}

QString EditView::autoCmplCurrentText() const
{
    return QString();
}

void EditView::autoCmplAddTyped(const QString &text)
{
    Q_UNUSED(text);
}

void EditView::autoCmplSetFilter(const QString &text)
{
    Q_UNUSED(text);
}

void EditView::autoCmplMoveRow(bool up)
{
    Q_UNUSED(up);
}

QStringList EditView::autoCmplTemplates(const QString &typeName, const QString &keyword) const
{
    Q_UNUSED(typeName);
    Q_UNUSED(keyword);
    return QStringList();
}

QStringList EditView::autoCmplStdHeaders() const
{
    return QStringList();
}

QStringList EditView::autoCmplCloseTags(int pos) const
{
    Q_UNUSED(pos);
    return QStringList();
}

void EditView::offerWordCompletion(const QString &text)
{
    Q_UNUSED(text);
}

bool EditView::forVarLinkedEdit(const QString &text)
{
    Q_UNUSED(text);
    return false;
}

void EditView::checkLesson()
{
}
