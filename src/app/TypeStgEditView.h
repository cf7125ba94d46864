/*
 * Passes the type settings dialog's three view updates on to an EditView. The view is held by
 * QPointer, so each call does nothing once the view is deleted.
 */
#pragma once

#include <QPointer>

#include "EditView.h"
#include "TypeStgView.h"

// The editor view as the type settings dialog sees it.
class TypeStgEditView : public TypeStgView
{
public:
    explicit TypeStgEditView(EditView *view)
        : m_view(view)
    {
    }

    void updateFont() override
    {
        if (m_view)
            m_view->updateFont();
    }
    void updateView() override
    {
        if (m_view)
            m_view->updateView();
    }
    void setLineNumberVisible(bool on) override
    {
        if (m_view)
            m_view->setLineNumberVisible(on);
    }

private:
    QPointer<EditView> m_view;
};
