// The game on the SDL2 host, with the desktop program's command line and
// settings file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "host/sdl/main/options.h"
#include "host/sdl/main/settings.h"
#include "host/sdl/sdl_host.h"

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
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
    desktop::Settings s = desktop::effective_settings(file.values, options);

    host::SdlConfig config;
    config.scale = s.scale;
    config.fullscreen = s.fullscreen;
    config.mute = s.mute;
    config.music_volume = s.music_volume;
    config.effects_volume = s.effects_volume;
    config.have_seed = options.seed.has_value();
    config.seed = options.seed.value_or(0);

    std::FILE* record = nullptr;
    if (!options.record.empty()) {
        record = std::fopen(options.record.c_str(), "w");
        if (!record) {
            std::fprintf(stderr, "turncoat: --record: cannot write %s: %s (see turncoat --help)\n",
                         options.record.c_str(), std::strerror(errno));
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
        std::fflush(record);
        config.record = record;
    }

    int status;
    bool opened, fullscreen, no_sound;
    int scale;
    {
        host::SdlHost h(config);
        host::install(&h);
        try {
            status = game_main();
        } catch (const host::ProgramExit& e) {
            status = e.status;
        }
        host::install(nullptr);
        opened = h.window_was_opened();
        fullscreen = h.fullscreen();
        scale = h.window_scale();
        no_sound = h.audio_failed();
    }
    if (record && std::fclose(record) != 0) {
        std::fprintf(stderr, "turncoat: the recording %s could not be written whole\n", options.record.c_str());
    }
    if (no_sound && (status & 0xFF) == 255) {
        // After the game's own message: how to play anyway.
        std::printf("Start the game with --mute to play without sound.\n");
        std::fflush(stdout);
    }
    if (opened) {
        std::string error;
        if (!desktop::save_settings(file, fullscreen, scale, error)) std::fprintf(stderr, "%s\n", error.c_str());
    }
    return status & 0xFF;
}
