// SPDX-License-Identifier: MIT
// The headless runner: the real program on the scripted host.
//
//   turncoat-headless --script FILE [--seed N] [--shots DIR] [--trace]
//                     [--server URL (--host [--invite FILE] [--guests N] | --join CODE | --watch CODE)]
//                     [--server URL --resume]
//                     [--drive-humans] [--mark-turns] [--skew-digest PLY] [--live-waits]
//
// A network game: --host makes a game on the server and writes its invite
// code to FILE (a line "invite CODE" on the standard output without
// --invite), then waits up to a minute for N guests (default 0) to join
// before the program starts; --join CODE plays as a guest, whose script
// chooses its human in the chooser the program opens after the title;
// --watch CODE follows the game from its start without a seat. A guest
// keeps its seat in netgame.key in the play directory (readable by its user
// alone); --resume takes it back, playing the game again from its log. A
// wait for another machine takes no frames: it waits on the network in real
// time, so a run's frames do not depend on the network's speed.
// --drive-humans plays this machine's humans by a fixed rule (netplay.h),
// --mark-turns prints "turn PLY slot S local|remote|computer" at each turn,
// --skew-digest PLY (a fault for tests) sends a wrong digest with the move
// made at that ply. --live-waits waits for other machines as the desktop
// does, a frame of the waiting screen at a time (the frames then depend on
// the network).
//
// With --trace, one line per frame ("frame N T s HASH", HASH a hash of page 0)
// and, when the program has ended, "palette HASH" for the palette in force at
// the end (a changed colour changes no page index).
//
// Exit status: the program's own (0, 1, 255 for a failed sound start-up), 3
// when the script ended and the program still waited for input 20,000 frames
// later or a `sync` line waited 10,000 frames for a mouse poll, 2 for a bad
// script or bad arguments.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/frame.h"
#include "host/headless.h"
#include "host/net/nats/nats_transport.h"
#include "netplay/netplay.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "turncoat-headless: %s\n"
                 "usage: turncoat-headless --script FILE [--seed N] [--shots DIR] [--trace]\n"
                 "         [--server URL (--host [--invite FILE] [--guests N] | --join CODE | --watch CODE)]\n"
                 "         [--server URL --resume] [--drive-humans] [--mark-turns] [--skew-digest PLY]\n"
                 "         [--live-waits]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script_path, shots_dir = ".";
    bool have_script = false, have_seed = false, trace = false, version = false;
    uint32_t seed = 0;
    std::string server, joincode, watchcode, invitefile;
    bool hosting = false, resuming = false;
    int guests = 0;
    netplay::Options net;
    net.blocking = true;
    bool netmarks = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--script" && has_value) {
            script_path = argv[++i];
            have_script = true;
        } else if (a == "--seed" && has_value) {
            if (!host::parse_seed(argv[++i], seed)) return usage("--seed needs a number 0..4294967295");
            have_seed = true;
        } else if (a == "--shots" && has_value) {
            shots_dir = argv[++i];
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--server" && has_value) {
            server = argv[++i];
        } else if (a == "--live-waits") {
            net.blocking = false;
        } else if (a == "--resume") {
            resuming = true;
        } else if (a == "--host") {
            hosting = true;
        } else if (a == "--join" && has_value) {
            joincode = argv[++i];
        } else if (a == "--watch" && has_value) {
            watchcode = argv[++i];
        } else if (a == "--invite" && has_value) {
            invitefile = argv[++i];
        } else if (a == "--guests" && has_value) {
            guests = std::atoi(argv[++i]);
        } else if (a == "--drive-humans") {
            net.drivehumans = netmarks = true;
        } else if (a == "--mark-turns") {
            net.markturns = netmarks = true;
        } else if (a == "--skew-digest" && has_value) {
            net.skewdigest = std::atoi(argv[++i]);
        } else if (a == "--version") {
            version = true;
        } else {
            return usage(("unexpected argument '" + a + "'").c_str());
        }
    }
    // Answered once the whole line has been read, so a bad argument beside it
    // still says so (the turncoat command checks a line this way).
    if (version) {
        std::printf("turncoat-headless %s\n", TURNCOAT_VERSION);
        return 0;
    }
    if (!have_script) return usage("--script FILE is required");
    if (!have_seed) seed = static_cast<uint32_t>(std::time(nullptr));

    std::ifstream in(script_path, std::ios::binary);
    if (!in) return usage(("cannot read the script " + script_path).c_str());
    std::stringstream text;
    text << in.rdbuf();

    net.keyfile = "netgame.key";
    const int roles = int(hosting) + int(!joincode.empty()) + int(!watchcode.empty()) + int(resuming);
    if (roles > 0 && server.empty()) return usage("--host, --join, --watch and --resume need --server URL");
    if (roles > 1) return usage("--host, --join, --watch and --resume go one at a time");
    std::unique_ptr<net::Transport> link;
    if (!server.empty()) {
        link = net::connectnats({server});
        if (hosting) {
            if (!netplay::host(*link, net)) return usage("no key can be made for a network game");
            if (invitefile.empty()) {
                std::printf("invite %s\n", netplay::invite().c_str());
            } else {
                std::ofstream(invitefile) << netplay::invite() << "\n";
            }
            std::fflush(stdout);
            if (!netplay::waitguests(guests)) {
                std::fprintf(stderr, "turncoat-headless: %d guests did not join\n", guests);
                return 3;
            }
        } else if (!joincode.empty()) {
            if (!netplay::join(*link, joincode, net))
                return usage(("the invite code " + joincode + " does not read").c_str());
        } else if (resuming) {
            if (!netplay::resume(*link, net)) return usage("no seat is kept in netgame.key here");
        } else if (!watchcode.empty()) {
            if (!netplay::watch(*link, watchcode, net))
                return usage(("the invite code " + watchcode + " does not read").c_str());
        }
    } else if (netmarks) {
        netplay::local(net);
    }

    std::error_code ec;
    std::filesystem::create_directories(shots_dir, ec);
    if (!std::filesystem::is_directory(shots_dir, ec)) {
        return usage(("the shots directory " + shots_dir + " cannot be made").c_str());
    }

    try {
        host::HeadlessHost h(text.str(), seed);
        h.set_shots_dir(shots_dir);
        h.set_trace(trace);
        host::install(&h);
        int status;
        try {
            status = game_main();
        } catch (const host::ProgramExit& e) {
            status = e.status;
        }
        host::install(nullptr);
        if (link) {
            // What this machine sent goes out before it goes.
            for (int i = 0; i < 200 && link->unsent() > 0; i++) link->wait(10);
            link->close();
        }
        if (trace) {
            // FNV-1a over the 768 components, as the frame lines hash page 0.
            uint32_t p = 2166136261u;
            for (int i = 0; i < 768; ++i) p = (p ^ h.palette()[i]) * 16777619u;
            std::printf("palette %08x\n", static_cast<unsigned>(p));
        }
        std::fflush(stdout);
        if (int line = h.next_line(); line != 0 && status != 3) {
            std::fprintf(stderr, "turncoat-headless: the program ended before line %d of the script\n", line);
        }
        return status & 0xFF;
    } catch (const host::ScriptError& e) {
        std::fprintf(stderr, "turncoat-headless: %s: %s\n", script_path.c_str(), e.message.c_str());
        return 2;
    }
}
