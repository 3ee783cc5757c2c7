// SPDX-License-Identifier: MIT
// The sound kit's calls: reading .dwd and .dwm buffers, their error numbers,
// the order of start-up and shut-down, and the status words.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/headless.h"
#include "sound/dws.h"
#include "sound/fixtures.h"

namespace {

// The headless host, remembering what the kit handed it.
class RecordingHost : public host::HeadlessHost {
public:
    RecordingHost() : HeadlessHost("", 1) {}
    // A copy of the samples, because the test buffer they came from is overwritten by the next
    // load.
    std::vector<uint8_t> last_pcm;
    int last_rate = 0;
    int last_level = 0;
    // 0 is a real count (repeat without end), so -1 stands for no song having reached the host.
    int last_count = -1;
    int opens = 0, closes = 0;
    // What audio_open answers; set to false, it plays a machine without a sound device.
    bool device = true;

    bool audio_open() override {
        ++opens;
        return device;
    }
    void audio_close() override {
        ++closes;
        HeadlessHost::audio_close();
    }
    void sample_play(const uint8_t* pcm, size_t length, int rate, int level) override {
        last_pcm.assign(pcm, pcm + length);
        last_rate = rate;
        last_level = level;
        // The base class still gets the sound after it is recorded, so that status polls can see
        // it run out.
        HeadlessHost::sample_play(pcm, length, rate, level);
    }
    bool song_play(const host::MidiSong& song, int count) override {
        last_count = count;
        return HeadlessHost::song_play(song, count);
    }
};

class Kit : public ::testing::Test {
protected:
    RecordingHost h;
    dws_DETECTOVERRIDES dov{0xFFFF, 0xFFFF, 0xFFFF, {}};
    dws_DETECTRESULTS dres{};
    dws_IDEAL ideal{1, 8, 5000, 16, 1, {}};
    // One buffer serves all loads: a new load overwrites the bytes that an earlier returned
    // pointer refers to.
    std::vector<uint8_t> buf;

    void SetUp() override {
        host::install(&h);
        dws::detect_override = nullptr;
    }
    void TearDown() override {
        // The kit is shut down while the host is still installed, because closing the device goes
        // through it. For a test that never started the kit, this just fails with error 1.
        DWS_KILL();
        dws::detect_override = nullptr;
        dws::snd_length = dws::track_length = 0;
        // The host is a member of the fixture and is destroyed after this, so no pointer to it may
        // stay installed.
        host::install(nullptr);
    }
    // Detection comes first because it fills the results that DWS_INIT works from. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void start() {
        ASSERT_TRUE(DWS_DETECTHARDWARE(&dov, &dres));
        ASSERT_TRUE(DWS_INIT(&dres, &ideal));
    }
    // Loads bytes as the program does: into a 65,535-byte buffer, cut there.
    uint8_t* load(const std::vector<uint8_t>& bytes) {
        // The filler replaces whatever an earlier load left, so old file bytes cannot follow a
        // shorter new file.
        buf.assign(dws_buffer_size, 0xAA);
        size_t n = std::min<size_t>(bytes.size(), dws_buffer_size);
        if (n) std::memcpy(buf.data(), bytes.data(), n);  // an empty vector may have no data()
        // Both lengths are set because sounds and songs are loaded through this same function.
        dws::snd_length = dws::track_length = int(n);
        return buf.data();
    }
};

TEST_F(Kit, DetectionReportsTheHostsDevice) {
    ASSERT_TRUE(DWS_DETECTHARDWARE(&dov, &dres));
    EXPECT_EQ(dres.baseport, 0x220);
    EXPECT_TRUE(dres.capability & dws_capability_DIG);

    h.device = false;
    // Detection succeeds even without a device. A caller learns of it only from the results: base
    // port 0xFFFF and no capabilities.
    ASSERT_TRUE(DWS_DETECTHARDWARE(&dov, &dres));
    EXPECT_EQ(dres.baseport, 0xFFFF);
    EXPECT_EQ(dres.capability, 0);
}

TEST_F(Kit, CallsBeforeInitFailWithErrorOne) {
    uint16_t status = 7;
    dws_DPLAY dplay{};
    dws_MPLAY mplay{};
    EXPECT_FALSE(DWS_XMASTER(200));
    EXPECT_EQ(DWS_ERRNO(), 1);
    EXPECT_FALSE(DWS_XMUSIC(255));
    EXPECT_FALSE(DWS_DSETRATE(11025));
    EXPECT_FALSE(DWS_DPLAY(&dplay));
    EXPECT_FALSE(DWS_MPLAY(&mplay));
    EXPECT_FALSE(DWS_MSONGSTATUS(&status));
    // The status is set to 0 even though the call fails, so a loop that waits for a song to end is
    // not kept going. It started at 7 to show that it was written.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(DWS_KILL());
    EXPECT_EQ(DWS_ERRNO(), 1);
}

