// SPDX-License-Identifier: MIT
// What every host agrees on about frames and input, written once. The
// headless runner, the desktop window and the browser tab feed it the input
// they get and ask it what the program reads; they keep only their own
// devices (a script, SDL's events, the page's events) and how they wait.
//
//   frames   a frame is one present, or one mouse poll with no present since
//            the previous mouse poll (a loop that only waits for a button),
//            or one keyboard poll that finds no key with neither a present
//            nor a mouse poll since the previous such poll (a loop that only
//            reads the keyboard); the start counts as a present and as a
//            read of the input
//   buttons  bit 0 left, bit 1 right; a press released again before the next
//            mouse poll still reads as down once
//   keys     one key code 0..255 a read, in typing order, queued until read
//   pointer  starts mid-screen, as a mouse driver's reset puts it, and stays
//            inside the game's limits: clamped when it moves and at once
//            when the limits change
//   status   sounds and songs end after their length on the host's clock
//            (SoundStatus, host/virtual_clock.h)
//   beat     frames shown at 70 Hz (host/pacer.h)
//
// Live input takes effect at once. With a listener (a session recorder, a
// peer that follows the game) it waits for the next point where the headless
// runner runs script lines, a frame boundary or a mouse poll, and the
// listener hears each point's input: written down as a script, it replays
// the same. Input from elsewhere (a recorded session, a remote player) comes
// through feed(), each event with the point it takes effect at.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/virtual_clock.h"

namespace host {

struct InputEvent {
    enum class Kind : uint8_t { move, press, release, key };
    Kind kind = Kind::move;
    int a = 0, b = 0;  // move: x, y; press, release: the button's bit; key: its code

    static InputEvent move(int x, int y) { return {Kind::move, x, y}; }
    static InputEvent press(int bit) { return {Kind::press, bit, 0}; }
    static InputEvent release(int bit) { return {Kind::release, bit, 0}; }
    static InputEvent key(int code) { return {Kind::key, code, 0}; }
    bool operator==(const InputEvent&) const = default;
};

// Where input takes effect: the boundary of frame `frame` (a lone mouse poll
// is one), or, with `poll`, a mouse poll inside that frame.
struct InputPoint {
    uint64_t frame = 0;
    bool poll = false;
    bool operator==(const InputPoint&) const = default;
};

// Input from elsewhere, due at `at`. As the runner's `wait` and `sync` hold
// its lines: due at the boundary of frame `at.frame` or any point after it;
// with `at.poll`, at the first mouse poll after that boundary.
struct TimedInput {
    InputPoint at;
    InputEvent event;
};

class InputListener {
public:
    virtual ~InputListener() = default;
    // `events` (never empty) took effect at `at`, in this order; a move is
    // told only when it moved the pointer.
    virtual void took_effect(const InputPoint& at, const std::vector<InputEvent>& events) = 0;
};

class InputCore {
public:
    // Frames and the runner's clock: 1/70 s a frame, delays and status polls
    // as host/virtual_clock.h says.
    VirtualClock clock;
    uint64_t frames() const { return clock.frames; }

    // ---- the frame rule ------------------------------------------------
    // Called at the host call of the same name; true when the call is a
    // frame of its own (the host paces it, then calls frame()).
    void present() { presented_since_poll_ = input_read_since_key_poll_ = true; }
    bool mouse_poll() {
        const bool lone = !presented_since_poll_;
        presented_since_poll_ = false;
        input_read_since_key_poll_ = true;
        return lone;
    }
    bool empty_key_poll() {  // a keyboard poll that found no key
        const bool lone = !input_read_since_key_poll_;
        input_read_since_key_poll_ = false;
        return lone;
    }

    // ---- the points where input takes effect ---------------------------
    // The program's first look at the screen or the input: the boundary of
    // frame 0. True the first time only.
    bool start();
    bool started() const { return started_; }
    // A frame passed (`by_mouse_poll`: a lone mouse poll); input due at its
    // boundary takes effect.
    void frame(bool by_mouse_poll = false);
    // A mouse poll inside the current frame.
    void poll();
    // The point of a mouse poll mouse_poll() has judged: a frame of its own
    // when `lone`, else a poll inside the frame.
    void mouse_point(bool lone) { lone ? frame(true) : poll(); }

    // ---- input in ------------------------------------------------------
    void input(const InputEvent& e);
    // Input from elsewhere, in the order of its points.
    void feed(const TimedInput& t) { fed_.push_back(t); }
    // With a listener, live input waits for the next point; nullptr: at once.
    void listen(InputListener* l) { listener_ = l; }
    bool gated() const { return listener_ != nullptr; }
    // The program keeps the runner's steps: its input is recorded, or fed
    // from elsewhere and not all used yet. A host then waits frame by frame
    // and answers status polls from the runner's clock, so every decision
    // falls where it falls in the runner.
    bool in_step() const { return listener_ != nullptr || !fed_.empty(); }

    // Where the host's own pointer is now, in screen pixels; false when it
    // has none to tell (no window, nothing seen yet). The core takes it at
    // every mouse poll, and while gated at every frame boundary too, as the
    // runner runs its `move` lines there; as a mouse does, it moves the
    // pointer only when it moved (so input fed from elsewhere stays put).
    void take_pointer_from(std::function<bool(int& x, int& y)> source) { pointer_ = std::move(source); }

    // The game's limits for its pointer (inclusive screen pixels).
    void set_limits(int minx, int maxx, int miny, int maxy);
    int minx() const { return minx_; }
    int maxx() const { return maxx_; }
    int miny() const { return miny_; }
    int maxy() const { return maxy_; }
    bool confined() const { return minx_ > 0 || maxx_ < 319 || miny_ > 0 || maxy_ < 199; }
    int clamp_x(int x) const { return x < minx_ ? minx_ : x > maxx_ ? maxx_ : x; }
    int clamp_y(int y) const { return y < miny_ ? miny_ : y > maxy_ ? maxy_ : y; }

    // ---- what the program reads ----------------------------------------
    void read_mouse(int& x, int& y, int& buttons) {
        x = x_;
        y = y_;
        buttons = held_ | latched_;
        latched_ = 0;
    }
    int x() const { return x_; }
    int y() const { return y_; }
    bool has_key() const { return !keys_.empty(); }
    int take_key() {  // a key must be queued
        const int k = keys_.front();
        keys_.pop_front();
        return k;
    }
    // The key or click that ended a wait at the console is used up. Live:
    // the queued keys and a press not yet read go. Gated: only what has not
    // reached the program goes (a replay does not wait there, and must find
    // what the program holds).
    void discard_unread();

private:
    void at(const InputPoint& p, bool mouse_poll);
    void apply(const InputEvent& e);
    void take_pointer();

    bool presented_since_poll_ = true;
    bool input_read_since_key_poll_ = true;
    bool started_ = false;

    int x_ = 160, y_ = 100;
    int held_ = 0, latched_ = 0;
    std::deque<uint8_t> keys_;
    int minx_ = 0, maxx_ = 319, miny_ = 0, maxy_ = 199;

    std::function<bool(int&, int&)> pointer_;
    // Where the host's pointer was last taken; taken to start where the
    // program's does.
    int pointer_x_ = 160, pointer_y_ = 100;
    InputListener* listener_ = nullptr;
    std::vector<InputEvent> waiting_;  // live input for the next point
    std::deque<TimedInput> fed_;
    std::vector<InputEvent> heard_;  // what took effect at the point under way
};

}  // namespace host
