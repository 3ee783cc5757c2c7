// SPDX-License-Identifier: MIT
// Two headless machines play one game through a nats-server of the test's
// own: the host (Ann in its roster) and a guest (Bob in its roster) against a
// computer character, on the large board. Each runner plays its own human by
// the runner's fixed rule (--drive-humans), so the game is the one a single
// runner plays with Ann and Bob both in its roster: the reference.
//
// "The same frames": every runner marks each turn (--mark-turns) beside its
// frame lines (--trace). A turn of a computer or of this machine's human
// shows exactly the reference's frames; a turn played on the other machine
// shows no drag here (this machine waits on the network without a frame),
// then the move as the mover's machine shows it: the frames of that turn are
// the reference's last ones. Consecutive equal frames count once, since a
// wait's length in frames is the script's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/natsserver.h"
#include "support/process.h"
#include "support/records.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Single Game; Ann in slot 0, the second name offered in slot 1 (the guest,
// or Bob in the reference's roster), the first computer character in slot 2,
// the large board; the match; the result; the menu; Escape.
const char* hostscript = R"(click 100 100
wait 20
click 150 106
wait 10
click 58 30
wait 5
click 160 15
wait 5
click 58 63
wait 5
click 160 15
wait 5
click 262 96
wait 5
click 160 15
wait 5
click 160 15
wait 5
move 160 171
press left
release left
wait 5
click 160 100 right
wait 10
click 160 186
%MATCH%
wait 60000
click 160 100
wait 3
click 160 100
wait 20
key esc
)";

// A watcher: the title, then the match from the game's log.
const char* watchscript = R"(click 100 100
wait 20
click 160 186
wait 60000
click 160 100
wait 3
click 160 100
wait 20
key esc
)";

// The guest: its human in the chooser after the title, then the match.
const char* guestscript = R"(click 100 100
wait 20
click 160 15
wait 20
click 160 186
wait 60000
click 160 100
wait 3
click 160 100
wait 20
key esc
)";

void writetext(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string readtext(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A player roster of the names given, every record fresh and active.
std::vector<uint8_t> roster(const std::vector<std::string>& names) {
    std::vector<uint8_t> b(records::playerat(static_cast<int>(names.size())), 0);
    testsupport::put16(b, 0, static_cast<int16_t>(names.size()));
    for (size_t k = 0; k < names.size(); k++)
        std::copy(names[k].begin(), names[k].end(),
                  b.begin() + static_cast<long>(records::playerat(static_cast<int>(k))));
    return b;
}

std::vector<uint8_t> record(const std::vector<uint8_t>& file, int k) {
    const auto at = file.begin() + static_cast<long>(records::playerat(k));
    return {at, at + records::playersize};
}

struct Machine {
    fs::path dir;
    testsupport::Child child;
    int status = -1;
    std::string out() const { return readtext(dir / "out.txt"); }
    std::string err() const { return readtext(dir / "err.txt"); }
};

// A play directory of the generated data with a roster of `names`, and the
// runner started there with `args`, its output into files.
Machine startplayers(const fs::path& dir, const std::vector<uint8_t>& players, const std::string& script,
                     const std::string& args) {
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(TC_DATA_DIR))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    testsupport::write_file((dir / "vembyros.dat").string(), players);
    writetext(dir / "script.txt", script);
    Machine m;
    m.dir = dir;
    const std::string cmd = std::string("exec ") + TC_HEADLESS +
                            " --script script.txt --trace --mark-turns --drive-humans " + args +
                            " > out.txt 2> err.txt";
    m.child = testsupport::start(dir.string(), {"/bin/sh", "-c", cmd}, {}, 0, 120);
    return m;
}

Machine startrunner(const fs::path& dir, const std::vector<std::string>& names, const std::string& script,
                    const std::string& args) {
    return startplayers(dir, roster(names), script, args);
}

void finish(Machine& m) { m.status = testsupport::finish(m.child).status; }

struct Turn {
    std::string ply, slot, kind;
    std::vector<std::string> frames;
};

std::vector<Turn> turns(const std::string& trace) {
    std::vector<Turn> out;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string word;
        w >> word;
        if (word == "turn") {
            Turn t;
            std::string s;
            w >> t.ply >> s >> t.slot >> t.kind;
            out.push_back(t);
        } else if (word == "frame" && !out.empty()) {
            std::string n, time, unit, hash;
            w >> n >> time >> unit >> hash;
            auto& f = out.back().frames;
            if (f.empty() || f.back() != hash) f.push_back(hash);
        }
    }
    return out;
}

