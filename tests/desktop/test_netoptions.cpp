// SPDX-License-Identifier: MIT
// The desktop program's options of a game across machines: --host, --join,
// --watch and --server, one role at a time, and the server from the
// settings' [net] section.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/sdl/main/options.h"
#include "host/sdl/main/settings.h"

using desktop::Options;
using desktop::parse_options;

TEST(NetOptions, EachRoleAndTheServer) {
    Options o;
    EXPECT_EQ(parse_options({"--host", "--server", "nats://a:4222"}, o), "");
    EXPECT_TRUE(o.host);
    EXPECT_EQ(o.server, "nats://a:4222");
    EXPECT_EQ(parse_options({"--join", "7KQ-M3X-9TB-H2W-ZPD"}, o), "");
    // The same object goes through all three parses, so this also shows that the host flag from
    // the first does not linger.
    EXPECT_FALSE(o.host);
    EXPECT_EQ(o.join, "7KQ-M3X-9TB-H2W-ZPD");
    // A value may also follow an equals sign, and it is kept as typed: the lower case and the
    // space stay.
    EXPECT_EQ(parse_options({"--watch=7kq m3x"}, o), "");
    EXPECT_EQ(o.watch, "7kq m3x");
}

TEST(NetOptions, OneRoleAtATimeAndEachValueGiven) {
    // clang-format off
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--host", "--join", "X"}, "one at a time"},
        {{"--join", "X", "--watch", "Y"}, "one at a time"},
        {{"--join"}, "--join needs a value"},
        {{"--server="}, "--server needs a value"},
        {{"--host=yes"}, "--host takes no value"},
    };
    // clang-format on
    for (const auto& [args, want] : cases) {
        // A fresh object for each row keeps a role from one row from counting as a second role in
        // the next.
        Options o;
        const std::string e = parse_options(args, o);
        SCOPED_TRACE(args[0]);
        EXPECT_NE(e.find(want), std::string::npos) << e;
        EXPECT_EQ(e.find('\n'), std::string::npos) << e;
    }
}

TEST(NetOptions, TheSettingsNameTheServer) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char dir[] = "/tmp/turncoat-netopt-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/settings.ini";
    // The unnamed stream dies at the end of this statement, which flushes and closes the file
    // before load_settings opens it.
    std::ofstream(path) << "[sound]\nmute = yes\n[net]\nserver = nats://lan-box:4222\n";
    std::string warning;
    const desktop::SettingsFile f = desktop::load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(f.values.server, "nats://lan-box:4222");
    EXPECT_TRUE(f.values.mute);
    // rmdir removes only an empty directory, so the file goes first.
    std::remove(path.c_str());
    rmdir(dir);
}
