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
#include <memory>
#include <vector>

#include "host/host.h"

namespace host {

class SdlHost : public Host {
public:
    SdlHost();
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
    void set_mouse_limits(int, int, int, int) override {}
    void delay(int ms) override;
    uint32_t clock_seed() override;
    bool audio_open() override;
    void audio_close() override;
    void sample_play(const uint8_t* pcm, size_t length, int rate) override;
    void sample_stop() override;
    bool sample_playing() override;
    bool song_play(const MidiSong& song, int count) override;
    void song_stop() override;
    bool song_playing() override;
    void console_write(const std::string& text) override;
    void console_waitkey() override;

    // Pacing of presents and of lone mouse polls to 70 Hz (on by default;
    // tests and benchmarks switch it off).
    void set_paced(bool on);
    bool window_open() const;
    // The window's size in window coordinates (0 x 0 when none is open).
    void window_size(int& width, int& height) const;
    // Handle the events waiting in SDL's queue now.
    void pump_events();
    // The window's pixels as last drawn (ARGB8888, rows top to bottom); false
    // when no window is open or its surface cannot be read.
    bool read_window(std::vector<uint32_t>& pixels, int& width, int& height);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace host
