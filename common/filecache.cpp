// SPDX-License-Identifier: MIT
#include "common/filecache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace filecache {

namespace {

// What tells one state of a file from another.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};

    bool operator==(const Identity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct File {
    // The state it was read in. Trusted: the file had not changed for a
    // while when it was looked at, so a later change shows in its identity.
    Identity id;
    bool trusted = false;
    std::map<std::pair<long, size_t>, std::vector<uint8_t>> ranges;
    // Looked at within the reads made together that are under way.
    uint64_t looked_in = 0;
};

std::map<std::string, File, std::less<>> files;
uint64_t reads = 0;
uint64_t look_count = 0;
// Reads made together: how deeply nested, and which run of them (0: none).
int together_depth = 0;
uint64_t together_run = 0, together_runs = 0;

int64_t ns(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// A change stamps the file from the kernel's coarse clock, which advances by
// its tick (1 to 10 ms), so a change made within that tick of a read may
// leave the stamps as they were; once two ticks have passed since them, any
// later change moves them. Without the tick's length, 25 ms.
int64_t settled_ns() {
    static const int64_t after = [] {
#ifdef CLOCK_REALTIME_COARSE
        timespec tick{};
        if (clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0 && ns(tick) > 0)
            return std::max<int64_t>(2 * ns(tick), 2'000'000);
#endif
        return int64_t(25'000'000);
    }();
    return after;
}

// A stamp on the whole second may come from a file system that keeps no
// finer ones (some keep two seconds): a change within that span can leave
// it as it was, so such a file settles only once the span has passed.
constexpr int64_t coarse_stamps_ns = 2'000'000'000;

bool settled(const Identity& id) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t last = ns(id.mtime) > ns(id.ctime) ? ns(id.mtime) : ns(id.ctime);
    const bool whole = id.mtime.tv_nsec == 0 || id.ctime.tv_nsec == 0;
    return ns(now) - last >= settled_ns() + (whole ? coarse_stamps_ns : 0);
}

// Opens a data file as the start-up check does: only a regular file, and
// never waiting on it (a FIFO put in its place would hold the game); -1
// otherwise. `id` is the state of what was opened, through a link or not.
int open_regular(const char* name, Identity& id) {
    ++look_count;
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    return fd;
}

size_t read_at(int fd, long offset, uint8_t* out, size_t size) {
    ++reads;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// The bytes kept of that range of f into `out`, their number in `got`;
// false when none are kept.
bool kept(const File& f, long offset, size_t size, uint8_t* out, size_t& got) {
    const auto it = f.ranges.find(std::make_pair(offset, size));
    if (it == f.ranges.end()) return false;
    if (!it->second.empty()) std::memcpy(out, it->second.data(), it->second.size());
    got = it->second.size();
    return true;
}

}  // namespace

size_t read(const char* name, long offset, uint8_t* out, size_t size) {
    if (!name || offset < 0 || !out) return 0;
    auto known = files.find(std::string_view(name));
    if (together_run != 0 && known != files.end() && known->second.looked_in == together_run) {
        // Already looked at among the reads made together: as it was then.
        size_t got = 0;
        if (kept(known->second, offset, size, out, got)) return got;
    }
    Identity id;
    const int fd = open_regular(name, id);
    if (fd < 0) {
        if (known != files.end()) files.erase(known);
        return 0;
    }
    if (known == files.end()) known = files.emplace(name, File{}).first;
    File& f = known->second;
    if (!(f.id == id) || !f.trusted) {
        f.ranges.clear();
        f.id = id;
        f.trusted = settled(id);
    }
    f.looked_in = together_run;
    size_t got = 0;
    if (!kept(f, offset, size, out, got)) {
        got = read_at(fd, offset, out, size);
        if (f.trusted) f.ranges.emplace(std::make_pair(offset, size), std::vector<uint8_t>(out, out + got));
    }
    ::close(fd);
    return got;
}

Together::Together() {
    if (together_depth++ == 0) together_run = ++together_runs;
}

Together::~Together() {
    if (--together_depth == 0) together_run = 0;
}

void forget() { files.clear(); }

uint64_t disk_reads() { return reads; }

uint64_t looks() { return look_count; }

}  // namespace filecache
