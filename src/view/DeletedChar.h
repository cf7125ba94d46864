#pragma once

// One deleted character flying off the screen. x is in content pixels (before horizontal scrolling), y in
// viewport pixels; dx and dy are its speed in pixels per timer tick.
struct DeletedChar
{
    char16_t ch = 0;
    double x = 0;
    double y = 0;
    double dx = 0;
    double dy = 0;
};
