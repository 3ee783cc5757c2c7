// SPDX-License-Identifier: MIT
// The sound kit over the host's audio device.
//
// A .dwd is a WAV file (RIFF/WAVE, PCM, 8-bit, mono, at its own rate); a .dwm
// is a Standard MIDI File. The kit keeps one digitized voice (a new sound cuts
// the one playing) and one song; the host mixes and plays them in the
// background. Every call returns nonzero on success; on failure it returns 0
// and leaves the error number for DWS_ERRNO().
#include "sound/dws.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "host/midi.h"

namespace dws {
int snd_length = 0;
int track_length = 0;
int snd_level = 100;
const dws_DETECTRESULTS* detect_override = nullptr;
int rate_changes = 0;
}  // namespace dws

namespace {

// Error numbers of the kit (the texts are in err_Display).
constexpr uint16_t e_not_initialized = 1;
constexpr uint16_t e_already_initialized = 2;
constexpr uint16_t e_not_supported = 3;
constexpr uint16_t e_bad_port = 5;
constexpr uint16_t e_bad_mixer_level = 9;
constexpr uint16_t e_not_dwd = 10;
constexpr uint16_t e_reconvert_dwd = 11;
constexpr uint16_t e_internal = 12;
constexpr uint16_t e_rate_low = 14;
constexpr uint16_t e_rate_high = 15;
constexpr uint16_t e_not_dwm = 16;
constexpr uint16_t e_music_internal = 18;

// Rates the digitized voice plays at.
constexpr uint32_t min_rate = 4000;
constexpr uint32_t max_rate = 48000;

uint16_t last_error = 0;
bool initialized = false;
bool device_open = false;  // the host's audio device, opened by the detection
bool timer_running = false;
uint16_t rate = 0;  // the playback rate currently set
// The program sets both volumes once at start-up and never again, so the
// host mixes at fixed levels chosen for its device; the values are only kept.
uint16_t master_volume = 255;
uint16_t music_volume = 255;
uint16_t next_soundnum = 0;
uint16_t playing_soundnum = 0;  // 0: no sound started since the last clear

int fail(uint16_t error) {
    last_error = error;
    return 0;
}

// The valid bytes of a buffer handed to the kit: what the program loaded, at
// most the size of its buffers.
size_t valid_bytes(int length) {
    if (length <= 0) return 0;
    return static_cast<size_t>(length > dws_buffer_size ? dws_buffer_size : length);
}

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

struct Dwd {
    uint32_t rate = 0;
    const uint8_t* pcm = nullptr;
    size_t length = 0;
};

// Reads a loaded .dwd. Returns 0 when it is one, else the error number: 10
// for bytes that are no WAV at all, 11 for a WAV in a form the kit does not
// play (not 8-bit mono PCM). A data chunk cut short by the end of the buffer
// (a file longer than the buffer) plays what is there.
uint16_t read_dwd(const uint8_t* b, size_t n, Dwd& out) {
    if (!b || n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return e_not_dwd;
    bool have_fmt = false;
    size_t at = 12;
    while (n - at >= 8) {
        const uint8_t* chunk = b + at;
        uint32_t size = le32(chunk + 4);
        size_t body = at + 8;
        size_t avail = n - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) return e_not_dwd;
            uint32_t format = le16(chunk + 8);
            uint32_t channels = le16(chunk + 10);
            uint32_t r = le32(chunk + 12);
            uint32_t bits = le16(chunk + 22);
            if (format != 1 || channels != 1 || bits != 8) return e_reconvert_dwd;
            if (r == 0) return e_not_dwd;
            if (r > 0xFFFF) return e_reconvert_dwd;
            out.rate = r;
            have_fmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_fmt) return e_not_dwd;
            out.pcm = b + body;
            out.length = size < avail ? size : avail;
            return 0;
        }
        // Chunks are padded to an even length.
        uint64_t next = uint64_t(body) + size + (size & 1);
        if (next > n) break;
        at = static_cast<size_t>(next);
    }
    return e_not_dwd;
}

}  // namespace

int DWS_DETECTHARDWARE(dws_DETECTOVERRIDES* dov, dws_DETECTRESULTS* dres) {
    if (!dres) return fail(e_internal);
    std::memset(dres, 0, sizeof *dres);
    dres->baseport = 0xFFFF;
    if (initialized) return fail(e_already_initialized);
    (void)dov;  // nothing to search for: the host knows its device
    if (dws::detect_override) {
        *dres = *dws::detect_override;
        return 1;
    }
    // Ask afresh: a device left open by an earlier detection is let go.
    if (device_open) host::current().audio_close();
    device_open = host::current().audio_open();
    if (device_open) {
        // Report what a card at the usual port would: FM music and digitized
        // sound, 8-bit mono.
        dres->baseport = 0x220;
        dres->capability = dws_capability_FM | dws_capability_DIG;
        dres->mustyp = 1;
        dres->musnchan = 1;
        dres->musnvoice = 16;
        dres->dignbits = 8;
        dres->dignchan = 1;
        dres->digdma = 1;
        dres->digirq = 7;
        dres->mixtyp = 1;
    }
    return 1;
}