TEST_F(Kit, StartAndStopOnceEach) {
    start();
    EXPECT_FALSE(DWS_INIT(&dres, &ideal));
    EXPECT_EQ(DWS_ERRNO(), 2);
    EXPECT_TRUE(DWS_XMASTER(200));
    EXPECT_FALSE(DWS_XMASTER(256));
    EXPECT_EQ(DWS_ERRNO(), 9);
    EXPECT_TRUE(DWT_INIT(2));
    EXPECT_TRUE(DWS_KILL());
    // Still one open, although DWS_INIT was called twice: the refused second call did not open the
    // device again.
    EXPECT_EQ(h.opens, 1);
    EXPECT_EQ(h.closes, 1);
    EXPECT_FALSE(DWS_KILL());
    EXPECT_EQ(DWS_ERRNO(), 1);
    // The kit is left running here; TearDown shuts it down.
    start();  // and again after a shut-down
}

TEST_F(Kit, InitWithoutDigitizedSoundIsRefused) {
    // The results are made up by hand: a device that has FM music but no digitized sound.
    dws_DETECTRESULTS fm{};
    fm.baseport = 0x388;
    fm.capability = dws_capability_FM;
    EXPECT_FALSE(DWS_INIT(&fm, &ideal));
    EXPECT_EQ(DWS_ERRNO(), 3);
}

struct DwdCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int length;      // valid bytes; -1 for all of them
    uint16_t error;  // 0: read, with `rate`
    uint16_t rate;
};

// Overwrites bytes without inserting, so all later offsets stay the same. The patch must fit
// inside b, which is a copy, so the caller's file is unchanged.
std::vector<uint8_t> with(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> patch) {
    std::copy(patch.begin(), patch.end(), b.begin() + long(at));
    return b;
}

TEST_F(Kit, RateFromDwd) {
    using soundfix::wav;
    using soundfix::WavForm;
    // In this file the fmt chunk has its name at byte 12, its size at 16 and its fields at 20 to
    // 35; the samples start at 44. The lengths and patches below aim at these places: 30 bytes end
    // inside the fields, and a patch at 16 changes the chunk's size. Error 10 means no readable
    // sound, 11 a sound in a form the kit does not play.
    const std::vector<uint8_t> good = wav(100);
    // clang-format off
    const DwdCase cases[] = {
        {"11025 Hz", good, -1, 0, 11025},
        {"8000 Hz after an odd-sized chunk", wav(100, WavForm{8000, 1, 1, 8, true}), -1, 0, 8000},
        {"44100 Hz", wav(3, WavForm{44100}), -1, 0, 44100},
        {"no data bytes at all", wav(0), -1, 0, 11025},
        {"empty buffer", good, 0, 10, 0},
        {"only the RIFF header loaded", good, 12, 10, 0},
        {"cut inside the fmt chunk", good, 30, 10, 0},
        {"not RIFF", with(good, 0, {'R', 'I', 'F', 'X'}), -1, 10, 0},
        {"RIFF but not WAVE", with(good, 8, {'A', 'V', 'I', ' '}), -1, 10, 0},
        {"a song, not a sound", soundfix::midi(100), -1, 10, 0},
        {"text", std::vector<uint8_t>(200, 'x'), -1, 10, 0},
        {"no fmt before data", with(good, 12, {'j', 'u', 'n', 'k'}), -1, 10, 0},
        {"rate 0", wav(10, WavForm{0}), -1, 10, 0},
        {"16-bit", wav(100, WavForm{11025, 1, 1, 16}), -1, 11, 0},
        {"stereo", wav(100, WavForm{11025, 1, 2, 8}), -1, 11, 0},
        {"compressed", wav(100, WavForm{11025, 2, 1, 8}), -1, 11, 0},
        {"chunk size runs past the end", with(good, 16, {0xFF, 0xFF, 0xFF, 0x7F}), -1, 10, 0},
    };
    // clang-format on
    for (const DwdCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t* p = load(c.bytes);
        // Only the length shrinks. The rest of the file is still in the buffer, so a reader that
        // ignored the length would succeed and fail the test.
        if (c.length >= 0) dws::snd_length = c.length;
        // None of the files has this rate, so it shows whether the call wrote anything.
        uint16_t rate = 1234;
        int ok = DWS_DGETRATEFROMDWD(p, &rate);
        if (c.error == 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(rate, c.rate);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(DWS_ERRNO(), c.error);
            EXPECT_EQ(rate, 1234) << "a failed read leaves the rate alone";
        }
    }
}

