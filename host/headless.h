// SPDX-License-Identifier: MIT
// The headless twin of the SDL host: input from a script, a virtual clock,
// no window and no audio device, page 0 written as PNG on request.
//
// Frames: a frame is one present, or one mouse poll that comes with no present
// since the previous mouse poll (the rules every host keeps, host/input_core.h).
// Every frame advances the clock by 1/70 s, delay(ms) by ms, every sound or
// song status poll by 1 ms. Sounds and songs end after their real length on
// this clock.
//
// The script's first lines run when the program first presents or reads
// input (frame 0); later lines at every frame boundary and every mouse poll.
// A keyboard poll that finds no key, with neither a present nor a mouse poll
// since the previous such poll, is a frame too, so a loop that reads only
// the keyboard still moves on.
//
// A run ends with status 3 when the script has ended and the program is still
// running 20,000 frames later, when the program polls sound status 600,000
// times (ten minutes on the clock) without a single frame, and when a `sync`
// line is still waiting for its mouse poll 10,000 frames later (the message
// names the line and what the program waits for instead).
//
// Used by the runner (build/turncoat-headless) and, in process, by tests that
// drive one screen with a script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

struct ScriptLine;  // host/script.h

struct ScriptError {
    int line;             // 1-based line number in the script
    std::string message;  // "line 3: unknown command 'clik'"
};

// The short hash of a 320 x 200 page that --trace prints for each frame and
// the pins keep.
uint32_t page_hash(const uint8_t* page);

class HeadlessHost : public Host {
public:
    // Parses the script at once; throws ScriptError for a bad one. A `seed`
    // line in the script takes the place of `seed`.
    HeadlessHost(const std::string& script_text, uint32_t seed);
    ~HeadlessHost() override;

    // Where `shot` lines write NAME.png (default "."). A shot that cannot be
    // written ends the run with status 2, naming the line.
    void set_shots_dir(const std::string& dir);
    void set_trace(bool on);
    // Starts the count of status polls without a frame afresh (the bound
    // that ends a program stuck polling its sound): for a harness that runs
    // many separate inputs through one host, each input counts alone.
    void restart_poll_count();

    // Frames passed, and virtual time in microseconds.
    uint64_t frames() const;
    uint64_t now_us() const;
    // Page 0 as last presented, and the palette in force.
    const uint8_t* page0() const;
    const uint8_t* palette() const;
    // Everything written with console_write, in order.
    const std::string& console_text() const;
    // Sounds and songs started so far, in order: sample rates/lengths are not
    // kept, only which (by the order of calls) — tests compare counts.
    int samples_started() const;
    int songs_started() const;
    bool script_finished() const;  // every line has run
    // Line number of the next line still to run that does more than wait;
    // 0 when none is left (the runner warns when the program ended first).
    int next_line() const;

    // Host interface.
    void set_graphics_mode() override;
    void set_text_mode() override;
    void present(const uint8_t* page0, const uint8_t* palette) override;
    void palette_changed(const uint8_t* palette) override;
    void mouse(int& x, int& y, int& buttons) override;
    bool kbhit() override;
    int getch() override;
    // Scripted positions are clamped to the kit's limits.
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

    // When false, audio_open() fails (no usable device); default true.
    void set_audio_available(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace host
