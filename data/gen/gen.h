// SPDX-License-Identifier: MIT
// The image half of the data generator: the character table, the palette the
// game shows, an RGB canvas that is reduced to that palette, and the makers of
// the sprite sheets, the pictures, the faces and the enemy roster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

// One row of data/characters.txt.
struct Character {
    int index = 0;
    std::string tag, name;
    int red = 0, green = 0, blue = 0;  // piece colour, 0..63
    int attackweight = 0, defendweight = 0, jumpweight = 0, jumpbonus = 0;
    int skill = 0, defendmin = 0, threatweight = 0, threatmin = 0;
    // Face traits, words the face maker knows (see faces.cpp).
    std::string skin, hair, hairstyle, hat, eyes, beard, detail, head, nose, iris, temper, brows;
};

// Reads the character table; false with a reason (file and line) on error.
bool read_characters(const std::string& path, std::vector<Character>& out, std::string& why);

// ---- colours --------------------------------------------------------------

struct Rgb {
    int r = 0, g = 0, b = 0;  // 6-bit components, 0..63
};

// The palette the game shows: the default VGA palette, the warm ramp 55..82,
// and for previews the four slots' ramps in the standard colours (blue, red,
// green, yellow). Loads it into kit::palette as well.
void setup_palette();
Rgb rgb_of(int index);
// The nearest colour among the indices pictures and faces may use: 16..219
// (never 0, the transparent value, nor the slot ramps 220..255).
uint8_t nearest(Rgb c);
// The same with an ordered-dither offset for position (x, y): gradients.
uint8_t nearest_dither(Rgb c, int x, int y, int amount);
// The same, but a shade never falls onto a grey or a neighbouring hue:
// clothes shaded this way walk down their own hue instead of splitting into
// two unrelated flat colours.
uint8_t nearest_hue(Rgb c);
// The nine-step ramp of slot k as the game computes it for a base colour.
void slot_ramp(int k, Rgb base, uint8_t* palette768);

Rgb mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb scale(Rgb a, double f);       // brighten or darken, clamped
Rgb grey_of(Rgb a);               // same lightness, no hue
Rgb warm(Rgb a, double f);        // darken towards red rather than grey

// ---- an RGB canvas with a transparency mask -------------------------------

struct Canvas {
    int w = 0, h = 0;
    std::vector<Rgb> c;
    std::vector<uint8_t> on;  // 0 transparent

    Canvas(int width, int height) : w(width), h(height), c(size_t(width) * height), on(size_t(width) * height, 0) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void set(int x, int y, Rgb v) {
        if (!inside(x, y)) return;
        c[size_t(y) * w + x] = v;
        on[size_t(y) * w + x] = 1;
    }
    void clear(int x, int y) {
        if (inside(x, y)) on[size_t(y) * w + x] = 0;
    }
    bool is_on(int x, int y) const { return inside(x, y) && on[size_t(y) * w + x]; }
    Rgb at(int x, int y) const { return c[size_t(y) * w + x]; }
};

// Shapes in canvas pixels (y = 0 the top row).
void fill_rect(Canvas& k, int x0, int y0, int x1, int y1, Rgb v);
void fill_ellipse(Canvas& k, double cx, double cy, double rx, double ry, Rgb v);
// An ellipse lit from the upper left, as a rounded solid.
// `contrast` below 1 flattens the shading; `warm` turns shadows towards red
// instead of grey (skin).
// `bands` above 0 steps the light into that many levels per unit, so the
// shading falls into clean concentric ramps instead of scattered dots.
void shade_ellipse(Canvas& k, double cx, double cy, double rx, double ry, Rgb v, double contrast = 1.0,
                   bool warm = false, double bands = 0);
void fill_poly(Canvas& k, const std::vector<double>& xy, Rgb v);
void line(Canvas& k, double x0, double y0, double x1, double y1, Rgb v, double width = 1.0);
// A quadratic curve from (x0,y0) through control (cx,cy) to (x1,y1).
void curve(Canvas& k, double x0, double y0, double cx, double cy, double x1, double y1, Rgb v, double width = 1.0);
// Every pixel drawn so far set to its hue-keeping palette colour.
void keep_hue(Canvas& k);
// A one-pixel outline in colour v around everything on the canvas.
void outline(Canvas& k, Rgb v);
// Text in the game's 8 x 8 font, scaled up by s, at (x, y) top-left.
void big_text(Canvas& k, const char* text, int x, int y, int s, Rgb top, Rgb bottom);
int big_text_width(const char* text, int s);

// Palette indices of a canvas: transparent pixels become 0. `dither` > 0
// dithers gradients.
std::vector<uint8_t> reduce(const Canvas& k, int dither = 0);
// An image in the game's layout (bottom row first) from top-down indices.
std::vector<uint8_t> bottom_up(const std::vector<uint8_t>& topdown, int w, int h);
// A w x h image from kit page `page` at (x, y) top-left, bottom row first.
std::vector<uint8_t> grab_page(int page, int x, int y, int w, int h);
// Puts top-down indices onto a kit page at (x, y); 0 is left out.
void put_page(int page, const std::vector<uint8_t>& topdown, int w, int h, int x, int y);

// ---- the makers -----------------------------------------------------------

std::vector<uint8_t> make_dovka();                                                // 4,000 bytes
std::vector<uint8_t> make_dovka2();                                               // 76,800 bytes
std::vector<uint8_t> make_picture(int num, const std::vector<Character>& chars);  // 64,000 bytes
// The five 50 x 50 faces of a character, in the game's layout, one after another.
std::vector<uint8_t> make_faces(const Character& c);
std::vector<uint8_t> make_roster(const std::vector<Character>& chars);

}  // namespace gen
