// A session as the headless runner would see it, kept while the SDL host
// plays it, written as the script that makes the runner play it again.
//
// The runner keys its input to frames and mouse polls, and its clock is
// virtual (host/virtual_clock.h): 1/70 s a frame, delay(ms) ms, 1 ms a sound or
// song status poll. While recording, the SDL host counts frames the same way,
// lets new input reach the program only where the runner would run script
// lines (at a frame boundary or at a mouse poll), and answers the status
// polls from this clock rather than from the device (the sound still plays).
// Every decision the program takes then falls at the same poll in the replay.
//
// What changed at such a point becomes lines: `wait N` up to the frame,
// `sync` when it is a mouse poll inside a frame, then `press`, `release`,
// `key` and `move` as they happened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/virtual_clock.h"

namespace host {

class SessionRecorder {
public:
    // Writes to `out` (not closed here); the header is the caller's.
    explicit SessionRecorder(std::FILE* out);

    // ---- the runner's clock ------------------------------------------------
    uint64_t frames() const { return clock_.frames; }
    uint64_t now_us() const { return clock_.now_us(); }
    void frame() { ++clock_.frames; }
    void delay(int ms) { clock_.delay(ms); }
    void sample_play(size_t length, int rate) { clock_.sample_play(length, rate); }
    void sample_stop() { clock_.sample_stop(); }
    bool sample_playing() { return clock_.sample_playing(); }  // a status poll
    void song_play(uint32_t length_us, int count) { clock_.song_play(length_us, count); }
    void song_stop() { clock_.song_stop(); }
    bool song_playing() { return clock_.song_playing(); }  // a status poll
    void audio_close() { clock_.audio_close(); }

    // ---- input, as the runner's script gives it ----------------------------
    void press(int bit);
    void release(int bit);
    void key(int code);
    // The pointer as the program will read it (already inside the limits).
    void pointer(int x, int y);
    // The runner clamps its pointer when the limits change; so does the model.
    void set_limits(int minx, int maxx, int miny, int maxy);

    // The changes since the last call take effect here: at the boundary of
    // the current frame, or at a mouse poll that is not one.
    void at_boundary() { commit(false); }
    void at_poll() { commit(true); }

    // The last lines: up to the final frame, and why the session ended.
    void finish(const std::string& comment);

    // A write of the recording that failed (a full disk): the system's
    // reason, said once on the standard error stream and to `on_failure`
    // (the window shows it); empty while every write worked. Nothing more is
    // written after it.
    const std::string& failure() const { return failure_; }
    std::function<void(const std::string&)> on_failure;

private:
    void commit(bool poll);
    void write(const std::string& line);
    void flush();

    std::FILE* out_;
    std::vector<std::string> pending_;
    VirtualClock clock_;
    uint64_t written_frame_ = 0;  // the frame the last lines ran at
    // The runner's pointer starts mid-screen, as a mouse driver's reset has it.
    int mx_ = 160, my_ = 100;
    int minx_ = 0, maxx_ = 319, miny_ = 0, maxy_ = 199;
    bool finished_ = false;
    std::string failure_;
};

}  // namespace host
