// SPDX-License-Identifier: MIT
// One screen run in process as the main menu runs it: the program's start-up
// on the given host, the page and justification the menu leaves, the screen,
// and the shut-down. Shared by the screen tests and the fuzz targets, so both
// drive a screen exactly as the game does.
#pragma once

#include <functional>

#include "frame/startup.h"
#include "host/host.h"
#include "screen/kit.h"

namespace screenrun {

// The exit status thrown, or -1 when the screen returned. The host stays
// installed only for the run.
inline int run(host::Host& h, const std::function<void()>& screen) {
    host::install(&h);
    int status = -1;
    try {
        initialize();
        // As the main menu leaves things for the screens it calls.
        fg_setpage(1);
        fg_justify(0, -1);
        screen();
    } catch (const host::ProgramExit& e) {
        status = e.status;
    }
    try {
        deinitialize();
    } catch (const host::ProgramExit&) {
    }
    host::install(nullptr);
    return status;
}

}  // namespace screenrun
