// SPDX-License-Identifier: MIT
// The six full-screen pictures: 1 the menu backdrop, 2 the single-game setup,
// 3 the tournament setup, 4 the roster screens' backdrop, 5 the overlay that
// slides over picture 1, 6 the title. Drawn in RGB, reduced to the game's
// palette on a kit page, and finished there with the kit's own text.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/gen/gen.h"
#include "screen/kit.h"

namespace gen {

namespace {

const Rgb ink{4, 3, 6};

// ---- pieces of drawing shared by the pictures ------------------------------

// A glossy ball, lit from the upper left, with a dark rim. Drawn 1.2 times
// as wide as tall, so that it is round on the 4:3 screen.
void sphere(Canvas& k, double cx, double cy, double r, Rgb c) {
    const double rv = r / 1.2;
    fill_ellipse(k, cx, cy, r + 1, rv + 1, ink);
    const double lx = -0.55, ly = -0.65, lz = 0.52;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            double u = (x + 0.5 - cx) / r, v = (y + 0.5 - cy) / rv;
            double d2 = u * u + v * v;
            if (d2 > 1.0) continue;
            double z = std::sqrt(1 - d2);
            double diff = std::max(0.0, (u * lx + v * ly + z * lz) / ln);
            double hz = lz / ln + 1, hx = lx / ln, hy = ly / ln;
            double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
            double spec = std::pow(std::max(0.0, (u * hx + v * hy + z * hz) / hn), 30);
            Rgb s = scale(c, 0.18 + 0.95 * diff);
            k.set(x, y, mix(s, Rgb{63, 63, 63}, std::min(1.0, spec * 1.2)));
        }
}

// A ball half in one colour, half in another: a piece changing sides.
void turning_sphere(Canvas& k, double cx, double cy, double r, Rgb a, Rgb b) {
    Canvas t(k.w, k.h);
    sphere(t, cx, cy, r, a);
    Canvas u(k.w, k.h);
    sphere(u, cx, cy, r, b);
    for (int y = int(cy - r) - 2; y <= int(cy + r) + 2; ++y)
        for (int x = int(cx - r) - 2; x <= int(cx + r) + 2; ++x) {
            if (!t.is_on(x, y)) continue;
            bool right = (x - cx) + 0.4 * (y - cy) > 0;
            k.set(x, y, right ? u.at(x, y) : t.at(x, y));
        }
}

// A bevelled rectangle: light edges top and left, dark bottom and right.
void bevel(Canvas& k, int x0, int y0, int x1, int y1, Rgb face, bool raised = true, int depth = 1) {
    fill_rect(k, x0, y0, x1, y1, face);
    Rgb hi = mix(face, Rgb{63, 63, 63}, 0.45), lo = scale(face, 0.45);
    if (!raised) std::swap(hi, lo);
    for (int d = 0; d < depth; ++d) {
        for (int x = x0 + d; x <= x1 - d; ++x) {
            k.set(x, y0 + d, hi);
            k.set(x, y1 - d, lo);
        }
        for (int y = y0 + d; y <= y1 - d; ++y) {
            k.set(x0 + d, y, hi);
            k.set(x1 - d, y, lo);
        }
    }
}

void vgradient(Canvas& k, int y0, int y1, Rgb top, Rgb bottom) {
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < k.w; ++x) k.set(x, y, mix(top, bottom, double(y - y0) / std::max(1, y1 - y0)));
}

// Big letters with a dark outline and a drop shadow.
void title(Canvas& k, const char* text, int cx, int y, int s, Rgb top, Rgb bottom, int shadow) {
    Canvas t(k.w, k.h);
    int x = cx - big_text_width(text, s) / 2;
    big_text(t, text, x, y, s, top, bottom);
    outline(t, ink);
    for (int yy = 0; yy < k.h; ++yy)
        for (int xx = 0; xx < k.w; ++xx)
            if (t.is_on(xx, yy))
                k.set(xx + shadow, yy + shadow,
                      scale(k.is_on(xx + shadow, yy + shadow) ? k.at(xx + shadow, yy + shadow) : ink, 0.3));
    for (int yy = 0; yy < k.h; ++yy)
        for (int xx = 0; xx < k.w; ++xx)
            if (t.is_on(xx, yy)) k.set(xx, yy, t.at(xx, yy));
}

