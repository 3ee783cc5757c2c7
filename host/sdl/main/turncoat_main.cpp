// The game on the SDL2 host.
#include "frame/frame.h"
#include "host/sdl/sdl_host.h"

int main() {
    int status;
    {
        host::SdlHost h;
        host::install(&h);
        try {
            status = game_main();
        } catch (const host::ProgramExit& e) {
            status = e.status;
        }
        host::install(nullptr);
    }
    return status & 0xFF;
}
