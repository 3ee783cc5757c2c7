// SPDX-License-Identifier: MIT
// Sound start-up and shut-down, and playing sounds and songs by number.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/headless.h"
#include "sound/fixtures.h"
#include "sound/sound.h"
#include "support/test_support.h"

namespace {

using testsupport::write_file;

// Keeps the level each sound was asked to play at.
class LevelHost : public host::HeadlessHost {
public:
    LevelHost() : HeadlessHost("", 1) {}
    std::vector<int> levels;
    // Notes the level, then hands the call on unchanged, so the headless host still plays the
    // sample and status polls behave as they do without the recording.
    void sample_play(const uint8_t* pcm, size_t length, int rate, int level) override {
        levels.push_back(level);
        HeadlessHost::sample_play(pcm, length, rate, level);
    }
};

// Gives every test an installed host and a directory for its files, but does not start the kit: a
// test that plays anything calls initmusound itself, and the start-up tests can prepare the
// machine first. TearDown stops the kit while a host is still installed, and only then takes the
// host away.
class Sound : public ::testing::Test {
protected:
    testsupport::PlayDir dir{false};
    LevelHost h;

    void SetUp() override {
        host::install(&h);
        dws::detect_override = nullptr;
    }
    void TearDown() override {
        DWS_KILL();
        // The override is a global pointer that outlives a test, so it is cleared on both sides;
        // otherwise a later start-up would read a record belonging to a finished test.
        dws::detect_override = nullptr;
        host::install(nullptr);
    }
    // Runs `f`; returns the exit status it ended the program with, or 1000
    // when it returned.
    template <class F>
    int status_of(F f) {
        try {
            f();
        } catch (const host::ProgramExit& e) {
            return e.status;
        }
        // 1000 differs from the statuses expected in these tests, 0 and -1, so a plain return
        // can't pass for an exit.
        return 1000;
    }
    // Writes the file under the name playsound will look up. The playing time is samples / rate:
    // 22050 samples at 11025 last two seconds.
    void sound(int s, uint32_t rate, size_t samples) {
        write_file(dir.file(soundfile(s)), soundfix::wav(samples, soundfix::WavForm{rate}));
    }
};

TEST_F(Sound, StartUpFillsTheRecords) {
    initmusound();
    EXPECT_EQ(dov.baseport, 0xFFFF);
    EXPECT_EQ(dov.digdma, 0xFFFF);
    EXPECT_EQ(dov.digirq, 0xFFFF);
    EXPECT_EQ(ideal.musictyp, 1);
    EXPECT_EQ(ideal.digtyp, 8);
    EXPECT_EQ(ideal.digrate, 5000);
    EXPECT_EQ(ideal.dignvoices, 16);
    EXPECT_EQ(ideal.dignchan, 1);
    EXPECT_EQ(dplay.snd, dwdsound);
    EXPECT_EQ(dplay.count, 1);
    EXPECT_EQ(dplay.priority, 500);
    EXPECT_EQ(dplay.presnd, 0);
    EXPECT_EQ(mplay.track, song);
    EXPECT_EQ(mplay.count, 0);
    EXPECT_EQ(musvol, 255);
    EXPECT_EQ(h.console_text(), "");
    deinitmusound();
    EXPECT_EQ(h.console_text(), "") << "a clean shut-down says nothing";
}

// One pretended detection result and the exact text start-up must print before it ends the
// program.
struct DetectCase {
    const char* what;
    uint16_t baseport;
    uint16_t capability;
    const char* printed;
};

// The port settles the message in these cases, not the FM capability: 0x240 without FM still
// reports the missing DMA/IRQ, while 0x388 with FM reports no digitized support.
TEST_F(Sound, StartUpWithoutDigitizedSoundEnds) {
    // clang-format off
    const DetectCase cases[] = {
        {"card found, DMA/IRQ not", 0x220, dws_capability_FM,
         "The sound hardware supports digitized sound playback.\n"
         "We couldn't find the DMA channel and/or IRQ level.\n"},
        {"another port", 0x240, 0, "The sound hardware supports digitized sound playback.\n"
                                   "We couldn't find the DMA channel and/or IRQ level.\n"},
        {"FM-only card", 0x388, dws_capability_FM, "DIG support not found\n"},
        {"no card", 0xFFFF, 0, "DIG support not found\n"},
    };
    // clang-format on
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Console text builds up in a host, so each case gets its own and can be compared with the
        // whole text.
        host::HeadlessHost fresh("", 1);
        host::install(&fresh);
        dws_DETECTRESULTS r{};
        r.baseport = c.baseport;
        r.capability = c.capability;
        // Only the address is stored, so the record has to stay alive until initmusound has run.
        dws::detect_override = &r;
        EXPECT_EQ(status_of([] { initmusound(); }), -1);
        EXPECT_EQ(fresh.console_text(), c.printed);
        uint16_t status;
        EXPECT_FALSE(DWS_MSONGSTATUS(&status)) << "the kit was not started";
    }
    // The last case's host went out of scope with the loop, so h must be back before TearDown
    // calls DWS_KILL.
    host::install(&h);
}

