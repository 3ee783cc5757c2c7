// SPDX-License-Identifier: MIT
// Start-up and shut-down, and the check of the data files that comes first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/random.h"
#include "frame/startup.h"
#include "host/host.h"
#include "host/midi.h"
#include "host/notice.h"
#include "host/shutdown.h"
#include "match/state.h"
#include "roster/files.h"
#include "screen/board.h"
#include "screen/kit.h"
#include "sound/sound.h"

namespace {

// True once the machine is back as it was (or was never touched): the
// shut-down must not run twice, whichever way the program ends.
bool shut_down = true;

// Said once, after every file the check found wrong.
const char* const advice =
    "turncoat: the game reads its data files from the current directory; "
    "start it with the turncoat command or tools/play, which prepare them.\n";

// What the check found wrong, for the player's message box as well.
std::string complaints;

void complain(const std::string& text) {
    std::fputs(("turncoat: " + text + "\n").c_str(), stderr);
    complaints += "turncoat: " + text + "\n";
}

// Opens a data file for reading, only as a regular file and never waiting on
// it (a FIFO in its place would hold the game before any window); -1 after a
// complaint that names what is wrong, `expected` saying what should be there.
int open_data(const char* name, const std::string& expected, long& size) {
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            complain(std::string(name) + " is missing (expected " + expected + ")");
        else
            complain(std::string(name) + " cannot be read: " + std::strerror(err));
        return -1;
    }
    struct stat st {};
    const char* kind = nullptr;
    if (fstat(fd, &st) != 0)
        kind = "cannot be read";
    else if (S_ISDIR(st.st_mode))
        kind = "is a directory";
    else if (S_ISFIFO(st.st_mode))
        kind = "is a FIFO";
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        kind = "is a device";
    else if (!S_ISREG(st.st_mode))
        kind = "is not a regular file";
    if (kind) {
        complain(std::string(name) + " " + kind + " (expected " + expected + ")");
        ::close(fd);
        return -1;
    }
    size = static_cast<long>(st.st_size);
    return fd;
}

std::string bytes(long n) { return std::to_string(n) + " bytes"; }

// A file that must hold at least `expected` bytes; false after a complaint.
bool check_sized(const char* name, long expected) {
    long size = 0;
    const int fd = open_data(name, bytes(expected), size);
    if (fd < 0) return false;
    ::close(fd);
    if (size < expected) {
        complain(std::string(name) + " is too short (" + bytes(size) + ", expected " + bytes(expected) + ")");
        return false;
    }
    return true;
}

// A sound or song: any non-empty file (the sound kit judges its contents).
// Left open for a look at its contents; -1 after a complaint.
int open_nonempty(const char* name, const char* what, long& size) {
    const int fd = open_data(name, what, size);
    if (fd < 0) return -1;
    if (size == 0) {
        ::close(fd);
        complain(std::string(name) + " is empty (expected " + what + ")");
        return -1;
    }
    return fd;
}