// How many turns of `got` differ from the reference's as the header says.
int differing(const std::vector<Turn>& ref, const std::vector<Turn>& got) {
    int bad = 0;
    for (size_t i = 0; i < ref.size() && i < got.size(); i++) {
        const auto& r = ref[i].frames;
        const auto& g = got[i].frames;
        bool same;
        if (got[i].kind == "remote")
            same = g.size() <= r.size() && std::equal(g.begin(), g.end(), r.end() - static_cast<long>(g.size()));
        else
            same = r == g;
        if (!same || ref[i].slot != got[i].slot) bad++;
    }
    return bad;
}

class Netplay : public ::testing::Test {
protected:
    natstest::TempDir tmp;
    natstest::Server server{tmp.path};
    void SetUp() override { ASSERT_TRUE(server.start()) << server.log(); }

    // The host and its guest, the host's script with `match` after its start
    // click and `hostargs` on its line.
    std::string code;
    std::pair<Machine, Machine> play(const std::string& match = "", const std::string& hostargs = "") {
        std::string hs = hostscript;
        hs.replace(hs.find("%MATCH%"), 7, match);
        Machine host =
            startrunner(tmp.path / "host", {"Ann"}, hs,
                        "--seed 7 --server " + server.url() + " --host --invite ../code --guests 1 " + hostargs);
        const fs::path codefile = tmp.path / "code";
        EXPECT_TRUE(natstest::waitfor([&] { return readtext(codefile).size() >= 19; }, 20)) << host.err();
        std::string c = readtext(codefile);
        c = c.substr(0, c.find('\n'));
        this->code = c;
        Machine guest = startrunner(tmp.path / "guest", {"Bob"}, guestscript,
                                    "--seed 9 --server " + server.url() + " --join " + c);
        finish(guest);
        finish(host);
        return {host, guest};
    }
};

