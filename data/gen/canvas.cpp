// SPDX-License-Identifier: MIT
// The generator's palette and its RGB canvas. Everything is drawn in RGB and
// then reduced to the nearest colour the game shows at that index, so the
// files hold exactly what the player will see.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "data/gen/gen.h"
#include "screen/kit.h"

namespace gen {

namespace {

// Turns RGB colours with components of 0..63 into palette indexes, draws shapes on a Canvas, and
// moves blocks of indexes to and from the screen pages. setup_palette has to run before any colour
// lookup: rgb_of and both searches read pal, and a cache entry still at zero would pass for a
// finished search with the answer 0. The shapes test pixel centres and write through k.set; reduce
// then maps the drawn pixels to indexes and leaves the rest 0, which put_page treats as
// transparent.
uint8_t pal[768];
// One slot for each possible 18-bit colour, holding the index nearest found for it, or -1 while it
// has not been searched. The answers depend on pal, so a palette change must reset them all.
std::array<int16_t, 64 * 64 * 64> cache;

int clamp63(double v) { return std::clamp(int(std::lround(v)), 0, 63); }

// Lightness counts most, but a shade of skin or straw must not turn grey:
// the two colour differences are weighted too.
int dist(Rgb a, Rgb b) {
    // The weights add up to 9, so one step of pure grey gives 9 here and 81 in the result. Even
    // black against white stays far below the 1 << 30 the searches start from.
    int dy = (3 * (a.r - b.r) + 4 * (a.g - b.g) + 2 * (a.b - b.b));
    int drg = (a.r - a.g) - (b.r - b.g), dbg = (a.b - a.g) - (b.b - b.g);
    return dy * dy + 18 * drg * drg + 14 * dbg * dbg;
}

// Holds each of 0..15 once, so the offsets made from it average to zero over a 4 x 4 tile.
const int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

// Writes nine darker shades of base from entry 220 + 9 * k, so k must be 0..3 to stay within 256
// entries. The base itself is not stored: 63 drops by 6.3 a step and truncates to 56, 50, 44 and
// so on down to 6.
void slot_ramp(int k, Rgb base, uint8_t* p) {
    const int comp[3] = {base.r, base.g, base.b};
    for (int c = 0; c < 3; ++c) {
        float v = float(comp[c]);
        float step = v / 10.0f;
        for (int i = 0; i < 9; ++i) {
            v = v - step;
            p[3 * (220 + 9 * k + i) + c] = uint8_t(int(v));
        }
    }
}

void setup_palette() {
    std::memcpy(pal, kit::vga_default_palette, 768);
    for (int i = 0; i < 28; ++i) {
        // Red stays at 63 up to i = 12 and only then falls. The last step, i = 27, gives 33, 9, 1,
        // so no component drops below zero and wraps.
        pal[3 * (55 + i)] = uint8_t(std::min(63, 87 - 2 * i));
        pal[3 * (55 + i) + 1] = uint8_t(63 - 2 * i);
        pal[3 * (55 + i) + 2] = uint8_t(55 - 2 * i);
    }
    const Rgb standard[4] = {{0, 0, 63}, {63, 0, 0}, {0, 63, 0}, {63, 63, 0}};
    for (int k = 0; k < 4; ++k) slot_ramp(k, standard[k], pal);
    std::memcpy(kit::palette, pal, 768);
    // Comes after the last write to pal, so nothing found with older colours survives.
    cache.fill(-1);
}

Rgb rgb_of(int i) { return Rgb{pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]}; }

// Searches only entries 16 to 219, which leaves out the slot ramps and, above all, 0, the index
// that means nothing drawn. On a tie the lowest index wins.
uint8_t nearest(Rgb c) {
    c.r = std::clamp(c.r, 0, 63);
    c.g = std::clamp(c.g, 0, 63);
    c.b = std::clamp(c.b, 0, 63);
    // Packs the colour as r * 4096 + g * 64 + b, at most 262143. The clamps above keep this inside
    // the table.
    int16_t& hit = cache[size_t(c.r) * 4096 + size_t(c.g) * 64 + size_t(c.b)];
    if (hit >= 0) return uint8_t(hit);
    int best = 16, bestd = 1 << 30;
    for (int i = 16; i < 220; ++i) {
        int d = dist(c, rgb_of(i));
        if (d < bestd) {
            bestd = d;
            best = i;
        }
    }
    hit = int16_t(best);
    return uint8_t(best);
}

// The same search with the colour differences weighted five times as heavily (90 and 70 for 18 and
// 14). It must not share the cache, whose answers belong to the other distance.
uint8_t nearest_hue(Rgb c) {
    c.r = std::clamp(c.r, 0, 63);
    c.g = std::clamp(c.g, 0, 63);
    c.b = std::clamp(c.b, 0, 63);
    int best = 16, bestd = 1 << 30;
    for (int i = 16; i < 220; ++i) {
        Rgb p = rgb_of(i);
        int dy = 3 * (c.r - p.r) + 4 * (c.g - p.g) + 2 * (c.b - p.b);
        int drg = (c.r - c.g) - (p.r - p.g), dbg = (c.b - c.g) - (p.b - p.g);
        int d = dy * dy + 90 * drg * drg + 70 * dbg * dbg;
        if (d < bestd) {
            bestd = d;
            best = i;
        }
    }
    return uint8_t(best);
}

// Replaces drawn colours by exact palette colours. A later nearest call then finds distance 0, so
// the hue chosen here survives reduce.
void keep_hue(Canvas& k) {
    for (size_t i = 0; i < k.c.size(); ++i)
        if (k.on[i]) k.c[i] = rgb_of(nearest_hue(k.c[i]));
}

uint8_t nearest_dither(Rgb c, int x, int y, int amount) {
    // Runs from -amount / 2 to +amount / 2; an amount of 4 shifts by -2 to +2. All three
    // components move together, which varies lightness rather than hue.
    double o = (bayer4[y & 3][x & 3] / 15.0 - 0.5) * amount;
    return nearest(Rgb{clamp63(c.r + o), clamp63(c.g + o), clamp63(c.b + o)});
}

Rgb mix(Rgb a, Rgb b, double t) {
    return Rgb{clamp63(a.r + (b.r - a.r) * t), clamp63(a.g + (b.g - a.g) * t), clamp63(a.b + (b.b - a.b) * t)};
}

Rgb scale(Rgb a, double f) { return Rgb{clamp63(a.r * f), clamp63(a.g * f), clamp63(a.b * f)}; }

Rgb warm(Rgb a, double f) {
    if (f >= 1.0) return scale(a, f);
    return Rgb{clamp63(a.r * std::pow(f, 0.5)), clamp63(a.g * f), clamp63(a.b * std::pow(f, 1.3))};
}

Rgb grey_of(Rgb a) {
    int l = clamp63(0.30 * a.r + 0.55 * a.g + 0.15 * a.b);
    return Rgb{l, l, l};
}

// ---- shapes ---------------------------------------------------------------

void fill_rect(Canvas& k, int x0, int y0, int x1, int y1, Rgb v) {
    // Both corners are included, so 20 to 29 is ten pixels wide; swapped corners draw nothing.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) k.set(x, y, v);
}

void fill_ellipse(Canvas& k, double cx, double cy, double rx, double ry, Rgb v) {
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            // Both radii must be above zero. The loops reach a pixel further than the radius
            // because the int casts truncate.
            double u = (x + 0.5 - cx) / rx, w = (y + 0.5 - cy) / ry;
            if (u * u + w * w <= 1.0) k.set(x, y, v);
        }
}

