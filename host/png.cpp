// SPDX-License-Identifier: MIT
// PNG output for shots and screenshots: 8-bit RGB, one zlib stream.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "host/colour.h"
#include "host/png.h"

namespace host {
namespace {

// Builds a PNG in memory from a palette picture, then writes it to disk. write_png() expands the
// palette, lays out RGB rows behind their filter bytes and compresses them with zlib. chunk()
// frames each part with its length and CRC, using put32() for the big-endian numbers PNG wants.
// The file is opened last, so a failed compression creates or truncates nothing.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x >> 24));
    v.push_back(static_cast<uint8_t>(x >> 16));
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

// The length counts the body alone, but the CRC runs over type and body. An empty IEND is
// therefore 12 bytes: length 0, four letters and their CRC.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* palette6,
               bool exclusive) {
    if (!pixels || !palette6 || width <= 0 || height <= 0) return false;

    // The VGA's 6-bit components spread over 0..255 (63 -> 255, 0 -> 0).
    uint8_t rgb[768];
    for (int i = 0; i < 768; ++i) rgb[i] = expand6(palette6[i]);

    // One filter byte plus three bytes a pixel: a width of 320 gives rows of 961 bytes.
    const size_t row = 1 + 3 * static_cast<size_t>(width);
    std::vector<uint8_t> raw(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* r = &raw[row * static_cast<size_t>(y)];
        r[0] = 0;  // filter: none
        const uint8_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const uint8_t* c = &rgb[3 * src[x]];
            r[1 + 3 * x] = c[0];
            r[2 + 3 * x] = c[1];
            r[3 + 3 * x] = c[2];
        }
    }
    // zlen goes in as the buffer's capacity and comes back as the size used, hence the resize
    // below.
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    z.resize(zlen);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});

    FILE* f = nullptr;
    if (exclusive) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        // Without a FILE to own it, the descriptor has to be closed by hand.
        if (fd >= 0 && !f) ::close(fd);
    } else {
        f = std::fopen(path.c_str(), "wb");
    }
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Buffered bytes may fail to reach the disk only at the close. fclose() stands first in the
    // test so that it runs even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace host
