// SPDX-License-Identifier: MIT
// The generated sprite sheets, pictures and enemy roster: sizes and layouts
// the game reads, the pointer's hot spot, the colours each image may use, the
// buttons inside the setup pictures, and a generator that repeats itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen/kit.h"
#include "support/records.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::data_dir;
using testsupport::get16;
using testsupport::read_file;

namespace {

std::vector<uint8_t> data(const std::string& name) { return read_file(data_dir() + "/" + name); }

// Pixel (x, y) of an image stored bottom row first, y = 0 its top row.
uint8_t at(const std::vector<uint8_t>& img, size_t off, int w, int h, int x, int y) {
    return img.at(off + size_t(h - 1 - y) * w + x);
}

// The game's palette: the VGA default with the warm ramp at 55..82.
int luma(int i) {
    int r = kit::vga_default_palette[3 * i], g = kit::vga_default_palette[3 * i + 1],
        b = kit::vga_default_palette[3 * i + 2];
    if (i >= 55 && i <= 82) {
        r = std::min(63, 87 - 2 * (i - 55));
        g = 63 - 2 * (i - 55);
        b = 55 - 2 * (i - 55);
    }
    return 3 * r + 5 * g + 2 * b;
}

constexpr size_t kRecord = records::enemysize;
size_t record(int k) { return records::enemyat(k); }

// The character table the roster is made from: index, tag, name and the
// numbers of the colour and play-style columns.
struct Row {
    std::string name;
    std::vector<int> numbers;  // red green blue, then the eight play-style values
    std::string skin;          // the first face word
};
std::vector<Row> table() {
    std::ifstream in(testsupport::source_dir() + "/data/characters.txt");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string c;
        while (std::getline(ss, c, '|')) cols.push_back(c);
        if (cols.size() < 3) continue;
        Row r;
        std::istringstream head(cols[0]);
        int index;
        std::string tag;
        head >> index >> tag;
        std::getline(head, r.name);
        r.name.erase(0, r.name.find_first_not_of(' '));
        r.name.erase(r.name.find_last_not_of(' ') + 1);
        std::istringstream nums(cols[1] + " " + cols[2]);
        int v;
        while (nums >> v) r.numbers.push_back(v);
        if (cols.size() > 3) std::istringstream(cols[3]) >> r.skin;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

TEST(DataFiles, EveryImageFileHasItsSize) {
    const std::pair<const char*, size_t> files[] = {
        {"dovka.pic", 4000},    {"dovka2.pic", 76800},  {"qzback1.pic", 64000},
        {"qzback2.pic", 64000}, {"qzback3.pic", 64000}, {"qzback4.pic", 64000},
        {"qzback5.pic", 64000}, {"qzback6.pic", 64000}, {"vembrost.dat", 2 + 18 * kRecord},
    };
    for (auto& [name, size] : files) EXPECT_EQ(data(name).size(), size) << name;
}

TEST(DataFiles, GeneratorRepeatsItselfByteForByte) {
    testsupport::PlayDir one(false), two(false);
    std::string gen = (fs::path(data_dir()).parent_path() / "turncoat-gen").string();
    for (const auto* dir : {&one, &two}) {
        std::string cmd =
            "'" + gen + "' '" + dir->path() + "' '" + testsupport::source_dir() + "/data' --no-sound >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The sounds and songs have their own test beside this one.
    int compared = 0;
    for (const auto& e : fs::directory_iterator(one.path())) {
        std::string name = e.path().filename().string();
        EXPECT_EQ(read_file(e.path().string()), read_file(two.file(name))) << name;
        ++compared;
    }
    EXPECT_EQ(compared, 9);
}

// ---- the enemy roster ---------------------------------------------------------

TEST(EnemyRoster, RecordsHoldTheCharacterTableAndAFreshCareer) {
    std::vector<uint8_t> f = data("vembrost.dat");
    ASSERT_EQ(f.size(), 2 + 18 * kRecord);
    EXPECT_EQ(get16(f, 0), 18);
    std::vector<Row> rows = table();
    ASSERT_EQ(rows.size(), 18u);
    for (int k = 0; k < 18; ++k) {
        size_t r = record(k);
        // The name: at most 19 characters and a NUL inside the 20 bytes.
        const char* name = reinterpret_cast<const char*>(&f[r]);
        size_t len = strnlen(name, 20);
        EXPECT_LT(len, 20u) << k;
        EXPECT_GE(len, 1u) << k;
        EXPECT_EQ(std::string(name, len), rows[size_t(k)].name) << k;
        // Fields 1..3 and the career fields start at 0.
        for (int field : {pt::wins, pt::losses, pt::ties, pt::careerscore, pt::shutoutwins, pt::shutoutlosses,
                          pt::champion, pt::titlestaken, pt::titlesdefended, pt::field24, pt::field25})
            EXPECT_EQ(records::enemy(f, k, field), 0) << k << " @" << records::enemyfield(field);
        // The table's numbers where the game reads them.
        const std::vector<int>& n = rows[size_t(k)].numbers;
        ASSERT_EQ(n.size(), 11u);
        const int where[11] = {pt::red,          pt::green,        pt::blue,      pt::attackweight,
                               pt::defendweight, pt::jumpweight,   pt::jumpbonus, pt::skill,
                               pt::defendmin,    pt::threatweight, pt::threatmin};
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(records::enemy(f, k, where[i]), n[size_t(i)]) << k << " @" << records::enemyfield(where[i]);
        EXPECT_LE(records::enemy(f, k, pt::skill), 10);
        EXPECT_GE(records::enemy(f, k, pt::skill), 0);
        for (int field : {pt::defendmin, pt::threatmin}) {
            EXPECT_GE(records::enemy(f, k, field), 0);
            EXPECT_LE(records::enemy(f, k, field), 8);
        }
        for (int field : {pt::red, pt::green, pt::blue}) {
            EXPECT_GE(records::enemy(f, k, field), 0);
            EXPECT_LE(records::enemy(f, k, field), 63);
        }
    }
    // From a reckless beginner to a careful expert.
    EXPECT_LE(records::enemy(f, 0, pt::skill), 3);
    EXPECT_EQ(records::enemy(f, 17, pt::skill), 10);
}

TEST(EnemyRoster, PieceColoursAreDistinctAndVisible) {
    std::vector<uint8_t> f = data("vembrost.dat");
    ASSERT_EQ(f.size(), 2 + 18 * kRecord);
    for (int a = 0; a < 18; ++a) {
        int ra = records::enemy(f, a, pt::red), ga = records::enemy(f, a, pt::green),
            ba = records::enemy(f, a, pt::blue);
        EXPECT_GE(std::max({ra, ga, ba}), 36) << "too dark for the board: " << a;
        for (int b = a + 1; b < 18; ++b) {
            int dr = ra - records::enemy(f, b, pt::red), dg = ga - records::enemy(f, b, pt::green),
                db = ba - records::enemy(f, b, pt::blue);
            EXPECT_GE(dr * dr + dg * dg + db * db, 14 * 14) << a << " and " << b;
        }
    }
}

TEST(EnemyRoster, FacesSitAtTheirOffsetsInTheirMoods) {
    std::vector<uint8_t> f = data("vembrost.dat");
    ASSERT_EQ(f.size(), 2 + 18 * kRecord);
    // Face 3 of character 2 starts at 12564 * 2 + 66 + 2500 * 3.
    EXPECT_EQ(record(2) + 64 + 2500 * 3, 32694u);
    for (int k = 0; k < 18; ++k) {
        std::vector<std::vector<uint8_t>> faces;
        for (int m = 0; m < 5; ++m) {
            size_t off = record(k) + 64 + 2500 * size_t(m);
            faces.emplace_back(f.begin() + long(off), f.begin() + long(off) + 2500);
        }
        for (int m = 0; m < 5; ++m) {
            const std::vector<uint8_t>& face = faces[size_t(m)];
            // Transparent around the character, drawn in the middle, never a slot colour.
            EXPECT_EQ(at(face, 0, 50, 50, 0, 0), 0) << k << "/" << m;
            EXPECT_NE(at(face, 0, 50, 50, 25, 25), 0) << k << "/" << m;
            size_t drawn = 0;
            for (uint8_t v : face) {
                EXPECT_LT(v, 220) << k << "/" << m;
                drawn += v != 0;
            }
            EXPECT_GT(drawn, 900u) << k << "/" << m;
            for (int o = 0; o < m; ++o) EXPECT_NE(face, faces[size_t(o)]) << k << ": moods " << o << " and " << m;
        }
        // The beaten face is greyed: nearly all of it on the grey ramp.
        size_t grey = 0, drawn = 0;
        for (uint8_t v : faces[4]) {
            drawn += v != 0;
            grey += v >= 16 && v <= 31;
        }
        EXPECT_GT(grey * 10, drawn * 9) << k;
    }
}

// At the size the game shows them, every mood must read: the face differs
// from the neutral one by a good share of its pixels, and the worried face
// does it with its mouth and brows rather than with a drop of sweat alone.
TEST(EnemyRoster, EveryMoodDiffersClearlyFromTheNeutralFace) {
    std::vector<uint8_t> f = data("vembrost.dat");
    ASSERT_EQ(f.size(), 2 + 18 * kRecord);
    struct Mood {
        int face;
        const char* name;
        int pixels;       // at least this many of the 2,500 differ from neutral
        int brows_mouth;  // and at least this many inside the brow and mouth bands
    };
    const Mood moods[] = {{1, "best", 150, 100},
                          {2, "behind", 150, 100},
                          {3, "worst", 150, 80},
                          {4, "beaten", 600, 200}};
    for (int k = 0; k < 18; ++k) {
        size_t neutral = record(k) + 64;
        for (const Mood& m : moods) {
            size_t other = record(k) + 64 + 2500 * size_t(m.face);
            int pixels = 0, bands = 0;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 50; ++x) {
                    bool d = at(f, neutral, 50, 50, x, y) != at(f, other, 50, 50, x, y);
                    pixels += d;
                    // Brows: rows 14..23; mouth: rows 31..44, the middle columns.
                    if (d && x >= 12 && x <= 38 && ((y >= 14 && y <= 23) || y >= 31)) bands += y <= 44;
                }
            EXPECT_GE(pixels, m.pixels) << "character " << k << ", " << m.name;
            EXPECT_GE(bands, m.brows_mouth) << "character " << k << ", " << m.name;
        }
    }
}

// The tournament bracket shows the faces scaled to 20 x 20, where every mood
// must still differ from the neutral face around the eyes and the mouth.
TEST(EnemyRoster, EveryMoodReadsAtTheBracketsSize) {
    std::vector<uint8_t> f = data("vembrost.dat");
    ASSERT_EQ(f.size(), 2 + 18 * kRecord);
    auto small = [&](int k, int mood) {
        std::vector<uint8_t> out(400);
        fg_scale(&f[record(k) + 64 + 2500 * size_t(mood)], out.data(), 50, 50, 20, 20);
        return out;
    };
    for (int k = 0; k < 18; ++k) {
        const std::vector<uint8_t> neutral = small(k, 0);
        for (int m = 1; m <= 4; ++m) {
            const std::vector<uint8_t> other = small(k, m);
            int pixels = 0, bands = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) {
                    bool d = at(neutral, 0, 20, 20, x, y) != at(other, 0, 20, 20, x, y);
                    pixels += d;
                    // The eyes and brows, rows 6..10; the mouth, rows 13..17.
                    bands += d && x >= 5 && x <= 15 && ((y >= 6 && y <= 10) || (y >= 13 && y <= 17));
                }
            EXPECT_GE(pixels, m == 4 ? 100 : 20) << "character " << k << ", mood " << m;
            EXPECT_GE(bands, 10) << "character " << k << ", mood " << m;
        }
    }
}

// The warm ramp 55..82 is the skin ramp: a grey ghost or a metal robot must
// not turn half human in any mood.
TEST(EnemyRoster, NonHumanSkinsGainNoSkinRampPixels) {
    std::vector<uint8_t> f = data("vembrost.dat");
    ASSERT_EQ(f.size(), 2 + 18 * kRecord);
    std::vector<Row> rows = table();
    ASSERT_EQ(rows.size(), 18u);
    int checked = 0;
    for (int k = 0; k < 18; ++k) {
        if (rows[size_t(k)].skin != "ghost" && rows[size_t(k)].skin != "metal") continue;
        ++checked;
        for (int m = 0; m < 5; ++m) {
            size_t off = record(k) + 64 + 2500 * size_t(m);
            int warm = 0;
            for (size_t i = 0; i < 2500; ++i) warm += f[off + i] >= 55 && f[off + i] <= 82;
            EXPECT_LE(warm, 12) << "character " << k << " (" << rows[size_t(k)].skin << "), mood " << m;
        }
    }
    EXPECT_EQ(checked, 2);
}

// ---- colours as the player sees them -----------------------------------------

struct Colour {
    int r, g, b;  // 6-bit
};

Colour colour_of(int i) {
    Colour c{kit::vga_default_palette[3 * i], kit::vga_default_palette[3 * i + 1],
             kit::vga_default_palette[3 * i + 2]};
    if (i >= 55 && i <= 82) c = Colour{std::min(63, 87 - 2 * (i - 55)), 63 - 2 * (i - 55), 55 - 2 * (i - 55)};
    return c;
}

// The nine shades the game makes of a slot's colour (90 % down to 10 %, in
// single precision as it does).
std::array<Colour, 9> slot_shades(Colour base) {
    std::array<Colour, 9> out{};
    float v[3] = {float(base.r), float(base.g), float(base.b)};
    const float s[3] = {v[0] / 10.0f, v[1] / 10.0f, v[2] / 10.0f};
    for (int i = 0; i < 9; ++i) {
        for (int c = 0; c < 3; ++c) v[c] = v[c] - s[c];
        out[size_t(i)] = Colour{int(v[0]), int(v[1]), int(v[2])};
    }
    return out;
}

// Relative luminance of a 6-bit colour on an sRGB display.
double luminance(Colour c) {
    auto lin = [](int v6) {
        double v = v6 / 63.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(Colour a, Colour b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// CIE L*a*b*, for telling colours apart the way an eye does.
std::array<double, 3> lab(Colour c) {
    auto lin = [](int v6) {
        double v = v6 / 63.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    double r = lin(c.r), g = lin(c.g), b = lin(c.b);
    double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
           z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

std::vector<Colour> roster_colours() {
    std::vector<uint8_t> f = data("vembrost.dat");
    std::vector<Colour> out;
    for (int k = 0; k < 18 && f.size() == 2 + 18 * kRecord; ++k)
        out.push_back(
            Colour{records::enemy(f, k, pt::red), records::enemy(f, k, pt::green), records::enemy(f, k, pt::blue)});
    return out;
}

// The match prints a computer character's score in shade 2 of its colour on
// the panel's fill, index 60.
TEST(RosterColours, ScoreTextStandsOutOnItsPanel) {
    std::vector<Colour> cs = roster_colours();
    ASSERT_EQ(cs.size(), 18u);
    for (int k = 0; k < 18; ++k)
        EXPECT_GE(contrast(slot_shades(cs[size_t(k)])[2], colour_of(60)), 3.0) << "character " << k;
}

// A piece's body (its shaded shades, not the outline or the glint) must stand
// clear of the open cell it sits on, in every character's colour.
TEST(RosterColours, PieceBodiesStandClearOfTheOpenCell) {
    std::vector<uint8_t> s = data("dovka.pic");
    ASSERT_EQ(s.size(), 4000u);
    std::vector<Colour> cs = roster_colours();
    ASSERT_EQ(cs.size(), 18u);
    // The open cell's most common colour is its face.
    int count[256] = {};
    for (int i = 400; i < 800; ++i) ++count[s[size_t(i)]];
    const int cell = int(std::max_element(count, count + 256) - count);
    for (int k = 0; k < 18; ++k) {
        std::array<Colour, 9> shade = slot_shades(cs[size_t(k)]);
        std::vector<double> body;
        for (int i = 800; i < 1200; ++i) {
            int v = s[size_t(i)];
            if (v >= 220 && v < 228) body.push_back(luminance(shade[size_t(v - 220)]));
        }
        ASSERT_GT(body.size(), 100u);
        std::nth_element(body.begin(), body.begin() + long(body.size() / 2), body.end());
        double median = body[body.size() / 2], lc = luminance(colour_of(cell));
        EXPECT_GE((std::max(median, lc) + 0.05) / (std::min(median, lc) + 0.05), 3.0) << "character " << k;
    }
}

// No character may be mistaken for one of the four human colours (blue, red,
// green, yellow) when both sit on one board.
TEST(RosterColours, NoneIsConfusedWithAHumanColour) {
    std::vector<Colour> cs = roster_colours();
    ASSERT_EQ(cs.size(), 18u);
    const Colour human[4] = {{0, 0, 63}, {63, 0, 0}, {0, 63, 0}, {63, 63, 0}};
    for (int k = 0; k < 18; ++k)
        for (const Colour& h : human) {
            std::array<double, 3> a = lab(cs[size_t(k)]), b = lab(h);
            double d = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                 (a[2] - b[2]) * (a[2] - b[2]));
            EXPECT_GE(d, 35.0) << "character " << k << " and human " << h.r << "," << h.g << "," << h.b;
        }
}

// Up to four computer characters share a board, so no two of them may look
// alike either: Sleepy Sam's sky blue beside Robo-Rex's cyan (16 apart) read
// as one colour in play.
TEST(RosterColours, NoTwoCharactersLookAlike) {
    std::vector<Colour> cs = roster_colours();
    ASSERT_EQ(cs.size(), 18u);
    for (int a = 0; a < 18; ++a)
        for (int b = a + 1; b < 18; ++b) {
            std::array<double, 3> la = lab(cs[size_t(a)]), lb = lab(cs[size_t(b)]);
            double d = std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                                 (la[2] - lb[2]) * (la[2] - lb[2]));
            EXPECT_GE(d, 20.0) << "characters " << a << " and " << b;
        }
}

// What the eye sees of a piece on the board is its body's mean colour, not
// the table's colour: the ramp shades the body down to about half. Every two
// armies that can share a board (any two characters, a character and a human
// colour) must stay apart there too. The piece's shading alone cannot hold
// it (a body lit wholly at the ramp's top step is still 0.9 of the colour),
// so the roster's colours are chosen for it.
TEST(RosterColours, PieceBodiesAsShadedStayApart) {
    std::vector<uint8_t> s = data("dovka.pic");
    ASSERT_EQ(s.size(), 4000u);
    std::vector<Colour> cs = roster_colours();
    ASSERT_EQ(cs.size(), 18u);
    const Colour human[4] = {{0, 0, 63}, {63, 0, 0}, {0, 63, 0}, {63, 63, 0}};
    // The mean body colour of piece 0 (ramp steps 0..7, no outline, no glint)
    // in the shades of `base`, and the same in L*a*b*.
    auto body = [&](Colour base) {
        std::array<Colour, 9> shade = slot_shades(base);
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int i = 800; i < 1200; ++i) {
            int v = s[size_t(i)];
            if (v < 220 || v >= 228) continue;
            const Colour& c = shade[size_t(v - 220)];
            r += c.r, g += c.g, b += c.b, ++n;
        }
        return lab(Colour{int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n))});
    };
    auto de = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    };
    std::vector<std::array<double, 3>> bodies;
    for (const Colour& c : cs) bodies.push_back(body(c));
    for (int a = 0; a < 18; ++a) {
        for (int b = a + 1; b < 18; ++b)
            EXPECT_GE(de(bodies[size_t(a)], bodies[size_t(b)]), 20.0) << "characters " << a << " and " << b;
        for (const Colour& h : human)
            EXPECT_GE(de(bodies[size_t(a)], body(h)), 20.0)
                << "character " << a << " and human " << h.r << "," << h.g << "," << h.b;
    }
}

