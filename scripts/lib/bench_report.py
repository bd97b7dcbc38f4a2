#!/usr/bin/env python3
"""bench_report.py LOGS DOC: the figures of scripts/bench's runs, and docs/benchmarks.md from them.

Reads the records the runs left under LOGS (one record a line: NAME key=value...), works out
medians, the ratios of runs made side by side and their ranges, and the verdicts against the
targets, and writes the results between the document's markers, keeping the rest of it as
written. The run's settings come from the environment, as scripts/bench sets them:
BENCH_SIDES, BENCH_HACK_SIDE, BENCH_LINUX_ONLY, BENCH_PAIRS, BENCH_SECONDS, BENCH_WARMUP_SECONDS,
BENCH_START_PAIRS, BENCH_CONTROL_PAIRS, BENCH_REPETITIONS, BENCH_CPUS, BENCH_PAGE_ONLY,
BENCH_GIF_REPETITIONS, BENCH_WAYLAND_ONLY.
"""
import csv
import os
import re
import sys
import textwrap
import time

MEASURES = ["fps", "cpu_ms_per_frame", "helpers_cpu_ms_per_frame", "cores_busy", "peak_rss_kib"]
BEGIN = "<!-- scripts/bench: results begin -->"
END = "<!-- scripts/bench: results end -->"
LINUX_BEGIN = "<!-- scripts/bench: linux results begin -->"
LINUX_END = "<!-- scripts/bench: linux results end -->"
PAGE_BEGIN = "<!-- scripts/bench: page results begin -->"
PAGE_END = "<!-- scripts/bench: page results end -->"
WAYLAND_BEGIN = "<!-- scripts/bench: wayland results begin -->"
WAYLAND_END = "<!-- scripts/bench: wayland results end -->"


class Failure(Exception):
    pass


def records(path):
    """The records of a file: (name, {key: value}) for each line."""
    result = []
    with open(path) as lines:
        for line in lines:
            words = line.split()
            if words:
                fields = dict(word.split("=", 1) for word in words[1:] if "=" in word)
                result.append((words[0], fields, line.rstrip("\n")))
    return result


def values(runs, measure, program):
    return [float(fields[measure]) for name, fields, _ in runs if name == program and measure in fields]


def median(numbers):
    numbers = sorted(numbers)
    if not numbers:
        return float("nan")
    middle = len(numbers) // 2
    return numbers[middle] if len(numbers) % 2 else (numbers[middle - 1] + numbers[middle]) / 2


def pair_ratios(runs, measure, first="saver", second="floor"):
    """first / second of MEASURE for each pair of runs, in order."""
    return [a / b for a, b in zip(values(runs, measure, first), values(runs, measure, second))]


def pair_row(runs, measure, program, floor, label, digits, divisor):
    """A table row of a program against its floor: both medians, the median of the pairs'
    ratios and their range, ending in a column's bar."""
    ratios = pair_ratios(runs, measure, program, floor)
    ratio = median(ratios)
    return (f"| {label} | {number(median(values(runs, measure, program)) / divisor, digits)}"
            f" | {number(median(values(runs, measure, floor)) / divisor, digits)}"
            f" | {number(ratio, 3)} ({percent(ratio)}) | {spread(ratios)} |")


def spread(ratios):
    """The range of the pairs' ratios: how much of a difference this machine's noise makes."""
    return f"{min(ratios):.3f} to {max(ratios):.3f}" if ratios else "nan to nan"


def number(value, digits):
    return f"{value:.{digits}f}"


def percent(ratio):
    return f"{(ratio - 1) * 100:+.1f} %"


def verdict(condition):
    return "met" if condition else "**missed**"


def plain(value):
    """A time in ms to a tenth, as each run's is taken; the mean of two middle runs in full."""
    return f"{value:.1f}" if round(value, 1) == value else f"{value:.6g}"


