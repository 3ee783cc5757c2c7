// SPDX-License-Identifier: MIT
// Recorded sessions: the whole program on the SDL host (offscreen video,
// dummy audio), driven by synthesized SDL events and recorded with the
// session recorder, then replayed by the headless runner from the recording
// alone: the same roster bytes, the same screens on the way (every page 0
// shown, in order) and the same final page 0. (The suite's name
// starts with Sdl: the sanitizer build runs it with the SDL suites, without
// the leak checker that cannot name what the video driver keeps.)
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "host/headless.h"
#include "host/input_core.h"
#include "host/png.h"
#include "host/recorder.h"
#include "host/script.h"
#include "host/sdl/sdl_host.h"
#include "host/viewport.h"
#include "match/state.h"
#include "support/records.h"
#include "support/sdl_offscreen.h"
#include "support/test_support.h"

using testsupport::read_file;

namespace {

// A screen shown for several frames counts once.
void add_screen(std::vector<uint32_t>& screens, uint32_t h) {
    if (screens.empty() || screens.back() != h) screens.push_back(h);
}

// The SDL host with a player at the controls: before each host call the
// plan's due lines become SDL events in the queue, as a mouse and keyboard
// would put them there. The plan is written in the runner's script language
// and timed by the frames the host counts, so it reads like the scripts of
// tests/program; what the recording makes of it is up to the host.
class DrivenHost : public host::SdlHost {
public:
    DrivenHost(const host::SdlConfig& c, const std::string& plan) : SdlHost(c), lines(host::parse_script(plan)) {
        set_paced(false);
    }

    void present(const uint8_t* page0, const uint8_t* palette) override {
        drive(false);
        SdlHost::present(page0, palette);
        add_screen(screens, host::page_hash(page0));
    }
    void mouse(int& x, int& y, int& buttons) override {
        drive(true);
        SdlHost::mouse(x, y, buttons);
    }
    bool kbhit() override {
        drive(false);
        return SdlHost::kbhit();
    }
    int getch() override {
        drive(false);
        return SdlHost::getch();
    }
    bool plan_done() const { return pc >= lines.size(); }
    std::vector<uint32_t> screens;  // every page 0 presented, in order

private:
    void drive(bool mouse_poll) {
        if (sync_pending && mouse_poll) sync_pending = false;
        while (pc < lines.size() && !sync_pending && recorded_frames() >= hold_until) {
            const host::ScriptLine& l = lines[pc++];
            switch (l.op) {
                case host::ScriptOp::wait: hold_until = recorded_frames() + static_cast<uint64_t>(l.a); break;
                case host::ScriptOp::sync: sync_pending = true; break;
                case host::ScriptOp::move: motion(l.a, l.b); break;
                case host::ScriptOp::press:
                case host::ScriptOp::release: button(l.a, l.op == host::ScriptOp::press); break;
                case host::ScriptOp::key: key(l.a); break;
                default: break;
            }
        }
    }
    // Screen pixel -> window position (the middle of the pixel's span);
    // positions off the picture go as far past its edge.
    void window_pos(int x, int y, int& wx, int& wy) {
        int w, h;
        window_size(w, h);
        host::ViewRect v = host::viewport_rect(w, h);
        wx = v.x + (x * v.w + v.w / 2) / 320;
        wy = v.y + (y * v.h + v.h / 2) / 200;
    }
    void motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        window_pos(x, y, e.motion.x, e.motion.y);
        mx = e.motion.x;
        my = e.motion.y;
        SDL_PushEvent(&e);
    }
    void button(int bit, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = bit == 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = mx;
        e.button.y = my;
        SDL_PushEvent(&e);
    }
    void key(int code) {
        SDL_Event e{};
        if (code == 27 || code == 13 || code == 8) {
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = code == 27 ? SDLK_ESCAPE : code == 13 ? SDLK_RETURN : SDLK_BACKSPACE;
        } else {
            e.type = SDL_TEXTINPUT;
            e.text.text[0] = static_cast<char>(code);
        }
        SDL_PushEvent(&e);
    }

