#include "wayland/one_saver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace {

int showingFd = -1;

// The runtime folder's file for this display; empty without a runtime folder, where there is no
// session to share and so nothing to claim.
std::string LockPath(const char* what) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return "";
    const char* display = std::getenv("WAYLAND_DISPLAY");
    std::string name = display && *display ? display : "wayland-0";
    // A display may be named by its socket's path.
    for (char& c : name)
        if (c == '/') c = '_';
    return std::string(runtime) + "/vortigrid-wayland-" + name + "." + what;
}

// The file open and locked, -1 when another holds it. A folder that cannot hold the file leaves
// the claim untaken and the saver free to go on.
int Lock(const std::string& path, bool* held) {
    *held = false;
    if (path.empty()) return -1;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *held = true;
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ClaimIdleDaemon(std::string& running) {
    const std::string path = LockPath("daemon");
    bool held = false;
    const int fd = Lock(path, &held);
    if (held) {
        // Its process number, which it wrote once it held the lock.
        char text[32] = {};
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file >= 0) {
            const ssize_t got = read(file, text, sizeof text - 1);
            text[got > 0 ? got : 0] = 0;
            close(file);
        }
        running = std::atoi(text) > 0 ? "process " + std::to_string(std::atoi(text)) : "another";
        return false;
    }
    if (fd >= 0) {
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) != 0 || write(fd, pid.data(), pid.size()) < 0) {}
        // Held, open, for the program's life.
    }
    return true;
}

bool ClaimShowing() {
    if (showingFd >= 0) return true;
    bool held = false;
    showingFd = Lock(LockPath("showing"), &held);
    return !held;
}