def settings():
    env = os.environ
    return {
        "sides": env.get("BENCH_SIDES", "win64 win32").split(),
        "hack_side": env.get("BENCH_HACK_SIDE", "win64"),
        "linux_only": env.get("BENCH_LINUX_ONLY", "0") == "1",
        "page_only": env.get("BENCH_PAGE_ONLY", "0") == "1",
        "pairs": int(env.get("BENCH_PAIRS", "6")),
        "seconds": env.get("BENCH_SECONDS", "20"),
        "warmup": env.get("BENCH_WARMUP_SECONDS", "3"),
        "start_pairs": int(env.get("BENCH_START_PAIRS", "15")),
        "control_pairs": int(env.get("BENCH_CONTROL_PAIRS", "0")),
        "repetitions": env.get("BENCH_REPETITIONS", "9"),
        "cpus": env.get("BENCH_CPUS", "0,1"),
        "gif_repetitions": env.get("BENCH_GIF_REPETITIONS", "5"),
        "wayland_only": env.get("BENCH_WAYLAND_ONLY", "0") == "1",
    }


def bits_of(side):
    return "32-bit" if side == "win32" else "64-bit"


def check_processes(runs):
    """A process name other than the program's would mean the figures were another process's."""
    for name, _, line in runs:
        expected = "vortigrid.scr" if name == "saver" else "vortigrid_floor"
        if f" process={expected} " not in line + " ":
            fields = line.split(" ", 1)[1] if " " in line else ""
            raise Failure(f"a {name} run measured '{fields}'")


def full_screen(side_logs, bits, s):
    """The full-screen table of one Windows program, and its saver's medians."""
    runs = records(f"{side_logs}/wine-runs.txt")
    starts = records(f"{side_logs}/wine-starts.txt")
    control = records(f"{side_logs}/wine-control.txt")
    check_processes(starts + runs + control)

    def row(label, measure, digits, tolerance, divisor=1):
        source = starts if measure == "startup_ms" else runs
        ratios = pair_ratios(source, measure)
        ratio = median(ratios)
        target = met = ""
        if tolerance is not None:
            target = f"within {tolerance * 100:g} %"
            met = verdict(1 - tolerance <= ratio <= 1 + tolerance)
        saver = median(values(source, measure, "saver")) / divisor
        floor = median(values(source, measure, "floor")) / divisor
        return (f"| {label} | {number(saver, digits)} | {number(floor, digits)} "
                f"| {number(ratio, 3)} ({percent(ratio)}) | {spread(ratios)} | {target} | {met} |")

    lines = [
        f"Full screen under Wine on a 1920 x 1080 Xvfb, the {bits} program: vortigrid.scr /s against",
        "the floor built for the same side, runs",
        f"alternated (saver, floor, saver, floor...), {s['pairs']} pairs with {s['seconds']} s measured after",
        f"{s['warmup']} s of warm-up and {s['start_pairs']} pairs of start-ups. Figures are medians of the",
        "runs; a ratio is the median of the pairs' ratios, next to the range of those ratios.",
        "",
        "| measure | vortigrid.scr | floor | saver / floor | pairs range | target | |",
        "| --- | ---: | ---: | ---: | ---: | --- | --- |",
        row("frames per second", "fps", 2, 0.02),
        row("CPU per frame, user + system (ms)", "cpu_ms_per_frame", 3, 0.02),
        row("X server + Wine server CPU per frame (ms)", "helpers_cpu_ms_per_frame", 3, None),
        row("cores busy (CPU s per s)", "cores_busy", 3, None),
        row("peak resident memory (MiB)", "peak_rss_kib", 1, 0.05, 1024),
        row("start-up to first frame (ms)", "startup_ms", 0, 0.10),
    ]
    if s["control_pairs"] > 0:
        lines += [
            "",
            f"Control: in {s['control_pairs']} of the pairs the floor ran once more right after its run; the",
            "ratio of those two runs of the same program (first / second, as saver / floor) shows how",
            "far this machine moves a ratio of identical programs.",
            "",
            "| measure | floor / floor again | pairs range |",
            "| --- | ---: | ---: |",
        ]
        for measure, label in [("fps", "frames per second"),
                               ("cpu_ms_per_frame", "CPU per frame, user + system"),
                               ("cores_busy", "cores busy"),
                               ("peak_rss_kib", "peak resident memory")]:
            ratios = pair_ratios(control, measure, "floor", "again")
            ratio = median(ratios)
            lines.append(f"| {label} | {number(ratio, 3)} ({percent(ratio)}) | {spread(ratios)} |")
    lines.append("")
    saver = {measure: median(values(runs, measure, "saver")) for measure in MEASURES}
    return lines, saver


