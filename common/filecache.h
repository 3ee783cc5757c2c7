// SPDX-License-Identifier: MIT
// Bytes of the data files that are read over and over during play (faces,
// capture frames, sound effects), kept in memory while the file they came
// from stays the same.
//
// Every read still looks whether the file changed (one look, shared by reads
// made together: see Together): a file that was replaced, rewritten, cut
// short or removed since is read anew, as if nothing were kept. A roster save
// of the program's own is a change like any other. A look opens the file as
// the start-up check opens data files (a regular file only, through a link
// or not, never waiting on it: anything else reads as missing) and takes
// its identity from the file opened: device, inode, size and the time
// stamps of its last change to the nanosecond. What was read is kept only
// when that identity can prove the file unchanged later: a file changed
// within the kernel's clock tick before it was read (or, where the stamps
// keep only whole seconds, within two seconds) could change again without
// a new stamp, so what was read from it is not kept and is read again next
// time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace filecache {

// Up to `size` bytes at `offset` of file `name` into `out`; the number of
// bytes there were (0 for a missing file, anything but a regular file, or an
// offset at or past its end).
// Bytes of `out` past that number are left as they were.
size_t read(const char* name, long offset, uint8_t* out, size_t size);

// Reads made together, one right after the other (the faces of one board
// redraw): while one of these lives, each file is looked at once, by the
// first read of it, and the reads after share that look. Nothing can tell a
// file that changed between two such reads from one that changed right after
// the last, so what they return is what reads each with its own look could
// have returned. Scopes nest; the outermost one ends the sharing.
class Together {
public:
    Together();
    ~Together();
    Together(const Together&) = delete;
    Together& operator=(const Together&) = delete;
};

// Drop everything kept (tests).
void forget();
// Reads that went to the file so far (tests and benchmarks).
uint64_t disk_reads();
// Looks so far (tests and benchmarks): each one open and one status call of
// the file opened.
uint64_t looks();

}  // namespace filecache
