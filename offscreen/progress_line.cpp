/*
 * Formats progress as text and redraws it over itself on one terminal line. ShowSteps and
 * ShowFrames return at once unless Due allows a redraw, then hand their text to Draw. Draw records
 * the length and time of what it drew: the time holds back the next redraw, and the length tells
 * Draw and Clear how much to blank out.
 */
#include "offscreen/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {
const auto kInterval = std::chrono::milliseconds(250);

std::string Duration(double seconds) {
    // Rounds to the nearest second before choosing the units, so 59.6 becomes 60 and reads "1 min
    // 0 s". From an hour up the seconds are dropped: 3725 reads "1 h 2 min".
    const auto whole = static_cast<std::uint64_t>(seconds + 0.5);
    char text[64];
    if (whole < 60)
        std::snprintf(text, sizeof text, "%" PRIu64 " s", whole);
    else if (whole < 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 " min %" PRIu64 " s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%" PRIu64 " h %" PRIu64 " min", whole / 3600,
                      whole / 60 % 60);
    return text;
}
}  // namespace

ProgressTerminal ProgressTerminal::StandardError() {
    ProgressTerminal terminal;
    terminal.stream = stderr;
    terminal.isTerminal = isatty(STDERR_FILENO) == 1;
    terminal.columns = [] {
        winsize size = {};
        return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? static_cast<int>(size.ws_col) : 0;
    };
    terminal.now = [] { return std::chrono::steady_clock::now(); };
    return terminal;
}

// The first line comes a quarter of a second in: a short render shows none.
ProgressLine::ProgressLine(bool wanted, ProgressTerminal terminal)
    : terminal_(std::move(terminal)),
      shown_(wanted && terminal_.isTerminal),
      lastDrawn_(terminal_.now()),
      started_(lastDrawn_) {}

// A hidden line does not even read the clock.
bool ProgressLine::Due() const { return shown_ && terminal_.now() - lastDrawn_ >= kInterval; }

void ProgressLine::ShowSteps(std::uint64_t stepped, std::uint64_t all) {
    if (!Due()) return;
    char text[160];
    // The percentage is cut, not rounded: 999 of 1000 shows 99%. It divides by all, which must be
    // above zero.
    std::snprintf(text, sizeof text,
                  "vortigrid-render: %" PRIu64 " of %" PRIu64 " frames stepped (%d%%)", stepped,
                  all, static_cast<int>(100.0 * stepped / all));
    Draw(text);
}

// Restarts the clock for the rate, so that time spent stepping to the first frame does not count.
void ProgressLine::Start() { started_ = terminal_.now(); }

void ProgressLine::ShowFrames(std::uint64_t done, std::uint64_t all) {
    if (!Due()) return;
    char text[200];
    const int length = std::snprintf(
        text, sizeof text, "vortigrid-render: %" PRIu64 " of %" PRIu64 " frames", done, all);
    const std::chrono::duration<double> elapsed = terminal_.now() - started_;
    // No rate exists before the first frame is done. With 50 of 200 done in 10 seconds the rate is
    // 5.0, and the 150 left give "30 s left".
    if (done > 0 && elapsed.count() > 0) {
        const double rate = done / elapsed.count();
        std::snprintf(text + length, sizeof text - length, ", %.1f frames a second, %s left", rate,
                      Duration(std::ceil((all - done) / rate)).c_str());
    }
    Draw(text);
}

void ProgressLine::Draw(std::string text) {
    // A line longer than the terminal would wrap, and the carriage return would then redraw
    // only its last row.
    const int columns = terminal_.columns();
    // At 80 columns the text is cut to 79 characters; an unknown width, given as 0, cuts nothing.
    if (columns > 1 && text.size() >= static_cast<std::size_t>(columns))
        text.resize(static_cast<std::size_t>(columns) - 1);
    // Taken before the padding, so that drawnLength_ counts only visible text: 60 characters after
    // 64 get 4 spaces, and 60 is remembered.
    const std::size_t length = text.size();
    // Spaces over what is left of a longer line before: no terminal escapes needed.
    if (length < drawnLength_) text.append(drawnLength_ - length, ' ');
    std::fprintf(terminal_.stream, "\r%s", text.c_str());
    std::fflush(terminal_.stream);
    drawnLength_ = length;
    lastDrawn_ = terminal_.now();
}

void ProgressLine::Clear() {
    // The zero length makes a second call do nothing, as when the destructor follows an explicit
    // Clear.
    if (!shown_ || drawnLength_ == 0) return;
    std::fprintf(terminal_.stream, "\r%s\r", std::string(drawnLength_, ' ').c_str());
    std::fflush(terminal_.stream);
    drawnLength_ = 0;
}
