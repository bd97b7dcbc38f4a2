// vortigrid-term: the lattice in a terminal, drawn on the CPU into braille dots or cells, until a
// key. Runs as tmux's lock-command and as GNU screen's blanker.
//
// Flow of control:
//   main (vortigrid_term.cpp) -> TermMain, with the composer of the difference (cells.cpp)
//        -> ParseTermOptions (term_options.cpp; usage and exit 2 on anything unsound)
//        -> the terminal's type (terminfo.cpp) and the style (style_choice.cpp: glyphs, colours)
//        -> --frame K with standard output not a terminal: WriteStill, once, exit 0
//        -> otherwise Run: OpenSession and EnterSession (session.cpp: raw mode, alternate screen,
//           cursor hidden, mouse reports), then the loop: the schedule stepped by the clock
//           (NextLatticeFrame, core/lattice.h), and whenever the terminal has taken the last
//           picture and a 30th of a second has passed, the latest frame drawn into dots
//           (DrawDotLattice, raster/dot_lattice.h), made cells and written as the difference
//           from what was sent (cells.cpp); input, hang-ups and signals end it
//        -> LeaveSession: everything put back, the rest of the input discarded; exit 0
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock_seed.h"
#include "core/lattice.h"
#include "core/motion.h"
#include "raster/dot_lattice.h"
#include "term/cells.h"
#include "term/session.h"
#include "term/style_choice.h"
#include "term/term_options.h"
#include "term/saver.h"
#include "term/terminfo.h"

namespace {

using Clock = std::chrono::steady_clock;

// At most this many pictures a second reach the terminal: more would only fill a slow link.
constexpr auto kWriteInterval = std::chrono::microseconds(1000000 / 30);
// How long the restore may wait for a terminal that takes nothing.
constexpr int kLeaveLimitMilliseconds = 3000;

int signalPipe[2] = {-1, -1};

void OnSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (write(signalPipe[1], &byte, 1) < 0) {
        // The pipe is full of signals not yet handled: this one changes nothing.
    }
    errno = saved;
}

