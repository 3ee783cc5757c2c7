// SPDX-License-Identifier: MIT
#include "host/net/memory.h"

#include <utility>

namespace net {

// Passes messages between links of one process through a shared log. A link keeps what it
// publishes in its outbox until flush() can hand it to the hub, and receive() walks the log with
// the link's own cursor, giving out entries of followed subjects in log order.
const char* linkstatename(LinkState s) {
    switch (s) {
        case LinkState::connecting: return "connecting";
        case LinkState::connected: return "connected";
        case LinkState::reconnecting: return "reconnecting";
        case LinkState::closed: return "closed";
    }
    return "?";
}

bool MemoryHub::append(const std::string& subject, std::vector<uint8_t> data, const std::string& id) {
    // Messages with an empty id are kept every time, with no check for repeats.
    if (!id.empty() && !ids.insert(id).second) return false;
    // Sequences count the whole hub, not one subject, so a subject's own numbers may have gaps.
    log.push_back({subject, log.size() + 1, std::move(data)});
    return true;
}

MemoryTransport::MemoryTransport(std::shared_ptr<MemoryHub> h) : hub(std::move(h)) {}

void MemoryTransport::publish(const std::string& subject, std::vector<uint8_t> data, const std::string& id) {
    if (linkstate == LinkState::closed) return;
    outbox.push_back({subject, id, std::move(data)});
    flush();
}

void MemoryTransport::flush() {
    if (linkstate != LinkState::connected) return;
    for (Pending& p : outbox) hub->append(p.subject, std::move(p.data), p.id);
    outbox.clear();
}

void MemoryTransport::follow(const std::string& subject, uint64_t from) {
    next[subject] = from < 1 ? 1 : from;
    scan = 0;  // the new subject's older messages are read again from the start
}

std::optional<Delivery> MemoryTransport::receive() {
    if (linkstate != LinkState::connected) return std::nullopt;
    while (scan < hub->log.size()) {
        const MemoryHub::Entry& e = hub->log[scan++];
        auto it = next.find(e.subject);
        // After follow() resets scan, entries already received come by again: with next at 4 for a
        // subject, its 1 to 3 are passed over.
        if (it == next.end() || e.seq < it->second) continue;
        it->second = e.seq + 1;
        return Delivery{e.subject, e.seq, e.data};
    }
    return std::nullopt;
}

bool MemoryTransport::wait(int) {
    // The time is unused: the answer comes at once, and scan stays put for receive().
    if (linkstate != LinkState::connected) return false;
    for (size_t i = scan; i < hub->log.size(); i++) {
        auto it = next.find(hub->log[i].subject);
        if (it != next.end() && hub->log[i].seq >= it->second) return true;
    }
    return false;
}

void MemoryTransport::setlink(bool up) {
    if (linkstate == LinkState::closed) return;
    linkstate = up ? LinkState::connected : LinkState::reconnecting;
    flush();
}

}  // namespace net
