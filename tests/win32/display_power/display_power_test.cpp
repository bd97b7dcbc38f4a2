// The display turning off ends a full-screen saver. The notifications come from the platform's
// power manager, which Wine does not drive and no other process can imitate (the setting travels
// as a pointer), so they are delivered here to real saver windows, in the process, as the
// platform delivers them: sent to the window procedure, the first one from inside registration.
// The registration functions the program looks up at run time are recorders that stand where the
// platform's are, through the lookup itself.
#include <gtest/gtest.h>

#include "win32/display_power.h"
#include "saver_chain.h"

#include <vector>

using hosttest::TakeCloseRequests;

namespace {

// A power setting change as the platform sends it: the setting, and a DWORD of data.
struct SettingChange {
    GUID setting;
    DWORD length;
    DWORD value;
};

LRESULT Deliver(HWND window, const SettingChange& change) {
    POWERBROADCAST_SETTING* sent = nullptr;
    unsigned char buffer[sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)] = {};
    sent = reinterpret_cast<POWERBROADCAST_SETTING*>(buffer);
    sent->PowerSetting = change.setting;
    sent->DataLength = change.length;
    std::memcpy(sent->Data, &change.value, sizeof change.value);
    return SendMessageA(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                        reinterpret_cast<LPARAM>(sent));
}

// GUID_ACDC_POWER_SOURCE: a power setting the saver never asks for.
const GUID kPowerSource = {
    0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};

struct Registration {
    HANDLE recipient;
    GUID setting;
    DWORD flags;
    HANDLE handle;
};

// What the looked-up functions were asked. Registering answers, as the platform does, with the
// current state at once: the display is on.
struct PowerRecorder {
    std::vector<Registration> registered;
    std::vector<HANDLE> unregistered;
    int closesDuringRegistration = 0;
    bool offer = true;  // whether the platform has the functions at all
};
PowerRecorder recorder;

HANDLE WINAPI RecordRegister(HANDLE recipient, const GUID* setting, DWORD flags) {
    HANDLE handle =
        reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x5000 + recorder.registered.size()));
    recorder.registered.push_back({recipient, *setting, flags, handle});
    HWND window = static_cast<HWND>(recipient);
    Deliver(window, {*setting, sizeof(DWORD), 1});
    recorder.closesDuringRegistration += TakeCloseRequests(window);
    return handle;
}

BOOL WINAPI RecordUnregister(HANDLE handle) {
    recorder.unregistered.push_back(handle);
    return TRUE;
}

typedef FARPROC(WINAPI* GetProcAddressFunction)(HMODULE, LPCSTR);
GetProcAddressFunction realGetProcAddress = nullptr;

FARPROC WINAPI LookUp(HMODULE module, LPCSTR name) {
    const bool byName = reinterpret_cast<UINT_PTR>(name) > 0xFFFF;
    if (byName && module == GetModuleHandleA("USER32.DLL")) {
        if (std::strcmp(name, "RegisterPowerSettingNotification") == 0)
            return recorder.offer
                       ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordRegister))
                       : nullptr;
        if (std::strcmp(name, "UnregisterPowerSettingNotification") == 0)
            return recorder.offer
                       ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordUnregister))
                       : nullptr;
    }
    return realGetProcAddress(module, name);
}

class DisplayPower : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::ResetHost();
        recorder = PowerRecorder{};
        slot_ = hosttest::FindImportSlot("kernel32.dll", "GetProcAddress");
        ASSERT_NE(slot_, nullptr);
        realGetProcAddress = reinterpret_cast<GetProcAddressFunction>(
            hosttest::WriteImportSlot(slot_, reinterpret_cast<void*>(&LookUp)));
    }
    void TearDown() override {
        hosttest::ResetHost();
        if (slot_) hosttest::WriteImportSlot(slot_, reinterpret_cast<void*>(realGetProcAddress));
    }

    void** slot_ = nullptr;
};

