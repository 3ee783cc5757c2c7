// SPDX-License-Identifier: MIT
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/sdl/sdl_host.h"
#include "host/viewport.h"
#include "support/sdl_offscreen.h"
#include "support/test_support.h"

using host::ProgramExit;
using host::SdlHost;

namespace {

// SDL's video stays up for the whole suite: starting the offscreen driver is
// the slow part, a window per test is cheap.
class SdlVideo : public testing::Environment {
public:
    void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }
};
testing::Environment* const sdl_video = testing::AddGlobalTestEnvironment(new SdlVideo);

// One window serves the suite (opening one costs a tenth of a second under
// the offscreen driver); each test starts from an empty input queue.
class SdlHostTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new SdlHost;
        shared->set_paced(false);
        shared->set_graphics_mode();
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(h.window_open());
        keys();
        buttons();
        buttons();
    }

    std::vector<int> keys() {
        h.pump_events();
        std::vector<int> k;
        while (h.kbhit()) k.push_back(h.getch());
        return k;
    }

    int buttons() {
        int x, y, b;
        h.mouse(x, y, b);
        return b;
    }

    static SdlHost* shared;
    SdlHost& h = *shared;
};
SdlHost* SdlHostTest::shared = nullptr;

void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

void push_button(Uint8 button, bool down, int x = 10, int y = 10) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

}  // namespace

TEST_F(SdlHostTest, PresentsPageZeroStretchedThroughThePalette) {
    std::vector<uint8_t> page(320 * 200, 1), pal(768, 0);
    for (int y = 100; y < 200; ++y) std::memset(&page[y * 320], 2, 320);
    pal[3 * 1 + 0] = 63;  // 1: red
    pal[3 * 2 + 1] = 32;  // 2: green 32 -> 130
    h.present(page.data(), pal.data());

    std::vector<uint32_t> px;
    int w, hgt;
    if (!h.read_window(px, w, hgt)) GTEST_SKIP() << "this renderer cannot read its pixels back";
    host::ViewRect v = host::viewport_rect(w, hgt);
    auto at = [&](int x, int y) {
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    int cx = v.x + v.w / 2;
    EXPECT_EQ(at(cx, v.y + 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(cx, v.y + v.h - 2) & 0xFFFFFF, 0x008200u);
    // Row 99 ends and row 100 starts at 240/200 of the row: 4:3, not 16:10.
    EXPECT_EQ(at(cx, v.y + 99 * v.h / 200) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(cx, v.y + (100 * v.h + 199) / 200) & 0xFFFFFF, 0x008200u);

    pal[3 * 1 + 0] = 0;
    pal[3 * 1 + 2] = 63;  // 1 turns blue, without a new page
    h.palette_changed(pal.data());
    ASSERT_TRUE(h.read_window(px, w, hgt));
    EXPECT_EQ(at(cx, v.y + 1) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(SdlHostTest, KeysAndTypedTextBecomeKeyCodes) {
    push_text("\xC3\xA9");      // é
    push_text("\xC3\xBC");      // ü
    push_text("\xE2\x82\xAC");  // € has no code page 437 byte: dropped
    push_text(" ");             // space arrives as text only
    push_key(SDLK_SPACE);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_RETURN);
    push_key(SDLK_KP_ENTER);
    push_key(SDLK_BACKSPACE);
    push_key(SDLK_RETURN, KMOD_LALT);  // full screen, not a key
    push_key(SDLK_a);                  // letters arrive as text, not from the key event
    push_text("Zo");
    EXPECT_EQ(keys(), (std::vector<int>{130, 129, 32, 27, 13, 13, 8, 'Z', 'o'}));
}

TEST_F(SdlHostTest, AQuickTapIsStillSeenAtTheNextPoll) {
    EXPECT_EQ(buttons(), 0);
    push_button(SDL_BUTTON_LEFT, true);
    push_button(SDL_BUTTON_LEFT, false);
    EXPECT_EQ(buttons(), 1);
    EXPECT_EQ(buttons(), 0);

    push_button(SDL_BUTTON_RIGHT, true);
    EXPECT_EQ(buttons(), 2);
    push_button(SDL_BUTTON_LEFT, true);
    EXPECT_EQ(buttons(), 3);
    push_button(SDL_BUTTON_RIGHT, false);  // both already seen down: up at once
    push_button(SDL_BUTTON_LEFT, false);
    EXPECT_EQ(buttons(), 0);
    push_button(SDL_BUTTON_MIDDLE, true);
    EXPECT_EQ(buttons(), 0);
}

TEST_F(SdlHostTest, PointerIsTheWindowPositionOnThePicture) {
    int w = 0, hgt = 0;
    h.window_size(w, hgt);
    ASSERT_GT(w, 0);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = w / 2;
    e.motion.y = hgt / 2;
    SDL_PushEvent(&e);
    int x, y, b;
    h.mouse(x, y, b);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    e.motion.x = -40;  // dragged out of the window to the left
    e.motion.y = hgt + 40;
    SDL_PushEvent(&e);
    h.mouse(x, y, b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 199);
}

TEST(SdlHost, ClosingTheWindowEndsTheProgramOnce) {
    SdlHost h;
    h.set_paced(false);
    h.set_graphics_mode();
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    int x, y, b;
    try {
        h.mouse(x, y, b);
        FAIL() << "no ProgramExit";
    } catch (const ProgramExit& pe) {
        EXPECT_EQ(pe.status, 0);
    }
    // The shut-down that follows runs without being cut short again.
    std::vector<uint8_t> page(320 * 200), pal(768);
    h.present(page.data(), pal.data());
    h.mouse(x, y, b);
    h.delay(1);
    h.set_text_mode();
    EXPECT_FALSE(h.window_open());
}

TEST_F(SdlHostTest, F12SavesPageZeroIntoScreenshots) {
    testsupport::PlayDir dir(false);
    std::vector<uint8_t> page(320 * 200, 3), pal(768, 20);
    h.present(page.data(), pal.data());
    push_key(SDLK_F12);
    push_key(SDLK_F12);  // the same second: a second name, not an overwrite
    testing::internal::CaptureStdout();
    EXPECT_TRUE(keys().empty());
    std::string said = testing::internal::GetCapturedStdout();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("screenshots"))) {
        names.push_back(e.path().filename().string());
        auto png = testsupport::read_file(e.path().string());
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png[19], 64);  // width 320 in the header
    }
    std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
    ASSERT_EQ(names.size(), 2u) << said;
    EXPECT_EQ(names[0].rfind("turncoat-", 0), 0u);
    EXPECT_EQ(names[0].size(), std::string("turncoat-20261218-101500.png").size()) << names[0];
    if (names[1].size() != names[0].size()) {  // else the clock passed a second between the two
        EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + "-1.png");
    }
    EXPECT_NE(said.find("screenshots/turncoat-"), std::string::npos);
}

