// Draws the desktop icon: the blue piece on an open cell, enlarged to fill
// the icon (64 x 64 by default: three times the sprite), in the game's own
// palette.
//   turncoat-icon dovka.pic turncoat.png [SIZE]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/png.h"
#include "screen/kit.h"

int main(int argc, char** argv) {
    int size = 64;
    if (argc == 4) size = std::atoi(argv[3]);
    if ((argc != 3 && argc != 4) || size < 32 || size > 1024) {
        std::fprintf(stderr, "usage: turncoat-icon dovka.pic icon.png [SIZE 32..1024]\n");
        return 2;
    }
    uint8_t sprites[7][400];
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f || std::fread(sprites, 1, sizeof sprites, f) != sizeof sprites) {
        std::fprintf(stderr, "turncoat-icon: cannot read %s\n", argv[1]);
        if (f) std::fclose(f);
        return 1;
    }
    std::fclose(f);

    uint8_t palette[768];
    std::memcpy(palette, kit::vga_default_palette, sizeof palette);
    // The warm ramp and slot 0's ramp in blue, as the game sets them.
    for (int i = 0; i <= 27; i++) {
        int red = 87 - 2 * i;
        palette[3 * (55 + i)] = static_cast<uint8_t>(red > 63 ? 63 : red);
        palette[3 * (55 + i) + 1] = static_cast<uint8_t>(63 - 2 * i);
        palette[3 * (55 + i) + 2] = static_cast<uint8_t>(55 - 2 * i);
    }
    float v = 63.0f, step = 63.0f / 10.0f;
    for (int i = 0; i < 9; i++) {
        v = v - step;
        palette[3 * (220 + i)] = 0;
        palette[3 * (220 + i) + 1] = 0;
        palette[3 * (220 + i) + 2] = static_cast<uint8_t>(v);
    }

    // Whole multiples of the sprite keep its pixels square and sharp.
    const int scale = size * 3 / 64, margin = (size - 20 * scale) / 2;
    std::vector<uint8_t> icon(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (int layer : {1, 2}) {
        for (int y = 0; y < 20 * scale; y++)
            for (int x = 0; x < 20 * scale; x++) {
                // Sprites are stored bottom row first.
                uint8_t p = sprites[layer][(19 - y / scale) * 20 + x / scale];
                if (p) icon[static_cast<size_t>((y + margin) * size + x + margin)] = p;
            }
    }
    if (!host::write_png(argv[2], icon.data(), size, size, palette)) {
        std::fprintf(stderr, "turncoat-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
