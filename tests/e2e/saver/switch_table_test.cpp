// Every command line the display settings (or a user) can give the saver, as one table: the real
// program is started with it, and we judge from outside which mode ran and what it exited with.
#include "saver_driver.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace saverdriver;

enum class Outcome {
    FullScreen,      // the "Screen Saver" window covers the screen; a key ends it with 0
    Preview,         // the "Preview" child appears in our window; destroying the window ends it
    Demonstration,   // the "About..." box, then the demonstration window; a key ends it with 0
    PasswordChange,  // the change-password function is called for our window; exit 0
    Refused,         // ends at once with -1
};

enum class Program { Plain, InFolderWithSpaces, Win9xCopy, OtherPlatformCopy };

struct Row {
    // "{H}" stands for our window's handle, "{H+5*2^32}" and "{H+10^9*2^32}" for it plus that
    // multiple of 2^32: the same handle after wrapping.
    const char* tail;
    Outcome outcome;
    Program program = Program::Plain;
    bool ownerIsForeground = false;  // password change: owned by the foreground window, not ours
};

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::FullScreen:
        return "full screen";
    case Outcome::Preview:
        return "preview";
    case Outcome::Demonstration:
        return "demonstration";
    case Outcome::PasswordChange:
        return "password change";
    case Outcome::Refused:
    default:
        return "refused";
    }
}

const char* ProgramName(Program program) {
    switch (program) {
    case Program::InFolderWithSpaces:
        return "spaced path";
    case Program::Win9xCopy:
        return "9x copy";
    case Program::OtherPlatformCopy:
        return "non-9x copy";
    case Program::Plain:
    default:
        return "vortigrid.scr";
    }
}

std::string Substitute(std::string tail, HWND window) {
    const std::uint64_t low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    const struct {
        const char* name;
        std::string value;
    } names[] = {{"{H+5*2^32}", std::to_string(low + (5ull << 32))},              // 11 digits
                 {"{H+10^9*2^32}", std::to_string(low + (1000000000ull << 32))},  // 19 digits
                 {"{H}", std::to_string(low)}};
    for (const auto& name : names)
        for (std::size_t at; (at = tail.find(name.name)) != std::string::npos;)
            tail.replace(at, std::strlen(name.name), name.value);
    return tail;
}

// What the MPR.DLL stand-in recorded: one "PwdChangePasswordA <provider> <owner> <r1> <r2>" each.
std::vector<std::string> ChangePasswordCalls(const std::string& log) {
    std::vector<std::string> calls;
    for (const std::string& line : testsupport::ReadStandInLog(log))
        if (line.rfind("PwdChangePasswordA ", 0) == 0) calls.push_back(line);
    return calls;
}

class SwitchTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Wine chooses per program name: one copy is shown the Windows 9x family, another (like
        // the plain program) is not; both load the MPR.DLL stand-in, so that a password change
        // that should not happen would show in its log.
        folder_ = std::make_unique<TempFolder>("vortigrid-switches");
        spaced_ = std::make_unique<TempFolder>("vortigrid switch table with spaces");
        win9xCopy_ = folder_->CopyIn(testsupport::SaverPath(), "vortigrid98.scr");
        otherCopy_ = folder_->CopyIn(testsupport::SaverPath(), "vortigridnt.scr");
        spacedCopy_ = spaced_->CopyIn(testsupport::SaverPath(), "vortigrid.scr");
        ready_ =
            !win9xCopy_.empty() && !otherCopy_.empty() && !spacedCopy_.empty() &&
            testsupport::PretendWin98For("vortigrid98.scr") &&
            testsupport::SetRegistryString(
                HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\vortigridnt.scr\\DllOverrides",
                "mpr", "native") &&
            testsupport::InstallMprStandIn();
    }
    static void TearDownTestSuite() {
        folder_.reset();
        spaced_.reset();
    }
    static std::string PathOf(Program program) {
        switch (program) {
        case Program::InFolderWithSpaces:
            return spacedCopy_;
        case Program::Win9xCopy:
            return win9xCopy_;
        case Program::OtherPlatformCopy:
            return otherCopy_;
        case Program::Plain:
        default:
            return testsupport::SaverPath();
        }
    }

    static std::unique_ptr<TempFolder> folder_, spaced_;
    static std::string win9xCopy_, otherCopy_, spacedCopy_;
    static bool ready_;
};
std::unique_ptr<TempFolder> SwitchTable::folder_, SwitchTable::spaced_;
std::string SwitchTable::win9xCopy_, SwitchTable::otherCopy_, SwitchTable::spacedCopy_;
bool SwitchTable::ready_ = false;

