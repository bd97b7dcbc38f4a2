// Cases that need an X server or a Wine prefix of their own (CMakeLists.txt starts one for each):
// screens of other shapes, a server without OpenGL, and the Windows 9x family's password, which
// rewrites the user's settings and the system's saver-running flag.
#include "saver_driver.h"

#include <cstdlib>

namespace {

using namespace saverdriver;

// An expectation handed down by CMakeLists.txt, or "" when this run has none.
std::string Expected(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
    return TRUE;
}

TEST(OwnDisplay, FullScreenCoversTheVirtualScreen) {
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    ASSERT_FALSE(monitors.empty());
    RECT all = monitors[0];
    for (const RECT& monitor : monitors) UnionRect(&all, &all, &monitor);
    const RECT virtualScreen = {
        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
        GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    std::printf("monitors seen: %zu, virtual screen %ld,%ld to %ld,%ld\n", monitors.size(),
                virtualScreen.left, virtualScreen.top, virtualScreen.right, virtualScreen.bottom);
    EXPECT_TRUE(EqualRect(&all, &virtualScreen));
    const std::string size = Expected("VORTIGRID_EXPECT_SCREEN");
    if (!size.empty()) {
        EXPECT_EQ(std::to_string(virtualScreen.right - virtualScreen.left) + "x" +
                      std::to_string(virtualScreen.bottom - virtualScreen.top),
                  size);
    }
    const std::string primary = Expected("VORTIGRID_EXPECT_PRIMARY");
    if (!primary.empty()) {
        EXPECT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                      std::to_string(GetSystemMetrics(SM_CYSCREEN)),
                  primary);
    }
    const std::string count = Expected("VORTIGRID_EXPECT_MONITORS");
    if (!count.empty()) {
        EXPECT_EQ(std::to_string(monitors.size()), count);
    }

    ChildProcess saver;
    ASSERT_TRUE(saver.Start(SaverCommand("/s")));
    const HWND window = WaitForSaverWindow(saver.id());
    ASSERT_NE(window, nullptr);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_TRUE(EqualRect(&rect, &virtualScreen))
        << rect.left << "," << rect.top << " to " << rect.right << "," << rect.bottom;
    // Waits for a drawn frame, however long a busy machine takes to draw one.
    PixelCount shown;
    PumpUntil(
        [&] {
            shown = CountScreenPixels(rect);
            return shown.lit > shown.pixels / 100;
        },
        15000);
    EXPECT_GT(shown.lit, shown.pixels / 100) << "nothing drawn";
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    DWORD code = 12345;
    ASSERT_TRUE(WaitExit(saver, 10000, &code));
    EXPECT_EQ(code, 0u);
}

TEST(OwnDisplay, WithoutOpenGlTheErrorBoxThenExitZero) {
    ChildProcess saver;
    ASSERT_TRUE(saver.Start(SaverCommand("/s")));
    const HWND box = WaitForTitle(saver.id(), "Error", 10000);
    ASSERT_NE(box, nullptr) << "no \"Error\" box";
    EXPECT_EQ(ClassOf(box), "#32770");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "the box has no owner";
    const std::string text = testsupport::MessageBoxText(box);
    EXPECT_NE(text.find("pixel format"), std::string::npos) << text;
    // The window is being created while the box is up; it is never shown.
    const HWND window = testsupport::WaitForWindow(saver.id(), kSaverClass, kSaverTitle, 0);
    EXPECT_NE(window, nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    DWORD code = 12345;
    ASSERT_TRUE(WaitExit(saver, 10000, &code));
    EXPECT_EQ(code, 0u);
}

const char kFlagProbe[] = "--report-saver-running-flag";

// The system's saver-running flag as a new process reads it. (Wine keeps the flag system-wide
// but each process caches it at its first read, so only a fresh reader sees later changes.)
bool SaverRunningFlag() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    ChildProcess reader;
    DWORD code = 2;
    if (!reader.Start("\"" + std::string(self) + "\" " + kFlagProbe) ||
        !WaitExit(reader, 10000, &code))
        ADD_FAILURE() << "the flag reader did not run";
    return code == 1;
}

std::vector<std::string> VerifierCalls(const std::string& log) {
    std::vector<std::string> calls;
    for (const std::string& line : testsupport::ReadStandInLog(log))
        if (line.rfind("VerifyScreenSavePwd ", 0) == 0) calls.push_back(line);
    return calls;
}

TEST(OwnPrefix, Win9xPasswordRefusedOnceThenAccepted) {
    testsupport::UsePasswordValue setting;
    ASSERT_TRUE(setting.SetWanted());
    ASSERT_TRUE(testsupport::InstallPasswordStandIn());
    ASSERT_TRUE(testsupport::PretendWin98For("vortigrid98.scr"));
    TempFolder folder("vortigrid-password");
    const std::string program = folder.CopyIn(testsupport::SaverPath(), "vortigrid98.scr");
    ASSERT_FALSE(program.empty());
    const std::string log = testsupport::StartStandInLog("password");
    SetEnvironmentVariableA("VORTIGRID_VERIFY_ANSWERS", "01");  // refuse, then accept
    ASSERT_FALSE(SaverRunningFlag()) << "the flag is set before we start";

    const POINT centre = {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    SetCursorPos(centre.x, centre.y);
    ChildProcess saver;
    ASSERT_TRUE(saver.Start(SaverCommand("/s", program)));
    SetEnvironmentVariableA("VORTIGRID_VERIFY_ANSWERS", nullptr);
    const HWND window = WaitForSaverWindow(saver.id());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window; }, 10000));
    EXPECT_TRUE(SaverRunningFlag()) << "a protected saver runs, and the system should know";
    Pump(300);

    // First dismissal: the verifier refuses, the saver stays.
    PressKey(VK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return VerifierCalls(log).size() >= 1; }, 5000)) << "not asked";
    Pump(700);  // well past the 200 ms in which further requests are refused unasked
    EXPECT_TRUE(saver.Running());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(VerifierCalls(log).size(), 1u);
    EXPECT_TRUE(SaverRunningFlag());

    // Second dismissal, by the mouse this time: asked again, accepted, the saver ends with 0.
    SetCursorPos(centre.x + 20, centre.y + 20);
    DWORD code = 12345;
    ASSERT_TRUE(WaitExit(saver, 10000, &code)) << "still running after an accepted password";
    EXPECT_EQ(code, 0u);
    const auto calls = VerifierCalls(log);
    ASSERT_EQ(calls.size(), 2u);
    const std::string asWindow = std::to_string(reinterpret_cast<std::uintptr_t>(window));
    EXPECT_EQ(calls[0], "VerifyScreenSavePwd " + asWindow + " 0");
    EXPECT_EQ(calls[1], "VerifyScreenSavePwd " + asWindow + " 1");
    EXPECT_FALSE(SaverRunningFlag()) << "the flag outlived the saver";
}

