// SPDX-License-Identifier: MIT
// Where the 320 x 200 picture sits in a window, and where a window position
// falls on it. The picture is shown as a VGA monitor showed it: stretched to
// 4:3 (320 x 240), at the largest integer scale that fits, centred with black
// bars; a window smaller than 320 x 240 gets the largest 4:3 rectangle.
//
// The fit scaling fills the window instead: the largest 4:3 rectangle, its
// height cut down to a whole number of window rows per picture row (sharp
// rows, none a pixel taller than the next) unless that would give up more
// than an eighth of the height; then the whole height, rows one pixel apart
// at most.
#pragma once

#include <cstdint>

namespace host {

struct ViewRect {
    int x, y, w, h;
};

enum class Scaling { integer, fit };

ViewRect viewport_rect(int window_w, int window_h, Scaling scaling = Scaling::integer);

// Window position -> screen pixel; positions on the bars are clamped to the
// picture's edge (0..319, 0..199).
void window_to_screen(const ViewRect& view, int wx, int wy, int& x, int& y);

// Page 0 through the 6-bit palette into 32-bit 0xAARRGGBB pixels (opaque;
// components spread over 0..255); `pitch` is the destination row in pixels.
void page_to_argb(const uint8_t* page, const uint8_t* palette6, uint32_t* dest, int pitch);

}  // namespace host
