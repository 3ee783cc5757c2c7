// The desktop program's settings file, $XDG_CONFIG_HOME/turncoat/settings.ini
// (~/.config/turncoat/settings.ini):
//
//   [display]
//   fullscreen = no
//   scale = 3
//   [sound]
//   music_volume = 100
//   effects_volume = 100
//   mute = no
//
// Read at start; when the game ends the full screen state and the window
// scale in force are written back. The file is rewritten line by line, so
// comments, unknown keys and unknown sections survive; the new text goes to
// a temporary file that is then renamed over the old one.
#pragma once

#include <string>
#include <vector>

#include "host/sdl/main/options.h"

namespace desktop {

struct Settings {
    bool fullscreen = false;
    int scale = 0;  // 0: the largest that fits the display, up to 3
    int music_volume = 100;
    int effects_volume = 100;
    bool mute = false;
    std::string server;  // [net] server: the message server of games across machines
};

struct SettingsFile {
    std::string path;
    bool exists = false;              // the file was there and could be read
    bool readable = true;             // false: there, but it could not be read
    bool malformed = false;           // read, but a line or value made no sense
    std::vector<std::string> lines;   // as read, without line ends
    Settings values;                  // the defaults where the file is malformed
};

// The settings path from the environment ($XDG_CONFIG_HOME, else
// $HOME/.config); empty when neither names a directory.
std::string settings_path();
// The play directory as the installed command prepares it ($XDG_DATA_HOME,
// else $HOME/.local/share, then /turncoat).
std::string play_dir_path();

// Reads the file. A missing file gives the defaults silently; an unreadable
// or malformed one gives the defaults and sets `warning` to one line naming
// the file and the first fault.
SettingsFile load_settings(const std::string& path, std::string& warning);

// The file's settings with the command line's options over them.
Settings effective_settings(const Settings& file, const Options& options);

// Writes the full screen state and the scale back (nothing else changes).
// Does nothing when both already stand in the file, or when the file is
// there but could not be read or made no sense (it is not ours to replace
// then: the player's typo stays to be mended, and nothing else is lost). False with
// `error` set when writing failed.
bool save_settings(const SettingsFile& file, bool fullscreen, int scale, std::string& error);

}  // namespace desktop
