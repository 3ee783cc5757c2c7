// SPDX-License-Identifier: MIT
// Draws the desktop icon: the blue piece on an open cell, enlarged to fill
// the icon (64 x 64 by default: three times the sprite), in the game's own
// palette. An icon below 22 pixels takes the sprite's pixels a few rows and
// columns short; a name ending in .svg gives the scalable icon, the 64 x 64
// one drawn as squares.
//   turncoat-icon dovka.pic turncoat.png [SIZE]
//   turncoat-icon dovka.pic turncoat.svg
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/colour.h"
#include "host/png.h"
#include "screen/icon.h"

int main(int argc, char** argv) {
    int size = 64;
    if (argc == 4) size = std::atoi(argv[3]);
    const std::string out = argc >= 3 ? argv[2] : "";
    const bool svg = out.size() > 4 && out.compare(out.size() - 4, 4, ".svg") == 0;
    if ((argc != 3 && argc != 4) || size < 16 || size > 1024 || (svg && argc == 4)) {
        std::fprintf(stderr,
                     "usage: turncoat-icon dovka.pic icon.png [SIZE 16..1024]\n"
                     "       turncoat-icon dovka.pic icon.svg\n");
        return 2;
    }
    uint8_t sprites[7][400];
    if (!icon::read_sprites(argv[1], sprites)) {
        std::fprintf(stderr, "turncoat-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    uint8_t palette[768];
    icon::palette(palette);
    const std::vector<uint8_t> icon = icon::draw(sprites, size);
    const int scale = size * 3 / 64, drawn = scale > 0 ? 20 * scale : size, margin = (size - drawn) / 2;
    if (svg) {
        // One rectangle for each run of a colour along a row, on the black of
        // the background the PNG icons have.
        std::FILE* o = std::fopen(out.c_str(), "w");
        if (!o) {
            std::fprintf(stderr, "turncoat-icon: cannot write %s\n", out.c_str());
            return 1;
        }
        std::fprintf(o,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\""
                     " shape-rendering=\"crispEdges\">\n<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n",
                     size, size, size, size, size, size);
        // The sprite's rows are `scale` rows of the icon each.
        for (int y = margin; y < margin + drawn; y += scale)
            for (int x = 0; x < size;) {
                const uint8_t p = icon[static_cast<size_t>(y * size + x)];
                int end = x + 1;
                while (end < size && icon[static_cast<size_t>(y * size + end)] == p) end++;
                if (p) {
                    auto c = [&](int k) { return host::expand6(palette[3 * p + k]); };
                    std::fprintf(o, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%02x%02x%02x\"/>\n", x,
                                 y, end - x, scale, c(0), c(1), c(2));
                }
                x = end;
            }
        std::fputs("</svg>\n", o);
        return std::fclose(o) == 0 ? 0 : 1;
    }
    if (!host::write_png(out, icon.data(), size, size, palette)) {
        std::fprintf(stderr, "turncoat-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
