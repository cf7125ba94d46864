#pragma once

#include <QString>
#include <functional>

#include "CursorHost.h"

class Buffer;

// A view whose every unit is charWidth pixels wide, with TAB stops every tabWidth units
// (0 taken as 1) from the start of what is measured. A line break ends xToOffset. Counts the
// notifications a real view would act on.
class FixedWidthHost : public CursorHost
{
public:
    explicit FixedWidthHost(Buffer *buffer, int charWidth = 10, int tabWidth = 4);

    void setBuffer(Buffer *buffer) { m_buffer = buffer; }
    void setCharWidth(int w) { m_charWidth = w; }
    void setTabWidth(int n) { m_tabWidth = n; }
    void setViewportWidth(int w) { m_viewportWidth = w; }
    void setLineNumberAreaWidth(int w) { m_lineNumberAreaWidth = w; }
    void setLinesPerScreen(int n) { m_linesPerScreen = n; }
    int charWidth() const { return m_charWidth; }
    int tabStop() const { return (m_tabWidth > 0 ? m_tabWidth : 1) * m_charWidth; }
    // Makes the map wrap after exactly units cells; the cells widen when the width would fall
    // below the map's 64-pixel minimum.
    void setWrapColumns(int units)
    {
        if (units * m_charWidth < 64)
            m_charWidth = (64 + units - 1) / units;
        m_lineNumberAreaWidth = 0;
        m_viewportWidth = units * m_charWidth + 63;
    }

    int64_t measureText(int start, int count, int limit) override;
    int xToOffset(int start, int limit, int64_t x) override;
    int64_t textWidth(const QString &text) override;
    int viewportWidth() const override { return m_viewportWidth; }
    int lineNumberAreaWidth() const override { return m_lineNumberAreaWidth; }
    int linesPerScreen() const override { return m_linesPerScreen; }
    void updateView() override { ++updates; }
    void updateOtherViews() override
    {
        ++otherViewUpdates;
        if (onUpdateOtherViews)
            onUpdateOtherViews();
    }
    void modifiedChanged() override { ++modifiedChanges; }
    void clearMatchedPair() override { ++pairClears; }

    int updates = 0;
    int otherViewUpdates = 0;
    int modifiedChanges = 0;
    int pairClears = 0;
    std::function<void()> onUpdateOtherViews;

private:
    int64_t advance(int64_t x, char16_t c) const;

    Buffer *m_buffer;
    int m_charWidth;
    int m_tabWidth;
    int m_viewportWidth = 800;
    int m_lineNumberAreaWidth = 40;
    int m_linesPerScreen = 20;
};
