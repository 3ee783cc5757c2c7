// SPDX-License-Identifier: MIT
// The transport over a NATS server through libnats: the logs are a JetStream
// stream, read with a push consumer from a sequence on. A thread of its own
// sends what was published and follows the link, so the game's calls never
// wait on the network.
#pragma once

#include <memory>

#include "host/net/transport.h"

namespace net {

// servers: one or more URLs (nats://host:port), tried in turn; the client
// reconnects to any of them for as long as it lives.
std::unique_ptr<Transport> connectnats(const std::vector<std::string>& servers, const LogConfig& log = {});

}  // namespace net
