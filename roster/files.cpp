// SPDX-License-Identifier: MIT
// The two roster files: their layout, the record transfers between a file
// and a player slot, the record counts, the creation of a player record, and
// whether a character may take a slot. No other file knows an offset, a
// record size or the header of a roster.
//
// Every operation opens the file, positions, transfers and closes it again.
// Numbers are 16-bit little-endian. A transfer only ever touches a whole
// record the file really holds: a missing file, a bad index or a short record
// transfers nothing. Saves write in place and never touch the name (or the
// faces of the enemy roster); a save that fails is reported on the standard
// error stream, remembered for the screen that follows, and the game goes on.
//
// A roster is opened only as a regular file and never waits on it: a FIFO or
// a device put in its place would otherwise hold the game before any window.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "match/seats.h"
#include "match/state.h"
#include "roster/files.h"

int16_t get16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

void put16(uint8_t* p, int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xff);
    p[1] = static_cast<uint8_t>(u >> 8);
}

namespace {

// The layout of both rosters: a 2-byte header, then records of `size`
// bytes, each a 20-byte name followed by the stored fields in this order.
constexpr int namebytes = 20;
// clang-format off
constexpr int enemyfields[22] = {
    pt::wins,        pt::losses,        pt::ties,        pt::attackweight, pt::defendweight, pt::jumpweight,
    pt::jumpbonus,   pt::skill,         pt::red,         pt::green,        pt::blue,         pt::careerscore,
    pt::shutoutwins, pt::shutoutlosses, pt::defendmin,   pt::champion,     pt::threatweight, pt::threatmin,
    pt::titlestaken, pt::titlesdefended, pt::field24,    pt::field25,
};
// clang-format on
// clang-format off
constexpr int playerfields[13] = {
    pt::wins,     pt::losses,    pt::ties,        pt::careerscore,    pt::shutoutwins, pt::shutoutlosses, pt::champion,
    pt::active,   pt::threatmin, pt::titlestaken, pt::titlesdefended, pt::field24,     pt::field25,
};
// clang-format on
constexpr int enemyblock = 2 * 22, playerblock = 2 * 13;
// An enemy record ends in five faces of 50 x 50 bytes, behind 64 bytes (its
// name, its fields and the padding up to the faces).
constexpr long headerbytes = 2, facestart = 64, facebytes = 2500;
constexpr long enemyrecsize = facestart + 5 * facebytes, playerrecsize = namebytes + playerblock;
static_assert(enemyrecsize == 12564 && playerrecsize == 46, "the records of the rosters as they are delivered");
static_assert(namebytes + enemyblock == facestart, "the enemy record proper ends where its faces begin");
constexpr long activeoffset = namebytes + 2 * 7;  // playerfields[7]
static_assert(playerfields[7] == pt::active, "the offset of active follows the field order");

long recordat(int k, bool enemy) { return headerbytes + static_cast<long>(k) * recordsize(enemy); }

// The stored fields of a playertype row as they lie in a record, behind the
// name.
void packrow(const int16_t* row, bool enemy, uint8_t* block) {
    const int* fields = enemy ? enemyfields : playerfields;
    const int n = enemy ? 22 : 13;
    for (int i = 0; i < n; i++) put16(block + 2 * i, row[fields[i]]);
}

// The name and the stored fields of a record into slot p.
void unpackrecord(int p, bool enemy, const uint8_t* rec) {
    std::memcpy(playername[p], rec, namebytes);
    const int* fields = enemy ? enemyfields : playerfields;
    for (int i = 0; i < (enemy ? 22 : 13); i++) playertype[p][fields[i]] = get16(rec + namebytes + 2 * i);
}

std::string lastfailure;

void reportwrite(const char* file, const std::string& why) {
    std::fprintf(stderr, "turncoat: could not write %s: %s\n", file, why.c_str());
    lastfailure = why;
}

// Opens a roster (flags O_RDONLY or O_RDWR) as a regular file without
// blocking; -1 with the reason otherwise. `size` is its length.
int openroster(const char* file, int flags, long& size, std::string& why) {
    const int fd = ::open(file, flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        ::close(fd);
        return -1;
    }
    size = static_cast<long>(st.st_size);
    return fd;
}

bool readall(int fd, long at, uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out + got, n - got, at + static_cast<long>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// False with the reason when not every byte was written.
bool writeall(int fd, long at, const uint8_t* in, size_t n, std::string& why) {
    size_t put = 0;
    while (put < n) {
        const ssize_t r = ::pwrite(fd, in + put, n - put, at + static_cast<long>(put));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            why = r < 0 ? std::strerror(errno) : std::strerror(ENOSPC);
            return false;
        }
        put += static_cast<size_t>(r);
    }
    return true;
}

// Opens a roster to write in place; -1 after a report.
int openforwrite(const char* file, long& size, std::string& why) {
    const int fd = openroster(file, O_RDWR, size, why);
    if (fd < 0) reportwrite(file, why);
    return fd;
}

// Closes a file written to: a write is only done when its close succeeds, so
// a failing close turns `ok` false with the reason.
bool closewritten(int fd, bool ok, std::string& why) {
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        return false;
    }
    return ok;
}

