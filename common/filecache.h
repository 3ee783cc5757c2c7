// Bytes of the data files that are read over and over during play (faces,
// capture frames, sound effects), kept in memory while the file they came
// from stays the same.
//
// Every read still looks whether the file changed (one look, shared by reads
// made together: see Together): a file that was replaced, rewritten, cut
// short or removed since is read anew, as if nothing were kept. A roster save
// of the program's own is a change like any other. There are two ways to
// look:
//
// - Watched: a regular file of the current directory named without a
//   directory ("vembrost.dat"), on a local file system. The system reports
//   every change to the file and to its name in the directory (Linux
//   inotify); the watches are set before the file is first looked at, so no
//   change after that goes unseen. A look is one read of what was reported
//   since, without blocking and without a status call, and what was read is
//   trusted at once. A name is the file of the current directory when it
//   was set up: a program that changes its current directory after reading
//   calls forget() (the game plays in the directory it starts in).
// - Looked at: anything else (a symbolic link, a name with a directory,
//   another kind of file system, a system without inotify, or when no watch
//   can be had). A look is one status call of the file, and a file changed in
//   the same instant as it was read cannot be told apart by its time stamps,
//   so what was read from a file that changed only a moment before is not
//   trusted and is read again next time.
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

// Drop everything kept, and the watches (tests).
void forget();
// Reads that went to the file so far (tests and benchmarks).
uint64_t disk_reads();
// Looks so far (tests and benchmarks): each is either one check of what the
// system reported about the watched files (no status call), or one status
// call of a file (a looked-at file, or a file being set up for watching or
// found missing).
uint64_t looks();
// Status calls made so far, of files and of their directory (tests and
// benchmarks): a watched file makes them only when it is set up, after a
// change.
uint64_t status_calls();

// Tests: with `off`, every file read from now on is looked at with a status
// call as if it could not be watched; either way everything is forgotten.
void testing_disable_watch(bool off);

}  // namespace filecache
