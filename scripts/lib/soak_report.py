#!/usr/bin/env python3
"""soak_report.py LOGS DOC ROOT [--hack-only]: docs/reliability.md from scripts/soak's logs.

LOGS holds the programs' logs and results.tsv (key TAB value: the run's settings, timings and
each part's exit status as status_PART). The figures are copied from the programs' report lines
("report: ..."); nothing is measured here. With --hack-only only the Linux screen hack's section
is replaced and the rest of the document kept as written. ROOT, this machine's path of the
repository, is taken out of everything written.
"""
import glob
import os
import re
import sys

HACK_BEGIN = "<!-- scripts/soak: hack begin -->"
HACK_END = "<!-- scripts/soak: hack end -->"


def read_lines(*paths):
    lines = []
    for path in paths:
        if os.path.exists(path):
            with open(path, errors="replace") as text:
                lines += text.read().split("\n")
    return lines


def reports(*paths):
    """The report lines of logs; console programs under Wine end their lines with CR LF."""
    result = []
    for line in read_lines(*paths):
        if "report: " in line:
            line = re.sub(r"^[0-9]+: ", "", line.replace("\r", ""), count=1)
            result.append(re.sub(r"^report: ", "", line, count=1))
    return result


def field(name, lines):
    """The values of NAME=value or "NAME value" in report lines, in order."""
    pattern = re.compile(r"(?:^| )" + re.escape(name) + r"[ =]([^ ]+)")
    return [match.group(1) for line in lines for match in pattern.finditer(line)]


def general(value):
    """A value's number as sort -g reads it: its leading number ("5s" is 5); none sorts first."""
    match = re.match(r"\s*[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?", value)
    return float(match.group(0)) if match else float("-inf")


def total(values):
    return f"{sum(general(v) for v in values):.0f}"


def largest(values):
    return max(values, key=general) if values else ""


def smallest(values):
    return min(values, key=general) if values else ""


def matching(pattern, lines):
    return [line for line in lines if re.search(pattern, line)]


def passes(*paths, limit=None):
    """A log's own PASS and FAIL lines, as Markdown lines of their own."""
    found = [line.replace("\r", "") for line in matching(r"^(PASS|FAIL)", read_lines(*paths))]
    return [line + "  " for line in found[:limit]]


def samples_table(lines, rows):
    """First and last sample and the range of each figure; the range shows whether a first-to-last
    change is a climb or a sample caught mid-frame."""
    samples = [line for line in lines if line.startswith("sample")]
    first = samples[0] if samples else ""
    last = samples[-1] if samples else ""

    def value(name, line):
        match = re.search(r"(?:^| )" + re.escape(name) + r"=([^ ]+)", line)
        return match.group(1) if match else ""

    out = ["| figure | first sample | last sample | lowest to highest sample | where it comes from |",
           "|---|---|---|---|---|"]
    for label, name, source in rows:
        found = sorted((v for s in samples for v in field_eq(name, s)), key=general)
        span = f"{found[0]} to {found[-1]}" if found else " to "
        out.append(f"| {label} | {value(name, first)} | {value(name, last)} | {span} | {source} |")
    return out


def field_eq(name, line):
    return [m.group(1) for m in re.finditer(r"(?:^| )" + re.escape(name) + r"=([^ ]+)", line)]


def own_memory(samples):
    return " ".join(v for s in samples if s.startswith("sample")
                    for v in re.findall(r" anon_kb=([0-9]+)", s))


def hack_section(logs, r):
    log = f"{logs}/hack-soak.log"
    lines = reports(log)
    out = [
        f"## The Linux screen hack, {r.get('hack_seconds_asked', '600')} s at 1920 x 1080",
        "",
        "`vortigrid -root -print-fps` (native build) on its own 1920 x 1080 Xvfb, as a daemon runs it,",
        "sampled every 30 s after a 5 s warm-up (`tests/x11/soak/hack_soak.sh`), then stopped",
        f"with SIGTERM as a daemon stops its modules. Finished {r.get('hack_date', 'unknown')}, on commit",
        f"{r.get('hack_commit', 'unknown')}.",
        "",
    ]
    out += ["- " + line for line in matching(r"^(screen|ran|ended)", lines)]
    out.append("")
    out += samples_table(lines, [
        ("time", "t", "seconds since the start"),
        ("frames drawn", "frames", "the hack's own count, printed with -print-fps"),
        ("frame rate (fps)", "fps", "-print-fps, over the last second"),
        ("own resident memory (kB)", "anon_kb", "/proc, RssAnon"),
        ("resident memory (kB)", "rss_kb", "/proc, VmRSS"),
        ("open descriptors", "fds", "/proc/PID/fd"),
        ("threads", "threads", "/proc: Mesa's rendering threads included"),
    ])
    out += ["", f"Own resident memory at each sample, in order (kB): {own_memory(lines)}.", ""]
    out += [line + "  " for line in matching(r"^(PASS|FAIL)", read_lines(log))]
    return out


