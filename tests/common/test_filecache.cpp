// The file cache gives what the file holds now: a file that changed in any
// way is read again, whenever the change came.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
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

// Time stamps of a file written just now cannot tell a second write in the
// same clock tick from the first; past this, they can.
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

}  // namespace

TEST(FileCache, AChangedFileIsReadAgain) {
    // Each way a file can change, right after it was read (the time stamps
    // may not have moved) and after it had settled (they have).
    struct Case {
        const char* what;
        void (*change)();
        std::vector<uint8_t> expect;
    };
    const Case cases[] = {
        {"rewritten in place", [] { write("f.dat", {9, 9, 9, 9, 9, 9}); }, {9, 9, 9, 9}},
        {"replaced by a rename",
         [] {
             write("g.dat", {7, 7, 7, 7, 7, 7});
             std::rename("g.dat", "f.dat");
         },
         {7, 7, 7, 7}},
        {"cut short", [] { write("f.dat", {5, 5, 5}); }, {5, 5}},
        {"removed", [] { std::remove("f.dat"); }, {}},
    };
    for (bool settled : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (settled ? ", settled" : ", at once"));
            testsupport::PlayDir dir(false);
            filecache::forget();
            write("f.dat", {1, 2, 3, 4, 5, 6});
            if (settled) let_settle();
            EXPECT_EQ(read("f.dat", 1, 4), (std::vector<uint8_t>{2, 3, 4, 5}));
            EXPECT_EQ(read("f.dat", 1, 4), (std::vector<uint8_t>{2, 3, 4, 5}));
            c.change();
            EXPECT_EQ(read("f.dat", 1, 4), c.expect);
        }
    }
}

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