// ---- the sprite sheets --------------------------------------------------------

TEST(Sprites, PointerTipIsTheHotSpot) {
    std::vector<uint8_t> s = data("dovka.pic");
    ASSERT_EQ(s.size(), 4000u);
    // Stored bottom row first: row 10 from the bottom, column 10.
    EXPECT_NE(s[10 * 20 + 10], 0);
    int count = 0;
    for (int row = 0; row < 20; ++row)  // row from the bottom
        for (int col = 0; col < 20; ++col) {
            if (!s[size_t(row) * 20 + col]) continue;
            ++count;
            EXPECT_GE(col, 10) << "left of the tip: " << col << "," << row;
            EXPECT_LE(row, 10) << "above the tip: " << col << "," << row;
        }
    EXPECT_GT(count, 30);
}

// The glint on the pieces: white, outside the slot ramps 220..255 that the
// game recolours, so it stays white in every colour.
constexpr int kGlint = 15;

TEST(Sprites, PiecesUseAllNineStepsOfTheirSlotRampAndAGlint) {
    std::vector<uint8_t> s = data("dovka.pic");
    ASSERT_EQ(s.size(), 4000u);
    for (int k = 0; k < 4; ++k) {
        std::set<int> steps;
        int glints = 0;
        for (int i = 0; i < 400; ++i) {
            int v = s[size_t(400 * (k + 2) + i)];
            if (v == 0) continue;
            if (v == kGlint) {
                ++glints;
                continue;
            }
            ASSERT_GE(v, 220 + 9 * k) << "slot " << k;
            ASSERT_LE(v, 228 + 9 * k) << "slot " << k;
            steps.insert(v);
        }
        EXPECT_EQ(steps.size(), 9u) << "slot " << k;
        // A small glint, up and to the left of the centre.
        EXPECT_GE(glints, 2) << "slot " << k;
        EXPECT_LE(glints, 8) << "slot " << k;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (at(s, size_t(400 * (k + 2)), 20, 20, x, y) == kGlint) {
                    EXPECT_LT(x, 10) << "slot " << k;
                    EXPECT_LT(y, 10) << "slot " << k;
                }
        // The corners stay open so the cell shows around the piece.
        EXPECT_EQ(at(s, size_t(400 * (k + 2)), 20, 20, 0, 0), 0);
    }
}

