// SPDX-License-Identifier: MIT
// Helpers of the fuzz targets: a private play directory with the generated
// data files, and a screen run on the scripted host, as the game runs it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/startup.h"
#include "host/headless.h"
#include "host/host.h"
#include "screen/kit.h"
#include "tests/support/screenrun.h"

namespace fuzzsupport {

// Makes a temporary directory the current directory, once per process, and
// copies the data files in when `with_data` (from TC_FUZZ_DATA, else the
// directory the build was configured with).
inline void playdir(bool with_data) {
    static bool done = false;
    if (done) return;
    done = true;
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "turncoat-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    if (with_data) {
        const char* env = std::getenv("TC_FUZZ_DATA");
        const fs::path src = env ? env : TC_FUZZ_DATA;
        if (!fs::exists(src / "vembrost.dat")) {
            std::fprintf(stderr, "fuzz: no data files in %s (set TC_FUZZ_DATA)\n", src.c_str());
            std::exit(1);
        }
        for (const auto& e : fs::directory_iterator(src))
            if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(tmpl) / e.path().filename());
    }
    fs::current_path(tmpl);
    // The directory goes when the fuzzer ends normally.
    static const std::string path = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    });
}

inline std::vector<uint8_t> readfile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writefile(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Runs one screen after the program's start-up on a scripted host; the exit
// status thrown, or -1 when the screen returned.
inline int runscreen(const std::string& script, const std::function<void()>& screen) {
    host::HeadlessHost h(script, 1);
    return screenrun::run(h, screen);
}

}  // namespace fuzzsupport
