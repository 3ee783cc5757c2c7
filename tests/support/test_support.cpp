// SPDX-License-Identifier: MIT
#include "support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// Gives the test suites a scratch directory to play in, byte-level access to files, and a way to
// run the headless program as a child process. A PlayDir fills a new temporary directory and makes
// it current, so relative paths in a test land there until the destructor steps back out. The
// 16-bit accessors check both byte positions and throw on a bad offset, while a file that cannot
// be opened reads as empty.
std::string data_dir() { return TC_DATA_DIR; }
std::string source_dir() { return TC_SOURCE_DIR; }

std::string program_script(const std::string& name) {
    std::ifstream in(source_dir() + "/tests/program/scripts/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

PlayDir::PlayDir(bool with_data) {
    std::string tmpl = (fs::temp_directory_path() / "turncoat-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with its
    // own terminating zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
    if (with_data && fs::exists(data_dir())) {
        for (const auto& e : fs::directory_iterator(data_dir())) {
            if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(path_) / e.path().filename());
        }
    }
    old_cwd_ = fs::current_path().string();
    fs::current_path(path_);
}

PlayDir::~PlayDir() {
    std::error_code ec;
    // Leaves the directory before deleting it. The error_code overloads keep a failed cleanup from
    // throwing out of the destructor.
    fs::current_path(old_cwd_, ec);
    fs::remove_all(path_, ec);
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) { return fs::exists(path); }

int16_t get16(const std::vector<uint8_t>& bytes, size_t offset) {
    // The cast brings the sign back: bytes FE FF combine to 0xFFFE, which becomes -2.
    return static_cast<int16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

void put16(std::vector<uint8_t>& bytes, size_t offset, int16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value & 0xFF);
    bytes.at(offset + 1) = static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF);
}

RunResult run_headless(const std::string& dir, const std::string& script, uint32_t seed,
                       const std::string& extra_args) {
    std::string script_path = dir + "/test-script.txt";
    {
        std::ofstream out(script_path);
        out << script;
    }
    // A runner that hangs is ended (status 124) and its test fails, instead
    // of holding the suite until CTest's own limit.
    std::string cmd = "cd '" + dir + "' && timeout -k 5 120 '" + std::string(TC_HEADLESS) + "' --script '" +
                      script_path + "' --seed " + std::to_string(seed) + " " + extra_args + " 2>&1";
    RunResult r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    // A shell ended by a signal has no exit status, so it reports -1, like a failed popen.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace testsupport
