// SPDX-License-Identifier: MIT
// The game in a browser tab: page 0 on a canvas, pointer, touch and keys from
// the page, Web Audio for the sounds and the pre-rendered songs, the rosters
// kept in the browser's storage (IndexedDB).
//
// The game's loops run as they are: every call that waits (a present, a
// mouse poll with nothing presented, a status poll, a delay) sleeps through
// emscripten's Asyncify, which hands the browser its turn, so the page's
// events arrive while the game sleeps. Presents are paced to 70 Hz.
//
// The page (host/web/shell/) owns the canvas, the audio graph and the
// storage; this class calls it through small JavaScript functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/host.h"

namespace host {

class WebHost : public Host {
public:
    // `seed`: the ?seed=N of the address; without one the clock seeds.
    WebHost(bool have_seed, uint32_t seed);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    void set_graphics_mode() override;
    void set_text_mode() override;
    void present(const uint8_t* page0, const uint8_t* palette) override;
    void palette_changed(const uint8_t* palette) override;
    void mouse(int& x, int& y, int& buttons) override;
    bool kbhit() override;
    int getch() override;
    void set_mouse_limits(int minx, int maxx, int miny, int maxy) override;
    void touch_targets(const int16_t* xy, int n, int half) override;
    // Writes the rosters the page took for import while the game held
    // records (a match, a tournament, a roster screen), now that it holds none.
    void records_quiet() override;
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

    // The roster files go to the browser's storage if they changed since
    // the last time (the host does it at each of its calls, before the
    // game goes on).
    void persist_records();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace host
