// SPDX-License-Identifier: MIT
// Every data file missing or short, for the whole program on the runner: the
// message names the file, the exit status is 1, no frame was ever shown
// (the trace names none), and nothing in the directory was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::put16;
using testsupport::read_file;
using testsupport::write_file;

namespace {

constexpr long enemyrec = 12564;

struct Damage {
    std::string file;
    long keep;        // bytes kept; -1 removes the file
    int header;       // written into the enemy roster's header when not 0
    std::string why;  // the complaint, behind "turncoat: <file> "
};

// The data files the build made, with the bytes the program needs of each.
std::vector<Damage> damages() {
    std::vector<Damage> v;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::data_dir())) {
        const std::string n = e.path().filename().string();
        const std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
        if (e.is_regular_file() && (ext == ".pic" || ext == ".dwd" || ext == ".dwm" || n == "vembrost.dat"))
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    const std::map<std::string, long> need = {{"dovka.pic", 4000},
                                              {"dovka2.pic", 76800},
                                              {"vembrost.dat", 2 + 18 * enemyrec}};
    for (const std::string& n : names) {
        v.push_back({n, -1, 0, "is missing"});
        long size = 0;
        if (n.rfind("qzback", 0) == 0) size = 64000;
        if (need.count(n)) size = need.at(n);
        // A picture one byte short; a sound or song with nothing in it.
        v.push_back({n, size ? size - 1 : 0, n == "vembrost.dat" ? 18 : 0, size ? "is too short" : "is empty"});
    }
    v.push_back({"vembrost.dat", 2 + 18 * enemyrec, 19, "names 19 characters in its header"});
    v.push_back({"vembrost.dat", 2 + 18 * enemyrec, 0, "names 0 characters in its header"});
    v.push_back({"vembrost.dat", 2 + 18 * enemyrec, -1, "names -1 characters in its header"});
    v.push_back({"vembrost.dat", 2 + 17 * enemyrec + 5000, 18, "is too short"});
    return v;
}

void PrintTo(const Damage& d, std::ostream* os) { *os << d.file << " " << d.keep << " " << d.header; }

class MissingData : public ::testing::TestWithParam<Damage> {};

TEST_P(MissingData, EndsWithStatusOneNamingTheFileBeforeAnyFrame) {
    const Damage& d = GetParam();
    testsupport::PlayDir dir;
    if (d.keep < 0) {
        std::remove(d.file.c_str());
    } else {
        auto b = read_file(d.file);
        b.resize(static_cast<size_t>(d.keep));
        if (d.file == "vembrost.dat" && b.size() >= 2) put16(b, 0, static_cast<int16_t>(d.header));
        write_file(d.file, b);
    }
    std::map<std::string, std::vector<uint8_t>> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        before[e.path().filename().string()] = read_file(e.path().string());

    const auto r = testsupport::run_headless(dir.path(), "wait 10\nclick 100 100\nkey esc\n", 1, "--trace");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("turncoat: " + d.file + " " + d.why), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("frame "), std::string::npos) << "a frame was shown";

    std::map<std::string, std::vector<uint8_t>> after;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        // The play directory's lock, taken before anything else: an empty
        // file that holds nothing.
        if (e.path().filename() == "turncoat.lock") {
            EXPECT_TRUE(read_file(e.path().string()).empty());
            continue;
        }
        if (e.path().filename() != "test-script.txt")
            after[e.path().filename().string()] = read_file(e.path().string());
    }
    EXPECT_TRUE(after == before) << "a file was written, made or removed";
}

INSTANTIATE_TEST_SUITE_P(Files, MissingData, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage>& i) {
                             std::string n = i.param.file + "_" + std::to_string(i.param.keep) + "_" +
                                             std::to_string(i.param.header);
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