TEST(Sprites, CellsAreOpaqueAndDifferFromEachOther) {
    std::vector<uint8_t> s = data("dovka.pic");
    ASSERT_EQ(s.size(), 4000u);
    std::vector<uint8_t> open(s.begin() + 400, s.begin() + 800), blocked(s.begin() + 2400, s.begin() + 2800);
    for (uint8_t v : open) EXPECT_TRUE(v != 0 && v < 220);
    for (uint8_t v : blocked) EXPECT_TRUE(v != 0 && v < 220);
    int same = 0;
    for (int i = 0; i < 400; ++i) same += open[size_t(i)] == blocked[size_t(i)];
    EXPECT_LT(same, 40);
}

TEST(Sprites, CaptureFramesTurnTheVictimIntoTheCapturer) {
    std::vector<uint8_t> s = data("dovka.pic");
    ASSERT_EQ(s.size(), 4000u);
    int capturer[3] = {}, victim[3] = {};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 400; ++i) {
            int v = s[size_t(2800 + 400 * f + i)];
            EXPECT_TRUE(v == 0 || v == kGlint || (v >= 220 && v <= 237)) << "frame " << f << ": " << v;
            capturer[f] += v >= 220 && v <= 228;
            victim[f] += v >= 229 && v <= 237;
        }
    EXPECT_GT(victim[0], 0);
    EXPECT_EQ(capturer[0], 0);
    EXPECT_GT(victim[1], 0);
    EXPECT_GT(capturer[1], 0);
    EXPECT_EQ(victim[2], 0);
    EXPECT_GT(capturer[2], 0);
}

