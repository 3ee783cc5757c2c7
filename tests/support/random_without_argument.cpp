// SPDX-License-Identifier: MIT
// Must not compile: a draw without its argument would reach the C library's
// random() (tests/CMakeLists.txt expects the compiler to refuse it).
#include "common/random.h"

int draw() { return static_cast<int>(random()); }
