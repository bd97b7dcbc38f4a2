// Generated command lines against the command-line reading, under Wine.
//
//   command_line_fuzz COUNT [SEED] [--expect-acp N]
//
// Each case builds a program part and a tail from random bytes, multi-byte lead bytes, quotes,
// separators, switch letters, colons and digit runs, and places every text so that its terminator
// is the last byte before a page that may not be read: a read past the terminator faults, and the
// fault names the case. SkipProgramName is checked against a model that steps characters with
// IsDBCSLeadByteEx of the process's code page (and, where the program part was built from whole
// characters, against where the tail was put); ScanSwitch against a table of the switches written
// here as data; ParseDecimal against arithmetic in 64 bits. Tails that must be refused without a
// window are also given to HostMain, with the modes it would start replaced by nothing: only the
// refusing rows are driven, so no window opens.
#include "win32/command_line.h"
#include "win32/startup.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- Text placed against a page that may not be read ------------------------------------------

constexpr std::size_t kPage = 4096;
constexpr std::size_t kTextPages = 16;
constexpr std::size_t kMaxText = kTextPages * kPage - 1;  // bytes before the terminator

struct GuardedText {
    char* base = nullptr;
    char* end = nullptr;  // first byte of the page that may not be read

    bool Allocate() {
        base = static_cast<char*>(VirtualAlloc(nullptr, (kTextPages + 1) * kPage,
                                               MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!base) return false;
        end = base + kTextPages * kPage;
        DWORD old;
        if (!VirtualProtect(end, kPage, PAGE_NOACCESS, &old)) return false;
        MEMORY_BASIC_INFORMATION page;
        return VirtualQuery(end, &page, sizeof page) == sizeof page &&
               page.Protect == PAGE_NOACCESS;
    }

    // Copies `text` and its terminator so that the terminator is the last readable byte.
    const char* Place(const std::string& text) {
        char* start = end - text.size() - 1;
        std::memcpy(start, text.data(), text.size());
        start[text.size()] = '\0';
        return start;
    }
};

// What was being read when a fault came, so that the report names the case.
struct CurrentCase {
    std::uint64_t index;
    const char* step;
    const std::string* text;
} current = {0, "start", nullptr};

LONG CALLBACK ReportFault(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_ACCESS_VIOLATION && code != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    std::printf("FAULT 0x%08lx in case %" PRIu64 " during %s, address %p\n",
                static_cast<unsigned long>(code), current.index, current.step,
                info->ExceptionRecord->ExceptionAddress);
    if (current.text) {
        std::printf("text (%zu bytes):", current.text->size());
        for (std::size_t i = 0; i < current.text->size() && i < 256; ++i)
            std::printf(" %02x", static_cast<unsigned char>((*current.text)[i]));
        std::printf("\n");
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_CONTINUE_SEARCH;
}

// ---- The switch table, as data
// -------------------------------------------------------------------

enum class HandleRule { None, AfterSpaces, AfterColon };

struct SwitchRow {
    const char* name;
    const char* letters;  // nullptr: the empty tail; "" : every other character
    SwitchAction action;
    HandleRule handle;
    bool refusedWithoutWindow;  // HostMain's answer is -1 whatever the handle says
};

const SwitchRow kRows[] = {
    {"empty tail: demonstration", nullptr, SwitchAction::Demonstration, HandleRule::None, false},
    {"S s: full screen", "Ss", SwitchAction::FullScreen, HandleRule::None, false},
    {"P p L l: preview", "PpLl", SwitchAction::Preview, HandleRule::AfterSpaces, false},
    {"C c: configuration", "Cc", SwitchAction::Configuration, HandleRule::AfterColon, false},
    {"A a: change password", "Aa", SwitchAction::ChangePassword, HandleRule::AfterSpaces, true},
    {"anything else: refused", "", SwitchAction::Unknown, HandleRule::None, true},
};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];
const char kSeparators[] = " -/";

std::uint32_t ModelDecimal(const std::string& text, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + static_cast<std::uint64_t>(text[i] - '0')) % 4294967296ull;
    return static_cast<std::uint32_t>(value);
}

struct ModelChoice {
    int row;
    std::uint32_t handle;
};

// `text` is what the reader sees: everything up to the first terminator.
ModelChoice ModelScan(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::strchr(kSeparators, text[i])) ++i;
    if (i == text.size()) return {0, 0};
    int row = kRowCount - 1;
    for (int r = 1; r < kRowCount - 1; ++r)
        if (std::strchr(kRows[r].letters, text[i])) row = r;
    std::uint32_t handle = 0;
    std::size_t next = i + 1;
    switch (kRows[row].handle) {
    case HandleRule::None:
        break;
    case HandleRule::AfterSpaces:
        while (next < text.size() && text[next] == ' ') ++next;
        handle = ModelDecimal(text, next);
        break;
    case HandleRule::AfterColon:
        if (next < text.size() && text[next] == ':') handle = ModelDecimal(text, next + 1);
        break;
    }
    return {row, handle};
}