// During a match the game keeps its pointer on the board; the real pointer is
// held there too, so coming back from past an edge moves the game's pointer
// at once instead of after the whole way back.
TEST_F(SdlHostTest, TheRealPointerIsKeptInsideTheMatchLimits) {
    int w = 0, hgt = 0;
    h.window_size(w, hgt);
    ASSERT_GT(w, 0);
    const host::ViewRect v = host::viewport_rect(w, hgt);
    const int px = v.w / 320;  // window pixels per screen pixel
    ASSERT_GE(px, 1);
    h.set_mouse_limits(69, 247, 10, 189);
    auto motion = [](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    };
    int x, y, b;
    motion(w / 2, hgt / 2);
    h.mouse(x, y, b);
    EXPECT_EQ(x, 160);

    motion(w + 500, hgt / 2);  // far past the right edge
    h.mouse(x, y, b);
    EXPECT_EQ(x, 247);
    h.pump_events();
    int rx, ry;
    SDL_GetMouseState(&rx, &ry);
    int sx, sy;
    host::window_to_screen(v, rx, ry, sx, sy);
    EXPECT_EQ(sx, 247) << "the real pointer is put back on the edge";
    motion(rx - 10 * px, ry);  // and back by 10 pixels
    h.mouse(x, y, b);
    EXPECT_EQ(x, 237);
    EXPECT_EQ(y, 100);

    motion(-300, -300);  // past the top left corner, then 5 pixels back in
    h.mouse(x, y, b);
    EXPECT_EQ(x, 69);
    EXPECT_EQ(y, 10);
    h.pump_events();
    SDL_GetMouseState(&rx, &ry);
    motion(rx + 5 * px, v.y + (15 * v.h + v.h / 2) / 200);
    h.mouse(x, y, b);
    EXPECT_EQ(x, 74);
    EXPECT_EQ(y, 15);

    // Back on the whole screen: the pointer goes anywhere again.
    h.set_mouse_limits(0, 319, 0, 199);
    motion(w + 500, hgt / 2);
    h.mouse(x, y, b);
    EXPECT_EQ(x, 319);
}

// What the command line and the settings file ask for: the window's scale,
// full screen, and no sound device at all.
TEST(SdlHost, TheConfiguredScaleAndFullScreenAreUsedAndReported) {
    host::SdlConfig c;
    c.scale = 2;
    {
        SdlHost h(c);
        h.set_paced(false);
        EXPECT_FALSE(h.window_was_opened());
        h.set_graphics_mode();
        int w, hgt;
        h.window_size(w, hgt);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(hgt, 480);
        EXPECT_FALSE(h.fullscreen());
        EXPECT_EQ(h.window_scale(), 2);
        push_key(SDLK_RETURN, KMOD_LALT);  // full screen on
        h.pump_events();
        EXPECT_TRUE(h.fullscreen());
        h.set_text_mode();
        EXPECT_TRUE(h.window_was_opened());
        EXPECT_TRUE(h.fullscreen()) << "as the window was when it closed";
        EXPECT_EQ(h.window_scale(), 2) << "the window's scale, not the full screen's";
    }
    c.fullscreen = true;
    SdlHost h(c);
    h.set_paced(false);
    h.set_graphics_mode();
    EXPECT_TRUE(h.fullscreen());
    EXPECT_EQ(h.window_scale(), 2);
}

TEST(SdlHost, MuteOpensNoSoundDevice) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        SdlHost loud;
        EXPECT_FALSE(loud.audio_open()) << "no usable device";
        EXPECT_TRUE(loud.audio_failed());
    }
    host::SdlConfig c;
    c.mute = true;
    {
        SdlHost mute(c);
        EXPECT_TRUE(mute.audio_open());
        EXPECT_FALSE(mute.audio_failed());
        mute.audio_close();
    }
    {
        SdlHost loud;
        EXPECT_FALSE(loud.audio_open()) << "the next host is not mute";
    }
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
}

TEST(SdlHost, TheEffectsVolumeScalesTheGamesOwnLevel) {
    host::SdlConfig c;
    c.effects_volume = 50;
    SdlHost h(c);
    ASSERT_TRUE(h.audio_open());
    EXPECT_EQ(Mix_Volume(0, -1), 48) << "half of the game's 96 of 128";
    h.audio_close();
}
