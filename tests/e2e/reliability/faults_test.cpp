// Faults in what the saver meets, and what it does about them: an X server without GLX, password
// components that are broken or missing, libraries of the same names planted beside the program
// or in the current directory, a flood of close requests, a preview parent that goes at once, and
// every kind of registry value for "a password is wanted".
//
// Every test runs in a private copy of the prefix (see CMakeLists.txt), so the system files and
// registry values it changes touch no other test; it still puts them back. Rows that should be
// read in docs/reliability.md are printed as "report:" lines.
#include <gtest/gtest.h>

#include "win32/host_state.h"
#include "win32/password.h"
#include "reliability.h"
#include "win9x.h"

namespace {

using reliability::Process;
using reliability::SaverCopy;
using reliability::TempFolder;

const char* const kPasswordValue = testsupport::UsePasswordValue::kName;

void Report(const std::string& line) {
    std::printf("report: %s\n", line.c_str());
    std::fflush(stdout);
}

using PasswordValue = testsupport::UsePasswordValue;

// Puts a file into the system directory under `name` (or removes it), and restores what was there.
class SystemFile {
public:
    explicit SystemFile(const std::string& name)
        : target_(testsupport::SystemDirectory() + "\\" + name), backup_(target_ + ".reliability") {
        existed_ = CopyFileA(target_.c_str(), backup_.c_str(), FALSE) != 0;
    }
    ~SystemFile() {
        if (existed_) {
            CopyFileA(backup_.c_str(), target_.c_str(), FALSE);
            DeleteFileA(backup_.c_str());
        } else {
            DeleteFileA(target_.c_str());
        }
    }
    bool InstallFrom(const std::string& unixSource) {
        return CopyFileA(testsupport::WindowsPath(unixSource).c_str(), target_.c_str(), FALSE) != 0;
    }
    bool Remove() { return DeleteFileA(target_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; }
    const std::string& path() const { return target_; }

private:
    std::string target_, backup_;
    bool existed_ = false;
};

// A copy of the saver that Wine treats as a program of the Windows 9x family.
struct Win98Saver : SaverCopy {
    explicit Win98Saver(const std::string& tag) : SaverCopy(tag) {
        pretended = testsupport::PretendWin98For(exeName);
    }
    ~Win98Saver() {
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + exeName).c_str());
    }
    bool pretended = false;
};

// Sets an environment variable for the children started while it lives.
class ChildEnvironment {
public:
    ChildEnvironment(const char* name, const std::string& value) : name_(name) {
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~ChildEnvironment() { SetEnvironmentVariableA(name_, nullptr); }

private:
    const char* name_;
};

int CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0;
    return count;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
    return text.empty() ? "(nothing)" : text;
}

// Waits until the stand-in log has a line starting with `prefix` after its first `skip` lines.
bool WaitForLogLine(const std::string& log, const std::string& prefix, DWORD milliseconds,
                    std::size_t skip = 0) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        std::vector<std::string> lines = testsupport::ReadStandInLog(log);
        if (lines.size() > skip &&
            CountStartingWith(std::vector<std::string>(lines.begin() + skip, lines.end()), prefix) >
                0)
            return true;
        Sleep(20);
    }
    return false;
}

HWND WaitForSaverWindow(const Process& saver) {
    return testsupport::WaitForWindow(saver.id(), "WindowsScreenSaverClass", "Screen Saver", 20000);
}

void ExpectNothingLeft(const SaverCopy& copy) {
    EXPECT_EQ(FindWindowA("WindowsScreenSaverClass", nullptr), nullptr) << "a saver window is left";
    EXPECT_EQ(reliability::ProcessesNamed(copy.exeName), 0) << "a Windows process is left";
    EXPECT_TRUE(reliability::HostProcessesNamed(copy.exeName).empty()) << "a host process is left";
}

std::string ExitCodeText(DWORD code) {
    if (code == 0) return "0";
    if (code == 0xFFFFFFFFu) return "-1";
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
    return text;
}

// ---- No GLX
// ---------------------------------------------------------------------------------------

