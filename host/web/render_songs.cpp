// SPDX-License-Identifier: MIT
// Renders the game's songs ahead of time for the browser edition, which has
// no synthesizer: FluidSynth with the desktop's settings (host/synth.h)
// and event dispatch, so a song sounds as it does in the window.
//
//   render-songs SOUNDFONT OUTDIR FILE.dwm...
//
// For each song NAME.dwm it writes OUTDIR/NAME.wav: one pass from a fresh
// synthesizer, followed by the tail that keeps sounding after the pass (notes
// released at its end). The page plays a song that plays once as the whole
// file and ends its status at the end of the pass, as the desktop does; a
// repeating song plays the pass first and then loops the pass with the tail
// laid over its start, which is what the synthesizer sounds like when the
// song turns back to its start. OUTDIR/NAME.ref.wav is three passes rendered
// without a break, the reference the loop's seam is measured against.
// One line a song goes to standard output: NAME KEY FRAMES TAILFRAMES.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/midi.h"
#include "host/synth.h"
#include "host/web/song_key.h"

namespace {

struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    explicit Synth(const std::string& soundfont) {
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        settings = new_fluid_settings();
        host::synth::configure(settings);
        synth = new_fluid_synth(settings);
        if (!synth || fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED) {
            std::fprintf(stderr, "render-songs: cannot load the soundfont %s\n", soundfont.c_str());
            std::exit(1);
        }
        host::synth::reset_all_channels(synth);
    }
    ~Synth() {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    void write(size_t frames, std::vector<int16_t>& out) {
        std::vector<float> l(frames), r(frames);
        if (frames) fluid_synth_write_float(synth, static_cast<int>(frames), l.data(), 0, 1, r.data(), 0, 1);
        for (size_t i = 0; i < frames; ++i) {
            out.push_back(host::synth::to_s16(l[i]));
            out.push_back(host::synth::to_s16(r[i]));
        }
    }
};

// `passes` passes of the song without a break, as the desktop's hook plays a
// repeating song: events due at a frame go out before that frame is rendered.
void render_passes(Synth& s, const host::MidiSong& song, uint64_t length, int passes, std::vector<int16_t>& out) {
    const int rate = host::synth::rate;
    for (int p = 0; p < passes; ++p) {
        uint64_t position = 0;
        size_t next = 0;
        while (position < length || next < song.events.size()) {
            while (next < song.events.size() && uint64_t(song.events[next].time_us) * rate / 1000000 <= position)
                host::synth::dispatch(s.synth, song.events[next++]);
            uint64_t until = next < song.events.size() ? uint64_t(song.events[next].time_us) * rate / 1000000 : length;
            if (until <= position) {
                if (next >= song.events.size()) break;
                continue;
            }
            s.write(size_t(until - position), out);
            position = until;
        }
    }
}

// What still sounds after the last pass: until it has been silent for a
// tenth of a second, five seconds at most.
size_t render_tail(Synth& s, std::vector<int16_t>& out) {
    const int rate = host::synth::rate;
    const size_t block = 256;
    size_t frames = 0, quiet = 0;
    while (frames < size_t(5 * rate) && quiet < size_t(rate / 10)) {
        size_t at = out.size();
        s.write(block, out);
        bool silent = std::all_of(out.begin() + long(at), out.end(), [](int16_t v) { return std::abs(v) <= 3; });
        quiet = silent ? quiet + block : 0;
        frames += block;
    }
    // The silent blocks at the end are not kept.
    size_t keep = frames - std::min(frames, quiet);
    out.resize(out.size() - 2 * (frames - keep));
    return keep;
}

void put32(std::ofstream& f, uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 0xFF));
}
void put16(std::ofstream& f, uint16_t v) {
    f.put(char(v & 0xFF));
    f.put(char(v >> 8));
}

bool write_wav(const std::string& path, const std::vector<int16_t>& pcm) {
    std::ofstream f(path, std::ios::binary);
    const uint32_t bytes = uint32_t(pcm.size() * 2);
    f.write("RIFF", 4);
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, 2);
    put32(f, host::synth::rate);
    put32(f, host::synth::rate * 4);
    put16(f, 4);
    put16(f, 16);
    f.write("data", 4);
    put32(f, bytes);
    for (int16_t v : pcm) put16(f, uint16_t(v));
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: render-songs SOUNDFONT OUTDIR FILE.dwm...\n");
        return 2;
    }
    const std::string soundfont = argv[1], outdir = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string path = argv[i];
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        host::MidiSong song;
        if (bytes.empty() || !host::parse_midi(bytes.data(), bytes.size(), song)) {
            std::fprintf(stderr, "render-songs: %s is not a song\n", path.c_str());
            return 1;
        }
        std::string name = path.substr(path.find_last_of('/') + 1);
        name = name.substr(0, name.find('.'));
        const uint64_t length = host::song_frames(song, host::synth::rate);

        std::vector<int16_t> once;
        size_t tail;
        {
            Synth s(soundfont);
            render_passes(s, song, length, 1, once);
            tail = render_tail(s, once);
        }
        std::vector<int16_t> ref;
        {
            Synth s(soundfont);
            render_passes(s, song, length, 3, ref);
        }
        if (!write_wav(outdir + "/" + name + ".wav", once) || !write_wav(outdir + "/" + name + ".ref.wav", ref)) {
            std::fprintf(stderr, "render-songs: cannot write into %s\n", outdir.c_str());
            return 1;
        }
        std::printf("%s %s %llu %zu\n", name.c_str(), host::song_key(song).c_str(),
                    static_cast<unsigned long long>(length), tail);
    }
    return 0;
}