TEST(Sprites, CopyFramesBudFromSourceToTargetInTheStoredOrientation) {
    std::vector<uint8_t> s = data("dovka2.pic");
    ASSERT_EQ(s.size(), 76800u);
    // Cell centres inside the 40 x 40 block (top-down): source and target per type.
    struct Case {
        int type, sx, sy, tx, ty;
    };
    // clang-format off
    const Case cases[] = {
        {0, 10, 30, 30, 10},  // diagonal: lower-left to upper-right
        {1, 10, 30, 10, 10},  // vertical: lower-left to upper-left
        {2, 30, 30, 10, 30},  // horizontal: lower-right to lower-left
    };
    // clang-format on
    for (const Case& c : cases)
        for (int slot = 0; slot < 4; ++slot) {
            int previous = -1;
            for (int f = 0; f < 4; ++f) {
                size_t off = size_t(1600 * (c.type * 16 + slot * 4 + f));
                for (int i = 0; i < 1600; ++i) {
                    int v = s[off + size_t(i)];
                    ASSERT_TRUE(v == 0 || v == kGlint || (v >= 220 + 9 * slot && v <= 228 + 9 * slot))
                        << "type " << c.type << " slot " << slot << " frame " << f;
                }
                EXPECT_NE(at(s, off, 40, 40, c.sx, c.sy), 0);
                // The bud grows into the target cell, frame by frame.
                int in_target = 0;
                for (int y = c.ty - 10; y < c.ty + 10; ++y)
                    for (int x = c.tx - 10; x < c.tx + 10; ++x) in_target += at(s, off, 40, 40, x, y) != 0;
                EXPECT_GT(in_target, previous) << "type " << c.type << " frame " << f;
                previous = in_target;
                // The cells outside the move stay empty at their centres.
                for (int y : {10, 30})
                    for (int x : {10, 30})
                        if (!(x == c.sx && y == c.sy) && !(x == c.tx && y == c.ty) && !(c.type == 0 && f < 3)) {
                            EXPECT_EQ(at(s, off, 40, 40, x, y), 0) << "type " << c.type << " frame " << f;
                        }
            }
            // The last frame shows two whole pieces.
            size_t last = size_t(1600 * (c.type * 16 + slot * 4 + 3));
            EXPECT_NE(at(s, last, 40, 40, c.tx, c.ty), 0);
        }
}