// Runs only on an X server without GLX (its own CTest entry).
TEST(NoGlx, ShowsTheErrorBoxAndEndsWithZero) {
    SaverCopy copy("noglx");
    Process saver;
    ASSERT_TRUE(saver.Start(copy.Command("/s")));
    const HWND box = testsupport::WaitForWindow(saver.id(), "#32770", "Error", 20000);
    ASSERT_NE(box, nullptr) << "no \"Error\" box";
    std::string text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) WINAPI -> BOOL {
            char buffer[256];
            GetWindowTextA(child, buffer, sizeof buffer);
            *reinterpret_cast<std::string*>(data) += std::string(buffer) + "|";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    EXPECT_NE(text.find("ChoosePixelFormat() failed:  Cannot find a suitable pixel format."),
              std::string::npos)
        << text;
    // The user acknowledges it.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    DWORD code = 12345;
    ASSERT_TRUE(saver.WaitExitDispatching(15000, &code))
        << "still running after the box was closed";
    EXPECT_EQ(code, 0u);
    saver.Kill();
    ExpectNothingLeft(copy);
    Report(
        "| no GLX on the X server | \"Error\" box with the ChoosePixelFormat text; after OK, "
        "exit " +
        ExitCodeText(code) + " |");
}

// ---- Broken or missing password components
// ---------------------------------------------------------

TEST(Win9xFaults, BrokenOrMissingComponentsTurnTheFeatureOff) {
    struct Row {
        const char* name;
        const char* file;                      // the system file replaced
        const char* source;                    // what replaces it, nullptr: removed
        const char* command;                   // the switch
        std::vector<std::string> expectedLog;  // with <path> for the system file's path
    };
    const Row rows[] = {
        {"PASSWORD.CPL without VerifyScreenSavePwd",
         "PASSWORD.CPL",
         VORTIGRID_PASSWORD_NO_VERIFIER,
         "/s",
         {"loaded <path>", "unloaded <path>"}},
        {"PASSWORD.CPL that is a text file", "PASSWORD.CPL", VORTIGRID_NOT_A_LIBRARY, "/s", {}},
        {"no PASSWORD.CPL at all", "PASSWORD.CPL", nullptr, "/s", {}},
        {"MPR.DLL without PwdChangePasswordA",
         "MPR.DLL",
         VORTIGRID_MPR_NO_CHANGE_PASSWORD,
         "/a",
         {"loaded <path>", "unloaded <path>"}},
        {"MPR.DLL that is a text file", "MPR.DLL", VORTIGRID_NOT_A_LIBRARY, "/a", {}},
        {"no MPR.DLL at all", "MPR.DLL", nullptr, "/a", {}},
    };
    Win98Saver copy("broken");
    ASSERT_TRUE(copy.pretended);
    PasswordValue value;
    ASSERT_TRUE(value.SetWanted());

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SystemFile file(row.file);
        ASSERT_TRUE(row.source ? file.InstallFrom(row.source) : file.Remove());
        const std::string log = testsupport::StartStandInLog("broken");
        Process saver;
        ASSERT_TRUE(saver.Start(copy.Command(row.command)));
        std::string outcome;
        if (std::string(row.command) == "/s") {
            const HWND window = WaitForSaverWindow(saver);
            ASSERT_NE(window, nullptr);
            // Whatever was loaded at the start has been let go again by now.
            EXPECT_TRUE(reliability::ModulesNamed(saver.id(), row.file).empty());
            PostMessageA(window, WM_KEYDOWN, 'A', 0);
            outcome = "no prompt; the first key ends it";
        } else {
            outcome = "no dialog";
        }
        DWORD code = 12345;
        ASSERT_TRUE(saver.WaitExitDispatching(15000, &code));
        EXPECT_EQ(code, 0u);
        saver.Kill();
        ExpectNothingLeft(copy);

        std::vector<std::string> expected;
        for (std::string line : row.expectedLog)
            expected.push_back(line.replace(line.find("<path>"), 6, file.path()));
        const std::vector<std::string> lines = testsupport::ReadStandInLog(log);
        EXPECT_EQ(lines.size(), expected.size()) << Joined(lines);
        for (std::size_t i = 0; i < lines.size() && i < expected.size(); ++i)
            EXPECT_EQ(lstrcmpiA(lines[i].c_str(), expected[i].c_str()), 0) << lines[i];
        Report(std::string("| ") + row.name + " | " + row.command + ": " + outcome + ", exit " +
               ExitCodeText(code) +
               "; the library: " + (lines.empty() ? "not loaded" : "loaded, then released") + " |");
    }
}

