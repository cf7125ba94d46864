#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One entry of a document's outline, as the outline parsers give it.
struct OutlineItem
{
    enum Kind : uint8_t { HtmlElement = 1, Class = 2, Function = 3, Namespace = 4 };

    // The HTML levels: head and body, then h1 to h6, then the outermost table (nested ones count on).
    static constexpr uint8_t HtmlTopLevel = 21;
    static constexpr uint8_t HtmlHeadingLevel = 22;
    static constexpr uint8_t HtmlTableLevel = 28;
    // C++ and HLSL: file level; one more inside each namespace.
    static constexpr uint8_t FileLevel = 20;
    static constexpr uint8_t MaxLevel = 255;

    uint8_t kind = 0;
    uint8_t level = 0;
    bool visible = true;
    QString name;
    // Lines count from 1.
    uint32_t line = 0;
    // For functions defined at namespace level, the line of the name; 0 otherwise.
    uint32_t nameLine = 0;
    // The closing brace of a class or function; 0 until known.
    uint32_t endLine = 0;

    bool operator==(const OutlineItem &) const = default;
};

using OutlineItems = std::vector<OutlineItem>;

inline void clearOutlineItems(OutlineItems &items)
{
    items.clear();
}