    std::vector<host::ScriptLine> lines;
    size_t pc = 0;
    uint64_t hold_until = 0;
    bool sync_pending = false;
    int mx = 0, my = 0;
};

struct Session {
    int status = -1;
    std::string recording;
    std::vector<uint8_t> enemies, players, final_png;
    std::vector<uint32_t> screens;
    bool plan_done = false;
};

// The plan on the SDL host in `dir` (the current directory), recorded.
Session play_on_sdl(const testsupport::PlayDir& dir, const std::string& plan, uint32_t seed) {
    Session s;
    std::string path = dir.file("session.txt");
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "# recorded by the test\nseed %u\n", static_cast<unsigned>(seed));
    host::SdlConfig c;
    c.scale = 2;
    c.have_seed = true;
    c.seed = seed;
    c.record = f;
    {
        DrivenHost h(c, plan);
        host::install(&h);
        try {
            s.status = game_main();
        } catch (const host::ProgramExit& e) {
            s.status = e.status;
        }
        host::install(nullptr);
        s.plan_done = h.plan_done();
        s.screens = h.screens;
        host::write_png(dir.file("sdl-final.png"), h.page0(), 320, 200, h.palette());
    }
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream t;
    t << in.rdbuf();
    s.recording = t.str();
    s.enemies = read_file(dir.file("vembrost.dat"));
    if (testsupport::file_exists(dir.file("vembyros.dat"))) s.players = read_file(dir.file("vembyros.dat"));
    s.final_png = read_file(dir.file("sdl-final.png"));
    return s;
}

// The recording replayed by the runner in a fresh copy of `start`'s files.
Session replay(const std::string& recording, const std::vector<uint8_t>& start_players) {
    testsupport::PlayDir dir;
    if (!start_players.empty()) testsupport::write_file("vembyros.dat", start_players);
    // The runner is given another seed: the recording's own must win.
    auto r = testsupport::run_headless(dir.path(), recording + "shot final\n", 12345,
                                       "--trace --shots '" + dir.path() + "'");
    Session s;
    s.status = r.status;
    // The trace's frame lines give the screens; the rest is the runner's say.
    std::stringstream out(r.output);
    for (std::string l; std::getline(out, l);) {
        unsigned long long frame;
        char when[32];
        unsigned hash;
        if (std::sscanf(l.c_str(), "frame %llu %31s s %x", &frame, when, &hash) == 3) {
            add_screen(s.screens, hash);
        } else {
            s.recording += l + "\n";
        }
    }
    s.enemies = read_file("vembrost.dat");
    if (testsupport::file_exists("vembyros.dat")) s.players = read_file("vembyros.dat");
    if (testsupport::file_exists("final.png")) s.final_png = read_file("final.png");
    return s;
}

std::vector<uint8_t> one_human() {
    std::vector<uint8_t> players(records::playerat(1), 0);
    testsupport::put16(players, 0, 1);
    std::memcpy(&players[2], "Tester", 6);
    return players;
}

// The recording fed to another window through its input core, with no
// mouse or keyboard of its own: the game is played the same again.
Session replay_in_window(const std::string& recording, const std::vector<uint8_t>& start_players, uint32_t seed) {
    testsupport::PlayDir dir;
    if (!start_players.empty()) testsupport::write_file("vembyros.dat", start_players);
    struct Watched : host::SdlHost {
        using SdlHost::SdlHost;
        void present(const uint8_t* page0, const uint8_t* palette) override {
            SdlHost::present(page0, palette);
            add_screen(screens, host::page_hash(page0));
        }
        std::vector<uint32_t> screens;
    };
    host::SdlConfig c;
    c.scale = 2;
    c.have_seed = true;
    c.seed = seed;
    Session s;
    {
        Watched h(c);
        h.set_paced(false);
        for (const host::TimedInput& t : host::session_input(host::parse_script(recording))) h.input_core()->feed(t);
        host::install(&h);
        try {
            s.status = game_main();
        } catch (const host::ProgramExit& e) {
            s.status = e.status;
        }
        host::install(nullptr);
        s.screens = h.screens;
        host::write_png(dir.file("final.png"), h.page0(), 320, 200, h.palette());
    }
    s.enemies = read_file("vembrost.dat");
    if (testsupport::file_exists("vembyros.dat")) s.players = read_file("vembyros.dat");
    s.final_png = read_file("final.png");
    return s;
}

