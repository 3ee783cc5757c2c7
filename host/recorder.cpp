// SPDX-License-Identifier: MIT
#include "host/recorder.h"

#include <cerrno>
#include <cstring>

#include "host/script.h"

namespace host {

// Translates between input events and script lines, in both directions. took_effect() writes the
// frames passed as a `wait`, then the events, and flushes after each batch; finish() closes the
// script with a last `wait` and a comment. The first failed write is kept in failure_, which
// silences later writes. session_input() goes the other way and gives each parsed input step the
// frame and poll it belongs to.
SessionRecorder::SessionRecorder(std::FILE* out) : out_(out) {}

namespace {
const char* button_name(int bit) { return bit == 2 ? "right" : "left"; }

// The four names are those parse_script() knows; other codes are masked to the 0..255 it accepts,
// so 65 becomes "key 65".
std::string key_line(int code) {
    switch (code) {
        case 27: return "key esc";
        case 13: return "key enter";
        case 8: return "key backspace";
        case 32: return "key space";
        default: return "key " + std::to_string(code & 0xFF);
    }
}
}  // namespace

void SessionRecorder::took_effect(const InputPoint& at, const std::vector<InputEvent>& events) {
    if (finished_) return;
    // A `wait` ends at the boundary of its frame; input read at a mouse poll
    // within that frame waits one `sync` more (the first poll after the
    // boundary is this one: two polls without a present between them would
    // be two frames).
    wait_to(at.frame);
    if (at.poll) write("sync");
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case InputEvent::Kind::move: write("move " + std::to_string(e.a) + " " + std::to_string(e.b)); break;
            case InputEvent::Kind::press: write(std::string("press ") + button_name(e.a)); break;
            case InputEvent::Kind::release: write(std::string("release ") + button_name(e.a)); break;
            case InputEvent::Kind::key: write(key_line(e.a)); break;
        }
    }
    flush();
}

// Script waits are relative: with the last lines at frame 10, input at frame 14 writes "wait 4",
// and more input at frame 14 writes no wait.
void SessionRecorder::wait_to(uint64_t frame) {
    if (frame > written_frame_) write("wait " + std::to_string(frame - written_frame_));
    written_frame_ = frame;
}

// Results are not checked here: the stream's error flag stays set until flush() looks at it.
void SessionRecorder::write(const std::string& line) {
    if (!failure_.empty()) return;
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
}

void SessionRecorder::finish(uint64_t frame, const std::string& comment) {
    if (finished_) return;
    wait_to(frame);
    if (!comment.empty()) write("# " + comment);
    // Set before flush(), so a failure callback that calls finish() again returns at once.
    finished_ = true;
    flush();
}

void SessionRecorder::flush() {
    if (!failure_.empty()) return;
    // Cleared so that an old errno is not reported as the reason; if the flush sets none, the
    // general text is used.
    errno = 0;
    if (std::fflush(out_) == 0 && !std::ferror(out_)) return;
    failure_ = errno ? std::strerror(errno) : "the write failed";
    std::fprintf(stderr, "turncoat: the recording could not be written: %s; it ends here\n", failure_.c_str());
    if (on_failure) on_failure(failure_);
}

// `wait 3`, `press`, `sync`, `release` puts the press at the boundary three frames on and the
// release at the mouse poll of that same frame.
std::vector<TimedInput> session_input(const std::vector<ScriptLine>& lines) {
    std::vector<TimedInput> out;
    InputPoint at;
    for (const ScriptLine& l : lines) {
        switch (l.op) {
            case ScriptOp::wait:
                // `wait 0` stays in the same frame, so it must not clear the poll mark; otherwise
                // a second `sync` there would pass.
                if (l.a > 0) {
                    at.frame += static_cast<uint64_t>(l.a);
                    at.poll = false;
                }
                break;
            case ScriptOp::sync:
                if (at.poll)
                    throw ScriptError{l.line, "line " + std::to_string(l.line) + ": a second sync in one frame"};
                at.poll = true;
                break;
            case ScriptOp::move: out.push_back({at, InputEvent::move(l.a, l.b)}); break;
            case ScriptOp::press: out.push_back({at, InputEvent::press(l.a)}); break;
            case ScriptOp::release: out.push_back({at, InputEvent::release(l.a)}); break;
            case ScriptOp::key: out.push_back({at, InputEvent::key(l.a)}); break;
            case ScriptOp::wait_ms:
                throw ScriptError{l.line, "line " + std::to_string(l.line) + ": wait-ms cannot be replayed by frames"};
            case ScriptOp::seed:
            case ScriptOp::shot: break;
        }
    }
    return out;
}

}  // namespace host
