#include "host/host.h"

#include "host/dos.h"
#include "host/midi.h"

namespace host {
namespace {

// The host in place before one is installed: no window, no input, no sound.
class NullHost : public Host {
public:
    void set_graphics_mode() override {}
    void set_text_mode() override {}
    void present(const uint8_t*, const uint8_t*) override {}
    void palette_changed(const uint8_t*) override {}
    void mouse(int& x, int& y, int& buttons) override { x = y = buttons = 0; }
    bool kbhit() override { return false; }
    int getch() override { return 27; }
    void delay(int) override {}
    uint32_t clock_seed() override { return 1; }
    bool audio_open() override { return true; }
    void audio_close() override {}
    void sample_play(const uint8_t*, size_t, int) override {}
    void sample_stop() override {}
    bool sample_playing() override { return false; }
    bool song_play(const MidiSong&, int) override { return true; }
    void song_stop() override {}
    bool song_playing() override { return false; }
    void console_write(const std::string&) override {}
    void console_waitkey() override {}
};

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