def file_rows(side_logs, bits):
    """The size and imports of one Windows program against their targets."""
    _, fields, _ = records(f"{side_logs}/file.txt")[0]
    size = int(fields["size_bytes"])
    imports = [dll for dll in fields.get("imports", "").split(",") if dll]
    # DLLs that come with every Windows; the MinGW runtime's (libstdc++, libgcc, winpthread) do not.
    system = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comctl32.dll",
              "opengl32.dll", "msvcrt.dll"}
    foreign = [dll for dll in imports if dll.lower() not in system]
    return [
        f"| vortigrid.scr ({bits}), stripped | {size} bytes ({size / 1024:.1f} KiB) "
        f"| at most 64 KiB | {verdict(size <= 65536)} |",
        f"| imported DLLs ({bits}) | {' '.join(imports)} | only DLLs every Windows has "
        f"| {'met' if not foreign else '**missed** (' + ' '.join(foreign) + ')'} |",
    ]


def machine(logs):
    """The machine the figures were measured on, as scripts/bench found it (key TAB value)."""
    result = {}
    with open(f"{logs}/machine.tsv") as lines:
        for line in lines:
            key, _, value = line.rstrip("\n").partition("\t")
            result[key] = value
    return result


def microbenchmarks(logs):
    """The medians of the Google Benchmark run, in each benchmark's own unit."""
    medians = {}
    with open(f"{logs}/scene_bench.csv") as table:
        for row in csv.reader(table):
            if len(row) > 2 and row[0].endswith("_median"):
                medians[row[0][: -len("_median")]] = float(row[2])
    needed = ["BM_DrawFrame/real_time", "BM_FloorFrame/real_time"]
    if os.environ.get("BENCH_PAGE_ONLY", "0") != "1":
        needed += ["BM_StepMotion", "BM_StartCycleLongestSearch"]
    if any(name not in medians for name in needed):
        raise Failure("medians missing from build/bench/logs/scene_bench.csv")
    return medians


def windows_results(logs, s, medians, host):
    step, average = medians["BM_StepMotion"], medians.get("BM_StartCycleAverage", float("nan"))
    longest = medians["BM_StartCycleLongestSearch"]
    draw, clear = medians["BM_DrawFrame/real_time"], medians["BM_FloorFrame/real_time"]
    beside = None
    lines = [
        f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} by `scripts/bench` on:",
        "",
        f"- {host['cores']} cores ({host.get('cpu_model') or 'unknown CPU'}); everything measured ran on cores {s['cpus']}",
        f"- {host['wine']}",
        f"- Mesa {host['mesa']}, {host['gl_renderer']}",
        f"- Linux {host['kernel']}",
        "",
    ]
    files = []
    for side in s["sides"]:
        table, saver = full_screen(f"{logs}/{side}", bits_of(side), s)
        lines += table
        files += file_rows(f"{logs}/{side}", bits_of(side))
        if side == s["hack_side"]:
            beside = saver

    def native_row(label, text, target="", condition=None):
        return f"| {label} | {text} | {target} | {'' if condition is None else verdict(condition)} |"

    lines += [
        f"Native (Release build, Google Benchmark, median of {s['repetitions']} interleaved repetitions):",
        "",
        "| measure | time | target | |",
        "| --- | ---: | --- | --- |",
        native_row("`StepMotion`, one frame", f"{number(step, 1)} ns", "under 100 ns", step < 100),
        native_row("`StartCycle`, average over drawn cycles", f"{number(average / 1000, 2)} µs"),
        native_row("`StartCycle`, longest search (925, 975, 1000)", f"{number(longest / 1000, 2)} µs",
                   "under 20 µs", longest < 20000),
        native_row("`DrawFrame`, 1920 x 1080 offscreen", f"{number(draw, 2)} ms"),
        native_row("clear and present only, 1920 x 1080", f"{number(clear, 2)} ms"),
        native_row("`DrawFrame` / clear and present", number(draw / clear, 2)),
        "",
        "| file | value | target | |",
        "| --- | --- | --- | --- |",
    ] + files
    return lines, beside