// ---- the pictures -------------------------------------------------------------

TEST(Pictures, UseNoSlotColourAndOnlyTheOverlayIsSeeThrough) {
    for (int n = 1; n <= 6; ++n) {
        std::vector<uint8_t> p = data("qzback" + std::to_string(n) + ".pic");
        ASSERT_EQ(p.size(), 64000u);
        size_t clear = 0;
        for (uint8_t v : p) {
            EXPECT_LT(v, 220) << "picture " << n;
            clear += v == 0;
        }
        if (n != 5) {
            EXPECT_EQ(clear, 0u) << "picture " << n << " must be opaque";
        }
    }
    // The overlay leaves the menu panel to the backdrop and covers the top.
    std::vector<uint8_t> p = data("qzback5.pic");
    size_t panel = 0, panel_clear = 0, top_drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t v = at(p, 0, 320, 200, x, y);
            if (x >= 80 && x <= 240 && y >= 98 && y <= 195) {
                ++panel;
                panel_clear += v == 0;
            }
            if (y < 80 && x >= 40 && x < 280) top_drawn += v != 0;
        }
    EXPECT_GT(panel_clear * 100, panel * 95);
    EXPECT_GT(top_drawn, 240u * 80 * 8 / 10);
}

// A button is drawn exactly inside its rectangle: its edge is one colour all
// round, that colour appears nowhere on the ring just outside, and the inside
// holds an icon of several colours.
void expect_button(const std::vector<uint8_t>& p, int n, int x0, int x1, int y0, int y1) {
    SCOPED_TRACE("picture " + std::to_string(n) + " rectangle x " + std::to_string(x0) + ".." + std::to_string(x1) +
                 " y " + std::to_string(y0) + ".." + std::to_string(y1));
    uint8_t edge = at(p, 0, 320, 200, x0, y0);
    for (int x = x0; x <= x1; ++x) {
        EXPECT_EQ(at(p, 0, 320, 200, x, y0), edge);
        EXPECT_EQ(at(p, 0, 320, 200, x, y1), edge);
        if (y0 > 0) {
            EXPECT_NE(at(p, 0, 320, 200, x, y0 - 1), edge);
        }
        if (y1 < 199) {
            EXPECT_NE(at(p, 0, 320, 200, x, y1 + 1), edge);
        }
    }
    for (int y = y0; y <= y1; ++y) {
        EXPECT_EQ(at(p, 0, 320, 200, x0, y), edge);
        EXPECT_EQ(at(p, 0, 320, 200, x1, y), edge);
        if (x0 > 0) {
            EXPECT_NE(at(p, 0, 320, 200, x0 - 1, y), edge);
        }
        if (x1 < 319) {
            EXPECT_NE(at(p, 0, 320, 200, x1 + 1, y), edge);
        }
    }
    std::set<uint8_t> inside;
    for (int y = y0 + 1; y < y1; ++y)
        for (int x = x0 + 1; x < x1; ++x) inside.insert(at(p, 0, 320, 200, x, y));
    EXPECT_GE(inside.size(), 3u);
}

