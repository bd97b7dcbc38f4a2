// The Windows 9x family's side of the host, on Wine told to be Windows 98: whether a password is in
// force (the registry value), loading the verifier from the system directory only, the system's
// "a saver runs" flag, the change-password call, and the confirmation a close request needs while a
// password is in force. The stand-ins record what they were asked; the prompt hook plays the user.
//
// main() runs the cases meant for the platform Wine reports by default in this process, then the
// same program again, from a private program directory and current directory, as the Windows 98
// child that runs the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "child_run.h"
#include "win32/password.h"
#include "win32/startup.h"
#include "real_saver.h"
#include "saver_chain.h"
#include "win9x.h"

using hosttest::TakeCloseRequests;

namespace {

// --- The platform's side ------------------------------------------------------------------------

std::string SystemPath(const char* fileName) {
    return testsupport::SystemDirectory() + "\\" + fileName;
}

bool SamePath(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::string ModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

bool SaverRunningFlag() {
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running != FALSE;
}

void ForceSaverRunningFlag(bool running) {
    BOOL previous;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running, &previous, 0);
}

const char kDesktop[] = "Control Panel\\Desktop";
const char kUsePassword[] = "ScreenSaveUsePassword";

void SetUsePassword(DWORD type, const std::vector<BYTE>& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktop, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExA(key, kUsePassword, 0, type, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetUsePassword(DWORD value) { SetUsePassword(REG_DWORD, {static_cast<BYTE>(value), 0, 0, 0}); }

void DeleteUsePassword() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktop, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, kUsePassword);
    RegCloseKey(key);
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const char* start) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
}

// --- The stand-in verifier's scripting, through its own exports ---------------------------------

typedef void(WINAPI* PromptHook)(HWND window);

template <typename Function>
Function StandInExport(const char* name) {
    return hostState.passwordLibrary ? reinterpret_cast<Function>(reinterpret_cast<void*>(
                                           GetProcAddress(hostState.passwordLibrary, name)))
                                     : nullptr;
}

void ScriptAnswers(const char* answers) {
    StandInExport<void(WINAPI*)(const char*)>("StandInScriptAnswers")(answers);
}
int VerifierCalls() { return StandInExport<int(WINAPI*)()>("StandInCallCount")(); }
HWND VerifierLastWindow() { return StandInExport<HWND(WINAPI*)()>("StandInLastWindow")(); }
void SetPromptHook(PromptHook hook) {
    StandInExport<void(WINAPI*)(PromptHook)>("StandInSetPromptHook")(hook);
}

// --- Fixtures -----------------------------------------------------------------------------------

class Win98 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hosttest::PlatformIsWin9x()) GTEST_SKIP() << "runs in the child that sees Windows 98";
        hosttest::ResetHost();
        ASSERT_TRUE(hostState.onWin9x);
        ASSERT_TRUE(testsupport::InstallPasswordStandIn());
        ASSERT_TRUE(testsupport::InstallMprStandIn());
        log_ = testsupport::StartStandInLog(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ForceSaverRunningFlag(false);
        arrow_ = LoadCursorA(nullptr, IDC_ARROW);
    }
    void TearDown() override {
        if (!hosttest::PlatformIsWin9x()) return;
        UnloadPasswordVerifier();
        hosttest::ResetHost();
        DeleteUsePassword();
        ForceSaverRunningFlag(false);
        // Cases may take the stand-ins away or put other files in their place.
        testsupport::InstallPasswordStandIn();
        testsupport::InstallMprStandIn();
    }

    std::vector<std::string> Log() const { return testsupport::ReadStandInLog(log_); }
    std::vector<std::string> Loads() const { return LinesStartingWith(Log(), "loaded "); }

    // A password in force (or not), with the verifier's answers scripted: '1' lets the user go.
    void LoadVerifier(bool passwordWanted, const char* answers = "1") {
        SetUsePassword(passwordWanted ? 1 : 0);
        LoadPasswordVerifier();
        ASSERT_EQ(hostState.verifyPassword != nullptr, passwordWanted);
        if (passwordWanted) ScriptAnswers(answers);
    }

    void ShowArrow() { SetCursor(arrow_); }

    std::string log_;
    HCURSOR arrow_ = nullptr;
};

class OutsideThe9xFamily : public ::testing::Test {
protected:
    void SetUp() override {
        if (hosttest::PlatformIsWin9x())
            GTEST_SKIP() << "runs in the parent, outside the 9x family";
        hosttest::ResetHost();
        ASSERT_FALSE(hostState.onWin9x);
    }
    void TearDown() override {
        if (hosttest::PlatformIsWin9x()) return;
        hosttest::ResetHost();
        DeleteUsePassword();
        ForceSaverRunningFlag(false);
    }
};

