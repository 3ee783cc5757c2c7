// SPDX-License-Identifier: MIT
#include "data/audio/voices.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace gen {

namespace {

// A quoted field: "text" (no escapes; a line never needs a double quote).
bool quoted(std::istream& in, std::string& out) {
    char c;
    if (!(in >> c) || c != '"') return false;
    out.clear();
    while (in.get(c)) {
        if (c == '"') return true;
        out += c;
    }
    return false;
}

}  // namespace

bool parse_voices(const std::string& text, std::vector<VoiceLine>& out, std::string& why) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // '#' outside the quotes starts a comment; inside them it is text.
        bool in_quotes = false;
        for (size_t at = 0; at < line.size(); ++at) {
            if (line[at] == '"') in_quotes = !in_quotes;
            if (line[at] == '#' && !in_quotes) {
                line.resize(at);
                break;
            }
        }
        std::istringstream words(line);
        VoiceLine v;
        v.line = number;
        if (!(words >> v.tag)) continue;
        std::string rest;
        if (!(words >> v.voice >> v.pitch >> v.speed >> v.amplitude) || !quoted(words, v.greeting) ||
            !quoted(words, v.victory) || (words >> rest)) {
            why = "line " + std::to_string(number) +
                  ": expected  tag voice pitch speed amplitude \"greeting\" \"victory\"";
            return false;
        }
        if (v.pitch < 0 || v.pitch > 99 || v.speed < 80 || v.speed > 450 || v.amplitude < 1 || v.amplitude > 200) {
            why = "line " + std::to_string(number) + ": pitch, speed or amplitude out of range";
            return false;
        }
        for (const std::string* s : {&v.greeting, &v.victory})
            if (s->empty() || (*s)[0] == '-') {
                // A line starting with '-' would read as an option to espeak-ng.
                why = "line " + std::to_string(number) + ": empty line or line starting with '-'";
                return false;
            }
        for (const VoiceLine& o : out)
            if (o.tag == v.tag) {
                why = "line " + std::to_string(number) + ": tag '" + v.tag + "' listed twice";
                return false;
            }
        out.push_back(v);
    }
    return true;
}

bool speak(const VoiceLine& v, const std::string& text, int speed, Samples& out, uint32_t& rate, std::string& why) {
    std::string path = (std::filesystem::temp_directory_path() / "tc-voice-XXXXXX.wav").string();
    int fd = mkstemps(path.data(), 4);
    if (fd < 0) {
        why = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return false;
    }
    close(fd);

    std::vector<std::string> args = {"espeak-ng",
                                     "-v",
                                     v.voice,
                                     "-p",
                                     std::to_string(v.pitch),
                                     "-s",
                                     std::to_string(speed),
                                     "-a",
                                     std::to_string(v.amplitude),
                                     "-w",
                                     path,
                                     text};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int err = posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        std::remove(path.c_str());
        why = err == ENOENT ? "espeak-ng is not installed (Debian package espeak-ng); "
                              "the voice clips are spoken by it"
                            : std::string("cannot start espeak-ng: ") + std::strerror(err);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    f.close();
    std::remove(path.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "espeak-ng failed with voice " + v.voice;
        return false;
    }
    std::string bad;
    if (!read_wav(bytes, out, rate, bad)) {
        why = "espeak-ng wrote no usable WAV (" + bad + ")";
        return false;
    }
    return true;
}

bool voice_clip(const VoiceLine& v, const std::string& text, std::vector<uint8_t>& pcm8, std::string& why) {
    const size_t room = kMaxSoundFile - kDwdHeader - 1;
    Samples s;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Each try speaks 15% faster than the one before.
        int speed = v.speed * (100 + 15 * attempt) / 100;
        uint32_t rate = 0;
        if (!speak(v, text, speed, s, rate, why)) return false;
        if (rate != 2 * kClipRate) {
            why = "espeak-ng spoke at " + std::to_string(rate) + " Hz, expected 22050";
            return false;
        }
        s = halve_rate(s);
        trim_silence(s, 0.02, kClipRate / 50);  // keep 20 ms around the words
        if (s.size() <= room) break;
    }
    if (s.empty()) {
        why = "espeak-ng said nothing for \"" + text + "\"";
        return false;
    }
    if (s.size() > room) s.resize(room);  // still too long: cut, the fade hides the cut
    // A voice with almost all of its energy below 1 kHz (a husky whisper, a
    // deep wizard, the robot's buzz) sounds muffled through a small speaker:
    // its presence band, 1.5 to 4 kHz, is lifted a decibel at a time until a
    // tenth of its energy lies above 1 kHz, by 18 dB at most (Vera Venom's
    // second line takes all 18 and reaches 9 %).
    Samples lifted = s;
    for (int db = 1; db <= 18 && energy_above(lifted, kClipRate, 1000) < 0.10; ++db) {
        lifted = s;
        presence(lifted, kClipRate, 2000, db);
    }
    s = lifted;
    // Levels: every clip aims at the same loudness of its voiced part (-15
    // dBFS); the limiter keeps the odd loud vowel from clipping.
    match_level(s, 0.178, 0.95);
    fade(s, kClipRate / 200, kClipRate / 50);  // 5 ms in, 20 ms out
    pcm8 = to_u8(s);
    return true;
}

}  // namespace gen