// ---- Planted libraries
// ---------------------------------------------------------------------------

TEST(Win9xFaults, LibrariesPlantedBesideTheProgramOrInTheCurrentDirectoryAreNeverLoaded) {
    Win98Saver copy("planted");
    ASSERT_TRUE(copy.pretended);
    TempFolder current("planted-cwd");
    // The genuine stand-ins log their own path on loading: a planted copy would name its folder.
    for (const std::string& folder : {copy.folder.path(), current.path()}) {
        ASSERT_TRUE(CopyFileA(testsupport::WindowsPath(VORTIGRID_PASSWORD_STANDIN).c_str(),
                              (folder + "\\PASSWORD.CPL").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(testsupport::WindowsPath(VORTIGRID_MPR_STANDIN).c_str(),
                              (folder + "\\MPR.DLL").c_str(), FALSE));
    }
    PasswordValue value;
    ASSERT_TRUE(value.SetWanted());

    for (const bool inSystem : {true, false}) {
        SCOPED_TRACE(inSystem ? "components in the system directory"
                              : "no components in the system directory");
        SystemFile password("PASSWORD.CPL"), mpr("MPR.DLL");
        ASSERT_TRUE(inSystem ? password.InstallFrom(VORTIGRID_PASSWORD_STANDIN)
                             : password.Remove());
        ASSERT_TRUE(inSystem ? mpr.InstallFrom(VORTIGRID_MPR_STANDIN) : mpr.Remove());
        const std::string log = testsupport::StartStandInLog("planted");

        Process saver;
        ASSERT_TRUE(saver.Start(copy.Command("/s"), current.path().c_str()));
        const HWND window = WaitForSaverWindow(saver);
        ASSERT_NE(window, nullptr);
        // The loader's own view of the running saver.
        const std::vector<std::string> modules =
            reliability::ModulesNamed(saver.id(), "PASSWORD.CPL");
        ASSERT_EQ(modules.size(), inSystem ? 1u : 0u);
        for (const std::string& module : modules)
            EXPECT_EQ(lstrcmpiA(module.c_str(), password.path().c_str()), 0) << module;
        EXPECT_TRUE(reliability::ModulesNamed(saver.id(), "MPR.DLL").empty());
        PostMessageA(window, WM_KEYDOWN, 'A', 0);  // the stand-in lets the user leave
        DWORD code = 12345;
        ASSERT_TRUE(saver.WaitExitDispatching(15000, &code));
        EXPECT_EQ(code, 0u);
        saver.Kill();

        Process change;
        ASSERT_TRUE(change.Start(copy.Command("/a"), current.path().c_str()));
        ASSERT_TRUE(change.WaitExitDispatching(15000, &code));
        EXPECT_EQ(code, 0u);
        change.Kill();
        ExpectNothingLeft(copy);

        const std::vector<std::string> lines = testsupport::ReadStandInLog(log);
        std::vector<std::string> loaded;
        for (const std::string& line : lines)
            if (line.rfind("loaded ", 0) == 0) loaded.push_back(line.substr(7));
        ASSERT_EQ(loaded.size(), inSystem ? 2u : 0u) << Joined(lines);
        for (const std::string& path : loaded)
            EXPECT_TRUE(lstrcmpiA(path.c_str(), password.path().c_str()) == 0 ||
                        lstrcmpiA(path.c_str(), mpr.path().c_str()) == 0)
                << "loaded from " << path;
        Report(
            std::string("| PASSWORD.CPL and MPR.DLL planted beside the program and in the current "
                        "directory, ") +
            (inSystem ? "stand-ins" : "nothing") + " in the system directory | loaded: " +
            (loaded.empty() ? "nothing" : Joined(loaded)) + "; /s and /a exit 0 |");
    }
}

// ---- A flood of close requests
// ----------------------------------------------------------------------

void WriteAnswer(const std::string& path, char answer) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, &answer, 1, &written, nullptr);
    CloseHandle(file);
}

