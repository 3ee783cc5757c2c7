// SPDX-License-Identifier: MIT
// The sound fuzz target run on many inputs in one process, as the fuzzer runs
// it: each input is judged alone, however many came before it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput fuzz_dwd_input
#include "fuzz/fuzz_dwd.cpp"
#undef LLVMFuzzerTestOneInput

TEST(FuzzTargets, TheSoundTargetTakesMoreInputsThanTheStuckBoundCounts) {
    std::ifstream in(std::string(TC_DATA_DIR) + "/qzcopy.dwd", std::ios::binary);
    const std::vector<uint8_t> sound(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(sound.empty());
    // Every sound played is polled once: more inputs than a program may poll
    // without a frame.
    for (int i = 0; i < 600001; i++) ASSERT_EQ(fuzz_dwd_input(sound.data(), sound.size()), 0);
}
