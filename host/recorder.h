// SPDX-License-Identifier: MIT
// A session as the headless runner would see it, written while a host plays
// it as the script that makes the runner play it again.
//
// The recorder listens to the host's input core (host/input_core.h): while it
// listens, new input reaches the program only where the runner would run
// script lines (at a frame boundary or at a mouse poll), and the host answers
// the status polls from the runner's clock rather than from the device (the
// sound still plays). Every decision the program takes then falls at the same
// poll in the replay.
//
// What took effect at such a point becomes lines: `wait N` up to the frame,
// `sync` when it is a mouse poll inside a frame, then `press`, `release`,
// `key` and `move` as they happened.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/input_core.h"

namespace host {

struct ScriptLine;  // host/script.h

class SessionRecorder : public InputListener {
public:
    // Writes to `out` (not closed here); the header is the caller's.
    explicit SessionRecorder(std::FILE* out);

    void took_effect(const InputPoint& at, const std::vector<InputEvent>& events) override;

    // The last lines: up to the final frame, and why the session ended.
    void finish(uint64_t frame, const std::string& comment);

    // A write of the recording that failed (a full disk): the system's
    // reason, said once on the standard error stream and to `on_failure`
    // (the window shows it); empty while every write worked. Nothing more is
    // written after it.
    const std::string& failure() const { return failure_; }
    std::function<void(const std::string&)> on_failure;

private:
    void wait_to(uint64_t frame);
    void write(const std::string& line);
    void flush();

    std::FILE* out_;
    uint64_t written_frame_ = 0;  // the frame the last lines ran at
    bool finished_ = false;
    std::string failure_;
};

// A recorded session's input, for an input core to be fed (a replay on any
// host): the `wait`, `sync`, `move`, `press`, `release` and `key` steps as
// the points they take effect at; `seed` and `shot` lines are no input. A
// `sync` is taken to be met in the frame its `wait` ended, as it always is
// in a recording of the same program. Throws ScriptError for what no point
// can say: a `wait-ms`, or a second `sync` before the next frame.
std::vector<TimedInput> session_input(const std::vector<ScriptLine>& lines);

}  // namespace host
