// SPDX-License-Identifier: MIT
// The link to the message server, as the game sees it: a log of messages per
// subject, kept by the server, that every machine of a game reads in the same
// order from any point. Nothing here knows the game: the payloads are bytes.
//
// Implementations: the NATS client (host/net/nats/, the desktop and the
// headless runner), the browser's (host/web/net/, in JavaScript, the same
// calls) and an in-memory twin for tests (host/net/memory.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net {

enum class LinkState {
    connecting,  // not yet reached the server
    connected,
    reconnecting,  // the link dropped; the client keeps trying
    closed,        // given up or closed: nothing more comes
};

const char* linkstatename(LinkState s);

// One message of a log, with the log's sequence number (from 1, shared by
// every subject of the server's stream, so it only grows within a subject).
struct Delivery {
    std::string subject;
    uint64_t seq = 0;
    std::vector<uint8_t> data;
};

// How the server keeps the logs: the stream's name, the subjects it holds
// and its limits. Whoever connects first creates the stream with these.
struct LogConfig {
    std::string stream = "TURNCOAT";
    std::string subjects = "turncoat.game.*";
    int64_t maxage_seconds = 2 * 24 * 3600;
    int64_t maxmsgs_per_subject = 8192;
    int32_t maxmsgsize = 4096;
    int64_t maxbytes = 1024LL * 1024 * 1024;
    int64_t duplicate_window_seconds = 120;
    int64_t replicas = 1;  // 3 on a cluster of three keeps a game through one server's loss
};

class Transport {
public:
    virtual ~Transport() = default;

    // Appends `data` to the log of `subject`. It goes out as soon as the link
    // allows and is resent until the server has kept it; `id` names it so the
    // server keeps it once however often it is sent. A message larger than
    // the server takes is dropped (and said in lasterror()).
    virtual void publish(const std::string& subject, std::vector<uint8_t> data, const std::string& id) = 0;

    // From now on receive() yields every message of `subject` from sequence
    // `from` on, in log order, each once, across lost links.
    virtual void follow(const std::string& subject, uint64_t from = 1) = 0;

    // The next message received, without waiting.
    virtual std::optional<Delivery> receive() = 0;

    // Waits up to `ms` for a message to receive; true when one is there.
    virtual bool wait(int ms) = 0;

    virtual LinkState state() const = 0;

    // Messages handed to publish() that the server has not confirmed yet.
    virtual size_t unsent() const = 0;

    // What went wrong last, for the log; empty when nothing did.
    virtual std::string lasterror() const = 0;

    virtual void close() = 0;
};

}  // namespace net
