// SPDX-License-Identifier: MIT
// The palette the VGA loads when it enters the 320 x 200 x 256 mode, built
// from its level tables: 16 EGA colours, a 16-step grey ramp, then three
// intensity groups (bright, medium, dark) of 72 colours each, and 8 blacks.
//
// Each group holds three saturations of the same 24-hue circle. A hue circle
// runs blue -> magenta -> red -> yellow -> green -> cyan -> back to blue, one
// component climbing or falling through five levels at a time.
#include <array>

#include "screen/kit.h"

namespace {

// clang-format off
constexpr uint8_t ega[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
// clang-format on

constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// levels[group][saturation]: the five steps from the low component to the
// high one (the high one is the group's intensity).
constexpr uint8_t levels[3][3][5] = {
    {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
    {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
    {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
};

// The hue circle as level numbers (0..4) of red, green, blue.
constexpr uint8_t circle[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr std::array<uint8_t, 768> make() {
    std::array<uint8_t, 768> p{};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[3 * i + c] = ega[i][c];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[3 * (16 + i) + c] = greys[i];
    int index = 32;
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 3; ++s)
            for (int h = 0; h < 24; ++h, ++index)
                for (int c = 0; c < 3; ++c) p[3 * index + c] = levels[g][s][circle[h][c]];
    // 248..255 stay black.
    return p;
}

constexpr std::array<uint8_t, 768> table = make();

}  // namespace

namespace kit {

// Copied out of the constexpr table so the array type matches the header.
// clang-format off
const uint8_t vga_default_palette[768] = {
#define TC_P(i) table[i]
#define TC_P8(i) TC_P(i), TC_P(i + 1), TC_P(i + 2), TC_P(i + 3), TC_P(i + 4), TC_P(i + 5), TC_P(i + 6), TC_P(i + 7)
#define TC_P64(i) TC_P8(i), TC_P8(i + 8), TC_P8(i + 16), TC_P8(i + 24), TC_P8(i + 32), TC_P8(i + 40), TC_P8(i + 48), TC_P8(i + 56)
    TC_P64(0),   TC_P64(64),  TC_P64(128), TC_P64(192), TC_P64(256), TC_P64(320),
    TC_P64(384), TC_P64(448), TC_P64(512), TC_P64(576), TC_P64(640), TC_P64(704),
#undef TC_P64
#undef TC_P8
#undef TC_P
};
// clang-format on

}  // namespace kit
