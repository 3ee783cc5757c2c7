// SPDX-License-Identifier: MIT
// The generated sounds and songs, and the generator code that makes them:
// the sample conversion, the score notation and the voice table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/audio/audio.h"
#include "data/audio/score.h"
#include "data/audio/voices.h"
#include "data/audio/wave.h"
#include "host/midi.h"
#include "sound/dws.h"
#include "sound/sound.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::read_file;

namespace {

const double kPi = 3.14159265358979323846;

std::vector<std::string> sound_files() {
    std::vector<std::string> names = {"qzcopy.dwd", "qzjump.dwd", "qzflip.dwd"};
    for (int n = 1; n <= 2; ++n)
        for (const char* tag : voicetag) names.push_back(std::string("qz") + tag + char('0' + n) + ".dwd");
    return names;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

gen::Samples sine(double freq, double amp, double seconds, uint32_t rate) {
    gen::Samples s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amp * std::sin(2 * kPi * freq * double(i) / rate);
    return s;
}

double peak_of(const gen::Samples& s) {
    double p = 0;
    for (double v : s) p = std::max(p, std::fabs(v));
    return p;
}

// Compiles a score and reads it back the way the game's music player does.
host::MidiSong play(const std::string& score) {
    std::vector<uint8_t> smf;
    gen::ScoreInfo info;
    std::string why;
    EXPECT_TRUE(gen::compile_score(score, smf, info, why)) << why;
    host::MidiSong song;
    EXPECT_TRUE(host::parse_midi(smf.data(), smf.size(), song));
    return song;
}

std::vector<host::MidiEvent> note_ons(const host::MidiSong& s) {
    std::vector<host::MidiEvent> out;
    for (const auto& e : s.events)
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0) out.push_back(e);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- the files

TEST(AudioFiles, EverySoundIsAnEightBitMonoWavTheKitReads) {
    for (const std::string& name : sound_files()) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> b = read_file(testsupport::data_dir() + "/" + name);
        ASSERT_GE(b.size(), gen::kDwdHeader + 100);
        ASSERT_LT(b.size(), 65535u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(b[20] | b[21] << 8, 1);  // PCM
        EXPECT_EQ(b[22] | b[23] << 8, 1);  // mono
        EXPECT_EQ(b[34] | b[35] << 8, 8);  // bits
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        uint32_t n = le32(b, 40);
        EXPECT_EQ(gen::kDwdHeader + n + (n & 1), b.size());

        dws::snd_length = int(b.size());
        uint16_t rate = 0;
        ASSERT_EQ(DWS_DGETRATEFROMDWD(b.data(), &rate), 1);
        EXPECT_EQ(rate, 11025);

        // Starts and ends at rest (no click), never touches the rails, and
        // has something to hear.
        const uint8_t* pcm = b.data() + gen::kDwdHeader;
        EXPECT_NEAR(pcm[0], 128, 2);
        EXPECT_NEAR(pcm[n - 1], 128, 2);
        int lo = *std::min_element(pcm, pcm + n), hi = *std::max_element(pcm, pcm + n);
        EXPECT_GT(lo, 0);
        EXPECT_LT(hi, 255);
        EXPECT_GT(hi - lo, 80);
    }
}

TEST(AudioFiles, EffectsAreShortAndClipsFitTheBuffer) {
    for (const std::string& name : sound_files()) {
        SCOPED_TRACE(name);
        gen::Samples s;
        uint32_t rate = 0;
        std::string why;
        ASSERT_TRUE(gen::read_wav(read_file(testsupport::data_dir() + "/" + name), s, rate, why)) << why;
        double seconds = double(s.size()) / rate;
        if (name == "qzcopy.dwd" || name == "qzjump.dwd" || name == "qzflip.dwd") {
            EXPECT_LT(seconds, 0.35);
            EXPECT_GT(seconds, 0.05);
            // Near the music's level, not 11 dB over it: at most -19 dBFS
            // over the sounding part (the voices sit at -15).
            EXPECT_LE(20 * std::log10(gen::voiced_rms(s, rate)), -19.0);
        } else {
            EXPECT_GT(seconds, 0.8);  // a whole spoken line, not a cut-off word
            EXPECT_LT(seconds, 5.95);
        }
    }
}

TEST(AudioFiles, VoiceClipsHaveMatchedLevels) {
    double lo = 1, hi = 0;
    for (const std::string& name : sound_files()) {
        if (name == "qzcopy.dwd" || name == "qzjump.dwd" || name == "qzflip.dwd") continue;
        gen::Samples s;
        uint32_t rate = 0;
        std::string why;
        ASSERT_TRUE(gen::read_wav(read_file(testsupport::data_dir() + "/" + name), s, rate, why));
        double rms = gen::voiced_rms(s, rate);
        lo = std::min(lo, rms);
        hi = std::max(hi, rms);
    }
    // Within 1.5 dB of each other.
    EXPECT_LT(20 * std::log10(hi / lo), 1.5) << "quietest " << lo << ", loudest " << hi;
}

struct SongRole {
    const char* file;
    bool loops;
    double min_s, max_s;
};

// The voice table of the source tree, all eighteen lines of it.
void voice_table(std::vector<gen::VoiceLine>& v) {
    std::vector<uint8_t> b = read_file(testsupport::source_dir() + "/data/voices.txt");
    std::string why;
    ASSERT_TRUE(gen::parse_voices(std::string(b.begin(), b.end()), v, why)) << why;
    ASSERT_EQ(v.size(), 18u);
}

// A voice with almost all its energy below 1 kHz sounds muffled through a
// small speaker: every clip keeps a fair share above it (the huskiest, Vera
// Venom's taunt, about 5 % after its presence lift; 1 % without it).
TEST(AudioFiles, VoicesCarryAboveOneKilohertz) {
    std::vector<gen::VoiceLine> v;
    ASSERT_NO_FATAL_FAILURE(voice_table(v));
    for (const gen::VoiceLine& line : v)
        for (int clip = 1; clip <= 2; ++clip) {
            const std::string name = "qz" + line.tag + std::to_string(clip) + ".dwd";
            gen::Samples s;
            uint32_t rate = 0;
            std::string why;
            ASSERT_TRUE(gen::read_wav(read_file(testsupport::data_dir() + "/" + name), s, rate, why))
                << name << ": " << why;
            const double share = gen::energy_above(s, rate, 1000);
            EXPECT_GE(share, 0.08) << name << ": " << share;  // 0.01 before the lift
        }
}

TEST(AudioFiles, SongsAreMidiFilesOfTheirRolesLength) {
    // clang-format off
    const SongRole roles[] = {
        {"qzl1.dwm", true, 30, 90},   // main menu
        {"qzl2.dwm", true, 30, 90},   // match
        {"qzl3.dwm", false, 5, 15},   // opening tune, once
        {"qzl4.dwm", true, 30, 90},   // tournament
        {"qzl5.dwm", false, 1, 6},    // pre-match jingle, once
    };
    // clang-format on
    for (const SongRole& r : roles) {
        SCOPED_TRACE(r.file);
        std::vector<uint8_t> b = read_file(testsupport::data_dir() + "/" + r.file);
        ASSERT_LT(b.size(), 65535u);
        host::MidiSong s;
        ASSERT_TRUE(host::parse_midi(b.data(), b.size(), s));
        double seconds = s.length_us / 1e6;
        EXPECT_GE(seconds, r.min_s);
        EXPECT_LE(seconds, r.max_s);
        ASSERT_FALSE(s.events.empty());
        if (!r.loops) {
            // A tune that plays once ends with its last note, not in silence.
            EXPECT_EQ(s.events.back().time_us, s.length_us);
        }
        // Every note is released within the song, so a loop starts clean;
        // drums play, and never on the keys the FM kit leaves silent.
        std::map<int, int> held;
        bool drums = false;
        for (const auto& e : s.events) {
            int kind = e.status & 0xF0, ch = e.status & 0x0F;
            bool on = kind == 0x90 && e.data2 > 0;
            bool off = kind == 0x80 || (kind == 0x90 && e.data2 == 0);
            if (on) {
                ++held[ch * 128 + e.data1];
                if (ch == 9) {
                    drums = true;
                    EXPECT_TRUE(e.data1 < 77 || e.data1 > 81) << "drum key " << int(e.data1);
                }
            }
            if (off) --held[ch * 128 + e.data1];
        }
        for (const auto& [key, count] : held) EXPECT_EQ(count, 0) << "key " << key;
        EXPECT_TRUE(drums);
    }
}

// The mix as MIDI states it: a track's level is its channel volume and its
// notes' velocities on the General MIDI curve (40 log10 of each), averaged
// over its notes. The FM patches differ in loudness by a few decibels, so
// the lead must sit well above the bass here, not merely level with it.
struct TrackLevel {
    double db = -1e9;
    std::vector<int> velocities;
    std::vector<uint32_t> times_us;
};

std::map<int, TrackLevel> channel_levels(const host::MidiSong& s) {
    std::map<int, TrackLevel> out;
    std::map<int, int> volume;
    for (const auto& e : s.events) {
        int kind = e.status & 0xF0, ch = e.status & 0x0F;
        if (kind == 0xB0 && e.data1 == 7) volume[ch] = e.data2;
        if (kind == 0x90 && e.data2 > 0) {
            out[ch].velocities.push_back(e.data2);
            out[ch].times_us.push_back(e.time_us);
        }
    }
    for (auto& [ch, t] : out) {
        double sum = 0;
        int v = volume.count(ch) ? volume[ch] : 100;
        for (int vel : t.velocities) sum += 40 * std::log10(vel / 127.0) + 40 * std::log10(std::max(v, 1) / 127.0);
        t.db = sum / double(t.velocities.size());
    }
    return out;
}

// The channel (0-based) of the score's track called `name`, from its source.
int channel_of(const std::string& score, const std::string& name) {
    size_t at = score.find("\ntrack " + name + " ");
    if (at == std::string::npos) return -1;
    size_t ch = score.find("ch=", at);
    return ch == std::string::npos ? -1 : std::atoi(score.c_str() + ch + 3) - 1;
}

// FM cards could place each channel left, right or between: the tuned
// channels of every song spread across the stereo field (MIDI pan), and each
// plays at more than one strength.
TEST(AudioFiles, SongsSpreadInStereoAndVaryTheirStrength) {
    for (const char* file : {"qzl1.dwm", "qzl2.dwm", "qzl3.dwm", "qzl4.dwm", "qzl5.dwm"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> b = read_file(testsupport::data_dir() + "/" + file);
        host::MidiSong s;
        ASSERT_TRUE(host::parse_midi(b.data(), b.size(), s));
        int lo = 127, hi = 0;
        for (const auto& e : s.events)
            if ((e.status & 0xF0) == 0xB0 && e.data1 == 10 && (e.status & 0x0F) != 9) {
                lo = std::min(lo, int(e.data2));
                hi = std::max(hi, int(e.data2));
            }
        // 76 steps or more put the left and right of the rendered mix about
        // 0.8 alike (tools/measure-mix); at 44..72 they were 0.91..0.97.
        EXPECT_GE(hi - lo, 76) << "pan " << lo << ".." << hi;
        for (auto& [ch, t] : channel_levels(s)) {
            std::vector<int> v = t.velocities;
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
            if (ch != 9 && t.velocities.size() > 4) {
                EXPECT_GE(v.size(), 2u) << "channel " << ch + 1;
            }
        }
    }
}

TEST(AudioFiles, SongsHaveDynamicsAndTheLeadAboveTheBass) {
    struct Song {
        const char* file;
        const char* source;
        const char* lead;
        double bar_us;  // one bar at the song's tempo
    };
    // clang-format off
    const Song songs[] = {
        {"qzl1.dwm", "menu.txt", "Lead", 4 * 60e6 / 124},
        {"qzl2.dwm", "match.txt", "Vibes", 4 * 60e6 / 92},
        {"qzl3.dwm", "opening.txt", "Trumpet", 0},
        {"qzl4.dwm", "tournament.txt", "Lead", 4 * 60e6 / 138},
        {"qzl5.dwm", "jingle.txt", "Brass", 0},
    };
    // clang-format on
    for (const Song& song : songs) {
        SCOPED_TRACE(song.file);
        std::vector<uint8_t> b = read_file(testsupport::data_dir() + "/" + song.file);
        host::MidiSong s;
        ASSERT_TRUE(host::parse_midi(b.data(), b.size(), s));
        std::vector<uint8_t> src = read_file(testsupport::source_dir() + "/data/songs/" + song.source);
        std::string score(src.begin(), src.end());
        int lead = channel_of(score, song.lead), bass = channel_of(score, "Bass");
        ASSERT_GE(lead, 0);
        ASSERT_GE(bass, 0);
        std::map<int, TrackLevel> levels = channel_levels(s);
        ASSERT_TRUE(levels.count(lead) && levels.count(bass) && levels.count(9));
        EXPECT_GE(levels[lead].db, levels[bass].db + 2.0)
            << "lead " << levels[lead].db << " dB, bass " << levels[bass].db << " dB";
        // The drums carry: not more than 6 dB under the lead.
        EXPECT_GE(levels[9].db, levels[lead].db - 6.0) << "drums " << levels[9].db << " dB";
        // Accents: the lead and the drums play at several strengths.
        for (int ch : {lead, 9}) {
            std::vector<int> v = levels[ch].velocities;
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
            EXPECT_GE(v.size(), 3u) << "channel " << ch + 1;
        }
        if (song.bar_us == 0) continue;
        // In a loop, the drums lean on the first beat of the bar and play
        // softer between the beats.
        const TrackLevel& d = levels[9];
        double down = 0, off = 0;
        int downs = 0, offs = 0;
        for (size_t i = 0; i < d.times_us.size(); ++i) {
            double in_bar = std::fmod(double(d.times_us[i]), song.bar_us), beat = song.bar_us / 4;
            double from_beat = std::fmod(in_bar, beat);
            bool on_beat = from_beat < 2000 || beat - from_beat < 2000;
            if (in_bar < 2000 || song.bar_us - in_bar < 2000) {
                down += d.velocities[i];
                ++downs;
            } else if (!on_beat) {
                off += d.velocities[i];
                ++offs;
            }
        }
        ASSERT_GT(downs, 0);
        ASSERT_GT(offs, 0);
        EXPECT_GT(down / downs, off / offs + 8) << "downbeats " << down / downs << ", off-beats " << off / offs;
    }
}

TEST(AudioFiles, SecondRunWritesTheSameBytes) {
    fs::path dir = fs::temp_directory_path() / ("tc-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(gen::make_audio(dir.string(), testsupport::source_dir() + "/data"));
    std::vector<std::string> names = sound_files();
    for (int n = 1; n <= 5; ++n) names.push_back("qzl" + std::to_string(n) + ".dwm");
    for (const std::string& name : names)
        EXPECT_TRUE(read_file((dir / name).string()) == read_file(testsupport::data_dir() + "/" + name)) << name;
    fs::remove_all(dir);
}

TEST(AudioFiles, GeneratorNamesTheSourceThatIsWrong) {
    // A copy of the sources with one mistake each; the generator stops with
    // a message naming the file (and line) before it speaks a word.
    struct Case {
        const char* file;     // the source to spoil
        const char* replace;  // its new text, or null to remove it
        const char* says;
    };
    // clang-format off
    const Case cases[] = {
        {"songs/jingle.txt", "tempo 120\ntrack L ch=1\nC4/4 |\n", "jingle.txt: line 3: bar line"},
        {"songs/menu.txt", nullptr, "cannot read"},
        {"voices.txt", "daisy en+f4 50 150 100 \"Hi\" \"Bye\"\n", "has no line for the character 'boris'"},
        {"voices.txt", "daisy en+f4 50 150 100 \"Hi\"\n", "voices.txt: line 1: expected"},
    };
    // clang-format on
    const fs::path src_data = fs::path(testsupport::source_dir()) / "data";
    for (const Case& c : cases) {
        fs::path dir = fs::temp_directory_path() / ("tc-audio-src-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "songs");
        fs::copy(src_data / "songs", dir / "songs");
        fs::copy_file(src_data / "voices.txt", dir / "voices.txt");
        if (c.replace)
            testsupport::write_file((dir / c.file).string(),
                                    std::vector<uint8_t>(c.replace, c.replace + std::strlen(c.replace)));
        else
            fs::remove(dir / c.file);
        testing::internal::CaptureStderr();
        bool ok = gen::make_audio(dir.string(), dir.string());
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.file;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(dir / "qzdaisy1.dwd"));
        fs::remove_all(dir);
    }
}

// ------------------------------------------------------- sample conversion

TEST(AudioConvert, HalvingTheRateKeepsSpeechBandAndStopsAliases) {
    struct Case {
        double freq;
        double min_gain, max_gain;
    };
    // 1 kHz passes; 7 and 9 kHz would fold back to 4 and 2 kHz at 11,025 Hz.
    const Case cases[] = {{1000, 0.98, 1.02}, {3000, 0.95, 1.02}, {7000, 0, 0.01}, {9000, 0, 0.01}};
    for (const Case& c : cases) {
        gen::Samples out = gen::halve_rate(sine(c.freq, 0.5, 0.2, 22050));
        ASSERT_EQ(out.size(), size_t(0.2 * 22050 / 2));
        // Away from the ends, where the filter sees whole input.
        gen::Samples mid(out.begin() + 100, out.end() - 100);
        double gain = peak_of(mid) / 0.5;
        EXPECT_GE(gain, c.min_gain) << c.freq;
        EXPECT_LE(gain, c.max_gain) << c.freq;
    }
}

TEST(AudioConvert, TrimKeepsTheWordsAndAMargin) {
    gen::Samples s(1000, 0.0);
    for (size_t i = 400; i < 600; ++i) s[i] = 0.5;
    s[100] = 0.001;  // a breath below the threshold goes with the silence
    gen::trim_silence(s, 0.02, 50);
    ASSERT_EQ(s.size(), 300u);
    EXPECT_EQ(s.front(), 0.0);
    EXPECT_EQ(s[50], 0.5);

    gen::Samples quiet(500, 0.0);
    gen::trim_silence(quiet, 0.02, 50);
    EXPECT_TRUE(quiet.empty());
}

TEST(AudioConvert, LevelMatchingMeetsTheTargetWithoutClipping) {
    // A soft and a loud line, and one with a spike far above the rest.
    gen::Samples soft = sine(300, 0.05, 1.0, gen::kClipRate);
    gen::Samples loud = sine(300, 0.9, 1.0, gen::kClipRate);
    gen::Samples spiky = sine(300, 0.1, 1.0, gen::kClipRate);
    for (size_t i = 5000; i < 5010; ++i) spiky[i] = 1.0;
    for (gen::Samples* s : {&soft, &loud, &spiky}) {
        gen::match_level(*s, 0.178, 0.95);
        EXPECT_NEAR(20 * std::log10(gen::voiced_rms(*s, gen::kClipRate) / 0.178), 0.0, 0.5);
        EXPECT_LE(peak_of(*s), 0.95);
    }
}

TEST(AudioConvert, EightBitSamplesRoundWithoutDither) {
    std::vector<uint8_t> q = gen::to_u8({0.0, 1.0, -1.0, 0.5, -0.5, 2.0, 0.004, -0.004});
    EXPECT_EQ(q, (std::vector<uint8_t>{128, 255, 1, 192, 64, 255, 129, 127}));
}

TEST(AudioConvert, WavRoundTripAndRefusals) {
    std::vector<uint8_t> dwd = gen::dwd_bytes({128, 255, 1}, 11025);
    EXPECT_EQ(dwd.size(), gen::kDwdHeader + 4);  // padded to an even chunk
    gen::Samples s;
    uint32_t rate = 0;
    std::string why;
    ASSERT_TRUE(gen::read_wav(dwd, s, rate, why)) << why;
    EXPECT_EQ(rate, 11025u);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], 0.0);

    std::vector<uint8_t> stereo = dwd;
    stereo[22] = 2;
    EXPECT_FALSE(gen::read_wav(stereo, s, rate, why));
    std::vector<uint8_t> junk(dwd.begin() + 4, dwd.end());
    EXPECT_FALSE(gen::read_wav(junk, s, rate, why));
    // A data size larger than the file (a writer that streamed) reads what is there.
    std::vector<uint8_t> streamed = dwd;
    streamed[40] = 0xFF;
    streamed[41] = 0xFF;
    ASSERT_TRUE(gen::read_wav(streamed, s, rate, why));
    EXPECT_EQ(s.size(), 4u);
}

// ----------------------------------------------------------- the notation

TEST(AudioScore, NotesLengthsAndChordsLandOnTheirTimes) {
    // At 120 a minute a quarter is 0.5 s.
    host::MidiSong s = play(
        "tempo 120\n"
        "track Lead ch=1 prog=81 gate=100\n"
        "C4/4 D4/8. r/16 [C4 E4 G4]/2 | F#4/8t G4 Ab4 Bb4/2+8 r/8 |\n");
    std::vector<host::MidiEvent> on = note_ons(s);
    std::vector<std::pair<uint32_t, int>> got;
    for (const auto& e : on) got.push_back({e.time_us / 1000, e.data1});
    std::vector<std::pair<uint32_t, int>> want = {{0, 60},    {500, 62},  {1000, 60}, {1000, 64}, {1000, 67},
                                                  {2000, 66}, {2166, 67}, {2333, 68}, {2500, 70}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(s.length_us, 4000000u);
    EXPECT_EQ(on[0].status, 0x90);
}

TEST(AudioScore, RepeatsPhrasesAndScopedSettings) {
    host::MidiSong s = play(
        "tempo 60\n"
        "define up C4/4 D4\n"
        "track Bass ch=2\n"
        "( $up )x2 ( T+12 v40 $up ) $up\n");
    std::vector<host::MidiEvent> on = note_ons(s);
    ASSERT_EQ(on.size(), 8u);
    std::vector<int> keys, vels;
    for (const auto& e : on) {
        keys.push_back(e.data1);
        vels.push_back(e.data2);
    }
    EXPECT_EQ(keys, (std::vector<int>{60, 62, 60, 62, 72, 74, 60, 62}));
    EXPECT_EQ(vels, (std::vector<int>{96, 96, 96, 96, 40, 40, 96, 96}));
    EXPECT_EQ(on[0].status, 0x91);
    EXPECT_EQ(s.length_us, 8000000u);
}

TEST(AudioScore, TracksEndTogetherAndDrumsUseChannelTen) {
    host::MidiSong s = play(
        "tempo 120\n"
        "track Lead ch=1 gate=50\n"
        "C4/1\n"
        "track Drums ch=10\n"
        "k/8 s h o c t m n60 | k/1 |  # a comment after a blank\n");
    EXPECT_EQ(s.length_us, 4000000u);  // the longer track sets the end
    std::vector<int> drums;
    for (const auto& e : note_ons(s))
        if (e.status == 0x99) drums.push_back(e.data1);
    EXPECT_EQ(drums, (std::vector<int>{36, 38, 42, 46, 49, 45, 47, 60, 36}));
    // Gate 50: the lead's whole note sounds for half its length.
    for (const auto& e : s.events) {
        if (e.status == 0x80) {
            EXPECT_EQ(e.time_us, 1000000u);
        }
    }
}

TEST(AudioScore, AccentsFollowTheMetreAndTheMarks) {
    // accent=20 in 4/4: +20 on beat 1, +10 on beat 3, 0 on beats 2 and 4,
    // -10 between beats; `>` adds the accent again (16 on a track without one).
    host::MidiSong s = play(
        "tempo 120\n"
        "track Lead ch=1 accent=20\n"
        "v80 C4/4 C4/8 C4 C4/4 C4 | >C4/4 C4 > [C4 E4]/4 C4 |\n"
        "track Keys ch=2\n"
        "v80 C4/4 >C4 C4/2 |\n");
    std::vector<int> lead, keys;
    for (const auto& e : note_ons(s)) (e.status == 0x90 ? lead : keys).push_back(e.data2);
    EXPECT_EQ(lead, (std::vector<int>{100, 80, 70, 90, 80, 120, 80, 110, 110, 80}));
    EXPECT_EQ(keys, (std::vector<int>{80, 96, 80}));
}

TEST(AudioScore, MistakesAreReportedWithTheirLine) {
    struct Case {
        const char* body;
        const char* says;
    };
    // clang-format off
    const Case cases[] = {
        {"C4/4 D4 E4 |", "line 4: bar line"},
        {"C4/4 H4", "line 4: unknown note"},
        {"C4/3", "line 4: length must be"},
        {"( C4/4", "line 4: '(' without ')'"},
        {"C4/4 )x2", "line 4: ')' without '('"},
        {"[C4 E4/4]", "line 4: give a chord's length"},
        {"$nothing", "line 4: no phrase"},
        {"$loop", "phrases nested too deep"},
        {"C4/4 v200", "line 4: velocity out of range"},
        {"C11/4", "out of range"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string score = std::string("tempo 120\ndefine loop $loop\ntrack L ch=1\n") + c.body + "\n";
        std::vector<uint8_t> smf;
        gen::ScoreInfo info;
        std::string why;
        EXPECT_FALSE(gen::compile_score(score, smf, info, why)) << c.body;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.body << " -> " << why;
        EXPECT_TRUE(smf.empty());
    }
    // clang-format off
    const Case drum_cases[] = {
        {"n78/4", "silent in the FM kit"},
        {"C4/4", "unknown drum"},
        {"x/4", "unknown drum"},
    };
    // clang-format on
    for (const Case& c : drum_cases) {
        std::string score = std::string("tempo 120\ntrack D ch=10\n") + c.body + "\n";
        std::vector<uint8_t> smf;
        gen::ScoreInfo info;
        std::string why;
        EXPECT_FALSE(gen::compile_score(score, smf, info, why)) << c.body;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.body << " -> " << why;
    }
    std::vector<uint8_t> smf;
    gen::ScoreInfo info;
    std::string why;
    EXPECT_FALSE(gen::compile_score("C4/4\n", smf, info, why));
    EXPECT_NE(why.find("before the first track"), std::string::npos) << why;
}

// ---------------------------------------------------------- the voice table

TEST(AudioVoices, TableLinesAndTheirMistakes) {
    std::vector<gen::VoiceLine> v;
    std::string why;
    ASSERT_TRUE(
        gen::parse_voices("# comment\n"
                          "\n"
                          "rex  en+klatt3  0 150 100  \"Beep. #1 robot.\"  \"Boop!\"  # trailing comment\n",
                          v, why))
        << why;
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].voice, "en+klatt3");
    EXPECT_EQ(v[0].greeting, "Beep. #1 robot.");
    EXPECT_EQ(v[0].victory, "Boop!");
    EXPECT_EQ(v[0].line, 3);

    const char* bad[] = {
        "rex en+m1 50 150 100 \"Hello\"\n",                                      // no victory line
        "rex en+m1 50 150 100 \"Hello\" \"Bye\n",                                // unclosed quote
        "rex en+m1 150 150 100 \"Hello\" \"Bye\"\n",                             // pitch out of range
        "rex en+m1 50 150 100 \"-v en\" \"Bye\"\n",                              // reads as an option
        "rex en+m1 50 150 100 \"A\" \"B\"\nrex en+m2 50 150 100 \"C\" \"D\"\n",  // twice
    };
    for (const char* text : bad) EXPECT_FALSE(gen::parse_voices(text, v, why)) << text;
}

// Eighteen characters, eighteen voices: two may share an espeak-ng variant
// only when pitch or speed sets them far apart.
TEST(AudioVoices, NoTwoCharactersSoundAlike) {
    std::vector<gen::VoiceLine> v;
    ASSERT_NO_FATAL_FAILURE(voice_table(v));
    auto variant = [](const std::string& voice) {
        size_t plus = voice.find('+');
        return plus == std::string::npos ? std::string() : voice.substr(plus + 1);
    };
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j) {
            if (variant(v[i].voice) != variant(v[j].voice)) continue;
            EXPECT_TRUE(std::abs(v[i].pitch - v[j].pitch) >= 40 || std::abs(v[i].speed - v[j].speed) >= 50)
                << v[i].tag << " and " << v[j].tag << " share " << variant(v[i].voice);
        }
}

TEST(AudioVoices, MissingEspeakIsNamedPlainly) {
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    setenv("PATH", "/nonexistent", 1);
    gen::VoiceLine line;
    line.voice = "en";
    gen::Samples s;
    uint32_t rate = 0;
    std::string why;
    bool ok = gen::speak(line, "hello", 150, s, rate, why);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(ok);
    EXPECT_NE(why.find("espeak-ng is not installed"), std::string::npos) << why;
}
