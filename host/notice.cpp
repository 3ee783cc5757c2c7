// SPDX-License-Identifier: MIT
#include "host/notice.h"

namespace host {
namespace {

// Keeps a single function pointer that on_notice() replaces and notice() calls; while null, the
// text is dropped.
void (*registered)(const std::string&) = nullptr;

}  // namespace

void on_notice(void (*fn)(const std::string& text)) { registered = fn; }

void notice(const std::string& text) {
    if (registered) registered(text);
}

}  // namespace host
