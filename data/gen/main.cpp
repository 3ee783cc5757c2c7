// SPDX-License-Identifier: MIT
// turncoat-gen OUTDIR SRCDIR [--previews DIR] [--no-sound]
//
// Writes every data file of the game into OUTDIR from the text sources in
// SRCDIR (the data/ folder of the source tree): the sprite sheets, the six
// pictures, the enemy roster with its faces, and the sounds and songs. The
// same sources give the same bytes on every run. With --previews it also
// writes PNG pictures of everything it drew, for people to look at; with
// --no-sound it makes the pictures only (quick, for tests of the images).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "data/audio/audio.h"
#include "data/gen/gen.h"
#include "host/png.h"
#include "roster/files.h"
#include "screen/kit.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "turncoat-gen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// An image in the game's layout (bottom row first) at (x, y), scaled by s:
// every non-transparent pixel goes to put(px, py, index), clipped to w x h.
template <class Put>
void plot_image(const uint8_t* img, int iw, int ih, int x, int y, int s, int w, int h, Put put) {
    for (int r = 0; r < ih; ++r)
        for (int c = 0; c < iw; ++c) {
            uint8_t v = img[size_t(ih - 1 - r) * iw + c];
            if (!v) continue;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx) {
                    int px = x + c * s + dx, py = y + r * s + dy;
                    if (px >= 0 && py >= 0 && px < w && py < h) put(px, py, v);
                }
        }
}

// Text in the game's font with its top-left at (x, y), clipped to w x h.
template <class Put>
void plot_text(const std::string& t, int x, int y, int w, int h, Put put) {
    for (size_t i = 0; i < t.size(); ++i)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (kit::font8x8[uint8_t(t[i])][r] & (0x80 >> c)) {
                    int px = x + int(i) * 8 + c, py = y + r;
                    if (px >= 0 && py >= 0 && px < w && py < h) put(px, py);
                }
}

// An indexed picture for the previews.
struct Sheet {
    int w, h;
    std::vector<uint8_t> px;
    Sheet(int width, int height, uint8_t fill) : w(width), h(height), px(size_t(width) * height, fill) {}
    // Transparent pixels are left as they are.
    void image(const uint8_t* img, int iw, int ih, int x, int y, int s) {
        plot_image(img, iw, ih, x, y, s, w, h, [&](int px_, int py, uint8_t v) { px[size_t(py) * w + px_] = v; });
    }
    void text(const std::string& t, int x, int y, uint8_t colour) {
        plot_text(t, x, y, w, h, [&](int px_, int py) { px[size_t(py) * w + px_] = colour; });
    }
    // As the 4:3 window shows it: s window pixels a pixel across, 1.2 s down.
    void on_screen(const uint8_t* img, int iw, int ih, int x, int y, int s) {
        const int dh = int(ih * s * 1.2 + 0.5);
        for (int dy = 0; dy < dh; ++dy) {
            const int r = std::min(ih - 1, int(dy / (s * 1.2)));
            for (int c = 0; c < iw; ++c) {
                uint8_t v = img[size_t(ih - 1 - r) * iw + c];
                for (int dx = 0; v && dx < s; ++dx) {
                    int px_ = x + c * s + dx, py = y + dy;
                    if (px_ >= 0 && py >= 0 && px_ < w && py < h) px[size_t(py) * w + px_] = v;
                }
            }
        }
    }
    bool save(const std::string& path) const {
        if (host::write_png(path, px.data(), w, h, kit::palette)) return true;
        std::fprintf(stderr, "turncoat-gen: cannot write %s\n", path.c_str());
        return false;
    }
};

