// SPDX-License-Identifier: MIT
// The program frame in process: the data check, start-up and shut-down, the
// title sequence and the menu, on the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/startup.h"
#include "host/headless.h"
#include "host/host.h"
#include "match/state.h"
#include "roster/files.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"
#include "support/test_support.h"
#include "tournament/autohost.h"

using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

// ---------------------------------------------------------------------------
// The data check.

struct Damage {
    std::string file;
    long keep;            // bytes kept; -1 removes the file
    int16_t header;       // for the enemy roster: header written when not 0
    std::string message;  // expected in the complaint
};

class DataCheck : public ::testing::TestWithParam<Damage> {};

TEST_P(DataCheck, RefusesToStartAndNamesTheFile) {
    testsupport::PlayDir dir;
    const Damage& d = GetParam();
    if (d.keep < 0) {
        std::remove(d.file.c_str());
    } else {
        auto b = read_file(d.file);
        b.resize(static_cast<size_t>(d.keep));
        if (d.header != 0) put16(b, 0, d.header);
        write_file(d.file, b);
    }
    host::HeadlessHost h("", 1);
    host::install(&h);
    kit::reset();
    testing::internal::CaptureStderr();
    int status = -100;
    try {
        initialize();
    } catch (const host::ProgramExit& e) {
        status = e.status;
    }
    std::string err = testing::internal::GetCapturedStderr();
    host::install(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("turncoat: " + d.message), std::string::npos) << err;
    EXPECT_FALSE(kit::graphics_mode) << "the window must not open";
    EXPECT_EQ(h.console_text(), "") << "nothing is printed by the sound start-up";
    EXPECT_FALSE(testsupport::file_exists(playerroster));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataCheck,
    ::testing::Values(
        Damage{"dovka.pic", -1, 0, "dovka.pic is missing (expected 4000 bytes)"},
        Damage{"dovka.pic", 2800, 0, "dovka.pic is too short (2800 bytes, expected 4000 bytes)"},
        Damage{"dovka2.pic", 0, 0, "dovka2.pic is too short (0 bytes, expected 76800 bytes)"},
        Damage{"qzback6.pic", 63999, 0, "qzback6.pic is too short (63999 bytes, expected 64000 bytes)"},
        Damage{"qzback1.pic", -1, 0, "qzback1.pic is missing (expected 64000 bytes)"},
        Damage{"vembrost.dat", -1, 0, "vembrost.dat is missing"},
        Damage{"vembrost.dat", 2 + 18 * 12564, 19, "vembrost.dat names 19 characters in its header (expected 1..18)"},
        Damage{"vembrost.dat", 2 + 18 * 12564, -3, "vembrost.dat names -3 characters"},
        Damage{"vembrost.dat", 2 + 3 * 12564, 4, "vembrost.dat is too short (37694 bytes, expected 2 + 4 x 12564"},
        Damage{"vembrost.dat", 1, 0, "vembrost.dat is too short (1 bytes"},
        Damage{"qzcopy.dwd", 0, 0, "qzcopy.dwd is empty"}, Damage{"qzmaster2.dwd", -1, 0, "qzmaster2.dwd is missing"},
        Damage{"qzl5.dwm", -1, 0, "qzl5.dwm is missing"}));

TEST(DataCheckFine, ShortEnemyRosterWithMatchingHeaderIsAccepted) {
    testsupport::PlayDir dir;
    auto b = read_file(enemyroster);
    b.resize(2 + 5 * 12564);
    put16(b, 0, 5);
    write_file(enemyroster, b);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(checkdata());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DataCheckFine, EverySoundAndSongFileIsChecked) {
    // Each of the 44 files, removed alone, is named.
    for (int s = 0; s < 44; s++) {
        testsupport::PlayDir dir;
        std::string name = s < 39 ? soundfile(s) : songfile(s - 39);
        std::remove(name.c_str());
        testing::internal::CaptureStderr();
        int status = 0;
        try {
            checkdata();
        } catch (const host::ProgramExit& e) {
            status = e.status;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << name;
        EXPECT_NE(err.find(name + " is missing"), std::string::npos) << err;
    }
}

// ---------------------------------------------------------------------------
// Start-up and shut-down.

class Frame : public ::testing::Test {
protected:
    testsupport::PlayDir dir;
};

// The headless host, counting what a shut-down gives back: the text screen
// and the sound device.
class CountingHost : public host::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    int textmodes = 0, audiocloses = 0;
    void set_text_mode() override {
        ++textmodes;
        HeadlessHost::set_text_mode();
    }
    void audio_close() override {
        ++audiocloses;
        HeadlessHost::audio_close();
    }
};