def windows_figures_of(doc):
    """The 64-bit program's medians as the document's table for it holds them (the last full run);
    the 32-bit program's table has rows of the same names, so the search starts at its heading."""
    with open(doc) as text:
        lines = text.read().splitlines()

    def figure(label):
        found = False
        for line in lines:
            found = found or ", the 64-bit program:" in line
            cells = line.split("|")
            if found and len(cells) > 2 and cells[1] == f" {label} ":
                return float(cells[2].replace(" ", ""))
        return float("nan")

    date = next((m.group(1) for m in map(re.compile(r"^Measured (.*) by `scripts/bench` on:$").match,
                                         lines) if m), "")
    beside = {
        "fps": figure("frames per second"),
        "cpu_ms_per_frame": figure("CPU per frame, user + system (ms)"),
        "helpers_cpu_ms_per_frame": figure("X server + Wine server CPU per frame (ms)"),
        "cores_busy": figure("cores busy (CPU s per s)"),
        "peak_rss_kib": figure("peak resident memory (MiB)") * 1024,
    }
    return beside, date


def linux_results(logs, s, medians, beside, beside_bits, windows_source):
    hack_runs = records(f"{logs}/x11-runs.txt")
    if s["linux_only"]:
        when = (f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} by `scripts/bench"
                f" --linux-only` on cores {s['cpus']}, {s['pairs']} pairs of {s['seconds']} s after"
                f" {s['warmup']} s of warm-up, the hack's pairs on an Xvfb of their own.")
        where = ("on a 1920 x 1080 Xvfb of its own, runs alternated (hack, floor, hack, floor...),")
    else:
        when = "Measured with the tables above, in the same run."
        where = (f"on the same 1920 x 1080 Xvfb, in the {beside_bits} program's pairs (saver, floor,"
                 " hack, hack floor...),")
    about = (f"The Linux screen hack, `vortigrid -root` {where} against its floor: the hack's own"
             " source built with frames that only clear and present (`bench/CMakeLists.txt`), at"
             " the same 10 ms pace. The Windows program's figures are"
             f" {windows_source}.")
    lines = [textwrap.fill(when, 98), "", textwrap.fill(about, 98), "",
             f"| measure | vortigrid (X11) | its floor | hack / floor | pairs range | vortigrid.scr ({beside_bits}) under Wine |",
             "| --- | ---: | ---: | ---: | ---: | ---: |"]
    for measure, label, digits, divisor in [
            ("fps", "frames per second", 2, 1),
            ("cpu_ms_per_frame", "CPU per frame, user + system (ms)", 3, 1),
            ("helpers_cpu_ms_per_frame", "X server CPU per frame (ms; under Wine with its server)", 3, 1),
            ("cores_busy", "cores busy (CPU s per s)", 3, 1),
            ("peak_rss_kib", "peak resident memory (MiB)", 1, 1024)]:
        lines.append(pair_row(hack_runs, measure, "hack", "xfloor", label, digits, divisor)
                     + f" {number(beside[measure] / divisor, digits)} |")
    # Each render run's wall time, in microseconds: RUN us=N.
    render_runs = records(f"{logs}/render-runs.txt")

    def render_ms(case):
        return median([round(float(fields["us"]) / 1000, 1) for name, fields, _ in render_runs
                       if name == case])

    small, large, seek = render_ms("small"), render_ms("large"), render_ms("seek")
    # A frame's steps alone, measured by the microbenchmark: what seeking 10^6 frames should add.
    seek_steps = medians["BM_StepMotion"] * 999999 / 1e6
    lines += [
        "",
        "vortigrid-render, one run of the program per picture (start, offscreen context, steps, one",
        f"frame, PNG written), median wall time of {s['repetitions']} interleaved runs, seed 879:",
        "",
        "| run | time per run | PNG frames per second |",
        "| --- | ---: | ---: |",
        f"| `--frame 1 --size 640x480` | {plain(small)} ms | {1000 / small:.1f} |",
        f"| `--frame 1 --size 1920x1080` | {plain(large)} ms | {1000 / large:.1f} |",
        f"| `--frame 1000000 --size 640x480` (seeking) | {plain(seek)} ms | |",
        f"| seeking's extra time over `--frame 1` | {seek - small:.1f} ms | |",
        f"| 999,999 `StepMotion` calls at the microbenchmark's median | {number(seek_steps, 1)} ms | |",
    ]
    return lines + gif_results(logs, s)


