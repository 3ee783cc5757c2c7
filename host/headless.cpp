// SPDX-License-Identifier: MIT
#include "host/headless.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "host/input_core.h"
#include "host/midi.h"
#include "host/png.h"
#include "host/script.h"

namespace host {

namespace {
constexpr uint64_t exhaustion_frames = 20000;
// A program that only polls sound status this long without a frame is stuck
// (a repeating song waited for): end it rather than hang the run.
constexpr uint64_t stuck_polls = 600000;  // ten minutes of 1 ms polls
// A `sync` whose mouse poll has not come this many frames after the screen
// last showed something new never will: the program waits for something a
// script cannot give there (a key, on a screen that reads only the
// keyboard). A match being played shows a new board at every move, however
// long it lasts, so the bound never cuts one.
constexpr uint64_t sync_frames = 10000;

}  // namespace

// FNV-1a over a page eight bytes at a time, folded to 32 bits.
uint32_t page_hash(const uint8_t* page) {
    uint64_t h64 = 14695981039346656037ull;
    for (size_t i = 0; i < 320 * 200; i += 8) {
        uint64_t w;
        std::memcpy(&w, page + i, 8);
        h64 = (h64 ^ w) * 1099511628211ull;
    }
    return static_cast<uint32_t>(h64 ^ (h64 >> 32));
}

struct HeadlessHost::Impl {
    std::vector<ScriptLine> lines;
    size_t pc = 0;

    enum class Hold { none, frames, time, poll } hold = Hold::none;
    uint64_t hold_until = 0;  // a frame count, a time in microseconds or a poll count

    uint32_t seed = 0;
    std::string shots_dir = ".";
    bool trace = false;

    // The frames, the clock and the input the program reads.
    InputCore core;
    VirtualClock& clock = core.clock;
    uint64_t& frames = clock.frames;  // the frame count is the clock's
    uint64_t polls = 0;

    uint8_t page0[320 * 200] = {};
    uint8_t palette[768] = {};
    std::string console;

    int samples = 0, songs = 0;
    bool audio_available = true;

    bool finished = false;
    uint64_t finished_frame = 0;
    uint64_t next_exhaustion = 0;
    bool exhausted = false;

    uint64_t now() const { return clock.now_us(); }

    uint64_t polls_since_frame = 0;
    bool stuck_told = false;

    // The `sync` being waited on: its line, the screens shown since it
    // began, the frame the last new one came at, and what the program read
    // since (to say what it waits for).
    int sync_line = 0;
    std::unordered_set<uint32_t> sync_screens;
    uint64_t sync_from = 0;
    uint64_t sync_keyreads = 0, sync_statuspolls = 0;

    // Called after the clock has taken the poll's 1 ms.
    void status_poll() {
        ++sync_statuspolls;
        if (++polls_since_frame >= stuck_polls && !stuck_told) {
            stuck_told = true;
            std::fflush(stdout);
            std::fprintf(stderr, "the program polled its sound for 10 minutes without showing a frame\n");
            throw ProgramExit{3};
        }
    }

    bool hold_released() const {
        switch (hold) {
            case Hold::none: return true;
            case Hold::frames: return frames >= hold_until;
            case Hold::time: return now() >= hold_until;
            case Hold::poll: return polls >= hold_until;
        }
        return true;
    }

    void run(const ScriptLine& l) {
        switch (l.op) {
            case ScriptOp::wait:
                hold = Hold::frames;
                hold_until = frames + static_cast<uint64_t>(l.a);
                break;
            case ScriptOp::wait_ms:
                hold = Hold::time;
                hold_until = now() + static_cast<uint64_t>(l.a) * 1000;
                break;
            case ScriptOp::sync:
                hold = Hold::poll;
                hold_until = polls + 1;
                sync_line = l.line;
                sync_screens.clear();
                sync_from = frames;
                sync_keyreads = sync_statuspolls = 0;
                break;
            case ScriptOp::move: core.input(InputEvent::move(l.a, l.b)); break;
            case ScriptOp::press: core.input(InputEvent::press(l.a)); break;
            case ScriptOp::release: core.input(InputEvent::release(l.a)); break;
            case ScriptOp::key: core.input(InputEvent::key(l.a)); break;
            case ScriptOp::seed: break;  // taken when the script was read
            case ScriptOp::shot: {
                std::string path = shots_dir + "/" + l.text + ".png";
                if (!write_png(path, page0, 320, 200, palette)) {
                    std::fprintf(stderr, "turncoat-headless: line %d: cannot write %s\n", l.line, path.c_str());
                    throw ProgramExit{2};
                }
                break;
            }
        }
    }

    void run_pending() {
        while (true) {
            if (!hold_released()) return;
            hold = Hold::none;
            if (pc >= lines.size()) {
                if (!finished) {
                    finished = true;
                    finished_frame = frames;
                    next_exhaustion = frames + exhaustion_frames;
                }
                return;
            }
            run(lines[pc++]);
        }
    }

    // The program's first look at the screen or the input is the boundary of
    // frame 0: the script's first lines take effect before it.
    void start() {
        if (core.start()) run_pending();
    }