TEST_F(Frame, StartUpLeavesPagesPaletteAndSpritesReady) {
    CountingHost h("", 1);
    host::install(&h);
    kit::reset();
    for (auto& page : kit::pages) page[1234] = 77;  // must be erased
    for (int k = 0; k < 4; k++) {
        piececolor[k] = 2;
        playertype[k][pt::type] = 1;
    }
    initialize();
    EXPECT_TRUE(kit::graphics_mode);
    // What the screens draw with next: page 2 in colour 15.
    EXPECT_EQ(kit::active_page, 2);
    EXPECT_EQ(kit::color, 15);
    for (int p = 1; p <= 2; p++)
        for (int i = 0; i < kit::page_size; i += 97) ASSERT_EQ(kit::pages[p][i], 0) << "page " << p;
    struct Rgb {
        int index, r, g, b;
    };
    for (Rgb c : {Rgb{55, 63, 63, 55}, Rgb{67, 63, 39, 31}, Rgb{68, 61, 37, 29}, Rgb{82, 33, 9, 1}}) {
        EXPECT_EQ(kit::palette[3 * c.index], c.r) << c.index;
        EXPECT_EQ(kit::palette[3 * c.index + 1], c.g) << c.index;
        EXPECT_EQ(kit::palette[3 * c.index + 2], c.b) << c.index;
    }
    auto small = read_file("dovka.pic");
    auto large = read_file("dovka2.pic");
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + 2800, &pic20[0][0]));
    EXPECT_TRUE(std::equal(large.end() - 1600, large.end(), pic40[47]));
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(piececolor[k], -1);
        EXPECT_EQ(playertype[k][pt::type], -1);
    }

    EXPECT_EQ(h.textmodes, 0);
    deinitialize();
    EXPECT_FALSE(kit::graphics_mode);
    EXPECT_EQ(h.textmodes, 1) << "the text screen is back";
    EXPECT_EQ(h.audiocloses, 1) << "the sound device is given back";
    // A second shut-down does nothing.
    deinitialize();
    EXPECT_EQ(h.textmodes, 1);
    EXPECT_EQ(h.audiocloses, 1);
    host::install(nullptr);
}

TEST_F(Frame, NoSoundEndsBeforeTheWindowWithMinusOne) {
    host::HeadlessHost h("", 1);
    h.set_audio_available(false);
    host::install(&h);
    kit::reset();
    EXPECT_EQ(game_main(), -1);
    EXPECT_FALSE(kit::graphics_mode);
    host::install(nullptr);
}

TEST_F(Frame, ClosedWindowShutsDownOnceAndEndsWithZero) {
    struct Counting : testsupport::AutoHost {
        using AutoHost::AutoHost;
        int textmodes = 0;
        void set_text_mode() override {
            ++textmodes;
            AutoHost::set_text_mode();
        }
    } h(1);
    host::install(&h);
    kit::reset();
    // The window closes while the title waits for a button.
    h.input = [](int) -> testsupport::Poll { throw host::ProgramExit{0}; };
    EXPECT_EQ(game_main(), 0);
    EXPECT_FALSE(kit::graphics_mode);
    EXPECT_EQ(h.textmodes, 1);
    host::install(nullptr);
}

// ---------------------------------------------------------------------------
// The title sequence and the menu.

struct MenuRun {
    int samples;
    bool finished;
    uint64_t us;
};

MenuRun runmenu(const std::string& script) {
    host::HeadlessHost h(script, 1);
    host::install(&h);
    kit::reset();
    initialize();
    try {
        pregame();
    } catch (const host::ProgramExit& e) {
        ADD_FAILURE() << "the program ended with status " << e.status;
    }
    MenuRun r{h.samples_started(), h.script_finished(), h.now_us()};
    deinitialize();
    host::install(nullptr);
    return r;
}