// Wine hands out a window handle with bit 31 set once a handle slot has been reused 0x8000 times;
// menus are the cheapest way to reuse the slot. Returns a parent window with such a handle.
std::unique_ptr<ParentWindow> HighHandleParent() {
    for (int attempt = 0; attempt < 70000; ++attempt) {
        HMENU menu = CreatePopupMenu();
        const bool high = reinterpret_cast<std::uintptr_t>(menu) & 0x80000000u;
        DestroyMenu(menu);
        if (!high) continue;
        auto parent = std::make_unique<ParentWindow>(ParentWindow::Unmanaged);
        if (reinterpret_cast<std::uintptr_t>(parent->get()) & 0x80000000u) return parent;
    }
    return nullptr;
}

TEST(OwnPrefix, PreviewInAParentWhoseHandleHasBit31Set) {
    // The settings dialog writes the handle's lower 32 bits; the saver widens them by zero
    // extension, which for such a handle is not the number the platform gave the parent but
    // names the same window. (A prefix of its own: the churning leaves its Wine server handing
    // out such handles from then on.)
    auto parent = HighHandleParent();
    ASSERT_NE(parent, nullptr) << "no window handle with bit 31 set came up";
    ChildProcess saver;
    ASSERT_TRUE(saver.Start(SaverCommand("/p " + Decimal(parent->get()))));
    const HWND preview = WaitForPreview(parent->get());
    DWORD early = 0;
    ASSERT_NE(preview, nullptr) << "parent " << parent->get() << ", saver "
                                << (saver.WaitExit(0, &early)
                                        ? "ended with " + std::to_string(early)
                                        : std::string("still running"));
    EXPECT_TRUE(SameWindow(GetParent(preview), parent->get()));
    parent->Destroy();
    DWORD code = 12345;
    ASSERT_TRUE(WaitExit(saver, 30000, &code)) << "the preview outlived its parent";
    EXPECT_EQ(code, 0u);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kFlagProbe) {
        BOOL running = FALSE;
        SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
        return running ? 1 : 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