    void frame(bool by_mouse_poll = false) {
        start();
        core.frame(by_mouse_poll);
        polls_since_frame = 0;
        if (trace) {
            const uint32_t h = page_hash(page0);
            uint64_t t = now();
            std::printf("frame %" PRIu64 " %" PRIu64 ".%06" PRIu64 " s %08" PRIx32 "\n", frames, t / 1000000,
                        t % 1000000, h);
        }
        run_pending();
        if (hold == Hold::poll && sync_screens.insert(page_hash(page0)).second) {
            // Something new on the screen: the program is still getting on.
            sync_from = frames;
            sync_keyreads = sync_statuspolls = 0;
        }
        if (hold == Hold::poll && frames - sync_from >= sync_frames) {
            const char* what = sync_keyreads > 0      ? "it reads only the keyboard, so it waits for a key"
                               : sync_statuspolls > 0 ? "it waits for a sound or song to end"
                                                      : "it shows frames without reading the mouse or the keyboard";
            std::fflush(stdout);
            std::fprintf(stderr,
                         "turncoat-headless: line %d: sync has waited %llu frames for a mouse poll that does not "
                         "come, with nothing new on the screen: %s\n",
                         sync_line, static_cast<unsigned long long>(sync_frames), what);
            throw ProgramExit{3};
        }
        if (finished && frames >= next_exhaustion) {
            // Told once; a program that keeps waiting is told again every
            // 20,000 frames rather than left to hang.
            next_exhaustion = frames + exhaustion_frames;
            if (!exhausted) {
                std::fflush(stdout);
                std::fprintf(stderr, "script ended while the program waits for input\n");
            }
            exhausted = true;
            throw ProgramExit{3};
        }
    }
};

HeadlessHost::HeadlessHost(const std::string& script_text, uint32_t seed) : d(std::make_unique<Impl>()) {
    d->lines = parse_script(script_text);
    d->seed = seed;
    // A script that names its seed (a recorded session) plays with it.
    for (const ScriptLine& l : d->lines) {
        if (l.op == ScriptOp::seed) d->seed = static_cast<uint32_t>(std::stoul(l.text));
    }
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::set_shots_dir(const std::string& dir) { d->shots_dir = dir.empty() ? "." : dir; }
void HeadlessHost::set_trace(bool on) { d->trace = on; }
void HeadlessHost::restart_poll_count() {
    d->polls_since_frame = 0;
    d->stuck_told = false;
}
void HeadlessHost::set_mouse_limits(int minx, int maxx, int miny, int maxy) {
    d->core.set_limits(minx, maxx, miny, maxy);
}
void HeadlessHost::set_audio_available(bool on) { d->audio_available = on; }

uint64_t HeadlessHost::frames() const { return d->frames; }
uint64_t HeadlessHost::now_us() const { return d->now(); }
const uint8_t* HeadlessHost::page0() const { return d->page0; }
const uint8_t* HeadlessHost::palette() const { return d->palette; }
const std::string& HeadlessHost::console_text() const { return d->console; }
int HeadlessHost::samples_started() const { return d->samples; }
int HeadlessHost::songs_started() const { return d->songs; }
bool HeadlessHost::script_finished() const { return d->pc >= d->lines.size() && d->hold_released(); }
int HeadlessHost::next_line() const {
    for (size_t i = d->pc; i < d->lines.size(); ++i) {
        ScriptOp op = d->lines[i].op;
        if (op != ScriptOp::wait && op != ScriptOp::wait_ms && op != ScriptOp::sync) return d->lines[i].line;
    }
    return 0;
}

void HeadlessHost::set_graphics_mode() {}
void HeadlessHost::set_text_mode() {}

void HeadlessHost::present(const uint8_t* page0, const uint8_t* palette) {
    std::memcpy(d->page0, page0, sizeof d->page0);
    std::memcpy(d->palette, palette, sizeof d->palette);
    d->start();
    d->core.present();
    d->frame();
}

void HeadlessHost::palette_changed(const uint8_t* palette) { std::memcpy(d->palette, palette, sizeof d->palette); }

void HeadlessHost::mouse(int& x, int& y, int& buttons) {
    d->start();
    ++d->polls;
    // A poll with no present since the last one is a frame of its own (a
    // loop that only waits for a button).
    if (d->core.mouse_poll())
        d->frame(true);
    else
        d->core.poll();
    d->run_pending();
    d->core.read_mouse(x, y, buttons);
}

bool HeadlessHost::kbhit() {
    d->start();
    ++d->sync_keyreads;
    if (d->core.has_key()) return true;
    // A loop that polls only the keyboard still moves on frame by frame.
    if (d->core.empty_key_poll()) d->frame();
    return d->core.has_key();
}

int HeadlessHost::getch() {
    d->start();
    ++d->sync_keyreads;
    while (!d->core.has_key()) {
        if (d->exhausted) return 27;
        d->frame();
    }
    return d->core.take_key();
}

void HeadlessHost::delay(int ms) { d->clock.delay(ms); }

uint32_t HeadlessHost::clock_seed() { return d->seed; }

bool HeadlessHost::audio_open() { return d->audio_available; }
void HeadlessHost::audio_close() { d->clock.audio_close(); }

void HeadlessHost::sample_play(const uint8_t*, size_t length, int rate, int) {
    ++d->samples;
    d->clock.sample_play(length, rate);
}

void HeadlessHost::sample_stop() { d->clock.sample_stop(); }

bool HeadlessHost::sample_playing() {
    bool on = d->clock.sample_playing();
    d->status_poll();
    return on;
}

bool HeadlessHost::song_play(const MidiSong& song, int count) {
    ++d->songs;
    d->clock.song_play(song.length_us, count);
    return true;
}

void HeadlessHost::song_stop() { d->clock.song_stop(); }

bool HeadlessHost::song_playing() {
    bool on = d->clock.song_playing();
    d->status_poll();
    return on;
}

void HeadlessHost::console_write(const std::string& text) {
    d->console += text;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void HeadlessHost::console_waitkey() {}

InputCore* HeadlessHost::input_core() { return &d->core; }

}  // namespace host