// A machine whose audio device cannot be opened has no digitized sound.
TEST_F(Sound, NoAudioDeviceIsNoDigitizedSound) {
    h.set_audio_available(false);
    EXPECT_EQ(status_of([] { initmusound(); }), -1);
    EXPECT_EQ(h.console_text(), "DIG support not found\n");
}

TEST_F(Sound, SoundAndSongFiles) {
    const std::pair<int, const char*> sounds[] = {
        {0, "qzcopy.dwd"},    {1, "qzjump.dwd"},     {2, "qzflip.dwd"},    {3, "qzdaisy1.dwd"},
        {5, "qzmirage1.dwd"}, {20, "qzmaster1.dwd"}, {21, "qzdaisy2.dwd"}, {38, "qzmaster2.dwd"},
    };
    for (const auto& [s, name] : sounds) EXPECT_STREQ(soundfile(s), name) << s;
    // Sounds 3 to 20 are the first voice clips and 21 to 38 the second, in the same tag order: k =
    // 2 gives 5, qzmirage1.dwd, and k = 17 gives 20 and 38, the two master clips.
    for (int k = 0; k < 18; ++k) {
        EXPECT_EQ(std::string(soundfile(3 + k)), std::string("qz") + voicetag[k] + "1.dwd");
        EXPECT_EQ(std::string(soundfile(21 + k)), std::string("qz") + voicetag[k] + "2.dwd");
    }
    // Songs count from 0 but their files from 1: song 0 is qzl1.dwm.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(std::string(songfile(s)), "qzl" + std::to_string(s + 1) + ".dwm");
}

TEST_F(Sound, RateIsSetOnlyWhenItChanges) {
    initmusound();
    sound(0, 11025, 200);
    sound(1, 11025, 200);
    sound(2, 8000, 200);
    const struct {
        int s;
        uint16_t rate;
        int changes;  // rate changes so far
    } steps[] = {{0, 11025, 1}, {1, 11025, 1}, {0, 11025, 1}, {2, 8000, 2}, {2, 8000, 2}, {1, 11025, 3}};
    // The counter is global and may already have moved, so only the difference from here is
    // compared. The first sound counts as a change because start-up leaves the rate at 5000.
    int before = dws::rate_changes;
    for (const auto& st : steps) {
        playsound(st.s);
        EXPECT_EQ(ideal.digrate, st.rate);
        EXPECT_EQ(dws::rate_changes - before, st.changes) << "after sound " << st.s;
    }
}

// The effects come with every move and play under the voices, by the
// mixer's level rather than by fewer bits in their files.
TEST_F(Sound, EffectsPlayUnderTheVoices) {
    initmusound();
    const int sounds[] = {snd::copy, snd::jump, snd::flip, snd::firstvoice, snd::secondvoice + 17};
    for (int s : sounds) sound(s, 11025, 200);
    for (int s : sounds) playsound(s);
    // Stops the test on a wrong count, since the checks below index levels by the order of play.
    ASSERT_EQ(h.levels.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(h.levels[size_t(i)], 70) << soundfile(sounds[i]);
        EXPECT_LE(h.levels[size_t(i)], 85) << soundfile(sounds[i]);
    }
    EXPECT_EQ(h.levels[3], 100);
    EXPECT_EQ(h.levels[4], 100);
}

TEST_F(Sound, ANewSoundCutsTheOneplaying) {
    initmusound();
    sound(5, 11025, 22050);  // a two-second voice clip
    sound(0, 11025, 1103);   // the 0.1 s click
    playsound(5);
    // Kept because dplay will describe the click after the next playsound, and the clip's own
    // number is needed to see that it was cut.
    uint16_t clip = dplay.soundnum;
    DWS_DSOUNDSTATUS(clip, &soundstatus);
    EXPECT_NE(soundstatus, 0);

    playsound(0);
    DWS_DSOUNDSTATUS(clip, &soundstatus);
    EXPECT_EQ(soundstatus, 0);
    int polls = 0;
    // The status is already 0 from the check above, so the loop must poll before it tests. The
    // click is about a twentieth of the clip's length, and 5000 merely bounds a sound that never
    // ends.
    do {
        DWS_DSOUNDSTATUS(dplay.soundnum, &soundstatus);
        ++polls;
    } while (soundstatus != 0 && polls < 5000);
    EXPECT_LT(polls, 150) << "the click ends after its own length";
}

