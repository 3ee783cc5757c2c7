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

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && __has_include(<sys/inotify.h>)
#define TC_FILECACHE_WATCH 1
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#else
#define TC_FILECACHE_WATCH 0
#endif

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
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct File {
    // Watched (see the header): kept until the system reports a change of
    // the file (file_wd) or of its name in the current directory (dir_wd).
    bool watched = false;
    int dir_wd = -1, file_wd = -1;
    // Looked at: the state it was read in. Trusted: the file had not changed
    // for a while when it was looked at, so a later change shows in its time
    // stamps.
    Identity id;
    bool trusted = false;
    std::map<std::pair<long, size_t>, std::vector<uint8_t>> ranges;
    // Looked at within the reads made together that are under way.
    uint64_t looked_in = 0;
};

std::map<std::string, File, std::less<>> files;
uint64_t reads = 0;
uint64_t look_count = 0;
uint64_t stat_count = 0;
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

bool settled(const Identity& id) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t last = ns(id.mtime) > ns(id.ctime) ? ns(id.mtime) : ns(id.ctime);
    return ns(now) - last >= settled_ns();
}

// Plain open/pread/close: the standard library's buffering would add a
// status call, a seek and a 4 KB read to each.
size_t read_at(const char* name, long offset, uint8_t* out, size_t size) {
    ++reads;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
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

void keep(File& f, long offset, size_t size, const uint8_t* out, size_t got) {
    f.ranges.emplace(std::make_pair(offset, size), std::vector<uint8_t>(out, out + got));
}

// A read of f just looked at: the bytes kept, or those read now, kept if f
// is watched or trusted.
size_t serve(File& f, const char* name, long offset, uint8_t* out, size_t size) {
    f.looked_in = together_run;
    size_t got = 0;
    if (kept(f, offset, size, out, got)) return got;
    got = read_at(name, offset, out, size);
    if (f.watched || f.trusted) keep(f, offset, size, out, got);
    return got;
}

template <class Pred>
void drop_if(Pred pred) {
    for (auto it = files.begin(); it != files.end();) {
        if (pred(it->first, it->second))
            it = files.erase(it);
        else
            ++it;
    }
}

bool watch_disabled = false;

#if TC_FILECACHE_WATCH

// The watch descriptor (-1: none yet), and whether making one failed (then
// every file is looked at until forget()).
int notify_fd = -1;
bool notify_failed = false;

// Of each watched directory (by its watch): whether the system reports every
// change made there (a local file system), and its device, which a file in
// it shares unless something is mounted on that file.
struct Directory {
    bool reports = false;
    dev_t dev = 0;
};
std::map<int, Directory> directories;

constexpr uint32_t dir_events = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t file_events = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

void drop_watched() {
    drop_if([](const std::string&, const File& f) { return f.watched; });
}

// A forked child shares the parent's descriptor, and what one of them reads
// from it the other would never see: the child starts a descriptor of its own.
void in_child() {
    if (notify_fd >= 0) ::close(notify_fd);
    notify_fd = -1;
    directories.clear();
    drop_watched();
}

bool open_notify() {
    if (notify_fd >= 0) return true;
    if (notify_failed) return false;
    notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_fd < 0) {
        notify_failed = true;
        return false;
    }
    static const bool at_fork = pthread_atfork(nullptr, nullptr, in_child) == 0;
    (void)at_fork;
    return true;
}

