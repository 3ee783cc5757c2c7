// SPDX-License-Identifier: MIT
// The desktop program's command line. Parsing never touches SDL or the file
// system, so every option and every bad value can be tested without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Options {
    bool help = false;
    bool version = false;
    std::optional<bool> fullscreen;  // --fullscreen / --window; unset: the settings decide
    std::optional<int> scale;        // --scale N: the window as N x 320 x 240
    bool mute = false;               // --mute: no sound device at all
    std::optional<uint32_t> seed;    // --seed N: the random generator's seed
    std::string record;              // --record FILE: the session as a runner script
    bool record_over = false;        // --record-over FILE: the same, over a file already there
    // A game across machines: --host, --join CODE or --watch CODE, through
    // the server of --server URL (else the settings' [net] server).
    bool host = false;
    std::string join, watch, server;
};

constexpr int max_scale = 12;

// Reads the arguments after the program name. Returns the one line to print
// on standard error for an unknown option or a bad value (exit status 2);
// empty when the arguments are good.
std::string parse_options(const std::vector<std::string>& args, Options& out);

// What --help prints: usage, every option, and where the records, the
// settings and the screenshots live (`play_dir` and `settings` are the paths
// in force).
std::string help_text(const std::string& play_dir, const std::string& settings);
std::string version_text();

}  // namespace desktop
