// SPDX-License-Identifier: MIT
#include "data/audio/wave.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace gen {

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void puttag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

bool tag_is(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    return std::equal(tag, tag + 4, b.begin() + long(at));
}

}  // namespace

bool read_wav(const std::vector<uint8_t>& b, Samples& out, uint32_t& rate, std::string& why) {
    out.clear();
    if (b.size() < 12 || !tag_is(b, 0, "RIFF") || !tag_is(b, 8, "WAVE")) {
        why = "not a RIFF/WAVE file";
        return false;
    }
    bool have_fmt = false;
    uint16_t bits = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t len = le32(b, at + 4);
        size_t body = at + 8;
        // A writer that streams may leave a size it could not know yet: take
        // what is there.
        size_t avail = std::min<size_t>(len, b.size() - body);
        if (tag_is(b, at, "fmt ")) {
            if (avail < 16) {
                why = "short fmt chunk";
                return false;
            }
            uint16_t format = le16(b, body);
            uint16_t channels = le16(b, body + 2);
            rate = le32(b, body + 4);
            bits = le16(b, body + 14);
            if (format != 1 || channels != 1 || (bits != 16 && bits != 8)) {
                why = "not 8- or 16-bit mono PCM";
                return false;
            }
            have_fmt = true;
        } else if (tag_is(b, at, "data")) {
            if (!have_fmt) {
                why = "data before fmt";
                return false;
            }
            if (bits == 16) {
                for (size_t i = 0; i + 1 < avail; i += 2) out.push_back(int16_t(le16(b, body + i)) / 32768.0);
            } else {
                for (size_t i = 0; i < avail; ++i) out.push_back((b[body + i] - 128) / 128.0);
            }
            return true;
        }
        at = body + avail + (avail & 1);
    }
    why = "no data chunk";
    return false;
}

std::vector<uint8_t> dwd_bytes(const std::vector<uint8_t>& pcm8, uint32_t rate) {
    std::vector<uint8_t> b;
    uint32_t n = uint32_t(pcm8.size());
    b.reserve(kDwdHeader + n + 1);
    puttag(b, "RIFF");
    put32(b, 36 + n + (n & 1));
    puttag(b, "WAVE");
    puttag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, rate);
    put32(b, rate);  // bytes per second
    put16(b, 1);     // block align
    put16(b, 8);     // bits per sample
    puttag(b, "data");
    put32(b, n);
    for (uint8_t v : pcm8) b.push_back(v);
    if (n & 1) b.push_back(128);  // chunks are padded to even length
    return b;
}

Samples halve_rate(const Samples& in) {
    // Windowed-sinc low-pass at 4,800 Hz of 22,050 Hz (Blackman window, 63
    // taps): leaves a guard band below the new 5,512 Hz Nyquist frequency, so
    // what is folded back by dropping every second sample is far down.
    constexpr int kTaps = 63;
    constexpr int kHalf = kTaps / 2;
    const double pi = 3.14159265358979323846;
    const double fc = 4800.0 / 22050.0;  // cycles per input sample
    double h[kTaps];
    double sum = 0;
    for (int i = 0; i < kTaps; ++i) {
        int m = i - kHalf;
        double sinc = m == 0 ? 2 * fc : std::sin(2 * pi * fc * m) / (pi * m);
        double w = 0.42 - 0.5 * std::cos(2 * pi * i / (kTaps - 1)) + 0.08 * std::cos(4 * pi * i / (kTaps - 1));
        h[i] = sinc * w;
        sum += h[i];
    }
    for (double& v : h) v /= sum;  // unity gain at 0 Hz

    Samples out;
    out.reserve(in.size() / 2 + 1);
    const long n = long(in.size());
    for (long c = 0; c < n; c += 2) {
        double acc = 0;
        for (int i = 0; i < kTaps; ++i) {
            long k = c + i - kHalf;
            if (k >= 0 && k < n) acc += h[i] * in[size_t(k)];
        }
        out.push_back(acc);
    }
    return out;
}

void trim_silence(Samples& s, double threshold, size_t margin) {
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    if (peak == 0) {
        s.clear();
        return;
    }
    double limit = threshold * peak;
    size_t first = 0, last = s.size();
    while (first < s.size() && std::fabs(s[first]) < limit) ++first;
    while (last > first && std::fabs(s[last - 1]) < limit) --last;
    first = first > margin ? first - margin : 0;
    last = std::min(s.size(), last + margin);
    s = Samples(s.begin() + long(first), s.begin() + long(last));
}

double voiced_rms(const Samples& s, uint32_t rate) {
    // Blocks of 10 ms; a block counts as voiced when its own RMS is within
    // 30 dB of the loudest block, so pauses between words do not water the
    // figure down.
    size_t block = std::max<size_t>(1, rate / 100);
    std::vector<double> energy;
    for (size_t at = 0; at < s.size(); at += block) {
        size_t end = std::min(s.size(), at + block);
        double e = 0;
        for (size_t i = at; i < end; ++i) e += s[i] * s[i];
        energy.push_back(e / double(end - at));
    }
    double loudest = 0;
    for (double e : energy) loudest = std::max(loudest, e);
    if (loudest == 0) return 0;
    double sum = 0;
    size_t count = 0;
    for (double e : energy)
        if (e >= loudest * 1e-3) {
            sum += e;
            ++count;
        }
    return std::sqrt(sum / double(count));
}