// The button icons, inside a 23 x 23 button at (x0, y0).
enum Icon { icon_none, icon_human, icon_computer, icon_random };

void button(Canvas& k, int x0, int y0, Icon icon) {
    const int x1 = x0 + 22, y1 = y0 + 22;
    fill_rect(k, x0, y0, x1, y1, ink);
    bevel(k, x0 + 1, y0 + 1, x1 - 1, y1 - 1, Rgb{38, 40, 46}, true, 2);
    const double cx = x0 + 11.5, cy = y0 + 11.5;
    switch (icon) {
        case icon_none: {
            const Rgb red{56, 8, 6};
            line(k, cx - 6 + 1, cy - 6 + 1, cx + 6 + 1, cy + 6 + 1, Rgb{16, 16, 20}, 3.2);
            line(k, cx - 6 + 1, cy + 6 + 1, cx + 6 + 1, cy - 6 + 1, Rgb{16, 16, 20}, 3.2);
            line(k, cx - 6, cy - 6, cx + 6, cy + 6, red, 3.2);
            line(k, cx - 6, cy + 6, cx + 6, cy - 6, red, 3.2);
            line(k, cx - 6, cy - 6.6, cx + 5.5, cy + 5, Rgb{63, 30, 24}, 0.8);
            break;
        }
        case icon_human: {
            Canvas t(k.w, k.h);
            shade_ellipse(t, cx, cy + 12, 9, 8, Rgb{14, 24, 54});
            for (int y = y0 + 19; y < y0 + 26; ++y)
                for (int x = x0; x <= x1; ++x) t.clear(x, y);
            shade_ellipse(t, cx, cy - 2, 4.8, 4.5, Rgb{62, 45, 33});
            for (int y = int(cy - 8); y < int(cy - 4); ++y)
                for (int x = int(cx - 5); x <= int(cx + 5); ++x)
                    if (t.is_on(x, y)) t.set(x, y, Rgb{30, 17, 6});
            outline(t, ink);
            for (int y = y0 + 3; y <= y1 - 3; ++y)
                for (int x = x0 + 3; x <= x1 - 3; ++x)
                    if (t.is_on(x, y)) k.set(x, y, t.at(x, y));
            break;
        }
        case icon_computer: {
            fill_rect(k, x0 + 3, y0 + 4, x1 - 3, y0 + 16, Rgb{50, 50, 46});
            fill_rect(k, x0 + 3, y0 + 4, x1 - 3, y0 + 4, Rgb{60, 60, 56});
            fill_rect(k, x0 + 5, y0 + 6, x1 - 5, y0 + 14, Rgb{4, 10, 30});
            // A smiling face on the screen.
            const Rgb g{20, 60, 30};
            k.set(x0 + 9, y0 + 8, g);
            k.set(x0 + 13, y0 + 8, g);
            line(k, x0 + 8, y0 + 11, x0 + 14, y0 + 11, g);
            k.set(x0 + 8, y0 + 10, g);
            k.set(x0 + 14, y0 + 10, g);
            fill_rect(k, x0 + 9, y0 + 17, x1 - 9, y0 + 17, Rgb{36, 36, 34});
            fill_rect(k, x0 + 6, y0 + 18, x1 - 6, y0 + 19, Rgb{44, 44, 40});
            break;
        }
        case icon_random: {
            // A die showing five, with its top and side faces.
            fill_poly(k, {cx - 7, cy - 4, cx - 3, cy - 8, cx + 8, cy - 8, cx + 4, cy - 4}, Rgb{50, 50, 54});
            fill_poly(k, {cx + 4, cy - 4, cx + 8, cy - 8, cx + 8, cy + 4, cx + 4, cy + 8}, Rgb{30, 30, 36});
            fill_rect(k, int(cx - 7), int(cy - 4), int(cx + 3), int(cy + 7), Rgb{62, 62, 62});
            const Rgb pip{6, 6, 8};
            const int px[5][2] = {{-5, -2}, {1, -2}, {-2, 1}, {-5, 4}, {1, 4}};
            for (auto& p : px)
                fill_rect(k, int(cx) + p[0], int(cy) + p[1], int(cx) + p[0] + 1, int(cy) + p[1] + 1, pip);
            k.set(int(cx) + 1, int(cy) - 7, pip);
            k.set(int(cx) + 5, int(cy) - 7, pip);
            k.set(int(cx) + 6, int(cy) - 1, pip);
            k.set(int(cx) + 5, int(cy) + 3, pip);
            break;
        }
    }
}

