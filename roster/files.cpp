// The two roster files: record transfers between a file and a player slot,
// and whether a character may take a slot.
//
// Every operation opens the file, positions, transfers and closes it again.
// Numbers are 16-bit little-endian. A transfer only ever touches a whole
// record the file really holds: a missing file, a bad index or a short record
// transfers nothing. Saves write in place and never touch the name (or the
// faces of the enemy roster); a save that fails is reported on the standard
// error stream and the game goes on.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "match/state.h"
#include "roster/roster.h"

namespace {

int16_t get16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

void put16(uint8_t* p, int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xff);
    p[1] = static_cast<uint8_t>(u >> 8);
}

void reportwrite(const char* file, const std::string& why) {
    std::fprintf(stderr, "turncoat: could not write %s: %s\n", file, why.c_str());
}

// True when record k (of recsize bytes, after the 2-byte header) lies wholly
// inside the open file.
bool holdsrecord(FILE* f, int k, long recsize) {
    if (k < 0) return false;
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (size < 0) return false;
    return 2 + static_cast<long>(k) * recsize + recsize <= size;
}

bool slotok(int p) { return p >= 0 && p <= 3; }

// Reads `n` bytes at `offset` of record k; false (nothing read) when the file
// is missing or does not hold the whole record.
bool readrecord(const char* file, int k, long recsize, long offset, uint8_t* out, size_t n) {
    FILE* f = std::fopen(file, "rb");
    if (!f) return false;
    bool ok = holdsrecord(f, k, recsize) &&
              std::fseek(f, 2 + static_cast<long>(k) * recsize + offset, SEEK_SET) == 0 &&
              std::fread(out, 1, n, f) == n;
    std::fclose(f);
    return ok;
}

// Writes `n` bytes at `offset` of record k in place.
void writerecord(const char* file, int k, long recsize, long offset, const uint8_t* in, size_t n) {
    FILE* f = std::fopen(file, "r+b");
    if (!f) {
        reportwrite(file, std::strerror(errno));
        return;
    }
    if (!holdsrecord(f, k, recsize)) {
        std::fclose(f);
        reportwrite(file, "it holds no record " + std::to_string(k));
        return;
    }
    std::string failure;
    if (std::fseek(f, 2 + static_cast<long>(k) * recsize + offset, SEEK_SET) != 0 ||
        std::fwrite(in, 1, n, f) != n)
        failure = std::strerror(errno);
    if (std::fclose(f) != 0 && failure.empty()) failure = std::strerror(errno);
    if (!failure.empty()) reportwrite(file, failure);
}

}  // namespace

// Enemy record: name (20), fields 1..11, fields 15..25, then five faces.
void loadplayer(int p, int p2) {
    if (!slotok(p)) return;
    uint8_t rec[64];
    if (!readrecord(enemyroster, p2, enemyrecsize, 0, rec, sizeof rec)) return;
    std::memcpy(playername[p], rec, 20);
    for (int f = 1; f <= 11; f++) playertype[p][f] = get16(rec + 20 + 2 * (f - 1));
    for (int f = 15; f <= 25; f++) playertype[p][f] = get16(rec + 42 + 2 * (f - 15));
}

void saveplayer(int p, int p2) {
    if (!slotok(p)) return;
    uint8_t block[44];  // both field blocks lie side by side behind the name
    for (int f = 1; f <= 11; f++) put16(block + 2 * (f - 1), playertype[p][f]);
    for (int f = 15; f <= 25; f++) put16(block + 22 + 2 * (f - 15), playertype[p][f]);
    writerecord(enemyroster, p2, enemyrecsize, 20, block, sizeof block);
}

// Player record: name (20), fields 1..3, 15..17, 19..25.
namespace {
constexpr int yfields[13] = {1, 2, 3, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25};
}

void loadyplayer(int p, int p2) {
    if (!slotok(p)) return;
    uint8_t rec[46];
    if (!readrecord(playerroster, p2, playerrecsize, 0, rec, sizeof rec)) return;
    std::memcpy(playername[p], rec, 20);
    for (int i = 0; i < 13; i++) playertype[p][yfields[i]] = get16(rec + 20 + 2 * i);
}

void saveyplayer(int p, int p2) {
    if (!slotok(p)) return;
    uint8_t block[26];
    for (int i = 0; i < 13; i++) put16(block + 2 * i, playertype[p][yfields[i]]);
    writerecord(playerroster, p2, playerrecsize, 20, block, sizeof block);
}

int used(int pt) {
    if (!slotok(pt)) return 1;
    const int16_t type = playertype[pt][0], index = playertype[pt][13];
    for (int i = 0; i < 4; i++) {
        if (i == pt) continue;
        if (playertype[i][0] == type && playertype[i][13] == index && index != -1) return 1;
    }
    if (type == 1) {
        loadyplayer(pt, index);
        if (playertype[pt][20] < 0) return 1;
    }
    return 0;
}

bool readrecnum(const char* file, int16_t& recnum) {
    FILE* f = std::fopen(file, "rb");
    if (!f) return false;
    uint8_t h[2];
    const bool ok = std::fread(h, 1, 2, f) == 2;
    std::fclose(f);
    if (ok) recnum = get16(h);
    return ok;
}

int completerecords(const char* file) {
    const size_t len = std::strlen(file), elen = std::strlen(enemyroster);
    const bool enemy = len >= elen && std::strcmp(file + len - elen, enemyroster) == 0;
    const long recsize = enemy ? enemyrecsize : playerrecsize;
    FILE* f = std::fopen(file, "rb");
    if (!f) return 0;
    uint8_t h[2];
    long size = -1;
    const bool ok = std::fread(h, 1, 2, f) == 2 && std::fseek(f, 0, SEEK_END) == 0 && (size = std::ftell(f)) >= 2;
    std::fclose(f);
    if (!ok) return 0;
    // Records beyond the header's count are not part of the roster, and a
    // header that promises more than the file holds counts only whole records.
    const long held = (size - 2) / recsize;
    const int header = get16(h);
    if (header <= 0) return 0;
    return static_cast<int>(held < header ? held : header);
}

bool readyroster(std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* f = std::fopen(playerroster, "rb");
    if (!f) return false;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

void loadyplayerfrom(const std::vector<uint8_t>& bytes, int p, int p2) {
    if (!slotok(p) || p2 < 0) return;
    const size_t at = 2 + static_cast<size_t>(p2) * playerrecsize;
    if (at + playerrecsize > bytes.size()) return;
    const uint8_t* rec = bytes.data() + at;
    std::memcpy(playername[p], rec, 20);
    for (int i = 0; i < 13; i++) playertype[p][yfields[i]] = get16(rec + 20 + 2 * i);
}
