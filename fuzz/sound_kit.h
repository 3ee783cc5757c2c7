// SPDX-License-Identifier: MIT
// The sound kit started once on the headless host, for the targets that feed
// it sound and song files.
#pragma once

#include "host/headless.h"
#include "host/host.h"
#include "sound/dws.h"

namespace fuzzsupport {

// Once per process; every call after the first begins a new input, which
// the host then counts alone (no input polls its sound for ten minutes, but
// many inputs together would).
inline void start_sound_kit() {
    static host::HeadlessHost h("", 1);
    static bool started = false;
    h.restart_poll_count();
    if (started) return;
    started = true;
    host::install(&h);
    dws_DETECTOVERRIDES dov{0xFFFF, 0xFFFF, 0xFFFF, {}};
    dws_DETECTRESULTS dres{};
    dws_IDEAL ideal{};
    ideal.musictyp = 1;
    ideal.digtyp = 8;
    ideal.digrate = 5000;
    ideal.dignvoices = 16;
    ideal.dignchan = 1;
    if (!DWS_DETECTHARDWARE(&dov, &dres) || !DWS_INIT(&dres, &ideal) || !DWT_INIT(2)) __builtin_trap();
}

}  // namespace fuzzsupport
