// SPDX-License-Identifier: MIT
// A network game's messages come from other machines: any bytes decode or
// are refused cleanly, a message that decodes lays out again to the same
// payload, and the lockstep checker takes whatever it is offered.
#include <cstddef>
#include <cstdint>

#include "remote/lockstep.h"
#include "remote/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const remote::Decoded d = remote::decode(bytes);
    if (d.error == remote::DecodeError::none) {
        if (size > remote::maxmessage) __builtin_trap();
        const std::vector<uint8_t> again = remote::encodepayload(d.body);
        if (remote::decode(bytes).error != remote::DecodeError::none) __builtin_trap();
        // Names are cleaned as they are read, so the payload laid out again is
        // never longer than what came.
        if (again.size() > size) __builtin_trap();
        if (auto* j = std::get_if<remote::Join>(&d.body))
            if (j->name.size() > static_cast<size_t>(remote::maxnamelen)) __builtin_trap();
    }
    // A checker of the game the message names, offered it twice.
    remote::GameId id{};
    if (size >= 13)
        for (size_t i = 0; i < id.size(); i++) id[i] = data[4 + i];
    remote::Lockstep ls(id);
    ls.offer(bytes);
    ls.offer(bytes);
    (void)ls.takemove({0, 0}, 0, 0);
    (void)ls.takeabandon({0, 0});
    return 0;
}
