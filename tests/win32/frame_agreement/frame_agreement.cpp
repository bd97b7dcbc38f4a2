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
#include "frame_comparison.h"
#include "win32/render_context.h"
#include "win32/render_target.h"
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
        DrawCaseFrame(c, windowSurface);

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
        // differ, in their last bits.
        const int tolerated = ToleratedPixels(c.width, c.height);
        EXPECT_GT(result.lit, c.width * c.height / 20) << "the reference frame is nearly empty";
        EXPECT_LT(angleDifference, 1e-9);
        EXPECT_EQ(result.unpaired, 0) << "differences that are not a line pixel moved one over";
        EXPECT_LE(result.differing, tolerated);
        if (angleDifference >= 1e-9 || result.unpaired != 0 || result.differing > tolerated)
            WriteDrawnFrame(directory, name, reference, drawn);
    }
}

}  // namespace
