// How far a long render is, on one line of standard error, only when that is a terminal: redrawn
// in place at most four times a second and cleared when the work ends or fails, so that nothing
// of it is left on the screen and a script's output (standard error not a terminal) is unchanged.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Where the line goes and what it asks of it: whether the stream is a terminal, the terminal's
// width now (it may be resized during a render), and the time. StandardError() is the real one;
// a test hands in its own.
struct ProgressTerminal {
    std::FILE* stream = nullptr;
    bool isTerminal = false;
    std::function<int()> columns;  // 0 when the width is not known
    std::function<std::chrono::steady_clock::time_point()> now;

    static ProgressTerminal StandardError();
};

class ProgressLine {
public:
    // Shown only when wanted and the stream is a terminal.
    explicit ProgressLine(bool wanted,
                          ProgressTerminal terminal = ProgressTerminal::StandardError());
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether a redraw is due: shown, and a quarter of a second since the last one.
    bool Due() const;
    // The schedule stepped towards a first frame: stepped of all steps.
    void ShowSteps(std::uint64_t stepped, std::uint64_t all);
    // The frames of a GIF: done of all, with the rate since Start and the time that leaves.
    void Start();
    void ShowFrames(std::uint64_t done, std::uint64_t all);
    // Removes the line, leaving the cursor where it was before the first one.
    void Clear();

private:
    void Draw(std::string text);
    ProgressTerminal terminal_;
    bool shown_ = false;
    std::size_t drawnLength_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_, started_;
};
