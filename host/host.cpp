// SPDX-License-Identifier: MIT
#include "host/host.h"

#include "host/dos.h"
#include "host/midi.h"

namespace host {
namespace {

NullHost null_host;
Host* installed = &null_host;

}  // namespace

Host& current() { return *installed; }
// Only the pointer is kept, so the host must outlive its installation; null puts the null host
// back, so current() never dereferences null.
void install(Host* h) { installed = h ? h : &null_host; }
void exit_program(int status) { throw ProgramExit{status}; }

bool parse_seed(const std::string& text, uint32_t& seed) {
    // Ten digits keep v below 10^10, well inside 64 bits, so 4294967296 reaches the range test
    // intact and fails instead of wrapping to 0.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return false;
    seed = static_cast<uint32_t>(v);
    return true;
}

}  // namespace host

namespace dos {
bool kbhit() { return host::current().kbhit(); }
int getch() { return host::current().getch(); }
void delay(int ms) { host::current().delay(ms); }
void exit(int status) { host::exit_program(status); }
}  // namespace dos
