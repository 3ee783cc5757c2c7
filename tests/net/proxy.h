// SPDX-License-Identifier: MIT
// A TCP relay on loopback between clients and a server, that a test can cut
// and mend: cut, it stops passing bytes either way (and holds new
// connections without passing theirs), as a network gone quiet does; the
// connections are not closed, so each side must find out by itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace natstest {

class Proxy {
public:
    explicit Proxy(int upstream) : target(upstream) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 64);
        socklen_t n = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        relay = std::thread([this] { run(); });
    }
    ~Proxy() {
        stopping = true;
        relay.join();
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        ::close(listener);
    }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    int port = 0;
    std::string url() const { return "nats://127.0.0.1:" + std::to_string(port); }

    // Returns once the relay passes nothing more: a round that began before
    // may still have been passing bytes.
    void cut() {
        quiet = true;
        const int seen = rounds;
        while (rounds < seen + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void mend() { quiet = false; }

private:
    struct Pair {
        int client, server;
    };
    int target, listener = -1;
    std::atomic<bool> quiet{false}, stopping{false};
    std::atomic<int> rounds{0};
    std::vector<Pair> pairs;  // the relay's thread alone touches them while it runs
    std::thread relay;

    static sockaddr_in loopback(int p) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(p));
        return a;
    }

    // Everything read from `from` goes to `to`; false when either side ended.
    static bool pass(int from, int to) {
        char buf[16384];
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n <= 0) return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::send(to, buf + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
            if (w <= 0) return false;
            done += w;
        }
        return true;
    }

    void run() {
        while (!stopping) {
            rounds++;
            const bool passing = !quiet;
            std::vector<pollfd> fds{{listener, POLLIN, 0}};
            if (passing)
                for (const Pair& p : pairs) {
                    fds.push_back({p.client, POLLIN, 0});
                    fds.push_back({p.server, POLLIN, 0});
                }
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int c = accept(listener, nullptr, nullptr);
                const int s = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a = loopback(target);
                if (c >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    pairs.push_back({c, s});
                } else {
                    if (c >= 0) ::close(c);
                    ::close(s);
                }
            }
            if (!passing) continue;
            std::vector<Pair> kept;
            for (size_t i = 0; i < fds.size() / 2; i++) {
                const Pair p = pairs[i];
                const short rc = fds[1 + 2 * i].revents, rs = fds[2 + 2 * i].revents;
                bool alive = true;
                if (rc & (POLLIN | POLLHUP | POLLERR)) alive = pass(p.client, p.server);
                if (alive && (rs & (POLLIN | POLLHUP | POLLERR))) alive = pass(p.server, p.client);
                if (alive) {
                    kept.push_back(p);
                } else {
                    ::close(p.client);
                    ::close(p.server);
                }
            }
            // Connections accepted in this round come after those polled.
            for (size_t i = fds.size() / 2; i < pairs.size(); i++) kept.push_back(pairs[i]);
            pairs.swap(kept);
        }
    }
};

}  // namespace natstest
