// SPDX-License-Identifier: MIT
#include "host/sdl/main/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace desktop {

namespace {

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<bool> parse_bool(const std::string& v) {
    std::string l = lower(v);
    if (l == "yes" || l == "true" || l == "on" || l == "1") return true;
    if (l == "no" || l == "false" || l == "off" || l == "0") return false;
    return std::nullopt;
}

std::optional<int> parse_int(const std::string& v, int lo, int hi) {
    if (v.empty() || v.size() > 6) return std::nullopt;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

const char bom[] = "\xEF\xBB\xBF";

// One line of the file: a blank or comment, a [section], or key = value.
struct Line {
    enum Kind { other, section, pair, bad } kind = other;
    std::string name;      // section name or key, lower case
    std::string value;     // trimmed, without a comment after it
    size_t value_at = 0;   // where the value stands in the raw line
    size_t value_end = 0;  // and where it ends (before blanks and a comment)
};

Line read_line(const std::string& raw_line) {
    // A byte-order mark (from an editor that writes one) opens the first line.
    const size_t start = raw_line.rfind(bom, 0) == 0 ? 3 : 0;
    std::string raw = raw_line.substr(start);
    // A comment may follow a value or a section: values never hold # or ;.
    const size_t comment = raw.find_first_of("#;");
    const std::string body = comment == std::string::npos ? raw : raw.substr(0, comment);
    std::string t = trim(body);
    Line l;
    if (t.empty()) return l;
    if (t.front() == '[') {
        if (t.back() != ']' || t.size() < 3) return Line{Line::bad, {}, {}, 0, 0};
        l.kind = Line::section;
        l.name = lower(trim(t.substr(1, t.size() - 2)));
        return l;
    }
    const size_t eq = body.find('=');
    if (eq == std::string::npos || trim(body.substr(0, eq)).empty()) return Line{Line::bad, {}, {}, 0, 0};
    l.kind = Line::pair;
    l.name = lower(trim(body.substr(0, eq)));
    l.value = trim(body.substr(eq + 1));
    size_t a = eq + 1, b = body.size();
    while (a < b && std::isspace(static_cast<unsigned char>(body[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(body[b - 1]))) --b;
    l.value_at = start + a;
    l.value_end = start + b;
    return l;
}

const char* const default_text =
    "# Turncoat's settings. The game writes fullscreen and scale back when the\n"
    "# player changed them while playing; everything else here is kept as it is.\n"
    "[display]\n"
    "# yes: full screen; no: a window (Alt+Enter switches while playing)\n"
    "fullscreen = no\n"
    "# the window as scale x 320 x 240 pixels, 1 to 12 (at most what the screen holds)\n"
    "scale = 3\n"
    "# integer: the picture at a whole multiple, with black bars;\n"
    "# fit: as large as the screen allows, every row the same height where it can\n"
    "scaling = integer\n"
    "\n"
    "[sound]\n"
    "# 0 to 100\n"
    "music_volume = 100\n"
    "effects_volume = 100\n"
    "# yes: play without sound, and without a sound device\n"
    "mute = no\n";

std::string format_bool(bool b) { return b ? "yes" : "no"; }

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t nl = s.find('\n', pos);
        if (nl == std::string::npos) nl = s.size();
        std::string raw = s.substr(pos, nl - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back(raw);
        pos = nl + 1;
    }
    return lines;
}

// What reading the file found.
struct Read {
    enum { missing, unreadable, whole, part } state = missing;
    std::string text;   // up to max_settings_bytes
    std::string fault;  // why it is unreadable
    mode_t mode = 0;    // of the file (for its replacement)
    bool read_only = false;
};

// Reads the file as a regular file only, without waiting on it (a FIFO in
// its place would hold the game before any window), and no more than
// max_settings_bytes (a huge file would take as much memory).
Read read_file(const std::string& path) {
    Read r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return r;  // a dangling link too: the file is to be made
        r.state = Read::unreadable;
        r.fault = std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.state = Read::unreadable;
        r.fault = S_ISDIR(st.st_mode)    ? "it is a directory"
                  : S_ISFIFO(st.st_mode) ? "it is a FIFO"
                                         : "it is not a regular file";
        ::close(fd);
        return r;
    }
    r.mode = st.st_mode & 07777;
    // No write permission for anyone (root may write anyway): the player
    // made it read-only, and it stays as it is.
    r.read_only = (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
    r.state = Read::whole;
    char buf[8192];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.state = Read::unreadable;
            r.fault = std::strerror(errno);
            break;
        }
        if (n == 0) break;
        const size_t room = max_settings_bytes - r.text.size();
        r.text.append(buf, std::min(room, static_cast<size_t>(n)));
        if (static_cast<size_t>(n) > room) {
            r.state = Read::part;
            // Only whole lines count.
            const size_t nl = r.text.rfind('\n');
            r.text.resize(nl == std::string::npos ? 0 : nl + 1);
            break;
        }
    }
    ::close(fd);
    return r;
}

// The file a settings path names: through every link to the file at the
// end of them, even one that does not exist yet (a dangling link from a
// dotfiles directory is kept and its target made).
std::string final_target(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buf[4096];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return p;
        std::string to(buf, static_cast<size_t>(n));
        if (to[0] != '/') {
            const size_t slash = p.rfind('/');
            to = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + to;
        }
        p = to;
    }
    return p;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces `target` with `text` by a temporary file beside it and a rename;
// an empty string, or the reason it failed.
std::string replace_file(const std::string& target, const std::string& text, mode_t mode) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    // The folders on the way (~/.config/turncoat on a first run).
    for (size_t at = target.find('/', 1); at != std::string::npos && at <= slash; at = target.find('/', at + 1))
        ::mkdir(target.substr(0, at).c_str(), 0777);
    std::string tmp;
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        tmp = target + ".tmp." + std::to_string(getpid()) + (n ? "." + std::to_string(n) : "");
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? mode : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return std::strerror(errno);
    if (mode) ::fchmod(fd, mode);  // as it was, whatever the umask says
    std::string fault;
    if (!write_all(fd, text) || ::fsync(fd) != 0) fault = std::strerror(errno ? errno : EIO);
    if (::close(fd) != 0 && fault.empty()) fault = std::strerror(errno);
    if (fault.empty() && ::rename(tmp.c_str(), target.c_str()) != 0) fault = std::strerror(errno);
    if (!fault.empty()) {
        ::unlink(tmp.c_str());
        return fault;
    }
    // The rename itself must last a power cut.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace

std::string settings_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/turncoat/settings.ini";
}

