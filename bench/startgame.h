// SPDX-License-Identifier: MIT
// The game's start-up for benchmarks that only read the data files: in the
// current directory (run from build/data) or the one named by TURNCOAT_DATA,
// once per process, on the null host, everything drawn into memory.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "frame/startup.h"
#include "host/host.h"

namespace benchsupport {

inline bool startgame(benchmark::State& state) {
    static bool started = false;
    if (!started) {
        const char* dir = std::getenv("TURNCOAT_DATA");
        if ((dir && chdir(dir) != 0) || access("vembrost.dat", R_OK) != 0) {
            state.SkipWithError("no data files here: run from build/data or set TURNCOAT_DATA");
            return false;
        }
        try {
            initialize();
        } catch (const host::ProgramExit&) {
            state.SkipWithError("the data files are incomplete");
            return false;
        }
        started = true;
    }
    return true;
}

}  // namespace benchsupport
