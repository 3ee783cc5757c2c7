// SPDX-License-Identifier: MIT
// Helpers for the whole-screen tests of the roster screens and the setup: a
// screen run in process on the scripted host, player roster fixtures, and
// checks of the text on page 0 against the font.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/startup.h"
#include "host/headless.h"
#include "host/host.h"
#include "roster/files.h"
#include "screen/kit.h"
#include "support/screenrun.h"
#include "support/records.h"
#include "support/test_support.h"

namespace screens {

// One human character of a player roster fixture. Besides the fields a test
// names, every record carries its own non-zero values in the fields no
// screen should touch (threatmin, fields 24 and 25) and junk behind the
// name's NUL, so that a write that spills shows.
struct PRec {
    std::string name;
    int16_t active = 0;
    int16_t score = 0;
    int16_t champion = 0;
    int16_t wins = 0, losses = 0, ties = 0;
    int16_t titlestaken = 0, titlesdefended = 0;
};

inline std::vector<uint8_t> playerfile(int16_t header, const std::vector<PRec>& recs) {
    std::vector<uint8_t> f(records::playerat(static_cast<int>(recs.size())), 0);
    testsupport::put16(f, 0, header);
    for (size_t k = 0; k < recs.size(); k++) {
        const PRec& r = recs[k];
        const size_t o = records::playerat(static_cast<int>(k));
        for (size_t i = 0; i < 20; i++) f[o + i] = 'x';
        // A name of 20 characters has no NUL at all.
        const size_t n = r.name.size() < 20 ? r.name.size() : 20;
        std::memcpy(&f[o], r.name.data(), n);
        if (n < 20) f[o + n] = 0;
        // File order: fields 1 2 3 15 16 17 19 20 21 22 23 24 25.
        const int16_t fields[13] = {r.wins,
                                    r.losses,
                                    r.ties,
                                    r.score,
                                    3,
                                    4,
                                    r.champion,
                                    r.active,
                                    static_cast<int16_t>(70 + k),
                                    r.titlestaken,
                                    r.titlesdefended,
                                    static_cast<int16_t>(80 + k),
                                    static_cast<int16_t>(90 + k)};
        for (int i = 0; i < 13; i++) testsupport::put16(f, o + 20 + 2 * i, fields[i]);
    }
    return f;
}

inline std::vector<PRec> inuse(int n) {
    std::vector<PRec> v;
    for (int i = 0; i < n; i++) v.push_back({"P" + std::to_string(i)});
    return v;
}

// A screen function run on a scripted host after the program's start-up.
struct ScreenRun {
    std::unique_ptr<host::HeadlessHost> host;
    int status = -1;  // -1: the screen returned; else the exit status thrown
    const uint8_t* page0() const { return host->page0(); }
};

inline ScreenRun runscreen(const std::string& script, const std::function<void()>& screen, uint32_t seed = 1) {
    ScreenRun r;
    r.host = std::make_unique<host::HeadlessHost>(script, seed);
    // Set TC_SHOTS_DIR to keep the `shot` pictures; by default they go into
    // the temporary play directory and vanish with it.
    if (const char* dir = std::getenv("TC_SHOTS_DIR")) r.host->set_shots_dir(dir);
    r.status = screenrun::run(*r.host, screen);
    return r;
}

// Mismatches between page 0 and the text as the font draws it in `colour`:
// every set glyph bit must show that colour. xjust -1 places the text's left
// end at x, 0 centres it on x; y is the bottom row.
inline int textmismatch(const uint8_t* page, int x, int y, const std::string& text, int colour, int xjust = -1) {
    const int n = static_cast<int>(text.size());
    if (xjust == 0) x -= (8 * n - 1) / 2;
    int bad = 0, set = 0;
    for (int j = 0; j < n; j++) {
        const uint8_t* g = kit::font8x8[static_cast<uint8_t>(text[j])];
        for (int r = 0; r < 8; r++)
            for (int b = 0; b < 8; b++) {
                if (!(g[r] & (0x80 >> b))) continue;
                const int px = x + 8 * j + b, py = y - 7 + r;
                if (px < 0 || px > 319 || py < 0 || py > 199) continue;
                set++;
                if (page[py * 320 + px] != colour) bad++;
            }
    }
    return set == 0 ? 1 : bad;
}

// Pixels of `colour` inside the rectangle (inclusive bounds).
inline int colourcount(const uint8_t* page, int minx, int maxx, int miny, int maxy, int colour) {
    int n = 0;
    for (int y = miny; y <= maxy; y++)
        for (int x = minx; x <= maxx; x++) n += page[y * 320 + x] == colour;
    return n;
}

// Pixels of page 0 inside the rectangle that differ from the background page
// 2: what a screen drew on top of its static picture there.
inline int drawnover(const uint8_t* page, int minx, int maxx, int miny, int maxy) {
    int n = 0;
    for (int y = miny; y <= maxy; y++)
        for (int x = minx; x <= maxx; x++) n += page[y * 320 + x] != kit::pages[2][y * 320 + x];
    return n;
}

// The active field of player record k in a file image.
inline int16_t activeof(const std::vector<uint8_t>& f, int k) { return records::player(f, k, pt::active); }

// The file with record k's active field set to v: what a mark should leave.
inline std::vector<uint8_t> withactive(std::vector<uint8_t> f, int k, int16_t v) {
    testsupport::put16(f, records::playerat(k) + records::playerfield(pt::active), v);
    return f;
}

inline std::vector<uint8_t> roster() { return testsupport::read_file(playerroster); }
inline void writeroster(const std::vector<uint8_t>& f) { testsupport::write_file(playerroster, f); }

}  // namespace screens
