// A program of this build started as a child process, its standard output and error caught in
// files, waited for with a time limit; and a temporary folder removed with what it holds.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Starts a program with posix_spawn, its output going to files in a folder the object owns, and
// collects its end with waitpid. Wait and Running both may reap the child; whichever sees the end
// first stores it in status_, and from then on the pid is not used again. Run joins the steps in
// the order they need: start, check that it started, wait, then read the files before the object
// and its folder go.
extern char** environ;

namespace linuxtest {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vortigrid-test.XXXXXX");
        // mkdtemp replaces the X's inside pattern itself, so pattern holds the real name
        // afterwards. On failure the path stays empty, which the destructor takes as nothing to
        // remove.
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order; sorted, the result can be compared with a
        // whole expected list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Environment changes for a child: a value sets the variable, none removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const Environment& changes = {}) {
        outPath_ = folder_ / "stdout";
        errPath_ = folder_ / "stderr";
        std::map<std::string, std::string> variables;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::size_t equals = entry.find('=');
            // The split is at the first '=', so a value may itself contain that character.
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        for (const auto& [name, value] : changes) {
            if (value)
                variables[name] = *value;
            else
                variables.erase(name);
        }
        std::vector<std::string> envText;
        for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
        std::vector<char*> envp, args;
        // The pointers are taken only once envText is complete: a later push_back could move the
        // strings and leave them dangling.
        for (std::string& entry : envText) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> argText = argv;
        for (std::string& arg : argText) args.push_back(arg.data());
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A child that reads its input meets the end of file at once instead of waiting on the
        // terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The PATH is not searched, so argv[0] must be a usable path. A failure is returned, not
        // thrown, and 0 then marks that there is no child.
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        // A reaped pid may already belong to another process, so the kill is only for a child
        // whose end was not collected. The waitpid leaves no zombie and finishes before folder_ is
        // removed.
        if (pid_ && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ != 0; }
    pid_t pid() const { return pid_; }

    // The exit code once the child has ended (128 + signal when a signal ended it); none when
    // it is still running after the limit.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The child is asked at least once, even with a limit of zero, and a stored status returns
        // at once. Call it only when started() is true: for waitpid a pid of 0 means any child of
        // the process group.
        while (!status_) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status_;
    }
    bool Running() {
        int status = 0;
        // Once the child is reaped, waitpid has nothing more to report for it, so the stored
        // status answers.
        if (status_) return false;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return !status_;
    }
    std::string Out() const { return ReadFile(outPath_); }
    std::string Err() const { return ReadFile(errPath_); }

private:
    TemporaryFolder folder_;
    std::string outPath_, errPath_;
    pid_t pid_ = 0;
    std::optional<int> status_;
};

struct Finished {
    int code = -1;  // -1: did not end in time (then killed)
    std::string out, err;
};

inline Finished Run(const std::vector<std::string>& argv, const Environment& changes = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    ChildProcess child(argv, changes);
    Finished finished;
    if (!child.started()) return finished;
    // After a timeout the code is -1 and the texts hold what was written so far; the child is
    // killed when this function returns. A failed start also gives -1, with both texts empty.
    finished.code = child.Wait(limit).value_or(-1);
    finished.out = child.Out();
    finished.err = child.Err();
    return finished;
}

// Counts newline characters, so a last line without one is not counted.
inline int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace linuxtest