bool slotok(int p) { return p >= 0 && p <= 3; }

// Reads `n` bytes at `offset` of record k; false (nothing read) when the file
// is missing or does not hold the whole record.
bool readrecord(const char* file, bool enemy, int k, long offset, uint8_t* out, size_t n) {
    if (k < 0) return false;
    long size = 0;
    std::string why;
    const int fd = openroster(file, O_RDONLY, size, why);
    if (fd < 0) return false;
    const bool ok = recordat(k, enemy) + recordsize(enemy) <= size && readall(fd, recordat(k, enemy) + offset, out, n);
    ::close(fd);
    return ok;
}

// Writes `n` bytes at `offset` of record k in place; false after a report.
// A durable write is on the disk (fsync) before it counts as done.
bool writerecord(const char* file, bool enemy, int k, long offset, const uint8_t* in, size_t n, bool durable = false) {
    long size = 0;
    std::string why;
    const int fd = openforwrite(file, size, why);
    if (fd < 0) return false;
    bool ok = k >= 0 && recordat(k, enemy) + recordsize(enemy) <= size;
    if (!ok) why = "it holds no record " + std::to_string(k);
    if (ok) ok = writeall(fd, recordat(k, enemy) + offset, in, n, why);
    if (ok && durable && ::fsync(fd) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    ok = closewritten(fd, ok, why);
    if (!ok) reportwrite(file, why);
    return ok;
}

// The stored fields of slot p as they lie in a record, behind the name.
void packfields(int p, bool enemy, uint8_t* block) { packrow(playertype[p], enemy, block); }

size_t blockbytes(bool enemy) { return static_cast<size_t>(enemy ? enemyblock : playerblock); }

// A record of the change in hand (beginsaves .. endsaves): its name and
// fields in the file as the change found them, and as the change leaves them.
struct Change {
    bool enemy;
    int16_t index;
    uint8_t name[namebytes];
    uint8_t was[enemyblock];
    uint8_t now[enemyblock];
};
bool changing = false;
std::vector<Change> changes;
// The change in hand ran into a record it could not read.
bool changefailed = false;

Change* inchange(bool enemy, int index) {
    if (!changing) return nullptr;
    for (Change& c : changes)
        if (c.enemy == enemy && c.index == index) return &c;
    return nullptr;
}

bool saverecord(int p, int p2, bool enemy);

bool loadrecord(int p, int p2, bool enemy) {
    if (!slotok(p)) return false;
    // A human of another machine has no record in this machine's roster.
    if (!enemy && p2 >= elsewherebase && seathooks && seathooks->loadelsewhere) {
        seathooks->loadelsewhere(p, p2);
        return true;
    }
    uint8_t rec[namebytes + enemyblock];
    const size_t n = namebytes + blockbytes(enemy);
    if (!readrecord(enemy ? enemyroster : playerroster, enemy, p2, 0, rec, n)) return false;
    // Within a change, a record reads as the change will leave it.
    if (const Change* c = inchange(enemy, p2)) std::memcpy(rec + namebytes, c->now, blockbytes(enemy));
    unpackrecord(p, enemy, rec);
    return true;
}

// Completes a journal a failed write left behind, before anything else is
// written over the records it holds.
void completekept();

bool saverecord(int p, int p2, bool enemy) {
    // A human of another machine: its career is written on that machine.
    if (!enemy && p2 >= elsewherebase && seathooks && seathooks->loadelsewhere) return true;
    if (!slotok(p)) return false;
    uint8_t block[enemyblock];
    packfields(p, enemy, block);
    if (changing) {
        // Joins the change: the record as it is now is what the journal
        // expects to find, and what it gets is written with the rest.
        Change* c = inchange(enemy, p2);
        if (!c) {
            Change fresh{};
            fresh.enemy = enemy;
            fresh.index = static_cast<int16_t>(p2);
            uint8_t rec[namebytes + enemyblock];
            if (!readrecord(enemy ? enemyroster : playerroster, enemy, p2, 0, rec, namebytes + blockbytes(enemy))) {
                reportwrite(enemy ? enemyroster : playerroster, "it holds no record " + std::to_string(p2));
                changefailed = true;
                return false;
            }
            std::memcpy(fresh.name, rec, namebytes);
            std::memcpy(fresh.was, rec + namebytes, blockbytes(enemy));
            changes.push_back(fresh);
            c = &changes.back();
        }
        std::memcpy(c->now, block, blockbytes(enemy));
        return true;
    }
    completekept();
    return writerecord(enemy ? enemyroster : playerroster, enemy, p2, namebytes, block, blockbytes(enemy));
}

// The header and the whole records behind it; false when the file cannot be
// opened or is shorter than its header.
bool readheader(const char* file, bool enemy, int16_t& header, long& held) {
    long size = 0;
    std::string why;
    const int fd = openroster(file, O_RDONLY, size, why);
    if (fd < 0) return false;
    uint8_t h[headerbytes];
    const bool ok = readall(fd, 0, h, headerbytes);
    ::close(fd);
    if (!ok) return false;
    header = get16(h);
    held = (size - headerbytes) / recordsize(enemy);
    return true;
}

const char* rosterfile(bool enemy) { return enemy ? enemyroster : playerroster; }

// Records beyond the header's count are not part of the roster, and a header
// that promises more than the file holds counts only whole records.
int wholerecords(int16_t header, long held) {
    if (header <= 0) return 0;
    return static_cast<int>(held < header ? held : header);
}

}  // namespace

