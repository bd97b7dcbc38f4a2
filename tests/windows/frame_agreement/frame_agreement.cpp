// The same frame drawn in a real window under Wine, through the program's own pixel format and
// context set-up, and drawn natively offscreen (the reference files of frame_reference): they
// must agree pixel for pixel, but for line pixels that fell one pixel over (see Compare).
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_cases.h"
#include "scene/render_context.h"
#include "scene/render_target.h"
#include "win_process.h"

namespace {

const char kClassName[] = "FrameAgreement";

bool ReadReference(const std::string& path, FrameHeader* header,
                   std::vector<std::uint8_t>* pixels) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = std::fread(header, sizeof *header, 1, file) == 1 &&
              std::memcmp(header->magic, kFrameMagic, sizeof kFrameMagic) == 0;
    if (ok) {
        pixels->resize(static_cast<std::size_t>(header->width) * header->height * 4);
        ok = std::fread(pixels->data(), 1, pixels->size(), file) == pixels->size();
    }
    std::fclose(file);
    return ok;
}

// Both sides run the same Mesa rasteriser, yet where a line passes exactly between two pixels the
// offscreen surface and the window's surface may light different ones of the two: one pixel
// loses that line's contribution and a neighbour gains it. Those pairs are tolerated; anything
// else (a wrong colour, position or a missing line) leaves differences that pair with nothing.
struct Comparison {
    int differing = 0;  // pixels whose colour differs
    int unpaired = 0;   // of those, the ones that are not half of a moved line pixel
    int largest = 0;    // largest difference in one channel
    int lit = 0;        // lit pixels of the reference
};

Comparison Compare(const std::vector<std::uint8_t>& drawn,
                   const std::vector<std::uint8_t>& expected, int width, int height) {
    Comparison result;
    std::vector<int> difference(drawn.size(), 0);
    std::vector<bool> differs(drawn.size() / 4, false);
    for (std::size_t p = 0; p < drawn.size(); p += 4) {
        for (int channel = 0; channel < 3; ++channel) {  // the window's alpha is not the scene's
            difference[p + channel] = drawn[p + channel] - expected[p + channel];
            result.largest = std::max(result.largest, std::abs(difference[p + channel]));
            differs[p / 4] = differs[p / 4] || difference[p + channel] != 0;
        }
        result.lit += (expected[p] | expected[p + 1] | expected[p + 2]) != 0;
    }
    std::vector<bool> paired(differs.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int pixel = y * width + x;
            if (!differs[pixel]) continue;
            ++result.differing;
            if (paired[pixel]) continue;
            for (int dy = -1; dy <= 1 && !paired[pixel]; ++dy) {
                for (int dx = -1; dx <= 1 && !paired[pixel]; ++dx) {
                    const int nx = x + dx, ny = y + dy, neighbour = ny * width + nx;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height ||
                        !differs[neighbour] || paired[neighbour])
                        continue;
                    bool opposite = true;
                    for (int channel = 0; channel < 3; ++channel)
                        opposite = opposite && difference[pixel * 4 + channel] ==
                                                   -difference[neighbour * 4 + channel];
                    if (opposite) paired[pixel] = paired[neighbour] = true;
                }
            }
            result.unpaired += !paired[pixel];
        }
    }
    return result;
}

// For a failing case, what the window showed, beside the reference and in its format.
void WriteDrawnFrame(const char* directory, const std::string& name, const FrameHeader& header,
                     const std::vector<std::uint8_t>& drawn) {
    const std::string path = testsupport::WindowsPath(std::string(directory) + "/drawn_" + name);
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&header, sizeof header, 1, file);
        std::fwrite(drawn.data(), 1, drawn.size(), file);
        std::fclose(file);
        std::printf("drawn frame written to %s\n", path.c_str());
    }
}

// A top-level window whose client area is exactly the drawing area, with the class style the
// scene's windows have, showing the scene through the program's own render context.
class SceneWindow {
public:
    SceneWindow(int width, int height) {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassA(&windowClass);  // fails harmlessly from the second window on
        window_ = CreateWindowExA(0, kClassName, "Frame agreement", WS_POPUP, 0, 0, width, height,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!window_) return;
        // Shown without activation: Wine on a display with no window manager then leaves the
        // window unmanaged, and hiding it later costs no two-second wait for a manager's answer.
        ShowWindow(window_, SW_SHOWNA);
        ready_ = CreateRenderContext(window_);
        // The frames here are drawn on request; the scene's own timer would step the schedule.
        if (ready_) KillTimer(window_, renderTarget.timerId);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    ~SceneWindow() {
        if (ready_) DestroyRenderContext(window_);
        if (window_) DestroyWindow(window_);
    }
    SceneWindow(const SceneWindow&) = delete;
    SceneWindow& operator=(const SceneWindow&) = delete;

    bool ready() const { return ready_; }

private:
    HWND window_ = nullptr;
    bool ready_ = false;
};

TEST(FrameAgreement, WindowFramesMatchTheOffscreenReference) {
    const char* directory = std::getenv("VORTIGRID_FRAME_REFERENCE");
    ASSERT_NE(directory, nullptr) << "VORTIGRID_FRAME_REFERENCE names no reference directory";

    for (const FrameCase& c : kFrameCases) {
        const std::string name = FrameFileName(c);
        SCOPED_TRACE(name);
        FrameHeader reference;
        std::vector<std::uint8_t> expected;
        ASSERT_TRUE(ReadReference(testsupport::WindowsPath(std::string(directory) + "/" + name),
                                  &reference, &expected))
            << "no reference frame " << name << " in " << directory;
        ASSERT_EQ(reference.width, static_cast<std::uint32_t>(c.width));
        ASSERT_EQ(reference.height, static_cast<std::uint32_t>(c.height));

        SceneWindow window(c.width, c.height);
        ASSERT_TRUE(window.ready());
        ASSERT_EQ(renderTarget.clientWidth, c.width);
        ASSERT_EQ(renderTarget.clientHeight, c.height);
        DrawCaseFrame(c);

        // The frame just presented is still in the back buffer: the format promises neither copy
        // nor exchange, but Mesa's buffers keep it, and no other window can cover it there.
        std::vector<std::uint8_t> drawn(expected.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());

        const Comparison result = Compare(drawn, expected, c.width, c.height);
        double angleDifference = 0;
        for (int i = 0; i < 3; ++i)
            angleDifference = std::max(angleDifference,
                                       std::fabs(motionSchedule.angles[i] - reference.angles[i]));
        std::printf(
            "%s: %d of %d pixels differ (%d unpaired), largest channel difference %d; "
            "%d lit; angles differ by %g degrees\n",
            name.c_str(), result.differing, c.width * c.height, result.unpaired, result.largest,
            result.lit, angleDifference);
        // The schedule is the same arithmetic on both sides; only the C libraries' sines may
        // differ, in their last bits. Moved line pixels: 12 of 230400 at most, as measured here.
        const int tolerated = c.width * c.height / 1000;
        EXPECT_GT(result.lit, c.width * c.height / 20) << "the reference frame is nearly empty";
        EXPECT_LT(angleDifference, 1e-9);
        EXPECT_EQ(result.unpaired, 0) << "differences that are not a line pixel moved one over";
        EXPECT_LE(result.differing, tolerated);
        if (angleDifference >= 1e-9 || result.unpaired != 0 || result.differing > tolerated)
            WriteDrawnFrame(directory, name, reference, drawn);
    }
}

}  // namespace