// A light plate for the dark red texts the screens print.
void plate(Canvas& k, int x0, int y0, int x1, int y1) {
    fill_rect(k, x0, y0, x1, y1, ink);
    bevel(k, x0 + 1, y0 + 1, x1 - 1, y1 - 1, Rgb{60, 54, 42}, false);
}

// A wooden backdrop: a dithered warm gradient with a faint grain.
void wood(Canvas& k, Rgb top, Rgb bottom) {
    for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x) {
            double g = 0.06 * std::sin(x * 0.05 + 3 * std::sin(y * 0.11)) + 0.03 * std::sin(y * 0.9 + x * 0.02);
            k.set(x, y, scale(mix(top, bottom, y / 199.0), 1.0 + g));
        }
}

// ---- from canvas to page to file -------------------------------------------

void to_page(const Canvas& k, int dither) {
    std::memset(kit::pages[1], 0, kit::page_size);
    put_page(1, reduce(k, dither), k.w, k.h, 0, 0);
    fg_setpage(1);
}

void text(int x, int y, const char* s, int colour, int shadow = -1) {
    fg_justify(0, -1);
    int n = int(std::strlen(s));
    if (shadow >= 0) {
        fg_setcolor(shadow);
        fg_move(x + 1, y + 1);
        fg_printc(s, n);
    }
    fg_setcolor(colour);
    fg_move(x, y);
    fg_printc(s, n);
}

std::vector<uint8_t> from_page() { return grab_page(1, 0, 0, 320, 200); }

// A face from the roster in a small frame: the pictures show the opponents.
void face_frame(int x, int y, const Character& c, int mood) {
    std::vector<uint8_t> faces = make_faces(c);
    std::vector<uint8_t> one(faces.begin() + 2500 * mood, faces.begin() + 2500 * (mood + 1));
    fg_setcolor(16);
    fg_rect(x - 1, x + 50, y - 1, y + 50);
    fg_setcolor(nearest(Rgb{60, 46, 8}));
    fg_box(x - 2, x + 51, y - 2, y + 51);
    fg_move(x, y + 49);
    fg_clpimage(one.data(), 50, 50);
}

// ---- the pictures ------------------------------------------------------------