// One gesture may queue many close requests; a refused check must not be followed by another
// prompt for the same gesture. Several floods per saver, since whether a flood is handled within
// the guard time is a matter of timing.
TEST(Win9xFaults, AFloodOfCloseRequestsAsksAtMostOnce) {
    struct Row {
        const char* name;
        const char* promptMilliseconds;
        bool floodWhilePromptOpen;
        int floods;
    };
    const Row rows[] = {
        {"verifier answering at once", "0", false, 5},
        {"prompt open for 1 s, dispatching messages", "1000", true, 2},
    };
    Win98Saver copy("flood");
    ASSERT_TRUE(copy.pretended);
    PasswordValue value;
    ASSERT_TRUE(value.SetWanted());
    SystemFile password("PASSWORD.CPL");
    ASSERT_TRUE(password.InstallFrom(VORTIGRID_PASSWORD_SLOW_PROMPT));
    const std::string answerFile = copy.folder.File("answer.txt");
    ChildEnvironment answers("VORTIGRID_VERIFY_ANSWER_FILE", answerFile);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChildEnvironment open("VORTIGRID_PROMPT_MS", row.promptMilliseconds);
        WriteAnswer(answerFile, '0');  // every prompt refuses until the end
        const std::string log = testsupport::StartStandInLog("flood");
        Process saver;
        ASSERT_TRUE(saver.Start(copy.Command("/s")));
        const HWND window = WaitForSaverWindow(saver);
        ASSERT_NE(window, nullptr);
        Sleep(500);

        std::string prompts, postTimes;
        int worst = 0;
        for (int flood = 0; flood < row.floods; ++flood) {
            const std::size_t seen = testsupport::ReadStandInLog(log).size();
            if (row.floodWhilePromptOpen) {
                PostMessageA(window, WM_CLOSE, 0, 0);
                ASSERT_TRUE(WaitForLogLine(log, "prompt open", 5000, seen));
            }
            // A machine busy with other tests may take longer to post the flood than one gesture
            // lasts; such a flood proves nothing and is posted again later.
            DWORD took = 0;
            for (int attempt = 0; attempt < 3; ++attempt) {
                const DWORD start = GetTickCount();
                for (int i = 0; i < 1000; ++i) PostMessageA(window, WM_CLOSE, 0, 0);
                took = GetTickCount() - start;
                if (took < 200) break;
                Sleep(1500);
            }
            ASSERT_LT(took, 200u) << "the flood took too long to be one gesture";
            // Every request of the flood has been handled, and the guard time is over, by then.
            Sleep(row.floodWhilePromptOpen ? 1800 : 800);
            std::vector<std::string> lines = testsupport::ReadStandInLog(log);
            lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(seen));
            const int asked = CountStartingWith(lines, "VerifyScreenSavePwd");
            worst = std::max(worst, asked);
            prompts += (prompts.empty() ? "" : ", ") + std::to_string(asked);
            postTimes += (postTimes.empty() ? "" : ", ") + std::to_string(took);
            EXPECT_EQ(asked, 1) << "flood " << flood
                                << " (ticks of the prompts): " << Joined(lines);
            EXPECT_TRUE(saver.Running() && IsWindowVisible(window))
                << "a refused check let the saver go";
        }

        // The user gets it right: the next close request's prompt lets the user go.
        WriteAnswer(answerFile, '1');
        PostMessageA(window, WM_CLOSE, 0, 0);
        DWORD code = 12345;
        ASSERT_TRUE(saver.WaitExitDispatching(15000, &code))
            << Joined(testsupport::ReadStandInLog(log));
        EXPECT_EQ(code, 0u);
        saver.Kill();
        ExpectNothingLeft(copy);
        Report(std::string("| ") + std::to_string(row.floods) +
               " floods of 1000 close requests, each " + "posted within 200 ms (" + postTimes +
               " ms), " + row.name + " | prompts per flood: " + prompts +
               (worst <= 1 ? "; the saver stays" : "; **more than one prompt for one flood**") +
               "; a later accepted prompt ends it, exit " + ExitCodeText(code) + " |");
    }
}

