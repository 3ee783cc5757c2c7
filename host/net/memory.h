// SPDX-License-Identifier: MIT
// The transport's in-memory twin: a hub holds the logs as the server would,
// and any number of links read and write them in one process. A test can cut
// a link and mend it again; what was published meanwhile goes out after.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "host/net/transport.h"

namespace net {

class MemoryHub {
public:
    // The message of sequence seq, kept once per id as the server does.
    struct Entry {
        std::string subject;
        uint64_t seq;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> log;
    std::set<std::string> ids;

    // Appends unless the id was kept already; false for a repeat.
    bool append(const std::string& subject, std::vector<uint8_t> data, const std::string& id);
};

class MemoryTransport : public Transport {
public:
    explicit MemoryTransport(std::shared_ptr<MemoryHub> hub);

    void publish(const std::string& subject, std::vector<uint8_t> data, const std::string& id) override;
    void follow(const std::string& subject, uint64_t from) override;
    std::optional<Delivery> receive() override;
    bool wait(int ms) override;
    LinkState state() const override { return linkstate; }
    size_t unsent() const override { return outbox.size(); }
    std::string lasterror() const override { return {}; }
    void close() override { linkstate = LinkState::closed; }

    // Cuts the link (reconnecting) or mends it (connected, the outbox sent).
    void setlink(bool up);

private:
    struct Pending {
        std::string subject, id;
        std::vector<uint8_t> data;
    };
    std::shared_ptr<MemoryHub> hub;
    LinkState linkstate = LinkState::connected;
    std::vector<Pending> outbox;
    std::map<std::string, uint64_t> next;  // per subject followed: the first sequence not yet received
    size_t scan = 0;                       // hub entries looked at so far
    void flush();
};

}  // namespace net