// 6: the title, shown while the opening tune plays.
std::vector<uint8_t> title_picture() {
    Canvas k(320, 200);
    vgradient(k, 0, 110, Rgb{1, 1, 8}, Rgb{18, 6, 30});
    // Stars.
    uint32_t s = 12345;
    for (int i = 0; i < 90; ++i) {
        s = s * 1103515245u + 12345u;
        int x = int((s >> 8) % 320);
        s = s * 1103515245u + 12345u;
        int y = int((s >> 8) % 100);
        int b = 30 + int((s >> 20) % 30);
        k.set(x, y, Rgb{b, b, std::min(63, b + 6)});
    }
    // A board running to the horizon.
    const int horizon = 108;
    for (int y = horizon; y < 200; ++y) {
        double z = 900.0 / (y - horizon + 8);
        for (int x = 0; x < 320; ++x) {
            double wx = (x - 160) * z / 60.0;
            int cx = int(std::floor(wx / 2.2)), cz = int(std::floor(z / 2.2));
            bool dark = ((cx + cz) & 1) != 0;
            Rgb c = dark ? Rgb{14, 16, 24} : Rgb{26, 28, 38};
            double fog = std::clamp((z - 10) / 110.0, 0.0, 1.0);
            k.set(x, y, mix(c, Rgb{18, 6, 30}, fog));
        }
    }
    // Pieces standing on it, some of them changing sides.
    struct P {
        double x, y, r;
        Rgb a, b;
    };
    const Rgb blue{8, 16, 63}, red{63, 8, 6}, green{8, 56, 12}, yellow{63, 56, 6};
    const P ps[] = {{42, 150, 13, red, red},     {88, 170, 16, blue, blue},     {278, 150, 13, green, green},
                    {232, 172, 16, yellow, red}, {135, 128, 8, blue, yellow},   {190, 126, 8, red, red},
                    {128, 160, 10, green, blue}, {20, 190, 14, yellow, yellow}, {302, 190, 14, blue, green},
                    {110, 118, 5, green, green}, {214, 117, 5, yellow, yellow}};
    for (const P& p : ps) {
        fill_ellipse(k, p.x + 3, p.y + p.r * 0.8, p.r * 1.1, p.r * 0.35, Rgb{6, 4, 10});
        if (p.a.r == p.b.r && p.a.g == p.b.g && p.a.b == p.b.b)
            sphere(k, p.x, p.y, p.r, p.a);
        else
            turning_sphere(k, p.x, p.y, p.r, p.a, p.b);
    }
    title(k, "TURNCOAT", 160, 26, 4, Rgb{63, 62, 40}, Rgb{58, 26, 0}, 4);
    to_page(k, 5);
    text(160, 78, "THE GAME OF CHANGING SIDES", 15, 16);
    text(160, 92, "Copy, jump and win them over", 11, 16);
    // Kept off the bottom rows: a monitor's overscan and bezel eat the edge.
    text(160, 195, "Version 1.0 - Shareware", 30, 16);
    return from_page();
}

// 1: the menu backdrop, alone on screen until a button is pressed.
std::vector<uint8_t> menu_backdrop(bool welcome = true) {
    Canvas k(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            double t = (x * 0.4 + y) / 328.0;
            Rgb c = mix(Rgb{4, 20, 26}, Rgb{2, 4, 16}, t);
            bool cell = (((x + 1000) / 20 + (y + 1000) / 20) & 1) != 0;
            if (cell) c = scale(c, 1.22);
            k.set(x, y, c);
        }
    // The name pressed into the backdrop, where the overlay's banner will lie.
    Canvas t(320, 200);
    big_text(t, "TURNCOAT", 160 - big_text_width("TURNCOAT", 3) / 2, 30, 3, Rgb{0, 0, 0}, Rgb{0, 0, 0});
    for (int y = 1; y < 199; ++y)
        for (int x = 1; x < 319; ++x) {
            if (!t.is_on(x, y)) continue;
            if (!t.is_on(x - 1, y - 1)) k.set(x - 1, y - 1, scale(k.at(x - 1, y - 1), 1.6));
            if (!t.is_on(x + 1, y + 1)) k.set(x + 1, y + 1, scale(k.at(x + 1, y + 1), 0.45));
            k.set(x, y, scale(k.at(x, y), 0.85));
        }
    to_page(k, 4);
    // Under the menu panel, so only seen before the menu slides in; the
    // overlay covers it with the bare backdrop.
    if (welcome) text(160, 150, "Click to begin", 15, 16);
    return from_page();
}

