// SPDX-License-Identifier: MIT
#include "data/audio/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gen {

namespace {

const double kPi = 3.14159265358979323846;
const double kRate = kClipRate;

// Attack/decay envelope: rises over `attack` seconds, holds, and falls
// exponentially-ish to 0 at `length`.
double envelope(double t, double attack, double length) {
    if (t < attack) return t / attack;
    double r = (t - attack) / (length - attack);
    r = std::clamp(r, 0.0, 1.0);
    return (1 - r) * (1 - r);
}

// A soft square: a sine pushed towards a square, brighter than a sine
// without the hard edges of a true square at this low rate.
double soft_square(double phase, double drive) { return std::tanh(drive * std::sin(phase)) / std::tanh(drive); }

// Noise from a fixed linear congruential sequence, so the bytes repeat.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// Brings the effect to a loudness under the voices' (the effects come with
// every move, the voices are the event) and near the music's: in a match of
// computers they fire several times a second, and 11 dB over the song they
// drowned it.
void finish(Samples& s) {
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    double rms = voiced_rms(s, kClipRate);
    if (peak > 0 && rms > 0) {
        double gain = std::min(0.11 / rms, 0.9 / peak);
        for (double& v : s) v *= gain;
    }
    // A few milliseconds of fade at both ends: no click when the sound
    // starts or stops.
    fade(s, size_t(0.004 * kRate), size_t(0.008 * kRate));
}

}  // namespace

Samples effect_copy() {
    // 0.12 s: a blip whose pitch rises an octave (660 to 1320 Hz) in the first
    // 70 ms, with a quieter fifth above it for sparkle.
    const double length = 0.12;
    Samples s(size_t(length * kRate));
    double phase = 0, phase2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double rise = std::min(t / 0.07, 1.0);
        double f = 660.0 * std::pow(2.0, rise);
        phase += 2 * kPi * f / kRate;
        phase2 += 2 * kPi * f * 1.5 / kRate;
        double v = soft_square(phase, 1.4) + 0.25 * std::sin(phase2);
        s[i] = v * envelope(t, 0.006, length);
    }
    finish(s);
    return s;
}

Samples effect_jump() {
    // 0.26 s: a spring - a tone that shoots up from 180 to 720 Hz and wobbles
    // as it settles - over a breath of band-passed noise that sweeps up and
    // down with the hop.
    const double length = 0.26;
    Samples s(size_t(length * kRate));
    Noise noise;
    double phase = 0;
    // Two-pole resonant band-pass for the whoosh (state-variable filter).
    double low = 0, band = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double up = std::min(t / 0.09, 1.0);
        double f = 180.0 * std::pow(4.0, up * (2 - up));  // eases into 720 Hz
        f *= 1.0 + 0.06 * std::sin(2 * kPi * 22 * t) * std::exp(-t * 8);
        phase += 2 * kPi * f / kRate;
        double tone = std::sin(phase) + 0.3 * std::sin(2 * phase);

        double centre = 500 + 2200 * std::sin(kPi * std::min(t / length, 1.0));
        double g = 2 * std::sin(kPi * centre / kRate);
        double high = noise.next() - low - 0.35 * band;
        band += g * high;
        low += g * band;
        double whoosh = band * 0.4;

        double hump = std::sin(kPi * std::min(t / length, 1.0));
        s[i] = tone * envelope(t, 0.008, length) * 0.8 + whoosh * hump;
    }
    finish(s);
    return s;
}

Samples effect_flip() {
    // 0.22 s: a zap - a bright tone falling fast from 2,400 to 300 Hz, its
    // frequency shaken by a 55 Hz buzz, with a crackle of noise at the start.
    const double length = 0.22;
    Samples s(size_t(length * kRate));
    Noise noise;
    double phase = 0, buzz = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double f = 300.0 + 2100.0 * std::exp(-t / 0.05);
        buzz += 2 * kPi * 55 / kRate;
        f *= 1.0 + 0.15 * std::sin(buzz);
        phase += 2 * kPi * f / kRate;
        double v = soft_square(phase, 3.0);
        double crackle = noise.next() * std::exp(-t / 0.02) * 0.5;
        s[i] = (v + crackle) * envelope(t, 0.003, length);
    }
    finish(s);
    return s;
}

}  // namespace gen
