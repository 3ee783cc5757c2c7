// SPDX-License-Identifier: MIT
// What the window shows after a present that converted only the changed
// parts of page 0 is what a window that drew the same page whole shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/sdl/sdl_host.h"
#include "support/sdl_offscreen.h"

using host::SdlHost;

namespace {

std::vector<uint8_t> pattern(int seed) {
    std::vector<uint8_t> page(320 * 200);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>((i * 7 + i / 320 * 3 + seed) & 0xff);
    return page;
}

std::vector<uint8_t> palette(int shift) {
    std::vector<uint8_t> pal(768);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<uint8_t>((i * 5 + shift) % 64);
    return pal;
}

void paint(std::vector<uint8_t>& page, int x0, int x1, int y0, int y1, uint8_t v) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) page[static_cast<size_t>(y * 320 + x)] = v;
}

// The window a host opened last (window ids only grow).
SDL_Window* newest_window() {
    for (Uint32 id = 1000; id > 0; --id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// The window's pixels after showing `pages` one after the other, in a
// window of w x h (0: the size it opens with).
std::vector<uint32_t> shown(const std::vector<std::vector<uint8_t>>& pages, const std::vector<uint8_t>& pal, int w,
                            int h, const std::vector<uint8_t>* later_pal = nullptr) {
    SdlHost host;
    host.set_paced(false);
    host.set_graphics_mode();
    EXPECT_TRUE(host.window_open());
    if (w > 0) {
        SDL_SetWindowSize(newest_window(), w, h);
        host.pump_events();
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const bool last = i + 1 == pages.size();
        host.present(pages[i].data(), (last && later_pal ? *later_pal : pal).data());
    }
    std::vector<uint32_t> pixels;
    int pw = 0, ph = 0;
    EXPECT_TRUE(host.read_window(pixels, pw, ph));
    host.set_text_mode();
    return pixels;
}

struct Change {
    const char* what;
    int x0, x1, y0, y1;
};

}  // namespace

TEST(SdlPresent, PartialUpdateEqualsAWholeRender) {
    // clang-format off
    const Change changes[] = {
        {"a pointer's worth in the middle", 150, 169, 90, 109},
        {"the top left pixel", 0, 0, 0, 0},
        {"the bottom right pixel", 319, 319, 199, 199},
        {"one whole row", 0, 319, 57, 57},
        {"one whole column", 203, 203, 0, 199},
        {"a cell at the board's corner", 229, 248, 170, 189},
    };
    // clang-format on
    const int sizes[][2] = {{0, 0}, {320, 240}, {1000, 700}, {333, 201}, {200, 150}};
    const auto pal = palette(0);
    for (const auto& size : sizes) {
        for (const Change& c : changes) {
            auto before = pattern(1), after = pattern(1);
            paint(after, c.x0, c.x1, c.y0, c.y1, 250);
            // The pointer also left its old place, somewhere else.
            paint(after, 10, 29, 20, 39, 3);
            EXPECT_EQ(shown({before, after}, pal, size[0], size[1]), shown({after}, pal, size[0], size[1]))
                << c.what << " in a window of " << size[0] << " x " << size[1];
        }
    }
}

TEST(SdlPresent, ScatteredChangesAndAPaletteChangeEqualAWholeRender) {
    const auto pal = palette(0), pal2 = palette(9);
    auto before = pattern(1), after = pattern(1);
    for (int y = 0; y < 200; y += 3) paint(after, (y * 13) % 300, (y * 13) % 300 + 5, y, y, 77);
    EXPECT_EQ(shown({before, after}, pal, 0, 0), shown({after}, pal, 0, 0)) << "many bands";
    EXPECT_EQ(shown({before, before}, pal, 0, 0, &pal2), shown({before}, pal2, 0, 0)) << "the same page recoloured";
    EXPECT_EQ(shown({before, pattern(2), after}, pal, 0, 0), shown({after}, pal, 0, 0)) << "every pixel changed";
}