long headersize() { return headerbytes; }
long recordsize(bool enemy) { return enemy ? enemyrecsize : playerrecsize; }
long faceoffset(int k, int n) { return recordat(k, true) + facestart + n * facebytes; }

std::vector<uint8_t> enemyheader(int n) {
    std::vector<uint8_t> h(headerbytes);
    put16(h.data(), static_cast<int16_t>(n));
    return h;
}

void appendenemy(std::vector<uint8_t>& roster, const char* name, const int16_t* row,
                 const std::vector<uint8_t>& faces) {
    uint8_t rec[facestart] = {};
    std::strncpy(reinterpret_cast<char*>(rec), name, namebytes - 1);
    packrow(row, true, rec + namebytes);
    roster.insert(roster.end(), rec, rec + facestart);
    const size_t at = roster.size(), n = static_cast<size_t>(5 * facebytes);
    roster.resize(at + n, 0);
    std::copy_n(faces.begin(), std::min(n, faces.size()), roster.begin() + static_cast<long>(at));
}

void loadplayer(int p, int p2) { loadrecord(p, p2, true); }
void saveplayer(int p, int p2) { saverecord(p, p2, true); }
void loadyplayer(int p, int p2) { loadrecord(p, p2, false); }
void saveyplayer(int p, int p2) { saverecord(p, p2, false); }

int used(int slot) {
    if (!slotok(slot)) return 1;
    const int16_t type = playertype[slot][pt::type], index = playertype[slot][pt::rosterindex];
    for (int i = 0; i < 4; i++) {
        if (i == slot) continue;
        if (playertype[i][pt::type] == type && playertype[i][pt::rosterindex] == index && index != -1) return 1;
    }
    if (type == playerkind::human) {
        loadyplayer(slot, index);
        if (playertype[slot][pt::active] < standing::inuse) return 1;
    }
    return 0;
}

bool readrecnum(bool enemy, int16_t& recnum) {
    int16_t header = 0;
    long held = 0;
    if (!readheader(rosterfile(enemy), enemy, header, held)) return false;
    recnum = header;
    return true;
}