TEST_F(SwitchTable, EveryRow) {
    ASSERT_TRUE(ready_) << "set-up of the program copies, the registry or the stand-in failed";
    ASSERT_FALSE(IsWindow(reinterpret_cast<HWND>(999))) << "999 must not be a window here";
    const Row rows[] = {
        {"/s", Outcome::FullScreen},
        {"-S", Outcome::FullScreen},
        {"s", Outcome::FullScreen},
        {"/save", Outcome::FullScreen},
        {"--//s", Outcome::FullScreen},
        {"/s", Outcome::FullScreen, Program::InFolderWithSpaces},
        {"/p {H}", Outcome::Preview},
        {"/p{H}", Outcome::Preview},
        {"/P   {H}", Outcome::Preview},
        {"/l {H}", Outcome::Preview},
        {"/p {H+5*2^32}", Outcome::Preview},  // eleven digits and more wrap modulo 2^32
        {"/p {H+10^9*2^32}", Outcome::Preview},
        {"/p:{H}", Outcome::Refused},
        {"/p 0", Outcome::Refused},
        {"/p abc", Outcome::Refused},
        {"/p 999", Outcome::Refused},
        {"/p 4294967296", Outcome::Refused},  // wraps to 0
        {"/p", Outcome::Refused},
        {"/c:{H}", Outcome::Demonstration},
        {"/c {H}", Outcome::Demonstration},
        {"/c", Outcome::Demonstration},
        {"", Outcome::Demonstration},
        {"/a", Outcome::Refused, Program::OtherPlatformCopy},
        {"/a {H}", Outcome::Refused, Program::OtherPlatformCopy},
        {"/a {H}", Outcome::PasswordChange, Program::Win9xCopy},
        {"/a{H}", Outcome::PasswordChange, Program::Win9xCopy},
        {"/a", Outcome::PasswordChange, Program::Win9xCopy, true},
        {"/a 999", Outcome::PasswordChange, Program::Win9xCopy, true},
        {"/x", Outcome::Refused},
        {"/?", Outcome::Refused},
    };
    // The foreground window, and the window whose handle the rows pass: a different one, so that
    // a fallback to the foreground window shows. Previews destroy theirs, so each gets its own.
    ParentWindow foregroundDialog;
    ParentWindow named(ParentWindow::Unmanaged);
    for (const Row& row : rows) {
        const DWORD rowStart = GetTickCount();
        std::unique_ptr<ParentWindow> previewParent;
        if (row.outcome == Outcome::Preview)
            previewParent = std::make_unique<ParentWindow>(ParentWindow::Unmanaged);
        ParentWindow& parent = previewParent ? *previewParent : named;
        SetForegroundWindow(foregroundDialog.get());
        Pump(50);
        const std::string tail = Substitute(row.tail, parent.get());
        SCOPED_TRACE("tail \"" + tail + "\" of " + PathOf(row.program));
        const std::string log = testsupport::StartStandInLog("switches");
        const HWND foreground = GetForegroundWindow();
        ASSERT_TRUE(SameWindow(foreground, foregroundDialog.get()));
        ChildProcess saver;
        ASSERT_TRUE(saver.Start(SaverCommand(tail, PathOf(row.program))));
        DWORD code = 12345;
        switch (row.outcome) {
        case Outcome::FullScreen: {
            const HWND window = WaitForSaverWindow(saver.id());
            ASSERT_NE(window, nullptr) << "no full-screen window";
            PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
            ASSERT_TRUE(WaitExit(saver, 10000, &code));
            EXPECT_EQ(code, 0u);
            break;
        }
        case Outcome::Preview: {
            ASSERT_NE(WaitForPreview(parent.get()), nullptr) << "no preview in our window";
            parent.Destroy();
            ASSERT_TRUE(WaitExit(saver, 10000, &code));
            EXPECT_EQ(code, 0u);
            break;
        }
        case Outcome::Demonstration: {
            const HWND about = WaitForTitle(saver.id(), "About...", 10000);
            ASSERT_NE(about, nullptr) << "no About box";
            PostMessageA(about, WM_COMMAND, IDOK, 0);
            HWND demo = nullptr;
            PumpUntil(
                [&] {
                    demo = testsupport::WaitForWindow(saver.id(), "TestProg", nullptr, 0);
                    return demo && IsWindowVisible(demo);
                },
                10000);
            ASSERT_NE(demo, nullptr) << "no demonstration window after the About box";
            PostMessageA(demo, WM_KEYDOWN, VK_SPACE, 0);
            ASSERT_TRUE(WaitExit(saver, 10000, &code));
            EXPECT_EQ(code, 0u);
            break;
        }
        case Outcome::PasswordChange: {
            ASSERT_TRUE(WaitExit(saver, 10000, &code));
            EXPECT_EQ(code, 0u);
            const auto calls = ChangePasswordCalls(log);
            ASSERT_EQ(calls.size(), 1u);
            char provider[16] = "";
            unsigned long long owner = 0, reserved1 = 9, reserved2 = 9;
            ASSERT_EQ(std::sscanf(calls[0].c_str(), "PwdChangePasswordA %15s %llu %llu %llu",
                                  provider, &owner, &reserved1, &reserved2),
                      4)
                << calls[0];
            EXPECT_STREQ(provider, "SCRSAVE");
            EXPECT_EQ(reserved1, 0u);
            EXPECT_EQ(reserved2, 0u);
            EXPECT_TRUE(SameWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner)),
                                   row.ownerIsForeground ? foreground : parent.get()))
                << calls[0];
            break;
        }
        case Outcome::Refused: {
            ASSERT_TRUE(WaitExit(saver, 10000, &code));
            EXPECT_EQ(code, 0xFFFFFFFFu);
            EXPECT_TRUE(ChangePasswordCalls(log).empty())
                << "a refused switch changed the password";
            break;
        }
        }
        if (saver.Running()) saver.Kill();
        // The table as it ran, for the record.
        std::printf("| %-18s | %-13s | %-15s | %10lu | %5lu ms |\n", ("\"" + tail + "\"").c_str(),
                    ProgramName(row.program), OutcomeName(row.outcome),
                    static_cast<unsigned long>(code), GetTickCount() - rowStart);
    }
}

}  // namespace
