// SPDX-License-Identifier: MIT
// The file cache gives what the file holds now: a file that changed in any
// way is read again, whenever the change came.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/filecache.h"
#include "support/test_support.h"

namespace {

void write(const char* name, std::vector<uint8_t> bytes) { testsupport::write_file(name, bytes); }

std::vector<uint8_t> read(const char* name, long offset, size_t size) {
    std::vector<uint8_t> out(size, 0xEE);
    out.resize(filecache::read(name, offset, out.data(), size));
    return out;
}

// Bytes written over a file in place, through `name`: its size stays.
void overwrite(const char* name, long offset, std::vector<uint8_t> bytes) {
    const int fd = ::open(name, O_WRONLY);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), ssize_t(bytes.size()));
    ::close(fd);
}

// Time stamps of a file written just now cannot tell a second write in the
// same clock tick from the first; past this, they can.
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

}  // namespace

TEST(FileCache, ASettledFileIsReadOnceAndTheBufferKeepsWhatLiesPastItsEnd) {
    testsupport::PlayDir dir(false);
    filecache::forget();
    write("f.dat", {1, 2, 3});
    let_settle();
    const uint64_t before = filecache::disk_reads();
    for (int i = 0; i < 5; ++i) {
        uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        ASSERT_EQ(filecache::read("f.dat", 1, out, 5), 2u);
        EXPECT_EQ(out[0], 2);
        EXPECT_EQ(out[1], 3);
        EXPECT_EQ(out[2], 0xEE) << "past the end of the file";
    }
    EXPECT_EQ(filecache::disk_reads() - before, 1u);
    uint8_t out[2] = {0xEE, 0xEE};
    EXPECT_EQ(filecache::read("f.dat", 7, out, 2), 0u) << "an offset past the end";
    EXPECT_EQ(filecache::read("f.dat", -1, out, 2), 0u);
    EXPECT_EQ(filecache::read("missing.dat", 0, out, 2), 0u);
    EXPECT_EQ(out[0], 0xEE);
}

TEST(FileCache, ReadsMadeTogetherLookAtAFileOnceAndAChangeShowsAfterThem) {
    testsupport::PlayDir dir(false);
    filecache::forget();
    write("f.dat", {1, 2, 3, 4, 5, 6});
    write("g.dat", {8, 8});
    let_settle();
    EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
    const uint64_t looks = filecache::looks();
    {
        const filecache::Together together;
        EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(read("f.dat", 2, 2), (std::vector<uint8_t>{3, 4})) << "a range not kept yet";
        {
            const filecache::Together inner;
            EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
            EXPECT_EQ(read("g.dat", 0, 2), (std::vector<uint8_t>{8, 8}));
        }
        EXPECT_EQ(read("f.dat", 2, 2), (std::vector<uint8_t>{3, 4}));
        EXPECT_EQ(read("g.dat", 0, 2), (std::vector<uint8_t>{8, 8}));
    }
    // One look at f.dat for the run, one more for the range it did not keep
    // yet, one at g.dat.
    EXPECT_EQ(filecache::looks() - looks, 3u);
    // After them, each read looks again and sees the change.
    write("f.dat", {9, 9, 9, 9});
    EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{9, 9}));
    {
        const filecache::Together again;
        std::remove("g.dat");
        EXPECT_EQ(read("g.dat", 0, 2), std::vector<uint8_t>{}) << "a new run looks anew";
    }
}

TEST(FileCache, AChangedFileIsReadAgainWhicheverWayTheFileIsLookedAt) {
    // Each way a file can change, straight after the first reads (no time
    // for the stamps to move) and after they had settled.
    struct Case {
        const char* what;
        void (*change)();
        std::vector<uint8_t> expect;
    };
    // clang-format off
    const Case cases[] = {
        {"rewritten in place", [] { write("f.dat", {9, 9, 9, 9, 9, 9}); }, {9, 9, 9, 9}},
        {"written over, same size, stamps put back",
         [] {
             struct stat st;
             ASSERT_EQ(::stat("f.dat", &st), 0);
             overwrite("f.dat", 2, {8, 8});
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, "f.dat", times, 0), 0);
         },
         {2, 8, 8, 5}},
        {"written through another link", [] { overwrite("h.dat", 1, {6, 6}); }, {6, 6, 4, 5}},
        {"replaced by a rename",
         [] {
             write("g.dat", {7, 7, 7, 7, 7, 7});
             std::rename("g.dat", "f.dat");
         },
         {7, 7, 7, 7}},
        {"cut short", [] { ASSERT_EQ(::truncate("f.dat", 3), 0); }, {2, 3}},
        {"rewritten shorter", [] { write("f.dat", {5, 5, 5}); }, {5, 5}},
        {"removed", [] { std::remove("f.dat"); }, {}},
        {"removed and made anew", [] {
             std::remove("f.dat");
             write("f.dat", {4, 4, 4, 4, 4, 4});
         },
         {4, 4, 4, 4}},
    };
    // clang-format on
    for (bool settled : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (settled ? ", settled" : ""));
            testsupport::PlayDir dir(false);
            filecache::forget();
            write("f.dat", {1, 2, 3, 4, 5, 6});
            ASSERT_EQ(::link("f.dat", "h.dat"), 0);
            if (settled) let_settle();
            EXPECT_EQ(read("f.dat", 1, 4), (std::vector<uint8_t>{2, 3, 4, 5}));
            EXPECT_EQ(read("f.dat", 1, 4), (std::vector<uint8_t>{2, 3, 4, 5}));
            c.change();
            EXPECT_EQ(read("f.dat", 1, 4), c.expect);
            EXPECT_EQ(read("f.dat", 1, 4), c.expect) << "and kept as it is now";
        }
    }
}