// The signal reported through the pipe, for the loop to read.
void Catch(int number) {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

void CatchSignals() {
    if (pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT}) Catch(number);
    // A terminal gone away must end the program by EIO or SIGHUP, not kill it mid-write.
    signal(SIGPIPE, SIG_IGN);
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool LocaleIsUtf8() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

void StartMotion(const TermOptions& options) {
    SeedRandom(options.seedGiven ? options.seed : SeedFromClock());
    StartFirstCycle();
}

// The frame after K steps.
LatticeFrame StillFrame(std::uint64_t k) {
    LatticeFrame frame{};
    for (std::uint64_t i = 0; i < k; ++i) frame = NextLatticeFrame();
    return frame;
}

// The cells of a frame for a terminal of columns x rows.
void DrawCells(const LatticeFrame& frame, const CellStyle& style, int columns, int rows,
               DotGrid* dots, std::vector<Cell>* cells) {
    const int width = columns * DotsAcross(style.glyphs), height = rows * DotsDown(style.glyphs);
    if (dots->width != width || dots->height != height) dots->Resize(width, height);
    DrawDotLattice(frame, dots);
    CellsOfDots(*dots, style, columns, rows, cells);
}

int WriteStill(const TermOptions& options, const CellStyle& style) {
    StartMotion(options);
    DotGrid dots;
    std::vector<Cell> cells;
    DrawCells(StillFrame(options.frame), style, options.columns, options.rows, &dots, &cells);
    const std::string text = StillText(cells, options.columns, options.rows, style);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout)) {
        std::fprintf(stderr, "vortigrid-term: cannot write the picture: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

// Whether the input read ends the saver: any key does; of the mouse's reports (ESC [ < b ; x ; y
// M or m) only a release, so that the press's release does not reach the shell after the end.
// An unfinished report waits for its rest in *carry.
bool InputEnds(std::string* carry) {
    std::string& text = *carry;
    while (!text.empty()) {
        if (text.compare(0, 3, "\x1b[<", 0, std::min<std::size_t>(3, text.size())) != 0)
            return true;
        if (text.size() < 3) return false;
        const std::size_t end = text.find_first_of("Mm", 3);
        if (end == std::string::npos) {
            // Longer than any report: not one.
            return text.size() > 32;
        }
        if (text[end] == 'm') return true;
        text.erase(0, end + 1);
    }
    return false;
}

struct Loop {
    ComposeFunction compose = nullptr;
    TermSession session;
    CellStyle style;
    TermOptions options;
    DotGrid dots;
    std::vector<Cell> cells;
    Screen screen;
    bool redraw = true;  // the next picture starts from a cleared screen
    std::uint64_t steps = 0;
    LatticeFrame frame{};
};

// The picture for the latest frame, queued as the difference from the screen.
void ComposePicture(Loop* loop) {
    int columns = 0, rows = 0;
    SessionSize(loop->session, &columns, &rows);
    std::string& out = loop->session.pending;
    if (loop->redraw || columns != loop->screen.columns || rows != loop->screen.rows)
        ClearScreen(columns, rows, &loop->screen, &out);
    loop->redraw = false;
    DrawCells(loop->frame, loop->style, columns, rows, &loop->dots, &loop->cells);
    loop->compose(loop->cells, loop->style, &loop->screen, &out);
}

// Steps the schedule to where the clock says it is; false once --frames N steps are taken.
bool CatchUp(Loop* loop, Clock::time_point start) {
    if (loop->options.frame) return true;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::uint64_t due = 1 + static_cast<std::uint64_t>(elapsed.count()) / loop->options.delay;
    if (loop->options.frames) due = std::min(due, loop->options.frames);
    // Steps that no picture shows are taken all the same: the motion keeps the clock's pace.
    while (loop->steps < due) {
        loop->frame = NextLatticeFrame();
        ++loop->steps;
    }
    return !loop->options.frames || loop->steps < loop->options.frames;
}

int Run(const TermOptions& options, const CellStyle& style, const TerminalType& type,
        ComposeFunction compose) {
    Loop loop;
    loop.compose = compose;
    loop.options = options;
    loop.style = style;
    loop.screen.paper = PaperOf(style);
    // GNU screen passes the mouse modes on and leaves them on after the program.
    const bool mouse = type.mouse && Environment("TERM").compare(0, 6, "screen") != 0;
    std::string problem;
    if (!OpenSession(type, mouse, &loop.session, &problem)) {
        std::fprintf(stderr, "vortigrid-term: %s\n", problem.c_str());
        return 1;
    }
    CatchSignals();
    StartMotion(options);
    if (options.frame) loop.frame = StillFrame(options.frame);
    EnterSession(&loop.session);
    const Clock::time_point start = Clock::now();
    Clock::time_point nextPicture = start;
    bool pictureShown = false;  // a still is written once, and again on a redraw
    std::string input;
    for (;;) {
        if (!CatchUp(&loop, start)) break;
        // Stopped, then continued in the background (bg), the terminal is the shell's; fg gives
        // it back without a SIGCONT, so the foreground is looked for here too.
        if (!loop.session.entered && InForeground(loop.session)) {
            EnterSession(&loop.session);
            loop.redraw = true;
            nextPicture = Clock::now();
        }
        const Clock::time_point now = Clock::now();
        const bool wanted = options.frame ? !pictureShown || loop.redraw : now >= nextPicture;
        if (loop.session.entered && !HasPending(loop.session) && wanted) {
            ComposePicture(&loop);
            pictureShown = true;
            nextPicture = now + kWriteInterval;
        }
        if (HasPending(loop.session) && !WritePending(&loop.session)) break;
        // In the background no input is read: it is the shell's, and reading would stop the
        // program again.
        pollfd fds[3] = {{loop.session.entered ? loop.session.input : -1, POLLIN, 0},
                         {signalPipe[0], POLLIN, 0},
                         {loop.session.output, POLLOUT, 0}};
        const nfds_t count = HasPending(loop.session) ? 3 : 2;
        // Wait for input, a signal, the terminal taking output, or the next picture's time.
        int timeout = loop.session.entered ? -1 : 100;  // in the background: look again
        if (loop.session.entered && !HasPending(loop.session)) {
            if (!options.frame) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    nextPicture - Clock::now());
                timeout = static_cast<int>(std::max<long long>(0, wait.count()) + 1);
            } else if (!pictureShown || loop.redraw) {
                timeout = 0;
            }
        }
        // --frames N ends by the clock, whatever the terminal takes.
        if (!options.frame && options.frames && (timeout < 0 || timeout > 10)) timeout = 10;
        if (poll(fds, count, timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char bytes[256];
            const ssize_t n = read(loop.session.input, bytes, sizeof bytes);
            if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) break;  // closed, EIO
            if (n > 0) {
                input.append(bytes, static_cast<std::size_t>(n));
                if (InputEnds(&input)) break;
            }
        }
        if (fds[1].revents & POLLIN) {
            unsigned char number = 0;
            bool end = false;
            while (read(signalPipe[0], &number, 1) == 1) {
                if (number == SIGTERM || number == SIGINT || number == SIGHUP) {
                    end = true;
                } else if (number == SIGWINCH) {
                    loop.redraw = true;
                    nextPicture = Clock::now();
                } else if (number == SIGTSTP) {
                    // Put the terminal back, then stop as the shell asked.
                    LeaveSession(&loop.session, kLeaveLimitMilliseconds);
                    signal(SIGTSTP, SIG_DFL);
                    raise(SIGTSTP);
                    Catch(SIGTSTP);
                } else if (number == SIGCONT && loop.session.entered &&
                           InForeground(loop.session)) {
                    // Stopped from outside (SIGSTOP) and continued, its shell may have set the
                    // terminal's modes meanwhile: raw mode and the modes again, the whole picture.
                    CutPending(&loop.session);
                    EnterSession(&loop.session);
                    loop.redraw = true;
                    nextPicture = Clock::now();
                }
            }
            if (end) break;
        }
    }
    LeaveSession(&loop.session, kLeaveLimitMilliseconds);
    return 0;
}

}  // namespace

int TermMain(int argc, char** argv, ComposeFunction compose) {
    TermOptions options;
    if (const int status = ParseTermOptions(argc, argv, &options); status >= 0) return status;
    TerminalFacts facts;
    facts.term = Environment("TERM");
    facts.colourTerm = Environment("COLORTERM");
    facts.utf8 = LocaleIsUtf8();
    const TerminalType type = ReadTerminalType(facts.term);
    facts.colours = type.colours;
    const CellStyle style = ChooseStyle(facts, options.colours, options.glyphs);
    const bool inTerminal = isatty(STDIN_FILENO), outTerminal = isatty(STDOUT_FILENO);
    if (options.frame && !outTerminal) return WriteStill(options, style);
    if (options.sizeGiven)
        return TermUsageError("--size is the size of a still written to a file; not on",
                              "a terminal");
    if (!inTerminal || !outTerminal) {
        std::fprintf(stderr, "vortigrid-term: standard %s is not a terminal\n",
                     inTerminal ? "output" : "input");
        return 1;
    }
    return Run(options, style, type, compose);
}
