// What the idle mode's tests share: waiting on a condition with a limit, a helper process fed
// lines on its standard input (mutter's remote desktop, the stand-in session manager), and what
// the saver's stderr and an output's screenshot say about whether it shows.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "picture_files.h"

namespace idletest {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// True as soon as `condition` holds; false when it still does not after `seconds`.
template <class Condition>
bool WaitFor(Condition condition, double seconds, double pollSeconds = 0.1) {
    const auto start = Clock::now();
    while (true) {
        if (condition()) return true;
        if (Since(start) > seconds) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(pollSeconds));
    }
}

inline int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A helper that reads commands, one a line, and answers each with a line of its own.
class LineHelper {
public:
    explicit LineHelper(const std::vector<std::string>& argv) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        outPath_ = folder_ / "out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argText = argv;
        std::vector<char*> args;
        for (std::string& arg : argText) args.push_back(arg.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[0]);
        input_ = pipeFds[1];
    }
    ~LineHelper() {
        if (input_ >= 0) close(input_);  // end of input: the helper ends by itself
        if (pid_ && !WaitExit(3.0)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    LineHelper(const LineHelper&) = delete;
    LineHelper& operator=(const LineHelper&) = delete;

    // Sends a line and waits until the helper has answered it.
    bool Send(const std::string& line, double seconds = 5.0) {
        const int answered = Answers();
        const std::string text = line + "\n";
        if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return false;
        return WaitFor([&] { return Answers() > answered; }, seconds, 0.01);
    }
    bool WaitReady(double seconds = 10.0) {
        return WaitFor([&] { return Count(Out(), "ready\n") > 0; }, seconds, 0.02);
    }
    std::string Out() const { return linuxtest::ReadFile(outPath_); }

private:
    int Answers() const { return linuxtest::LineCount(Out()); }
    bool WaitExit(double seconds) {
        return WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, seconds, 0.02);
    }

    linuxtest::TemporaryFolder folder_;
    std::string outPath_;
    pid_t pid_ = 0;
    int input_ = -1;
};

// The lattice on a screenshot: mostly black, with lines lit. A desktop with nothing on it is all
// black; a window is one colour all over.
inline bool ShowsLattice(const linuxtest::Rgba& picture) {
    long black = 0, lit = 0;
    for (std::size_t p = 0; p + 3 < picture.pixels.size(); p += 4) {
        const bool dark = !picture.pixels[p] && !picture.pixels[p + 1] && !picture.pixels[p + 2];
        (dark ? black : lit)++;
    }
    return lit > 500 && black > (black + lit) / 2;
}

// What an output shows, as grim takes it; no pixels when grim could not photograph it.
inline linuxtest::Rgba OutputPicture(const std::string& output) {
    linuxtest::TemporaryFolder folder;
    const std::string file = folder / "shot.png";
    linuxtest::Rgba picture;
    if (linuxtest::Run({"/usr/bin/grim", "-o", output, file}).code != 0 ||
        !linuxtest::ReadPng(file, &picture))
        picture.pixels.clear();
    return picture;
}

// Lines of the saver's WAYLAND_DEBUG trace holding both words.
inline int TraceLines(const linuxtest::ChildProcess& saver, const char* object, const char* what) {
    std::istringstream trace(saver.Err());
    int count = 0;
    for (std::string line; std::getline(trace, line);)
        if (line.find(object) != std::string::npos && line.find(what) != std::string::npos) ++count;
    return count;
}
// The full-screen fallback's window made and taken away, as the trace writes the requests.
inline int FullScreenShows(const linuxtest::ChildProcess& saver) {
    return TraceLines(saver, "-> xdg_wm_base@", ".get_xdg_surface(");
}
inline int FullScreenHides(const linuxtest::ChildProcess& saver) {
    return TraceLines(saver, "-> xdg_toplevel@", ".destroy()");
}

}  // namespace idletest
