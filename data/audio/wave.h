// SPDX-License-Identifier: MIT
// Sample handling for the generator's digitized sounds: reading the 16-bit
// WAV that espeak-ng writes, turning it into the game's 8-bit 11,025 Hz
// clips, and writing those as .dwd files (a plain RIFF/WAVE file).
//
// Everything here is plain arithmetic without randomness, so the same input
// gives the same bytes on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

// The rate of every clip and effect the generator writes.
constexpr uint32_t kClipRate = 11025;
// The game's sound buffer holds 65,535 bytes; a .dwd must fit in it whole.
constexpr size_t kMaxSoundFile = 65535;
// Bytes in front of the samples of a .dwd written by dwd_bytes.
constexpr size_t kDwdHeader = 44;

// Samples as numbers in -1..1.
using Samples = std::vector<double>;

// Reads a PCM WAV (16-bit, or 8-bit unsigned) of one channel. Returns false
// with a reason in `why` when the bytes are not such a file.
bool read_wav(const std::vector<uint8_t>& bytes, Samples& out, uint32_t& rate, std::string& why);

// A RIFF/WAVE file: "fmt " chunk PCM, one channel, 8 bits, `rate`; then "data".
std::vector<uint8_t> dwd_bytes(const std::vector<uint8_t>& pcm8, uint32_t rate);

// Low-pass (cut-off a little below the new Nyquist frequency) and keep every
// second sample: 22,050 Hz in, 11,025 Hz out.
Samples halve_rate(const Samples& in);

// Drops the quiet head and tail (below `threshold` of the peak), keeping
// `margin` samples of lead-in and tail. An all-silent clip becomes empty.
void trim_silence(Samples& s, double threshold, size_t margin);

// Raises or lowers the clip so the loudness of its voiced part (the RMS of
// the 10 ms blocks that are not near-silent) meets `target_rms`, and holds
// the peaks under `ceiling` with a smooth look-ahead limiter, so nothing
// clips. A clip with unusually sharp peaks may end a little below the target.
void match_level(Samples& s, double target_rms, double ceiling);

// Linear fades over the first `in` and the last `out` samples.
void fade(Samples& s, size_t in, size_t out);

// 8-bit unsigned samples (128 = silence), rounded to nearest, no dither.
std::vector<uint8_t> to_u8(const Samples& s);

// RMS of the voiced 10 ms blocks (the loudness match_level works with).
double voiced_rms(const Samples& s, uint32_t rate);

// The share (0..1) of a clip's energy above `hz`, from the spectra of its
// Hann-windowed 512-sample frames.
double energy_above(const Samples& s, uint32_t rate, double hz);

// A peaking lift of `db` decibels centred on `hz`, about two octaves wide at
// half its height (an RBJ peaking biquad with Q 0.7): the presence band of a
// voice.
void presence(Samples& s, uint32_t rate, double hz, double db);

}  // namespace gen
