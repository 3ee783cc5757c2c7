// SPDX-License-Identifier: MIT
// The game on the SDL2 host, with the desktop program's command line and
// settings file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/startup.h"
#include "roster/files.h"
#include "host/colour.h"
#include "host/net/nats/nats_transport.h"
#include "host/sdl/main/options.h"
#include "host/sdl/main/settings.h"
#include "netplay/netplay.h"
#include "host/sdl/sdl_host.h"
#include "screen/icon.h"

namespace {

// The window's icon, drawn from the play directory's sprite sheet as the
// desktop's icon is: 0xAARRGGBB, index 0 transparent. Empty without the sheet.
std::vector<uint32_t> window_icon(int size) {
    uint8_t sprites[7][400];
    if (!icon::read_sprites("dovka.pic", sprites)) return {};
    uint8_t pal[768];
    icon::palette(pal);
    const std::vector<uint8_t> pixels = icon::draw(sprites, size);
    std::vector<uint32_t> out(pixels.size(), 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* c = &pal[3 * pixels[i]];
        if (pixels[i])
            out[i] = 0xFF000000u | uint32_t{host::expand6(c[0])} << 16 | uint32_t{host::expand6(c[1])} << 8 |
                     host::expand6(c[2]);
    }
    return out;
}

}  // namespace