// The kit never reads beyond what the program loaded, even when the bytes
// behind it in the buffer would make a valid sound.
TEST_F(Kit, OnlyTheLoadedBytesCount) {
    start();
    std::vector<uint8_t> stale = soundfix::wav(1000);
    uint8_t* p = load(stale);
    dws::snd_length = 0;  // a file that could not be read
    dws_DPLAY dplay{p, 1, 500, 0, 0, {}};
    EXPECT_FALSE(DWS_DPLAY(&dplay));
    EXPECT_EQ(DWS_ERRNO(), 10);
    EXPECT_TRUE(h.last_pcm.empty());
}

TEST_F(Kit, PlayHandsTheHostOnlyThePcmAtTheRateSet) {
    start();
    std::vector<uint8_t> file = soundfix::wav(101, soundfix::WavForm{8000, 1, 1, 8, true});
    uint8_t* p = load(file);
    ASSERT_TRUE(DWS_DSETRATE(8000));
    dws_DPLAY dplay{p, 1, 500, 0, 0, {}};
    ASSERT_TRUE(DWS_DPLAY(&dplay));
    EXPECT_EQ(h.last_rate, 8000);
    ASSERT_EQ(h.last_pcm.size(), 101u);  // not the pad byte
    // The file ends with 101 samples and one pad byte, so the samples begin 102 bytes before its
    // end. The odd-sized chunk ahead of them must have been skipped with its own pad byte.
    EXPECT_TRUE(std::equal(h.last_pcm.begin(), h.last_pcm.end(), file.end() - 102));
    EXPECT_NE(dplay.soundnum, 0);
}

// A sound longer than the buffer is cut where the buffer ends.
TEST_F(Kit, ASoundCutByTheBufferPlaysWhatWasLoaded) {
    start();
    std::vector<uint8_t> file = soundfix::wav(70000);
    uint8_t* p = load(file);
    ASSERT_TRUE(DWS_DSETRATE(11025));
    dws_DPLAY dplay{p, 1, 500, 0, 0, {}};
    ASSERT_TRUE(DWS_DPLAY(&dplay));
    // That is 65535 - 44 = 65491 samples, though the data chunk claims 70000. An overlong data
    // chunk is cut, while an overlong fmt chunk is refused with error 10.
    EXPECT_EQ(h.last_pcm.size(), size_t(dws_buffer_size - 44));
}

// Sound numbers run 1..65535 and start again at 1; 0 never names a sound,
// and a long session goes round more than once.
TEST_F(Kit, SoundNumbersWrapPastZero) {
    start();
    ASSERT_TRUE(DWS_DSETRATE(11025));
    std::vector<uint8_t> file = soundfix::wav(10);
    dws_DPLAY dplay{load(file), 1, 500, 0, 0, {}};
    ASSERT_TRUE(DWS_DPLAY(&dplay));
    const uint16_t first = dplay.soundnum;
    // With 65535 numbers in use, 2 * 65535 further plays end on the first number again. If 0 were
    // used too, a round would be 65536 long and the last number would be two short.
    for (int i = 0; i < 2 * 65535; ++i) {
        ASSERT_TRUE(DWS_DPLAY(&dplay));
        ASSERT_NE(dplay.soundnum, 0);
    }
    EXPECT_EQ(dplay.soundnum, first) << "two full rounds end where they began";
}

// The limits themselves are allowed: 4000 and 48000 pass, one below gives error 14 and one above
// gives 15.
TEST_F(Kit, RateLimits) {
    start();
    EXPECT_FALSE(DWS_DSETRATE(3999));
    EXPECT_EQ(DWS_ERRNO(), 14);
    EXPECT_FALSE(DWS_DSETRATE(48001));
    EXPECT_EQ(DWS_ERRNO(), 15);
    EXPECT_TRUE(DWS_DSETRATE(4000));
    EXPECT_TRUE(DWS_DSETRATE(48000));
}