// 5: the overlay with the name and art; 0 where the backdrop shows through.
std::vector<uint8_t> menu_overlay(const std::vector<Character>& chars) {
    Canvas k(320, 200);
    // A frame around the screen.
    const Rgb wood_c{44, 26, 10};
    for (int i = 0; i < 320; ++i)
        for (int d = 0; d < 5; ++d) {
            Rgb c = d == 0 || d == 4 ? scale(wood_c, 0.5) : d == 1 ? scale(wood_c, 1.3) : wood_c;
            k.set(i, d, c);
            k.set(i, 199 - d, c);
        }
    for (int i = 0; i < 200; ++i)
        for (int d = 0; d < 5; ++d) {
            Rgb c = d == 0 || d == 4 ? scale(wood_c, 0.5) : d == 1 ? scale(wood_c, 1.3) : wood_c;
            k.set(d, i, c);
            k.set(319 - d, i, c);
        }
    // The banner with the name.
    bevel(k, 40, 12, 279, 78, Rgb{14, 8, 30}, true, 2);
    fill_rect(k, 40, 12, 279, 12, ink);
    title(k, "TURNCOAT", 160, 26, 3, Rgb{63, 62, 40}, Rgb{58, 26, 0}, 3);
    const Rgb blue{8, 16, 63}, red{63, 8, 6}, green{8, 56, 12}, yellow{63, 56, 6};
    sphere(k, 20, 30, 10, red);
    turning_sphere(k, 20, 58, 10, red, blue);
    sphere(k, 299, 30, 10, green);
    turning_sphere(k, 299, 58, 10, yellow, green);
    to_page(k, 0);
    text(160, 66, "The game of changing sides", 11, 16);
    // Two opponents on each side of the menu panel.
    face_frame(15, 88, chars[17], 1);
    face_frame(15, 142, chars[0], 0);
    face_frame(255, 88, chars[12], 0);
    face_frame(255, 142, chars[8], 1);
    std::vector<uint8_t> out = from_page();
    // The welcome line of the backdrop would show through the slide and the
    // greeting until the menu panel is drawn over it: the overlay hides its
    // letters under the very pixels of the bare backdrop, and leaves the rest
    // of the panel's area see-through.
    const std::vector<uint8_t> bare = menu_backdrop(false), welcome = menu_backdrop(true);
    for (size_t i = 0; i < out.size(); ++i)
        if (welcome[i] != bare[i]) out[i] = bare[i];
    return out;
}

// 2: the single-game setup: four slot rows with None / Human / Computer /
// Random buttons, name plates, and the board-size field.
std::vector<uint8_t> single_setup() {
    Canvas k(320, 200);
    wood(k, Rgb{34, 20, 8}, Rgb{20, 11, 4});
    for (int i = 0; i < 4; ++i) {
        int y0 = 21 + 33 * i;
        // The slot's row, sunk into the wood, around its four buttons.
        bevel(k, 0, y0 - 3, 319, y0 + 25, Rgb{22, 13, 5}, false);
        fill_rect(k, 2, y0 - 1, 317, y0 + 23, Rgb{16, 9, 3});
        button(k, 3, y0, icon_none);
        button(k, 47, y0, icon_human);
        button(k, 251, y0, icon_computer);
        button(k, 295, y0, icon_random);
        plate(k, 76, y0 + 6, 242, y0 + 20);
    }
    // The board-size field, with a small board on either side.
    plate(k, 111, 166, 209, 176);
    for (int side = 0; side < 2; ++side) {
        int bx = side == 0 ? 92 : 216;
        fill_rect(k, bx - 1, 164, bx + 12, 177, ink);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                fill_rect(k, bx + 3 * x, 165 + 3 * y, bx + 3 * x + 2, 165 + 3 * y + 2,
                          ((x + y) & 1) ? Rgb{24, 26, 34} : Rgb{44, 46, 54});
    }
    to_page(k, 3);
    text(160, 13, "SINGLE GAME", 14, 16);
    for (int i = 0; i < 4; ++i) {
        char num[2] = {char('1' + i), 0};
        text(37, 36 + 33 * i, num, 14, 16);
        text(284, 36 + 33 * i, num, 14, 16);
    }
    text(160, 158, "Board Size", 15, 16);
    text(160, 192, "Left: choose    Right: play", 31, 16);
    return from_page();
}