def gif_results(logs, s):
    """The animated GIF with one worker against the default, on each set of cores measured."""
    path = f"{logs}/gif-runs.txt"
    runs = records(path) if os.path.exists(path) else []
    if not runs:
        return []
    lines = [
        "",
        "vortigrid-render's animated GIF at 1920 x 1080, seed 879, every 2nd frame from frame 1,",
        "one process per GIF (start, contexts, drawing, encoding, file written): `--jobs 1` against",
        "the default (one worker for each core the process may use, at most 16), run alternately,",
        f"{s['gif_repetitions']} runs of each; frames a second are the GIF's frames over the run's wall",
        "time, medians; the ratio is the median of the alternated pairs' ratios, beside their range.",
        "Cores busy: the default's CPU seconds (every thread) per second of its run, which says how",
        "much of the cores the machine's other work left it.",
        "",
        "| cores (how many) | GIF frames | `--jobs 1`: frames a second | default: workers, frames a second "
        "| default / `--jobs 1` | pairs range | target | | default: cores busy "
        "| peak memory, `--jobs 1` | peak memory, default |",
        "| --- | ---: | ---: | ---: | ---: | ---: | --- | --- | ---: | ---: | ---: |",
    ]
    cpu_sets = []
    for _, fields, _ in runs:
        if fields["cpus"] not in cpu_sets:
            cpu_sets.append(fields["cpus"])
    for cpus in cpu_sets:
        for frames in sorted({int(f["frames"]) for _, f, _ in runs if f["cpus"] == cpus}):
            case = [f for _, f, _ in runs if f["cpus"] == cpus and int(f["frames"]) == frames]
            one = [f for f in case if f["jobs"] == "1"]
            default = [f for f in case if f["jobs"] == "default"]
            if not one or not default:
                raise Failure(f"GIF runs of {frames} frames on cores {cpus} lack a side")

            def fps(run):
                return frames / (float(run["us"]) / 1e6)

            def peak(side):
                return median([float(f["peak_rss_kib"]) for f in side]) / 1024

            ratios = [fps(b) / fps(a) for a, b in zip(one, default)]
            ratio = median(ratios)
            workers = default[0]["workers"]
            # The targets: five times one worker on 8 cores or more; on fewer, no slower, within the
            # 2 % the other speed targets allow.
            floor = 5 if int(default[0]["cores"]) >= 8 else 0.98
            busy = median([float(f["cpu_ms"]) / (float(f["us"]) / 1000) for f in default])
            lines.append(
                f"| {cpus} ({default[0]['cores']}) | {frames} | {median([fps(f) for f in one]):.1f}"
                f" | {workers}: {median([fps(f) for f in default]):.1f} | {ratio:.2f}"
                f" | {spread(ratios)} | at least {floor:g} | {verdict(ratio >= floor)}"
                f" | {busy:.2f} | {peak(one):.0f} MiB | {peak(default):.0f} MiB |")
    return lines