namespace {

// The files of the play directory (the current one) that the game reads or
// writes.
bool gamename(const std::string& name) {
    for (const char* own : {enemyroster, playerroster, savejournal, "vembsave.tmp", "turncoat.lock", "netgame.key"})
        if (name == own) return true;
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return ext == ".pic" || ext == ".dwd" || ext == ".dwm";
}

bool same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` names a file of the game: by its name in the play
// directory (also one not made yet), or as another name (a link) for one.
bool gamefile(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat d {
    }, here{}, target{};
    if (::stat(".", &here) != 0) return false;
    if (::stat(dir.c_str(), &d) == 0 && same(d, here) && gamename(path.substr(slash + 1))) return true;
    if (::stat(path.c_str(), &target) != 0) return false;
    bool found = false;
    if (DIR* scan = ::opendir(".")) {
        while (const dirent* e = ::readdir(scan)) {
            struct stat st {};
            if (gamename(e->d_name) && ::lstat(e->d_name, &st) == 0 && same(st, target)) found = true;
        }
        ::closedir(scan);
    }
    return found;
}

// The recording's file, made new (or written over when the player asked for
// it), only ever a regular file of its own; nullptr with the reason.
std::FILE* openrecording(const std::string& path, bool over, std::string& why) {
    if (gamefile(path)) {
        why = path + " is a file of the game";
        return nullptr;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!over) {
            why = path + " is there already; --record-over " + path + " writes over it";
            return nullptr;
        }
        if (!S_ISREG(st.st_mode)) {
            why = path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a regular file");
            return nullptr;
        }
    }
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (over ? 0 : O_EXCL), 0644);
    if (fd < 0) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        why = path + " is not a regular file";
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) ::close(fd);
    if (!f) why = "cannot write " + path + ": " + std::strerror(errno);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    desktop::Options options;
    if (std::string error = desktop::parse_options(args, options); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const std::string settings_path = desktop::settings_path();
    if (options.help) {
        std::fputs(desktop::help_text(desktop::play_dir_path(),
                                      settings_path.empty() ? "~/.config/turncoat/settings.ini" : settings_path)
                       .c_str(),
                   stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(desktop::version_text().c_str(), stdout);
        return 0;
    }

    std::string warning;
    desktop::SettingsFile file = desktop::load_settings(settings_path, warning);
    if (!warning.empty()) {
        std::fputs(warning.c_str(), stderr);
        // Started from the desktop's menu nobody reads standard error.
        if (!host::message_box(warning, "Play", "Quit", true)) return 0;
    }
    desktop::Settings s = desktop::effective_settings(file.values, options);

    // A game across machines: the link to its server lives as long as the
    // program.
    std::unique_ptr<net::Transport> link;
    if (options.host || !options.join.empty() || !options.watch.empty()) {
        const std::string server = options.server.empty() ? file.values.server : options.server;
        if (server.empty()) {
            std::fprintf(stderr,
                         "turncoat: a game across machines needs its server: --server nats://HOST:PORT, or "
                         "[net] server = ... in %s (see turncoat --help)\n",
                         settings_path.c_str());
            return 2;
        }
        link = net::connectnats({server});
        netplay::Options net;
        // In the play directory, the current one: the seat a guest takes
        // back when started again with the same code.
        net.keyfile = "netgame.key";
        bool ok;
        if (options.host)
            ok = netplay::host(*link, net);
        else if (!options.join.empty())
            ok = netplay::join(*link, options.join, net);
        else
            ok = netplay::watch(*link, options.watch, net);
        if (!ok) {
            std::fprintf(stderr, "turncoat: the invite code '%s' does not read\n",
                         (options.join.empty() ? options.watch : options.join).c_str());
            return 2;
        }
    }

    host::SdlConfig config;
    config.scale = s.scale;
    config.fullscreen = s.fullscreen;
    config.mute = s.mute;
    config.music_volume = s.music_volume;
    config.effects_volume = s.effects_volume;
    config.scaling = s.fit ? host::Scaling::fit : host::Scaling::integer;
    config.icon = window_icon(64);
    config.icon_size = config.icon.empty() ? 0 : 64;
    config.have_seed = options.seed.has_value();
    config.seed = options.seed.value_or(0);

    std::FILE* record = nullptr;
    if (!options.record.empty()) {
        // A write past the file-size limit fails and is told, as a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the game that holds the play directory records: a second start
        // never touches the first one's recording.
        if (!lockplaydir()) return 1;
        std::string why;
        record = openrecording(options.record, options.record_over, why);
        if (!record) {
            std::fprintf(stderr, "turncoat: --record: %s (see turncoat --help)\n", why.c_str());
            return 2;
        }
        // The replay needs the seed in the file: one is drawn now when none
        // was given.
        if (!config.have_seed) {
            config.have_seed = true;
            config.seed = static_cast<uint32_t>(std::time(nullptr));
        }
        std::fprintf(record,
                     "# A session of %s"
                     "# recorded with --record. Replay it in a copy of the play directory as it\n"
                     "# was when the session began:\n"
                     "#   turncoat-headless --script FILE\n"
                     "seed %u\n",
                     desktop::version_text().c_str(), static_cast<unsigned>(config.seed));
        if (std::fflush(record) != 0) {
            std::fprintf(stderr, "turncoat: --record: cannot write %s: %s\n", options.record.c_str(),
                         std::strerror(errno));
            std::fclose(record);
            return 2;
        }
        config.record = record;
    }

    int status;
    bool opened, fullscreen, no_sound;
    int scale;
    std::optional<bool> fullscreen_kept;
    std::optional<int> scale_kept;
    {
        host::SdlHost h(config);
        host::install(&h);
        try {
            status = game_main();
        } catch (const host::ProgramExit& e) {
            status = e.status;
        }
        host::install(nullptr);
        if (link) {
            // What this machine sent goes out before it goes.
            for (int i = 0; i < 200 && link->unsent() > 0; i++) link->wait(10);
            link->close();
        }
        opened = h.window_was_opened();
        fullscreen = h.fullscreen();
        scale = h.window_scale();
        no_sound = h.audio_failed();
        // Only what the player changed in the game becomes the default: an
        // option given for one run (--scale, --fullscreen) is not saved.
        if (h.fullscreen_changed()) fullscreen_kept = fullscreen;
        if (h.scale_changed()) scale_kept = scale;
    }
    if (record && (std::ferror(record) | (std::fclose(record) != 0))) {
        std::fprintf(stderr, "turncoat: the recording %s could not be written whole\n", options.record.c_str());
    }
    if (no_sound && (status & 0xFF) == 255) {
        // After the game's own message: how to play anyway.
        std::printf("Start the game with --mute to play without sound.\n");
        std::fflush(stdout);
    }
    if (opened) {
        std::string error;
        if (!desktop::save_settings(file, fullscreen_kept, scale_kept, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            host::message_box(error, nullptr, nullptr, true);
        }
    }
    return status & 0xFF;
}
