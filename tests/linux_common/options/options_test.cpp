// The option parser on a small table with one option of every kind, read as the programs read
// their command lines: what it accepts, what it refuses and the one line that says why.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "linux_common/options.h"

namespace {

// "A:B" with A <= B: the kind of reader a program writes for a form of its own.
bool ReadSpan(const char* text, OptionValue* value) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    const std::string head(text, colon);
    return ParseNumber(head.c_str(), 0, 100, &value->number) &&
           ParseNumber(colon + 1, value->number, 100, &value->second);
}

const CommandLine kTable = {
    "prog",
    "--",
    14,
    "usage: prog [OPTIONS]\n",
    {
        {"delay", OptionKind::Number, 1000, 1000000, "not a delay (1000 to 1000000)",
         "  --delay US  microseconds\n"},
        FrameCountOption("  --frames N  end after N\n"),
        {"id", OptionKind::NumberOrHex, 1, 0xFFFF, "not an id", "  --id ID     an id\n"},
        {"size", OptionKind::Size, 1, 100, "not a size", "  --size WxH  a size\n"},
        {"output", OptionKind::Text, 1, 0, "no file name after", "  -o, --output F\n", nullptr,
         "o"},
        {"name", OptionKind::Text, 0, 0, nullptr, ""},
        {"span", OptionKind::Custom, 0, 0, "not a span", "", ReadSpan},
        {"quiet", OptionKind::Flag},
    }};

struct Parsed {
    int status;
    std::string out, err;
    ParsedOptions parsed;
};

Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    Parsed run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = ParseCommandLine(kTable, static_cast<int>(argv.size()), argv.data(), &run.parsed);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Options, ValuesOfEveryKindWithOneDashOrTwo) {
    const Parsed run =
        Parse({"-delay", "1000", "--frames", "18446744073709551615", "-id", "0xfF", "--size",
               "100x1", "-o", "f.png", "--name", "", "-span", "3:3", "--quiet"});
    ASSERT_EQ(run.status, -1) << run.err;
    EXPECT_EQ(run.err, "");
    const ParsedOptions& p = run.parsed;
    EXPECT_EQ(p.Number("delay"), 1000u);
    EXPECT_EQ(p.Number("frames"), 18446744073709551615u);
    EXPECT_EQ(p.Number("id"), 255u);
    EXPECT_EQ(p.Value("size").width, 100);
    EXPECT_EQ(p.Value("size").height, 1);
    EXPECT_EQ(p.Text("output"), "f.png");  // under its name, not the alias it was given by
    EXPECT_TRUE(p.Given("name"));
    EXPECT_EQ(p.Text("name"), "");
    EXPECT_EQ(p.Value("span").number, 3u);
    EXPECT_EQ(p.Value("span").second, 3u);
    EXPECT_TRUE(p.Given("quiet"));
    EXPECT_FALSE(Parse({}).parsed.Given("quiet"));
}

TEST(Options, TheLastOfARepeatedOptionCounts) {
    const Parsed run = Parse({"--delay", "2000", "-delay", "3000", "--output", "a", "-o", "b"});
    ASSERT_EQ(run.status, -1) << run.err;
    EXPECT_EQ(run.parsed.Number("delay"), 3000u);
    EXPECT_EQ(run.parsed.Text("output"), "b");
}

// A name that no option of the table has is the program's own mistake: read quietly as "not
// given", a misspelt name would turn an option off.
TEST(Options, ANameInNoTableIsAnErrorOfTheProgram) {
    const Parsed run = Parse({"--quiet", "--delay", "2000"});
    ASSERT_EQ(run.status, -1) << run.err;
    EXPECT_TRUE(run.parsed.Given(kTable.options.back()));  // by the option's constant
    EXPECT_EQ(run.parsed.Number("delay"), 2000u);
    EXPECT_FALSE(run.parsed.Given("frames"));              // in the table, not given
    for (const char* name : {"quite", "o", "", "help"}) {  // a typo, an alias, none, built-in
        EXPECT_THROW(run.parsed.Given(name), std::logic_error) << name;
        EXPECT_THROW(run.parsed.Value(name), std::logic_error) << name;
        EXPECT_THROW(run.parsed.Number(name), std::logic_error) << name;
        EXPECT_THROW(run.parsed.Text(name), std::logic_error) << name;
    }
    EXPECT_THROW(ParsedOptions().Given("quiet"), std::logic_error);  // nothing parsed yet
}

