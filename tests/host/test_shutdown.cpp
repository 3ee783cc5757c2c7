// SPDX-License-Identifier: MIT
// The shut-down hook: what the frame registers, the code below it runs.
#include <gtest/gtest.h>

#include <string>

#include "host/shutdown.h"

namespace {

std::string ran;
void first() { ran += "1"; }
void second() { ran += "2"; }

TEST(Shutdown, RunsTheRegisteredFunctionsLastFirstAndEachOnce) {
    ran.clear();
    host::run_shutdown();
    EXPECT_EQ(ran, "") << "nothing registered runs nothing";
    host::at_shutdown(first);
    host::at_shutdown(second);
    host::at_shutdown(first);  // a start-up that runs again registers again
    host::at_shutdown(nullptr);
    host::run_shutdown();
    EXPECT_EQ(ran, "21");
    host::run_shutdown();
    EXPECT_EQ(ran, "2121") << "they stay registered";
}

}  // namespace