void shade_ellipse(Canvas& k, double cx, double cy, double rx, double ry, Rgb v, double contrast, bool warm,
                   double bands) {
    const double lx = -0.5, ly = -0.62, lz = 0.6;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            double u = (x + 0.5 - cx) / rx, w = (y + 0.5 - cy) / ry;
            double d2 = u * u + w * w;
            if (d2 > 1.0) continue;
            double z = std::sqrt(1.0 - d2);
            double diff = std::max(0.0, (u * lx + w * ly + z * lz) / ln);
            // Full light gives 1.12 and no light 1.12 - 0.62 * contrast, which is 0.5 at contrast
            // 1. With 8 bands these become 1.125 and 0.5; bands of 0 leaves the shading smooth.
            double f = 1.12 - 0.62 * contrast * (1.0 - diff);
            if (bands > 0) f = std::round(f * bands) / bands;
            k.set(x, y, warm ? gen::warm(v, f) : scale(v, f));
        }
}

// Takes x, y pairs and closes the shape itself. Overlapping parts follow the even-odd rule.
void fill_poly(Canvas& k, const std::vector<double>& xy, Rgb v) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    double miny = 1e9, maxy = -1e9;
    for (size_t i = 0; i < n; ++i) {
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); ++y) {
        double py = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < n; ++i) {
            double x0 = xy[2 * i], y0 = xy[2 * i + 1];
            double x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
            // The half-open test counts a vertex lying on the scan line once and skips level
            // edges, so the division never meets zero.
            if ((y0 <= py && y1 > py) || (y1 <= py && y0 > py)) xs.push_back(x0 + (py - y0) / (y1 - y0) * (x1 - x0));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings at 10.2 and 13.7 fill pixels 10 to 13, whose centres lie between them.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x) k.set(x, y, v);
    }
}