# The phases of a load as scripts/lib/page_probe.py notes them, in their order.
PAGE_PHASES = [
    ("document", "the browser's navigation, until the document starts"),
    ("script", "`vortigrid.js` fetched and run, its WebAssembly decoded"),
    ("wasm", "WebAssembly compiled and instantiated"),
    ("main", "the runtime started, until `main` asks for the context"),
    ("context", "the WebGL context"),
    ("setup", "the page's set-up: shaders, lines, canvas size"),
    ("draw", "the first animation frame's wait and the drawing"),
]


def page_results(logs, s, medians):
    """The page: its size, load to first frame, and a frame's time beside the native drawing's."""
    page = records(f"{logs}/page.txt")
    size = next(fields for name, fields, _ in page if name == "page_size")
    loads = [float(fields["ms"]) for name, fields, _ in page if name == "page_load"]
    file_loads = [float(fields["ms"]) for name, fields, _ in page if name == "page_load_file"]
    phases = [fields for name, fields, _ in page if name == "page_phases"]
    frames = [float(fields["ms_per_frame"]) for name, fields, _ in page if name == "page_frame"]
    if not loads or not frames or not file_loads or len(phases) != len(loads):
        raise Failure("page records missing from build/bench/logs/page.txt")
    render_runs = records(f"{logs}/render-runs.txt")
    large = median([round(float(fields["us"]) / 1000, 1) for name, fields, _ in render_runs
                    if name == "large"])
    draw, clear = medians["BM_DrawFrame/real_time"], medians["BM_FloorFrame/real_time"]
    total = int(size["total_bytes"])
    when = ("Measured with the tables above, in the same run." if not s["page_only"] else
            f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} by `scripts/bench"
            f" --page-only` on cores {s['cpus']}.")
    about = (f"The page (`build/bench/web`, the web preset) in headless Chromium {s['chromium']}"
             " with WebGL drawn by SwiftShader, at 1920 x 1080. Load to first frame: the page"
             " served by `python3 -m http.server`, from the start of the navigation to its first"
             f" frame's `data-frame`, {len(loads)} loads in one browser, one after another (the"
             " service worker answers from the second on), then as many from `file://`. Where"
             " the served loads' time went: a script the browser runs before the page's own"
             " notes when the page calls the browser's `WebAssembly.instantiate`, `getContext`"
             " and `requestAnimationFrame`, and when they return."
             " A frame: drawn with the page's WebGL code, `glFinish` and a one-pixel read (which"
             " waits until the browser has drawn it), by `bench/web_probe.cpp`, in"
             f" {len(frames)} batches of 10 frames; beside it the native `DrawFrame` into an"
             " offscreen Mesa context (llvmpipe; `bench/scene_bench.cpp`, median of"
             f" {s['repetitions']} repetitions in the same run), and a whole `vortigrid-render`"
             " run at the same size (median of as many runs).")
    lines = [textwrap.fill(when, 98), "", textwrap.fill(about, 98), "",
             "| measure | the page | native | target | |",
             "| --- | ---: | ---: | --- | --- |",
             f"| size: the site, `index.html` + `vortigrid.js` + manifest, icons and worker |"
             f" {total} bytes ({total / 1024:.1f} KiB) ({size['index_bytes']} +"
             f" {size['script_bytes']} + {size['other_bytes']}) | | at most 128 KB"
             f" | {verdict(total <= 128000)} |",
             f"| load to first frame, median (range) | {median(loads):.0f} ms"
             f" ({min(loads):.0f} to {max(loads):.0f}) | | | |",
             f"| load to first frame, the first load | {loads[0]:.0f} ms | | | |",
             f"| load to first frame from `file://`, median (range) | {median(file_loads):.0f} ms"
             f" ({min(file_loads):.0f} to {max(file_loads):.0f}) | | | |",
             f"| a frame at 1920 x 1080, drawn and finished, median (range) |"
             f" {median(frames):.2f} ms ({min(frames):.2f} to {max(frames):.2f})"
             f" | {number(draw, 2)} ms (`DrawFrame`) | | |",
             f"| clear and present only, 1920 x 1080 | | {number(clear, 2)} ms | | |",
             f"| a whole `vortigrid-render --frame 1 --size 1920x1080` run | |"
             f" {plain(large)} ms | | |",
             "",
             "| a served load's phase | median | the first load |",
             "| --- | ---: | ---: |"]
    for key, what in PAGE_PHASES:
        lines.append(f"| {what} | {median([float(p[key]) for p in phases]):.1f} ms"
                     f" | {float(phases[0][key]):.1f} ms |")
    return lines


