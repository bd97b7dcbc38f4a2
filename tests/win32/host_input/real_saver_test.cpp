// The windows the real RunSaver makes, read back from them while it runs: their class as it was
// registered and their styles as they were created, full screen and as a preview; and the power
// status that a full-screen run takes at its start, against which a later status change is judged.
#include <gtest/gtest.h>

#include "real_saver.h"
#include "saver_chain.h"

namespace {

class RealSaverWindow : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::ResetHost();
        hosttest::UnregisterSaverClass();
    }
    void TearDown() override {
        hosttest::ResetHost();
        hosttest::UnregisterSaverClass();
    }
};

struct Identity {
    ULONG_PTR classStyle = 0, classExtra = 0, windowExtra = 0;
    ULONG_PTR procedure = 0, module = 0, icon = 0, cursor = 0, brush = 0, menu = 0;
    DWORD style = 0, extendedStyle = 0;
    UINT autoPlayMessage = 12345;
    bool aliveAfterAutoPlayQuery = false;
};

Identity ReadIdentity(HWND window) {
    Identity seen;
    seen.classStyle = GetClassLongPtrA(window, GCL_STYLE);
    seen.classExtra = GetClassLongPtrA(window, GCL_CBCLSEXTRA);
    seen.windowExtra = GetClassLongPtrA(window, GCL_CBWNDEXTRA);
    seen.procedure = GetClassLongPtrA(window, GCLP_WNDPROC);
    seen.module = GetClassLongPtrA(window, GCLP_HMODULE);
    seen.icon = GetClassLongPtrA(window, GCLP_HICON);
    seen.cursor = GetClassLongPtrA(window, GCLP_HCURSOR);
    seen.brush = GetClassLongPtrA(window, GCLP_HBRBACKGROUND);
    seen.menu = GetClassLongPtrA(window, GCLP_MENUNAME);
    seen.style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    seen.extendedStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    seen.autoPlayMessage = hostState.autoPlayMessage;
    // Outside the 9x family the shell's query is not registered, so it is just another message.
    SendMessageA(window, RegisterWindowMessageA("QueryCancelAutoPlay"), 0, 0);
    Sleep(200);
    seen.aliveAfterAutoPlayQuery = IsWindow(window) != FALSE;
    return seen;
}

TEST_F(RealSaverWindow, ClassAndStylesAreThoseOfTheTables) {
    ASSERT_FALSE(hostState.onWin9x);
    struct Case {
        const char* name;
        bool preview;
        DWORD style, extendedStyle;
    };
    const Case cases[] = {
        {"full screen", false, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
         WS_EX_TOPMOST},
        {"preview", true, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::ResetHost();
        hosttest::UnregisterSaverClass();
        HWND parent = c.preview ? hosttest::CreatePreviewParent() : nullptr;
        if (parent) ShowWindow(parent, SW_SHOWNA);
        Identity seen;
        const hosttest::SaverRun run =
            hosttest::RunRealSaver(parent, [&](HWND window) { seen = ReadIdentity(window); });
        ASSERT_TRUE(run.windowFound);
        EXPECT_EQ(run.result, 0);

        EXPECT_EQ(seen.classStyle,
                  static_cast<ULONG_PTR>(CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(seen.procedure, reinterpret_cast<ULONG_PTR>(&HostFrameProc));
        EXPECT_EQ(seen.classExtra, 0u);
        EXPECT_EQ(seen.windowExtra, 0u);
        EXPECT_EQ(seen.module, reinterpret_cast<ULONG_PTR>(GetModuleHandleA(nullptr)));
        EXPECT_EQ(seen.icon, 0u) << "the executable carries no icon resource";
        EXPECT_EQ(seen.cursor, 0u);
        EXPECT_EQ(seen.brush, reinterpret_cast<ULONG_PTR>(GetStockObject(BLACK_BRUSH)));
        EXPECT_EQ(seen.menu, 0u);
        EXPECT_EQ(seen.style, c.style) << std::hex << seen.style;
        EXPECT_EQ(seen.extendedStyle, c.extendedStyle) << std::hex << seen.extendedStyle;
        EXPECT_EQ(seen.autoPlayMessage, 0u) << "registered outside the 9x family";
        EXPECT_TRUE(seen.aliveAfterAutoPlayQuery);
        if (parent) DestroyWindow(parent);
    }
}

// The AC line status a replaced GetSystemPowerStatus reports (the program's own calls go through
// this executable's import table); the rest of the status is the platform's.
typedef BOOL(WINAPI* PowerStatusFunction)(SYSTEM_POWER_STATUS*);
PowerStatusFunction platformPowerStatus = nullptr;
BYTE reportedAcLine = 0;
BOOL WINAPI ReportPowerStatus(SYSTEM_POWER_STATUS* status) {
    const BOOL ok = platformPowerStatus(status);
    status->ACLineStatus = reportedAcLine;
    return ok;
}

TEST_F(RealSaverWindow, APowerStatusNoticeClosesOnlyWhenTheLineDiffersFromTheOneAtStart) {
    SYSTEM_POWER_STATUS power;
    ASSERT_TRUE(GetSystemPowerStatus(&power));
    const BYTE atStart = power.ACLineStatus;
    // Unknown is also the status a run that never read one would hold, so it could not tell.
    ASSERT_NE(atStart, AC_LINE_UNKNOWN) << "Wine reports no AC line status here";

    // Unchanged: the real platform's status, as at the start.
    bool aliveUnchanged = false;
    hosttest::SaverRun run = hosttest::RunRealSaver(nullptr, [&](HWND window) {
        SendMessageA(window, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
        Sleep(500);
        aliveUnchanged = IsWindow(window) != FALSE;
    });
    ASSERT_TRUE(run.windowFound);
    EXPECT_TRUE(aliveUnchanged) << "the status read at the start was not the one compared";

    // Changed: the machine reports another status once the saver runs. Wine's status comes from
    // the host's power supply, which a test cannot switch, so the program's call is answered
    // here.
    hosttest::ResetHost();
    hosttest::UnregisterSaverClass();
    void** slot = hosttest::FindImportSlot("kernel32.dll", "GetSystemPowerStatus");
    ASSERT_NE(slot, nullptr);
    platformPowerStatus = reinterpret_cast<PowerStatusFunction>(*slot);
    reportedAcLine = atStart == 1 ? 0 : 1;
    bool goneChanged = false;
    run = hosttest::RunRealSaver(nullptr, [&](HWND window) {
        hosttest::WriteImportSlot(slot, reinterpret_cast<void*>(&ReportPowerStatus));
        SendMessageA(window, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
        goneChanged = hosttest::WaitUntilGone(window, 10000);
    });
    hosttest::WriteImportSlot(slot, reinterpret_cast<void*>(platformPowerStatus));
    ASSERT_TRUE(run.windowFound);
    EXPECT_TRUE(goneChanged) << "a changed AC line did not end the saver";
    EXPECT_EQ(run.result, 0);
}

}  // namespace