void line(Canvas& k, double x0, double y0, double x1, double y1, Rgb v, double width) {
    double r = width / 2.0;
    int ax = int(std::floor(std::min(x0, x1) - r)) - 1, bx = int(std::ceil(std::max(x0, x1) + r)) + 1;
    int ay = int(std::floor(std::min(y0, y1) - r)) - 1, by = int(std::ceil(std::max(y0, y1) + r)) + 1;
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = ay; y <= by; ++y)
        for (int x = ax; x <= bx; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // A line of no length keeps t at 0 and becomes a dot.
            double t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0) : 0.0;
            double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
            if (ex * ex + ey * ey <= r * r + 0.01) k.set(x, y, v);
        }
    if (width <= 1.0) {
        // A thin line must not break up: step along it as well.
        int steps = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))) + 1;
        // steps is at least 1, so the division holds for a single point too.
        for (int i = 0; i <= steps; ++i) {
            double t = double(i) / steps;
            k.set(int(std::floor(x0 + t * dx)), int(std::floor(y0 + t * dy)), v);
        }
    }
}

// The curve is pulled towards (cx, cy) without reaching it: ends at 36.5 with a control of 39 pass
// through 37.75 in the middle.
void curve(Canvas& k, double x0, double y0, double cx, double cy, double x1, double y1, Rgb v, double width) {
    const int n = 16;
    double px = x0, py = y0;
    for (int i = 1; i <= n; ++i) {
        double t = double(i) / n, s = 1.0 - t;
        double x = s * s * x0 + 2 * s * t * cx + t * t * x1;
        double y = s * s * y0 + 2 * s * t * cy + t * t * y1;
        line(k, px, py, x, y, v, width);
        px = x;
        py = y;
    }
}

void outline(Canvas& k, Rgb v) {
    // Neighbours are looked up in this copy; in the live mask the fresh outline would grow its own
    // outline.
    std::vector<uint8_t> was = k.on;
    for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x) {
            if (was[size_t(y) * k.w + x]) continue;
            bool edge = false;
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& e : d) {
                int nx = x + e[0], ny = y + e[1];
                if (k.inside(nx, ny) && was[size_t(ny) * k.w + nx]) edge = true;
            }
            if (edge) k.set(x, y, v);
        }
}

int big_text_width(const char* text, int s) { return int(std::strlen(text)) * 8 * s; }

void big_text(Canvas& k, const char* text, int x, int y, int s, Rgb top, Rgb bottom) {
    for (int i = 0; text[i]; ++i) {
        const uint8_t* g = kit::font8x8[uint8_t(text[i])];
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                if (!(g[row] & (0x80 >> col))) continue;
                for (int dy = 0; dy < s; ++dy)
                    for (int dx = 0; dx < s; ++dx) {
                        // Runs from 0 on the top row to 1 on the bottom row of the enlarged
                        // letter; s must be at least 1.
                        double t = (row * s + dy) / double(8 * s - 1);
                        k.set(x + (i * 8 + col) * s + dx, y + row * s + dy, mix(top, bottom, t));
                    }
            }
    }
}

// ---- to the game's indices ------------------------------------------------

std::vector<uint8_t> reduce(const Canvas& k, int dither) {
    std::vector<uint8_t> out(size_t(k.w) * k.h, 0);
    for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x) {
            size_t i = size_t(y) * k.w + x;
            if (!k.on[i]) continue;
            out[i] = dither > 0 ? nearest_dither(k.c[i], x, y, dither) : nearest(k.c[i]);
        }
    return out;
}

std::vector<uint8_t> bottom_up(const std::vector<uint8_t>& td, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y) std::memcpy(&out[size_t(h - 1 - y) * w], &td[size_t(y) * w], size_t(w));
    return out;
}

std::vector<uint8_t> grab_page(int page, int x, int y, int w, int h) {
    std::vector<uint8_t> td(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) td[size_t(r) * w + c] = kit::pixel(page, x + c, y + r);
    return bottom_up(td, w, h);
}

// Expects the top row first, whereas grab_page returns the bottom row first, so a grabbed block
// has to go through bottom_up before it comes here.
void put_page(int page, const std::vector<uint8_t>& td, int w, int h, int x, int y) {
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int px = x + c, py = y + r;
            uint8_t v = td[size_t(r) * w + c];
            if (v && px >= 0 && py >= 0 && px < kit::width && py < kit::height)
                kit::pages[page][py * kit::width + px] = v;
        }
}

}  // namespace gen