namespace {

void level_once(Samples& s, double target_rms, double ceiling) {
    double rms = voiced_rms(s, kClipRate);
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    if (rms == 0 || peak == 0) return;
    // The limiter may take a peak down by at most 10 dB; a clip whose
    // peaks stand out further stays a little below the target instead.
    double gain = std::min(target_rms / rms, 3.16 * ceiling / peak);
    const long n = long(s.size());
    for (double& v : s) v *= gain;

    // Look-ahead peak limiter. need[i] is the gain sample i needs to stay
    // under the ceiling; the minimum of it over +-2 ms, released slowly
    // (about 60 ms) and then averaged over +-1 ms, never exceeds the need
    // of any sample it is applied to, and changes smoothly enough not to
    // crackle.
    const long look = long(kClipRate / 500);  // 2 ms
    std::vector<double> need(static_cast<size_t>(n), 1.0);
    for (long i = 0; i < n; ++i) {
        double a = std::fabs(s[size_t(i)]);
        if (a > ceiling) need[size_t(i)] = ceiling / a;
    }
    std::vector<double> held(static_cast<size_t>(n));
    const double release = 1.0 / (0.06 * kClipRate);
    double g = 1.0;
    for (long i = 0; i < n; ++i) {
        double m = 1.0;
        for (long k = std::max(0L, i - look); k <= std::min(n - 1, i + look); ++k) m = std::min(m, need[size_t(k)]);
        g = std::min(m, g + (1.0 - g) * release);
        held[size_t(i)] = g;
    }
    const long half = look / 2;
    for (long i = 0; i < n; ++i) {
        double sum = 0;
        long count = 0;
        for (long k = i - half; k <= i + half; ++k) {
            sum += held[size_t(std::clamp(k, 0L, n - 1))];
            ++count;
        }
        double v = s[size_t(i)] * (sum / double(count));
        s[size_t(i)] = std::clamp(v, -ceiling, ceiling);
    }
}

}  // namespace

void match_level(Samples& s, double target_rms, double ceiling) {
    // Limiting takes a little loudness away again; a second and third pass
    // make up for it.
    for (int pass = 0; pass < 3; ++pass) level_once(s, target_rms, ceiling);
}

void fade(Samples& s, size_t in, size_t out) {
    size_t n = s.size();
    in = std::min(in, n);
    out = std::min(out, n);
    for (size_t i = 0; i < in; ++i) s[i] *= double(i) / double(in);
    for (size_t i = 0; i < out; ++i) s[n - 1 - i] *= double(i) / double(out);
}

std::vector<uint8_t> to_u8(const Samples& s) {
    std::vector<uint8_t> out;
    out.reserve(s.size());
    for (double v : s) {
        long q = std::lround(v * 127.0) + 128;
        out.push_back(uint8_t(std::clamp(q, 1L, 255L)));
    }
    return out;
}

double energy_above(const Samples& s, uint32_t rate, double hz) {
    constexpr size_t kFrame = 512;
    const double pi = 3.14159265358979323846;
    double above = 0, all = 0;
    std::vector<std::complex<double>> x(kFrame);
    for (size_t start = 0; start + kFrame <= s.size(); start += kFrame / 2) {
        for (size_t i = 0; i < kFrame; ++i) x[i] = s[start + i] * (0.5 - 0.5 * std::cos(2 * pi * double(i) / kFrame));
        // Radix-2 FFT in place: bit reversal, then the butterflies.
        for (size_t i = 1, j = 0; i < kFrame; ++i) {
            size_t bit = kFrame >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(x[i], x[j]);
        }
        for (size_t len = 2; len <= kFrame; len <<= 1) {
            const std::complex<double> w = std::polar(1.0, -2 * pi / double(len));
            for (size_t i = 0; i < kFrame; i += len) {
                std::complex<double> wk = 1;
                for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                    const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * wk;
                    x[i + k] = u + v;
                    x[i + k + len / 2] = u - v;
                }
            }
        }
        for (size_t k = 1; k < kFrame / 2; ++k) {
            const double e = std::norm(x[k]);
            all += e;
            if (double(k) * rate / kFrame > hz) above += e;
        }
    }
    return all > 0 ? above / all : 0;
}

void presence(Samples& s, uint32_t rate, double hz, double db) {
    const double pi = 3.14159265358979323846;
    const double a = std::pow(10.0, db / 40), w0 = 2 * pi * hz / rate, alpha = std::sin(w0) / (2 * 0.7);  // Q 0.7
    const double b0 = 1 + alpha * a, b1 = -2 * std::cos(w0), b2 = 1 - alpha * a;
    const double a0 = 1 + alpha / a, a1 = -2 * std::cos(w0), a2 = 1 - alpha / a;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : s) {
        const double y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

}  // namespace gen