bool check_nonempty(const char* name, const char* what) {
    long size = 0;
    const int fd = open_nonempty(name, what, size);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The title waits for its song to end: a song that would play for hours
// (a note held for days, a tempo that stretches every tick) would hold it
// as long. What the sound kit cannot read is left for it to judge.
constexpr uint32_t longest_song_us = 10u * 60u * 1000000u;

bool check_song(const char* name) {
    long size = 0;
    const int fd = open_nonempty(name, "a song file", size);
    if (fd < 0) return false;
    // As much as the sound kit loads of it.
    std::vector<uint8_t> data(static_cast<size_t>(size < 65535 ? size : 65535));
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t r = ::read(fd, data.data() + got, data.size() - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    host::MidiSong song;
    if (host::parse_midi(data.data(), got, song) && song.length_us > longest_song_us) {
        complain(std::string(name) + " plays longer than 10 minutes (expected a song of at most 10 minutes)");
        return false;
    }
    return true;
}

// The size of an enemy roster of n records, as the messages spell it out:
// "2 + 18 x 12564 = 226154 bytes".
std::string sizes(int n) {
    return std::to_string(headersize()) + " + " + std::to_string(n) + " x " + std::to_string(recordsize(true)) +
           " = " + bytes(enemyrostersize(n));
}

// The enemy roster: a count of 1..18 characters and every record complete.
bool check_enemyroster() {
    const std::string whole = sizes(numenem);
    long size = 0;
    const int fd = open_data(enemyroster, whole, size);
    if (fd < 0) return false;
    ::close(fd);
    int16_t n = 0;
    if (!readrecnum(true, n)) {
        complain(std::string(enemyroster) + " is too short (" + bytes(size) + ", expected " + whole + ")");
        return false;
    }
    if (n < 1 || n > numenem) {
        complain(std::string(enemyroster) + " names " + std::to_string(n) +
                 " characters in its header (expected 1..18)");
        return false;
    }
    const long expected = enemyrostersize(n);
    if (size < expected) {
        complain(std::string(enemyroster) + " is too short (" + bytes(size) + ", expected " + sizes(n) + ")");
        return false;
    }
    return true;
}

// What the start-up has to tell the player (a lock that could not be taken,
// a journal refused), shown once the screen is up and already said on the
// standard error stream.
std::vector<std::string> notices;

void notice(const std::string& text) {
    std::fprintf(stderr, "turncoat: %s\n", text.c_str());
    notices.push_back(text);
}

// The lock that keeps a second game out of this play directory: a POSIX
// record lock on a file of its own, opened for writing, which network file
// systems pass on to the server (a lock on the directory itself is kept by
// each client alone). The system drops it with the process however that
// ends, so a crash or a kill never leaves it behind.
constexpr const char* lockfile = "turncoat.lock";
int lock_fd = -1;

// Taken, or found impossible to take and said so: asked again (the desktop
// program asks before the game does), nothing more is tried or said.
bool lock_settled = false;

void nolock(const char* why) {
    notice(std::string("The play directory could not be locked (") + lockfile + ": " + why +
           "): another game started there now could overwrite this one's records.");
}

// The notices on a screen of their own, each wrapped to the width of the
// screen, until a click.
void shownotices() {
    if (notices.empty()) return;
    fg_setpage(1);
    fg_erase();
    fg_setcolor(15);
    fg_justify(-1, -1);
    int y = 20;
    for (const std::string& text : notices) {
        size_t at = 0;
        while (at < text.size() && y < 180) {
            size_t n = text.size() - at;
            if (n > 38) {
                n = 38;
                while (n > 0 && text[at + n] != ' ') n--;
                if (n == 0) n = 38;
            }
            fg_move(8, y);
            fg_printc(text.c_str() + at, static_cast<int>(n));
            at += n;
            while (at < text.size() && text[at] == ' ') at++;
            y += 10;
        }
        y += 6;
    }
    fg_move(8, 190);
    fg_printc("Click to go on.", 15);
    fg_copypage(1, 0);
    waitfreshclick();
    fg_erase();
    fg_setpage(2);
    notices.clear();
}

}  // namespace

bool lockplaydir() {
    if (lock_settled) return true;
    notices.clear();
    lock_settled = true;
    // Never through a link, and never waiting on something other than a
    // file put in its place.
    const int fd = ::open(lockfile, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Where nothing can be written, no game can overwrite another's
        // records: there is nothing to keep out.
        if (errno != EROFS) nolock(std::strerror(errno));
        return true;
    }
    lock_settled = false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &l) != 0) {
        const int err = errno;
        ::close(fd);
        if (err != EAGAIN && err != EACCES) {
            // A file system that cannot lock (NFS without its lock service,
            // some FUSE views): the player is told and may go on.
            lock_settled = true;
            nolock(std::strerror(err));
            return true;
        }
        char cwd[4096];
        const char* where = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
        const std::string text = std::string("turncoat: Turncoat is already running in its play directory ") + where +
                                 "; only one game at a time can keep its records there.\n";
        std::fputs(text.c_str(), stderr);
        host::notice(text);
        return false;
    }
    lock_fd = fd;
    lock_settled = true;
    return true;
}

void unlockplaydir() {
    lock_settled = false;
    if (lock_fd < 0) return;
    ::close(lock_fd);
    lock_fd = -1;
}

void checkdata() {
    complaints.clear();
    bool ok = true;
    ok &= check_sized("dovka.pic", 4000);
    ok &= check_sized("dovka2.pic", 76800);
    for (int i = 1; i <= 6; i++) {
        std::string name = "qzback" + std::to_string(i) + ".pic";
        ok &= check_sized(name.c_str(), 64000);
    }
    ok &= check_enemyroster();
    for (int s = 0; s <= 38; s++) ok &= check_nonempty(soundfile(s), "a sound file");
    for (int s = 0; s <= 4; s++) ok &= check_song(songfile(s));
    if (!ok) {
        std::fputs(advice, stderr);
        host::notice(complaints + advice);
        host::exit_program(1);
    }
}

void initialize() {
    // The sound kit and the roster screens end the program on a fatal error
    // through this, below the frame.
    host::at_shutdown(deinitialize);
    // The board screen reads the faces where the roster files say they lie.
    setfaces(enemyroster, faceoffset);
    // A missing or short data file ends the program here, before the sound
    // kit or the window has been touched.
    checkdata();
    // Writes a killed run left half done are completed before anything
    // reads a roster.
    if (const std::string refused = finishsaves(); !refused.empty()) notices.push_back(refused);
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
        playertype[k][pt::type] = playerkind::unused;
    }
    shownotices();
}

void deinitialize() {
    if (shut_down) return;
    shut_down = true;
    fg_mousefin();
    fg_setnum(0);
    fg_setmode(3);  // back to the text screen
    deinitmusound();
}
