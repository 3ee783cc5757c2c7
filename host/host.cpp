#include "host/host.h"

#include "host/dos.h"
#include "host/midi.h"

namespace host {
namespace {

NullHost null_host;
Host* installed = &null_host;

}  // namespace

Host& current() { return *installed; }
void install(Host* h) { installed = h ? h : &null_host; }
void exit_program(int status) { throw ProgramExit{status}; }

}  // namespace host

namespace dos {
bool kbhit() { return host::current().kbhit(); }
int getch() { return host::current().getch(); }
void delay(int ms) { host::current().delay(ms); }
void exit(int status) { host::exit_program(status); }
}  // namespace dos
