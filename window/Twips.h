#pragma once

#include <QRect>

#include <cmath>

namespace window {

// The window was laid out in twips; 1440 twips make an inch, 96 pixels make one on the screen.
inline constexpr int kTwipsPerPixel = 15;

inline int px(int twips)
{
    return int(std::lround(double(twips) / kTwipsPerPixel));
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

} // namespace window
