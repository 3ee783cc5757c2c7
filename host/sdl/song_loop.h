// Where a rendered song is at a given moment: the one place that decides how
// a repeating song turns, kept apart from the device so it can be checked on
// samples made up for the purpose.
#pragma once

#include <cstdint>

namespace host {

// The stereo frame a song plays `pos` frames after its start, from `pcm`
// (stereo 16-bit frames, `ready` of them rendered so far, `total` in all).
// A song that plays once is its frames in order, then silence. A repeating
// song is rendered for two passes of `pass` frames and the head of a third:
// after the second pass it turns back to the start of the second, again and
// again; over the first frames after each turn the true continuation of the
// second pass (the third pass's head) gives way to the start of the second,
// so the turn has no seam even where the synthesizer's notes do not repeat
// exactly from pass to pass. What is not rendered yet is silence.
inline void song_frame_at(const int16_t* pcm, uint64_t total, uint64_t ready, uint64_t pass, bool loops,
                          uint64_t pos, int& left, int& right) {
    left = right = 0;
    uint64_t at = pos;
    if (loops && pass > 0 && pos >= 2 * pass) {
        const uint64_t q = (pos - 2 * pass) % pass;
        at = pass + q;
        const uint64_t blend = total - 2 * pass;  // frames of the third pass's head
        if (q < blend && 2 * pass + q < ready && at < ready) {
            const int64_t w = int64_t(q), n = int64_t(blend);
            left = int((pcm[2 * (2 * pass + q)] * (n - w) + pcm[2 * at] * w) / n);
            right = int((pcm[2 * (2 * pass + q) + 1] * (n - w) + pcm[2 * at + 1] * w) / n);
            return;
        }
    }
    if (at < ready) {
        left = pcm[2 * at];
        right = pcm[2 * at + 1];
    }
}

}  // namespace host