// The backdrop's "Click to begin" is for the welcome only: once the overlay
// slides in (and through the greeting, before the menu panel is drawn) no
// pixel of it may show through.
TEST(Pictures, TheOverlayHidesTheWelcomeLine) {
    std::vector<uint8_t> backdrop = data("qzback1.pic"), overlay = data("qzback5.pic");
    ASSERT_EQ(backdrop.size(), 64000u);
    ASSERT_EQ(overlay.size(), 64000u);
    int letters = 0, showing = 0;
    for (int y = 140; y <= 155; ++y)
        for (int x = 96; x <= 224; ++x)
            if (at(backdrop, 0, 320, 200, x, y) == 15) {
                ++letters;
                showing += at(overlay, 0, 320, 200, x, y) == 0;
            }
    EXPECT_GT(letters, 100);
    EXPECT_EQ(showing, 0);
}

TEST(Pictures, SingleGameButtonsLieExactlyInTheirRectangles) {
    std::vector<uint8_t> p = data("qzback2.pic");
    ASSERT_EQ(p.size(), 64000u);
    const int columns[4][2] = {{3, 25}, {47, 69}, {251, 273}, {295, 317}};
    for (int row = 0; row < 4; ++row)
        for (auto& c : columns) expect_button(p, 2, c[0], c[1], 21 + 33 * row, 43 + 33 * row);
    // The board-size field is framed the same way (with a light plate inside).
    uint8_t edge = at(p, 0, 320, 200, 111, 166);
    for (int x = 111; x <= 209; ++x) {
        EXPECT_EQ(at(p, 0, 320, 200, x, 166), edge);
        EXPECT_EQ(at(p, 0, 320, 200, x, 176), edge);
        EXPECT_NE(at(p, 0, 320, 200, x, 165), edge);
        EXPECT_NE(at(p, 0, 320, 200, x, 177), edge);
    }
}

