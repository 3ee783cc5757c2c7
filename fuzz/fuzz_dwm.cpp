// A song as the sound kit checks it: any bytes loaded as a .dwm are either
// played or refused with error 16.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/headless.h"
#include "host/host.h"
#include "sound/dws.h"

namespace {

uint8_t buffer[dws_buffer_size];

void start_kit() {
    static host::HeadlessHost h("", 1);
    static bool started = false;
    if (started) return;
    started = true;
    host::install(&h);
    dws_DETECTOVERRIDES dov{0xFFFF, 0xFFFF, 0xFFFF, {}};
    dws_DETECTRESULTS dres{};
    dws_IDEAL ideal{};
    ideal.musictyp = 1;
    ideal.digtyp = 8;
    ideal.digrate = 5000;
    ideal.dignvoices = 16;
    ideal.dignchan = 1;
    if (!DWS_DETECTHARDWARE(&dov, &dres) || !DWS_INIT(&dres, &ideal) || !DWT_INIT(2)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_kit();
    const size_t n = size < sizeof buffer ? size : sizeof buffer;
    std::memcpy(buffer, data, n);
    dws::track_length = static_cast<int>(n);
    dws_MPLAY mplay{};
    mplay.track = buffer;
    mplay.count = size ? data[0] & 1 : 1;
    if (!DWS_MPLAY(&mplay) && DWS_ERRNO() != 16) __builtin_trap();
    uint16_t status = 0;
    if (!DWS_MSONGSTATUS(&status)) __builtin_trap();
    return 0;
}
