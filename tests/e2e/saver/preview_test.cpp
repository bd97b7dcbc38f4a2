// The preview as the display settings run it: the real saver, started with "/p HANDLE" for a
// window of ours, draws inside that window until the window goes away.
#include "saver_driver.h"

namespace {

using namespace saverdriver;

const int kWidth = 317, kHeight = 229;  // an odd size, so that nothing else has it

TEST(Preview, FillsTheParentDrawsIgnoresInputAndEndsWithTheParent) {
    ParentWindow parent(ParentWindow::Unmanaged, kWidth, kHeight);
    ASSERT_NE(parent.get(), nullptr);
    ChildProcess saver;
    ASSERT_TRUE(saver.Start(SaverCommand("/p " + Decimal(parent.get()))));
    const HWND preview = WaitForPreview(parent.get());
    ASSERT_NE(preview, nullptr);

    // Identity and placement: a child of exactly our client area, in the saver's process.
    DWORD owner = 0;
    GetWindowThreadProcessId(preview, &owner);
    EXPECT_EQ(owner, saver.id());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(preview, GWL_STYLE)),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
    EXPECT_EQ(GetWindowLongA(preview, GWL_EXSTYLE), 0);
    EXPECT_TRUE(SameWindow(GetParent(preview), parent.get()));
    RECT client, frame, parentClient;
    GetClientRect(preview, &client);
    GetWindowRect(preview, &frame);
    GetClientRect(parent.get(), &parentClient);
    MapWindowPoints(parent.get(), nullptr, reinterpret_cast<POINT*>(&parentClient), 2);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    EXPECT_TRUE(EqualRect(&frame, &parentClient));
    EXPECT_EQ(GetClassLongPtrA(preview, GCLP_HCURSOR), 0);

    // It draws: Wine keeps a child's OpenGL picture in an off-screen X window of the child's
    // size, which the X server lets us read. The lattice starts green and keeps moving.
    // The first look waits for a drawn frame and the second for a different one, however long a
    // busy machine takes to draw them: a blank or frozen picture never gives either.
    TempFolder scratch("vortigrid-preview");
    bool xOk = false;
    std::vector<PixelCount> first;
    PumpUntil(
        [&] {
            first = OffscreenGlWindows(kWidth, kHeight, scratch, &xOk);
            return !xOk || (first.size() == 1 && first[0].greenLit > first[0].pixels / 50);
        },
        15000);
    ASSERT_TRUE(xOk) << "the X side did not answer";
    ASSERT_EQ(first.size(), 1u) << "off-screen OpenGL windows of the preview's size";
    EXPECT_GT(first[0].greenLit, first[0].pixels / 50) << "lit green pixels of " << first[0].pixels;
    std::vector<PixelCount> second;
    EXPECT_TRUE(PumpUntil(
        [&] {
            second = OffscreenGlWindows(kWidth, kHeight, scratch, &xOk);
            return !xOk || second.size() != 1 || second[0].hash != first[0].hash;
        },
        15000))
        << "the picture did not change";
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].hash, first[0].hash) << "the picture did not change";

    // Input does not end a preview: a real click and real mouse travel over it, and real keys
    // while it has the keyboard focus (which a child of another process's window gets only when
    // the two threads share their input state).
    POINT centre = {kWidth / 2, kHeight / 2};
    ClientToScreen(preview, &centre);
    SetCursorPos(centre.x, centre.y);
    Pump(100);
    ClickLeft();
    SetCursorPos(centre.x + 40, centre.y + 30);
    const DWORD previewThread = GetWindowThreadProcessId(preview, nullptr);
    ASSERT_TRUE(AttachThreadInput(GetCurrentThreadId(), previewThread, TRUE));
    SetForegroundWindow(parent.get());
    SetFocus(preview);
    EXPECT_EQ(GetForegroundWindow(), parent.get());
    EXPECT_EQ(GetFocus(), preview);
    PressKey(VK_SPACE);
    PressKey('A');
    Pump(300);
    AttachThreadInput(GetCurrentThreadId(), previewThread, FALSE);
    PostMessageA(preview, WM_SYSKEYDOWN, VK_MENU, 0x20000000);
    PostMessageA(preview, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    Pump(800);
    EXPECT_TRUE(saver.Running());
    EXPECT_TRUE(IsWindow(preview));

    // The settings dialog closes: the preview ends by itself and leaves nothing behind.
    // Without its parent a preview that did not end would run on for good; the limit only keeps
    // such a failure from hanging.
    parent.Destroy();
    DWORD code = 12345;
    ASSERT_TRUE(WaitExit(saver, 30000, &code)) << "the preview outlived its parent";
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(IsWindow(preview));
    EXPECT_TRUE(TopLevelWindowsOf(saver.id()).empty());
    // The X server lets go of an ended program's windows when it gets to its closed connection,
    // which on a busy machine can be a while after the exit: a window left for good stays.
    std::vector<PixelCount> after;
    PumpUntil(
        [&] {
            after = OffscreenGlWindows(kWidth, kHeight, scratch, &xOk);
            return !xOk || after.empty();
        },
        10000);
    EXPECT_TRUE(xOk);
    EXPECT_TRUE(after.empty()) << "an off-screen OpenGL window of the preview is left";
}

}  // namespace
