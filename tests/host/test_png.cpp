// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "host/headless.h"
#include "host/png.h"
#include "support/test_support.h"

using testsupport::read_file;

namespace {

// Each of the upper bytes is widened to 32 unsigned bits before the shift, since a byte of 0x80 or
// more shifted by 24 would not fit a signed int. The caller must see to it that four bytes exist
// at this position.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The decoded RGB rows (filter bytes included) of a PNG written by write_png.
std::vector<uint8_t> inflate_idat(const std::vector<uint8_t>& png, size_t raw_size) {
    // One zlib stream may be spread over several IDAT chunks, so their data is joined before it is
    // unpacked.
    std::vector<uint8_t> z;
    // Starts after the 8-byte signature. A chunk takes 12 bytes besides its data: length, type and
    // CRC at 4 each.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t len = be32(png, at);
        std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
        // The CRC covers the type and the data but not the length field, hence the start at 4 and
        // the count of len + 4.
        uLong crc = crc32(0L, png.data() + at + 4, len + 4);
        EXPECT_EQ(crc, be32(png, at + 8 + len)) << type;
        if (type == "IDAT")
            z.insert(z.end(), png.begin() + static_cast<long>(at) + 8, png.begin() + static_cast<long>(at + 8 + len));
        at += 12 + len;
    }
    std::vector<uint8_t> raw(raw_size);
    // Goes in as the room in the buffer and comes back as the bytes written, so the check below
    // also catches a picture that is too short.
    uLongf n = raw_size;
    EXPECT_EQ(uncompress(raw.data(), &n, z.data(), static_cast<uLong>(z.size())), Z_OK);
    EXPECT_EQ(n, raw_size);
    return raw;
}

}  // namespace

TEST(Png, WritesTheIndexedPictureAsRgb) {
    testsupport::PlayDir dir(false);
    std::vector<uint8_t> pixels(320 * 200, 0), palette(768, 0);
    // The expected values fit v * 4 + v / 16, which spreads 0..63 over 0..255: 32 gives 128 + 2 =
    // 130.
    palette[3 * 5 + 0] = 63;      // 5: red 63 -> 255
    palette[3 * 5 + 1] = 32;      //    green 32 -> 130
    palette[3 * 5 + 2] = 1;       //    blue 1 -> 4
    pixels[199 * 320 + 319] = 5;  // bottom-right pixel
    ASSERT_TRUE(host::write_png(dir.file("a.png"), pixels.data(), 320, 200, palette.data()));

    auto png = read_file(dir.file("a.png"));
    // The signature takes 8 bytes and the IHDR chunk 12 + 13, together 33. Stopping here keeps the
    // fixed offsets below inside the file.
    ASSERT_GT(png.size(), 33u);
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(sig, sig + 8, png.begin()));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(png, 16), 320u);
    EXPECT_EQ(be32(png, 20), 200u);
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 2);  // RGB

    auto raw = inflate_idat(png, 200 * (1 + 960));
    // Each row is a filter byte and 320 * 3 colour bytes, 961 in all. The pixel starts at 199 *
    // 961 + 1 + 957 = 192197, so its three bytes are the last of the 192200.
    const uint8_t* last = &raw[199 * 961 + 1 + 3 * 319];
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[1], 130);
    EXPECT_EQ(last[2], 4);
    EXPECT_EQ(raw[0], 0);  // filter byte
    EXPECT_EQ(raw[1 + 3 * 318], 0);
}

TEST(Png, ShotLineWritesIntoTheShotsDirectory) {
    testsupport::PlayDir dir(false);
    host::HeadlessHost h("wait 1\nshot first\n", 1);
    h.set_shots_dir(dir.path());
    std::vector<uint8_t> page(320 * 200, 1), pal(768, 63);
    // A single present has to carry the script past the wait and on to the shot.
    h.present(page.data(), pal.data());
    auto png = read_file(dir.file("first.png"));
    ASSERT_FALSE(png.empty());
    auto raw = inflate_idat(png, 200 * 961);
    EXPECT_EQ(raw[1], 255);
}

TEST(Png, UnwritableShotEndsTheRunWithStatus2) {
    host::HeadlessHost h("shot x\n", 1);
    h.set_shots_dir("/nonexistent-dir/for-shots");
    std::vector<uint8_t> page(320 * 200), pal(768);
    testing::internal::CaptureStderr();
    try {
        h.present(page.data(), pal.data());
        // Reached only if present returns instead of throwing.
        FAIL();
    } catch (const host::ProgramExit& e) {
        EXPECT_EQ(e.status, 2);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("line 1: cannot write"), std::string::npos);
    // The writer itself only reports false; it is the host that turns this into a message and an
    // exit status.
    EXPECT_FALSE(host::write_png("/nonexistent-dir/x.png", page.data(), 320, 200, pal.data()));
}

// A screenshot is made new: never over a file there, never through a link.
TEST(Png, AnExclusiveWriteNeverReplacesOrFollowsWhatIsThere) {
    testsupport::PlayDir dir(false);
    std::vector<uint8_t> page(320 * 200, 1), pal(768, 0);
    testsupport::write_file(dir.file("outside.txt"), std::vector<uint8_t>{'k'});
    ASSERT_EQ(symlink(dir.file("outside.txt").c_str(), dir.file("link.png").c_str()), 0);
    testsupport::write_file(dir.file("there.png"), std::vector<uint8_t>{'t'});
    EXPECT_FALSE(host::write_png(dir.file("link.png"), page.data(), 320, 200, pal.data(), true));
    EXPECT_FALSE(host::write_png(dir.file("there.png"), page.data(), 320, 200, pal.data(), true));
    // The refusals alone would not show that the files were left alone, so their contents are
    // compared too.
    EXPECT_EQ(testsupport::read_file(dir.file("outside.txt")), std::vector<uint8_t>{'k'});
    EXPECT_EQ(testsupport::read_file(dir.file("there.png")), std::vector<uint8_t>{'t'});
    // The same flag must still let a free name through.
    EXPECT_TRUE(host::write_png(dir.file("new.png"), page.data(), 320, 200, pal.data(), true));
}
