// Where the 320 x 200 picture sits in a window, and where a window position
// falls on it. The picture is shown as a VGA monitor showed it: stretched to
// 4:3 (320 x 240), at the largest integer scale that fits, centred with black
// bars; a window smaller than 320 x 240 gets the largest 4:3 rectangle.
#pragma once

#include <cstdint>

namespace host {

struct ViewRect {
    int x, y, w, h;
};

ViewRect viewport_rect(int window_w, int window_h);

// Window position -> screen pixel; positions on the bars are clamped to the
// picture's edge (0..319, 0..199).
void window_to_screen(const ViewRect& view, int wx, int wy, int& x, int& y);

// Page 0 through the 6-bit palette into 32-bit 0xAARRGGBB pixels (opaque;
// components spread over 0..255); `pitch` is the destination row in pixels.
void page_to_argb(const uint8_t* page, const uint8_t* palette6, uint32_t* dest, int pitch);

}  // namespace host
