// SPDX-License-Identifier: MIT
// Sound start-up and shut-down, effects, voices and music.
#pragma once

#include <cstdint>

#include "sound/dws.h"

extern dws_DETECTOVERRIDES dov;
extern dws_DETECTRESULTS dres;
extern dws_IDEAL ideal;
extern dws_DPLAY dplay;
extern dws_MPLAY mplay;
extern uint16_t musvol;
extern uint16_t songstatus;
extern uint16_t soundstatus;
extern int16_t cursong;

extern uint8_t dwdsound[65535];
extern uint8_t song[65535];

void tossouts();
void initmusound();
void deinitmusound();

// Sound numbers: the three move effects, then the first voice clip of each
// of the 18 computer characters by enemy-roster index k (firstvoice + k),
// then the second (secondvoice + k).
namespace snd {
enum : int { copy = 0, jump = 1, flip = 2, firstvoice = 3, secondvoice = 21, count = 39 };
}

void playsound(int s);  // 0..snd::count - 1
void playsong(int s);   // 0..4

// The file of sound number s (0..38) and of song number s (0..4).
const char* soundfile(int s);
const char* songfile(int s);
// The 18 voice-clip tags in enemy-roster order.
extern const char* const voicetag[18];