TEST_F(DisplayPower, AFullScreenSaverRegistersForBothAndReleasesThemWithItsWindow) {
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(recorder.registered.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(recorder.registered[0].setting, kConsoleDisplayState));
    EXPECT_TRUE(IsEqualGUID(recorder.registered[1].setting, kMonitorPowerOn));
    for (const Registration& r : recorder.registered) {
        EXPECT_EQ(r.recipient, window);
        EXPECT_EQ(r.flags, static_cast<DWORD>(DEVICE_NOTIFY_WINDOW_HANDLE)) << "a window handle";
    }
    EXPECT_EQ(recorder.closesDuringRegistration, 0) << "registration's own 'on' ends nothing";
    EXPECT_TRUE(recorder.unregistered.empty());

    DestroyWindow(window);
    ASSERT_EQ(recorder.unregistered.size(), 2u);
    EXPECT_EQ(recorder.unregistered[0], recorder.registered[0].handle);
    EXPECT_EQ(recorder.unregistered[1], recorder.registered[1].handle);
    EXPECT_TRUE(hosttest::TakeQuit());
}

TEST_F(DisplayPower, APreviewAndAPlatformWithoutTheFunctionsRegisterNothing) {
    HWND parent = hosttest::CreatePreviewParent();
    HWND preview = hosttest::CreatePreviewSaver(parent);
    ASSERT_NE(preview, nullptr);
    DestroyWindow(parent);
    EXPECT_TRUE(recorder.registered.empty()) << "the preview";
    EXPECT_TRUE(recorder.unregistered.empty());

    // The Windows 9x family, NT 4 and XP have neither function.
    hosttest::ResetHost();
    recorder.offer = false;
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(hostState.displayStateNotification, nullptr);
    DestroyWindow(window);
    EXPECT_TRUE(recorder.registered.empty() && recorder.unregistered.empty());
}

TEST_F(DisplayPower, OnlyTheDisplayGoingOffEndsTheSaverOfAllPowerSettingChanges) {
    const struct Case {
        const char* name;
        SettingChange change;
        int closes;
    } cases[] = {
        {"display off", {kConsoleDisplayState, sizeof(DWORD), 0}, 1},
        {"display on", {kConsoleDisplayState, sizeof(DWORD), 1}, 0},
        {"display dimmed", {kConsoleDisplayState, sizeof(DWORD), 2}, 0},
        {"display state 3", {kConsoleDisplayState, sizeof(DWORD), 3}, 1},
        {"display state without its data", {kConsoleDisplayState, 0, 1}, 1},
        {"monitor off", {kMonitorPowerOn, sizeof(DWORD), 0}, 1},
        {"monitor on", {kMonitorPowerOn, sizeof(DWORD), 1}, 0},
        {"monitor 2", {kMonitorPowerOn, sizeof(DWORD), 2}, 1},
        {"power source, on battery", {kPowerSource, sizeof(DWORD), 1}, 1},
        {"power source, on mains", {kPowerSource, sizeof(DWORD), 0}, 1},
    };
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(window, c.change);
        EXPECT_EQ(TakeCloseRequests(window), c.closes);
    }
    // The message without a setting at all.
    SendMessageA(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0);
    EXPECT_EQ(TakeCloseRequests(window), 1) << "no setting";

    // The preview ends by nothing of this.
    HWND parent = hosttest::CreatePreviewParent();
    HWND preview = hosttest::CreatePreviewSaver(parent);
    ASSERT_NE(preview, nullptr);
    Deliver(preview, {kConsoleDisplayState, sizeof(DWORD), 0});
    EXPECT_EQ(TakeCloseRequests(preview), 0) << "the preview";
    DestroyWindow(parent);
}

TEST_F(DisplayPower, TheDisplayGoingOffEndsTheRunAsAnyDismissalDoes) {
    // The close request runs the saver's usual course: the window is destroyed, the
    // notifications released and the loop asked to end.
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    Deliver(window, {kConsoleDisplayState, sizeof(DWORD), 0});
    EXPECT_TRUE(hosttest::PumpUntilDestroyed(window, 5000));
    EXPECT_EQ(recorder.unregistered.size(), 2u);
    EXPECT_TRUE(hosttest::TakeQuit());
}

TEST_F(DisplayPower, ThePlatformsOwnFunctionsAreFoundAndUsed) {
    // Wine has both (they register nothing real there); the saver finds and uses them.
    hosttest::WriteImportSlot(slot_, reinterpret_cast<void*>(realGetProcAddress));
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(hostState.unregisterPowerSetting, nullptr);
    EXPECT_NE(hostState.displayStateNotification, nullptr);
    EXPECT_NE(hostState.monitorPowerNotification, nullptr);
    EXPECT_EQ(TakeCloseRequests(window), 0);
    DestroyWindow(window);
    EXPECT_EQ(hostState.displayStateNotification, nullptr);
    EXPECT_EQ(hostState.monitorPowerNotification, nullptr);
}

}  // namespace
