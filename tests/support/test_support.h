// SPDX-License-Identifier: MIT
// Helpers shared by the test suites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A fresh temporary directory that becomes the current directory for the
// lifetime of the object (the game reads its data from there). With
// `with_data`, the pristine data files of build/data/ are copied in first.
class PlayDir {
public:
    explicit PlayDir(bool with_data = true);
    ~PlayDir();
    PlayDir(const PlayDir&) = delete;
    PlayDir& operator=(const PlayDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string old_cwd_;
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool file_exists(const std::string& path);

// Little-endian 16-bit values inside a byte buffer.
int16_t get16(const std::vector<uint8_t>& bytes, size_t offset);
void put16(std::vector<uint8_t>& bytes, size_t offset, int16_t value);

struct RunResult {
    int status;          // exit status of the process
    std::string output;  // standard output and standard error together
};

// Run build/turncoat-headless in `dir` with a script given as text.
RunResult run_headless(const std::string& dir, const std::string& script, uint32_t seed,
                       const std::string& extra_args = "");

// The pristine data directory made by the build, and the source tree.
std::string data_dir();
std::string source_dir();

// The text of a script of tests/program/scripts, which other suites play too.
std::string program_script(const std::string& name);

}  // namespace testsupport
