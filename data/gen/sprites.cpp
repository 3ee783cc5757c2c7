// SPDX-License-Identifier: MIT
// The sprite sheets: dovka.pic (pointer, open cell, the four pieces, blocked
// cell, three capture frames) and dovka2.pic (the copy-move frames).
//
// The screen shows every pixel 1.2 times as tall as it is wide (320 x 200
// on a 4:3 monitor), so whatever must look round is drawn 1.2 times as wide
// as it is tall: a piece is 16 pixels across and 14 high (16.8 on the
// screen), centred in its cell so that the mirrored and upturned copy frames
// land on it exactly.
//
// Pieces follow their player slot, so they are drawn straight in the slot's
// nine-step ramp: step 0 the lit crown, step 8 the dark outline. The glint is
// the one fixed colour in them (white, index 15, which no slot rewrites), and
// a ring of reflected light inside the outline keeps a dark colour's body
// apart from its outline.
#include <algorithm>
#include <array>
#include <cmath>

#include "data/gen/gen.h"

namespace gen {

namespace {

const uint8_t glint = 15;
const double aspect = 1.2;  // screen height of a pixel over its width

struct Ball {
    double x, y, r;
};

// A lit blob of metaballs into a top-down index image, in the ramp starting
// at `ramp` (nine steps). `squash` narrows it left to right (a spinning coin);
// `ramp_right`, when not 0, colours the right half from another ramp.
void blob(std::vector<uint8_t>& img, int w, int h, const std::vector<Ball>& balls, int ramp, double squash = 1.0,
          int ramp_right = 0, double split_x = 1e9, double merge = 1.0) {
    const double R = 8.0;
    const double lx = -0.55, ly = -0.65, lz = 0.52;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    std::vector<uint8_t> in(size_t(w) * h, 0);
    std::vector<int> step(size_t(w) * h, 0);
    std::vector<uint8_t> lower(size_t(w) * h, 0);  // facing away from the light
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Balls melt into one another: `merge` 1 melts them freely, larger
            // values keep them apart but for a neck, 0 keeps each its shape.
            // f is the field of an equivalent single ball (1 at its surface).
            double f = 0, fx = 0, fy = 0;
            if (merge > 0) {
                double sum = 0, sx = 0, sy = 0;
                for (const Ball& b : balls) {
                    double dx = (x + 0.5 - b.x) / squash, dy = (y + 0.5 - b.y) * aspect;
                    double d2 = std::max(dx * dx + dy * dy, 0.01);
                    double v = std::pow(b.r * b.r / d2, merge);
                    sum += v;
                    sx += -2 * merge * v * dx / d2;
                    sy += -2 * merge * v * dy / d2;
                }
                f = std::pow(sum, 1.0 / merge);
                double k = f / (merge * sum);
                fx = k * sx;
                fy = k * sy;
            } else {
                for (const Ball& b : balls) {
                    double dx = (x + 0.5 - b.x) / squash, dy = (y + 0.5 - b.y) * aspect;
                    double d2 = std::max(dx * dx + dy * dy, 0.01);
                    double v = b.r * b.r / d2;
                    if (v > f) {
                        f = v;
                        fx = -2 * v * dx / d2;
                        fy = -2 * v * dy / d2;
                    }
                }
            }
            if (f < 1.0) continue;
            double z = std::sqrt(std::max(1e-4, 1.0 - 1.0 / f));
            double k = 1.0 / (2 * z * f * f);
            double nx = -R * k * fx, ny = -R * k * fy, nz = 1.0;
            double nn = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nn;
            ny /= nn;
            nz /= nn;
            double diff = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ln);
            // Mirror direction for a small highlight.
            double hx = lx / ln, hy = ly / ln, hz = lz / ln + 1.0;
            double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
            double spec = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hn), 40.0);
            double b = 0.1 + 0.9 * diff + 0.5 * spec;
            int s = std::clamp(int((1.0 - b) * 8.5 + 0.5), 0, 7);
            if (spec > 0.62) s = -1;  // the glint
            in[size_t(y) * w + x] = 1;
            step[size_t(y) * w + x] = s;
            lower[size_t(y) * w + x] = nx + ny > 0.35;
        }
    auto edge_of = [&](const std::vector<uint8_t>& inside, int x, int y) {
        size_t i = size_t(y) * w + x;
        return x == 0 || y == 0 || x == w - 1 || y == h - 1 || !inside[i - 1] || !inside[i + 1] || !inside[i - w] ||
               !inside[i + w];
    };
    // The outline is the blob's edge; the ring just inside it is the rim.
    std::vector<uint8_t> body = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (in[size_t(y) * w + x] && edge_of(in, x, y)) body[size_t(y) * w + x] = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            if (!in[i]) continue;
            int base = (ramp_right && x + 0.5 >= split_x) ? ramp_right : ramp;
            int s = step[i];
            if (!body[i]) {
                s = 8;
            } else if (edge_of(body, x, y)) {
                // Reflected light from the board along the shadowed side.
                s = lower[i] ? 4 : std::clamp(s, 0, 6);
            }
            img[i] = s < 0 ? glint : uint8_t(base + s);
        }
}

