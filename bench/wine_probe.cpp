// wine_probe [--also PID]... WARMUP SECONDS -- COMMAND...: starts COMMAND (a Windows program
// through a build tree's wine-run, with WINEDEBUG=-all,+fps,+timestamp) and measures it from
// outside without touching it:
//   - start-up: from just before the start to the first frame-rate line, which Wine's
//     wglSwapBuffers prints on the first frame the program presents;
//   - frame rate and CPU per frame over at least SECONDS of drawing, from the first frame-rate
//     line that comes WARMUP seconds or more after the first frame (Wine prints one about every
//     1.5 s with the rate since the one before);
//   - peak resident memory;
//   - the CPU per frame of the processes given with --also (the X server, Wine's server), which
//     work for the program: presenting a frame and every message cost time there too.
// Under Wine the program is one Linux process: wine-run and the wine launcher exec into the loader,
// which loads the program into the same process (its name becomes the program's file name, cut to
// 15 characters). So the child's own /proc entry is the program's: utime + stime of
// /proc/PID/stat count every thread of it (Mesa's rendering threads included), and VmHWM of
// /proc/PID/status is its peak resident set. Both are read while it still runs; then it is killed.
// Prints one line of name=value pairs on stdout; exits non-zero when no frame came.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// User plus system CPU seconds of every thread of the process, living or ended.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces; the fields after it are plain numbers.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (number == 15) {
            stime = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

std::string StatusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            std::istringstream value(line.substr(name.size() + 1));
            std::string first;
            value >> first;
            return first;
        }
    return "";
}

std::string ProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

struct FrameLine {
    double arrival;     // monotonic seconds when the line was read
    double wineTime;    // Wine's tick count when it was printed, in seconds (arrival if absent)
    double approxFps;   // frames per second over the interval this line closes
    double cpuSeconds;  // the process's CPU time when the line was read
    double helperCpu;   // the --also processes' CPU time then
};

// "1547.332:010c:trace:fps:wglSwapBuffers @ approx 98.21fps, total 98.87fps": +timestamp puts
// Wine's tick count (seconds.milliseconds) first. Sets the rate, and the tick time when present.
bool ParseFrameLine(const std::string& line, double* fps, double* wineTime) {
    if (line.find(":fps:") == std::string::npos) return false;
    const std::size_t at = line.find("approx ");
    if (at == std::string::npos) return false;
    *fps = std::strtod(line.c_str() + at + 7, nullptr);
    const std::size_t dot = line.find('.');
    const std::size_t colon = line.find(':');
    if (dot != std::string::npos && colon != std::string::npos && dot < colon &&
        line.find_first_not_of(" 0123456789.") == colon)
        *wineTime = std::strtod(line.c_str(), nullptr);
    return true;
}

double CpuSecondsOf(const std::vector<pid_t>& pids) {
    double total = 0;
    for (pid_t pid : pids) total += ProcessCpuSeconds(pid);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<pid_t> helpers;
    int next = 1;
    while (next + 1 < argc && std::strcmp(argv[next], "--also") == 0) {
        helpers.push_back(static_cast<pid_t>(std::atoi(argv[next + 1])));
        next += 2;
    }
    if (argc - next < 4 || std::strcmp(argv[next + 2], "--") != 0) {
        std::fprintf(stderr, "usage: wine_probe [--also PID]... WARMUP SECONDS -- COMMAND...\n");
        return 2;
    }
    const double warmup = std::atof(argv[next]);
    const double window = std::atof(argv[next + 1]);
    char** command = argv + next + 3;
    const double startTimeout = 90;

    int channel[2];
    if (pipe(channel) != 0) return 2;
    const double start = Now();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        // Anything the program prints joins Wine's messages; stdout here carries only the result.
        dup2(channel[1], STDOUT_FILENO);
        dup2(channel[1], STDERR_FILENO);
        close(channel[0]);
        close(channel[1]);
        execvp(command[0], command);
        std::perror("wine_probe: exec");
        _exit(127);
    }
    close(channel[1]);

    std::vector<FrameLine> lines;
    std::size_t first = 0;  // the line that opens the measuring window, once there is one
    std::string pending;
    bool ended = false;
    for (;;) {
        const double now = Now();
        if (lines.empty() && now - start > startTimeout) break;
        if (now - start > startTimeout + warmup + window) break;  // it stopped drawing
        if (window == 0 && !lines.empty()) break;
        if (first && lines.back().wineTime - lines[first].wineTime >= window) break;
        pollfd readable = {channel[0], POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t count = read(channel[0], buffer, sizeof buffer);
        if (count <= 0) {
            ended = true;
            break;
        }
        const double arrival = Now();
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            double fps, wineTime = arrival;
            if (ParseFrameLine(line, &fps, &wineTime)) {
                lines.push_back(
                    {arrival, wineTime, fps, ProcessCpuSeconds(pid), CpuSecondsOf(helpers)});
                if (!first && lines.size() > 1 &&
                    lines.back().wineTime - lines[0].wineTime >= warmup)
                    first = lines.size() - 1;
            } else
                std::fprintf(stderr, "%s\n", line.c_str());  // Wine's own complaints, if any
        }
    }

    const std::string name = ProcessName(pid);
    const std::string peakKib = StatusField(pid, "VmHWM");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(channel[0]);

    if (lines.empty()) {
        std::fprintf(stderr, "wine_probe: no frame within %.0f s%s\n", startTimeout,
                     ended ? " (the program ended)" : "");
        return 1;
    }
    std::printf("process=%s startup_ms=%.1f", name.empty() ? "?" : name.c_str(),
                (lines[0].arrival - start) * 1000);
    // With SECONDS 0 the run only waits for the first frame (a warm-up start).
    const bool measured = first && first + 1 < lines.size();
    if (measured) {
        // Frames in an interval: its rate times its length, both as Wine counted them.
        double frames = 0;
        for (std::size_t i = first + 1; i < lines.size(); ++i)
            frames += lines[i].approxFps * (lines[i].wineTime - lines[i - 1].wineTime);
        const double seconds = lines.back().wineTime - lines[first].wineTime;
        const double cpu = lines.back().cpuSeconds - lines[first].cpuSeconds;
        std::printf(" seconds=%.2f frames=%.0f fps=%.3f cpu_ms_per_frame=%.4f cores_busy=%.3f",
                    seconds, frames, frames / seconds, cpu * 1000 / frames, cpu / seconds);
        if (!helpers.empty())
            std::printf(" helpers_cpu_ms_per_frame=%.4f",
                        (lines.back().helperCpu - lines[first].helperCpu) * 1000 / frames);
    }
    std::printf(" peak_rss_kib=%s\n", peakKib.empty() ? "?" : peakKib.c_str());
    return measured || window == 0 ? 0 : 1;
}
