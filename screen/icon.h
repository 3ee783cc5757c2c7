// SPDX-License-Identifier: MIT
// The game's icon: the blue piece on an open cell, enlarged from the sprite
// sheet (dovka.pic) by a whole multiple, so its pixels stay square and
// sharp, in the game's own palette. Drawn for the desktop's icon theme at
// build time and for the window at run time.
#pragma once

#include <cstdint>
#include <vector>

namespace icon {

// The first sprites of the sheet; false when the file cannot give them.
bool read_sprites(const char* path, uint8_t sprites[7][400]);
// size x size palette indices, rows top down; 0 is transparent.
std::vector<uint8_t> draw(const uint8_t sprites[7][400], int size);
// The palette the indices are in (6-bit components, r g b).
void palette(uint8_t out[768]);

}  // namespace icon