TEST_F(Netplay, TwoMachinesPlayTheGameOneMachinePlays) {
    std::string rs = hostscript;
    rs.replace(rs.find("%MATCH%"), 7, "");
    Machine ref = startrunner(tmp.path / "ref", {"Ann", "Bob"}, rs, "--seed 7");
    finish(ref);
    ASSERT_EQ(ref.status, 0) << ref.err();
    auto [host, guest] = play();
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();

    const auto r = turns(ref.out()), h = turns(host.out()), g = turns(guest.out());
    ASSERT_GT(r.size(), 200u) << "a whole large-board match";
    ASSERT_EQ(h.size(), r.size());
    ASSERT_EQ(g.size(), r.size());
    int remote = 0, local = 0;
    for (const Turn& t : h) (t.kind == "remote" ? remote : local)++;
    EXPECT_GT(remote, 50);
    EXPECT_GT(local, 50);
    EXPECT_EQ(differing(r, h), 0);
    EXPECT_EQ(differing(r, g), 0);
    EXPECT_EQ(h.back().frames, r.back().frames) << "the result screen";

    // Each career is written by the machine whose roster holds it, and only
    // there; every machine records the computer character's match.
    const auto pristine = testsupport::read_file(std::string(TC_DATA_DIR) + "/vembrost.dat");
    const auto refplayers = testsupport::read_file((ref.dir / "vembyros.dat").string());
    const auto hostplayers = testsupport::read_file((host.dir / "vembyros.dat").string());
    const auto guestplayers = testsupport::read_file((guest.dir / "vembyros.dat").string());
    EXPECT_NE(record(refplayers, 0), record(roster({"Ann", "Bob"}), 0)) << "the match was recorded";
    EXPECT_EQ(hostplayers.size(), records::playerat(1)) << "no record of the guest's human on the host";
    EXPECT_EQ(guestplayers.size(), records::playerat(1)) << "no record of the host's human on the guest";
    EXPECT_EQ(record(hostplayers, 0), record(refplayers, 0));
    EXPECT_EQ(record(guestplayers, 0), record(refplayers, 1));
    const auto refenemy = testsupport::read_file((ref.dir / "vembrost.dat").string());
    EXPECT_NE(refenemy, pristine);
    EXPECT_EQ(testsupport::read_file((host.dir / "vembrost.dat").string()), refenemy);
    EXPECT_EQ(testsupport::read_file((guest.dir / "vembrost.dat").string()), refenemy);

    // A watcher started when the game is over follows it from the log's
    // start: both humans are remote to it, and it writes no human's career.
    Machine watcher = startrunner(tmp.path / "watcher", {"Cy"}, watchscript,
                                  "--seed 11 --server " + server.url() + " --watch " + code);
    finish(watcher);
    ASSERT_EQ(watcher.status, 0) << watcher.err();
    const auto w = turns(watcher.out());
    ASSERT_EQ(w.size(), r.size());
    EXPECT_EQ(differing(r, w), 0);
    EXPECT_EQ(testsupport::read_file((watcher.dir / "vembyros.dat").string()), roster({"Cy"}));
    EXPECT_EQ(testsupport::read_file((watcher.dir / "vembrost.dat").string()), refenemy);
}

// Both machines played the reference's game: every turn as the reference
// showed it, Ann's career on the host, Bob's on the guest, and the same
// enemy roster everywhere.
void expectthereference(Machine& ref, Machine& host, Machine& guest) {
    const auto r = turns(ref.out()), h = turns(host.out()), g = turns(guest.out());
    ASSERT_EQ(h.size(), r.size());
    ASSERT_EQ(g.size(), r.size());
    EXPECT_EQ(differing(r, h), 0);
    EXPECT_EQ(differing(r, g), 0);
    const auto refplayers = testsupport::read_file((ref.dir / "vembyros.dat").string());
    EXPECT_EQ(record(testsupport::read_file((host.dir / "vembyros.dat").string()), 0), record(refplayers, 0));
    EXPECT_EQ(record(testsupport::read_file((guest.dir / "vembyros.dat").string()), 0), record(refplayers, 1));
    const auto refenemy = testsupport::read_file((ref.dir / "vembrost.dat").string());
    EXPECT_EQ(testsupport::read_file((guest.dir / "vembrost.dat").string()), refenemy);
    EXPECT_EQ(testsupport::read_file((host.dir / "vembrost.dat").string()), refenemy);
}