// Steps one character as the platform documents it: a lead byte takes its trail byte with it
// unless the trail would be the terminator; the terminator does not move.
std::size_t ModelNext(const std::string& text, std::size_t i, UINT codePage) {
    if (i >= text.size()) return i;
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])) && i + 1 < text.size()) return i + 2;
    return i + 1;
}

std::size_t ModelSkipProgramName(const std::string& text, UINT codePage) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
    };
    if (at(0) == '"') {
        do i = ModelNext(text, i, codePage);
        while (at(i) != 0 && at(i) != '"');
        if (at(i) == '"') ++i;
    } else {
        while (at(i) > ' ') i = ModelNext(text, i, codePage);
    }
    while (at(i) != 0 && at(i) <= ' ') i = ModelNext(text, i, codePage);
    return i;
}

// ---- Generators --------------------------------------------------------------------------------

struct Generator {
    std::mt19937_64 random;
    UINT codePage;
    std::vector<unsigned char> leadBytes;   // of the process's code page (none in single-byte ones)
    std::vector<unsigned char> trailBytes;  // bytes that follow a lead byte in a whole character

    Generator(std::uint64_t seed, UINT page) : random(seed), codePage(page) {
        for (int b = 0x80; b <= 0xFF; ++b)
            if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b)))
                leadBytes.push_back(static_cast<unsigned char>(b));
        // Trail bytes of the common double-byte code pages; any of them may also be a lead byte.
        for (int b = 0x40; b <= 0xFE; ++b)
            if (b != 0x7F) trailBytes.push_back(static_cast<unsigned char>(b));
    }

    unsigned Below(unsigned n) { return static_cast<unsigned>(random() % n); }
    bool Chance(unsigned percent) { return Below(100) < percent; }

    unsigned char Pick(const char* set) {
        return static_cast<unsigned char>(set[Below(static_cast<unsigned>(std::strlen(set)))]);
    }

    // Lead bytes even in a single-byte code page: there they are ordinary characters.
    unsigned char LeadByte() {
        if (!leadBytes.empty() && Chance(80)) return leadBytes[Below(leadBytes.size())];
        return static_cast<unsigned char>(0x81 + Below(0x7F));
    }

    // One byte from the mix the command line can hold (never the terminator).
    unsigned char AnyByte() {
        switch (Below(11)) {
        case 0:
            return Pick(" -/");
        case 1:
            return static_cast<unsigned char>(1 + Below(32));  // controls, tab, space
        case 2:
            return Pick("SsPpLlCcAa");
        case 3:
            return Pick("XxQqBbZzDdEe?!.,;=+_*\\");
        case 4:
            return ':';
        case 5:
        case 6:
            return static_cast<unsigned char>('0' + Below(10));
        case 7:
            return '"';
        case 8:
            return LeadByte();
        case 9:
            return trailBytes[Below(trailBytes.size())];
        default:
            return static_cast<unsigned char>(1 + Below(255));
        }
    }

    std::size_t Length() {
        const unsigned r = Below(1000);
        if (r < 40) return 0;
        if (r < 400) return 1 + Below(8);
        if (r < 900) return 9 + Below(56);
        if (r < 998) return 65 + Below(448);
        return 4000 + Below(static_cast<unsigned>(kMaxText / 2 - 4000));  // very long
    }

    std::string RandomBytes() {
        std::string text(Length(), '\0');
        for (char& c : text) c = static_cast<char>(AnyByte());
        return text;
    }

    std::string Digits(std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + Below(10));
        return text;
    }

    // Separators, one letter (a switch one mostly), the rest of its word, spaces, a colon, a
    // digit run of up to 40 and some trailing bytes: the shapes the display settings send, and
    // their near misses.
    std::string Switch() {
        std::string text;
        for (unsigned i = Below(5); i > 0; --i) text += static_cast<char>(Pick(kSeparators));
        text += static_cast<char>(Chance(85) ? Pick("SsPpLlCcAa") : AnyByte());
        for (unsigned i = Chance(30) ? Below(5) : 0; i > 0; --i)
            text += static_cast<char>(Pick("aveiwonfgx"));
        for (unsigned i = Chance(50) ? Below(4) : 0; i > 0; --i) text += Chance(90) ? ' ' : '\t';
        if (Chance(35)) text += ':';
        if (Chance(80)) text += Digits(Below(41));
        for (unsigned i = Chance(30) ? Below(10) : 0; i > 0; --i)
            text += static_cast<char>(AnyByte());
        return text;
    }

    std::string LongSeparators() {
        std::string text(1000 + Below(static_cast<unsigned>(kMaxText / 2)), ' ');
        for (char& c : text) c = static_cast<char>(Pick(kSeparators));
        text += static_cast<char>(Pick("SsPpLlCcAaXx0\""));
        return text;
    }

    std::string Tail() {
        const unsigned r = Below(100);
        if (r < 45) return RandomBytes();
        if (r < 98) return Switch();
        if (r < 99) return LongSeparators();
        return std::string();
    }

    // A character of a program path: a whole double-byte character sometimes.
    std::string PathCharacter(bool spacesAllowed) {
        if (!leadBytes.empty() && Chance(25)) {
            std::string pair;
            pair += static_cast<char>(leadBytes[Below(leadBytes.size())]);
            pair += static_cast<char>(trailBytes[Below(trailBytes.size())]);
            return pair;
        }
        for (;;) {
            const unsigned char c =
                static_cast<unsigned char>(Chance(90) ? 0x21 + Below(0x5E) : 0xA0 + Below(0x60));
            if (c == '"' || IsDBCSLeadByteEx(codePage, c)) continue;
            if (c == ' ' && !spacesAllowed) continue;
            return std::string(1, static_cast<char>(c));
        }
    }

    // The program part; `clean` says whether it was built of whole characters and, when quoted,
    // closed, so that the tail must start right after it and its separators.
    std::string ProgramPart(bool* clean) {
        std::string text;
        const unsigned r = Below(100);
        *clean = true;
        if (r < 40) {  // a quoted path, with spaces
            text += '"';
            for (unsigned i = Below(40); i > 0; --i) text += Chance(15) ? " " : PathCharacter(true);
            text += '"';
        } else if (r < 70) {  // a bare path
            for (unsigned i = 1 + Below(40); i > 0; --i) text += PathCharacter(false);
        } else if (r < 75) {  // nothing at all
        } else {              // raw bytes: unbalanced and repeated quotes, stray lead bytes
            *clean = false;
            if (Chance(60)) text += '"';
            for (unsigned i = Below(40); i > 0; --i) text += static_cast<char>(AnyByte());
        }
        return text;
    }

    std::string Separators() {
        std::string text;
        for (unsigned i = Below(4); i > 0; --i) text += static_cast<char>(1 + Below(32));
        return text;
    }
};

