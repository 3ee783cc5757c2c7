// SPDX-License-Identifier: MIT
#include "screen/icon.h"

#include <cstdio>
#include <cstring>

#include "screen/kit.h"

namespace icon {

bool read_sprites(const char* path, uint8_t sprites[7][400]) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    const bool ok = std::fread(sprites, 1, 7 * 400, f) == 7 * 400;
    std::fclose(f);
    return ok;
}

void palette(uint8_t out[768]) {
    std::memcpy(out, kit::vga_default_palette, 768);
    // The warm ramp and slot 0's ramp in blue, as the game sets them.
    for (int i = 0; i <= 27; i++) {
        int red = 87 - 2 * i;
        out[3 * (55 + i)] = static_cast<uint8_t>(red > 63 ? 63 : red);
        out[3 * (55 + i) + 1] = static_cast<uint8_t>(63 - 2 * i);
        out[3 * (55 + i) + 2] = static_cast<uint8_t>(55 - 2 * i);
    }
    float v = 63.0f, step = 63.0f / 10.0f;
    for (int i = 0; i < 9; i++) {
        v = v - step;
        out[3 * (220 + i)] = 0;
        out[3 * (220 + i) + 1] = 0;
        out[3 * (220 + i) + 2] = static_cast<uint8_t>(v);
    }
}

std::vector<uint8_t> draw(const uint8_t sprites[7][400], int size) {
    // Whole multiples of the sprite keep its pixels square and sharp; below
    // one multiple the sprite fills the icon, a pixel taken for each.
    const int scale = size * 3 / 64, drawn = scale > 0 ? 20 * scale : size, margin = (size - drawn) / 2;
    std::vector<uint8_t> icon(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (int layer : {1, 2}) {
        for (int y = 0; y < drawn; y++)
            for (int x = 0; x < drawn; x++) {
                // Sprites are stored bottom row first.
                uint8_t p = sprites[layer][(19 - y * 20 / drawn) * 20 + x * 20 / drawn];
                if (p) icon[static_cast<size_t>((y + margin) * size + x + margin)] = p;
            }
    }
    return icon;
}

}  // namespace icon
