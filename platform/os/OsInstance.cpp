/*
 * Uses flock on a lock file to keep a single holder, and lets a later start signal that holder.
 * activateRunning builds the path and tries the lock without waiting; it then either records the
 * lock and binds a listening socket, or sends one datagram to the holder's socket. Both sides
 * derive the socket name from the lock path, so they must spell that path the same way. The
 * descriptors and the path are globals that release resets.
 */
#include "platform/os/OsInstance.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The activation request travels over a datagram socket in the abstract namespace (no file, gone
// with the process), named after the user and the lock file.

namespace {

int g_lockFd = -1;
int g_listenFd = -1;
std::string g_lockPath;

std::string safeName(const char *name) {
    std::string out;
    // The cap of 200 leaves room for ".lock" within the usual 255-byte limit on file names.
    for (const char *p = name; *p && out.size() < 200; ++p) {
        const char c = *p;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        out += ok ? c : '_';
    }
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

std::string dataFolder() {
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char *home = getenv("HOME");
    if (!home || !home[0]) return {};
    return std::string(home) + "/.local/share";
}

bool makeFolders(const std::string &path) {
    if (path.empty()) return false;
    // i runs up to the size itself so that the full path is made too: "/a/b" creates "/a" at i = 2
    // and "/a/b" at i = 4.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// FNV-1a of the lock path, so two games (or two folders) never share a socket name.
uint64_t hashText(const std::string &text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

socklen_t socketAddress(const std::string &lockPath, sockaddr_un &address) {
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    char name[96];
    int length = snprintf(name, sizeof name, "vy-instance-%u-%016llx", static_cast<unsigned>(getuid()),
                          static_cast<unsigned long long>(hashText(lockPath)));
    // sun_path[0] stays 0: abstract namespace.
    memcpy(address.sun_path + 1, name, static_cast<size_t>(length));
    // Abstract names are compared over their full given length, so only the bytes in use are
    // counted; the 1 is the leading zero byte.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

void sendActivation(const std::string &lockPath) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address;
    socklen_t length = socketAddress(lockPath, address);
    const char request = 'A';
    (void)sendto(fd, &request, 1, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&address), length);
    close(fd);
}

void listenForActivation(const std::string &lockPath) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    sockaddr_un address;
    socklen_t length = socketAddress(lockPath, address);
    // On failure g_listenFd stays -1: the lock still holds, and takeActivationRequest simply
    // reports false.
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
        close(fd);
        return;
    }
    g_listenFd = fd;
}

}  // namespace

bool OsInstance::activateRunning(const char *name, const char *folder) {
    if (!name) name = "";
    std::string base = folder ? std::string(folder) : dataFolder();
    if (base.empty() || !makeFolders(base)) return false;
    std::string path = base + "/" + safeName(name) + ".lock";
    if (g_lockFd >= 0) {
        if (path == g_lockPath) return false;  // this process holds it already
        release();
    }

    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close can change it. Only EWOULDBLOCK means that another holder
        // exists; other errors return false.
        const bool taken = errno == EWOULDBLOCK;
        close(fd);
        if (taken) sendActivation(path);
        return taken;
    }
    g_lockFd = fd;
    g_lockPath = path;
    // The holder's process id, for people looking at the file.
    char pid[32];
    int length = snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    // The file is emptied only once the lock is won, so a later copy cannot wipe the holder's id.
    if (ftruncate(fd, 0) == 0) (void)!write(fd, pid, static_cast<size_t>(length));
    listenForActivation(path);
    return false;
}

bool OsInstance::takeActivationRequest() {
    if (g_listenFd < 0) return false;
    // The loop drains the queue, so several requests waiting at once give a single true.
    bool any = false;
    char buffer[16];
    while (recv(g_listenFd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) any = true;
    return any;
}

void OsInstance::release() {
    if (g_listenFd >= 0) close(g_listenFd);
    g_listenFd = -1;
    if (g_lockFd >= 0) close(g_lockFd);  // closing the only descriptor drops the lock
    g_lockFd = -1;
    g_lockPath.clear();
}

// The pointer is good only until release or activateRunning changes the stored path.
const char *OsInstance::lockPath() { return g_lockPath.c_str(); }