// ---- A preview parent that goes at once
// -------------------------------------------------------------

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(PreviewFaults, ParentDestroyedBeforeOrDuringTheFirstFrame) {
    enum When { BeforeStart, RightAfterStart, AsSoonAsThePreviewExists };
    struct Row {
        const char* name;
        When when;
        std::vector<DWORD> allowed;  // exit codes
    };
    const Row rows[] = {
        {"destroyed before the saver starts", BeforeStart, {0xFFFFFFFFu}},
        {"destroyed right after the saver process starts", RightAfterStart, {0, 0xFFFFFFFFu}},
        {"destroyed as soon as the preview window exists", AsSoonAsThePreviewExists, {0}},
    };
    WNDCLASSA parentClass = {};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.lpszClassName = "ReliabilityEarlyParent";
    RegisterClassA(&parentClass);
    SaverCopy copy("early");

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string codes;
        DWORD slowest = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            HWND parent = CreateWindowExA(0, parentClass.lpszClassName, "early parent",
                                          WS_POPUP | WS_CLIPCHILDREN, 40, 40, 336, 278, nullptr,
                                          nullptr, parentClass.hInstance, nullptr);
            ASSERT_NE(parent, nullptr);
            ShowWindow(parent, SW_SHOWNA);  // not activated: see starts_stops.cpp
            const std::string handle =
                std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(parent)));
            if (row.when == BeforeStart) DestroyWindow(parent);
            Process saver;
            ASSERT_TRUE(saver.Start(copy.Command("/p " + handle)))
                << "CreateProcess failed, error " << GetLastError();
            const DWORD start = GetTickCount();
            if (row.when == RightAfterStart) DestroyWindow(parent);
            if (row.when == AsSoonAsThePreviewExists) {
                HWND preview = nullptr;
                while (!preview && GetTickCount() - start < 20000 && saver.Running()) {
                    reliability::Pump(1);
                    preview = FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", "Preview");
                }
                ASSERT_NE(preview, nullptr);
                DestroyWindow(parent);
            }
            const DWORD gone = GetTickCount();
            DWORD code = 12345;
            ASSERT_TRUE(saver.WaitExitDispatching(15000, &code)) << "still running";
            slowest = std::max(slowest, GetTickCount() - gone);
            EXPECT_NE(std::find(row.allowed.begin(), row.allowed.end(), code), row.allowed.end())
                << "exit code " << ExitCodeText(code);
            codes += (codes.empty() ? "" : ", ") + ExitCodeText(code);
            saver.Kill();
            ExpectNothingLeft(copy);
        }
        Report(std::string("| preview parent ") + row.name + " | exit codes " + codes +
               "; ended at most " + std::to_string(slowest) +
               " ms after the parent was gone; nothing left |");
    }
}

// ---- A preview beside a running saver
// ---------------------------------------------------------------

