/*
 * Runs at most one showing as a child process and keeps its pid and a pidfd for the caller's loop.
 * StartShowing sets both, and Reap clears both once the child is collected, after which another
 * can start.
 */
#include "wayland/showing_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

pid_t showingPid = 0;
int showingFd = -1;

int Reap(int options) {
    int status = 0;
    pid_t done;
    do {
        done = waitpid(showingPid, &status, options);
    } while (done < 0 && errno == EINTR);
    // With WNOHANG a child still running gives 0, so the pid and descriptor stay for a later call.
    if (done != showingPid) return -1;
    if (showingFd >= 0) close(showingFd);
    showingFd = -1;
    showingPid = 0;
    // A death by signal is told as shells do: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool StartShowing(const std::vector<std::string>& args) {
    if (showingPid) return true;
    std::vector<std::string> argText = {"vortigrid-wayland"};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into argText, which must not grow or change from here on.
    for (std::string& arg : argText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "vortigrid-wayland: cannot start a showing: %s\n",
                     std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        // A daemon that dies leaves no saver behind that nobody waits for.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect sends no signal; the changed parent pid
        // shows it.
        if (getppid() != parent) _exit(0);
        // The program itself, even if a new version has replaced its file meanwhile.
        execv("/proc/self/exe", argv.data());
        std::fprintf(stderr, "vortigrid-wayland: cannot start a showing: %s\n",
                     std::strerror(errno));
        _exit(1);
    }
    showingPid = pid;
    showingFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return true;
}

bool ShowingRuns() { return showingPid != 0; }

int ShowingFd() { return showingFd; }

int ShowingEnded() { return showingPid ? Reap(WNOHANG) : -1; }

void StopShowing() {
    if (!showingPid) return;
    kill(showingPid, SIGTERM);
    Reap(0);
}