// The file systems on which every change made through this machine is
// reported: local disks, memory and overlays of them (not network or
// user-space file systems, whose files may change elsewhere).
bool reports_every_change(long type) {
    switch (static_cast<unsigned long>(type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0xF2F52010:  // f2fs
        case 0x2FC12FC1:  // zfs
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
        case 0x794C7630:  // overlay
            return true;
        default:
            return false;
    }
}

const Directory& directory(int wd) {
    const auto it = directories.find(wd);
    if (it != directories.end()) return it->second;
    Directory d;
    struct statfs fs;
    struct stat st;
    stat_count += 2;
    if (::statfs(".", &fs) == 0 && ::stat(".", &st) == 0) {
        d.reports = reports_every_change(static_cast<long>(fs.f_type));
        d.dev = st.st_dev;
    }
    return directories.emplace(wd, d).first->second;
}

// What the system reported about the watched files.
void reported(const inotify_event& e) {
    if (e.mask & IN_Q_OVERFLOW) {
        drop_watched();
        return;
    }
    // On a file's own watch anything is a change; on the directory's, a
    // change of that name, or of the directory itself (no name).
    const std::string_view name = e.len ? std::string_view(e.name) : std::string_view();
    drop_if([&](const std::string& key, const File& f) {
        return f.watched && (f.file_wd == e.wd || (f.dir_wd == e.wd && (name.empty() || name == key)));
    });
    if (e.mask & IN_IGNORED) directories.erase(e.wd);
}

void give_up_watching() {
    drop_watched();
    ::close(notify_fd);
    notify_fd = -1;
    notify_failed = true;
    directories.clear();
}

// One look at every watched file: reads what was reported since, without
// waiting. The descriptor failing drops them all and watches no more.
void drain() {
    ++look_count;
    // Asking how much there is to read costs less than a read finding
    // nothing, which is what nearly every look finds.
    int waiting = 0;
    if (::ioctl(notify_fd, FIONREAD, &waiting) != 0) {
        give_up_watching();
        return;
    }
    if (waiting <= 0) return;
    constexpr size_t most = sizeof(inotify_event) + NAME_MAX + 1;
    alignas(inotify_event) char buf[16 * most];
    for (;;) {
        const ssize_t n = ::read(notify_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            give_up_watching();
            return;
        }
        if (n <= 0) return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            reported(*e);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
        // Room left for the largest report: there was nothing more.
        if (size_t(n) <= sizeof buf - most) return;
    }
}

// Sets up the watches of a plain name and then reads it: true when the file
// is watched or missing (`got` is then what the read gave), false when it is
// to be looked at instead.
bool watch_and_read(const char* name, long offset, uint8_t* out, size_t size, size_t& got) {
    got = 0;
    if (watch_disabled || std::strchr(name, '/') || !open_notify()) return false;
    const int dir_wd = inotify_add_watch(notify_fd, ".", dir_events | IN_ONLYDIR | IN_MASK_ADD);
    if (dir_wd < 0) return false;
    const Directory& dir = directory(dir_wd);
    if (!dir.reports) return false;
    ++look_count;
    const int file_wd = inotify_add_watch(notify_fd, name, file_events | IN_DONT_FOLLOW | IN_MASK_ADD);
    if (file_wd < 0) return errno == ENOENT;
    struct stat st;
    ++stat_count;
    if (::lstat(name, &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || st.st_dev != dir.dev) return false;
    got = read_at(name, offset, out, size);
    File& f = files[name];
    f = File{};
    f.watched = true;
    f.dir_wd = dir_wd;
    f.file_wd = file_wd;
    f.looked_in = together_run;
    keep(f, offset, size, out, got);
    return true;
}

#endif  // TC_FILECACHE_WATCH

// The state of the file, by a status call: what was kept is dropped when
// the file changed or was not yet settled.
size_t look_and_read(const char* name, long offset, uint8_t* out, size_t size) {
    struct stat st;
    ++look_count;
    ++stat_count;
    if (::stat(name, &st) != 0) {
        const auto gone = files.find(std::string_view(name));
        if (gone != files.end()) files.erase(gone);
        return 0;
    }
    Identity id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;

    auto it = files.find(std::string_view(name));
    if (it == files.end()) it = files.emplace(name, File{}).first;
    File& f = it->second;
    if (!(f.id == id) || !f.trusted) {
        f.ranges.clear();
        f.id = id;
        f.trusted = settled(id);
    }
    return serve(f, name, offset, out, size);
}

}  // namespace

size_t read(const char* name, long offset, uint8_t* out, size_t size) {
    if (!name || offset < 0 || !out) return 0;
    const std::string_view key(name);
    auto known = files.find(key);
    if (together_run != 0 && known != files.end() && known->second.looked_in == together_run) {
        // Already looked at among the reads made together: as it was then.
        size_t got = 0;
        if (kept(known->second, offset, size, out, got)) return got;
    }
#if TC_FILECACHE_WATCH
    if (known != files.end() && known->second.watched) {
        drain();
        known = files.find(key);
        if (known != files.end()) {
            return serve(known->second, name, offset, out, size);
        }
    }
    if (known == files.end()) {
        size_t got = 0;
        if (watch_and_read(name, offset, out, size, got)) return got;
    }
#endif
    return look_and_read(name, offset, out, size);
}

Together::Together() {
    if (together_depth++ == 0) together_run = ++together_runs;
}

Together::~Together() {
    if (--together_depth == 0) together_run = 0;
}

void forget() {
    files.clear();
#if TC_FILECACHE_WATCH
    if (notify_fd >= 0) ::close(notify_fd);
    notify_fd = -1;
    notify_failed = false;
    directories.clear();
#endif
}

uint64_t disk_reads() { return reads; }

uint64_t looks() { return look_count; }

uint64_t status_calls() { return stat_count; }

void testing_disable_watch(bool off) {
    watch_disabled = off;
    forget();
}

}  // namespace filecache
