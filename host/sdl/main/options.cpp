// SPDX-License-Identifier: MIT
#include "host/sdl/main/options.h"

#ifndef TURNCOAT_VERSION
// Turns the command line into an Options value and builds the texts for --help and --version.
// parse_options() walks the words once, splits `--name=value`, checks the name, fetches a value
// where one is needed and then stores the setting. It returns an empty string on success or a
// message for the user at the first error, so its caller must test the text before using the
// options. Nothing is printed here. The version comes from the build, or is "unknown" when the
// build defines none.
#define TURNCOAT_VERSION "unknown"
#endif

namespace desktop {

namespace {

const char* const see_help = " (see turncoat --help)";

// A plain decimal number in [lo, hi], nothing else in the word.
std::optional<uint64_t> whole_number(const std::string& s, uint64_t lo, uint64_t hi) {
    // Ten digits suffice for 4294967295 and cannot overflow 64 bits. Signs and blanks are refused
    // too, and leading zeros count towards the ten.
    if (s.empty() || s.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace

std::string parse_options(const std::vector<std::string>& args, Options& out) {
    // Starts from the defaults, so nothing from an earlier call remains. After an error, out may
    // hold the options read before it.
    out = Options{};
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // --name=value is the same as --name value.
        std::optional<std::string> inline_value;
        if (a.rfind("--", 0) == 0) {
            // Only the first '=' splits, so a value may contain more of them: "--server=a=b" gives
            // "a=b".
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                inline_value = a.substr(eq + 1);
                a.resize(eq);
            }
        }
        // A new option must be listed here or in `known`, and needs a branch below; otherwise it
        // is refused as unknown or as an unexpected argument.
        auto takes_value = a == "--scale" || a == "--seed" || a == "--record" || a == "--record-over" ||
                           a == "--join" || a == "--watch" || a == "--server";
        bool known = takes_value || a == "--help" || a == "-h" || a == "--version" || a == "--fullscreen" ||
                     a == "--window" || a == "--mute" || a == "--host";
        // A lone "-" passes this test and ends up as an unexpected argument. The message quotes
        // args[i], since a has already lost any "=value".
        if (!known && a.size() > 1 && a[0] == '-') return "turncoat: unknown option '" + args[i] + "'" + see_help;
        if (!takes_value && inline_value) return "turncoat: " + a + " takes no value" + see_help;
        std::string value;
        if (takes_value) {
            // Tested by presence, not by content: "--seed=" has an empty value and does not take
            // the next word instead.
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                // Takes the next word whatever it looks like and steps past it, so "--seed -5"
                // reports a bad seed rather than an unknown option.
                value = args[++i];
            } else {
                return "turncoat: " + a + " needs a value" + see_help;
            }
        }
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help and --version, so a mistake in a later word is still
            // reported.
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--window") {
            // --fullscreen and --window set the same field, so the later one wins.
            out.fullscreen = false;
        } else if (a == "--mute") {
            out.mute = true;
        } else if (a == "--scale") {
            auto v = whole_number(value, 1, max_scale);
            if (!v) {
                return "turncoat: --scale needs a whole number from 1 to " + std::to_string(max_scale) + ", not '" +
                       value + "'" + see_help;
            }
            out.scale = static_cast<int>(*v);
        } else if (a == "--seed") {
            // The upper bound is the largest 32-bit value, so the cast below loses nothing.
            auto v = whole_number(value, 0, 0xFFFFFFFFu);
            if (!v) return "turncoat: --seed needs a number from 0 to 4294967295, not '" + value + "'" + see_help;
            out.seed = static_cast<uint32_t>(*v);
        } else if (a == "--host") {
            out.host = true;
        } else if (a == "--join" || a == "--watch" || a == "--server") {
            // An empty code must be refused here, because the check after the loop takes an empty
            // join or watch to mean that the option was not given.
            if (value.empty()) return "turncoat: " + a + " needs a value" + see_help;
            (a == "--join" ? out.join : a == "--watch" ? out.watch : out.server) = value;
        } else if (a == "--record" || a == "--record-over") {
            if (value.empty()) return "turncoat: " + a + " needs a file name" + see_help;
            out.record = value;
            // Both options write both fields, so the last one given decides the file and whether
            // it may be written over.
            out.record_over = a == "--record-over";
        } else {
            return "turncoat: unexpected argument '" + a + "'" + see_help;
        }
    }
    // Counts the kinds of role, not the words: two --join options count once and the later code
    // stays, while --host with --join makes 2 and is refused. Done after the loop, so the order of
    // the options does not matter.
    if (int(out.host) + int(!out.join.empty()) + int(!out.watch.empty()) > 1)
        return std::string("turncoat: --host, --join and --watch go one at a time") + see_help;
    return {};
}

// The scale limit comes from the constant parse_options() checks against, so the two agree. The
// rest of the option list is plain text and has to be changed by hand with the parser. The two
// paths are inserted exactly as the caller gives them, each on an indented line of its own.
std::string help_text(const std::string& play_dir, const std::string& settings) {
    return "Usage: turncoat [OPTION]...\n"
           "Turncoat, a board game: copy and jump your pieces, turn your opponents' pieces\n"
           "to your colour.\n"
           "\n"
           "Options:\n"
           "  --fullscreen      play full screen\n"
           "  --window          play in a window\n"
           "  --scale N         make the window N x 320 x 240 pixels (1 to " +
           std::to_string(max_scale) +
           ", at most\n"
           "                    what the screen holds)\n"
           "  --mute            play without sound, and without a sound device\n"
           "  --seed N          seed the random generator with N (0 to 4294967295),\n"
           "                    for a session that can be played again exactly\n"
           "  --record FILE     write the whole session to FILE, as a script that\n"
           "                    'turncoat-headless --script FILE' replays; attach it to a\n"
           "                    bug report; FILE must not be there yet\n"
           "  --record-over FILE  the same, writing over FILE when it is there (never\n"
           "                    over a file of the game, a link, a FIFO or a device)\n"
           "  --host            host a game for friends on other machines: the game\n"
           "                    shows the invite code they join with\n"
           "  --join CODE       join the game of that invite code with one of your\n"
           "                    human characters\n"
           "  --watch CODE      watch the game of that invite code\n"
           "  --server URL      the message server of a game across machines\n"
           "                    (nats://HOST:PORT; else [net] server= in the settings)\n"
           "  --help            show this help and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "Options on the command line win over the settings file for one run; they\n"
           "are not saved. Alt+Enter switches full screen on and off; F12 saves a\n"
           "screenshot.\n"
           "\n"
           "Files:\n"
           "  " +
           play_dir +
           "\n"
           "      the play directory: vembrost.dat (the computer characters and their\n"
           "      records), vembyros.dat (your human characters), screenshots/\n"
           "  " +
           settings +
           "\n"
           "      the settings: full screen, window scale, music and effects volume\n"
           "      (0 to 100), mute, scaling (integer or fit); what you change while\n"
           "      playing (Alt+Enter, the window's size) is saved when the game ends\n";
}

// The explicit std::string is needed because two string literals cannot be joined with +.
std::string version_text() { return std::string("turncoat ") + TURNCOAT_VERSION + "\n"; }

}  // namespace desktop
