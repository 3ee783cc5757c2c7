#include "host/sdl/main/settings.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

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

// One line of the file: a blank or comment, a [section], or key = value.
struct Line {
    enum Kind { other, section, pair, bad } kind = other;
    std::string name;   // section name or key, lower case
    std::string value;  // trimmed
};

Line read_line(const std::string& raw) {
    std::string t = trim(raw);
    Line l;
    if (t.empty() || t[0] == '#' || t[0] == ';') return l;
    if (t.front() == '[') {
        if (t.back() != ']' || t.size() < 3) return Line{Line::bad, {}, {}};
        l.kind = Line::section;
        l.name = lower(trim(t.substr(1, t.size() - 2)));
        return l;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) return Line{Line::bad, {}, {}};
    l.kind = Line::pair;
    l.name = lower(trim(t.substr(0, eq)));
    l.value = trim(t.substr(eq + 1));
    return l;
}

const char* const default_text =
    "# Turncoat's settings. The game writes fullscreen and scale back when it\n"
    "# ends; everything else here is kept as it is.\n"
    "[display]\n"
    "# yes: full screen; no: a window (Alt+Enter switches while playing)\n"
    "fullscreen = no\n"
    "# the window as scale x 320 x 240 pixels, 1 to 12\n"
    "scale = 3\n"
    "\n"
    "[sound]\n"
    "# 0 to 100\n"
    "music_volume = 100\n"
    "effects_volume = 100\n"
    "# yes: play without sound, and without a sound device\n"
    "mute = no\n";

std::string format_bool(bool b) { return b ? "yes" : "no"; }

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
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return f;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad() || std::filesystem::is_directory(path, ec)) {
        f.readable = false;
        warning = "turncoat: cannot read the settings file " + path + ": " + std::strerror(errno ? errno : EIO) +
                  "; using the default settings";
        return f;
    }
    f.exists = true;
    std::string s = text.str();
    size_t pos = 0;
    while (pos < s.size()) {
        size_t nl = s.find('\n', pos);
        if (nl == std::string::npos) nl = s.size();
        std::string raw = s.substr(pos, nl - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        f.lines.push_back(raw);
        pos = nl + 1;
    }

    Settings v;
    std::string section;
    std::string fault;
    int number = 0;
    for (const std::string& raw : f.lines) {
        ++number;
        Line l = read_line(raw);
        std::string where = "line " + std::to_string(number);
        if (l.kind == Line::bad) {
            if (fault.empty()) fault = where + " is neither [section] nor key = value";
            continue;
        }
        if (l.kind == Line::section) section = l.name;
        if (l.kind != Line::pair) continue;
        std::string key = section + "." + l.name;
        bool ok = true;
        if (key == "display.fullscreen" || key == "sound.mute") {
            auto b = parse_bool(l.value);
            ok = b.has_value();
            if (ok) (key == "sound.mute" ? v.mute : v.fullscreen) = *b;
        } else if (key == "display.scale") {
            auto n = parse_int(l.value, 1, max_scale);
            ok = n.has_value();
            if (ok) v.scale = *n;
        } else if (key == "sound.music_volume" || key == "sound.effects_volume") {
            auto n = parse_int(l.value, 0, 100);
            ok = n.has_value();
            if (ok) (key == "sound.music_volume" ? v.music_volume : v.effects_volume) = *n;
        } else if (key == "net.server") {
            v.server = l.value;
        }
        // Any other key belongs to someone else (or a later version): kept.
        if (!ok && fault.empty()) fault = where + ": bad value '" + l.value + "' for " + l.name;
    }
    if (!fault.empty()) {
        warning = "turncoat: the settings file " + path + " is malformed (" + fault + "); using the default settings";
        v = Settings{};
        f.malformed = true;
    }
    f.values = v;
    return f;
}

Settings effective_settings(const Settings& file, const Options& o) {
    Settings s = file;
    if (o.fullscreen) s.fullscreen = *o.fullscreen;
    if (o.scale) s.scale = *o.scale;
    if (o.mute) s.mute = true;
    return s;
}

bool save_settings(const SettingsFile& file, bool fullscreen, int scale, std::string& error) {
    error.clear();
    if (file.path.empty() || !file.readable || file.malformed) return true;
    std::vector<std::string> lines = file.lines;
    if (!file.exists) {
        std::string t = default_text;
        lines.clear();
        size_t pos = 0;
        while (pos < t.size()) {
            size_t nl = t.find('\n', pos);
            lines.push_back(t.substr(pos, nl - pos));
            pos = nl + 1;
        }
    }
    // Each key's value is replaced where it stands; a missing key goes at the
    // end of the [display] section, a missing section at the end of the file.
    const std::string want_fs = format_bool(fullscreen), want_scale = std::to_string(scale);
    bool have_fs = false, have_scale = false, changed = !file.exists;
    std::string section;
    long display_end = -1;  // index after the last line of [display]
    for (size_t i = 0; i < lines.size(); ++i) {
        Line l = read_line(lines[i]);
        if (l.kind == Line::section) section = l.name;
        if (section == "display" && l.kind != Line::other) display_end = static_cast<long>(i) + 1;
        if (l.kind != Line::pair || section != "display") continue;
        const std::string* want = l.name == "fullscreen" ? &want_fs : l.name == "scale" ? &want_scale : nullptr;
        if (!want) continue;
        (l.name == "fullscreen" ? have_fs : have_scale) = true;
        bool same = l.name == "scale" ? l.value == *want
                                      : parse_bool(l.value).has_value() && *parse_bool(l.value) == fullscreen;
        if (same) continue;
        size_t eq = lines[i].find('=');
        size_t lead = lines[i].find_first_not_of(" \t");
        lines[i] = lines[i].substr(lead, eq - lead);
        while (!lines[i].empty() && std::isspace(static_cast<unsigned char>(lines[i].back()))) lines[i].pop_back();
        lines[i] = std::string(lead, ' ') + lines[i] + " = " + *want;
        changed = true;
    }
    std::vector<std::string> add;
    if (!have_fs) add.push_back("fullscreen = " + want_fs);
    if (!have_scale) add.push_back("scale = " + want_scale);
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

    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(file.path);
    // A settings file linked from elsewhere (a dotfiles directory) stays
    // linked: the new text replaces the file the link points to.
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::canonical(target, ec);
        if (!ec) target = real;
    }
    fs::create_directories(target.parent_path(), ec);
    std::string tmp = target.string() + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines) out << l << '\n';
        out.flush();
        if (!out) {
            error = "turncoat: cannot write the settings file " + file.path;
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        error = "turncoat: cannot write the settings file " + file.path + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace desktop