// Past the title: a click for the button wait, then time for the slide.
const std::string title = "click 100 100\nwait 20\n";

TEST_F(Frame, EscapeTypedDuringTheTitleEndsInTheFirstMenuFrame) {
    // Typed while the title waits for its button, after the keys waiting at
    // the start have been thrown away.
    MenuRun r = runmenu("click 100 100\nkey esc\nwait 20\n");
    EXPECT_EQ(r.samples, 1) << "the greeting, and no click";
    EXPECT_GT(r.us, 5000000u) << "the five-second pause is part of the title";
}

struct Click {
    int x, y;
    const char* button;
    bool selects;
};

class MenuClick : public Frame, public ::testing::WithParamInterface<Click> {};

TEST_P(MenuClick, OnlyTheItemRectanglesSelect) {
    const Click& c = GetParam();
    // A selected item (the single-game setup) takes the first Escape.
    std::string click = "click " + std::to_string(c.x) + " " + std::to_string(c.y);
    if (*c.button) click += std::string(" ") + c.button;
    MenuRun r = runmenu(title + click + "\nwait 10\nkey esc\nwait 10\nkey esc\n");
    EXPECT_EQ(r.samples, c.selects ? 2 : 1) << "the click sound plays only on an item";
    EXPECT_EQ(r.finished, c.selects);
}

INSTANTIATE_TEST_SUITE_P(Edges, MenuClick,
                         ::testing::Values(Click{81, 103, "", true}, Click{239, 110, "", true},
                                           Click{80, 105, "", false}, Click{240, 105, "", false},
                                           Click{150, 102, "", false}, Click{150, 111, "", false},
                                           Click{150, 106, "right", false}, Click{150, 156, "", false}));

TEST_F(Frame, HeldButtonDoesNotSelectAgain) {
    // The button stays down while the setup is left and the menu returns;
    // released without a new press, it selects nothing more.
    MenuRun r =
        runmenu(title + "move 150 106\npress left\nwait 10\nkey esc\nwait 30\nrelease left\nwait 10\nkey esc\n");
    EXPECT_EQ(r.samples, 2) << "the greeting and one selection";
    EXPECT_TRUE(r.finished);
}

TEST_F(Frame, EscapeTypedInsideASubScreenIsDiscarded) {
    // The setup reads one Escape; the second is thrown away by the menu, and
    // the program ends only on the third.
    MenuRun r = runmenu(title + "click 150 106\nwait 10\nkey esc\nkey esc\nwait 30\nkey esc\n");
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.samples, 2);
}

// ---------------------------------------------------------------------------
// Records replaced from outside the game (the browser's import): the host
// may take them only where the program holds none, at the menu's wait.

// Asked to replace a roster once the script has run past a line, it does so
// at the next quiet moment the program gives it, keeping what the file held
// then.
class ImportingHost : public host::HeadlessHost {
public:
    ImportingHost(const std::string& script, uint32_t seed, int ask_after, std::string file,
                  std::vector<uint8_t> bytes)
        : HeadlessHost(script, seed), ask_after(ask_after), file(std::move(file)), bytes(std::move(bytes)) {}
    int ask_after;  // script line; 0 never asks
    std::string file;
    std::vector<uint8_t> bytes;
    bool asked = false, taken = false;
    std::vector<uint8_t> found;          // the file as the program left it when replaced
    std::vector<uint64_t> quiet_frames;  // the frame of each quiet moment
    void present(const uint8_t* page0, const uint8_t* palette) override {
        HeadlessHost::present(page0, palette);
        if (ask_after > 0 && (next_line() == 0 || next_line() > ask_after)) asked = true;
    }
    void records_quiet() override {
        quiet_frames.push_back(frames());
        if (!asked || taken) return;
        found = read_file(file);
        write_file(file, bytes);
        taken = true;
    }
};

struct ImportRun {
    std::vector<uint8_t> before, found, after;  // the file at the start, when replaced, at the end
    bool taken;
    std::vector<uint64_t> quiet_frames;
};

