// SPDX-License-Identifier: MIT
// A nats-server of a test's own: the project's configuration, free ports
// picked at start, its store in a temporary folder, its log in a file there.
// It can be killed and started again on the same ports and store.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace natstest {

// A port nobody listens on now (the kernel's pick, let go at once).
inline int freeport() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

inline bool accepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// Polls `done` every 10 ms until it holds or `seconds` pass.
template <class F>
bool waitfor(F done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class Server {
public:
    int port = freeport(), wsport = freeport(), clusterport = 0;
    std::string name = "tc";
    std::vector<std::string> routes;  // nats-route://... of the other servers of a cluster
    std::filesystem::path dir;

    explicit Server(const std::filesystem::path& parent, const std::string& n = "tc") : name(n) {
        dir = parent / n;
        std::filesystem::create_directories(dir);
    }
    ~Server() { kill(SIGKILL); }

    std::string url() const { return "nats://127.0.0.1:" + std::to_string(port); }
    std::string route() const { return "nats-route://127.0.0.1:" + std::to_string(clusterport); }

    bool start() {
        const std::string conf =
            std::string(TC_SOURCE_DIR) + (routes.empty() ? "/tools/nats/turncoat.conf" : "/tools/nats/cluster.conf");
        pid = fork();
        if (pid == 0) {
            setenv("TC_NAME", name.c_str(), 1);
            setenv("TC_HOST", "127.0.0.1", 1);
            setenv("TC_PORT", std::to_string(port).c_str(), 1);
            setenv("TC_WS_PORT", std::to_string(wsport).c_str(), 1);
            setenv("TC_STORE", (dir / "store").c_str(), 1);
            if (!routes.empty()) {
                setenv("TC_CLUSTER_PORT", std::to_string(clusterport).c_str(), 1);
                setenv("TC_ROUTE_A", routes[0].c_str(), 1);
                setenv("TC_ROUTE_B", routes.size() > 1 ? routes[1].c_str() : routes[0].c_str(), 1);
            }
            const std::string log = (dir / "server.log").string();
            FILE* f = std::fopen(log.c_str(), "a");
            if (f) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            // It goes with the test, however the test ends (an alarm would
            // not do: the server catches SIGALRM).
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execlp("nats-server", "nats-server", "-c", conf.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        return pid > 0 && waitfor([this] { return accepts(port) || exited(); }) && !exited();
    }

    void kill(int sig) {
        if (pid <= 0) return;
        ::kill(pid, sig);
        int st = 0;
        waitpid(pid, &st, 0);
        pid = -1;
    }

    // The server's process while it runs (-1 when not), for its CPU and
    // memory in /proc.
    pid_t process() const { return pid; }

    std::string log() const {
        std::ifstream in(dir / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t pid = -1;
    bool exited() {
        int st = 0;
        if (pid > 0 && waitpid(pid, &st, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        return pid <= 0;
    }
};

// Three servers routed to each other (c1, c2, c3), each with its own ports
// and store, not started yet.
inline std::vector<std::unique_ptr<Server>> clusterofthree(const std::filesystem::path& parent) {
    std::vector<std::unique_ptr<Server>> servers;
    for (const char* n : {"c1", "c2", "c3"}) {
        servers.push_back(std::make_unique<Server>(parent, n));
        servers.back()->clusterport = freeport();
    }
    for (size_t i = 0; i < 3; i++)
        for (size_t j = 0; j < 3; j++)
            if (i != j) servers[i]->routes.push_back(servers[j]->route());
    return servers;
}

// A temporary folder that goes with the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "turncoat-nats-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace natstest
