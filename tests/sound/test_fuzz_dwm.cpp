// SPDX-License-Identifier: MIT
// The song fuzz target run on many inputs in one process, as the fuzzer runs
// it: each input is judged alone, however many came before it.
#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput fuzz_dwm_input
#include "fuzz/fuzz_dwm.cpp"
#undef LLVMFuzzerTestOneInput

TEST(FuzzTargets, TheSongTargetTakesMoreInputsThanTheStuckBoundCounts) {
    // Every input polls the song's status once: more inputs than a program
    // may poll without a frame.
    const uint8_t refused[] = {0};
    for (int i = 0; i < 600001; i++) EXPECT_EQ(fuzz_dwm_input(refused, sizeof refused), 0);
}
