// SPDX-License-Identifier: MIT
#include "data/audio/audio.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "data/audio/effects.h"
#include "data/audio/score.h"
#include "data/audio/voices.h"
#include "data/audio/wave.h"
#include "sound/sound.h"

namespace gen {

namespace {

bool read_text(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "make_audio: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool write_clip(const std::string& path, const std::vector<uint8_t>& pcm8) {
    std::vector<uint8_t> dwd = dwd_bytes(pcm8, kClipRate);
    if (dwd.size() >= kMaxSoundFile) {
        std::fprintf(stderr, "make_audio: %s would be %zu bytes, more than the 65,535 the game reads\n", path.c_str(),
                     dwd.size());
        return false;
    }
    return write_bytes(path, dwd);
}

// Song files by song number: the score each one is compiled from.
struct SongSource {
    const char* file;
    const char* score;
};
const SongSource kSongs[5] = {
    {"qzl1.dwm", "menu.txt"},        // song 0: main menu, loops
    {"qzl2.dwm", "match.txt"},       // song 1: during a match, loops
    {"qzl3.dwm", "opening.txt"},     // song 2: the opening tune, once
    {"qzl4.dwm", "tournament.txt"},  // song 3: the tournament, loops
    {"qzl5.dwm", "jingle.txt"},      // song 4: before a match, once
};

}  // namespace

bool make_audio(const std::string& outdir, const std::string& srcdir) {
    // The move effects.
    struct Effect {
        const char* file;
        Samples (*make)();
    };
    for (const Effect& e :
         {Effect{"qzcopy.dwd", effect_copy}, Effect{"qzjump.dwd", effect_jump}, Effect{"qzflip.dwd", effect_flip}})
        if (!write_clip(outdir + "/" + e.file, to_u8(e.make()))) return false;

    std::string text, why;

    // The songs (before the voices: a mistake in a score shows at once).
    for (const SongSource& s : kSongs) {
        const std::string path = srcdir + "/songs/" + s.score;
        if (!read_text(path, text)) {
            std::fprintf(stderr, "make_audio: cannot read %s\n", path.c_str());
            return false;
        }
        std::vector<uint8_t> smf;
        ScoreInfo info;
        if (!compile_score(text, smf, info, why)) {
            std::fprintf(stderr, "make_audio: %s: %s\n", path.c_str(), why.c_str());
            return false;
        }
        if (smf.size() >= kMaxSoundFile) {
            std::fprintf(stderr, "make_audio: %s makes %zu bytes, more than the 65,535 the game reads\n", path.c_str(),
                         smf.size());
            return false;
        }
        if (!write_bytes(outdir + "/" + s.file, smf)) return false;
    }

    // The voices: every tag of the game's table needs its line in voices.txt.
    const std::string table = srcdir + "/voices.txt";
    if (!read_text(table, text)) {
        std::fprintf(stderr, "make_audio: cannot read %s\n", table.c_str());
        return false;
    }
    std::vector<VoiceLine> voices;
    if (!parse_voices(text, voices, why)) {
        std::fprintf(stderr, "make_audio: %s: %s\n", table.c_str(), why.c_str());
        return false;
    }
    struct Clip {
        const VoiceLine* voice;
        const std::string* text;
        std::string file;
        std::vector<uint8_t> pcm8;
        std::string why;
        bool ok = false;
    };
    std::vector<Clip> clips;
    for (const char* tag : voicetag) {
        const VoiceLine* v = nullptr;
        for (const VoiceLine& l : voices)
            if (l.tag == tag) v = &l;
        if (!v) {
            std::fprintf(stderr, "make_audio: %s has no line for the character '%s'\n", table.c_str(), tag);
            return false;
        }
        clips.push_back({v, &v->greeting, outdir + "/qz" + tag + "1.dwd", {}, {}, false});
        clips.push_back({v, &v->victory, outdir + "/qz" + tag + "2.dwd", {}, {}, false});
    }
    // espeak-ng takes most of the time: speak eight lines at once. Each clip
    // depends on its own line only, so the bytes do not depend on the order.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < clips.size();)
            clips[i].ok = voice_clip(*clips[i].voice, *clips[i].text, clips[i].pcm8, clips[i].why);
    };
    std::vector<std::thread> workers;
    for (int n = 0; n < 8; ++n) workers.emplace_back(worker);
    for (std::thread& t : workers) t.join();
    for (const Clip& c : clips) {
        if (!c.ok) {
            std::fprintf(stderr, "make_audio: %s line %d: %s\n", table.c_str(), c.voice->line, c.why.c_str());
            return false;
        }
        if (!write_clip(c.file, c.pcm8)) return false;
    }
    return true;
}

}  // namespace gen
