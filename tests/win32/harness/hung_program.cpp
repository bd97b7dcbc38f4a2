// A test program for the harness itself: one case passes, the others hang or end the process in
// the middle of a case, as a broken program under test would.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

TEST(Subject, Passes) { SUCCEED(); }

// Waits for messages that never come, as a window test does when what it waits for is broken.
TEST(Subject, Hangs) {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
}

// Leaves in the middle of a case with the exit code of success.
TEST(Subject, EndsTheProcessWithZero) { ExitProcess(0); }