TEST(Pictures, TournamentSeatButtonsLieExactlyInTheirRectangles) {
    std::vector<uint8_t> p = data("qzback3.pic");
    ASSERT_EQ(p.size(), 64000u);
    const int seats[8][5] = {{21, 43, 41, 63, 257},   {37, 59, 3, 25, 295},   {54, 76, 41, 63, 257},
                             {70, 92, 3, 25, 295},    {87, 109, 41, 63, 257}, {103, 125, 3, 25, 295},
                             {120, 142, 41, 63, 257}, {136, 158, 3, 25, 295}};
    for (auto& s : seats) {
        expect_button(p, 3, s[2], s[3], s[0], s[1]);
        expect_button(p, 3, s[4], s[4] + 22, s[0], s[1]);
    }
}

TEST(Pictures, TextsPrintedInDarkRedLandOnLightPlates) {
    // The setup screens print names centred on x 159 in colour 112.
    struct Spot {
        int picture, y;
    };
    std::vector<Spot> spots = {{2, 38}, {2, 71}, {2, 104}, {2, 137}, {2, 175}};
    for (int i = 0; i < 8; ++i) spots.push_back({3, 38 + 17 * i});
    for (const Spot& s : spots) {
        std::vector<uint8_t> p = data("qzback" + std::to_string(s.picture) + ".pic");
        ASSERT_EQ(p.size(), 64000u);
        // The widest text: 19 characters, x 84..235 (a 12-character name on the board field).
        int half = s.y == 175 ? 44 : 76;
        for (int y = s.y - 7; y <= s.y; ++y)
            for (int x = 159 - half + 1; x <= 159 + half - 1; ++x)
                EXPECT_GT(luma(at(p, 0, 320, 200, x, y)), 2 * luma(112))
                    << "picture " << s.picture << " at " << x << "," << y;
    }
}

