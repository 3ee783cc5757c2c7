// SPDX-License-Identifier: MIT
// A song as the sound kit checks it: any bytes loaded as a .dwm are either
// played or refused with error 16.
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
    dws::track_length = static_cast<int>(n);
    dws_MPLAY mplay{};
    mplay.track = buffer;
    mplay.count = size ? data[0] & 1 : 1;
    if (!DWS_MPLAY(&mplay) && DWS_ERRNO() != 16) __builtin_trap();
    uint16_t status = 0;
    if (!DWS_MSONGSTATUS(&status)) __builtin_trap();
    return 0;
}
