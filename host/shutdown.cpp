// SPDX-License-Identifier: MIT
#include "host/shutdown.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

std::vector<void (*)()>& registered() {
    static std::vector<void (*)()> fns;
    return fns;
}

}  // namespace

void at_shutdown(void (*fn)()) {
    auto& fns = registered();
    if (fn && std::find(fns.begin(), fns.end(), fn) == fns.end()) fns.push_back(fn);
}

void run_shutdown() {
    // A copy: a function may register another while it runs.
    const auto fns = registered();
    for (auto it = fns.rbegin(); it != fns.rend(); ++it) (*it)();
}

}  // namespace host
