// SPDX-License-Identifier: MIT
// A host that only watches the display: what was presented, how often the
// palette changed, and a pointer the test places.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "support/records.h"

namespace screentest {

class WatchHost : public host::NullHost {
public:
    int graphics_modes = 0, text_modes = 0, presents = 0, palette_changes = 0;
    std::vector<uint8_t> shown = std::vector<uint8_t>(kit::page_size);
    std::vector<uint8_t> shown_palette = std::vector<uint8_t>(768);
    int mx = 0, my = 0, mb = 0;

    void set_graphics_mode() override { ++graphics_modes; }
    void set_text_mode() override { ++text_modes; }
    void present(const uint8_t* page0, const uint8_t* palette) override {
        ++presents;
        std::memcpy(shown.data(), page0, kit::page_size);
        std::memcpy(shown_palette.data(), palette, 768);
    }
    void palette_changed(const uint8_t* palette) override {
        ++palette_changes;
        std::memcpy(shown_palette.data(), palette, 768);
    }
    void mouse(int& x, int& y, int& buttons) override { x = mx, y = my, buttons = mb; }
};

// The kit as the program leaves it after start-up: graphics mode, drawing
// on page 2, the watch host installed.
struct KitState {
    WatchHost host;
    KitState() {
        kit::reset();
        host::install(&host);
        fg_setmode(20);
        fg_setpage(1);
        fg_erase();
        fg_setpage(2);
        fg_erase();
        fg_setvpage(0);
        // The faces where the enemy roster holds them, as the start-up hands
        // them down to the board screen.
        setfaces("vembrost.dat", records::faceat);
    }
    ~KitState() {
        host::install(nullptr);
        kit::reset();
    }
};

// Pixels of page p that differ from `before`, as a bounding box and count.
struct Changed {
    int count = 0, minx = 1 << 30, maxx = -1, miny = 1 << 30, maxy = -1;
};
inline Changed changed(int p, const std::vector<uint8_t>& before) {
    Changed c;
    for (int y = 0; y < kit::height; ++y)
        for (int x = 0; x < kit::width; ++x)
            if (kit::pixel(p, x, y) != before[y * kit::width + x]) {
                ++c.count;
                c.minx = std::min(c.minx, x), c.maxx = std::max(c.maxx, x);
                c.miny = std::min(c.miny, y), c.maxy = std::max(c.maxy, y);
            }
    return c;
}
inline std::vector<uint8_t> page(int p) { return {kit::pages[p], kit::pages[p] + kit::page_size}; }

}  // namespace screentest