// --- Password components ------------------------------------------------------------------------

using PasswordComponents = Win98;

TEST_F(PasswordComponents, TheRegistryValueDecidesWhetherAVerifierIsLoaded) {
    enum Kind { kAbsent, kNoKey, kValue };
    struct Case {
        const char* name;
        Kind kind;
        DWORD type;
        std::vector<BYTE> data;
        bool wanted;
    };
    const Case cases[] = {
        {"value absent", kAbsent, 0, {}, false},
        {"key absent", kNoKey, 0, {}, false},
        {"0", kValue, REG_DWORD, {0, 0, 0, 0}, false},
        {"1", kValue, REG_DWORD, {1, 0, 0, 0}, true},
        {"only the last of four bytes set", kValue, REG_BINARY, {0, 0, 0, 1}, true},
        {"text \"0\" (byte 0x30)", kValue, REG_SZ, {'0', 0}, true},
        {"empty text", kValue, REG_SZ, {0}, false},
        {"five bytes: the query fails", kValue, REG_BINARY, {1, 1, 1, 1, 1}, false},
        {"eight bytes: the query fails", kValue, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    const std::string systemCopy = SystemPath("PASSWORD.CPL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteUsePassword();
        if (c.kind == kValue) SetUsePassword(c.type, c.data);
        // Without a password in force the system is never told anything, so a flag that is set
        // stays set; with one, it goes from clear to set and back.
        ForceSaverRunningFlag(!c.wanted);
        log_ = testsupport::StartStandInLog(std::string("registry-") + std::to_string(&c - cases));

        HKEY empty = nullptr;
        if (c.kind == kNoKey) {
            // The current user's tree seen through an empty key: no "Control Panel" at all.
            RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vortigrid test empty user", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &empty, nullptr);
            ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, empty), ERROR_SUCCESS);
        }
        LoadPasswordVerifier();
        if (empty) {
            RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
            RegCloseKey(empty);
        }

        if (c.wanted) {
            ASSERT_NE(hostState.passwordLibrary, nullptr);
            EXPECT_TRUE(SamePath(ModulePath(hostState.passwordLibrary), systemCopy));
            EXPECT_EQ(reinterpret_cast<void*>(hostState.verifyPassword),
                      reinterpret_cast<void*>(
                          GetProcAddress(hostState.passwordLibrary, "VerifyScreenSavePwd")));
            EXPECT_TRUE(SaverRunningFlag()) << "the system is told that a protected saver runs";
        } else {
            EXPECT_EQ(hostState.passwordLibrary, nullptr);
            EXPECT_EQ(hostState.verifyPassword, nullptr);
            EXPECT_TRUE(Loads().empty()) << "the verifier's module was never even loaded";
            EXPECT_TRUE(SaverRunningFlag()) << "never told";
        }

        UnloadPasswordVerifier();
        EXPECT_EQ(hostState.passwordLibrary, nullptr);
        EXPECT_EQ(hostState.verifyPassword, nullptr);
        EXPECT_EQ(GetModuleHandleA(systemCopy.c_str()), nullptr) << "the module is released";
        EXPECT_EQ(SaverRunningFlag(), !c.wanted) << "cleared again only if it was set";
    }
}

TEST_F(PasswordComponents, LoadingTwiceHoldsOneCopy) {
    SetUsePassword(1);
    LoadPasswordVerifier();
    LoadPasswordVerifier();
    ASSERT_NE(hostState.passwordLibrary, nullptr);
    ASSERT_NE(hostState.verifyPassword, nullptr);
    EXPECT_TRUE(SaverRunningFlag());
    EXPECT_EQ(Loads().size(), 2u) << "the first copy went before the second came";

    UnloadPasswordVerifier();
    EXPECT_EQ(GetModuleHandleA(SystemPath("PASSWORD.CPL").c_str()), nullptr)
        << "one release frees it: a single reference was held";
    EXPECT_FALSE(SaverRunningFlag());
}

