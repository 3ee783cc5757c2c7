// SPDX-License-Identifier: MIT
// The game's window: SDL2 video and input, the audio of host/sdl/sdl_audio.h,
// and the console.
//
// Page 0 is shown stretched to 4:3 at an integer scale (host/viewport.h) with
// nearest-neighbour pixels; Alt+Enter toggles full screen, F12 saves page 0
// into screenshots/. Presents are paced to 70 Hz by the program's own clock.
// Closing the window ends the program through its normal shut-down: the next
// host call throws ProgramExit{0}.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/viewport.h"

namespace host {

// How the desktop program starts the host (the command line and the
// settings file); the defaults are the game without either.
struct SdlConfig {
    int scale = 0;                       // the window as scale x 320 x 240; 0: the largest that fits, up to 3
                                         // (a larger one than the screen holds is cut down to what fits)
    Scaling scaling = Scaling::integer;  // how the picture fills the window (host/viewport.h)
    bool fullscreen = false;             // start full screen
    bool mute = false;                   // no sound device at all (SDL's dummy audio driver), timing kept
    int music_volume = 100;              // 0..100
    int effects_volume = 100;
    bool have_seed = false;  // the random generator's seed instead of the clock
    uint32_t seed = 0;
    // Where the session is recorded as a runner script (host/recorder.h),
    // after a header the caller has written; nullptr: not recorded. Stays
    // the caller's to close, after the host is gone.
    std::FILE* record = nullptr;
    // The window's icon: icon_size x icon_size pixels 0xAARRGGBB, rows top
    // down; none when empty.
    std::vector<uint32_t> icon;
    int icon_size = 0;
};

// A message box of the desktop with `text`: an OK button alone, or the two
// buttons `go_on` and `quit` when the game can go on. True when the player
// chose to go on (or had only OK). Where no box can be shown (no display,
// or SDL's dummy or offscreen driver, which show nothing) the answer is
// `fallback`. The SDL host also shows what host::notice is given this way.
bool message_box(const std::string& text, const char* go_on, const char* quit, bool fallback);
// Tests: the message boxes go here instead, with their words and buttons
// (nullptr for OK alone); the function gives the answer. An empty function
// shows them again.
using MessageWatch = std::function<bool(const std::string& text, const char* go_on, const char* quit)>;
void watch_message_boxes(MessageWatch watch);

class SdlHost : public Host {
public:
    SdlHost();
    explicit SdlHost(const SdlConfig& config);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void set_graphics_mode() override;
    void set_text_mode() override;
    void present(const uint8_t* page0, const uint8_t* palette) override;
    void palette_changed(const uint8_t* palette) override;
    void mouse(int& x, int& y, int& buttons) override;
    bool kbhit() override;
    int getch() override;
    // While the limits are narrower than the screen the real pointer is
    // grabbed by the window and put back inside them, as a mouse driver keeps
    // its pointer.
    void set_mouse_limits(int minx, int maxx, int miny, int maxy) override;
    void delay(int ms) override;
    uint32_t clock_seed() override;
    bool audio_open() override;
    void audio_close() override;
    void sample_play(const uint8_t* pcm, size_t length, int rate, int level) override;
    void sample_stop() override;
    bool sample_playing() override;
    bool song_play(const MidiSong& song, int count) override;
    void song_stop() override;
    bool song_playing() override;
    void console_write(const std::string& text) override;
    void console_waitkey() override;
    InputCore* input_core() override;

    // Pacing of presents and of lone mouse polls to 70 Hz, and real delays
    // (on by default; tests and benchmarks switch it off).
    void set_paced(bool on);
    bool window_open() const;
    // The window's size in window coordinates (0 x 0 when none is open).
    void window_size(int& width, int& height) const;
    // Handle the events waiting in SDL's queue now.
    void pump_events();
    // The window's pixels as last drawn (ARGB8888, rows top to bottom); false
    // when no window is open or its surface cannot be read.
    bool read_window(std::vector<uint32_t>& pixels, int& width, int& height);

    // What the settings file keeps: whether a window was ever opened, and
    // the full screen state and window scale in force (as the window was
    // when it last closed).
    bool window_was_opened() const;
    bool fullscreen() const;
    int window_scale() const;
    // The audio device could not be opened (the game then says so and ends).
    bool audio_failed() const;
    // The player switched full screen (Alt+Enter) or resized the window to
    // another scale during the session: only these are the player's to keep.
    bool fullscreen_changed() const;
    bool scale_changed() const;
    // The window's title as shown now.
    std::string window_title() const;
    // The window asks to hold the pointer now (a match, and the focus).
    bool pointer_held() const;
    // Page 0 as last presented (what the player saw last).
    const uint8_t* page0() const;
    const uint8_t* palette() const;
    // Frames as the headless runner counts them (while recording).
    uint64_t recorded_frames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace host
