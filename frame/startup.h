// SPDX-License-Identifier: MIT
// The program's start-up and shut-down, the lock on the play directory and
// the check of the data files.
#pragma once

void initialize();
void deinitialize();

// One game per play directory (the current directory): false, after saying
// so on the standard error stream, when another game holds it. The lock lasts
// until unlockplaydir or the end of the process.
bool lockplaydir();
void unlockplaydir();

// The data files the program reads, checked before anything starts: a file
// that is missing or short ends the program with a message and status 1.
void checkdata();