TEST_F(Sound, SongsPlayOnceOrForeverByNumber) {
    initmusound();
    for (int s = 0; s < 5; ++s) write_file(dir.file(songfile(s)), soundfix::midi(400));
    const struct {
        int s;
        bool ends;
    } songs[] = {{2, true}, {4, true}, {0, false}, {1, false}, {3, false}};
    for (const auto& c : songs) {
        SCOPED_TRACE(c.s);
        playsong(c.s);
        EXPECT_EQ(cursong, c.s);
        EXPECT_NE(songstatus, 0) << "playing when playsong returns";
        // A count of 1 plays once and 0 repeats without end.
        EXPECT_EQ(mplay.count, c.ends ? 1 : 0);
        int polls = 0;
        do {
            DWS_MSONGSTATUS(&songstatus);
            ++polls;
        } while (songstatus != 0 && polls < 3000);
        if (c.ends) {
            EXPECT_NEAR(polls, 400, 10);
        } else {
            // 3000 polls are more than seven times the 400 the song takes once, so reaching the
            // bound means it started over.
            EXPECT_EQ(polls, 3000);
        }
    }
}

// Loading a new song while the old one plays: the old one keeps playing
// from its own copy until the new one takes over.
TEST_F(Sound, ASongReplacesTheOnePlaying) {
    initmusound();
    write_file(dir.file(songfile(0)), soundfix::midi(400));
    write_file(dir.file(songfile(2)), soundfix::midi(250));
    playsong(0);
    // After 100 of its 400 polls the old song has about 300 left, so a count near 250 can only be
    // the new song played from its beginning.
    for (int i = 0; i < 100; ++i) DWS_MSONGSTATUS(&songstatus);
    playsong(2);
    int polls = 0;
    do {
        DWS_MSONGSTATUS(&songstatus);
        ++polls;
    } while (songstatus != 0 && polls < 3000);
    EXPECT_NEAR(polls, 250, 10);
}

// A sound file that is gone (or is no sound) ends the game: the kit's
// message, the shut-down, exit status 0.
TEST_F(Sound, AnUnplayableSoundEndsTheGame) {
    initmusound();
    sound(0, 11025, 200);
    playsound(0);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: no file
        const char* message;
    } cases[] = {
        {"missing", {}, "DWS: Pointer does not point to a .DWD\n"},
        {"not a WAV", std::vector<uint8_t>(300, 'x'), "DWS: Pointer does not point to a .DWD\n"},
        {"16-bit WAV", soundfix::wav(200, soundfix::WavForm{11025, 1, 1, 16}),
         "DWS: Please reconvert this file using the sound converter\n     which came with this library\n"},
        {"rate too low", soundfix::wav(200, soundfix::WavForm{2000}), "DWS: Playback frequency too low\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::HeadlessHost fresh("", 1);
        host::install(&fresh);
        // The file left by the case before must go, or the "missing" case could find one.
        std::remove(dir.file(soundfile(7)).c_str());
        if (!c.bytes.empty()) write_file(dir.file(soundfile(7)), c.bytes);
        // Status 0, unlike the -1 of a failed start-up.
        EXPECT_EQ(status_of([] { playsound(7); }), 0);
        EXPECT_EQ(fresh.console_text(), std::string(c.message) + "\n\nPress any key to continue..\n\n");
        // Stops the kit under this case's host, then starts it again under h, so the next case
        // also begins with a running kit.
        DWS_KILL();
        host::install(&h);
        initmusound();
    }
}

TEST_F(Sound, AnUnplayableSongEndsTheGameAndKeepsCursong) {
    initmusound();
    write_file(dir.file(songfile(0)), soundfix::midi(400));
    playsong(0);
    // The file exists but holds a sound, so it is the content that is refused.
    write_file(dir.file(songfile(1)), soundfix::wav(100));
    EXPECT_EQ(status_of([] { playsong(1); }), 0);
    EXPECT_EQ(h.console_text(), "DWS: Pointer does not point to a .DWM\n\n\nPress any key to continue..\n\n");
    EXPECT_EQ(cursong, 0);
}

// A shut-down that fails is reported, and retried only for error 8.
TEST_F(Sound, ShutDownOfAKitNeverStartedIsReportedOnce) {
    // Without initmusound the kit answers with error 1. The whole text is compared, so a second
    // report from a retry would fail the test.
    deinitmusound();
    EXPECT_EQ(h.console_text(), "DWS: The sound kit was not initialized\n\n\nPress any key to continue..\n\n");
}

}  // namespace
