// SPDX-License-Identifier: MIT
#include "host/input_core.h"

namespace host {

// frame() and poll() call this first, so input due at the starting point applies before the first
// frame is counted; later calls return false and change nothing.
bool InputCore::start() {
    if (started_) return false;
    started_ = true;
    if (listener_) take_pointer();
    at({clock.frames, false}, false);
    return true;
}

void InputCore::frame(bool by_mouse_poll) {
    start();
    if (listener_ || by_mouse_poll) take_pointer();
    ++clock.frames;
    at({clock.frames, false}, by_mouse_poll);
}

void InputCore::poll() {
    start();
    take_pointer();
    at({clock.frames, true}, true);
}

void InputCore::take_pointer() {
    int x, y;
    if (!pointer_ || !pointer_(x, y)) return;
    // Compares with the last raw reading, not the clamped x_ and y_, so a pointer resting outside
    // the limits makes no new move each time.
    if (x == pointer_x_ && y == pointer_y_) return;
    pointer_x_ = x;
    pointer_y_ = y;
    input(InputEvent::move(x, y));
}

// With a listener, input waits for the next at(), so it can be reported with the exact point where
// it took effect.
void InputCore::input(const InputEvent& e) {
    if (listener_)
        waiting_.push_back(e);
    else
        apply(e);
}

void InputCore::set_limits(int minx, int maxx, int miny, int maxy) {
    minx_ = minx;
    maxx_ = maxx;
    miny_ = miny;
    maxy_ = maxy;
    x_ = clamp_x(x_);
    y_ = clamp_y(y_);
}

void InputCore::discard_unread() {
    if (listener_) {
        waiting_.clear();
        return;
    }
    // Only unread keys and latched presses go; held_ stays, so a button still down keeps its
    // state.
    keys_.clear();
    latched_ = 0;
}

void InputCore::at(const InputPoint& p, bool mouse_poll) {
    heard_.clear();
    while (!fed_.empty()) {
        // Input due at frame 5's poll is taken by a lone poll at frame 5, or by the mouse poll
        // that begins frame 6, but not at frame 5's own boundary.
        const InputPoint& due = fed_.front().at;
        // A `sync` after a `wait` that ended at a lone poll's boundary holds
        // for the poll after it, as the runner's does.
        const bool ready =
            due.poll ? mouse_poll && (p.poll ? p.frame >= due.frame : p.frame > due.frame) : p.frame >= due.frame;
        // Stopping at the first event not yet due keeps the fed order, even if a later one is
        // ready.
        if (!ready) break;
        apply(fed_.front().event);
        fed_.pop_front();
    }
    for (const InputEvent& e : waiting_) apply(e);
    waiting_.clear();
    if (listener_ && !heard_.empty()) listener_->took_effect(p, heard_);
}

void InputCore::apply(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::move: {
            const int x = clamp_x(e.a), y = clamp_y(e.b);
            // Tested after clamping, so a push against an edge changes nothing and is not
            // reported.
            if (x == x_ && y == y_) return;
            x_ = x;
            y_ = y;
            if (listener_) heard_.push_back(InputEvent::move(x, y));
            return;
        }
        case InputEvent::Kind::press:
            held_ |= e.a;
            latched_ |= e.a;  // a tap released before the next poll still counts
            break;
        case InputEvent::Kind::release: held_ &= ~e.a; break;
        case InputEvent::Kind::key: keys_.push_back(static_cast<uint8_t>(e.a)); break;
    }
    if (listener_) heard_.push_back(e);
}

}  // namespace host
