// SPDX-License-Identifier: MIT
// Sound start-up and shut-down, sound effects, voices and music.
#include "sound/sound.h"

#include <cstdio>
#include <string>

#include "common/filecache.h"
#include "host/host.h"
#include "host/shutdown.h"
#include "sound/err/err.h"

dws_DETECTOVERRIDES dov;
dws_DETECTRESULTS dres;
dws_IDEAL ideal;
dws_DPLAY dplay;
dws_MPLAY mplay;
uint16_t musvol;
uint16_t songstatus;
uint16_t soundstatus;
int16_t cursong = -1;  // no song started yet

uint8_t dwdsound[65535];
uint8_t song[65535];

namespace {

void say(const char* text) { host::current().console_write(text); }

// The copy, jump and capture sounds come with every move, several a second in
// a match of computers: they play 2 dB under the voices, about 4 dB over the
// match's music, where at the voices' volume they were 6 dB over it. Their
// files keep the whole of their 8 bits; the level is the mixer's.
constexpr int effect_level = 79;

// A sound or song that cannot be played during the game: the message, the
// normal shut-down, and the end of the program.
[[noreturn]] void error_exit() {
    err_Display(DWS_ERRNO(), err_DWS);
    host::run_shutdown();
    host::exit_program(0);
}

// Reads up to 65,535 bytes of a file into a buffer and returns how many were
// read. A file that cannot be opened reads as nothing, which the kit then
// refuses as no sound or song, so it ends the game with the kit's message
// rather than playing whatever the buffer last held.
int loadfile(const char* name, uint8_t* buffer) {
    std::FILE* dwdfp = std::fopen(name, "rb");
    if (!dwdfp) return 0;
    size_t got = std::fread(buffer, 1, 65535, dwdfp);
    std::fclose(dwdfp);
    return static_cast<int>(got);
}

}  // namespace

void tossouts() {}

void initmusound() {
    dov.baseport = 0xFFFF;
    dov.digdma = 0xFFFF;
    dov.digirq = 0xFFFF;

    if (!DWS_DETECTHARDWARE(&dov, &dres)) err_Display(DWS_ERRNO(), err_DWS);

    if (!(dres.capability & dws_capability_DIG)) {
        if (dres.baseport != 0x388 && dres.baseport != 0xFFFF) {
            say("The sound hardware supports digitized sound playback.\n");
            say("We couldn't find the DMA channel and/or IRQ level.\n");
        } else {
            say("DIG support not found\n");
        }
        host::exit_program(-1);
    }

    ideal.musictyp = 1;
    ideal.digtyp = 8;
    ideal.digrate = 5000;
    ideal.dignvoices = 16;
    ideal.dignchan = 1;

    if (!DWS_INIT(&dres, &ideal)) {
        err_Display(DWS_ERRNO(), err_DWS);
        host::exit_program(-1);
    }

    if (!DWS_XMASTER(200)) err_Display(DWS_ERRNO(), err_DWS);

    dplay.snd = dwdsound;
    dplay.count = 1;
    dplay.priority = 500;
    dplay.presnd = 0;

    DWT_INIT(2);

    musvol = 255;
    if (!DWS_XMUSIC(musvol)) err_Display(DWS_ERRNO(), err_DWS);

    mplay.track = song;
    mplay.count = 0;
}

void deinitmusound() {
    DWS_DCLEAR();
    DWT_KILL();
    // Another program holding the kit's interrupt (error 8) may let go of it;
    // anything else will not get better by trying again.
    while (!DWS_KILL()) {
        err_Display(DWS_ERRNO(), err_DWS);
        if (DWS_ERRNO() != 8) break;
    }
}

void playsound(int s) {
    // Nothing may play from the buffer while it is overwritten.
    DWS_DCLEAR();
    // The effects and voices are played over and over: they come from the
    // file cache, which reads a file again whenever it changed.
    dws::snd_length = static_cast<int>(filecache::read(soundfile(s), 0, dwdsound, sizeof dwdsound));
    dws::snd_level = s == snd::copy || s == snd::jump || s == snd::flip ? effect_level : 100;

    uint16_t oldrate = ideal.digrate;
    if (!DWS_DGETRATEFROMDWD(dplay.snd, &ideal.digrate)) error_exit();
    if (ideal.digrate != oldrate) {
        if (!DWS_DSETRATE(ideal.digrate)) error_exit();
    }
    if (!DWS_DPLAY(&dplay)) error_exit();
}

void playsong(int s) {
    static const uint16_t repeats[5] = {0, 0, 1, 0, 1};
    mplay.count = s >= 0 && s < 5 ? repeats[s] : 1;

    // The song still playing keeps going while its file is replaced: the
    // player works from its own copy of the events, taken when it started.
    dws::track_length = loadfile(songfile(s), song);

    if (!DWS_MPLAY(&mplay)) error_exit();
    if (!DWS_MSONGSTATUS(&songstatus)) error_exit();
    cursong = static_cast<int16_t>(s);
}

const char* soundfile(int s) {
    static std::string names[snd::count];
    if (s < 0 || s >= snd::count) return "";
    std::string& name = names[s];
    if (name.empty()) {
        if (s == snd::copy)
            name = "qzcopy.dwd";
        else if (s == snd::jump)
            name = "qzjump.dwd";
        else if (s == snd::flip)
            name = "qzflip.dwd";
        else if (s < snd::secondvoice)
            name = std::string("qz") + voicetag[s - snd::firstvoice] + "1.dwd";
        else
            name = std::string("qz") + voicetag[s - snd::secondvoice] + "2.dwd";
    }
    return name.c_str();
}

const char* songfile(int s) {
    static const char* const names[5] = {"qzl1.dwm", "qzl2.dwm", "qzl3.dwm", "qzl4.dwm", "qzl5.dwm"};
    if (s < 0 || s > 4) return "";
    return names[s];
}