ImportRun runimport(const std::string& script, uint32_t seed, int ask_after, const std::string& file,
                    const std::vector<uint8_t>& bytes) {
    testsupport::PlayDir dir;
    ImportingHost h(script, seed, ask_after, file, bytes);
    host::install(&h);
    kit::reset();
    ImportRun r;
    r.before = read_file(file);
    EXPECT_EQ(game_main(), 0);
    EXPECT_TRUE(h.script_finished());
    host::install(nullptr);
    r.found = h.found;
    r.after = read_file(file);
    r.taken = h.taken;
    r.quiet_frames = h.quiet_frames;
    return r;
}

TEST_F(Frame, RecordsAreQuietOnEveryFrameOfTheMenusWait) {
    // One quiet moment per pass of the menu's wait, a frame or two apart
    // (a pass presents once; the first also polls the button left from the
    // title), from the first menu frame to the Escape.
    ImportRun r = runimport(title + "wait 50\nkey esc\n", 1, 0, enemyroster, {});
    ASSERT_GE(r.quiet_frames.size(), 50u);
    for (size_t i = 1; i < r.quiet_frames.size(); i++) {
        ASSERT_GT(r.quiet_frames[i], r.quiet_frames[i - 1]) << i;
        ASSERT_LE(r.quiet_frames[i], r.quiet_frames[i - 1] + 2) << i;
    }
    EXPECT_FALSE(r.taken);
}

struct Deferred {
    const char* what;
    std::string script;
    uint32_t seed;
    int ask_after;  // the line that enters the screen
    const char* file;
};

// A roster of other records than the one in play: its first two records
// swapped (an enemy roster) or one character of its own (a player roster).
std::vector<uint8_t> otherroster(const std::string& file, const std::vector<uint8_t>& now) {
    if (file == playerroster) {
        std::vector<uint8_t> b(static_cast<size_t>(headersize() + recordsize(false)), 0);
        put16(b, 0, 1);
        std::memcpy(b.data() + 2, "Imported", 8);
        return b;
    }
    std::vector<uint8_t> b = now;
    const size_t n = static_cast<size_t>(recordsize(true)), at = static_cast<size_t>(headersize());
    std::swap_ranges(b.begin() + at, b.begin() + at + n, b.begin() + at + n);
    return b;
}

class DeferredImport : public Frame, public ::testing::WithParamInterface<Deferred> {};

TEST_P(DeferredImport, LandsAtTheMenuAfterTheScreenSavedItsRecords) {
    const Deferred& c = GetParam();
    // What the screen leaves in the file when nothing is imported.
    const ImportRun plain = runimport(c.script, c.seed, 0, c.file, {});
    ASSERT_NE(plain.after, plain.before) << "the screen must write the roster";
    const std::vector<uint8_t> other = otherroster(c.file, plain.before);
    const ImportRun r = runimport(c.script, c.seed, c.ask_after, c.file, other);
    ASSERT_TRUE(r.taken);
    // Taken only once the screen had saved its records where they belong...
    EXPECT_EQ(r.found, plain.after);
    // ... and nothing of the screen went into the file taken.
    EXPECT_EQ(r.after, other);
}

const std::string single_game =
    title +
    "click 150 106\nwait 10\nclick 306 30\nwait 5\nclick 306 63\nwait 5\nclick 160 100 right\n"
    "wait 10\nclick 160 186\nwait 50\nsync\nwait 10\nclick 160 100\nwait 3\nclick 160 100\nwait 20\nkey esc\n";
const std::string tournament_run = [] {
    std::string s = title + "click 150 116\nwait 10\nclick 160 100 right\nwait 10\n";
    for (int i = 0; i < 120; i++) s += "sync\nclick 160 186\nwait 2\n";
    return s + "key esc\nwait 20\nkey esc\n";
}();
const std::string new_character =
    title +
    "click 160 146\nwait 10\nclick 160 66\nwait 10\ntype Tes\nwait 5\ntype ter\nkey enter\nwait 40\n"
    "key esc\nwait 10\nkey esc\n";

INSTANTIATE_TEST_SUITE_P(Screens, DeferredImport,
                         ::testing::Values(Deferred{"match", single_game, 7, 11, enemyroster},
                                           Deferred{"tournament", tournament_run, 7, 8, enemyroster},
                                           Deferred{"editor", new_character, 1, 5, playerroster}),
                         [](const ::testing::TestParamInfo<Deferred>& i) { return std::string(i.param.what); });

}  // namespace