// A preview in true colour, written through a palette of the colours it uses.
struct ColourSheet {
    int w, h;
    std::vector<gen::Rgb> px;
    ColourSheet(int width, int height) : w(width), h(height), px(size_t(width) * height) {}
    // An image in the game's layout through a palette (768 bytes, 6-bit).
    void image(const uint8_t* img, int iw, int ih, int x, int y, int s, const uint8_t* pal) {
        plot_image(img, iw, ih, x, y, s, w, h, [&](int px_, int py, uint8_t v) {
            px[size_t(py) * w + px_] = gen::Rgb{pal[3 * v], pal[3 * v + 1], pal[3 * v + 2]};
        });
    }
    void text(const std::string& t, int x, int y, gen::Rgb c) {
        plot_text(t, x, y, w, h, [&](int px_, int py) { px[size_t(py) * w + px_] = c; });
    }
    bool save(const std::string& path) const {
        std::vector<gen::Rgb> colours;
        std::vector<uint8_t> idx(px.size());
        for (size_t i = 0; i < px.size(); ++i) {
            size_t k = 0;
            while (k < colours.size() &&
                   (colours[k].r != px[i].r || colours[k].g != px[i].g || colours[k].b != px[i].b))
                ++k;
            if (k == colours.size()) {
                if (k == 256) return false;
                colours.push_back(px[i]);
            }
            idx[i] = uint8_t(k);
        }
        uint8_t pal[768] = {};
        for (size_t k = 0; k < colours.size(); ++k) {
            pal[3 * k] = uint8_t(colours[k].r);
            pal[3 * k + 1] = uint8_t(colours[k].g);
            pal[3 * k + 2] = uint8_t(colours[k].b);
        }
        if (host::write_png(path, idx.data(), w, h, pal)) return true;
        std::fprintf(stderr, "turncoat-gen: cannot write %s\n", path.c_str());
        return false;
    }
};

std::vector<uint8_t> bottom_up_copy(const std::vector<uint8_t>& td, int w, int h) { return gen::bottom_up(td, w, h); }

