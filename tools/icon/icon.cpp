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
#include "screen/icon.h"

int main(int argc, char** argv) {
    int size = 64;
    if (argc == 4) size = std::atoi(argv[3]);
    if ((argc != 3 && argc != 4) || size < 32 || size > 1024) {
        std::fprintf(stderr, "usage: turncoat-icon dovka.pic icon.png [SIZE 32..1024]\n");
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
    if (!host::write_png(argv[2], icon.data(), size, size, palette)) {
        std::fprintf(stderr, "turncoat-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