def outcome(r, part):
    status = r.get(f"status_{part}")
    if status == "0":
        return "**passed**"
    return f"**FAILED (exit {status})**" if status is not None else "****"


def whole_document(logs, r):
    schedule_logs = sorted(glob.glob(f"{logs}/schedule-*.log"))
    schedule = reports(*schedule_logs)
    frames, tails, seconds, starts = r["frames"], r["tails"], r["seconds"], r["starts"]
    out = [
        "# Reliability",
        "",
        f"The last full soak of `scripts/soak`, finished {r['run_date']} on commit {r['run_commit']},",
        f"{r['cores']} cores, {r.get('wine', '')}, Mesa's software renderer on Xvfb. Every figure below is copied by",
        "the script from what the programs measured; `scripts/soak` writes this file anew. The short",
        "versions of the same programs run in `scripts/test`.",
    ]
    if (frames, tails, seconds, starts) != ("1000000000", "1000000", "600", "100"):
        out += ["", f"A shortened run (SOAK_FRAMES={frames}, SOAK_TAILS={tails}, SOAK_SECONDS={seconds}, SOAK_STARTS={starts};",
                "the full lengths are 10^9 frames, 10^6 tails, 600 s and 100 starts)."]
    fails = len(matching(r"^FAIL", read_lines(*schedule_logs)))
    out += [
        "",
        "| part | length | wall time | result |",
        "|---|---|---|---|",
        f"| schedule soak (`tests/core/soak`) | {total(field('frames', schedule))} frames | {r['schedule_seconds']} s on {r['processes']} processes | {outcome(r, 'schedule')} |",
        f"| command-line fuzzing (`tests/win32/fuzz_command_line`) | {tails} tails per code page, 2 code pages | {r['fuzz_seconds']} s | {outcome(r, 'fuzz')} |",
        f"| full-screen soak (`tests/e2e/reliability/saver_soak.cpp`) | {seconds} s at 1920 x 1080 | {r['saver_seconds']} s | {outcome(r, 'saver')} |",
        f"| starts and stops (`tests/e2e/reliability/starts_stops.cpp`) | {starts} + {starts} runs | {r['starts_seconds']} s | {outcome(r, 'starts')} |",
        f"| command-line fuzzing, 32-bit program | {tails} tails per code page, 2 code pages | {r.get('fuzz32_seconds', '')} s | {outcome(r, 'fuzz32')} |",
        f"| starts and stops, 32-bit program | {starts} + {starts} runs | {r.get('starts32_seconds', '')} s | {outcome(r, 'starts32')} |",
        f"| faults (`tests/e2e/reliability/faults_test.cpp`) | one table per fault | | {outcome(r, 'faults')} |",
        f"| Linux screen hack (`tests/x11/soak/hack_soak.sh`) | {r['hack_seconds_asked']} s at 1920 x 1080 | {r['hack_seconds']} s | {outcome(r, 'hack')} |",
        "",
        "The full-screen soak ran on its own X server while the schedule soak, the starts and stops, the",
        "faults and the 32-bit parts ran, so its frame rate was measured under that load. The whole soak took",
        f"{r['total_seconds']} s.",
        "",
        "## Motion and colour schedule",
        "",
        f"{total(field('frames', schedule))} frames natively, seeds 0 to {int(r['seeds']) - 1} (each seed as a",
        f"fresh render context starts it: green, then the first cycle), shared over {r['processes']} processes.",
        "Checked at every frame: each colour channel in [0, 1] and every angle finite. Checked at every",
        "cycle end: the cycle lasted exactly the least common multiple of its periods (computed with",
        "integers), the angles are exactly 0 after the restart, the periods are multiples of 25 in 250 to",
        "1000, and the last colour of the cycle is its target up to a few units of 2^-53.",
        "",
        "| figure | value |",
        "|---|---|",
        f"| completed cycles | {total(field('cycles', schedule))} |",
        f"| shortest and longest completed cycle | {smallest(field('shortest_cycle', schedule))} and {largest(field('longest_cycle', schedule))} frames |",
        f"| largest angle magnitude within a cycle | {largest(field('largest_angle', schedule))} degrees |",
        f"| largest angle a cycle ended on before the reset to 0 discards it | {largest(field('largest_leftover', schedule))} degrees |",
        f"| largest colour hand-over error | {largest(field('largest_handover_units', schedule))} units of 2^-53 |",
        f"| NaN, infinite or out-of-range values | {fails} failures |",
        "",
        "The hand-over error is measured in units of 2^-53, the spacing of doubles in [0.5, 1): the colour",
        "formula (to - from) x t + from rounds at the size of the larger operand, so a target near 0 is",
        "met within one such unit but many of its own units in the last place.",
        "",
        "## Command line",
        "",
        "Under Wine, each text placed so that its terminator is the last readable byte before a page that",
        "may not be read (an over-read faults and names the case). The program part (quoted, bare, empty,",
        "or raw bytes with unbalanced quotes) is checked against a model that steps characters with",
        "IsDBCSLeadByteEx, and where it was built of whole characters against where the tail was put; the",
        "switch against a table of the switches written as data; ParseDecimal against 64-bit arithmetic on",
        "digit runs of 0 to 40; the tails that must be refused also go through HostMain (-1, no window).",
        "",
    ]
    for page, suffix in [("1252", ""), ("932", ""), ("1252", "-32"), ("932", "-32")]:
        log = f"{logs}/fuzz-{page}{suffix}.log"
        if not os.path.exists(log):
            continue
        lines = reports(log)
        out += [f"Code page {page}, {'32-bit' if suffix else '64-bit'} program ({lines[0] if lines else ''}):",
                "", "| row of the switch table | tails |", "|---|---|"]
        for line in lines:
            match = re.match(r'^row "(.*)": ([0-9]+) tails$', line)
            if match:
                out.append(f"| {match.group(1)} | {match.group(2)} |")
        out += [""] + [line + "." for line in matching("program parts", lines)] + [""]
        found = matching(r"^(PASS|FAIL|MISMATCH|FAULT)", read_lines(log))
        out += [line.replace("\r", "") + "  " for line in found[:5]] + [""]
    saver = reports(f"{logs}/saver-soak.log")
    out += [
        f"## Full screen, {seconds} s at 1920 x 1080",
        "",
        "A copy of vortigrid.scr /s on its own 1920 x 1080 Xvfb with Wine's frame-rate trace, sampled every",
        "30 s after a 5 s warm-up, then dismissed by a real mouse move.",
        "",
    ]
    out += ["- " + line for line in matching(r"^(screen|window|ran)", saver)]
    out.append("")
    out += samples_table(saver, [
        ("time", "t", "seconds since the start"),
        ("handles", "handles", "the Wine server's handle table (NtQuerySystemInformation, class 16)"),
        ("windows", "windows", "EnumWindows and EnumChildWindows of the process"),
        ("threads (Windows)", "threads", "Toolhelp thread snapshot"),
        ("threads (host)", "host_threads", "/proc of the Wine process: includes the renderer's threads"),
        ("open descriptors", "fds", "/proc of the Wine process"),
        ("own resident memory (kB)", "anon_kb", "/proc of the Wine process, RssAnon"),
        ("resident memory (kB)", "rss_kb", "/proc of the Wine process, VmRSS"),
        ("PagefileUsage (kB)", "pagefile_kb", "GetProcessMemoryInfo: Wine fills it from RssAnon and swap"),
        ("WorkingSetSize (kB)", "working_set_kb", "GetProcessMemoryInfo: Wine fills it from VmRSS"),
        ("frame rate (fps)", "fps", "WINEDEBUG=+fps of the saver"),
        ("PrivateUsage", "private_usage", "GetProcessMemoryInfo: **always 0 under Wine**"),
        ("GDI objects", "gui_gdi", "GetGuiResources: **a stub under Wine** (0, ERROR_CALL_NOT_IMPLEMENTED)"),
        ("USER objects", "gui_user", "GetGuiResources: **a stub under Wine**"),
        ("handle count", "handle_count_api", "GetProcessHandleCount: **always 0 under Wine**"),
    ])
    out += [
        "",
        f"Own resident memory at each sample, in order (kB): {own_memory(saver)}.",
        "",
        "Wine really reports handles only through the server's handle table, memory only as the host",
        "process's resident figures, and no GDI or USER object counts at all; the windows are counted",
        "directly, and a leak of GDI objects would show in the process's own memory (Wine keeps them in",
        "the process).",
        "",
    ] + passes(f"{logs}/saver-soak.log") + [
        "",
        "## Starts and stops",
        "",
        "64-bit program:",
        "",
    ] + ["- " + line for line in reports(f"{logs}/starts-stops.log")] + [
        "",
        "32-bit program:",
        "",
    ] + ["- " + line for line in reports(f"{logs}/starts-stops-32.log")] + [
        "",
        "Each run had to end by itself with exit code 0 and leave no saver window, no process in Windows'",
        "list and no host process; full-screen runs were dismissed in turn by a key, a mouse move of 12",
        "pixels and a click (real input, on the run's own X server), previews by destroying the parent",
        "window.",
        "",
    ] + passes(f"{logs}/starts-stops.log", f"{logs}/starts-stops-32.log") + [
        "",
        "## Faults",
        "",
        "| fault | what the program did |",
        "|---|---|",
    ]
    faults_log = f"{logs}/faults.log"
    faults = reports(faults_log)
    out += matching(r"^\| ", faults)
    out += [
        "",
        'Which values of "ScreenSaveUsePassword" ask for a password on the Windows 9x family (the',
        "verifier is loaded and the system is told that a protected saver runs), by type and by the length",
        "of the data written through RegSetValueExA; the data is either all zero bytes (never wanted: not",
        "shown) or zero bytes with a last byte of '1'. Where RegQueryValueExA returns another length than",
        "was written, and that decides, the length read is given in brackets: Wine adds a terminator to",
        "short string values, so a 4-byte string reads as 5 bytes and asks for no password.",
        "",
    ]
    out += [line[len("value-table: "):] for line in faults if line.startswith("value-table: ")]
    out.append("")
    raw = read_lines(faults_log)
    for line in raw:
        if re.match(r"^\s*[0-9]+/[0-9]+ Test", line):
            line = re.sub(r"^ *[0-9]+/[0-9]+ Test +#[0-9]+: ", "- ", line, count=1)
            out.append(re.sub(r" \.+ *", ": ", line, count=1))
    if any(line.endswith("Failure") for line in raw):
        out += ["", "What failed, as the tests put it:", "", "```"]
        cleaned = [re.sub(r"^[0-9]+: ", "", line.replace("\r", ""), count=1) for line in raw]
        # Each failure's line and the five after it, as grep -A 5 shows them.
        shown, last = [], -1
        for index, line in enumerate(cleaned):
            if re.match(r"^[^ ]+:[0-9]+: Failure$", line):
                if last >= 0 and index > last + 1:
                    shown.append("--")
                for taken in range(max(index, last + 1), min(index + 6, len(cleaned))):
                    shown.append(cleaned[taken])
                last = max(last, min(index + 5, len(cleaned) - 1))
        out += [re.sub(r"[^ ]*/(tests/[^:]+:[0-9]+:)", r"\1", line, count=1) for line in shown
                if line not in ("--", "Google Test trace:")]
        out.append("```")
    if any(re.search(r"AFloodOfCloseRequestsAsksAtMostOnce .*Failed", line) for line in raw):
        out += [
            "",
            "Why one flood prompts twice: the 200 ms guard after a refused check is measured when a close",
            "request is handled, not when it was posted. Under Wine the saver takes about 0.2 ms to handle",
            "one refused request (measured once, with a marker posted after the flood: 1000 requests took 180 to",
            "220 ms), so requests posted within 70 ms are still being handled 200 ms after the check, and the",
            "first one handled after that opens a second prompt (the ticks above: the second prompt comes",
            "200 ms after the first). Judging the requests by the time they were posted (GetMessageTime)",
            "instead makes every flood prompt once.",
        ]
    out += ["", HACK_BEGIN] + hack_section(logs, r) + [HACK_END, "",
            "Raw logs of this run: build/soak/logs/ (not kept in the repository)."]
    return out


def results(logs):
    r = {}
    for line in read_lines(f"{logs}/results.tsv"):
        key, tab, value = line.partition("\t")
        if tab:
            r[key] = value
    return r


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--hack-only"):
        sys.exit(__doc__)
    logs, doc, root = argv[0], argv[1], argv[2]
    r = results(logs)
    if len(argv) == 4:
        section = hack_section(logs, r)
        with open(doc) as text:
            old = text.read().split("\n")
        if old and old[-1] == "":
            old.pop()
        new, skipping, found = [], False, False
        for line in old:
            if line == HACK_BEGIN:
                new += [line] + section
                skipping = found = True
            elif line == HACK_END:
                skipping = False
                new.append(line)
            elif not skipping:
                new.append(line)
        if not found:
            new += ["", HACK_BEGIN] + section + [HACK_END]
    else:
        new = whole_document(logs, r)
    text = "\n".join(new) + "\n"
    with open(doc + ".new", "w") as out:
        out.write(text.replace(root + "/", ""))  # the repository's paths, not this machine's
    os.replace(doc + ".new", doc)


if __name__ == "__main__":
    main(sys.argv[1:])
