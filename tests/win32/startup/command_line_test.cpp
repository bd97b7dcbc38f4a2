// The text handling of the command line: the program name, the switch letter and its handle.
#include <gtest/gtest.h>

#include "win32/command_line.h"

#include <string>

namespace {

TEST(CommandLine, SkipProgramNameLeavesTheTail) {
    struct Case {
        const char* line;
        const char* tail;
    } cases[] = {
        {"vortigrid.scr /s", "/s"},
        {"\"C:\\Program Files\\Saver Dir\\vortigrid.scr\" /s", "/s"},
        {"\"C:\\a b\\x.scr\"/s", "/s"},              // nothing between the quote and the switch
        {"\"C:\\a b\\x.scr\" \t \t/p 12", "/p 12"},  // any control characters separate
        {"\"C:\\unterminated /s", ""},               // no closing quote: all of it is the name
        {"C:\\a\"b\".scr /c:7", "/c:7"},             // a quote inside an unquoted name
        {"x.scr", ""},
        {"", ""},
        {"\"\" /a", "/a"},
        {"x.scr   ", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(SkipProgramName(c.line), c.tail) << c.line;
}

TEST(CommandLine, ParseDecimalReadsLeadingDigitsModulo2To32) {
    struct Case {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"1234", 1234},
        {"1234abc", 1234},
        {"0", 0},
        {"00042", 42},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"4294967297", 1},
        {"99999999999", static_cast<std::uint32_t>(99999999999ull)},
        {"", 0},
        {" 12", 0},  // no leading separators
        {"+12", 0},
        {"-12", 0},
        {"0x1F", 0},
        {"abc", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

TEST(CommandLine, ScanSwitchTakesTheFirstLetterAndItsHandle) {
    struct Case {
        const char* tail;
        SwitchAction action;
        std::uint32_t handle;
    } cases[] = {
        {"", SwitchAction::Demonstration, 0},
        {"/s", SwitchAction::FullScreen, 0},
        {"-S", SwitchAction::FullScreen, 0},
        {"s", SwitchAction::FullScreen, 0},
        {"/save", SwitchAction::FullScreen, 0},
        {"--//s", SwitchAction::FullScreen, 0},
        {" - / s", SwitchAction::FullScreen, 0},
        {"/p 1234", SwitchAction::Preview, 1234},
        {"/p1234", SwitchAction::Preview, 1234},
        {"/P    77", SwitchAction::Preview, 77},
        {"/l 1234", SwitchAction::Preview, 1234},
        {"/L1234", SwitchAction::Preview, 1234},
        {"/p:1234", SwitchAction::Preview, 0},   // the preview handle is not read after a colon
        {"/p\t1234", SwitchAction::Preview, 0},  // only spaces are skipped
        {"/p", SwitchAction::Preview, 0},
        {"/pabc", SwitchAction::Preview, 0},
        {"/c:1234", SwitchAction::Configuration, 1234},
        {"/C:1234", SwitchAction::Configuration, 1234},
        {"/c 1234", SwitchAction::Configuration, 0},  // only after a colon
        {"/c1234", SwitchAction::Configuration, 0},
        {"/c: 1234", SwitchAction::Configuration, 0},
        {"/c", SwitchAction::Configuration, 0},
        {"/a 1234", SwitchAction::ChangePassword, 1234},
        {"/A1234", SwitchAction::ChangePassword, 1234},
        {"/a", SwitchAction::ChangePassword, 0},
        {"/x", SwitchAction::Unknown, 0},
        {"/1", SwitchAction::Unknown, 0},
        {"\t/s", SwitchAction::Unknown, 0},  // a tab is not a separator here
        {"?", SwitchAction::Unknown, 0},
        {"///", SwitchAction::Demonstration, 0},
    };
    for (const Case& c : cases) {
        const SwitchChoice choice = ScanSwitch(c.tail);
        EXPECT_EQ(static_cast<int>(choice.action), static_cast<int>(c.action))
            << '"' << c.tail << '"';
        EXPECT_EQ(choice.handle, c.handle) << '"' << c.tail << '"';
    }
}

}  // namespace
