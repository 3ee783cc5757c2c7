// The settings file: absent, malformed, unreadable, unknown keys kept, the
// command line over the file, the write-back (atomic, only what changed).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/sdl/main/settings.h"

using desktop::load_settings;
using desktop::save_settings;
using desktop::Settings;

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing::TempDir() + "/settings-" + std::to_string(getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = dir + "/turncoat/settings.ini";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& text) {
        std::filesystem::create_directories(dir + "/turncoat");
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir, path;
};

TEST_F(SettingsTest, TheFileIsFoundThroughXdgConfigHomeOrHome) {
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    std::string keep = old_xdg ? old_xdg : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(desktop::settings_path(), "/x/config/turncoat/settings.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(desktop::settings_path(), "/home/p/.config/turncoat/settings.ini");
    if (old_xdg) setenv("XDG_CONFIG_HOME", keep.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsTest, AbsentFileGivesTheDefaultsSilentlyAndIsCreatedAtTheEnd) {
    std::string warning;
    auto f = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_FALSE(f.exists);
    EXPECT_FALSE(f.values.fullscreen);
    EXPECT_EQ(f.values.scale, 0);
    EXPECT_EQ(f.values.music_volume, 100);
    EXPECT_EQ(f.values.effects_volume, 100);
    EXPECT_FALSE(f.values.mute);
    std::string error;
    ASSERT_TRUE(save_settings(f, true, 2, error)) << error;
    auto again = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(again.values.fullscreen);
    EXPECT_EQ(again.values.scale, 2);
    EXPECT_EQ(again.values.music_volume, 100);
}

TEST_F(SettingsTest, ValuesAreRead) {
    write("[display]\nfullscreen = yes\nscale=4\n[sound]\nmusic_volume = 30\neffects_volume = 0\nmute = true\n");
    std::string warning;
    auto f = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(f.values.fullscreen);
    EXPECT_EQ(f.values.scale, 4);
    EXPECT_EQ(f.values.music_volume, 30);
    EXPECT_EQ(f.values.effects_volume, 0);
    EXPECT_TRUE(f.values.mute);
}

TEST_F(SettingsTest, MalformedFilesGiveOneWarningAndTheDefaults) {
    const std::pair<const char*, const char*> cases[] = {
        {"[display]\nscale = huge\n", "line 2: bad value 'huge' for scale"},
        {"[display]\nscale = 0\n", "bad value '0'"},
        {"[sound]\nmusic_volume = 101\n", "bad value '101'"},
        {"[sound]\nmute = perhaps\n", "bad value 'perhaps'"},
        {"[display\nfullscreen = yes\n", "line 1 is neither"},
        {"fullscreen yes\n", "line 1 is neither"},
        {"\x01\x02\xff\xfe binary\n", "line 1 is neither"},
    };
    for (const auto& [text, fault] : cases) {
        write(std::string("[sound]\nmusic_volume = 10\n") + text);
        std::string warning;
        auto f = load_settings(path, warning);
        SCOPED_TRACE(text);
        EXPECT_NE(warning.find(path), std::string::npos) << warning;
        EXPECT_NE(warning.find("malformed"), std::string::npos) << warning;
        EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
        EXPECT_EQ(f.values.music_volume, 100) << "the defaults, not half the file";
        EXPECT_EQ(f.values.scale, 0);
        // The end of the game leaves the file as the player wrote it, typo
        // and all, instead of replacing the rest with defaults.
        std::string error;
        EXPECT_TRUE(save_settings(f, true, 2, error)) << error;
        EXPECT_EQ(read(), std::string("[sound]\nmusic_volume = 10\n") + text);
    }
}

TEST_F(SettingsTest, AnUnreadableFileGivesOneWarningAndIsLeftAlone) {
    std::filesystem::create_directories(path);  // a directory where the file should be
    std::string warning;
    auto f = load_settings(path, warning);
    EXPECT_NE(warning.find("cannot read the settings file " + path), std::string::npos) << warning;
    std::string error;
    EXPECT_TRUE(save_settings(f, true, 2, error));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(SettingsTest, TheCommandLineWinsOverTheFile) {
    Settings file;
    file.fullscreen = true;
    file.scale = 4;
    file.music_volume = 20;
    desktop::Options none, some;
    EXPECT_TRUE(desktop::effective_settings(file, none).fullscreen);
    ASSERT_EQ(desktop::parse_options({"--window", "--scale", "2", "--mute"}, some), "");
    Settings s = desktop::effective_settings(file, some);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.scale, 2);
    EXPECT_TRUE(s.mute);
    EXPECT_EQ(s.music_volume, 20);
}

TEST_F(SettingsTest, WriteBackKeepsUnknownKeysCommentsAndOtherValues) {
    const std::string before =
        "# mine\n[display]\nfullscreen = no\ntheme = dark\n  scale = 3\n\n[sound]\nmusic_volume = 40\n"
        "[other]\nscale = 9\n";
    write(before);
    std::string warning, error;
    auto f = load_settings(path, warning);
    ASSERT_EQ(warning, "");
    ASSERT_TRUE(save_settings(f, true, 2, error)) << error;
    EXPECT_EQ(read(),
              "# mine\n[display]\nfullscreen = yes\ntheme = dark\n  scale = 2\n\n[sound]\nmusic_volume = 40\n"
              "[other]\nscale = 9\n");
    // Missing keys go into their section; a missing section at the end.
    write("[display]\ntheme = dark\n[sound]\nmute = no\n");
    f = load_settings(path, warning);
    ASSERT_TRUE(save_settings(f, false, 1, error));
    EXPECT_EQ(read(), "[display]\ntheme = dark\nfullscreen = no\nscale = 1\n[sound]\nmute = no\n");
    write("[sound]\nmute = no");
    f = load_settings(path, warning);
    ASSERT_TRUE(save_settings(f, false, 1, error));
    EXPECT_EQ(read(), "[sound]\nmute = no\n\n[display]\nfullscreen = no\nscale = 1\n");
}

TEST_F(SettingsTest, WriteBackIsAtomicAndOnlyWhenSomethingChanged) {
    write("[display]\nfullscreen = no\nscale = 3\n");
    struct stat st0 {};
    ASSERT_EQ(stat(path.c_str(), &st0), 0);
    std::string warning, error;
    auto f = load_settings(path, warning);
    ASSERT_TRUE(save_settings(f, false, 3, error));
    struct stat st1 {};
    ASSERT_EQ(stat(path.c_str(), &st1), 0);
    EXPECT_EQ(st1.st_ino, st0.st_ino) << "nothing changed: the file is not rewritten";

    ASSERT_TRUE(save_settings(f, false, 5, error));
    struct stat st2 {};
    ASSERT_EQ(stat(path.c_str(), &st2), 0);
    EXPECT_NE(st2.st_ino, st0.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(read(), "[display]\nfullscreen = no\nscale = 5\n");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/turncoat")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    // A directory that cannot be written: an error, and the old file stands.
    chmod((dir + "/turncoat").c_str(), 0555);
    if (access((dir + "/turncoat/x").c_str(), F_OK) != 0 && geteuid() != 0) {
        EXPECT_FALSE(save_settings(f, true, 5, error));
        EXPECT_NE(error.find(path), std::string::npos);
        EXPECT_EQ(read(), "[display]\nfullscreen = no\nscale = 5\n");
    }
    chmod((dir + "/turncoat").c_str(), 0755);
}

TEST_F(SettingsTest, WriteBackThroughALinkKeepsTheLink) {
    const std::string real = dir + "/dotfiles/settings.ini";
    std::filesystem::create_directories(dir + "/dotfiles");
    std::filesystem::create_directories(dir + "/turncoat");
    std::ofstream(real, std::ios::binary) << "[display]\nfullscreen = no\nscale = 3\n";
    std::filesystem::create_symlink("../dotfiles/settings.ini", path);
    std::string warning, error;
    auto f = load_settings(path, warning);
    ASSERT_EQ(warning, "");
    ASSERT_TRUE(save_settings(f, true, 2, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link stays a link";
    EXPECT_EQ(read(), "[display]\nfullscreen = yes\nscale = 2\n") << "and the file it names has the new text";
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/dotfiles")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

}  // namespace