// A guest killed mid-match and started again takes its seat back from the
// key it kept: it plays the game again from the log (its own moves there
// too) and goes on; the host only waited. Nothing is lost or doubled: every
// machine's frames are still the reference's, and each career is written
// once.
TEST_F(Netplay, AGuestKilledAndStartedAgainGoesOnWhereTheGameIs) {
    std::string rs = hostscript;
    rs.replace(rs.find("%MATCH%"), 7, "");
    Machine ref = startrunner(tmp.path / "ref", {"Ann", "Bob"}, rs, "--seed 7");
    finish(ref);
    ASSERT_EQ(ref.status, 0) << ref.err();

    std::string hs = hostscript;
    hs.replace(hs.find("%MATCH%"), 7, "");
    Machine host = startrunner(tmp.path / "host", {"Ann"}, hs,
                               "--seed 7 --server " + server.url() + " --host --invite ../code --guests 1");
    ASSERT_TRUE(natstest::waitfor([&] { return readtext(tmp.path / "code").size() >= 19; }, 20)) << host.err();
    std::string c = readtext(tmp.path / "code");
    c = c.substr(0, c.find('\n'));
    Machine guest =
        startrunner(tmp.path / "guest", {"Bob"}, guestscript, "--seed 9 --server " + server.url() + " --join " + c);
    ASSERT_TRUE(natstest::waitfor([&] { return guest.out().find("\nturn 150 ") != std::string::npos; }, 30));
    kill(guest.child.pid, SIGKILL);
    finish(guest);
    EXPECT_EQ(guest.status, 128 + SIGKILL);
    EXPECT_EQ(guest.out().find("\nturn 400 "), std::string::npos) << "killed mid-match";
    struct stat st {};
    ASSERT_EQ(stat((guest.dir / "netgame.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the seat's key is its user's alone";

    writetext(guest.dir / "again.txt", watchscript);
    testsupport::Child again =
        testsupport::start(guest.dir.string(),
                           {"/bin/sh", "-c",
                            std::string("exec ") + TC_HEADLESS +
                                " --script again.txt --trace --mark-turns --drive-humans --seed 9 --server " +
                                server.url() + " --resume > out.txt 2> err.txt"},
                           {}, 0, 120);
    guest.child = again;
    finish(guest);
    finish(host);
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();

    expectthereference(ref, host, guest);
}

// The host killed mid-match and started again takes its game back the same
// way: from the key it kept when it sent the set-up, it reads the game from
// the log (its set-up, its own moves) and goes on; the guest only waited.
TEST_F(Netplay, TheHostKilledAndStartedAgainGoesOnWhereTheGameIs) {
    std::string rs = hostscript;
    rs.replace(rs.find("%MATCH%"), 7, "");
    Machine ref = startrunner(tmp.path / "ref", {"Ann", "Bob"}, rs, "--seed 7");
    finish(ref);
    ASSERT_EQ(ref.status, 0) << ref.err();

    Machine host = startrunner(tmp.path / "host", {"Ann"}, rs,
                               "--seed 7 --server " + server.url() + " --host --invite ../code --guests 1");
    ASSERT_TRUE(natstest::waitfor([&] { return readtext(tmp.path / "code").size() >= 19; }, 20)) << host.err();
    std::string c = readtext(tmp.path / "code");
    c = c.substr(0, c.find('\n'));
    Machine guest =
        startrunner(tmp.path / "guest", {"Bob"}, guestscript, "--seed 9 --server " + server.url() + " --join " + c);
    ASSERT_TRUE(natstest::waitfor([&] { return host.out().find("\nturn 150 ") != std::string::npos; }, 30));
    kill(host.child.pid, SIGKILL);
    finish(host);
    EXPECT_EQ(host.status, 128 + SIGKILL);
    EXPECT_EQ(host.out().find("\nturn 400 "), std::string::npos) << "killed mid-match";
    struct stat st {};
    ASSERT_EQ(stat((host.dir / "netgame.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the host's key is its user's alone";

    writetext(host.dir / "again.txt", watchscript);
    host.child = testsupport::start(host.dir.string(),
                                    {"/bin/sh", "-c",
                                     std::string("exec ") + TC_HEADLESS +
                                         " --script again.txt --trace --mark-turns --drive-humans --seed 7 --server " +
                                         server.url() + " --resume > out.txt 2> err.txt"},
                                    {}, 0, 120);
    finish(guest);
    finish(host);
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();

    expectthereference(ref, host, guest);
}

// The server killed mid-match and started again on its store: both machines
// wait while it is away and the game goes on as if nothing happened.
TEST_F(Netplay, TheServerKilledAndStartedAgainLosesNothing) {
    std::string rs = hostscript;
    rs.replace(rs.find("%MATCH%"), 7, "");
    Machine ref = startrunner(tmp.path / "ref", {"Ann", "Bob"}, rs, "--seed 7");
    finish(ref);
    ASSERT_EQ(ref.status, 0) << ref.err();

    Machine host = startrunner(tmp.path / "host", {"Ann"}, rs,
                               "--seed 7 --server " + server.url() + " --host --invite ../code --guests 1");
    ASSERT_TRUE(natstest::waitfor([&] { return readtext(tmp.path / "code").size() >= 19; }, 20)) << host.err();
    std::string c = readtext(tmp.path / "code");
    c = c.substr(0, c.find('\n'));
    Machine guest =
        startrunner(tmp.path / "guest", {"Bob"}, guestscript, "--seed 9 --server " + server.url() + " --join " + c);
    ASSERT_TRUE(natstest::waitfor([&] { return guest.out().find("\nturn 150 ") != std::string::npos; }, 30));
    server.kill(SIGKILL);
    EXPECT_EQ(guest.out().find("\nturn 400 "), std::string::npos) << "killed mid-match";
    ASSERT_TRUE(server.start()) << server.log();
    finish(guest);
    finish(host);
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();
    const auto r = turns(ref.out()), h = turns(host.out()), g = turns(guest.out());
    ASSERT_EQ(h.size(), r.size());
    ASSERT_EQ(g.size(), r.size());
    EXPECT_EQ(differing(r, h), 0);
    EXPECT_EQ(differing(r, g), 0);
    const auto refplayers = testsupport::read_file((ref.dir / "vembyros.dat").string());
    EXPECT_EQ(record(testsupport::read_file((host.dir / "vembyros.dat").string()), 0), record(refplayers, 0));
    EXPECT_EQ(record(testsupport::read_file((guest.dir / "vembyros.dat").string()), 0), record(refplayers, 1));
}

// A tournament with Ann (the host's) and Bob (the guest's) in seats 0 and
// 1 and six computer characters: every click a while after the one before
// goes on from the screen it finds (the bracket, the pre-fight screen, the
// match's start, the result), on each machine alone. Its seven fights, and
// the title it settles, are the reference's on both machines.
std::string tournamentscript(bool host, const std::string& answer = "", int secondrow = 15) {
    std::string s = "click 100 100\nwait 20\n";
    const std::string second = "click 160 " + std::to_string(secondrow) + "\n";
    if (host)
        s += "click 150 116\nwait 10\n" + answer + "click 52 30\nwait 5\nclick 160 15\nwait 5\nclick 14 48\nwait 5\n" +
             second + "wait 5\nclick 160 100 right\nwait 10\n";
    else
        s += "click 160 15\nwait 20\n";
    for (int i = 0; i < 40; i++) s += "click 160 186\nwait 6000\n";
    return s + "key esc\nwait 20\nkey esc\n";
}

TEST_F(Netplay, ATournamentWithAHumanOfEachMachine) {
    Machine ref = startrunner(tmp.path / "ref", {"Ann", "Bob"}, tournamentscript(true), "--seed 5");
    finish(ref);
    ASSERT_EQ(ref.status, 0) << ref.err();
    Machine host = startrunner(tmp.path / "host", {"Ann"}, tournamentscript(true),
                               "--seed 5 --server " + server.url() + " --host --invite ../code --guests 1");
    ASSERT_TRUE(natstest::waitfor([&] { return readtext(tmp.path / "code").size() >= 19; }, 20)) << host.err();
    std::string c = readtext(tmp.path / "code");
    c = c.substr(0, c.find('\n'));
    Machine guest = startrunner(tmp.path / "guest", {"Bob"}, tournamentscript(false),
                                "--seed 9 --server " + server.url() + " --join " + c);
    finish(guest);
    finish(host);
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();
    const auto r = turns(ref.out()), h = turns(host.out()), g = turns(guest.out());
    ASSERT_GT(r.size(), 100u) << "the fights were played";
    ASSERT_EQ(h.size(), r.size());
    ASSERT_EQ(g.size(), r.size());
    int hremote = 0, gremote = 0;
    for (size_t i = 0; i < h.size(); i++) {
        hremote += h[i].kind == "remote";
        gremote += g[i].kind == "remote";
    }
    EXPECT_GT(hremote, 10) << "Bob played from the guest";
    EXPECT_GT(gremote, 10) << "Ann played from the host";
    EXPECT_EQ(differing(r, h), 0);
    EXPECT_EQ(differing(r, g), 0);
    const auto refplayers = testsupport::read_file((ref.dir / "vembyros.dat").string());
    const auto refenemies = testsupport::read_file((ref.dir / "vembrost.dat").string());
    int champions = 0;
    for (int k = 0; k < 2; k++) champions += records::player(refplayers, k, pt::champion);
    for (int k = 0; k < 18; k++) champions += records::enemy(refenemies, k, pt::champion);
    EXPECT_EQ(champions, 1) << "the tournament was played to its title";
    EXPECT_EQ(record(testsupport::read_file((host.dir / "vembyros.dat").string()), 0), record(refplayers, 0));
    EXPECT_EQ(record(testsupport::read_file((guest.dir / "vembyros.dat").string()), 0), record(refplayers, 1));
    const auto refenemy = testsupport::read_file((ref.dir / "vembrost.dat").string());
    EXPECT_EQ(testsupport::read_file((host.dir / "vembrost.dat").string()), refenemy);
    EXPECT_EQ(testsupport::read_file((guest.dir / "vembrost.dat").string()), refenemy);
}

// A player roster of `names` in which record `champion` holds the title.
std::vector<uint8_t> rosterwithchampion(const std::vector<std::string>& names, int champion) {
    std::vector<uint8_t> b = roster(names);
    testsupport::put16(b, records::playerat(champion) + records::playerfield(pt::champion), 1);
    return b;
}

// The title at stake in a tournament across machines is the host's: its
// human Cat holds it (and the guest's own roster has a holder of its own,
// Dee, who has nothing to do with this tournament). The question is asked
// on the host and answered there; every machine then plays the same
// challenge, Cat's moves made on the host, as the reference does with Ann,
// Cat and Bob all in its roster. The seeds give the three outcomes: Cat
// defends, the guest's Bob beats her, Bob takes the title Cat forfeited.
// The records: Cat's career and title on the host alone, Bob's on the guest
// alone; the guest's Dee keeps her own title there, untouched.
struct Title {
    const char* name;
    const char* answer;  // the host's key at the title question
    bool challenged;     // Cat played the challenge (else her title went at once)
    int bobrow;          // Bob's row in the second seat's chooser (Cat is offered once she holds no title)
    const char* seed;
    int holder;  // who holds the title at the end: 1 Cat (the host's), 2 Bob (the guest's)
};

void PrintTo(const Title& t, std::ostream* os) { *os << t.name; }

class NetplayTitle : public Netplay, public ::testing::WithParamInterface<Title> {};

TEST_P(NetplayTitle, TheHostsTitleHolderIsChallengedOnEveryMachine) {
    const Title& t = GetParam();
    const std::string answer = std::string("key ") + t.answer + "\nwait 5\n";
    const auto refroster = rosterwithchampion({"Ann", "Cat", "Bob"}, 1);
    const auto hostroster = rosterwithchampion({"Ann", "Cat"}, 1);
    const auto guestroster = rosterwithchampion({"Bob", "Dee"}, 1);
    Machine ref = startplayers(tmp.path / "ref", refroster, tournamentscript(true, answer, t.bobrow),
                               std::string("--seed ") + t.seed);
    finish(ref);
    ASSERT_EQ(ref.status, 0) << ref.err();
    Machine host = startplayers(
        tmp.path / "host", hostroster, tournamentscript(true, answer, t.bobrow),
        std::string("--seed ") + t.seed + " --server " + server.url() + " --host --invite ../code --guests 1");
    ASSERT_TRUE(natstest::waitfor([&] { return readtext(tmp.path / "code").size() >= 19; }, 20)) << host.err();
    std::string c = readtext(tmp.path / "code");
    c = c.substr(0, c.find('\n'));
    Machine guest = startplayers(tmp.path / "guest", guestroster, tournamentscript(false),
                                 "--seed 9 --server " + server.url() + " --join " + c);
    finish(guest);
    finish(host);
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();
    EXPECT_EQ(host.err().find("out of step"), std::string::npos) << host.err();
    EXPECT_EQ(guest.err().find("out of step"), std::string::npos) << guest.err();
    const auto r = turns(ref.out()), h = turns(host.out()), g = turns(guest.out());
    ASSERT_GT(r.size(), 100u) << "the fights were played";
    ASSERT_EQ(h.size(), r.size());
    ASSERT_EQ(g.size(), r.size()) << guest.err();
    EXPECT_EQ(differing(r, h), 0);
    EXPECT_EQ(differing(r, g), 0);

    const auto refplayers = testsupport::read_file((ref.dir / "vembyros.dat").string());
    const auto hostplayers = testsupport::read_file((host.dir / "vembyros.dat").string());
    const auto guestplayers = testsupport::read_file((guest.dir / "vembyros.dat").string());
    const auto refenemies = testsupport::read_file((ref.dir / "vembrost.dat").string());
    if (t.challenged) {
        EXPECT_NE(record(refplayers, 1), record(refroster, 1)) << "Cat played the challenge";
    } else {
        EXPECT_EQ(record(refplayers, 1), record(roster({"Ann", "Cat", "Bob"}), 1))
            << "Cat forfeited, and played no more";
    }
    int champions = 0;
    for (int k = 0; k < 3; k++) champions += records::player(refplayers, k, pt::champion);
    for (int k = 0; k < 18; k++) champions += records::enemy(refenemies, k, pt::champion);
    EXPECT_EQ(champions, 1) << "the tournament was played to its title";
    EXPECT_EQ(record(hostplayers, 0), record(refplayers, 0));
    EXPECT_EQ(record(hostplayers, 1), record(refplayers, 1)) << "Cat's career and title, on the host";
    EXPECT_EQ(record(guestplayers, 0), record(refplayers, 2));
    EXPECT_EQ(record(guestplayers, 1), record(guestroster, 1)) << "the guest's own holder is not touched";
    // The title is written where its holder's record is: Cat's on the host,
    // Bob's on the guest (the host, which holds nothing of Bob, then has no
    // holder of its own).
    EXPECT_EQ(records::player(refplayers, t.holder, pt::champion), 1);
    EXPECT_EQ(records::player(hostplayers, 1, pt::champion), t.holder == 1 ? 1 : 0);
    EXPECT_EQ(records::player(guestplayers, 0, pt::champion), t.holder == 2 ? 1 : 0);
    EXPECT_EQ(testsupport::read_file((host.dir / "vembrost.dat").string()), refenemies);
    EXPECT_EQ(testsupport::read_file((guest.dir / "vembrost.dat").string()), refenemies);
}

INSTANTIATE_TEST_SUITE_P(Netplay, NetplayTitle,
                         ::testing::Values(Title{"Defended", "enter", true, 15, "4", 1},
                                           Title{"TakenByTheGuestsHuman", "enter", true, 15, "6", 2},
                                           Title{"ForfeitedAndTakenByTheGuestsHuman", "space", false, 24, "4", 2}),
                         [](const ::testing::TestParamInfo<Title>& i) { return std::string(i.param.name); });

// A guest that waits as the desktop does, showing the board (and "Waiting
// for Ann") a frame at a time: its frames while it waits are its own, but
// every turn of a computer or of its own human is the reference's, and so
// are the records.
TEST_F(Netplay, AGuestThatShowsItsWaitsPlaysTheSameGame) {
    std::string rs = hostscript;
    rs.replace(rs.find("%MATCH%"), 7, "");
    Machine ref = startrunner(tmp.path / "ref", {"Ann", "Bob"}, rs, "--seed 7");
    finish(ref);
    ASSERT_EQ(ref.status, 0) << ref.err();
    Machine host = startrunner(tmp.path / "host", {"Ann"}, rs,
                               "--seed 7 --server " + server.url() + " --host --invite ../code --guests 1");
    ASSERT_TRUE(natstest::waitfor([&] { return readtext(tmp.path / "code").size() >= 19; }, 20)) << host.err();
    std::string c = readtext(tmp.path / "code");
    c = c.substr(0, c.find('\n'));
    Machine guest = startrunner(tmp.path / "guest", {"Bob"}, guestscript,
                                "--seed 9 --live-waits --server " + server.url() + " --join " + c);
    finish(guest);
    finish(host);
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();
    const auto r = turns(ref.out()), h = turns(host.out()), g = turns(guest.out());
    ASSERT_EQ(h.size(), r.size());
    ASSERT_EQ(g.size(), r.size());
    EXPECT_EQ(differing(r, h), 0);
    int bad = 0;
    for (size_t i = 0; i + 1 < r.size(); i++) bad += g[i].kind != "remote" && g[i].frames != r[i].frames;
    EXPECT_EQ(bad, 0);
    const auto refplayers = testsupport::read_file((ref.dir / "vembyros.dat").string());
    EXPECT_EQ(record(testsupport::read_file((guest.dir / "vembyros.dat").string()), 0), record(refplayers, 1));
    EXPECT_EQ(testsupport::read_file((guest.dir / "vembrost.dat").string()),
              testsupport::read_file((ref.dir / "vembrost.dat").string()));
}

// A match that ends before its result records nothing anywhere, and each
// machine says why.
struct Cut {
    const char* name;
    const char* match;  // the host's script after its start click
    const char* hostargs;
    const char* hostsays;  // on the standard error stream
    const char* guestsays;
};

void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

class NetplayCut : public Netplay, public ::testing::WithParamInterface<Cut> {};

TEST_P(NetplayCut, NothingIsRecordedAndEveryMachineIsTold) {
    const Cut& c = GetParam();
    auto [host, guest] = play(c.match, c.hostargs);
    ASSERT_EQ(host.status, 0) << host.err();
    ASSERT_EQ(guest.status, 0) << guest.err();
    if (*c.hostsays) {
        EXPECT_NE(host.err().find(c.hostsays), std::string::npos) << host.err();
    }
    EXPECT_NE(guest.err().find(c.guestsays), std::string::npos) << guest.err();
    const auto pristine = testsupport::read_file(std::string(TC_DATA_DIR) + "/vembrost.dat");
    for (const Machine* m : {&host, &guest})
        EXPECT_EQ(testsupport::read_file((m->dir / "vembrost.dat").string()), pristine) << m->dir;
    EXPECT_EQ(testsupport::read_file((host.dir / "vembyros.dat").string()), roster({"Ann"}));
    EXPECT_EQ(testsupport::read_file((guest.dir / "vembyros.dat").string()), roster({"Bob"}));
    const auto h = turns(host.out()), g = turns(guest.out());
    EXPECT_LT(h.size(), 60u);
    EXPECT_LT(g.size(), 60u);
}

INSTANTIATE_TEST_SUITE_P(Netplay, NetplayCut,
                         ::testing::Values(
                             // Ann's fourth move (ply 3) goes out with a wrong digest: the guest
                             // finds its own differs, and both stop naming the move.
                             Cut{"DigestMismatch", "", "--skew-digest 3", "out of step after move 4 (Ann's move)",
                                 "out of step after move 4 (Ann's move)"},
                             // The host's Escape a few turns in: not recorded, the guest told.
                             Cut{"HostEscape", "wait 40\nkey esc\n", "", "", "The host has ended the game"}),
                         [](const ::testing::TestParamInfo<Cut>& i) { return std::string(i.param.name); });

}  // namespace
