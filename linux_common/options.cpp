/*
 * Turns argv into values by way of a program's option table. ParseCommandLine walks the arguments,
 * strips the dashes with OptionName, finds the entry with FindOption and has ReadValue convert the
 * next argument by the entry's kind. Results are stored under the table's name, and the accessors
 * check names against the same table. The decimal, hexadecimal and size readers all end in
 * ParseDigits, which holds the strict rules.
 */
#include "linux_common/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

std::string OptionName(const char* arg) {
    // A lone "-" is no option. "--" passes this test but leaves an empty name, which FindOption
    // refuses, so both end as an unknown option.
    if (arg[0] != '-' || arg[1] == '\0') return "";
    const char* name = arg[1] == '-' ? arg + 2 : arg + 1;
    return name;
}

namespace {

bool ParseDigits(const char* text, int base, std::uint64_t min, std::uint64_t max,
                 std::uint64_t* value) {
    // strtoull accepts leading blanks and signs, which a number given here must not have.
    const char first = *text;
    // strchr also finds the terminating null, so an empty text counts as a hexadecimal digit here.
    // The test for '\0' below is what refuses a bare "0x".
    const bool digit = base == 16 ? std::strchr("0123456789abcdefABCDEF", first) != nullptr
                                  : first >= '0' && first <= '9';
    if (first == '\0' || !digit) return false;
    // strtoull sets errno on overflow but does not clear it on success. The check matters when max
    // is UINT64_MAX, as for frames: an overflowing number comes back as that very value and would
    // pass the range test.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, base);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
    *value = parsed;
    return true;
}

const OptionSpec* FindOption(const CommandLine& commandLine, const std::string& name) {
    if (name.empty()) return nullptr;
    for (const OptionSpec& option : commandLine.options)
        if (name == option.name || (option.alias && name == option.alias)) return &option;
    return nullptr;
}

bool ReadValue(const OptionSpec& option, const char* text, OptionValue* value) {
    value->text = text;
    switch (option.kind) {
    case OptionKind::Flag:
        return true;
    case OptionKind::Number:
        return ParseNumber(text, option.min, option.max, &value->number);
    case OptionKind::NumberOrHex:
        return ParseNumberOrHex(text, option.min, option.max, &value->number);
    case OptionKind::Size:
        return ParseSize(text, static_cast<int>(option.max), &value->width, &value->height);
    case OptionKind::Text:
        // For a Text, min is a length: 0 accepts an empty argument, 1 refuses it.
        return value->text.size() >= option.min;
    case OptionKind::Custom:
        return option.read && option.read(text, value);
    }
    return false;
}

std::string UsageLine(const CommandLine& commandLine, const char* name, const char* text) {
    std::string line = std::string("  ") + commandLine.dash + name;
    // Pads to the description column: "  -version" has 10 characters, so a column of 18 adds 8
    // blanks. A longer name would be cut at the column, as resize also shortens.
    line.resize(static_cast<std::size_t>(commandLine.column), ' ');
    return line + text + "\n";
}

}  // namespace

bool ParseNumber(const char* text, std::uint64_t min, std::uint64_t max, std::uint64_t* value) {
    return ParseDigits(text, 10, min, max, value);
}

bool ParseNumberOrHex(const char* text, std::uint64_t min, std::uint64_t max,
                      std::uint64_t* value) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseDigits(text + 2, 16, min, max, value);
    return ParseDigits(text, 10, min, max, value);
}

bool ParseSize(const char* text, int max, int* width, int* height) {
    // Splits at the first 'x': "640x480" gives "640" and "480". "640x480x2" leaves "480x2" for the
    // height, which fails as trailing text.
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    const std::string first(text, x);
    std::uint64_t w = 0, h = 0;
    if (!ParseNumber(first.c_str(), 1, static_cast<std::uint64_t>(max), &w) ||
        !ParseNumber(x + 1, 1, static_cast<std::uint64_t>(max), &h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool ParsedOptions::Given(const std::string& name) const {
    Value(name);  // the check that the name is the table's
    return values.count(name) != 0;
}

const OptionValue& ParsedOptions::Value(const std::string& name) const {
    // Static because a reference to it is returned; an option not given reads as number 0 and
    // empty text.
    static const OptionValue none;
    // A misspelt name would read as an option never given, silently.
    if (known.count(name) == 0)
        throw std::logic_error("no option \"" + name + "\" in the parsed table");
    const auto found = values.find(name);
    return found == values.end() ? none : found->second;
}

std::string UsageText(const CommandLine& commandLine) {
    std::string text = commandLine.synopsis;
    for (const OptionSpec& option : commandLine.options) text += option.usage;
    text += UsageLine(commandLine, "version", "print the program's name and version");
    text += UsageLine(commandLine, "help", "print this text");
    text += std::strcmp(commandLine.dash, "-") == 0
                ? "Options may be written with two dashes as well.\n"
                : "Options may be written with one dash as well.\n";
    return text;
}

int UsageError(const CommandLine& commandLine, const char* problem, const std::string& what) {
    if (problem) std::fprintf(stderr, "%s: %s: %s\n", commandLine.program, problem, what.c_str());
    std::fputs(UsageText(commandLine).c_str(), stderr);
    return 2;
}

int ParseCommandLine(const CommandLine& commandLine, int argc, char** argv, ParsedOptions* parsed) {
    // Filled before any argument is read, so an option of the table that the user left out reads
    // as not given instead of throwing.
    for (const OptionSpec& option : commandLine.options) parsed->known.insert(option.name);
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const std::string name = OptionName(arg);
        // Tested before the table, so an entry named "help" or "h" would not be reached. An
        // unsound argument earlier on the line has already ended the parse with 2.
        if (name == "help" || name == "h") {
            std::fputs(UsageText(commandLine).c_str(), stdout);
            return 0;
        }
        if (name == "version") {
            version = true;
            continue;
        }
        const OptionSpec* option = FindOption(commandLine, name);
        if (!option) return UsageError(commandLine, "unknown option", arg);
        OptionValue value;
        if (option->kind != OptionKind::Flag) {
            if (i + 1 >= argc) return UsageError(commandLine, "missing value after", arg);
            // The next argument is taken whatever it looks like: in "-seed -help" the text "-help"
            // is read as the seed and refused.
            const char* text = argv[++i];
            if (!ReadValue(*option, text, &value)) {
                const bool empty = option->kind == OptionKind::Text;
                return UsageError(commandLine, option->problem, empty ? arg : text);
            }
        }
        // Stored under the table's name even when the alias was typed, so "-o" for "output" is
        // found as "output". A repeated option overwrites its earlier value.
        parsed->values[option->name] = value;
    }
    if (version) {
        std::printf("%s %s\n", commandLine.program, VORTIGRID_VERSION);
        return 0;
    }
    return -1;
}

OptionSpec SeedOption(const char* usage) {
    return {"seed", OptionKind::Number, 0, 0xFFFFFFFFu, "not a seed (0 to 4294967295)", usage};
}

OptionSpec FrameCountOption(const char* usage) {
    return {"frames", OptionKind::Number, 1, UINT64_MAX, "not a number of frames", usage};
}

OptionSpec PrintFpsOption(const char* usage) {
    return {"print-fps", OptionKind::Flag, 0, 0, nullptr, usage};
}