TEST_F(PasswordComponents, CopiesPlantedBesideTheProgramOrInTheCurrentDirectoryAreNeverLoaded) {
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    const std::string own = hosttest::OwnPath();
    const std::string programDirectory = own.substr(0, own.find_last_of('\\'));
    const std::string systemCopy = SystemPath("PASSWORD.CPL");
    const std::string standIn = testsupport::WindowsPath(VORTIGRID_PASSWORD_STANDIN);
    SetUsePassword(1);

    for (const std::string& directory : {programDirectory, std::string(current)}) {
        SCOPED_TRACE(directory);
        const std::string planted = directory + "\\PASSWORD.CPL";
        ASSERT_TRUE(CopyFileA(standIn.c_str(), planted.c_str(), FALSE));

        // With the system's copy in place, that one is used.
        log_ = testsupport::StartStandInLog("planted-beside");
        LoadPasswordVerifier();
        ASSERT_NE(hostState.passwordLibrary, nullptr);
        EXPECT_TRUE(SamePath(ModulePath(hostState.passwordLibrary), systemCopy));
        UnloadPasswordVerifier();
        const auto loads = Loads();
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_TRUE(SamePath(loads[0], "loaded " + systemCopy));

        // Without it, nothing is: although a search by the bare name would run the planted one.
        const std::string away = systemCopy + ".away";
        ASSERT_TRUE(MoveFileExA(systemCopy.c_str(), away.c_str(), MOVEFILE_REPLACE_EXISTING));
        HMODULE byName = LoadLibraryA("PASSWORD.CPL");
        ASSERT_NE(byName, nullptr) << "the planted copy is in the search path";
        EXPECT_TRUE(SamePath(ModulePath(byName), planted));
        FreeLibrary(byName);
        log_ = testsupport::StartStandInLog("planted-alone");
        LoadPasswordVerifier();
        EXPECT_EQ(hostState.passwordLibrary, nullptr);
        EXPECT_EQ(hostState.verifyPassword, nullptr);
        EXPECT_TRUE(Loads().empty());
        EXPECT_FALSE(SaverRunningFlag());

        MoveFileExA(away.c_str(), systemCopy.c_str(), MOVEFILE_REPLACE_EXISTING);
        DeleteFileA(planted.c_str());
    }
}

TEST_F(PasswordComponents, AModuleWithoutTheVerifierIsReleasedAndTheSystemNotTold) {
    // A PASSWORD.CPL that exports everything but "VerifyScreenSavePwd".
    const std::string systemCopy = SystemPath("PASSWORD.CPL");
    ASSERT_TRUE(CopyFileA(testsupport::WindowsPath(VORTIGRID_MPR_STANDIN).c_str(),
                          systemCopy.c_str(), FALSE));
    SetUsePassword(1);
    // The system is told nothing: the flag stays as it was, whichever way it was.
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "flag set before" : "flag clear before");
        ForceSaverRunningFlag(flag);
        log_ = testsupport::StartStandInLog(flag ? "no-verifier-set" : "no-verifier-clear");
        LoadPasswordVerifier();
        EXPECT_EQ(Loads().size(), 1u) << "it was loaded and looked at";
        EXPECT_EQ(hostState.passwordLibrary, nullptr);
        EXPECT_EQ(hostState.verifyPassword, nullptr);
        EXPECT_EQ(GetModuleHandleA(systemCopy.c_str()), nullptr) << "and released";
        EXPECT_EQ(SaverRunningFlag(), flag);
    }
}

HWND PlainWindow() {
    return CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST_F(PasswordComponents, ChangePasswordCallsTheRoutersFunctionAndReleasesIt) {
    const std::string systemCopy = SystemPath("MPR.DLL");
    ASSERT_EQ(GetModuleHandleA("MPR.DLL"), nullptr) << "nothing else holds the router";
    HWND owner = PlainWindow();
    ASSERT_NE(owner, nullptr);
    const std::string ownerText =
        std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(owner)));

    struct Case {
        const char* name;
        const char* install;  // the file put in the system directory as MPR.DLL, or none
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the router",
         VORTIGRID_MPR_STANDIN,
         {"loaded " + systemCopy, "PwdChangePasswordA SCRSAVE " + ownerText + " 0 0"}},
        {"a router without the function", VORTIGRID_PASSWORD_STANDIN, {"loaded " + systemCopy}},
        {"no router", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.install) {
            ASSERT_TRUE(
                CopyFileA(testsupport::WindowsPath(c.install).c_str(), systemCopy.c_str(), FALSE));
        } else {
            ASSERT_TRUE(DeleteFileA(systemCopy.c_str()));
            ASSERT_EQ(LoadLibraryExA(systemCopy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH),
                      nullptr);
        }
        log_ = testsupport::StartStandInLog(std::string("change-") + std::to_string(&c - cases));
        ChangePassword(owner);
        const auto log = Log();
        ASSERT_EQ(log.size(), c.log.size());
        for (size_t i = 0; i < log.size(); ++i) EXPECT_TRUE(SamePath(log[i], c.log[i])) << log[i];
        EXPECT_EQ(GetModuleHandleA(systemCopy.c_str()), nullptr) << "released";
    }
    DestroyWindow(owner);
}

