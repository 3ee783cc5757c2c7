// SPDX-License-Identifier: MIT
// The settings file: absent, malformed, unreadable, unknown keys kept, the
// command line over the file, the write-back (atomic, only what changed).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/sdl/main/settings.h"

using desktop::load_settings;
using desktop::save_settings;
using desktop::Settings;

namespace {

// Gives each test a directory of its own, named after the process id and the test, so suites
// running side by side do not meet. The helpers work on raw bytes, which lets the tests compare
// line ends and byte-order marks exactly.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing::TempDir() + "/settings-" + std::to_string(getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was cut short may have left a directory of the same name; its files would
        // pass for this test's settings.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The turncoat directory is named here but not made. A test that saves without calling
        // write() first therefore also needs save_settings to create the directory.
        path = dir + "/turncoat/settings.ini";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Rewrites an existing file in place, so its mode stays, and makes the directory when it is
    // missing. The stream closes at the end of the statement, so the text is on disk when write()
    // returns.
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
    // Copied before the first setenv, which may invalidate the pointer getenv returned.
    std::string keep = old_xdg ? old_xdg : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(desktop::settings_path(), "/x/config/turncoat/settings.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(desktop::settings_path(), "/home/p/.config/turncoat/settings.ini");
    if (old_xdg)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsTest, AbsentFileGivesTheDefaultsSilentlyAndIsCreatedAtTheEnd) {
    std::string warning;
    auto f = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_FALSE(f.exists);
    EXPECT_FALSE(f.values.fullscreen);
    // Zero stands for no scale given. A file cannot ask for it: the line "scale = 0" is refused as
    // a bad value in the table test below.
    EXPECT_EQ(f.values.scale, 0);
    EXPECT_EQ(f.values.music_volume, 100);
    EXPECT_EQ(f.values.effects_volume, 100);
    EXPECT_FALSE(f.values.mute);
    std::string error;
    // The directory is missing too at this point, so the save has to make both it and the file
    // before the second load can find the values.
    ASSERT_TRUE(save_settings(f, true, 2, error)) << error;
    auto again = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(again.values.fullscreen);
    EXPECT_EQ(again.values.scale, 2);
    EXPECT_EQ(again.values.music_volume, 100);
}

TEST_F(SettingsTest, ValuesAreRead) {
    // Mixes the accepted spellings: yes and true for a switch, and an equals sign with or without
    // spaces. An effects volume of 0 is a proper value, not a missing one.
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

// Every good line counts and every bad one is named, each in a line of its
// own; a byte-order mark and a comment after a value are fine.
TEST_F(SettingsTest, GoodLinesAreTakenAndEachBadOneIsNamed) {
    const struct {
        const char* text;
        int music, scale;
        bool fullscreen, fit;
        std::vector<std::string> faults;  // one warning line each, in order
    } cases[] = {
        {"[display]\nscale = huge\nfullscreen = yes\n",
         10,
         0,
         true,
         false,
         {"line 4: bad value 'huge' for scale (expected a whole number from 1 to 12)"}},
        {"[display]\nscale = 0\n", 10, 0, false, false, {"line 4: bad value '0'"}},
        {"[sound]\nmusic_volume = 1000\n[display]\nscale = 2\n",
         10,
         2,
         false,
         false,
         {"line 4: bad value '1000' for music_volume (expected a whole number from 0 to 100)"}},
        {"[sound]\nmute = perhaps\nmusic_volume = 70\n", 70, 0, false, false, {"line 4: bad value 'perhaps'"}},
        // The bad section line leaves the key in [sound], where it means nothing.
        {"[display\nfullscreen = yes\n", 10, 0, false, false, {"line 3, is neither"}},
        {"fullscreen yes\n[display]\nscaling = fit\n", 10, 0, false, true, {"line 3, is neither"}},
        {"\x01\x02\xff\xfe binary\n= 4\n", 10, 0, false, false, {"line 3, is neither", "line 4, is neither"}},
        {"[display]\nscaling = sharp\nscale = 4 # the laptop\n",
         10,
         4,
         false,
         false,
         {"line 4: bad value 'sharp' for scaling (expected integer or fit)"}},
        {"[display]   ; the picture\nscale=5;big\nfullscreen = yes   # at home\n", 10, 5, true, false, {}},
        {"[display]\nscaling = FIT\r\n", 10, 0, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(std::string("[sound]\nmusic_volume = 10\n") + c.text);
        std::string warning;
        auto f = load_settings(path, warning);
        EXPECT_EQ(f.values.music_volume, c.music);
        EXPECT_EQ(f.values.scale, c.scale);
        EXPECT_EQ(f.values.fullscreen, c.fullscreen);
        EXPECT_EQ(f.values.fit, c.fit);
        std::vector<std::string> lines;
        // Splits the warning at its newlines. Text after the last newline is not collected, so a
        // fault whose line lacks its ending newline makes the count below come out short.
        for (size_t at = 0, nl; (nl = warning.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(warning.substr(at, nl - at));
        // Must stop the test on a mismatch, since the loop below uses the index of a warning line
        // to look into the row's faults.
        ASSERT_EQ(lines.size(), c.faults.size()) << warning;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(path), std::string::npos) << lines[i];
            EXPECT_NE(lines[i].find(c.faults[i]), std::string::npos) << lines[i];
        }
        // The end of the game changes only the keys the player changed:
        // the typo stays to be mended.
        std::string error;
        // An empty optional means the player did not change that key. With both empty the file
        // must come back byte for byte, bad lines and carriage return included.
        EXPECT_TRUE(save_settings(f, std::nullopt, std::nullopt, error)) << error;
        EXPECT_EQ(read(), std::string("[sound]\nmusic_volume = 10\n") + c.text);
    }
}

TEST_F(SettingsTest, AByteOrderMarkIsReadAndKept) {
    write("\xEF\xBB\xBF[display]\nscale = 4\n");
    std::string warning, error;
    auto f = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(f.values.scale, 4);
    ASSERT_TRUE(save_settings(f, true, 2, error)) << error;
    // The scale is replaced where it stands, while the missing fullscreen key is added at the end
    // of its section. The mark before the bracket must not hide the section header, or the scale
    // would not have been read at all.
    EXPECT_EQ(read(), "\xEF\xBB\xBF[display]\nscale = 2\nfullscreen = yes\n");
    // A comment after a value stays behind the new one.
    write("[display]\nscale = 3   # the laptop\nfullscreen=no;mine\n");
    f = load_settings(path, warning);
    ASSERT_TRUE(save_settings(f, true, 2, error)) << error;
    // A changed line keeps its own spacing around the equals sign, so "fullscreen=no;mine" becomes
    // "fullscreen=yes;mine" without gaining spaces.
    EXPECT_EQ(read(), "[display]\nscale = 2   # the laptop\nfullscreen=yes;mine\n");
}

// What is given for one run is left out: nothing the player changed, nothing
// written (and a missing file is made with the defaults, not with them).
TEST_F(SettingsTest, NothingChangedInTheGameWritesNothing) {
    write("[display]\nfullscreen = no\nscale = 3\n");
    struct stat st0 {};
    ASSERT_EQ(stat(path.c_str(), &st0), 0);
    std::string warning, error;
    auto f = load_settings(path, warning);
    ASSERT_TRUE(save_settings(f, std::nullopt, std::nullopt, error));
    struct stat st1 {};
    ASSERT_EQ(stat(path.c_str(), &st1), 0);
    // A rewrite would put a new file in place of the old one and so change the inode, even if the
    // text came out the same.
    EXPECT_EQ(st1.st_ino, st0.st_ino);
    std::filesystem::remove(path);
    f = load_settings(path, warning);
    // The same call that wrote nothing above does write here, because the load found no file.
    ASSERT_TRUE(save_settings(f, std::nullopt, std::nullopt, error));
    f = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(f.exists);
    EXPECT_FALSE(f.values.fullscreen);
    // Loading with no file gives a scale of 0, yet the file made from it reads back as 3: the new
    // file carries a scale line of its own.
    EXPECT_EQ(f.values.scale, 3);
    EXPECT_FALSE(f.values.fit);
}

// An edit made while the game ran survives its end: the file is read again
// and only the two keys change.
TEST_F(SettingsTest, AnEditWhileTheGameRunsIsKept) {
    write("[display]\nfullscreen = no\nscale = 3\n");
    std::string warning, error;
    auto f = load_settings(path, warning);
    // f still holds the text from before this edit. Writing that text back would lose the music
    // volume.
    write("[display]\nfullscreen = no\nscale = 3\n[sound]\nmusic_volume = 20\n");
    ASSERT_TRUE(save_settings(f, true, std::nullopt, error)) << error;
    EXPECT_EQ(read(), "[display]\nfullscreen = yes\nscale = 3\n[sound]\nmusic_volume = 20\n");
}

// A read-only file is never written; any other keeps its mode.
TEST_F(SettingsTest, TheFileKeepsItsModeAndAReadOnlyOneIsNotWritten) {
    // The first two modes have the owner's write bit (0200) and the last two do not. That bit
    // alone picks the text expected below: 0640 & 0200 is not zero, 0444 & 0200 is.
    for (mode_t mode : {0600, 0640, 0444, 0400}) {
        SCOPED_TRACE(mode);
        write("[display]\nscale = 3\n");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        std::string warning, error;
        auto f = load_settings(path, warning);
        EXPECT_EQ(warning, "");
        // Leaving a read-only file alone counts as success, so the result is true for all four
        // modes.
        EXPECT_TRUE(save_settings(f, true, 2, error)) << error;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask drops the file type bits, which st_mode holds beside the permissions.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(read(), (mode & 0200) ? "[display]\nscale = 2\nfullscreen = yes\n" : "[display]\nscale = 3\n");
        // Without the write bit back, write() in the next round could not open the file.
        chmod(path.c_str(), 0644);
    }
}

TEST_F(SettingsTest, ADanglingLinkStaysALinkAndItsFileIsMade) {
    std::filesystem::create_directories(dir + "/dotfiles");
    std::filesystem::create_directories(dir + "/turncoat");
    // A relative target is resolved from the link's own directory, so it leads from turncoat to
    // the dotfiles directory beside it. Nothing exists there yet, and the load takes that as an
    // absent file, with no warning.
    std::filesystem::create_symlink("../dotfiles/turncoat.ini", path);
    std::string warning, error;
    auto f = load_settings(path, warning);
    EXPECT_EQ(warning, "");
    ASSERT_TRUE(save_settings(f, true, std::nullopt, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    ASSERT_TRUE(std::filesystem::is_regular_file(dir + "/dotfiles/turncoat.ini"));
    // read() follows the link, so this looks at the newly made file.
    EXPECT_NE(read().find("fullscreen = yes\n"), std::string::npos) << read();
}

// A FIFO in the file's place is neither waited on nor replaced.
TEST_F(SettingsTest, AFifoIsNotWaitedOnNorReplaced) {
    std::filesystem::create_directories(dir + "/turncoat");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    std::string warning, error;
    auto f = load_settings(path, warning);  // would block here if it waited for a writer
    EXPECT_NE(warning.find("cannot read the settings file " + path + ": it is a FIFO"), std::string::npos) << warning;
    // The save reports success although it writes nothing, as for a read-only file.
    EXPECT_TRUE(save_settings(f, true, 2, error));
    struct stat st {};
    // lstat looks at the path itself, so a link put in its place would not pass for the FIFO.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A huge file is read only as far as any settings need, and never written
// (it would lose the rest).
TEST_F(SettingsTest, AHugeFileIsReadOnlyInPart) {
    write("[display]\nscale = 4\n");
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 100 << 20), 0);  // 100 MB, sparse: zeros after the two lines
        ::close(fd);
    }
    std::string warning, error;
    auto f = load_settings(path, warning);
    EXPECT_EQ(f.values.scale, 4);
    // The message prints 300 characters at most, so a failure cannot flood the log with a warning
    // per line of the file.
    EXPECT_NE(warning.find("is longer than 64 KiB"), std::string::npos) << warning.substr(0, 300);
    size_t kept = 0;
    // The extra one per line counts the newline that was taken off when the text was split.
    for (const auto& l : f.lines) kept += l.size() + 1;
    EXPECT_LE(kept, desktop::max_settings_bytes);
    EXPECT_TRUE(save_settings(f, true, 2, error));
    // The size stays at 100 * 1048576 bytes; writing back the part that was read would have cut it
    // to 64 KiB or less.
    EXPECT_EQ(std::filesystem::file_size(path), 100u << 20);
}

TEST_F(SettingsTest, AnUnreadableFileGivesOneWarningAndIsLeftAlone) {
    std::filesystem::create_directories(path);  // a directory where the file should be
    std::string warning;
    auto f = load_settings(path, warning);
    EXPECT_NE(warning.find("cannot read the settings file " + path), std::string::npos) << warning;
    std::string error;
    // The save succeeds without writing, and the directory must still be there afterwards.
    EXPECT_TRUE(save_settings(f, true, 2, error));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(SettingsTest, TheCommandLineWinsOverTheFile) {
    Settings file;
    file.fullscreen = true;
    file.scale = 4;
    file.music_volume = 20;
    desktop::Options none, some;
    // With no options given, the file's value comes through.
    EXPECT_TRUE(desktop::effective_settings(file, none).fullscreen);
    ASSERT_EQ(desktop::parse_options({"--window", "--scale", "2", "--mute"}, some), "");
    Settings s = desktop::effective_settings(file, some);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.scale, 2);
    EXPECT_TRUE(s.mute);
    // No option here speaks of the volume, so the file's 20 stands beside the three values that
    // were overridden.
    EXPECT_EQ(s.music_volume, 20);
}

TEST_F(SettingsTest, WriteBackKeepsUnknownKeysCommentsAndOtherValues) {
    // The scale under [other] has the same key name as the one to change, so a search that ignored
    // sections would alter it too. The indented scale line must keep its two spaces.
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
    // Both new keys land before the [sound] header; after it they would belong to the wrong
    // section.
    EXPECT_EQ(read(), "[display]\ntheme = dark\nfullscreen = no\nscale = 1\n[sound]\nmute = no\n");
    write("[sound]\nmute = no");
    f = load_settings(path, warning);
    ASSERT_TRUE(save_settings(f, false, 1, error));
    // The old last line had no newline. It has to be given one first, or the new text would run on
    // from "mute = no".
    EXPECT_EQ(read(), "[sound]\nmute = no\n\n[display]\nfullscreen = no\nscale = 1\n");
}

TEST_F(SettingsTest, WriteBackIsAtomicAndOnlyWhenSomethingChanged) {
    write("[display]\nfullscreen = no\nscale = 3\n");
    struct stat st0 {};
    ASSERT_EQ(stat(path.c_str(), &st0), 0);
    std::string warning, error;
    auto f = load_settings(path, warning);
    // Both values are given this time, but they equal those in the file, and that too must count
    // as no change.
    ASSERT_TRUE(save_settings(f, false, 3, error));
    struct stat st1 {};
    ASSERT_EQ(stat(path.c_str(), &st1), 0);
    EXPECT_EQ(st1.st_ino, st0.st_ino) << "nothing changed: the file is not rewritten";

    ASSERT_TRUE(save_settings(f, false, 5, error));
    struct stat st2 {};
    ASSERT_EQ(stat(path.c_str(), &st2), 0);
    // The old file still exists while the new one is being made, so the two cannot share an inode.
    // An in-place write would have kept the number.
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
    // Root may write despite the mode, so the refusal cannot be tested under that user.
    if (access((dir + "/turncoat/x").c_str(), F_OK) != 0 && geteuid() != 0) {
        // The scale is already 5; it is fullscreen going from no to yes that calls for a write
        // here.
        EXPECT_FALSE(save_settings(f, true, 5, error));
        EXPECT_NE(error.find(path), std::string::npos);
        EXPECT_EQ(read(), "[display]\nfullscreen = no\nscale = 5\n");
    }
    // TearDown cannot delete the file inside while the directory is closed to writing.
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
    // Renaming a new file over the path itself would replace the link with a plain file and leave
    // the one in dotfiles with its old text.
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link stays a link";
    EXPECT_EQ(read(), "[display]\nfullscreen = yes\nscale = 2\n") << "and the file it names has the new text";
    int files = 0;
    // Counts in the directory of the real file, not in that of the link.
    for (const auto& e : std::filesystem::directory_iterator(dir + "/dotfiles")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

}  // namespace
