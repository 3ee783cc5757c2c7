// SPDX-License-Identifier: MIT
// The window as a player on a desktop meets it: what is said in message
// boxes, one Escape a press, the pointer let go while the window has no
// focus, a scale cut to the screen, screenshots named in the title, what the
// player changed, and game controllers.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/notice.h"
#include "host/sdl/sdl_host.h"
#include "support/sdl_offscreen.h"

using host::SdlHost;

namespace {

struct Box {
    std::string text;
    std::string go_on, quit;  // empty: OK alone
};

// Catches the message boxes, answering `answer`.
struct Boxes {
    std::vector<Box> seen;
    explicit Boxes(bool answer) {
        host::watch_message_boxes([this, answer](const std::string& text, const char* go_on, const char* quit) {
            seen.push_back({text, go_on ? go_on : "", quit ? quit : ""});
            return answer;
        });
    }
    ~Boxes() { host::watch_message_boxes({}); }
};

struct AudioDriver {
    std::string keep;
    bool had;
    explicit AudioDriver(const char* name) {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        had = old != nullptr;
        keep = old ? old : "";
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (had)
            setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
};

void push_escape(bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
}

// The window opened last (the host's): SDL numbers its windows upwards.
Uint32 newest_window() {
    Uint32 id = 0;
    for (Uint32 i = 1; i < 1000; ++i)
        if (SDL_GetWindowFromID(i)) id = i;
    return id;
}

void push_window_event(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = newest_window();
    SDL_PushEvent(&e);
}

std::vector<int> keys(SdlHost& h) {
    h.pump_events();
    std::vector<int> k;
    while (h.kbhit()) k.push_back(h.getch());
    return k;
}

}  // namespace

// No sound device: the game's words in a box that offers to play without
// sound (as --mute) or to quit; the answer decides.
TEST(SdlDesktop, NoSoundDeviceOffersToPlayWithoutSound) {
    AudioDriver none("no-such-driver");
    {
        Boxes boxes(true);
        SdlHost h;
        EXPECT_TRUE(h.audio_open()) << "played without sound";
        EXPECT_FALSE(h.audio_failed());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.rfind("DIG support not found\n\nNo sound device could be opened", 0), 0u)
            << boxes.seen[0].text;
        EXPECT_NE(boxes.seen[0].text.find("Play without sound, as with --mute, or quit?"), std::string::npos);
        EXPECT_EQ(boxes.seen[0].go_on, "Play without sound");
        EXPECT_EQ(boxes.seen[0].quit, "Quit");
        h.audio_close();
    }
    {
        Boxes boxes(false);
        SdlHost h;
        EXPECT_FALSE(h.audio_open()) << "quit: the game says so and ends, as before";
        EXPECT_TRUE(h.audio_failed());
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    {
        // Under the dummy and offscreen drivers nothing can be shown: the
        // answer is to quit, as a terminal's player would be told.
        SdlHost h;
        EXPECT_FALSE(h.audio_open());
    }
}

// What the program hands to host::notice (a second game, missing data)
// reaches a box while the window's host is there, with the same words.
TEST(SdlDesktop, NoticesBecomeMessageBoxes) {
    Boxes boxes(true);
    {
        SdlHost h;
        host::notice("turncoat: dovka.pic is missing (expected 4000 bytes)\n");
    }
    host::notice("after the host: nobody shows this");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "turncoat: dovka.pic is missing (expected 4000 bytes)\n");
    EXPECT_EQ(boxes.seen[0].go_on, "");
}

// A held Escape repeats on the desktop; only the press counts.
TEST(SdlDesktop, AHeldEscapeIsOneEscape) {
    SdlHost h;
    h.set_paced(false);
    h.set_graphics_mode();
    keys(h);
    push_escape(false);
    for (int i = 0; i < 20; ++i) push_escape(true);  // 0.8 s of a key's repeat
    EXPECT_EQ(keys(h), std::vector<int>({27}));
    push_escape(false);
    push_escape(false);
    EXPECT_EQ(keys(h), std::vector<int>({27, 27})) << "two presses are two";
}