// The preview box of the settings can open while a full-screen saver runs (its "Preview" button
// starts one). The preview must not take the running saver for itself and quit, and on the
// Windows 9x family it asks for no password: it neither loads the verifier nor calls it.
TEST(Win9xFaults, APreviewBesideARunningSaverRunsAndNeverAsksForAPassword) {
    Win98Saver copy("beside");
    ASSERT_TRUE(copy.pretended);
    PasswordValue value;
    ASSERT_TRUE(value.SetWanted());
    SystemFile password("PASSWORD.CPL");
    ASSERT_TRUE(password.InstallFrom(VORTIGRID_PASSWORD_STANDIN));
    const std::string log = testsupport::StartStandInLog("beside");

    Process full;
    ASSERT_TRUE(full.Start(copy.Command("/s")));
    const HWND fullWindow = WaitForSaverWindow(full);
    ASSERT_NE(fullWindow, nullptr);
    ASSERT_EQ(reliability::ModulesNamed(full.id(), "PASSWORD.CPL").size(), 1u)
        << "the full-screen saver did not load the verifier";

    WNDCLASSA parentClass = {};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.lpszClassName = "ReliabilityBesideParent";
    RegisterClassA(&parentClass);
    HWND parent =
        CreateWindowExA(0, parentClass.lpszClassName, "beside parent", WS_POPUP | WS_CLIPCHILDREN,
                        40, 40, 336, 278, nullptr, nullptr, parentClass.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    ShowWindow(parent, SW_SHOWNA);  // not activated: that would end the full-screen saver
    Process preview;
    ASSERT_TRUE(preview.Start(copy.Command("/p " + std::to_string(static_cast<unsigned long long>(
                                                       reinterpret_cast<UINT_PTR>(parent))))));
    HWND previewWindow = nullptr;
    const DWORD start = GetTickCount();
    while (!previewWindow && GetTickCount() - start < 20000 && preview.Running()) {
        reliability::Pump(10);
        previewWindow = FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", "Preview");
    }
    ASSERT_NE(previewWindow, nullptr) << "the preview deferred to the running saver";
    reliability::Pump(500);  // frames, and time to load whatever it would load
    EXPECT_TRUE(full.Running()) << "the preview ended the full-screen saver";
    EXPECT_TRUE(reliability::ModulesNamed(preview.id(), "PASSWORD.CPL").empty())
        << "the preview loaded the verifier";

    DestroyWindow(parent);
    DWORD code = 12345;
    ASSERT_TRUE(preview.WaitExitDispatching(15000, &code));
    EXPECT_EQ(code, 0u);
    const std::vector<std::string> lines = testsupport::ReadStandInLog(log);
    EXPECT_EQ(CountStartingWith(lines, "loaded "), 1) << Joined(lines);
    EXPECT_EQ(CountStartingWith(lines, "VerifyScreenSavePwd"), 0) << Joined(lines);

    // The full-screen saver still asks, as before the preview came and went.
    PostMessageA(fullWindow, WM_KEYDOWN, 'A', 0);
    ASSERT_TRUE(full.WaitExitDispatching(15000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(CountStartingWith(testsupport::ReadStandInLog(log), "VerifyScreenSavePwd"), 1);
    preview.Kill();
    full.Kill();
    ExpectNothingLeft(copy);
    Report(
        "| a preview started while a full-screen saver runs, password wanted | the preview runs "
        "beside it, loads no verifier and asks nothing; ended by its parent, exit 0; the "
        "full-screen saver still asks |");
}

// ---- Which registry values ask for a password
// -------------------------------------------------------

struct ValueType {
    DWORD type;
    const char* name;
};
const ValueType kTypes[] = {
    {REG_NONE, "REG_NONE"},
    {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},
    {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},
    {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_RESOURCE_LIST, "REG_RESOURCE_LIST"},
    {REG_FULL_RESOURCE_DESCRIPTOR, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {REG_RESOURCE_REQUIREMENTS_LIST, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {REG_QWORD, "REG_QWORD"},
};

bool SaverRunningFlag() {
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running != FALSE;
}

// The verifier is loaded, in this process, exactly when the value as the ANSI registry functions
// return it is 1 to 4 bytes long with a byte that is not zero. Every type, lengths 0 to 8, all
// zero bytes or a non-zero last byte.
TEST(Win9xFaults, WhichRegistryValuesAskForAPassword) {
    SystemFile password("PASSWORD.CPL");
    ASSERT_TRUE(password.InstallFrom(VORTIGRID_PASSWORD_STANDIN));
    PasswordValue value;
    hostState.onWin9x = true;  // the Windows 9x family's path, on Wine's registry

    // The table's lines are marked, so that scripts/soak can set them apart from the others.
    std::string header = "value-table: | type |";
    for (int length = 0; length <= 8; ++length) header += " " + std::to_string(length) + " |";
    Report(header);
    Report("value-table: |---|---|---|---|---|---|---|---|---|---|");
    int wantedCount = 0;
    for (const ValueType& type : kTypes) {
        std::string row = std::string("value-table: | ") + type.name + " |";
        for (DWORD length = 0; length <= 8; ++length) {
            std::string cell;
            for (const bool nonZero : {false, true}) {
                if (length == 0 && nonZero) continue;
                BYTE data[8] = {};
                if (nonZero) data[length - 1] = '1';
                SCOPED_TRACE(std::string(type.name) + ", " + std::to_string(length) + " bytes" +
                             (nonZero ? ", last one '1'" : ", all 0"));
                ASSERT_TRUE(value.Set(type.type, data, length));

                // What a reader of the value sees through the ANSI functions.
                BYTE seen[64] = {};
                DWORD seenSize = sizeof seen;
                ASSERT_EQ(RegQueryValueExA(value.key(), kPasswordValue, nullptr, nullptr, seen,
                                           &seenSize),
                          ERROR_SUCCESS);
                bool anyNonZero = false;
                for (DWORD i = 0; i < seenSize; ++i) anyNonZero |= seen[i] != 0;
                const bool expected = seenSize >= 1 && seenSize <= 4 && anyNonZero;

                LoadPasswordVerifier();
                const bool wanted = hostState.verifyPassword != nullptr;
                const bool flagged = SaverRunningFlag();
                UnloadPasswordVerifier();
                EXPECT_EQ(wanted, expected) << "read as " << seenSize << " bytes";
                EXPECT_EQ(flagged, wanted) << "the system's saver-running flag";
                EXPECT_FALSE(SaverRunningFlag()) << "the flag stays set after unloading";
                EXPECT_EQ(hostState.passwordLibrary, nullptr);
                wantedCount += wanted;
                if (nonZero || length == 0) cell += wanted ? "wanted" : "no";
                // Where the length read differs from the length written and that decides.
                if (nonZero && seenSize != length && length <= 4)
                    cell += " (read as " + std::to_string(seenSize) + " B)";
                if (!nonZero && wanted) cell += "wanted with zeros! ";
            }
            row += " " + cell + " |";
        }
        Report(row);
    }
    value.Delete();
    LoadPasswordVerifier();
    EXPECT_EQ(hostState.verifyPassword, nullptr) << "an absent value asks for a password";
    UnloadPasswordVerifier();
    hostState.onWin9x = false;
    EXPECT_GT(wantedCount, 0);
}

// The same decision seen from outside, for the program as a whole: a close asks the verifier
// only when the value asks for a password.
TEST(Win9xFaults, TheRegistryValueDecidesWhetherClosingPrompts) {
    struct Row {
        const char* name;
        DWORD type;
        std::string data;
        bool prompts;
    };
    const Row rows[] = {
        {"REG_DWORD 1", REG_DWORD, std::string("\1\0\0\0", 4), true},
        {"REG_DWORD 0", REG_DWORD, std::string(4, '\0'), false},
        {"REG_SZ \"0\"", REG_SZ, std::string("0\0", 2), true},
        {"REG_BINARY of 8 non-zero bytes", REG_BINARY, std::string(8, '\1'), false},
    };
    Win98Saver copy("value");
    ASSERT_TRUE(copy.pretended);
    SystemFile password("PASSWORD.CPL");
    ASSERT_TRUE(password.InstallFrom(VORTIGRID_PASSWORD_STANDIN));
    PasswordValue value;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(value.Set(row.type, row.data.data(), static_cast<DWORD>(row.data.size())));
        const std::string log = testsupport::StartStandInLog("value");
        Process saver;
        ASSERT_TRUE(saver.Start(copy.Command("/s")));
        const HWND window = WaitForSaverWindow(saver);
        ASSERT_NE(window, nullptr);
        PostMessageA(window, WM_KEYDOWN, 'A', 0);
        DWORD code = 12345;
        ASSERT_TRUE(saver.WaitExitDispatching(15000, &code));
        EXPECT_EQ(code, 0u);
        saver.Kill();
        const int prompts =
            CountStartingWith(testsupport::ReadStandInLog(log), "VerifyScreenSavePwd");
        EXPECT_EQ(prompts, row.prompts ? 1 : 0);
        Report(std::string("| ") + row.name + " | " +
               (prompts ? "the close asks the verifier" : "closes at once") + ", exit " +
               ExitCodeText(code) + " |");
    }
}

}  // namespace