std::string UpToTerminator(const std::string& text) { return text.substr(0, text.find('\0')); }

struct Tally {
    std::uint64_t rows[kRowCount] = {};
    std::uint64_t cleanPrograms = 0, dispatched = 0, leadBytes = 0, leadAtEnd = 0, digitRuns = 0;
    std::size_t longest = 0;
    int failures = 0;
};

void Fail(Tally& tally, std::uint64_t index, const char* what, const std::string& text) {
    if (++tally.failures > 20) return;
    std::printf("MISMATCH in case %" PRIu64 ": %s; text (%zu bytes):", index, what, text.size());
    for (std::size_t i = 0; i < text.size() && i < 128; ++i)
        std::printf(" %02x", static_cast<unsigned char>(text[i]));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: command_line_fuzz COUNT [SEED] [--expect-acp N]\n");
        return 2;
    }
    const std::uint64_t count = std::strtoull(argv[1], nullptr, 10);
    std::uint64_t seed = 20010309;
    UINT expectedCodePage = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--expect-acp") == 0 && i + 1 < argc)
            expectedCodePage = static_cast<UINT>(std::strtoul(argv[++i], nullptr, 10));
        else
            seed = std::strtoull(argv[i], nullptr, 10);
    }
    const UINT codePage = GetACP();
    std::printf("report: code page %u, %" PRIu64 " cases, seed %" PRIu64 "\n", codePage, count,
                seed);
    if (expectedCodePage && codePage != expectedCodePage) {
        std::printf("FAIL: the process runs with code page %u, not %u\n", codePage,
                    expectedCodePage);
        return 1;
    }

    GuardedText guarded;
    if (!guarded.Allocate()) {
        std::printf("FAIL: no guarded pages\n");
        return 1;
    }
    AddVectoredExceptionHandler(1, ReportFault);

    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    const bool win9x =
        GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    const HINSTANCE instance = GetModuleHandleA(nullptr);

    Generator generate(seed, codePage);
    Tally tally;
    const DWORD started = GetTickCount();
    for (std::uint64_t index = 0; index < count; ++index) {
        current.index = index;
        bool clean = false;
        const std::string program = generate.ProgramPart(&clean);
        const std::string separators = generate.Separators();
        const std::string tail = generate.Tail();
        const std::string line = program + separators + tail;
        // A bare (or missing) program name runs on into a tail that follows without a separator.
        if ((program.empty() || program[0] != '"') && separators.empty() && !tail.empty())
            clean = false;
        tally.longest = std::max(tally.longest, line.size());
        for (unsigned char c : line)
            if (IsDBCSLeadByteEx(codePage, c)) ++tally.leadBytes;
        // A lead byte right before the terminator must not take the terminator as its trail.
        if (!line.empty() && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(line.back())))
            ++tally.leadAtEnd;

        // The whole command line, as HostEntry reads it.
        current.step = "SkipProgramName";
        current.text = &line;
        const char* placed = guarded.Place(line);
        const char* rest = SkipProgramName(placed);
        const std::size_t skipped = static_cast<std::size_t>(rest - placed);
        if (skipped > line.size())
            Fail(tally, index, "SkipProgramName went past the terminator", line);
        if (skipped != ModelSkipProgramName(line, codePage))
            Fail(tally, index, "SkipProgramName stopped elsewhere than the model", line);
        if (clean) {
            ++tally.cleanPrograms;
            std::size_t expected = program.size() + separators.size();
            while (expected < line.size() && static_cast<unsigned char>(line[expected]) <= ' ')
                ++expected;
            if (skipped != expected)
                Fail(tally, index, "the tail does not start where it was put", line);
        }
        if (skipped <= line.size()) {
            current.step = "ScanSwitch after SkipProgramName";
            const SwitchChoice choice = ScanSwitch(rest);
            const ModelChoice model = ModelScan(line.substr(skipped));
            if (choice.action != kRows[model.row].action || choice.handle != model.handle)
                Fail(tally, index, "the switch after the program name is misread", line);
        }

        // The tail on its own, as HostMain reads it.
        current.step = "ScanSwitch";
        current.text = &tail;
        const char* placedTail = guarded.Place(tail);
        const SwitchChoice choice = ScanSwitch(placedTail);
        const ModelChoice model = ModelScan(UpToTerminator(tail));
        ++tally.rows[model.row];
        int matches = 0;
        for (const SwitchRow& row : kRows) matches += row.action == choice.action;
        if (matches != 1) Fail(tally, index, "the switch does not end in exactly one row", tail);
        if (choice.action != kRows[model.row].action)
            Fail(tally, index, "the switch ends in another row than the table's", tail);
        if (choice.handle != model.handle) Fail(tally, index, "the handle is misread", tail);

        // The refusing rows through HostMain: -1, and nothing started.
        const SwitchRow& row = kRows[model.row];
        bool refused =
            row.refusedWithoutWindow && !(row.action == SwitchAction::ChangePassword && win9x);
        if (row.action == SwitchAction::Preview) {
            const HWND parent = WindowFromDecimal(model.handle);
            refused = !parent || !IsWindow(parent);
        }
        if (refused) {
            current.step = "HostMain";
            ++tally.dispatched;
            const int code = HostMain(instance, placedTail);
            if (code != -1) Fail(tally, index, "HostMain did not refuse", tail);
        }

        // A digit run ending right at the terminator.
        current.step = "ParseDecimal";
        const std::string digits = generate.Digits(generate.Below(41));
        current.text = &digits;
        ++tally.digitRuns;
        if (ParseDecimal(guarded.Place(digits)) != ModelDecimal(digits, 0))
            Fail(tally, index, "ParseDecimal differs from 64-bit arithmetic", digits);
    }
    const double seconds = (GetTickCount() - started) / 1000.0;

    for (int r = 0; r < kRowCount; ++r)
        std::printf("report: row \"%s\": %" PRIu64 " tails\n", kRows[r].name, tally.rows[r]);
    std::printf("report: %" PRIu64 " program parts of whole characters, %" PRIu64
                " lead bytes (%" PRIu64
                " right before the terminator), longest command line %zu bytes, %" PRIu64
                " refused tails through HostMain, %" PRIu64 " digit runs, %.1f s\n",
                tally.cleanPrograms, tally.leadBytes, tally.leadAtEnd, tally.longest,
                tally.dispatched, tally.digitRuns, seconds);

    // A generator that stopped reaching a row would make the run prove less than it says.
    for (int r = 0; r < kRowCount; ++r)
        if (count >= 10000 && tally.rows[r] < count / 1000) {
            std::printf("FAIL: row \"%s\" reached by only %" PRIu64 " tails\n", kRows[r].name,
                        tally.rows[r]);
            ++tally.failures;
        }
    if (count >= 10000 && !generate.leadBytes.empty() && tally.leadBytes == 0) ++tally.failures;
    std::printf("%s: %d mismatches, 0 faults\n", tally.failures ? "FAIL" : "PASS", tally.failures);
    return tally.failures ? 1 : 0;
}