TEST_F(OutsideThe9xFamily, PasswordComponentsDoNothing) {
    ASSERT_TRUE(testsupport::InstallPasswordStandIn());
    const std::string log = testsupport::StartStandInLog("outside");
    SetUsePassword(1);  // would ask for a password on the 9x family

    ForceSaverRunningFlag(false);
    LoadPasswordVerifier();
    EXPECT_EQ(hostState.passwordLibrary, nullptr);
    EXPECT_EQ(hostState.verifyPassword, nullptr);
    EXPECT_TRUE(LinesStartingWith(testsupport::ReadStandInLog(log), "loaded ").empty());
    SetSaverRunningFlag(true);
    EXPECT_FALSE(SaverRunningFlag());
    ForceSaverRunningFlag(true);
    SetSaverRunningFlag(false);
    EXPECT_TRUE(SaverRunningFlag());

    // Nor is anything released here that the 9x family would release.
    const std::string systemCopy = SystemPath("PASSWORD.CPL");
    HMODULE module = LoadLibraryA(systemCopy.c_str());
    ASSERT_NE(module, nullptr);
    hostState.passwordLibrary = module;
    hostState.verifyPassword = reinterpret_cast<VerifyPasswordFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "VerifyScreenSavePwd")));
    UnloadPasswordVerifier();
    EXPECT_EQ(hostState.passwordLibrary, module);
    EXPECT_NE(hostState.verifyPassword, nullptr);
    EXPECT_EQ(GetModuleHandleA(systemCopy.c_str()), module);
    EXPECT_TRUE(SaverRunningFlag());
    hostState.passwordLibrary = nullptr;
    hostState.verifyPassword = nullptr;
    FreeLibrary(module);
}

// Refuses the creation of every saver-class window on this thread, as a failing CreateWindowExA.
LRESULT CALLBACK RefuseSaverWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        if (!IS_INTRESOURCE(create->lpszClass) &&
            std::strcmp(create->lpszClass, hosttest::kSaverClass) == 0)
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(PasswordComponents, AFullScreenRunWithoutAWindowReleasesTheVerifierAndEndsWithZero) {
    enum Fault { kClassTaken, kWindowRefused };
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {{"the class cannot be registered", kClassTaken},
                 {"the window cannot be created", kWindowRefused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::ResetHost();
        hosttest::UnregisterSaverClass();
        SetUsePassword(1);
        ForceSaverRunningFlag(false);
        log_ = testsupport::StartStandInLog(std::string("no-window-") + std::to_string(c.fault));
        // A class of that name already in this module makes the saver's own registration fail.
        if (c.fault == kClassTaken) {
            ASSERT_TRUE(hosttest::RegisterSaverClass());
        }
        HHOOK hook = c.fault == kWindowRefused ? SetWindowsHookExA(WH_CBT, RefuseSaverWindow,
                                                                   nullptr, GetCurrentThreadId())
                                               : nullptr;
        ASSERT_EQ(hook != nullptr, c.fault == kWindowRefused);
        // A saver that waited for messages without a window would never return: stop it.
        std::atomic<bool> done{false};
        const DWORD self = GetCurrentThreadId();
        std::thread stopper([&] {
            for (int i = 0; i < 100 && !done; ++i) Sleep(50);
            if (!done) PostThreadMessageA(self, WM_QUIT, 0, 0);
        });
        const DWORD start = GetTickCount();
        const int exitCode = HostMain(GetModuleHandleA(nullptr), "/s");
        const DWORD elapsed = GetTickCount() - start;
        done = true;
        stopper.join();
        if (hook) UnhookWindowsHookEx(hook);

        EXPECT_EQ(exitCode, 0);
        EXPECT_LT(elapsed, 4000u) << "it waited instead of ending";
        EXPECT_EQ(hostState.mainWindow, nullptr);
        EXPECT_EQ(Loads().size(), 1u) << "a password was in force: the verifier was loaded";
        EXPECT_EQ(hostState.passwordLibrary, nullptr);
        EXPECT_EQ(hostState.verifyPassword, nullptr);
        EXPECT_EQ(GetModuleHandleA(SystemPath("PASSWORD.CPL").c_str()), nullptr) << "released";
        EXPECT_FALSE(SaverRunningFlag()) << "the system still believes a saver runs";
        hosttest::UnregisterSaverClass();
    }
}

// --- Close confirmation -------------------------------------------------------------------------

using CloseConfirmation = Win98;

TEST_F(CloseConfirmation, WithoutAPasswordTheFirstCloseRequestEndsTheSaver) {
    LoadVerifier(false);
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_KEYDOWN, 'A', 1);
    EXPECT_TRUE(hosttest::PumpUntilDestroyed(window, 5000));
    EXPECT_TRUE(hostState.closing);
    EXPECT_TRUE(hosttest::TakeQuit());
    EXPECT_TRUE(Log().empty()) << "no verifier loaded, no prompt";
}

