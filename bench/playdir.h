// SPDX-License-Identifier: MIT
// A play directory of the benchmark's own: a temporary copy of the data files
// of the current directory (run from build/data) or of TURNCOAT_DATA, made the
// current directory and removed at exit. The benchmarks write rosters there,
// never into the pristine data.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "roster/files.h"

namespace benchsupport {

inline bool enter_playdir(benchmark::State& state) {
    namespace fs = std::filesystem;
    const char* env = std::getenv("TURNCOAT_DATA");
    const fs::path src = env ? fs::path(env) : fs::current_path();
    if (!fs::exists(src / enemyroster)) {
        state.SkipWithError("no data files here: run from build/data or set TURNCOAT_DATA");
        return false;
    }
    std::string tmpl = (fs::temp_directory_path() / "turncoat-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return false;
    for (const auto& e : fs::directory_iterator(src))
        if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(tmpl) / e.path().filename());
    fs::current_path(tmpl);
    static const std::string dir = tmpl;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(dir, ec);
    });
    return true;
}

}  // namespace benchsupport
