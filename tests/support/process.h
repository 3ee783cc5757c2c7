// SPDX-License-Identifier: MIT
// Other programs started by the tests: the runner, the desktop game, the
// turncoat command, each in its own directory with its own environment, its
// output and exit status read back.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// The desktop game, built beside the runner.
inline std::string gameprogram() {
    const std::string runner = TC_HEADLESS;
    return runner.substr(0, runner.rfind('/') + 1) + "turncoat";
}

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output and error
};

// Starts `argv` in `dir` with the environment changes given ("NAME=value",
// or "-NAME" to remove one), a file-size limit when `fsize` > 0, and an alarm
// that ends it after `seconds`. `nobody`: as root, run as the user nobody, for
// whom a file's mode counts (root reads any file).
inline Child start(const std::string& dir, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env = {}, long fsize = 0, unsigned seconds = 60,
                   bool nobody = false) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        if (chdir(dir.c_str()) != 0) _exit(120);
        if (nobody && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(122);
        for (const std::string& e : env) {
            if (e[0] == '-')
                unsetenv(e.c_str() + 1);
            else
                putenv(strdup(e.c_str()));
        }
        if (fsize > 0) {
            struct rlimit r {
                static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)
            };
            setrlimit(RLIMIT_FSIZE, &r);
        }
        alarm(seconds);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(121);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

struct Ended {
    int status = -1;  // exit status; 128 + n for signal n
    std::string output;
};

inline Ended finish(Child c) {
    Ended e;
    char buf[4096];
    ssize_t n;
    while ((n = read(c.out, buf, sizeof buf)) > 0) e.output.append(buf, static_cast<size_t>(n));
    close(c.out);
    int st = 0;
    waitpid(c.pid, &st, 0);
    e.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return e;
}

}  // namespace testsupport