TEST(SdlRecordedSession, SingleGameOfTwoComputersReplaysToTheSameRecordsAndScreen) {
    testsupport::PlayDir dir;
    auto before = read_file("vembrost.dat");
    const std::string plan =
        "click 100 100\nwait 20\n"                      // the title
        "click 150 106\nwait 10\n"                      // Single Game
        "click 306 30\nwait 5\nclick 306 63\nwait 5\n"  // two random computers
        "click 160 100 right\nwait 10\n"
        "click 160 186\nsync\n"                            // start; they play
        "click 160 100\nwait 3\nclick 160 100\nwait 20\n"  // the result screen
        "key esc\n";                                       // the menu ends the program
    Session sdl = play_on_sdl(dir, plan, 4);
    ASSERT_EQ(sdl.status, 0);
    ASSERT_TRUE(sdl.plan_done);
    ASSERT_NE(sdl.enemies, before) << "the game was recorded in the roster";
    EXPECT_NE(sdl.recording.find("seed 4\n"), std::string::npos);
    EXPECT_NE(sdl.recording.find("# the program ended here"), std::string::npos) << sdl.recording;

    Session again = replay(sdl.recording, {});
    ASSERT_EQ(again.status, 0) << again.recording;
    EXPECT_EQ(again.recording.find("ended before line"), std::string::npos) << again.recording;
    EXPECT_EQ(again.enemies, sdl.enemies) << "the same records";
    EXPECT_TRUE(again.players.empty());
    EXPECT_EQ(again.screens, sdl.screens) << "the same screens on the way";
    EXPECT_EQ(again.final_png, sdl.final_png) << "the same final screen";
}

TEST(SdlRecordedSession, HumanDragsOnTheScrollingLargeBoardReplayTheSame) {
    testsupport::PlayDir dir;
    auto players = one_human();
    testsupport::write_file("vembyros.dat", players);
    const std::string plan =
        "click 100 100\nwait 20\n"
        "click 150 106\nwait 10\n"
        "click 58 30\nwait 5\nclick 160 15\nwait 5\n"  // slot 0: the human
        "click 306 63\nwait 5\n"                       // slot 1: a random computer
        // The board button acts on every pass the button is down: one pass.
        "move 160 171\npress left\nwait 1\nrelease left\nwait 5\n"
        "click 160 100 right\nwait 10\n"
        "click 160 186\nwait 10\n"
        // The human's first move, a copy up from the middle, and the
        // computer's answer; then a look around: far past the right edge
        // and the bottom (the pointer is held on the board's edge and the
        // view scrolls), back, and a copy in the view scrolled to the bottom
        // right; the top left the same way; a drag held across a scroll,
        // and one more.
        "drag 159 100 159 80\nwait 40\n"
        // (a cell at once, then one every eight frames: 40 frames cross five
        // cells, 70 the nine back to the top left).
        "move 400 100\nwait 40\nmove 230 100\nwait 3\n"
        "move 160 400\nwait 40\nmove 160 170\nwait 3\n"
        "drag 239 179 219 179\nwait 40\n"
        "move -100 -100\nwait 70\nmove 90 30\nwait 3\n"
        "drag 79 20 79 40\nwait 40\n"
        "press left\nwait 2\nmove 300 40\nwait 6\nmove 200 40\nwait 2\nrelease left\nwait 5\n"
        "drag 99 40 119 60\nwait 40\n"
        "key esc\nwait 20\n"
        "key esc\n";
    Session sdl = play_on_sdl(dir, plan, 6);
    ASSERT_EQ(sdl.status, 0);
    ASSERT_TRUE(sdl.plan_done);
    EXPECT_EQ(boardsize, 18) << "the large board was played";
    // The human moves first and each copy adds a piece: without the human's
    // three copies (and the computer's answers) the board keeps its eight.
    int pieces = 0;
    for (const auto& column : board)
        for (int16_t cell : column)
            if (cell >= 0) ++pieces;
    EXPECT_GE(pieces, 8 + 3) << "the human's drags were moves";
    EXPECT_NE(sdl.recording.find("move 247 "), std::string::npos) << "the pointer was held on the right edge";
    EXPECT_NE(sdl.recording.find(" 189\n"), std::string::npos) << "and on the bottom edge";

    Session again = replay(sdl.recording, players);
    ASSERT_EQ(again.status, 0) << again.recording;
    EXPECT_EQ(again.recording.find("ended before line"), std::string::npos) << again.recording;
    EXPECT_EQ(again.enemies, sdl.enemies);
    EXPECT_EQ(again.players, sdl.players);
    EXPECT_EQ(again.screens, sdl.screens) << "the same screens on the way: the drags and the scrolled views";
    EXPECT_EQ(again.final_png, sdl.final_png);
}

