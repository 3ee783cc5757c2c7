// Where the 320 x 200 picture sits in a window, and where a window position
// falls on it. The picture is shown as a VGA monitor showed it: stretched to
// 4:3 (320 x 240), at the largest integer scale that fits, centred with black
// bars; a window smaller than 320 x 240 gets the largest 4:3 rectangle.
#pragma once

namespace host {

struct ViewRect {
    int x, y, w, h;
};

ViewRect viewport_rect(int window_w, int window_h);

// Window position -> screen pixel; positions on the bars are clamped to the
// picture's edge (0..319, 0..199).
void window_to_screen(const ViewRect& view, int wx, int wy, int& x, int& y);

}  // namespace host