TEST(FileCache, AFileWrittenJustNowIsReadAgainUntilItSettlesThenKept) {
    testsupport::PlayDir dir(false);
    filecache::forget();
    write("f.dat", {1, 2, 3, 4, 5, 6});
    uint64_t reads = filecache::disk_reads(), looks = filecache::looks();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(filecache::disk_reads() - reads, 3u) << "written just now: not kept";
    EXPECT_EQ(filecache::looks() - looks, 3u) << "one look a read";
    let_settle();
    reads = filecache::disk_reads();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(filecache::disk_reads() - reads, 1u) << "settled: read once, then kept";
}

// Stamps on the whole second (a file system that keeps no finer ones, or a
// file given such a time) cannot tell two changes within that second apart:
// what was read is not kept until the span has passed.
TEST(FileCache, WholeSecondStampsAreNotTrustedWithinTheirSpan) {
    testsupport::PlayDir dir(false);
    filecache::forget();
    write("t.dat", {1, 2, 3, 4});
    ASSERT_EQ(::symlink("t.dat", "f.dat"), 0);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{now.tv_sec, 0}, {now.tv_sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "t.dat", times, 0), 0);
    let_settle();
    const uint64_t reads = filecache::disk_reads();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(filecache::disk_reads() - reads, 3u) << "each read goes to the file";
}

// Anything but a regular file in a data file's place reads as missing, at
// once: a FIFO is never waited on.
TEST(FileCache, AFifoOrADirectoryInPlaceOfAFileReadsAsMissing) {
    testsupport::PlayDir dir(false);
    filecache::forget();
    write("f.dat", {1, 2, 3, 4});
    let_settle();
    EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
    std::remove("f.dat");
    ASSERT_EQ(::mkfifo("f.dat", 0644), 0);
    EXPECT_EQ(read("f.dat", 0, 2), std::vector<uint8_t>{}) << "replaced by a FIFO mid-run";
    std::remove("f.dat");
    std::filesystem::create_directory("f.dat");
    EXPECT_EQ(read("f.dat", 0, 2), std::vector<uint8_t>{});
}

TEST(FileCache, LinksAndNamesWithADirectoryAreLookedAtByEachRead) {
    struct Case {
        const char* what;
        const char* name;
        void (*make)();
        void (*change)();
        std::vector<uint8_t> expect;
    };
    // clang-format off
    const Case cases[] = {
        {"a symbolic link, its file rewritten", "f.dat",
         [] {
             write("t.dat", {1, 2, 3, 4});
             ASSERT_EQ(::symlink("t.dat", "f.dat"), 0);
         },
         [] { overwrite("t.dat", 0, {9}); }, {9, 2}},
        {"a symbolic link, pointed at another file", "f.dat",
         [] {
             write("t.dat", {1, 2, 3, 4});
             ASSERT_EQ(::symlink("t.dat", "f.dat"), 0);
         },
         [] {
             write("u.dat", {7, 7});
             ASSERT_EQ(::symlink("u.dat", "l.tmp"), 0);
             std::rename("l.tmp", "f.dat");
         },
         {7, 7}},
        {"a name with a directory, the file rewritten", "sub/f.dat",
         [] {
             std::filesystem::create_directory("sub");
             write("sub/f.dat", {1, 2, 3, 4});
         },
         [] { overwrite("sub/f.dat", 1, {9}); }, {1, 9}},
        {"a name with a directory, the directory replaced", "sub/f.dat",
         [] {
             std::filesystem::create_directory("sub");
             write("sub/f.dat", {1, 2, 3, 4});
         },
         [] {
             std::rename("sub", "old");
             std::filesystem::create_directory("sub");
             write("sub/f.dat", {5, 5});
         },
         {5, 5}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::PlayDir dir(false);
        filecache::forget();
        c.make();
        EXPECT_EQ(read(c.name, 0, 2), (std::vector<uint8_t>{1, 2}));
        const uint64_t looks = filecache::looks();
        EXPECT_EQ(read(c.name, 0, 2), (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(filecache::looks() - looks, 1u);
        c.change();
        EXPECT_EQ(read(c.name, 0, 2), c.expect);
    }
}

TEST(FileCache, AfterForgetANameIsTheFileOfTheNewCurrentDirectory) {
    // A program that moves to another directory says so with forget().
    {
        testsupport::PlayDir dir(false);
        std::filesystem::create_directory("b");
        write("f.dat", {1, 1});
        write("b/f.dat", {2, 2});
        EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 1}));
        std::filesystem::current_path("b");
        filecache::forget();
        EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{2, 2}));
        std::filesystem::current_path("..");
        filecache::forget();
        EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 1}));
    }
}

TEST(FileCache, AChangeMadeByAForkedChildIsSeenByItsParent) {
    testsupport::PlayDir dir(false);
    filecache::forget();
    write("f.dat", {1, 2});
    EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{1, 2}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Reads the file, changes it and reads it again, as the parent would.
        std::vector<uint8_t> out(2);
        const bool before = filecache::read("f.dat", 0, out.data(), 2) == 2 && out[0] == 1;
        overwrite("f.dat", 0, {9});
        const bool after = filecache::read("f.dat", 0, out.data(), 2) == 2 && out[0] == 9;
        _exit(before && after ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read("f.dat", 0, 2), (std::vector<uint8_t>{9, 2}));
}