// 3: the tournament setup: eight seats with a Human and a Computer button
// each, neighbouring seats in alternating columns.
std::vector<uint8_t> tournament_setup() {
    Canvas k(320, 200);
    wood(k, Rgb{8, 22, 20}, Rgb{3, 10, 12});
    // The top row of each seat's buttons.
    const int seat_y[8] = {21, 37, 54, 70, 87, 103, 120, 136};
    for (int i = 0; i < 8; ++i) {
        int y0 = seat_y[i];
        bool even = (i & 1) == 0;
        int hx = even ? 41 : 3, cx = even ? 257 : 295;
        // A rail from the buttons to the seat's plate.
        int my = 34 + 17 * i;
        fill_rect(k, hx + 23, my - 1, 72, my + 1, Rgb{44, 36, 10});
        fill_rect(k, 248, my - 1, cx - 1, my + 1, Rgb{44, 36, 10});
        fill_rect(k, hx + 23, my + 1, 72, my + 1, Rgb{20, 14, 4});
        fill_rect(k, 248, my + 1, cx - 1, my + 1, Rgb{20, 14, 4});
        button(k, hx, y0, icon_human);
        button(k, cx, y0, icon_computer);
        plate(k, 70, 29 + 17 * i, 250, 40 + 17 * i);
    }
    // A cup under the seats.
    const Rgb g{60, 46, 8};
    fill_poly(k, {146, 163, 174, 163, 170, 174, 164, 178, 156, 178, 150, 174}, g);
    fill_rect(k, 158, 178, 162, 182, scale(g, 0.8));
    fill_rect(k, 152, 183, 168, 185, scale(g, 0.7));
    curve(k, 146, 165, 139, 168, 148, 173, g, 1.5);
    curve(k, 174, 165, 181, 168, 172, 173, g, 1.5);
    line(k, 150, 165, 153, 172, Rgb{63, 62, 40});
    to_page(k, 3);
    text(160, 13, "TOURNAMENT", 14, 16);
    for (int i = 0; i < 8; ++i) {
        char num[2] = {char('1' + i), 0};
        fg_justify(-1, -1);
        fg_setcolor(nearest(Rgb{40, 16, 8}));
        fg_move(73, 38 + 17 * i);
        fg_printc(num, 1);
    }
    text(160, 196, "Left: choose    Right: play", 31, 16);
    return from_page();
}

// 4: the roster screens' backdrop: quiet, fully opaque, yellow text reads on it.
std::vector<uint8_t> roster_backdrop() {
    Canvas k(320, 200);
    // Two flat dark blues: a lattice of thin lines on a plain ground.
    const Rgb ground = rgb_of(nearest(Rgb{2, 2, 14})), lattice = rgb_of(nearest(Rgb{6, 6, 22}));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int d = (std::abs((x % 32) - 16) + std::abs((y % 32) - 16));
            k.set(x, y, d == 16 ? lattice : ground);
        }
    for (int i = 0; i < 3; ++i) {
        Rgb c = i == 1 ? Rgb{50, 38, 8} : Rgb{26, 18, 4};
        for (int x = i; x < 320 - i; ++x) {
            k.set(x, i, c);
            k.set(x, 199 - i, c);
        }
        for (int y = i; y < 200 - i; ++y) {
            k.set(i, y, c);
            k.set(319 - i, y, c);
        }
    }
    to_page(k, 0);
    return from_page();
}

}  // namespace

std::vector<uint8_t> make_picture(int num, const std::vector<Character>& chars) {
    switch (num) {
        case 1: return menu_backdrop();
        case 2: return single_setup();
        case 3: return tournament_setup();
        case 4: return roster_backdrop();
        case 5: return menu_overlay(chars);
        case 6: return title_picture();
    }
    return std::vector<uint8_t>(64000, 0);
}

}  // namespace gen
