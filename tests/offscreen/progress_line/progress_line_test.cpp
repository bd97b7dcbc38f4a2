#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "offscreen/progress_line.h"

namespace {

using namespace std::chrono_literals;

// A terminal of the test's own: what is written to it is kept, its width and the time are set.
class FakeTerminal {
public:
    FakeTerminal() : stream_(open_memstream(&buffer_, &length_)) {}
    ~FakeTerminal() {
        std::fclose(stream_);
        std::free(buffer_);
    }
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    ProgressTerminal Terminal(bool isTerminal = true) {
        ProgressTerminal terminal;
        terminal.stream = stream_;
        terminal.isTerminal = isTerminal;
        terminal.columns = [this] { return columns; };
        terminal.now = [this] { return now; };
        return terminal;
    }
    // What was written since the last call.
    std::string Written() {
        std::fflush(stream_);
        const std::string all(buffer_, length_);
        const std::string fresh = all.substr(read_);
        read_ = all.size();
        return fresh;
    }

    int columns = 0;
    std::chrono::steady_clock::time_point now{};

private:
    char* buffer_ = nullptr;
    std::size_t length_ = 0, read_ = 0;
    std::FILE* stream_;
};

// At most four lines a second: the first a quarter of a second in (a short render shows none),
// each next one a quarter of a second after the last one drawn, however often it is asked for.
// The rate and the time left follow the clock handed in.
TEST(ProgressLine, RedrawsAtMostEveryQuarterSecondAndCountsByItsClock) {
    FakeTerminal terminal;
    ProgressLine line(true, terminal.Terminal());
    line.Start();
    terminal.now += 249ms;
    line.ShowFrames(1, 200);
    EXPECT_EQ(terminal.Written(), "") << "drawn before a quarter of a second";

    terminal.now += 1ms;
    line.ShowFrames(2, 200);
    EXPECT_EQ(terminal.Written(),
              "\rvortigrid-render: 2 of 200 frames, 8.0 frames a second, 25 s left");

    terminal.now += 200ms;
    line.ShowFrames(4, 200);
    EXPECT_EQ(terminal.Written(), "") << "drawn again before a quarter of a second";

    terminal.now = std::chrono::steady_clock::time_point{} + 10s;
    line.ShowFrames(50, 200);
    const std::string longer = "vortigrid-render: 50 of 200 frames, 5.0 frames a second, 30 s left";
    EXPECT_EQ(terminal.Written(), "\r" + longer);

    terminal.now += 250ms;
    line.ShowSteps(1, 4);
    // Spaces over the end of the longer line before.
    const std::string shorter = "vortigrid-render: 1 of 4 frames stepped (25%)";
    EXPECT_EQ(terminal.Written(),
              "\r" + shorter + std::string(longer.size() - shorter.size(), ' '));

    line.Clear();
    EXPECT_EQ(terminal.Written(), "\r" + std::string(shorter.size(), ' ') + "\r");
    line.Clear();
    EXPECT_EQ(terminal.Written(), "") << "cleared twice";
}

// A line as wide as the terminal or wider would wrap, and the carriage return would then redraw
// only its last row: it is cut to one column less than the terminal has, at each redraw, since
// the terminal may be resized during a render. A width not known leaves it whole.
TEST(ProgressLine, StaysWithinTheTerminalsWidthAtEachRedraw) {
    const std::string full = "vortigrid-render: 3 of 9 frames stepped (33%)";  // 45 characters
    struct Case {
        int columns;
        std::size_t shown;
    } cases[] = {{0, 45}, {1, 45}, {20, 19}, {45, 44}, {46, 45}, {200, 45}};
    FakeTerminal terminal;
    ProgressLine line(true, terminal.Terminal());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        terminal.columns = c.columns;
        terminal.now += 250ms;
        line.ShowSteps(3, 9);
        const std::string written = terminal.Written();
        ASSERT_FALSE(written.empty());
        // What the last line left beyond this one is blanked, within the width too.
        EXPECT_EQ(written.substr(0, c.shown + 1), "\r" + full.substr(0, c.shown));
        EXPECT_EQ(written.find_first_not_of(' ', c.shown + 1), std::string::npos);
    }
}

// Not wanted (--quiet) or not a terminal (a pipe, a file): nothing at all, ever.
TEST(ProgressLine, WritesNothingUnlessWantedOnATerminal) {
    const struct {
        bool wanted, isTerminal;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wanted << ", terminal " << c.isTerminal);
        FakeTerminal terminal;
        {
            ProgressLine line(c.wanted, terminal.Terminal(c.isTerminal));
            terminal.now += 10s;
            EXPECT_FALSE(line.Due());
            line.ShowSteps(1, 2);
            line.ShowFrames(1, 2);
            line.Clear();
        }
        EXPECT_EQ(terminal.Written(), "");
    }
}

}  // namespace
