// SPDX-License-Identifier: MIT
// The machine the game runs on: display, input, clock, audio device and console.
//
// Three implementations exist: the SDL2 window (host/sdl/), the headless twin
// used by tests and scripts (host/headless.h) and the browser tab (host/web/).
// What they must agree on (frames, buttons, keys, the pointer) is kept once
// in host/input_core.h. Nothing in this folder outside host/sdl/ includes SDL,
// and nothing here knows about the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Thrown to end the program from wherever it is (a closed window, an exit from
// deep inside a screen, an exhausted script). The program's entry point
// catches it and returns `status` as the exit status.
struct ProgramExit {
    int status;
};

struct MidiSong;  // host/midi.h
class InputCore;  // host/input_core.h

class Host {
public:
    virtual ~Host() = default;

    // ---- display -------------------------------------------------------
    // Enter the 320 x 200 graphics mode (opens the window on SDL).
    virtual void set_graphics_mode() = 0;
    // Back to the text screen (closes the window on SDL).
    virtual void set_text_mode() = 0;
    // A whole new page 0: 64,000 palette indices, rows top to bottom, and the
    // 256-entry palette of 6-bit components (768 bytes, r g b).
    virtual void present(const uint8_t* page0, const uint8_t* palette) = 0;
    // The palette changed without a new page 0 (what is on screen recolours).
    virtual void palette_changed(const uint8_t* palette) = 0;

    // ---- input ---------------------------------------------------------
    // Pointer position in 320 x 200 screen pixels (not yet clamped to the
    // kit's limits) and buttons: bit 0 left, bit 1 right. A press that was
    // released again since the last poll still reads as down once.
    virtual void mouse(int& x, int& y, int& buttons) = 0;
    // Keyboard: one key code 0..255 per read, queued in typing order.
    virtual bool kbhit() = 0;
    virtual int getch() = 0;  // waits for a key when none is queued
    // The rectangle the game keeps its pointer in (inclusive, screen pixels),
    // set whenever the game changes it. A host keeps its own pointer inside
    // it, as a mouse driver does, so moving back from an edge takes effect at
    // once.
    virtual void set_mouse_limits(int minx, int maxx, int miny, int maxy) = 0;
    // The points a finger most likely means now (screen pixels, `n` x, y
    // pairs: the pieces a player may pick up, or where the picked one may
    // go), each standing for the cell of `half` pixels around it. A host with
    // touch input may take a press or release near one as made there; a
    // mouse is never moved. Hosts without touch ignore it.
    virtual void touch_targets(const int16_t* xy, int n, int half) {
        (void)xy;
        (void)n;
        (void)half;
    }

    // ---- records -------------------------------------------------------
    // No roster record is held in memory now: the program waits at its main
    // menu, and every screen reached from there reads the roster files
    // afresh. A host that replaces the roster files from outside the game
    // (the browser's import) does it here and nowhere else, so a match, a
    // tournament or an editor never saves its records into a file it did
    // not read. Called on every pass of the menu's wait; other hosts ignore
    // it.
    virtual void records_quiet() {}

    // ---- time ----------------------------------------------------------
    virtual void delay(int ms) = 0;
    // Seconds on the wall clock, for seeding the random generator; the
    // headless runner returns its --seed here.
    virtual uint32_t clock_seed() = 0;

    // ---- audio ---------------------------------------------------------
    // Open the audio device; false when there is none usable.
    virtual bool audio_open() = 0;
    virtual void audio_close() = 0;
    // One digitized sound at a time: 8-bit unsigned mono PCM at `rate` Hz,
    // at `level` percent of the sound volume (the effects play under the
    // voices without giving up any of the file's 8 bits). A new sound cuts
    // the one playing. The data are copied.
    virtual void sample_play(const uint8_t* pcm, size_t length, int rate, int level) = 0;
    virtual void sample_stop() = 0;
    // Status poll: true while the sound is still playing.
    virtual bool sample_playing() = 0;
    // Music: `count` 0 repeats without end, 1 plays once. The song is copied.
    // False when the song could not be started.
    virtual bool song_play(const MidiSong& song, int count) = 0;
    virtual void song_stop() = 0;
    // Status poll: true while the song is still playing.
    virtual bool song_playing() = 0;

    // ---- console -------------------------------------------------------
    // Text on the console (standard output). Messages issued while the
    // graphics screen is up are also drawn in the window by their caller.
    virtual void console_write(const std::string& text) = 0;
    // Wait for a key on the console ("Press any key"); returns at once when
    // there is nobody to press one.
    virtual void console_waitkey() = 0;

    // ---- input from elsewhere ------------------------------------------
    // The frames and input the program reads, for a recorder to listen to
    // or a recorded session or remote player to be fed through; nullptr for
    // a host without one.
    virtual InputCore* input_core() { return nullptr; }
};

// The host in place before one is installed: no window, no input, no sound.
// Also a base for test hosts that watch only part of the interface.
class NullHost : public Host {
public:
    void set_graphics_mode() override {}
    void set_text_mode() override {}
    void present(const uint8_t*, const uint8_t*) override {}
    void palette_changed(const uint8_t*) override {}
    void mouse(int& x, int& y, int& buttons) override { x = y = buttons = 0; }
    bool kbhit() override { return false; }
    int getch() override { return 27; }
    void set_mouse_limits(int, int, int, int) override {}
    void delay(int) override {}
    uint32_t clock_seed() override { return 1; }
    bool audio_open() override { return true; }
    void audio_close() override {}
    void sample_play(const uint8_t*, size_t, int, int) override {}
    void sample_stop() override {}
    bool sample_playing() override { return false; }
    bool song_play(const MidiSong&, int) override { return true; }
    void song_stop() override {}
    bool song_playing() override { return false; }
    void console_write(const std::string&) override {}
    void console_waitkey() override {}
};

// The host the program runs on. Before install() a null host is in place that
// shows nothing, hears nothing and never has input.
Host& current();
void install(Host* h);

// End the program now with this exit status (through ProgramExit).
[[noreturn]] void exit_program(int status);

// A random seed as a command line or a script names it: decimal digits,
// 0..4294967295. False (and `seed` untouched) for anything else.
bool parse_seed(const std::string& text, uint32_t& seed);

}  // namespace host