int DWS_INIT(dws_DETECTRESULTS* dres, dws_IDEAL* ideal) {
    if (initialized) return fail(e_already_initialized);
    if (!dres || !ideal) return fail(e_internal);
    if (!(dres->capability & dws_capability_DIG)) return fail(e_not_supported);
    // Results injected by a test may come without a detection that opened
    // the device.
    if (!device_open) device_open = host::current().audio_open();
    if (!device_open) return fail(e_bad_port);
    if (ideal->digrate < min_rate) return fail(e_rate_low);
    if (ideal->digrate > max_rate) return fail(e_rate_high);
    initialized = true;
    rate = ideal->digrate;
    master_volume = 255;
    music_volume = 255;
    playing_soundnum = 0;
    return 1;
}

int DWS_XMASTER(uint16_t volume) {
    if (!initialized) return fail(e_not_initialized);
    if (volume > 255) return fail(e_bad_mixer_level);
    master_volume = volume;
    return 1;
}

int DWS_XMUSIC(uint16_t volume) {
    if (!initialized) return fail(e_not_initialized);
    if (volume > 255) return fail(e_bad_mixer_level);
    music_volume = volume;
    return 1;
}

// The host paces the music itself; the timer service only has to exist.
int DWT_INIT(int rateselector) {
    if (!initialized) return fail(e_not_initialized);
    if (rateselector < 0 || rateselector > 3) return fail(e_not_supported);
    timer_running = true;
    return 1;
}

void DWT_KILL() { timer_running = false; }

int DWS_DCLEAR() {
    if (!initialized) return fail(e_not_initialized);
    host::current().sample_stop();
    playing_soundnum = 0;
    return 1;
}

int DWS_KILL() {
    host::Host& h = host::current();
    if (!initialized) {
        // A detection without a start-up may still hold the device.
        if (device_open) h.audio_close();
        device_open = false;
        return fail(e_not_initialized);
    }
    h.sample_stop();
    h.song_stop();
    if (device_open) h.audio_close();
    device_open = false;
    initialized = false;
    timer_running = false;
    playing_soundnum = 0;
    return 1;
}

uint16_t DWS_ERRNO() { return last_error; }

// Needs no running kit: it only reads the buffer.
int DWS_DGETRATEFROMDWD(const uint8_t* snd, uint16_t* r) {
    if (!r) return fail(e_internal);
    Dwd dwd;
    if (uint16_t e = read_dwd(snd, valid_bytes(dws::snd_length), dwd)) return fail(e);
    *r = static_cast<uint16_t>(dwd.rate);
    return 1;
}

int DWS_DSETRATE(uint16_t r) {
    if (!initialized) return fail(e_not_initialized);
    if (r < min_rate) return fail(e_rate_low);
    if (r > max_rate) return fail(e_rate_high);
    rate = r;
    ++dws::rate_changes;
    return 1;
}

// Plays the loaded .dwd once at the rate set in the kit (the program sets it
// to the sound's own rate first).
int DWS_DPLAY(dws_DPLAY* dplay) {
    if (!initialized) return fail(e_not_initialized);
    if (!dplay) return fail(e_internal);
    Dwd dwd;
    if (uint16_t e = read_dwd(dplay->snd, valid_bytes(dws::snd_length), dwd)) return fail(e);
    host::current().sample_play(dwd.pcm, dwd.length, rate, std::clamp(dws::snd_level, 0, 100));
    // Numbers run 1..65535 and wrap round to 1, so 0 never names a sound.
    next_soundnum = next_soundnum == 65535 ? uint16_t{1} : static_cast<uint16_t>(next_soundnum + 1);
    playing_soundnum = next_soundnum;
    dplay->soundnum = playing_soundnum;
    return 1;
}

int DWS_DSOUNDSTATUS(uint16_t soundnum, uint16_t* status) {
    if (!status) return fail(e_internal);
    *status = 0;
    if (!initialized) return fail(e_not_initialized);
    // Only the last sound can still be playing: each new one cuts the last.
    if (soundnum != 0 && soundnum == playing_soundnum && host::current().sample_playing()) *status = 1;
    return 1;
}

// The song is parsed here and the host keeps its own copy of the events, so
// the program may load the next song into its buffer while this one plays.
int DWS_MPLAY(dws_MPLAY* mplay) {
    if (!initialized) return fail(e_not_initialized);
    if (!mplay) return fail(e_internal);
    host::MidiSong parsed;
    if (!mplay->track || !host::parse_midi(mplay->track, valid_bytes(dws::track_length), parsed))
        return fail(e_not_dwm);
    if (!host::current().song_play(parsed, mplay->count)) return fail(e_music_internal);
    return 1;
}

int DWS_MSONGSTATUS(uint16_t* status) {
    if (!status) return fail(e_internal);
    *status = 0;
    if (!initialized) return fail(e_not_initialized);
    if (host::current().song_playing()) *status = 1;
    return 1;
}