std::string play_dir_path() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/turncoat";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::string(home) + "/.local/share/turncoat";
    }
    return "~/.local/share/turncoat";
}

SettingsFile load_settings(const std::string& path, std::string& warning) {
    warning.clear();
    SettingsFile f;
    f.path = path;
    if (path.empty()) return f;
    const Read r = read_file(path);
    if (r.state == Read::missing) return f;
    if (r.state == Read::unreadable) {
        f.readable = false;
        f.writable = false;
        warning =
            "turncoat: cannot read the settings file " + path + ": " + r.fault + "; using the default settings\n";
        return f;
    }
    f.exists = true;
    f.writable = r.state == Read::whole && !r.read_only;
    f.lines = split_lines(r.text);
    if (r.state == Read::part) {
        warning += "turncoat: the settings file " + path + " is longer than " +
                   std::to_string(max_settings_bytes / 1024) +
                   " KiB; only that much of it is read, and the game does not write it\n";
    }

    Settings& v = f.values;
    std::string section;
    int number = 0;
    for (const std::string& raw : f.lines) {
        ++number;
        Line l = read_line(raw);
        const std::string where = "turncoat: the settings file " + path + ", line " + std::to_string(number);
        if (l.kind == Line::bad) {
            warning += where + ", is neither [section] nor key = value; it is skipped\n";
            continue;
        }
        if (l.kind == Line::section) section = l.name;
        if (l.kind != Line::pair) continue;
        const std::string key = section + "." + l.name;
        const char* expected = nullptr;
        if (key == "display.fullscreen" || key == "sound.mute") {
            auto b = parse_bool(l.value);
            if (b)
                (key == "sound.mute" ? v.mute : v.fullscreen) = *b;
            else
                expected = "yes or no";
        } else if (key == "display.scale") {
            auto n = parse_int(l.value, 1, max_scale);
            if (n)
                v.scale = *n;
            else
                expected = "a whole number from 1 to 12";
        } else if (key == "display.scaling") {
            const std::string m = lower(l.value);
            if (m == "integer" || m == "fit")
                v.fit = m == "fit";
            else
                expected = "integer or fit";
        } else if (key == "sound.music_volume" || key == "sound.effects_volume") {
            auto n = parse_int(l.value, 0, 100);
            if (n)
                (key == "sound.music_volume" ? v.music_volume : v.effects_volume) = *n;
            else
                expected = "a whole number from 0 to 100";
        } else if (key == "net.server") {
            v.server = l.value;
        }
        // Any other key belongs to someone else (or a later version): kept.
        if (expected)
            warning += where + ": bad value '" + l.value + "' for " + l.name + " (expected " + expected +
                       "); it is skipped\n";
    }
    return f;
}