// The pointer held on the board is let go while another window has the
// focus and held again when the game's window has it back.
TEST(SdlDesktop, TheGrabIsLetGoWhileTheWindowHasNoFocus) {
    SdlHost h;
    h.set_paced(false);
    h.set_graphics_mode();
    // (The offscreen driver grabs nothing: the window's own flag tells what
    // the host asked for; tests/focus checks a real grab under X.)
    auto held = [&] { return h.pointer_held(); };
    h.set_mouse_limits(69, 247, 10, 189);
    h.pump_events();
    ASSERT_TRUE(held()) << "held during a match";
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    h.pump_events();
    EXPECT_FALSE(held());
    h.set_mouse_limits(69, 247, 10, 189);  // a new turn while away: still free
    EXPECT_FALSE(held());
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    h.pump_events();
    EXPECT_TRUE(held());
    h.set_mouse_limits(0, 319, 0, 199);
    EXPECT_FALSE(held());
}

// --scale 12 asks for 3840 x 2880: the window is cut to the screen, and
// the scale asked for one run is not the player's change.
TEST(SdlDesktop, AScaleLargerThanTheScreenIsCutToIt) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    host::SdlConfig c;
    c.scale = 12;
    SdlHost h(c);
    h.set_paced(false);
    h.set_graphics_mode();
    int w, hgt;
    h.window_size(w, hgt);
    EXPECT_LE(w, usable.w);
    EXPECT_LE(hgt, usable.h);
    EXPECT_GE(w, 320);
    EXPECT_EQ(w * 3, hgt * 4);
    EXPECT_LT(h.window_scale(), 12);
    EXPECT_FALSE(h.scale_changed());
    EXPECT_FALSE(h.fullscreen_changed());
    push_key(SDLK_RETURN, KMOD_LALT);
    h.pump_events();
    EXPECT_TRUE(h.fullscreen_changed()) << "Alt+Enter is the player's";
    push_key(SDLK_RETURN, KMOD_LALT);
    h.pump_events();
    EXPECT_FALSE(h.fullscreen_changed()) << "and back again is no change";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// F12 says in the title where the screenshot went, with the whole path, and
// the title comes back after a few seconds.
TEST(SdlDesktop, AScreenshotIsNamedInTheTitle) {
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("shot-title-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        SdlHost h;
        h.set_paced(false);
        h.set_graphics_mode();
        EXPECT_EQ(h.window_title(), "Turncoat");
        push_key(SDLK_F12);
        h.pump_events();
        const std::string title = h.window_title();
        const std::string lead = "Turncoat - Screenshot saved as " + (dir / "screenshots/turncoat-").string();
        EXPECT_EQ(title.rfind(lead, 0), 0u) << title;
        const std::string path = title.substr(std::string("Turncoat - Screenshot saved as ").size());
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(path.substr(path.size() - 4), ".png");
    }
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
}

// A controller's stick moves the pointer, A and B are the buttons and Back
// is Escape (a virtual controller stands in for one).
TEST(SdlDesktop, AControllerMovesThePointerAndClicks) {
    // The offscreen window never has the focus, and SDL drops a controller's
    // input for an application in the background unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SdlHost h;
    h.set_paced(false);
    h.set_graphics_mode();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual controllers here: " << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    h.pump_events();  // the host takes the new controller
    int x0, y0, b;
    h.mouse(x0, y0, b);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    for (int i = 0; i < 5; ++i) {
        h.pump_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    h.pump_events();
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    int x1, y1;
    h.mouse(x1, y1, b);
    EXPECT_GT(x1, x0 + 10) << "pushed right for about a tenth of a second";
    EXPECT_EQ(y1, y0);

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    h.pump_events();
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    h.pump_events();
    h.mouse(x1, y1, b);
    EXPECT_EQ(b, 1) << "A is the left button (a press released since still counts once)";
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
    h.pump_events();
    h.mouse(x1, y1, b);
    EXPECT_EQ(b, 2) << "B, held, is the right button";
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, 1);
    EXPECT_EQ(keys(h), std::vector<int>({27}));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}
