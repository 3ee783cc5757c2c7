// Start-up and shut-down, and the check of the data files that comes first.
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/random.h"
#include "frame/frame.h"
#include "host/host.h"
#include "host/shutdown.h"
#include "match/state.h"
#include "roster/roster.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

namespace {

// True once the machine is back as it was (or was never touched): the
// shut-down must not run twice, whichever way the program ends.
bool shut_down = true;

const char* const advice =
    " \xE2\x80\x94 the game reads its data files from the current directory; "
    "start it with the turncoat command or tools/play, which prepare them.\n";

// Size of a file, or -1 when it cannot be opened for reading.
long file_size(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return -1;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fclose(f);
    return size;
}

void complain(const std::string& text) {
    std::fputs(("turncoat: " + text + advice).c_str(), stderr);
}

// A file that must hold at least `expected` bytes; false after a complaint.
bool check_sized(const char* name, long expected) {
    long size = file_size(name);
    if (size < 0) {
        complain(std::string(name) + " is missing (expected " + std::to_string(expected) + " bytes)");
        return false;
    }
    if (size < expected) {
        complain(std::string(name) + " is too short (" + std::to_string(size) + " bytes, expected " +
                 std::to_string(expected) + " bytes)");
        return false;
    }
    return true;
}

// A sound or song: any non-empty file (the sound kit judges its contents).
bool check_nonempty(const char* name, const char* what) {
    long size = file_size(name);
    if (size < 0) {
        complain(std::string(name) + " is missing (expected " + what + ")");
        return false;
    }
    if (size == 0) {
        complain(std::string(name) + " is empty (expected " + what + ")");
        return false;
    }
    return true;
}

// The enemy roster: a count of 1..18 characters and every record complete.
bool check_enemyroster() {
    long size = file_size(enemyroster);
    if (size < 0) {
        complain(std::string(enemyroster) + " is missing (expected 2 + 18 x " + std::to_string(enemyrecsize) +
                 " = " + std::to_string(2 + 18L * enemyrecsize) + " bytes)");
        return false;
    }
    uint8_t head[2] = {0, 0};
    std::FILE* f = std::fopen(enemyroster, "rb");
    size_t got = f ? std::fread(head, 1, 2, f) : 0;
    if (f) std::fclose(f);
    if (got < 2) {
        complain(std::string(enemyroster) + " is too short (" + std::to_string(size) +
                 " bytes, expected 2 + 18 x " + std::to_string(enemyrecsize) + " bytes)");
        return false;
    }
    int n = static_cast<int16_t>(head[0] | (head[1] << 8));
    if (n < 1 || n > numenem) {
        complain(std::string(enemyroster) + " names " + std::to_string(n) +
                 " characters in its header (expected 1..18)");
        return false;
    }
    long expected = 2 + static_cast<long>(n) * enemyrecsize;
    if (size < expected) {
        complain(std::string(enemyroster) + " is too short (" + std::to_string(size) + " bytes, expected 2 + " +
                 std::to_string(n) + " x " + std::to_string(enemyrecsize) + " = " + std::to_string(expected) +
                 " bytes)");
        return false;
    }
    return true;
}

}  // namespace

void checkdata() {
    bool ok = true;
    ok &= check_sized("dovka.pic", 4000);
    ok &= check_sized("dovka2.pic", 76800);
    for (int i = 1; i <= 6; i++) {
        std::string name = "qzback" + std::to_string(i) + ".pic";
        ok &= check_sized(name.c_str(), 64000);
    }
    ok &= check_enemyroster();
    for (int s = 0; s <= 38; s++) ok &= check_nonempty(soundfile(s), "a sound file");
    for (int s = 0; s <= 4; s++) ok &= check_nonempty(songfile(s), "a song file");
    if (!ok) host::exit_program(1);
}

void initialize() {
    // The sound kit and the roster screens end the program on a fatal error
    // through this, below the frame.
    host::at_shutdown(deinitialize);
    // A missing or short data file ends the program here, before the sound
    // kit or the window has been touched.
    checkdata();
    tossouts();
    initmusound();
    shut_down = false;

    randomize();
    for (int i = 0; i < 5; i++) random(2);

    fg_setnum(1);
    fg_fontsize(8);
    fg_setmode(20);
    fg_mouseini();
    fg_setcolor(15);
    fg_setpage(1);
    fg_erase();
    fg_setpage(2);
    fg_erase();
    fg_setvpage(0);

    // checkdata has made sure both sheets are there and long enough.
    if (std::FILE* f = std::fopen("dovka.pic", "rb")) {
        size_t got = std::fread(pic20, 1, 2800, f);
        (void)got;
        std::fclose(f);
    }
    if (std::FILE* f = std::fopen("dovka2.pic", "rb")) {
        for (int i = 0; i < 48; i++) {
            size_t got = std::fread(pic40[i], 1, 1600, f);
            (void)got;
        }
        std::fclose(f);
    }

    // The warm ramp from pale yellow to dark brown.
    for (int i = 0; i <= 27; i++) {
        int red = 87 - 2 * i;
        if (red > 63) red = 63;
        fg_setrgb(55 + i, red, 63 - 2 * i, 55 - 2 * i);
    }

    for (int k = 0; k < 4; k++) {
        piececolor[k] = -1;
        playertype[k][pt::type] = -1;
    }
}

void deinitialize() {
    if (shut_down) return;
    shut_down = true;
    fg_mousefin();
    fg_setnum(0);
    fg_setmode(3);  // back to the text screen
    deinitmusound();
}
