// SPDX-License-Identifier: MIT
// Preloaded into a program under test: every lock fails as it does on an NFS
// mount without its lock service (ENOLCK), flock and fcntl record locks
// alike; every other call goes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/file.h>

static int locking(int cmd) {
    return cmd == F_SETLK || cmd == F_SETLKW
#ifdef F_OFD_SETLK
           || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW
#endif
        ;
}

// One of the two names of fcntl: a lock fails, anything else goes through.
static int shim(const char* name, int fd, int cmd, void* arg) {
    if (locking(cmd)) {
        errno = ENOLCK;
        return -1;
    }
    int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
    return real(fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return shim("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return shim("fcntl64", fd, cmd, arg);
}

int flock(int fd, int op) {
    (void)fd;
    (void)op;
    errno = ENOLCK;
    return -1;
}