TEST(Options, AnUnsoundArgumentIsOneLineThenTheUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        // Limits, both ends.
        {{"--delay", "999"}, "prog: not a delay (1000 to 1000000): 999"},
        {{"--delay", "1000001"}, "prog: not a delay (1000 to 1000000): 1000001"},
        {{"--frames", "0"}, "prog: not a number of frames: 0"},
        {{"--id", "0x10000"}, "prog: not an id: 0x10000"},
        {{"--size", "101x1"}, "prog: not a size: 101x1"},
        {{"--size", "0x5"}, "prog: not a size: 0x5"},
        // Strict numbers: no sign, no blank, no trailing text, no overflow, no empty one.
        {{"--delay", "+2000"}, "prog: not a delay (1000 to 1000000): +2000"},
        {{"--delay", "-2000"}, "prog: not a delay (1000 to 1000000): -2000"},
        {{"--delay", " 2000"}, "prog: not a delay (1000 to 1000000):  2000"},
        {{"--delay", "2000us"}, "prog: not a delay (1000 to 1000000): 2000us"},
        {{"--delay", ""}, "prog: not a delay (1000 to 1000000): "},
        {{"--frames", "18446744073709551616"},
         "prog: not a number of frames: 18446744073709551616"},
        {{"--id", "0x"}, "prog: not an id: 0x"},
        {{"--id", "0x-1"}, "prog: not an id: 0x-1"},
        {{"--id", "ff"}, "prog: not an id: ff"},
        {{"--size", "10x"}, "prog: not a size: 10x"},
        {{"--size", "10x10x10"}, "prog: not a size: 10x10x10"},
        {{"--size", "10*10"}, "prog: not a size: 10*10"},
        // The program's own reader decides, the table's message says so.
        {{"--span", "4:3"}, "prog: not a span: 4:3"},
        {{"--span", "4"}, "prog: not a span: 4"},
        // An empty name where one is needed names the option, as written.
        {{"-o", ""}, "prog: no file name after: -o"},
        // A missing value, also where a later option would have been taken for it.
        {{"--quiet", "--delay"}, "prog: missing value after: --delay"},
        {{"-o"}, "prog: missing value after: -o"},
        {{"--delay", "--quiet"}, "prog: not a delay (1000 to 1000000): --quiet"},
        // Unknown: not in the table, not an option at all, three dashes, dashes alone, an
        // alias the table does not have.
        {{"--bogus"}, "prog: unknown option: --bogus"},
        {{"2000"}, "prog: unknown option: 2000"},
        {{"---delay", "2000"}, "prog: unknown option: ---delay"},
        {{"-"}, "prog: unknown option: -"},
        {{"--"}, "prog: unknown option: --"},
        {{"--output=f"}, "prog: unknown option: --output=f"},
        // Anything unsound wins over -version.
        {{"--version", "--bogus"}, "prog: unknown option: --bogus"},
    };
    for (const Case& c : cases) {
        const Parsed run = Parse(c.args);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(FirstLine(run.err), c.line);
        EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), UsageText(kTable));
        EXPECT_EQ(run.out, "");
    }
}

TEST(Options, HelpAndVersionAreEveryProgramsOwn) {
    // -help answers where it stands, before anything after it is looked at; -h is the same.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help", "--bogus"}, {"-help"}, {"-h"}, {"--quiet", "--h"}}) {
        const Parsed run = Parse(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, UsageText(kTable));
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(Parse({"--bogus", "--help"}).status, 2);

    // -version answers once the rest has been read soundly.
    const Parsed version = Parse({"--quiet", "-version", "--delay", "5000"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("prog ") + VORTIGRID_VERSION + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(Options, TheUsageTextListsTheTableThenVersionAndHelpInTheProgramsLayout) {
    EXPECT_EQ(UsageText(kTable),
              "usage: prog [OPTIONS]\n"
              "  --delay US  microseconds\n"
              "  --frames N  end after N\n"
              "  --id ID     an id\n"
              "  --size WxH  a size\n"
              "  -o, --output F\n"
              "  --version   print the program's name and version\n"
              "  --help      print this text\n"
              "Options may be written with one dash as well.\n");
    CommandLine oneDash = kTable;
    oneDash.dash = "-";
    oneDash.options.clear();
    EXPECT_EQ(UsageText(oneDash),
              "usage: prog [OPTIONS]\n"
              "  -version    print the program's name and version\n"
              "  -help       print this text\n"
              "Options may be written with two dashes as well.\n");
}

}  // namespace