long enemyrostersize(int n) { return recordat(n, true); }

int completerecords(bool enemy) {
    int16_t header = 0;
    long held = 0;
    if (!readheader(rosterfile(enemy), enemy, header, held)) return 0;
    return wholerecords(header, held);
}

// A header above the file's whole records counts only those; a header that
// cannot be right (negative, or above the 100 records a roster can have) is
// ignored and the whole records there are counted, so that no character the
// file holds vanishes from the screens, and a new one is appended behind
// them. Never more than 100, so no screen indexes past its 100-entry tables.
int playerrecords() {
    int16_t header = 0;
    long held = 0;
    if (!readheader(playerroster, false, header, held)) return -1;
    const long n = header < 0 || header > maxplayers ? held : (header < held ? header : held);
    return static_cast<int>(n > maxplayers ? maxplayers : n);
}

int enemyrecords() { return rosterrecords(true, numenem); }

int rosterrecords(bool enemy, int limit) {
    if (!enemy) {
        const int n = playerrecords();
        return n > limit ? limit : n;
    }
    int16_t header = 0;
    long held = 0;
    if (!readheader(enemyroster, true, header, held)) return -1;
    const int n = wholerecords(header, held);
    return n > limit ? limit : n;
}

bool recordactive(int k, int16_t& active) {
    uint8_t b[2];
    if (!readrecord(playerroster, false, k, activeoffset, b, 2)) return false;
    active = get16(b);
    return true;
}