TEST(SdlRecordedSession, ARecordingFedToAnotherWindowPlaysTheSameGame) {
    testsupport::PlayDir dir;
    auto players = one_human();
    testsupport::write_file("vembyros.dat", players);
    // A human's game on the small board: three moves by drags, then Escape.
    const std::string plan =
        "click 100 100\nwait 20\n"
        "click 150 106\nwait 10\n"
        "click 58 30\nwait 5\nclick 160 15\nwait 5\n"  // slot 0: the human
        "click 306 63\nwait 5\n"                       // slot 1: a random computer
        "click 160 100 right\nwait 10\n"
        "click 160 186\nwait 10\n"
        "drag 79 179 99 179\nwait 300\n"
        "drag 239 20 219 20\nwait 300\n"
        "drag 79 179 79 139\nwait 300\n"
        "key esc\nwait 20\n"
        "key esc\n";
    Session sdl = play_on_sdl(dir, plan, 7);
    ASSERT_EQ(sdl.status, 0);
    ASSERT_TRUE(sdl.plan_done);
    ASSERT_NE(sdl.recording.find("sync\n"), std::string::npos) << "input read inside a frame is in the recording";

    Session again = replay_in_window(sdl.recording, players, 7);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.enemies, sdl.enemies);
    EXPECT_EQ(again.players, sdl.players);
    EXPECT_EQ(again.screens, sdl.screens) << "the same screens on the way";
    EXPECT_EQ(again.final_png, sdl.final_png);
}

}  // namespace

// A recording that cannot be written on (a full disk: /dev/full) stops, and
// the window's title says so while the game plays on.
TEST(SdlRecordedSession, ARecordingThatCannotBeWrittenIsToldInTheWindowsTitle) {
    testsupport::PlayDir dir;
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full here";
    host::SdlConfig c;
    c.scale = 2;
    c.have_seed = true;
    c.seed = 4;
    c.record = full;
    struct TitleHost : DrivenHost {
        using DrivenHost::DrivenHost;
        std::string title;  // of the window, at the last present
        void present(const uint8_t* page0, const uint8_t* palette) override {
            DrivenHost::present(page0, palette);
            for (Uint32 id = 1; id < 64; id++)
                if (SDL_Window* w = SDL_GetWindowFromID(id)) title = SDL_GetWindowTitle(w);
        }
    };
    testing::internal::CaptureStderr();
    int status = -1;
    std::string title;
    {
        TitleHost h(c, "click 100 100\nwait 20\nmove 10 10\nwait 5\nkey esc\n");
        host::install(&h);
        try {
            status = game_main();
        } catch (const host::ProgramExit& e) {
            status = e.status;
        }
        host::install(nullptr);
        title = h.title;
    }
    std::fclose(full);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_NE(title.find("the recording stopped: No space left on device"), std::string::npos) << title;
    EXPECT_NE(err.find("turncoat: the recording could not be written: No space left on device"), std::string::npos)
        << err;
}
