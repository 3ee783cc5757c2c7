// SPDX-License-Identifier: MIT
// A started program for the match tests: a play directory with the data
// files, an enemy roster whose faces tell which one was drawn, and the
// program's own start-up (sound kit, pages, sprites) on the null host.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "frame/startup.h"
#include "host/host.h"
#include "roster/files.h"
#include "screen/kit.h"
#include "support/records.h"
#include "support/test_support.h"

namespace session {

// Every pixel of face f of character r in the fixture enemy roster.
inline uint8_t facecolour(int r, int f) { return static_cast<uint8_t>(100 + 5 * r + f); }

// 18 characters "Enemy<r>" with zero records and play-style fields, and
// single-colour faces.
inline std::vector<uint8_t> enemyroster18() {
    std::vector<uint8_t> b(2 + 18 * static_cast<size_t>(records::enemysize), 0);
    testsupport::put16(b, 0, 18);
    for (int r = 0; r < 18; r++) {
        const size_t at = 2 + static_cast<size_t>(records::enemysize) * r;
        std::snprintf(reinterpret_cast<char*>(&b[at]), 20, "Enemy%d", r);
        for (int f = 0; f < 5; f++)
            for (int i = 0; i < 2500; i++) b[at + 64 + 2500 * f + i] = facecolour(r, f);
    }
    return b;
}

class MatchTest : public ::testing::Test {
protected:
    std::unique_ptr<testsupport::PlayDir> dir;

    void SetUp() override {
        dir = std::make_unique<testsupport::PlayDir>(true);
        testsupport::write_file(enemyroster, enemyroster18());
        kit::reset();
        initialize();
    }
    void TearDown() override {
        deinitialize();
        host::install(nullptr);
        dir.reset();
    }
};

}  // namespace session