int ensureplayerroster() {
    const int n = playerrecords();
    if (n >= 0) return n;
    // Missing: made here, exclusively. Present but shorter than its header:
    // it holds nothing yet, and gets the header 0. Anything else (a file that
    // cannot be read, a directory, a FIFO) stays exactly as it is.
    std::string why;
    int fd = ::open(playerroster, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    long size = 0;
    if (fd < 0 && errno == EEXIST) {
        fd = openroster(playerroster, O_RDWR, size, why);
    } else if (fd < 0) {
        why = std::strerror(errno);
    }
    if (fd < 0) {
        reportwrite(playerroster, why);
        return -1;
    }
    const uint8_t zero[headerbytes] = {};
    bool ok = size >= headerbytes || writeall(fd, 0, zero, headerbytes, why);
    ok = closewritten(fd, ok, why);
    if (!ok) {
        reportwrite(playerroster, why);
        return -1;
    }
    const int again = playerrecords();
    return again < 0 ? 0 : again;
}

bool createrecord(int k, const char* name, int recnum) {
    if (k < 0 || k > recnum || k >= maxplayers) return false;
    uint8_t rec[playerrecsize] = {};
    std::memcpy(rec, name, namebytes);
    long size = 0;
    std::string why;
    const int fd = openforwrite(playerroster, size, why);
    if (fd < 0) return false;
    // The record first, then the header that counts it: a header never
    // counts a record that is not there.
    bool ok = writeall(fd, recordat(k, false), rec, sizeof rec, why);
    if (ok && k == recnum) {
        uint8_t h[headerbytes];
        put16(h, static_cast<int16_t>(recnum + 1));
        ok = writeall(fd, 0, h, headerbytes, why);
    }
    ok = closewritten(fd, ok, why);
    if (!ok) reportwrite(playerroster, why);
    return ok;
}

void clearwritefailure() { lastfailure.clear(); }
const std::string& writefailure() { return lastfailure; }

// The journal of a change: "TCSV" and the format's number 2, a 16-bit count,
// then per record a byte (1 enemy, 0 player), its 16-bit index, its name,
// its field block as the change found it and as the change leaves it; at the
// end a CRC-32 of everything before it. The name and the old fields tie the
// journal to the rosters it was made for: one left beside other rosters (a
// fresh start, records moved, another play directory's journal) finds other
// records there and is refused, and so is one with a byte changed.
//
// It is written under a temporary name, synced and renamed, so it is there
// whole or not at all; the records are written and synced one by one, and
// only then is the journal removed. A power cut at any step leaves either the
// temporary file (nothing begun: the next start drops it) or the whole
// journal (the next start writes every record again and removes it).
namespace {

constexpr const char* journaltemp = "vembsave.tmp";
constexpr uint8_t journalmagic[5] = {'T', 'C', 'S', 'V', 2};
constexpr size_t journalhead = 5 + 2, journalmost = 65536;

// A journal whose writes failed in this run, to be completed before the next
// write of a record.
bool kept = false;

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::vector<uint8_t> journalof(const std::vector<Change>& cs) {
    std::vector<uint8_t> j(journalmagic, journalmagic + sizeof journalmagic);
    j.resize(journalhead);
    put16(&j[5], static_cast<int16_t>(cs.size()));
    for (const Change& c : cs) {
        const size_t len = blockbytes(c.enemy);
        j.push_back(c.enemy ? 1 : 0);
        j.resize(j.size() + 2);
        put16(&j[j.size() - 2], c.index);
        j.insert(j.end(), c.name, c.name + namebytes);
        j.insert(j.end(), c.was, c.was + len);
        j.insert(j.end(), c.now, c.now + len);
    }
    const uint32_t sum = crc32(j.data(), j.size());
    for (int k = 0; k < 4; k++) j.push_back(static_cast<uint8_t>(sum >> (8 * k)));
    return j;
}

// The records of a whole, undamaged journal; false for anything else.
bool readjournal(const std::vector<uint8_t>& j, std::vector<Change>& cs) {
    cs.clear();
    if (j.size() < journalhead + 4 || std::memcmp(j.data(), journalmagic, sizeof journalmagic) != 0) return false;
    const size_t body = j.size() - 4;
    uint32_t sum = 0;
    for (int k = 0; k < 4; k++) sum |= static_cast<uint32_t>(j[body + static_cast<size_t>(k)]) << (8 * k);
    if (crc32(j.data(), body) != sum) return false;
    const int n = get16(&j[5]);
    size_t at = journalhead;
    for (int i = 0; i < n; i++) {
        if (at + 3 > body || j[at] > 1) return false;
        Change c{};
        c.enemy = j[at] == 1;
        c.index = get16(&j[at + 1]);
        const size_t len = blockbytes(c.enemy);
        if (at + 3 + namebytes + 2 * len > body) return false;
        std::memcpy(c.name, &j[at + 3], namebytes);
        std::memcpy(c.was, &j[at + 3 + namebytes], len);
        std::memcpy(c.now, &j[at + 3 + namebytes + len], len);
        cs.push_back(c);
        at += 3 + namebytes + 2 * len;
    }
    return n >= 0 && at == body;
}

// Whether the rosters hold every record of the change as the change found it
// or as it leaves it (a record write cut by a power loss may have left some
// of its bytes old and some new); else why not.
bool belongs(const std::vector<Change>& cs, std::string& why) {
    for (const Change& c : cs) {
        uint8_t rec[namebytes + enemyblock];
        const size_t len = blockbytes(c.enemy);
        const std::string record = "record " + std::to_string(c.index) + " of " + rosterfile(c.enemy);
        if (!readrecord(rosterfile(c.enemy), c.enemy, c.index, 0, rec, namebytes + len)) {
            why = "there is no " + record;
            return false;
        }
        if (std::memcmp(rec, c.name, namebytes) != 0) {
            why = record + " is another character";
            return false;
        }
        for (size_t i = 0; i < len; i++)
            if (rec[namebytes + i] != c.was[i] && rec[namebytes + i] != c.now[i]) {
                why = record + " is not as the change found or left it";
                return false;
            }
    }
    return true;
}

// Writes every record as the change leaves it, each one on the disk before
// the next; false when one failed (reported).
bool applychanges(const std::vector<Change>& cs) {
    bool ok = true;
    for (const Change& c : cs)
        ok = writerecord(rosterfile(c.enemy), c.enemy, c.index, namebytes, c.now, blockbytes(c.enemy), true) && ok;
    return ok;
}

// A rename or a removal is on the disk once the directory is synced. Where
// the file system cannot sync a directory there is nothing more to do.
void syncdir() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// The journal in place, synced; false with the reason.
bool writejournal(const std::vector<uint8_t>& j, std::string& why) {
    // The temporary name is the game's own: whatever is there (a leftover,
    // or a link someone put there) is removed, never followed, and the file
    // is made new.
    ::unlink(journaltemp);
    const int fd = ::open(journaltemp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = writeall(fd, 0, j.data(), j.size(), why);
    if (ok && ::fsync(fd) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    ok = closewritten(fd, ok, why);
    if (ok && std::rename(journaltemp, savejournal) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(journaltemp);
    syncdir();
    return ok;
}

void removejournal() {
    ::unlink(savejournal);
    syncdir();
}

void keepjournalfor(const char* when) {
    kept = true;
    std::fprintf(stderr, "turncoat: %s keeps the rest of the change; it is completed %s\n", savejournal, when);
}

// Completes the change the journal holds. One that cannot be read, is
// damaged or belongs to other rosters is refused: nothing is written, it
// stays where it is, and the reason naming it is the result (empty when
// there was no journal or it was completed).
std::string completejournal() {
    std::string why;
    std::vector<Change> cs;
    const int fd = ::open(savejournal, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return "";
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    } else {
        struct stat st {};
        std::vector<uint8_t> j;
        if (fstat(fd, &st) != 0)
            why = std::strerror(errno);
        else if (S_ISDIR(st.st_mode))
            why = "it is a directory";
        else if (!S_ISREG(st.st_mode))
            why = "it is not a regular file";
        else if (st.st_size > static_cast<off_t>(journalmost))
            why = "it is too large for a journal";
        if (why.empty()) {
            j.resize(static_cast<size_t>(st.st_size));
            if (!readall(fd, 0, j.data(), j.size())) why = "it cannot be read";
        }
        ::close(fd);
        if (why.empty() && !readjournal(j, cs)) why = "it is damaged or not a journal of this game";
        if (why.empty()) belongs(cs, why);
    }
    if (!why.empty()) {
        const std::string text = std::string(savejournal) + ", a title change left unfinished, is refused: " + why +
                                 ". Nothing was written; remove the file to play without it.";
        std::fprintf(stderr, "turncoat: %s\n", text.c_str());
        return text;
    }
    kept = false;
    if (!applychanges(cs)) {
        keepjournalfor("at the next start");
        return std::string("The results could not be saved: ") + lastfailure + ". " + savejournal +
               " keeps them for the next start.";
    }
    removejournal();
    return "";
}

void completekept() {
    if (kept) completejournal();
}

}  // namespace

void beginsaves() {
    changing = true;
    changefailed = false;
    changes.clear();
}

void addsave(int slot, bool enemy, int index) { saverecord(slot, index, enemy); }

bool endsaves() {
    if (!changing) return false;
    changing = false;
    std::vector<Change> cs;
    cs.swap(changes);
    if (cs.empty()) return !changefailed;
    completekept();
    std::string why;
    const bool journaled = writejournal(journalof(cs), why);
    if (!journaled) std::fprintf(stderr, "turncoat: could not write %s: %s\n", savejournal, why.c_str());
    const bool ok = applychanges(cs);
    if (journaled && ok) removejournal();
    if (journaled && !ok) keepjournalfor("before the next save, or at the next start");
    return ok && !changefailed;
}

bool keepjournal() {
    changing = false;
    std::vector<Change> cs;
    cs.swap(changes);
    std::string why;
    return writejournal(journalof(cs), why);
}

std::string finishsaves() {
    ::unlink(journaltemp);  // a journal never completed: nothing was written
    kept = false;
    return completejournal();
}

bool playerrosterbytes(std::vector<uint8_t>& bytes) {
    bytes.clear();
    long size = 0;
    std::string why;
    const int fd = openroster(playerroster, O_RDONLY, size, why);
    if (fd < 0) return false;
    // No more than a roster can hold: whatever lies behind its 100 records
    // is no part of it (as playerrecords counts them), however large the
    // file.
    const long most = headerbytes + maxplayers * playerrecsize;
    bytes.resize(static_cast<size_t>(size < most ? size : most));
    const bool ok = readall(fd, 0, bytes.data(), bytes.size());
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

void loadyplayerfrom(const std::vector<uint8_t>& bytes, int p, int p2) {
    if (!slotok(p) || p2 < 0) return;
    const size_t at = static_cast<size_t>(recordat(p2, false));
    if (at + playerrecsize > bytes.size()) return;
    unpackrecord(p, false, bytes.data() + at);
}

// ---- a roster file from elsewhere (an import) ------------------------------
namespace {

struct FieldRange {
    int field;
    const char* what;
    int lo, hi;
};

// What the game reads from a record and can show or play with. The counters
// only ever grow from 0 (and stop at 32767); colours are 6-bit; the play
// style stays within what a character can sensibly be given.
constexpr int16_t most = 32767;
constexpr FieldRange counters[] = {
    {pt::wins, "wins", 0, most},
    {pt::losses, "losses", 0, most},
    {pt::ties, "ties", 0, most},
    {pt::careerscore, "score", 0, most},
    {pt::shutoutwins, "shut-out wins", 0, most},
    {pt::shutoutlosses, "shut-out losses", 0, most},
    {pt::champion, "champion mark", 0, 1},
    {pt::titlestaken, "titles taken", 0, most},
    {pt::titlesdefended, "titles defended", 0, most},
    {pt::threatmin, "threat threshold", 0, 8},
};
constexpr FieldRange enemystyle[] = {
    {pt::attackweight, "attack weight", -100, 100},
    {pt::defendweight, "defence weight", -100, 100},
    {pt::jumpweight, "jump weight", -100, 100},
    {pt::jumpbonus, "jump bonus", -100, 100},
    {pt::skill, "skill", 0, 10},
    {pt::red, "red", 0, 63},
    {pt::green, "green", 0, 63},
    {pt::blue, "blue", 0, 63},
    {pt::defendmin, "defence threshold", 0, 8},
    {pt::threatweight, "threat weight", -100, 100},
};
constexpr FieldRange playerstate[] = {{pt::active, "state (in use, deleted or retired)", -2, 0}};

// The name of a record: text of the characters a name can be typed with
// (codes 32 to 255) up to a NUL within its 20 bytes.
bool textname(const uint8_t* rec) {
    for (int i = 0; i < namebytes; i++) {
        if (rec[i] == 0) return true;
        if (rec[i] < 32) return false;
    }
    return false;
}

std::string recordfault(const uint8_t* rec, bool enemy, int k) {
    const std::string who = "character " + std::to_string(k + 1);
    if (!textname(rec)) return "the name of " + who + " is not text.";
    const std::string named = who + " (" + std::string(reinterpret_cast<const char*>(rec)) + ")";
    int16_t row[26] = {};
    const int* fields = enemy ? enemyfields : playerfields;
    for (int i = 0; i < (enemy ? 22 : 13); i++) row[fields[i]] = get16(rec + namebytes + 2 * i);
    auto check = [&](const FieldRange& r) -> std::string {
        const int v = row[r.field];
        if (v >= r.lo && v <= r.hi) return {};
        return named + " has " + std::to_string(v) + " as its " + r.what + ", which no character can have.";
    };
    for (const auto& r : counters)
        if (auto why = check(r); !why.empty()) return why;
    for (const auto& r : enemy ? std::span<const FieldRange>(enemystyle) : std::span<const FieldRange>(playerstate))
        if (auto why = check(r); !why.empty()) return why;
    return {};
}

}  // namespace

long largestroster() { return std::max(recordat(numenem, true), recordat(maxplayers, false)); }

RosterCheck checkroster(const uint8_t* bytes, long size) {
    RosterCheck c;
    if (size < headerbytes + playerrecsize && size != headerbytes) {
        c.why = size == 0 ? "the file is empty." : "it is too short to hold a character.";
        return c;
    }
    if (size > largestroster()) {
        c.why = "it is larger than any roster can be.";
        return c;
    }
    const int n = get16(bytes);
    bool enemy;
    if (n >= 1 && n <= numenem && size == recordat(n, true)) {
        enemy = true;
    } else if (n >= 0 && n <= maxplayers && size == recordat(n, false)) {
        enemy = false;
    } else if (n < 0 || n > maxplayers) {
        c.why = "it says it holds " + std::to_string(n) + " characters; a roster holds at most " +
                std::to_string(numenem) + " computer or " + std::to_string(maxplayers) + " human characters.";
        return c;
    } else {
        c.why = "its length does not fit the " + std::to_string(n) + " characters it says it holds.";
        return c;
    }
    for (int k = 0; k < n; k++) {
        c.why = recordfault(bytes + recordat(k, enemy), enemy, k);
        if (!c.why.empty()) return c;
    }
    c.file = enemy ? enemyroster : playerroster;
    return c;
}