std::vector<uint8_t> piece(int ramp) {
    std::vector<uint8_t> img(400, 0);
    blob(img, 20, 20, {{10.0, 10.0, 8.0}}, ramp);
    return img;
}

// The arrow: its tip is the hot spot, image column 10, row 9 from the top
// (row 10 from the bottom); it reaches right and down from there.
std::vector<uint8_t> pointer() {
    static const char* const rows[] = {
        "X",         //
        "XX",        //
        "XWX",       //
        "XWWX",      //
        "XWWWX",     //
        "XWWWWX",    //
        "XWWWWWX",   //
        "XWWWWWWX",  //
        "XWWWXXXX",  //
        "XWXXWX",    //
        "XX XWWX",   //
    };
    std::vector<uint8_t> td(400, 0);
    for (int r = 0; r < 11; ++r)
        for (int c = 0; rows[r][c]; ++c) {
            char ch = rows[r][c];
            if (ch == ' ') continue;
            td[size_t(9 + r) * 20 + 10 + c] = ch == 'X' ? 16 : 15;
        }
    return td;
}

// A bevelled tile of pale stone. Light, so that the deep colours the score
// panels need still stand out as solid pieces on it.
std::vector<uint8_t> open_cell() {
    Canvas k(20, 20);
    const Rgb face{45, 45, 45}, light{53, 53, 53}, lighter{60, 60, 60}, dark{32, 32, 32}, darker{20, 20, 20};
    fill_rect(k, 0, 0, 19, 19, face);
    for (int i = 0; i < 20; ++i) {
        k.set(i, 0, lighter);
        k.set(0, i, lighter);
        k.set(i, 19, darker);
        k.set(19, i, darker);
    }
    for (int i = 1; i < 19; ++i) {
        k.set(i, 1, light);
        k.set(1, i, light);
        k.set(i, 18, dark);
        k.set(18, i, dark);
    }
    k.set(19, 0, face);
    k.set(0, 19, face);
    // A faint grain so the board does not look flat.
    const int specks[][2] = {{5, 6}, {12, 4}, {8, 13}, {15, 11}, {4, 15}, {14, 16}, {10, 9}};
    for (auto& s : specks) k.set(s[0], s[1], Rgb{40, 40, 40});
    return reduce(k);
}