def wayland_results(logs, s, host):
    """The Wayland saver against its floor under headless sway, from the same run's pairs."""
    runs = records(f"{logs}/wayland-runs.txt")
    for name, _, line in runs:
        expected = "vortigrid-wayland" if name == "wayland" else "vortigrid_wayland_floor"
        if f" process={expected} " not in line + " ":
            raise Failure(f"a {name} run measured '{line}'")
    if not values(runs, "fps", "wayland") or not values(runs, "fps", "wfloor"):
        raise Failure("Wayland records missing from build/bench/logs/wayland-runs.txt")
    when = (f"Measured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} by `scripts/bench"
            f" --wayland-only` on cores {s['cpus']}." if s["wayland_only"] else
            "Measured with the tables above, in the same run.")
    about = (f"The Wayland saver, `vortigrid-wayland --seed 879`, under a headless sway"
             f" {host.get('sway', '')} of its own (pixman, one 1920 x 1080 output at 60 Hz,"
             " started by `tests/wayland/support/with-sway` on the same cores), against its floor"
             " (`bench/wayland_floor.cpp`): the same lattice drawn the same way, on a layer-shell"
             " overlay with EGL and desktop OpenGL on an 8-8-8 config, on each frame callback, but"
             " with no seat or input, no output tracking or scale, and no clock: it takes one"
             " schedule step for each drawn frame, where the saver takes the steps its 10 ms pace"
             f" makes due. Runs alternated (saver, floor, saver, floor...), {s['pairs']} pairs of"
             f" {s['seconds']} s after {s['warmup']} s of warm-up; medians, and the median of the"
             " pairs' ratios beside their range. Frames drawn and steps come from the programs'"
             " `--print-fps` lines (a rate, and the steps taken so far); CPU is the program's own,"
             " every thread, and beside it sway's, which composites each frame in software.")
    lines = [textwrap.fill(when, 98), "", textwrap.fill(about, 98), "",
             "| measure | vortigrid-wayland | its floor | saver / floor | pairs range |",
             "| --- | ---: | ---: | ---: | ---: |"]
    for measure, label, digits, divisor in [
            ("fps", "frames drawn per second", 2, 1),
            ("steps_per_second", "schedule steps per second", 2, 1),
            ("cpu_ms_per_frame", "CPU per drawn frame, user + system (ms)", 3, 1),
            ("cpu_ms_per_step", "CPU per schedule step (ms; the floor: one a frame)", 3, 1),
            ("helpers_cpu_ms_per_frame", "sway's CPU per drawn frame (ms)", 3, 1),
            ("cores_busy", "cores busy (CPU s per s)", 3, 1),
            ("peak_rss_kib", "peak resident memory (MiB)", 1, 1024)]:
        lines.append(pair_row(runs, measure, "wayland", "wfloor", label, digits, divisor))
    return lines + idle_footprint(logs)