bool previews(const std::string& dir, const std::vector<uint8_t>& dovka, const std::vector<uint8_t>& dovka2,
              const std::vector<std::vector<uint8_t>>& pics, const std::vector<uint8_t>& roster,
              const std::vector<gen::Character>& chars) {
    // The small sprites, four times their size, over the board's fill colour.
    Sheet s(10 * 88 + 8, 96, 219);
    for (int i = 0; i < 10; ++i) s.image(&dovka[size_t(i) * 400], 20, 20, 8 + i * 88, 8, 4);
    if (!s.save(dir + "/dovka.png")) return false;

    // The copy-move frames: one row per type, slots side by side.
    Sheet m(16 * 84 + 4, 3 * 84 + 4, 219);
    for (int i = 0; i < 48; ++i) m.image(&dovka2[size_t(i) * 1600], 40, 40, 4 + (i % 16) * 84, 4 + (i / 16) * 84, 2);
    if (!m.save(dir + "/dovka2.png")) return false;

    // The pictures at twice their size, so the pixels can be seen.
    for (int n = 0; n < 6; ++n) {
        Sheet p(640, 400, 0);
        p.image(pics[size_t(n)].data(), 320, 200, 0, 0, 2);
        if (!p.save(dir + "/qzback" + std::to_string(n + 1) + ".png")) return false;
    }
    // The menu as it looks once the overlay has slid in.
    Sheet menu(640, 400, 0);
    menu.image(pics[0].data(), 320, 200, 0, 0, 2);
    menu.image(pics[4].data(), 320, 200, 0, 0, 2);
    if (!menu.save(dir + "/menu.png")) return false;

    // A board as a match shows it: cells, a few blocked ones, pieces of the
    // four slots, and two computer players' faces in their panels.
    {
        Sheet b(320, 200, 219);
        int layout[9][9];
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 9; ++y) {
                int v = (x * 7 + y * 5 + x * y) % 11;
                layout[x][y] = v < 4 ? v : -1;
            }
        layout[4][4] = layout[4][3] = layout[3][4] = -2;
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 9; ++y) {
                int sx = 69 + 20 * x, sy = 10 + 20 * y;
                b.image(&dovka[layout[x][y] == -2 ? 2400 : 400], 20, 20, sx, sy, 1);
                if (layout[x][y] >= 0) b.image(&dovka[size_t(400 * (layout[x][y] + 2))], 20, 20, sx, sy, 1);
            }
        for (int i = 0; i < 4; ++i) {
            int a = (i % 2) * 268, top = (i / 2) * 90;
            for (int y = top + 80; y <= top + 103; ++y)
                for (int x = a; x <= a + 51; ++x)
                    b.px[size_t(y) * 320 + x] =
                        uint8_t((x == a || x == a + 51 || y == top + 80 || y == top + 103) ? 220 + 9 * i : 60);
            b.text("Score", (i % 2) * 270 + 25 - 19, top + 83, uint8_t(222 + 9 * i));
            b.text(" 12", (i % 2) * 270 + 25 - 11, top + 95, uint8_t(222 + 9 * i));
            if (i == 1 || i == 2) {
                for (int y = top + 29; y <= top + 80; ++y)
                    for (int x = a; x <= a + 51; ++x)
                        b.px[size_t(y) * 320 + x] =
                            uint8_t((x == a || x == a + 51 || y == top + 29 || y == top + 80) ? 220 + 9 * i : 0);
                b.image(&roster[size_t(faceoffset(i == 1 ? 4 : 14, i == 1 ? 1 : 2))], 50, 50, a + 1, top + 30, 1);
            }
        }
        // The pointer, its tip at (150, 120).
        b.image(&dovka[0], 20, 20, 150 - 10, 120 - 9, 1);
        Sheet b2(640, 400, 0);
        b2.image(bottom_up_copy(b.px, 320, 200).data(), 320, 200, 0, 0, 2);
        if (!b2.save(dir + "/board.png")) return false;
    }

    // The cast's colours: each character's piece on a cell, at its size and
    // four times it, its score panel, its name and play style (the faces are
    // in faces.png).
    {
        ColourSheet c(2 * 400, 9 * 96 + 8);
        for (auto& p : c.px) p = gen::Rgb{4, 4, 8};
        for (size_t i = 0; i < chars.size(); ++i) {
            const gen::Character& ch = chars[i];
            int x0 = int(i / 9) * 400 - 50, y0 = int(i % 9) * 96 + 4;
            uint8_t pal[768];
            std::memcpy(pal, kit::palette, 768);
            gen::slot_ramp(0, gen::Rgb{ch.red, ch.green, ch.blue}, pal);
            c.image(&dovka[400], 20, 20, x0 + 56, y0 + 14, 1, pal);
            c.image(&dovka[800], 20, 20, x0 + 56, y0 + 14, 1, pal);
            c.image(&dovka[400], 20, 20, x0 + 56, y0 + 36, 1, pal);
            c.image(&dovka[400], 20, 20, x0 + 80, y0 + 12, 4, pal);
            c.image(&dovka[800], 20, 20, x0 + 80, y0 + 12, 4, pal);
            // The score panel as the match draws it: fill 60, frame step 0,
            // text step 2 of the slot's ramp.
            const gen::Rgb panel = gen::rgb_of(60), frame{pal[3 * 220], pal[3 * 220 + 1], pal[3 * 220 + 2]},
                           ink{pal[3 * 222], pal[3 * 222 + 1], pal[3 * 222 + 2]};
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 52; ++x)
                    c.px[size_t(y0 + 14 + y) * c.w + size_t(x0 + 170 + x)] =
                        (x == 0 || y == 0 || x == 51 || y == 23) ? frame : panel;
            c.text("Score", x0 + 170 + 6, y0 + 14 + 3, ink);
            c.text(" 12", x0 + 170 + 14, y0 + 14 + 15, ink);
            c.text(std::to_string(i) + " " + ch.name, x0 + 56, y0 + 1, gen::Rgb{63, 63, 63});
            char style[96];
            std::snprintf(style, sizeof style, "a%d d%d jw%d jb%d", ch.attackweight, ch.defendweight, ch.jumpweight,
                          ch.jumpbonus);
            c.text(style, x0 + 230, y0 + 16, gen::Rgb{50, 50, 40});
            std::snprintf(style, sizeof style, "sk%d dm%d t%d tm%d", ch.skill, ch.defendmin, ch.threatweight,
                          ch.threatmin);
            c.text(style, x0 + 230, y0 + 28, gen::Rgb{50, 50, 40});
            std::snprintf(style, sizeof style, "colour %d %d %d", ch.red, ch.green, ch.blue);
            c.text(style, x0 + 230, y0 + 40, gen::Rgb{50, 50, 40});
        }
        if (!c.save(dir + "/characters.png")) return false;
    }

    // All 90 faces, twice their size: three characters to a row.
    const int cw = 5 * 104 + 16, ch = 128;
    Sheet f(3 * cw, 6 * ch, 0);
    for (size_t c = 0; c < chars.size(); ++c) {
        int x0 = int(c % 3) * cw + 8, y0 = int(c / 3) * ch + 4;
        f.text(std::to_string(c) + " " + chars[c].name, x0, y0, 15);
        for (int m5 = 0; m5 < 5; ++m5)
            f.image(&roster[size_t(faceoffset(int(c), m5))], 50, 50, x0 + m5 * 104, y0 + 14, 2);
    }
    if (!f.save(dir + "/faces.png")) return false;
    // The faces as the window at three times shows them (every pixel 3 wide,
    // 3.6 high), each mood beside the 20 x 20 the tournament bracket scales
    // it to, shown the same way.
    {
        const int fw = 150 + 8 + 60 + 16, rowh = 180 + 8;
        Sheet sc(5 * fw + 8, int(chars.size()) * rowh + 8, 0);
        std::vector<uint8_t> small(400);
        for (size_t c = 0; c < chars.size(); ++c)
            for (int m5 = 0; m5 < 5; ++m5) {
                const uint8_t* face = &roster[size_t(faceoffset(int(c), m5))];
                const int x0 = 8 + m5 * fw, y0 = 4 + int(c) * rowh;
                sc.on_screen(face, 50, 50, x0, y0, 3);
                fg_scale(face, small.data(), 50, 50, 20, 20);
                sc.on_screen(small.data(), 20, 20, x0 + 158, y0 + 50, 3);
            }
        if (!sc.save(dir + "/faces-screen.png")) return false;
    }
    // The sprites the same way.
    {
        Sheet sp(10 * 68 + 8, 88, 219);
        for (int i = 0; i < 10; ++i) sp.on_screen(&dovka[size_t(i) * 400], 20, 20, 8 + i * 68, 8, 3);
        if (!sp.save(dir + "/dovka-screen.png")) return false;
    }
    // And each character alone, four times its size.
    for (size_t c = 0; c < chars.size(); ++c) {
        Sheet one(5 * 208 + 8, 216, 0);
        for (int m5 = 0; m5 < 5; ++m5) one.image(&roster[size_t(faceoffset(int(c), m5))], 50, 50, 8 + m5 * 208, 8, 4);
        if (!one.save(dir + "/face_" + chars[c].tag + ".png")) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outdir, srcdir, preview_dir;
    bool sound = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--previews" && i + 1 < argc)
            preview_dir = argv[++i];
        else if (a == "--no-sound")
            sound = false;
        else if (outdir.empty())
            outdir = a;
        else if (srcdir.empty())
            srcdir = a;
        else
            outdir.clear(), i = argc;
    }
    if (outdir.empty() || srcdir.empty()) {
        std::fprintf(stderr, "usage: turncoat-gen OUTDIR SRCDIR [--previews DIR] [--no-sound]\n");
        return 2;
    }

    kit::reset();
    gen::setup_palette();
    std::vector<gen::Character> chars;
    std::string why;
    if (!gen::read_characters(srcdir + "/characters.txt", chars, why)) {
        std::fprintf(stderr, "turncoat-gen: %s\n", why.c_str());
        return 1;
    }

    std::vector<uint8_t> dovka = gen::make_dovka(), dovka2 = gen::make_dovka2();
    std::vector<std::vector<uint8_t>> pics;
    for (int n = 1; n <= 6; ++n) pics.push_back(gen::make_picture(n, chars));
    std::vector<uint8_t> roster = gen::make_roster(chars);

    bool ok = write_file(outdir + "/dovka.pic", dovka) && write_file(outdir + "/dovka2.pic", dovka2);
    for (int n = 1; ok && n <= 6; ++n)
        ok = write_file(outdir + "/qzback" + std::to_string(n) + ".pic", pics[size_t(n - 1)]);
    ok = ok && write_file(outdir + "/vembrost.dat", roster);
    if (ok && !preview_dir.empty()) ok = previews(preview_dir, dovka, dovka2, pics, roster, chars);
#ifdef TC_GEN_HAVE_AUDIO
    if (sound) ok = gen::make_audio(outdir, srcdir) && ok;
#else
    (void)sound;
#endif
    return ok ? 0 : 1;
}
