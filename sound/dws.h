// SPDX-License-Identifier: MIT
// The sound kit: hardware detection, one digitized voice, music, status words
// and error numbers, over the host's audio device.
//
// Calls return nonzero on success and 0 on failure; DWS_ERRNO() then gives
// the error number (the table of err_Display).
#pragma once

#include <cstdint>

struct dws_DETECTOVERRIDES {
    uint16_t baseport;
    uint16_t digdma;
    uint16_t digirq;
    uint8_t reserved[10];
};

struct dws_DETECTRESULTS {
    uint16_t baseport;    // 0xFFFF: no card; 0x388: an FM-only card
    uint16_t capability;  // bit value 2: digitized sound can be played
    uint16_t mustyp;
    uint16_t musnchan;
    uint16_t musnvoice;
    uint16_t dignbits;
    uint16_t dignchan;
    uint16_t digdma;
    uint16_t digirq;
    uint16_t mixtyp;
    uint8_t reserved[44];
};

struct dws_IDEAL {
    uint16_t musictyp;
    uint16_t digtyp;
    uint16_t digrate;
    uint16_t dignvoices;
    uint16_t dignchan;
    uint8_t reserved[6];
};

struct dws_DPLAY {
    uint8_t* snd;  // the loaded .dwd
    uint16_t count;
    uint16_t priority;
    uint16_t presnd;
    uint16_t soundnum;  // filled in by the kit when the sound starts
    uint8_t reserved[20];
};

struct dws_MPLAY {
    uint8_t* track;  // the loaded .dwm
    uint16_t count;  // 0 repeats without end, 1 plays once
    uint8_t reserved[10];
};

// Capability bits of dws_DETECTRESULTS.capability.
constexpr uint16_t dws_capability_FM = 1;
constexpr uint16_t dws_capability_DIG = 2;

int DWS_DETECTHARDWARE(dws_DETECTOVERRIDES* dov, dws_DETECTRESULTS* dres);
int DWS_INIT(dws_DETECTRESULTS* dres, dws_IDEAL* ideal);
int DWS_XMASTER(uint16_t volume);
int DWS_XMUSIC(uint16_t volume);
int DWT_INIT(int rateselector);
void DWT_KILL();
int DWS_DCLEAR();
int DWS_KILL();
uint16_t DWS_ERRNO();
// Reads the playback rate out of a loaded .dwd (error 10 when it is none).
int DWS_DGETRATEFROMDWD(const uint8_t* snd, uint16_t* rate);
int DWS_DSETRATE(uint16_t rate);
int DWS_DPLAY(dws_DPLAY* dplay);
int DWS_DSOUNDSTATUS(uint16_t soundnum, uint16_t* status);
int DWS_MPLAY(dws_MPLAY* mplay);  // error 16 when track is no .dwm
int DWS_MSONGSTATUS(uint16_t* status);

// Size limit of a loaded sound or song (the program's buffers).
constexpr int dws_buffer_size = 65535;

namespace dws {
// Bytes of the buffer last loaded into `snd`/`track` that are valid; the
// program sets these after reading a file, so the kit never reads past them.
extern int snd_length;
extern int track_length;
// Percent of the sound volume the next DWS_DPLAY plays at; the program sets
// it with each sound (100 unless it says otherwise).
extern int snd_level;
// Tests can make the detection report a given result instead of asking the
// host (baseport, capability); null to ask the host.
extern const dws_DETECTRESULTS* detect_override;
// How often DWS_DSETRATE has changed the rate (tests count the changes).
extern int rate_changes;
}  // namespace dws
