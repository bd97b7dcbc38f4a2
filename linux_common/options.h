// The command line of the Linux programs, read from a table of options per program.
//
// Each option is stated once: its name, the kind of value it takes and that value's limits, the
// message for a value that does not fit, and its line of the usage text. Options are written
// with one dash or two (-seed or --seed); a value is the next argument (-seed 42). Numbers are
// read strictly: digits only, no sign, no blanks, no trailing text, nothing past the limit.
//
// Every program gets the same -help (usage on standard output, exit 0, at once where it stands;
// -h is the same) and -version ("NAME VERSION" on standard output, exit 0, once every option has
// been read soundly). Anything unsound prints one line, "NAME: PROBLEM: WHAT", then the usage,
// on standard error, for exit 2.
//
// A program states each option once, as a constant, lists the constants in its table and reads
// each value through its constant, so that an option's name is written in one place:
//   const OptionSpec kSeed = SeedOption("  -seed N         the seed of the motion\n");
//   const OptionSpec kDelay = {"delay", OptionKind::Number, 0, 1000000,
//                              "not a delay in microseconds",
//                              "  -delay US       microseconds between frames\n"};
//   const CommandLine kCommandLine = {"vortigrid", "-", 18, "usage: vortigrid [-seed N]\n",
//                                     {kSeed, kDelay}};
//   ParsedOptions options;
//   if (const int status = ParseCommandLine(kCommandLine, argc, argv, &options); status >= 0)
//       return status;
//   if (options.Given(kSeed)) seed = options.Number(kSeed);
// Asking for an option that is not in the table that was parsed is a fault of the program, not
// of its user: it throws std::logic_error.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

enum class OptionKind {
    Flag,         // no value
    Number,       // decimal, in min..max
    NumberOrHex,  // decimal or 0x-hexadecimal, in min..max (X window ids are written both ways)
    Size,         // WIDTHxHEIGHT, each decimal in 1..max
    Text,         // any text; with min 1, not empty
    Custom,       // the option's own reader decides
};

// A value as read. text is the argument as given for every kind that takes one.
struct OptionValue {
    std::string text;
    std::uint64_t number = 0;   // Number, NumberOrHex; a custom reader's first number
    std::uint64_t second = 0;   // a custom reader's second number (B of A:B)
    int width = 0, height = 0;  // Size
};

// Reads text into value for a Custom option; false when the text is not what the option takes.
using OptionReader = bool (*)(const char* text, OptionValue* value);

struct OptionSpec {
    const char* name;  // without dashes
    OptionKind kind;
    std::uint64_t min = 0, max = 0;  // the limits of a number; max is a Size's longest side
    // The message for a value that does not fit, shown with the value. For an empty Text that
    // must not be empty there is no value to show: the option as written is named instead.
    const char* problem = nullptr;
    // Its lines of the usage text, each ending in a newline; empty for an option not shown.
    const char* usage = "";
    OptionReader read = nullptr;  // Custom only
    const char* alias = nullptr;  // a second name, such as "o" for "output"
};

struct CommandLine {
    const char* program;              // its name in messages and in the version line
    const char* dash;                 // "-" or "--": how the usage text writes options
    int column;                       // where the usage text's descriptions start
    const char* synopsis;             // the usage text's first lines
    std::vector<OptionSpec> options;  // in the order the usage text lists them
};

// What ParseCommandLine read, by each option's name (not its alias). An option given more
// than once keeps its last value. Each accessor takes the option's constant or its name, and
// throws std::logic_error for a name that is in no option of the parsed table.
struct ParsedOptions {
    std::map<std::string, OptionValue> values;
    std::set<std::string> known;  // the parsed table's names

    bool Given(const std::string& name) const;
    // The option's value; a default-made one when it was not given.
    const OptionValue& Value(const std::string& name) const;
    std::uint64_t Number(const std::string& name) const { return Value(name).number; }
    const std::string& Text(const std::string& name) const { return Value(name).text; }

    bool Given(const OptionSpec& option) const { return Given(option.name); }
    const OptionValue& Value(const OptionSpec& option) const { return Value(option.name); }
    std::uint64_t Number(const OptionSpec& option) const { return Number(option.name); }
    const std::string& Text(const OptionSpec& option) const { return Text(option.name); }
};

// The usage text: the synopsis, each option's lines, -version and -help, and a last line saying
// that the other number of dashes works as well.
std::string UsageText(const CommandLine& commandLine);

// Prints "PROGRAM: PROBLEM: WHAT" (only the usage when problem is null), then the usage, on
// standard error; returns 2, the exit code of a usage error. For the checks a program makes
// across its options once they have been read.
int UsageError(const CommandLine& commandLine, const char* problem, const std::string& what);

// Reads argv[1..argc-1] into parsed. Returns -1 when the program is to go on, else the exit code
// to end with at once, its output printed: 0 after -help or -version, 2 on a usage error.
int ParseCommandLine(const CommandLine& commandLine, int argc, char** argv, ParsedOptions* parsed);

// The options that mean the same in every program that has them; only the usage lines differ,
// as each program lays out its text.
OptionSpec SeedOption(const char* usage);        // -seed N: 0..4294967295
OptionSpec FrameCountOption(const char* usage);  // -frames N: end after N frames, N >= 1
OptionSpec PrintFpsOption(const char* usage);    // -print-fps: the rate on standard error

// The readers behind the kinds, for a program's own Custom readers.
// The option's name without its one or two leading dashes; empty when arg is not an option.
std::string OptionName(const char* arg);
// A decimal number in min..max.
bool ParseNumber(const char* text, std::uint64_t min, std::uint64_t max, std::uint64_t* value);
// A decimal or 0x-hexadecimal number in min..max.
bool ParseNumberOrHex(const char* text, std::uint64_t min, std::uint64_t max, std::uint64_t* value);
// "WIDTHxHEIGHT", each 1..max.
bool ParseSize(const char* text, int max, int* width, int* height);