Settings effective_settings(const Settings& file, const Options& o) {
    Settings s = file;
    if (o.fullscreen) s.fullscreen = *o.fullscreen;
    if (o.scale) s.scale = *o.scale;
    if (o.mute) s.mute = true;
    return s;
}

bool save_settings(const SettingsFile& file, std::optional<bool> fullscreen, std::optional<int> scale,
                   std::string& error) {
    error.clear();
    if (file.path.empty() || !file.readable || !file.writable) return true;
    // The file as it is now: the player may have edited it while playing.
    const std::string target = final_target(file.path);
    const Read now = read_file(target);
    if (now.state == Read::unreadable || now.state == Read::part || now.read_only) return true;
    const bool exists = now.state == Read::whole;
    std::vector<std::string> lines = split_lines(exists ? now.text : std::string(default_text));

    // Each key's value is replaced where it stands; a missing key goes at the
    // end of the [display] section, a missing section at the end of the file.
    bool changed = !exists;
    std::string section;
    long display_end = -1;  // index after the last line of [display]
    bool have_fs = false, have_scale = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line l = read_line(lines[i]);
        if (l.kind == Line::section) section = l.name;
        if (section == "display" && l.kind != Line::other) display_end = static_cast<long>(i) + 1;
        if (l.kind != Line::pair || section != "display") continue;
        std::string want;
        if (l.name == "fullscreen") {
            have_fs = true;
            if (!fullscreen || parse_bool(l.value) == fullscreen) continue;
            want = format_bool(*fullscreen);
        } else if (l.name == "scale") {
            have_scale = true;
            if (!scale || parse_int(l.value, 1, max_scale) == scale) continue;
            want = std::to_string(*scale);
        } else {
            continue;
        }
        std::string& raw = lines[i];
        if (l.value.empty()) want = " " + want;  // "scale =" gets its blank
        raw = raw.substr(0, l.value_at) + want + raw.substr(l.value_end);
        changed = true;
    }
    std::vector<std::string> add;
    if (!have_fs && fullscreen) add.push_back("fullscreen = " + format_bool(*fullscreen));
    if (!have_scale && scale) add.push_back("scale = " + std::to_string(*scale));
    if (!add.empty()) {
        changed = true;
        if (display_end < 0) {
            if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
            lines.push_back("[display]");
            lines.insert(lines.end(), add.begin(), add.end());
        } else {
            lines.insert(lines.begin() + display_end, add.begin(), add.end());
        }
    }
    if (!changed) return true;

    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    const std::string fault = replace_file(target, text, exists ? now.mode : 0);
    if (!fault.empty()) {
        error = "turncoat: cannot write the settings file " + file.path + ": " + fault;
        return false;
    }
    return true;
}

}  // namespace desktop