def idle_footprint(logs):
    """The idle daemon waiting hidden, before its first showing and after many."""
    found = {name: fields for name, fields, _ in records(f"{logs}/idle-footprint.txt")}
    if "before" not in found or "after" not in found:
        raise Failure("the idle daemon's records missing from build/bench/logs/idle-footprint.txt")
    showings = found["after"]["showings"]
    about = ("The idle daemon waiting hidden, `vortigrid-wayland --idle 1 --seed 879` on the same"
             " sway, from its `/proc/PID/status`: half a second after it started, and half a second"
             f" after the last of {showings} showings, each drawn and then ended by a key"
             " (`scripts/lib/idle_footprint.py`, wtype's keys; the daemon's protocol trace says"
             " when a showing drew and when it went).")
    lines = ["", textwrap.fill(about, 98), "",
             "| the idle daemon, hidden | resident (MiB) | anonymous (MiB) | threads |",
             "| --- | ---: | ---: | ---: |"]
    for name, label in [("before", "before its first showing"),
                        ("after", f"after {showings} showings")]:
        fields = found[name]
        lines.append(f"| {label} | {int(fields['rss_kib']) / 1024:.1f}"
                     f" | {int(fields['anon_kib']) / 1024:.1f} | {fields['threads']} |")
    return lines


def splice(doc, begin, end, lines):
    """Replaces what lies between the markers; keeps the rest of the document as written."""
    with open(doc) as text:
        old = text.read().splitlines()
    new, skipping = [], False
    for line in old:
        if line == begin:
            new.append(line)
            new += lines
            skipping = True
        elif line == end:
            skipping = False
            new.append(line)
        elif not skipping:
            new.append(line)
    with open(doc + ".new", "w") as text:
        text.write("\n".join(new) + "\n")
    os.replace(doc + ".new", doc)


def main(logs, doc):
    s = settings()
    if s["wayland_only"]:
        wayland = wayland_results(logs, s, machine(logs))
        print()
        print("\n".join(wayland))
        splice_or_append(doc, WAYLAND_BEGIN, WAYLAND_END, "The Wayland saver", wayland)
        return
    medians = microbenchmarks(logs)
    s["chromium"] = machine(logs).get("chromium", "")
    page = page_results(logs, s, medians)
    print()
    print("\n".join(page))
    if s["page_only"]:
        splice_or_append(doc, PAGE_BEGIN, PAGE_END, "The page", page)
        return
    if not s["linux_only"]:
        results, beside = windows_results(logs, s, medians, machine(logs))
        beside_bits = bits_of(s["hack_side"])
        windows_source = f"those of the {beside_bits} program's table, from the same pairs"
        print()
        print("\n".join(results))
        lines = []
        if os.path.exists(doc):
            with open(doc) as text:
                lines = text.read().splitlines()
        if BEGIN not in lines or END not in lines:
            os.makedirs(os.path.dirname(doc) or ".", exist_ok=True)
            with open(doc, "w") as text:
                text.write(f"# Benchmarks\n\n{BEGIN}\n{END}\n")
        splice(doc, BEGIN, END, results)
    else:
        beside, date = windows_figures_of(doc)
        beside_bits = "64-bit"
        windows_source = f"those of the 64-bit program's table, measured {date} (the last full run)"
    linux = linux_results(logs, s, medians, beside, beside_bits, windows_source)
    print()
    print("\n".join(linux))
    splice_or_append(doc, LINUX_BEGIN, LINUX_END, "Linux results", linux)
    splice_or_append(doc, PAGE_BEGIN, PAGE_END, "The page", page)
    wayland = wayland_results(logs, s, machine(logs))
    print()
    print("\n".join(wayland))
    splice_or_append(doc, WAYLAND_BEGIN, WAYLAND_END, "The Wayland saver", wayland)


def splice_or_append(doc, begin, end, heading, lines):
    """Splices the lines between the markers, first adding a section for them if there is none."""
    with open(doc) as text:
        if begin not in text.read().splitlines():
            with open(doc, "a") as appended:
                appended.write(f"\n## {heading}\n\n{begin}\n{end}\n")
    splice(doc, begin, end, lines)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        main(sys.argv[1], sys.argv[2])
    except Failure as failure:
        sys.exit(f"bench: {failure}")