// A block of rough brown stones: nothing can stand here.
std::vector<uint8_t> blocked_cell() {
    Canvas k(20, 20);
    const Rgb mortar{12, 7, 3};
    fill_rect(k, 0, 0, 19, 19, mortar);
    struct Stone {
        int x0, y0, x1, y1;
        double tone;
    };
    const Stone stones[] = {{1, 1, 9, 5, 1.0},    {11, 1, 18, 5, 0.85}, {1, 7, 5, 12, 0.8},   {7, 7, 14, 12, 1.05},
                            {16, 7, 18, 12, 0.9}, {1, 14, 8, 18, 0.9},  {10, 14, 18, 18, 1.0}};
    const Rgb stone{42, 28, 16};
    for (const Stone& s : stones) {
        Rgb v = scale(stone, s.tone);
        fill_rect(k, s.x0, s.y0, s.x1, s.y1, v);
        for (int x = s.x0; x <= s.x1; ++x) {
            k.set(x, s.y0, scale(v, 1.35));
            k.set(x, s.y1, scale(v, 0.6));
        }
        for (int y = s.y0; y <= s.y1; ++y) {
            k.set(s.x0, y, scale(v, 1.25));
            k.set(s.x1, y, scale(v, 0.65));
        }
    }
    // The middle stone has lost its upper right corner: mortar shows in the
    // chip and its broken face lies in shadow. (A crack drawn across so small
    // a stone read as a letter.)
    const Rgb chip = scale(stone, 1.05 * 0.6);
    for (auto& c : {std::array<int, 2>{13, 7}, {14, 7}, {14, 8}}) k.set(c[0], c[1], mortar);
    for (auto& c : {std::array<int, 2>{12, 7}, {13, 8}, {14, 9}}) k.set(c[0], c[1], chip);
    return reduce(k);
}

// Capture frames: the piece spins like a coin, the victim's colour (reference
// ramp 229) turning into the capturer's (reference ramp 220).
std::vector<uint8_t> capture(int f) {
    std::vector<uint8_t> img(400, 0);
    if (f == 0) blob(img, 20, 20, {{10, 10, 8}}, 229, 0.62);
    if (f == 1) blob(img, 20, 20, {{10, 10, 8}}, 229, 0.24, 220, 10.0);
    if (f == 2) blob(img, 20, 20, {{10, 10, 8}}, 220, 0.62);
    return img;
}

}  // namespace

std::vector<uint8_t> make_dovka() {
    std::vector<uint8_t> out;
    auto add = [&](const std::vector<uint8_t>& td) {
        std::vector<uint8_t> b = bottom_up(td, 20, 20);
        out.insert(out.end(), b.begin(), b.end());
    };
    add(pointer());
    add(open_cell());
    for (int k = 0; k < 4; ++k) add(piece(220 + 9 * k));
    add(blocked_cell());
    for (int f = 0; f < 3; ++f) add(capture(f));
    return out;
}

std::vector<uint8_t> make_dovka2() {
    // Source and target cell centres inside the 2 x 2 block, top-down pixels.
    struct Move {
        double sx, sy, tx, ty;
    };
    // clang-format off
    const Move moves[3] = {
        {10, 30, 30, 10},  // diagonal: lower-left to upper-right
        {10, 30, 10, 10},  // vertical: lower-left to upper-left
        {30, 30, 10, 30},  // horizontal: lower-right to lower-left
    };
    // clang-format on
    // The bud: how far it has travelled, its size, and the parent's size.
    // A bulge, a stretched blob, a pinch, two pieces.
    // How far the bud is from its parent, in pixels (the last frame: the
    // whole way into the target cell).
    const double travel[4] = {6.0, 10.5, 16.0, 1e9};
    const double bud[4] = {4.6, 6.0, 7.4, 8.0};
    const double parent[4] = {8.0, 7.7, 7.6, 8.0};
    const double merge[4] = {1.0, 1.0, 2.5, 0.0};
    std::vector<uint8_t> out;
    for (int type = 0; type < 3; ++type)
        for (int slot = 0; slot < 4; ++slot)
            for (int f = 0; f < 4; ++f) {
                const Move& m = moves[type];
                std::vector<uint8_t> td(1600, 0);
                double len = std::hypot(m.tx - m.sx, m.ty - m.sy), t = std::min(1.0, travel[f] / len);
                double bx = m.sx + (m.tx - m.sx) * t, by = m.sy + (m.ty - m.sy) * t;
                blob(td, 40, 40, {{m.sx, m.sy, parent[f]}, {bx, by, bud[f]}}, 220 + 9 * slot, 1.0, 0, 1e9, merge[f]);
                std::vector<uint8_t> b = bottom_up(td, 40, 40);
                out.insert(out.end(), b.begin(), b.end());
            }
    return out;
}

}  // namespace gen