TEST_F(CloseConfirmation, ARefusedCheckKeepsTheSaverWithAFreshReference) {
    LoadVerifier(true, "01");
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    // The cursor has moved since the saver took its reference, as it may while a prompt is up;
    // those moves must not count afterwards.
    POINT moved = {hostState.mousePoint.x + 37, hostState.mousePoint.y + 21};
    SetCursorPos(moved.x, moved.y);
    ShowArrow();

    const DWORD before = GetTickCount();
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    const DWORD after = GetTickCount();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(VerifierCalls(), 1);
    EXPECT_EQ(VerifierLastWindow(), window) << "the prompt belongs to the saver window";
    EXPECT_FALSE(hostState.closing);
    EXPECT_FALSE(hostState.checkingPassword);
    EXPECT_EQ(hostState.mousePoint.x, moved.x);
    EXPECT_EQ(hostState.mousePoint.y, moved.y);
    EXPECT_EQ(GetCursor(), nullptr) << "the cursor is hidden again";
    EXPECT_LE(hostState.lastPasswordCheck - before, after - before) << "the check's end";

    // The next request, later on, is asked again; this time the user may go.
    hostState.lastPasswordCheck = GetTickCount() - 250;
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(hosttest::PumpUntilDestroyed(window, 5000));
    EXPECT_EQ(VerifierCalls(), 2);
    EXPECT_TRUE(hostState.closing);
}

// The user keeps the prompt open a little after the request.
void WINAPI PostCloseWhilePrompting(HWND window) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    Sleep(50);
}

