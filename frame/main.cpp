// SPDX-License-Identifier: MIT
// The program: start-up, the title and the menu, shut-down.
#include <csignal>

#include "frame/frame.h"
#include "frame/startup.h"
#include "host/host.h"

int game_main() {
    // A write beyond the file-size limit fails like any other write and is
    // reported, instead of ending the program with the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!lockplaydir()) return 1;
    struct Unlock {
        ~Unlock() { unlockplaydir(); }
    } unlock;
    try {
        initialize();
        pregame();
        deinitialize();
        return 0;
    } catch (const host::ProgramExit& e) {
        // A closed window (or an error that has been shown) ends the program
        // as if the user had left the menu: the machine is restored once.
        if (e.status == 0) {
            try {
                deinitialize();
            } catch (const host::ProgramExit&) {
            }
            return 0;
        }
        // Missing data (1), no sound (-1), or the runner's own statuses.
        return e.status;
    }
}
