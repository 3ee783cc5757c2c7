// SPDX-License-Identifier: MIT
// The desktop program's settings file, $XDG_CONFIG_HOME/turncoat/settings.ini
// (~/.config/turncoat/settings.ini):
//
//   [display]
//   fullscreen = no
//   scale = 3
//   scaling = integer
//   [sound]
//   music_volume = 100
//   effects_volume = 100
//   mute = no
//
// Read at start, line by line: a line that makes no sense is named in a
// warning and skipped, every other line counts. A byte-order mark, and a
// comment after a value ("scale = 3  # my laptop"), are fine.
//
// Only a regular file is read (never a FIFO or a device, never waiting), and
// no more than max_settings_bytes of it. When the game ends, what the player
// changed in the game (Alt+Enter, a window resized to another scale) is
// written back: the file is read again and only those two keys' lines
// change, so comments, unknown keys and an edit made while the game ran
// survive. The new text goes to a temporary file created beside the file
// (exclusively, never through a link), with the file's mode, and is then
// renamed over it; a settings file linked from elsewhere (a dotfiles
// directory) stays linked, and the file the link names is replaced, even
// one that does not exist yet. A read-only file, or one too large to read
// whole, is never written.
#pragma once

#include <optional>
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
    bool fit = false;    // [display] scaling = fit: fill the screen (else integer)
    std::string server;  // [net] server: the message server of games across machines
};

// More than any settings file needs; a larger one is read this far.
constexpr size_t max_settings_bytes = 64 * 1024;

struct SettingsFile {
    std::string path;
    bool exists = false;             // the file was there and could be read
    bool readable = true;            // false: there, but not a file that could be read
    bool writable = true;            // false: read-only, or read only in part: never written
    std::vector<std::string> lines;  // as read, without line ends
    Settings values;                 // the defaults for what no good line gave
};

// The settings path from the environment ($XDG_CONFIG_HOME, else
// $HOME/.config); empty when neither names a directory.
std::string settings_path();
// The play directory as the installed command prepares it ($XDG_DATA_HOME,
// else $HOME/.local/share, then /turncoat).
std::string play_dir_path();

// Reads the file. A missing file gives the defaults silently; an unreadable
// one gives the defaults and a warning naming the file; every bad line, and
// a file longer than is read, adds a line to `warning` (lines end in '\n').
SettingsFile load_settings(const std::string& path, std::string& warning);

// The file's settings with the command line's options over them.
Settings effective_settings(const Settings& file, const Options& options);

// Writes back the full screen state and the scale given (an empty one is
// left as the file has it). A missing file is created from the defaults.
// Does nothing when both already stand in the file, or for a file that was
// unreadable, read-only or read in part. False with `error` set when
// writing failed.
bool save_settings(const SettingsFile& file, std::optional<bool> fullscreen, std::optional<int> scale,
                   std::string& error);

}  // namespace desktop