TEST_F(Kit, SoundStatusFollowsTheLastSoundOnly) {
    start();
    // The rate belongs to the kit, not to the sound, and holds for both plays below. At 10000 a
    // second, 500 samples last 50 ms.
    ASSERT_TRUE(DWS_DSETRATE(10000));
    std::vector<uint8_t> long_sound = soundfix::wav(10000);  // one second
    dws_DPLAY first{load(long_sound), 1, 500, 0, 0, {}};
    ASSERT_TRUE(DWS_DPLAY(&first));
    uint16_t status = 0;
    ASSERT_TRUE(DWS_DSOUNDSTATUS(first.soundnum, &status));
    EXPECT_NE(status, 0);

    std::vector<uint8_t> short_sound = soundfix::wav(500);  // 50 ms
    dws_DPLAY second{load(short_sound), 1, 500, 0, 0, {}};
    ASSERT_TRUE(DWS_DPLAY(&second));
    EXPECT_NE(second.soundnum, first.soundnum);
    ASSERT_TRUE(DWS_DSOUNDSTATUS(first.soundnum, &status));
    EXPECT_EQ(status, 0) << "the first sound was cut off";

    // Each poll moves the headless clock by 1 ms: the short sound is over
    // after about 50 polls, long before the first one would have been.
    int polls = 0;
    do {
        ASSERT_TRUE(DWS_DSOUNDSTATUS(second.soundnum, &status));
        // The limit of 2000 polls keeps the test from hanging if the status never drops to 0.
        ++polls;
    } while (status != 0 && polls < 2000);
    EXPECT_GE(polls, 45);
    EXPECT_LE(polls, 60);

    // DCLEAR stops it at once.
    ASSERT_TRUE(DWS_DPLAY(&second));
    ASSERT_TRUE(DWS_DCLEAR());
    // Playing again gave this sound a new number, so the status asked for is that of the replay,
    // which would otherwise still be running.
    ASSERT_TRUE(DWS_DSOUNDSTATUS(second.soundnum, &status));
    EXPECT_EQ(status, 0);
}

TEST_F(Kit, MusicRefusesWhatIsNoMidiFile) {
    start();
    // The header chunk takes 14 bytes and the track's name 4, so the 20-byte cut below ends
    // halfway through the track's length field.
    const std::vector<uint8_t> good = soundfix::midi(100);
    // clang-format off
    const std::vector<uint8_t> not_songs[] = {
        {},
        soundfix::wav(100),
        std::vector<uint8_t>(100, 0),
        std::vector<uint8_t>(good.begin(), good.begin() + 20),  // cut inside the track
    };
    // clang-format on
    for (const auto& bytes : not_songs) {
        dws_MPLAY mplay{load(bytes), 0, {}};
        if (bytes.empty()) dws::track_length = 0;
        EXPECT_FALSE(DWS_MPLAY(&mplay));
        EXPECT_EQ(DWS_ERRNO(), 16);
    }
    EXPECT_EQ(h.last_count, -1) << "no song reached the host";
    // A null song pointer is answered with the same error as bytes that are no song.
    dws_MPLAY none{nullptr, 0, {}};
    EXPECT_FALSE(DWS_MPLAY(&none));
    EXPECT_EQ(DWS_ERRNO(), 16);
}

TEST_F(Kit, SongStatusOnceAndRepeating) {
    start();
    // The note is held for 300 * 960 / 1000 = 288 ticks of 1/960 s, which is 300 ms. At 1 ms a
    // poll the song should end after about 300 polls.
    std::vector<uint8_t> file = soundfix::midi(300);
    uint16_t status = 0;

    dws_MPLAY once{load(file), 1, {}};
    ASSERT_TRUE(DWS_MPLAY(&once));
    EXPECT_EQ(h.last_count, 1);
    int polls = 0;
    do {
        ASSERT_TRUE(DWS_MSONGSTATUS(&status));
        ++polls;
    } while (status != 0 && polls < 5000);
    EXPECT_GE(polls, 290);
    EXPECT_LE(polls, 310);

    // Count 0 repeats the song without end, where 1 played it once.
    dws_MPLAY forever{load(file), 0, {}};
    ASSERT_TRUE(DWS_MPLAY(&forever));
    EXPECT_EQ(h.last_count, 0);
    // 3000 polls cover about ten lengths of the song, so a status that dropped to 0 at a turn
    // would be noticed.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(DWS_MSONGSTATUS(&status));
        ASSERT_NE(status, 0) << "after " << i << " ms";
    }
}

}  // namespace