// The character table is edited by hand: a bad line is refused with its place.
TEST(DataFiles, GeneratorRefusesABadCharacterTable) {
    const std::string good = [] {
        std::ifstream in(testsupport::source_dir() + "/data/characters.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::string first = "0   daisy    Dizzy Daisy           | 61 33 42 | 1 0  0  3  2 8 0 8 |";
    ASSERT_NE(good.find(first), std::string::npos) << "the first row changed; update this test";
    struct Case {
        const char* what;
        std::string from, to, expect;
    };
    // clang-format off
    const Case cases[] = {
        {"name too long", "Dizzy Daisy          ", "Dizzy Daisy the Great", "1 to 19 characters"},
        {"skill above 10", "| 1 0  0  3  2 8 0 8 |", "| 1 0  0  3  11 8 0 8 |", "skill must lie in 0..10"},
        {"colour out of range", "| 61 33 42 |", "| 64 33 42 |", "red must lie in 0..63"},
        {"a missing column", "| 61 33 42 |", "61 33 42 |", "four columns"},
        {"an unknown face word", "fair  blond  pigtails", "fair  blond  mohawk", "unknown hairstyle 'mohawk'"},
    };
    // clang-format on
    std::string gen = (fs::path(data_dir()).parent_path() / "turncoat-gen").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::PlayDir dir(false);
        std::string table = good;
        table.replace(table.find(c.from), c.from.size(), c.to);
        fs::create_directory(dir.file("src"));
        std::ofstream(dir.file("src/characters.txt")) << table;
        std::string cmd = "'" + gen + "' '" + dir.path() + "' '" + dir.file("src") + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int status = pclose(p);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find("characters.txt:"), std::string::npos) << out;
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(dir.file("vembrost.dat")));
    }
}
