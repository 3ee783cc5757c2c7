/*
 * Turns input events into script lines that take effect at a frame boundary or mouse poll. The
 * input methods only queue text in pending_; commit writes the queue behind the frames elapsed
 * since the last written lines, and finish closes the script. Output goes through write and flush,
 * which share failure_ as a latch.
 */
#include "host/sdl/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

SessionRecorder::SessionRecorder(std::FILE* out) : out_(out) {}

namespace {
const char* button_name(int bit) { return bit == 2 ? "right" : "left"; }
}  // namespace

void SessionRecorder::press(int bit) { pending_.push_back(std::string("press ") + button_name(bit)); }
void SessionRecorder::release(int bit) { pending_.push_back(std::string("release ") + button_name(bit)); }

void SessionRecorder::key(int code) {
    switch (code) {
        case 27: pending_.push_back("key esc"); break;
        case 13: pending_.push_back("key enter"); break;
        case 8: pending_.push_back("key backspace"); break;
        case 32: pending_.push_back("key space"); break;
        // Only the low byte is kept: 321 becomes "key 65".
        default: pending_.push_back("key " + std::to_string(code & 0xFF)); break;
    }
}

void SessionRecorder::pointer(int x, int y) {
    if (x == mx_ && y == my_) return;
    mx_ = x;
    my_ = y;
    pending_.push_back("move " + std::to_string(x) + " " + std::to_string(y));
}

void SessionRecorder::set_limits(int minx, int maxx, int miny, int maxy) {
    minx_ = minx;
    maxx_ = maxx;
    miny_ = miny;
    maxy_ = maxy;
    // No move line is queued for this shift. With x at 160 and a new maximum of 100, mx_ becomes
    // 100, so a later pointer at 100 with y unchanged adds nothing.
    mx_ = std::clamp(mx_, minx_, maxx_);
    my_ = std::clamp(my_, miny_, maxy_);
}

// With nothing queued, written_frame_ stays put, so idle frames add up into one wait. Last lines
// at frame 10, a poll at 14: "wait 4", "sync", then the input; another poll in frame 14 writes
// just "sync" and its input.
void SessionRecorder::commit(bool poll) {
    if (pending_.empty() || finished_) return;
    // A `wait` ends at the boundary of its frame; input read at a mouse poll
    // within that frame waits one `sync` more (the first poll after the
    // boundary is this one: two polls without a present between them would
    // be two frames).
    if (clock_.frames > written_frame_) write("wait " + std::to_string(clock_.frames - written_frame_));
    if (poll) write("sync");
    written_frame_ = clock_.frames;
    for (const std::string& l : pending_) write(l);
    pending_.clear();
    flush();
}

void SessionRecorder::write(const std::string& line) {
    if (!failure_.empty()) return;
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
}

void SessionRecorder::flush() {
    if (!failure_.empty()) return;
    // Cleared so that an old error is not reported as this one's reason; ferror also catches an
    // earlier fputs that failed.
    errno = 0;
    if (std::fflush(out_) == 0 && !std::ferror(out_)) return;
    failure_ = errno ? std::strerror(errno) : "the write failed";
    std::fprintf(stderr, "turncoat: the recording could not be written: %s; it ends here\n", failure_.c_str());
    if (on_failure) on_failure(failure_);
}

void SessionRecorder::finish(const std::string& comment) {
    if (finished_) return;
    // Input still queued never reached a boundary or poll, so it is dropped.
    pending_.clear();
    if (clock_.frames > written_frame_) write("wait " + std::to_string(clock_.frames - written_frame_));
    written_frame_ = clock_.frames;
    if (!comment.empty()) write("# " + comment);
    finished_ = true;
    flush();
}

}  // namespace host
