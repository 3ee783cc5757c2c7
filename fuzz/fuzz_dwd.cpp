// SPDX-License-Identifier: MIT
// A digitized sound as the sound kit checks it: any bytes loaded as a .dwd
// are either played or refused with error 10 or 11.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/sound_kit.h"
#include "sound/dws.h"

namespace {

uint8_t buffer[dws_buffer_size];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::start_sound_kit();
    const size_t n = size < sizeof buffer ? size : sizeof buffer;
    std::memcpy(buffer, data, n);
    dws::snd_length = static_cast<int>(n);

    DWS_DCLEAR();
    uint16_t rate = 0;
    dws_DPLAY dplay{};
    dplay.snd = buffer;
    dplay.count = 1;
    if (!DWS_DGETRATEFROMDWD(buffer, &rate)) {
        const uint16_t e = DWS_ERRNO();
        if (e != 10 && e != 11) __builtin_trap();
        if (DWS_DPLAY(&dplay)) __builtin_trap();  // what has no rate does not play either
        return 0;
    }
    if (DWS_DSETRATE(rate)) {
        if (!DWS_DPLAY(&dplay)) __builtin_trap();
        uint16_t status = 0;
        if (!DWS_DSOUNDSTATUS(dplay.soundnum, &status)) __builtin_trap();
    } else if (DWS_ERRNO() != 14 && DWS_ERRNO() != 15) {
        __builtin_trap();
    }
    return 0;
}
