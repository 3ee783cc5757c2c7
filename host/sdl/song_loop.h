// SPDX-License-Identifier: MIT
// Where a rendered song is at a given moment: the one place that decides how
// a repeating song turns, kept apart from the device so it can be checked on
// samples made up for the purpose; and the store a song is rendered into,
// which keeps whole only what plays more than once.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace host {

// The stereo frame a song plays `pos` frames after its start, taken from
// `frame(i)`, which gives the rendered frame i as a pointer to its two
// samples (`ready` frames rendered so far, `total` in all).
// A song that plays once is its frames in order, then silence. A repeating
// song is rendered for two passes of `pass` frames and the head of a third:
// after the second pass it turns back to the start of the second, again and
// again; over the first frames after each turn the true continuation of the
// second pass (the third pass's head) gives way to the start of the second,
// so the turn has no seam even where the synthesizer's notes do not repeat
// exactly from pass to pass. What is not rendered yet is silence.
template <class Frame>
void song_frame_from(const Frame& frame, uint64_t total, uint64_t ready, uint64_t pass, bool loops, uint64_t pos,
                     int& left, int& right) {
    left = right = 0;
    uint64_t at = pos;
    if (loops && pass > 0 && pos >= 2 * pass) {
        const uint64_t q = (pos - 2 * pass) % pass;
        at = pass + q;
        const uint64_t blend = total - 2 * pass;  // frames of the third pass's head
        if (q < blend && 2 * pass + q < ready && at < ready) {
            const int64_t w = int64_t(q), n = int64_t(blend);
            const int16_t* head = frame(2 * pass + q);
            const int16_t* turn = frame(at);
            left = int((head[0] * (n - w) + turn[0] * w) / n);
            right = int((head[1] * (n - w) + turn[1] * w) / n);
            return;
        }
    }
    if (at < ready) {
        const int16_t* f = frame(at);
        left = f[0];
        right = f[1];
    }
}

// The same on one buffer of stereo 16-bit frames, all `total` of them.
inline void song_frame_at(const int16_t* pcm, uint64_t total, uint64_t ready, uint64_t pass, bool loops, uint64_t pos,
                          int& left, int& right) {
    song_frame_from([pcm](uint64_t i) { return pcm + 2 * i; }, total, ready, pass, loops, pos, left, right);
}

// The samples of one song as they are rendered. The frames from `kept_from`
// on (a repeating song's second pass and the head of its third, which play
// again and again) are kept whole; the frames before it play only once and
// pass through a ring of `ring_frames`, rendered a little ahead of where the
// song plays and overwritten once played. A song that plays once keeps
// nothing whole. The frames are pages of their own, mapped for the song and
// given back to the system when it goes (not left in the allocator's heap),
// and a page counts only once something is written on it: a repeating
// song's second pass takes memory only as the first one nears its end.
class SongStore {
public:
    SongStore() = default;
    SongStore(uint64_t total, uint64_t kept_from, uint64_t ring_frames)
        : total_(total),
          kept_from_(kept_from < total ? kept_from : total),
          ring_frames_(kept_from_ < ring_frames ? kept_from_ : ring_frames),
          ring_(2 * ring_frames_),
          kept_(2 * (total_ - kept_from_)) {}
    SongStore(SongStore&& o) noexcept { *this = std::move(o); }
    SongStore& operator=(SongStore&& o) noexcept {
        total_ = o.total_;
        kept_from_ = o.kept_from_;
        ring_frames_ = o.ring_frames_;
        ring_ = std::move(o.ring_);
        kept_ = std::move(o.kept_);
        return *this;
    }

    uint64_t total() const { return total_; }
    uint64_t kept_from() const { return kept_from_; }
    uint64_t ring_frames() const { return ring_frames_; }

    // Rendered frame i, for reading and for writing.
    const int16_t* frame(uint64_t i) const {
        return i >= kept_from_ ? &kept_[2 * (i - kept_from_)] : &ring_[2 * (i % ring_frames_)];
    }
    int16_t* frame(uint64_t i) { return const_cast<int16_t*>(static_cast<const SongStore&>(*this).frame(i)); }

    // The frames up to `end` may be rendered once the song has played up to
    // `played`: the ring never overwrites a frame not yet played.
    bool may_render_to(uint64_t end, uint64_t played) const {
        const uint64_t once = end < kept_from_ ? end : kept_from_;
        return once <= played + ring_frames_;
    }

    // The bytes mapped (those counted are the ones written to so far).
    uint64_t bytes() const { return (ring_.size() + kept_.size()) * sizeof(int16_t); }

private:
    // Zeroed samples in pages of their own.
    class Pages {
    public:
        Pages() = default;
        explicit Pages(uint64_t samples) : size_(samples) {
            if (size_ == 0) return;
            void* p =
                mmap(nullptr, size_ * sizeof(int16_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<int16_t*>(p);
        }
        Pages(const Pages&) = delete;
        Pages& operator=(const Pages&) = delete;
        Pages& operator=(Pages&& o) noexcept {
            std::swap(data_, o.data_);
            std::swap(size_, o.size_);
            return *this;
        }
        ~Pages() {
            if (data_) munmap(data_, size_ * sizeof(int16_t));
        }
        int16_t& operator[](uint64_t i) { return data_[i]; }
        const int16_t& operator[](uint64_t i) const { return data_[i]; }
        uint64_t size() const { return size_; }

    private:
        int16_t* data_ = nullptr;
        uint64_t size_ = 0;
    };

    uint64_t total_ = 0, kept_from_ = 0, ring_frames_ = 0;
    Pages ring_, kept_;
};

}  // namespace host
