// Bytes of the data files that are read over and over during play (faces,
// capture frames, sound effects), kept in memory while the file they came
// from stays the same.
//
// Every read still looks at the file (one status call, shared by reads made
// together: see Together): a file that was replaced, rewritten or removed
// since is read anew, as if nothing were kept. A file changed in the same
// instant as it was read cannot be told apart by its time stamp, so what was
// read from a file that changed only a moment before is not trusted and is
// read again next time. A roster save of the program's own is a change like
// any other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace filecache {

// Up to `size` bytes at `offset` of file `name` into `out`; the number of
// bytes there were (0 for a missing file or an offset at or past its end).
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
// Status calls made so far (tests and benchmarks).
uint64_t looks();

}  // namespace filecache