TEST_F(CloseConfirmation, RequestsRightAfterARefusedCheckAreRefusedWithoutAPrompt) {
    LoadVerifier(true, "0");
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        DWORD sinceLastCheck;  // 0xFFFFFFFF: never checked
        int prompts;
    };
    // Uptime so far plus a second: the check ended before the tick count last wrapped to 0.
    const DWORD acrossTheWrap = GetTickCount() + 1000;
    const Case cases[] = {
        {"150 ms after", 150, 0},
        {"199 ms after", 199, 0},
        {"200 ms after", 200, 1},
        {"250 ms after", 250, 1},
        {"2^31 - 1 ms after", 0x7FFFFFFF, 1},
        // A saver left running for 25 days after a refused prompt must still be dismissable.
        {"2^31 + 1000 ms after", 0x80000000u + 1000, 1},
        {"across the tick count's wrap", acrossTheWrap, 1},
        {"never", 0xFFFFFFFF, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Posted, as every close request is: the guard counts from the time it was posted, so the
        // check's end is set back from that time, to the millisecond, however long the handling
        // is delayed.
        PostMessageA(window, WM_CLOSE, 0, 0);
        MSG posted;
        ASSERT_TRUE(PeekMessageA(&posted, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
        const DWORD last =
            c.sinceLastCheck == 0xFFFFFFFF ? 0xFFFFFFFF : posted.time - c.sinceLastCheck;
        ASSERT_TRUE(c.sinceLastCheck == 0xFFFFFFFF || last != 0xFFFFFFFF) << "would mean never";
        hostState.lastPasswordCheck = last;
        const int calls = VerifierCalls();
        hosttest::PumpUntilDestroyed(window, 100);
        EXPECT_EQ(VerifierCalls() - calls, c.prompts);
        EXPECT_TRUE(IsWindow(window));
        if (!c.prompts) {
            EXPECT_EQ(hostState.lastPasswordCheck, last) << "no check, no new time";
        }
    }

    // One gesture may queue several requests: one prompt answers them all.
    hostState.lastPasswordCheck = 0xFFFFFFFF;
    const int calls = VerifierCalls();
    for (int i = 0; i < 3; ++i) PostMessageA(window, WM_CLOSE, 0, 0);
    hosttest::PumpUntilDestroyed(window, 300);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(VerifierCalls() - calls, 1);

    // A request posted while the prompt was open, and handled only after the guard's 200 ms had
    // passed, is one the open prompt already answered.
    hostState.lastPasswordCheck = 0xFFFFFFFF;
    SetPromptHook(&PostCloseWhilePrompting);
    SendMessageA(window, WM_CLOSE, 0, 0);
    SetPromptHook(nullptr);
    Sleep(300);
    hosttest::PumpUntilDestroyed(window, 100);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(VerifierCalls() - calls, 2) << "one prompt more, for the first request only";
}

// What the user does while the prompt is open, and what the saver made of it.
struct DuringPrompt {
    bool checking = false;
    LRESULT sentCloseResult = -1;
    bool aliveAfterQueuedClose = false;
    int closeRequests = -1;
    POINT cursor = {};
} duringPrompt;

// A second close request, sent and queued, while the prompt's own loop runs.
void WINAPI CloseWhilePrompting(HWND window) {
    duringPrompt.checking = hostState.checkingPassword;
    duringPrompt.sentCloseResult = SendMessageA(window, WM_CLOSE, 0, 0);
    PostMessageA(window, WM_CLOSE, 0, 0);
    hosttest::PumpUntilDestroyed(window, 50);  // the dialog's loop dispatches it
    duringPrompt.aliveAfterQueuedClose = IsWindow(window) != FALSE;
}

TEST_F(CloseConfirmation, ARequestWhileThePromptIsOpenIsRefusedAndThePromptDecides) {
    for (const char* answer : {"0", "1"}) {
        SCOPED_TRACE(testing::Message() << "the prompt answers " << answer);
        hosttest::ResetHost();
        LoadVerifier(true, answer);
        SetPromptHook(&CloseWhilePrompting);
        HWND window = hosttest::CreateSaverWindow();
        ASSERT_NE(window, nullptr);
        duringPrompt = DuringPrompt{};

        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(duringPrompt.checking);
        EXPECT_EQ(duringPrompt.sentCloseResult, 0);
        EXPECT_TRUE(duringPrompt.aliveAfterQueuedClose);
        EXPECT_EQ(VerifierCalls(), 1) << "no second prompt";
        EXPECT_EQ(IsWindow(window) != FALSE, *answer == '0');
        SetPromptHook(nullptr);
        UnloadPasswordVerifier();
    }
}

// Keys, clicks and a large pointer move while the prompt is open.
void WINAPI TypeWhilePrompting(HWND window) {
    SetCursorPos(hostState.mousePoint.x + 60, hostState.mousePoint.y + 40);
    GetCursorPos(&duringPrompt.cursor);
    const UINT input[] = {WM_KEYDOWN,     WM_SYSKEYDOWN,  WM_LBUTTONDOWN,
                          WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_MOUSEMOVE};
    for (UINT message : input) SendMessageA(window, message, message == WM_KEYDOWN ? 'A' : 0, 0);
    for (UINT message : input) PostMessageA(window, message, message == WM_KEYDOWN ? 'B' : 0, 0);
    hosttest::PumpExceptClose(30);
    duringPrompt.closeRequests = TakeCloseRequests(window);
}

TEST_F(CloseConfirmation, InputDuringThePromptQueuesNoCloseRequest) {
    LoadVerifier(true, "0");
    SetPromptHook(&TypeWhilePrompting);
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    duringPrompt = DuringPrompt{};
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(duringPrompt.closeRequests, 0);
    EXPECT_EQ(TakeCloseRequests(window), 0);
    EXPECT_EQ(hostState.mousePoint.x, duringPrompt.cursor.x)
        << "the moves made meanwhile are forgotten";
    EXPECT_EQ(hostState.mousePoint.y, duringPrompt.cursor.y);
    SetPromptHook(nullptr);

    // Afterwards the rules apply again.
    hostState.lastPasswordCheck = 0xFFFFFFFF;
    SendMessageA(window, WM_KEYDOWN, 'C', 1);
    EXPECT_EQ(TakeCloseRequests(window), 1);
}

// A saver window, full screen or as a preview inside a new parent (which *parent receives).
HWND CreateSaverFor(bool preview, HWND* parent) {
    *parent = preview ? hosttest::CreatePreviewParent() : nullptr;
    return preview ? hosttest::CreatePreviewSaver(*parent) : hosttest::CreateSaverWindow();
}

TEST_F(CloseConfirmation, TheVerifierRequestIsAnsweredByTheVerifierOrElseLetsTheUserGo) {
    enum Mode { kFullScreen, kChecking, kPreview, kClosing };
    struct Case {
        const char* name;
        Mode mode;
        const char* answers;  // the verifier's script; none: no verifier loaded
        LRESULT result;
        bool asked;  // the verifier was called
    };
    const Case cases[] = {
        {"no verifier", kFullScreen, nullptr, 1, false},
        {"verifier lets the user go", kFullScreen, "1", 1, true},
        {"verifier refuses", kFullScreen, "0", 0, true},
        // The request is what the running check itself sends, so it must get through.
        {"during a check, no verifier", kChecking, nullptr, 1, false},
        {"during a check, verifier lets go", kChecking, "1", 1, true},
        {"preview, no verifier", kPreview, nullptr, 0, false},
        {"preview, verifier would let go", kPreview, "1", 0, false},
        {"closing, no verifier", kClosing, nullptr, 0, false},
        {"closing, verifier would let go", kClosing, "1", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::ResetHost();
        LoadVerifier(c.answers != nullptr, c.answers ? c.answers : "1");
        HWND parent;
        HWND window = CreateSaverFor(c.mode == kPreview, &parent);
        ASSERT_NE(window, nullptr);
        hostState.checkingPassword = c.mode == kChecking;
        hostState.closing = c.mode == kClosing;
        hosttest::DefaultProcRecorder defaults;

        EXPECT_EQ(SendMessageA(window, WM_APP, 0, 0), c.result);
        const bool platformDefault = c.mode == kPreview || c.mode == kClosing;
        EXPECT_EQ(defaults.Count(window, WM_APP), platformDefault ? 1 : 0);
        if (c.answers) {
            EXPECT_EQ(VerifierCalls(), c.asked ? 1 : 0);
            if (c.asked) {
                EXPECT_EQ(VerifierLastWindow(), window) << "the prompt belongs to the saver window";
            }
        }
        EXPECT_EQ(TakeCloseRequests(window), 0);

        hostState.checkingPassword = hostState.closing = false;
        if (parent) DestroyWindow(parent);
        UnloadPasswordVerifier();
    }
}

// Timer messages still queued for the saver window, and for another window, while the prompt is
// open; taken out of the queue as they are counted.
constexpr UINT_PTR kQueuedTimers[] = {101, 102, 103};
struct QueuedTimers {
    HWND other = nullptr;
    int saverLeft = -1;
    int otherLeft = -1;
} queuedTimers;

int TakeQueuedTimers(HWND window) {
    int count = 0;
    MSG message;
    while (hosttest::Peek(&message, window, WM_TIMER, WM_TIMER))
        for (UINT_PTR id : kQueuedTimers) count += message.wParam == id;
    return count;
}

void WINAPI CountTimersWhilePrompting(HWND window) {
    queuedTimers.saverLeft = TakeQueuedTimers(window);
    queuedTimers.otherLeft = TakeQueuedTimers(queuedTimers.other);
}

TEST_F(CloseConfirmation, ACheckFirstDropsTwoOfTheSaversQueuedTimerMessages) {
    LoadVerifier(true, "0");
    SetPromptHook(&CountTimersWhilePrompting);
    HWND window = hosttest::CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    queuedTimers = QueuedTimers{};
    queuedTimers.other = PlainWindow();
    ASSERT_NE(queuedTimers.other, nullptr);
    // Posted messages leave the queue before the scene timer's own ticks, so these are the ones
    // the check takes.
    for (UINT_PTR id : kQueuedTimers) {
        PostMessageA(window, WM_TIMER, id, 0);
        PostMessageA(queuedTimers.other, WM_TIMER, id, 0);
    }

    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(VerifierCalls(), 1);
    EXPECT_EQ(queuedTimers.saverLeft, 1) << "two of the three were gone before the prompt opened";
    EXPECT_EQ(queuedTimers.otherLeft, 3) << "another window's timer messages are left alone";
    SetPromptHook(nullptr);
    DestroyWindow(queuedTimers.other);
}

// --- AutoPlay -----------------------------------------------------------------------------------

using AutoPlay = Win98;

TEST_F(AutoPlay, TheShellsQueryEndsTheSaverInEveryMode) {
    const UINT query = RegisterWindowMessageA("QueryCancelAutoPlay");
    ASSERT_NE(query, 0u);
    enum Mode { kFullScreen, kPreview, kClosing };
    struct Case {
        const char* name;
        Mode mode;
        bool password;
        bool registered;
        LRESULT result;  // 1: the shell is asked to cancel its AutoPlay
        int closes;
    };
    const Case cases[] = {
        {"full screen, password", kFullScreen, true, true, 1, 1},
        {"full screen, no password", kFullScreen, false, true, 0, 1},
        {"preview, password", kPreview, true, true, 1, 1},
        {"preview, no password", kPreview, false, true, 0, 1},
        {"closing, password", kClosing, true, true, 1, 1},
        {"closing, no password", kClosing, false, true, 0, 1},
        {"not registered", kFullScreen, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::ResetHost();
        LoadVerifier(c.password);
        hostState.autoPlayMessage = c.registered ? query : 0;
        HWND parent;
        HWND window = CreateSaverFor(c.mode == kPreview, &parent);
        ASSERT_NE(window, nullptr);
        hostState.closing = c.mode == kClosing;
        EXPECT_EQ(SendMessageA(window, query, 0, 0), c.result);
        EXPECT_EQ(TakeCloseRequests(window), c.closes);
        if (c.password) {
            EXPECT_EQ(VerifierCalls(), 0) << "answering the shell asks no password";
        }
        if (parent) DestroyWindow(parent);
        UnloadPasswordVerifier();
    }
}

// The real saver registers the shell's query in both modes and answers it: 1 (cancel AutoPlay)
// while a password is in force, which only a full-screen run loads, and it closes either way.
TEST_F(AutoPlay, TheRealSaverAnswersTheShellsQueryAndCloses) {
    const UINT query = RegisterWindowMessageA("QueryCancelAutoPlay");
    SetUsePassword(1);
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "full screen");
        hosttest::ResetHost();
        hosttest::UnregisterSaverClass();
        HWND parent = preview ? hosttest::CreatePreviewParent() : nullptr;
        if (parent) ShowWindow(parent, SW_SHOWNA);
        UINT registered = 0;
        LRESULT answer = -1;
        bool closed = false;
        const hosttest::SaverRun run = hosttest::RunRealSaver(parent, [&](HWND window) {
            registered = hostState.autoPlayMessage;
            answer = SendMessageA(window, query, 0, 0);
            closed = hosttest::WaitUntilGone(window, 3000);
        });
        ASSERT_TRUE(run.windowFound);
        EXPECT_EQ(registered, query);
        EXPECT_EQ(answer, preview ? 0 : 1);
        EXPECT_TRUE(closed) << "the query did not end the saver";
        EXPECT_EQ(run.result, 0);
        if (parent) DestroyWindow(parent);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    const char kWin98Suites[] = "PasswordComponents.*:CloseConfirmation.*:AutoPlay.*";
    const char kOutsideSuites[] = "OutsideThe9xFamily.*";
    const std::string filter = ::testing::GTEST_FLAG(filter);
    if (hosttest::PlatformIsWin9x()) {
        ::testing::GTEST_FLAG(filter) = hosttest::FilterExcluding(filter, kOutsideSuites);
        return RUN_ALL_TESTS();
    }
    if (hosttest::IsChildRun()) {
        std::fprintf(stderr, "the child run does not see the Windows 9x family\n");
        return 2;
    }
    // These cases rewrite the prefix's registry and system directory: never the shared prefix.
    char prefix[MAX_PATH] = {};
    GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    if (std::string(prefix) == HOST_SHARED_PREFIX) {
        std::fprintf(stderr, "run through ctest: these cases need a private copy of the prefix\n");
        return 2;
    }

    ::testing::GTEST_FLAG(filter) = hosttest::FilterExcluding(filter, kWin98Suites);
    const int outside = RUN_ALL_TESTS();

    // The child runs from a directory of its own, with a current directory of its own, where the
    // planting case puts its copies.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string root =
        std::string(temp) + "vortigrid-host-win98-" + std::to_string(GetCurrentProcessId());
    const std::string program = root + "\\program";
    const std::string current = root + "\\current";
    const std::string exeName = hosttest::OwnExeName();
    const std::string copy = program + "\\" + exeName;
    if (!CreateDirectoryA(root.c_str(), nullptr) || !CreateDirectoryA(program.c_str(), nullptr) ||
        !CreateDirectoryA(current.c_str(), nullptr) ||
        !CopyFileA(hosttest::OwnPath().c_str(), copy.c_str(), FALSE) ||
        !testsupport::PretendWin98For(exeName) || !hosttest::UnmanagedWindowsFor(exeName)) {
        std::fprintf(stderr, "could not prepare the Windows 98 child\n");
        return 2;
    }
    const int child = hosttest::RunChild(copy, current.c_str());
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(program.c_str());
    RemoveDirectoryA(current.c_str());
    RemoveDirectoryA(root.c_str());
    return outside != 0 ? outside : child;
}
