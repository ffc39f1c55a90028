#!/usr/bin/env python3
"""Writes bench/RESULTS.md from a Google Benchmark JSON run and the profiles taken by scripts/bench.sh.

Usage: bench_report.py BENCH_JSON RESULTS_MD LOAD_BEFORE LOAD_AFTER PROFILER [CASE=PROFILE_TEXT ...]
"""
import json, os, re, subprocess, sys

data = json.load(open(sys.argv[1]))
out_path, load_before, load_after = sys.argv[2], sys.argv[3], sys.argv[4]
profiler = sys.argv[5]
profiles = [p.split("=", 1) for p in sys.argv[6:]]

cpu = "unknown CPU"
try:
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
except OSError:
    pass
root = os.path.dirname(os.path.dirname(os.path.abspath(out_path)))
try:
    commit = subprocess.run(["git", "-C", root, "describe", "--always", "--dirty"], capture_output=True,
                            text=True, check=True).stdout.strip()
except (OSError, subprocess.CalledProcessError):
    commit = "unknown"

# Medians of the repetitions (or the single run), by name without the aggregate and iteration suffixes.
runs = {}
for b in data["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    name = re.sub(r"(/iterations:\d+)?(_median)?$", "", b["run_name"] if "run_name" in b else b["name"])
    runs[name] = b

shapes = [(r, blk) for r in (44100, 48000, 96000) for blk in (64, 512, 2048)]
cases = []
for name in runs:
    parts = name.split("/")
    if len(parts) == 4 and parts[1] in ("double", "float"):
        key = (parts[0], parts[1])
        if key not in cases:
            cases.append(key)

def cell(case, precision, rate, block, field):
    b = runs.get(f"{case}/{precision}/{rate}/{block}")
    if b is None:
        return "-"
    return f"{b['ns_per_sample'] * 1e9:.1f}" if field == "ns" else f"{b['realtime_x']:.0f}x"

def mb(v):
    return f"{v / 1e6:.2f} MB"

def fig(name, field):
    b = runs.get(name)
    return b[field] if b else None

lines = ["# Benchmark results", "",
         "Written by `scripts/bench.sh`; do not edit by hand.", "",
         f"- Machine: {cpu}, {os.cpu_count()} cores; one instance on one core, pinned to it where taskset can.",
         f"- Load average (1, 5, 15 min) before the run: {load_before}; after: {load_after}. Other work on the "
         "machine makes timed figures noisy" + ("; the profile below counts instructions and is not affected."
                                                if profiler == "callgrind" else "."),
         f"- Source: `{commit}`; Release build, `-ffp-contract=off`, no fast-math.",
         "- Each figure is the median of the repetitions; CPU time of the host's input copy and one `processBlock`, "
         "after a tenth of a second of warm-up. Input: two sines at -10 dBFS.",
         "- Cases are rows of `tests/support/Chain_Cases.h` (parameter values on top of the defaults); the "
         "real-time-safety tests run the same rows.", ""]

lines += ["## Targets", "", "| figure | target | reached |", "|---|---|---|"]
for label, name, target in (("Default settings, 48 kHz, 512-sample blocks (double)", "Default/double/48000/512", 100),
                            ("Default settings, 48 kHz, 512-sample blocks (float)", "Default/float/48000/512", 100),
                            ("Oversampling IN, 48 kHz, 512-sample blocks (double)", "Oversampling_In/double/48000/512", 60),
                            ("Worst case of the table, 48 kHz, 512-sample blocks (double)", "Worst_Case/double/48000/512",
                             55),
                            ("Default settings, 96 kHz, 512-sample blocks (double)", "Default/double/96000/512", 50)):
    v = fig(name, "realtime_x")
    lines.append(f"| {label} | {target}x real time | {'-' if v is None else f'{v:.0f}x'} |")
small, large = fig("Default/double/48000/64", "ns_per_sample"), fig("Default/double/48000/512", "ns_per_sample")
lines.append("| Default, 48 kHz: cost per sample of 64-sample blocks over 512-sample blocks | at most 1.3 | " +
             ("-" if not small or not large else f"{small / large:.2f}") + " |")
# The heap before the speed work (source ab077c7), the same for both cases; counted, so no machine moves it.
for case in ("Default", "Worst_Case"):
    for rate, before in ((48000, "2.25 MB"), (192000, "6.03 MB")):
        v = fig(f"Memory/{case}/{rate}", "heap_prepared_bytes")
        lines.append(f"| Heap of one instance, {case}, prepared at {rate / 1000:g} kHz | no more than before the speed "
                     f"work ({before}) | {'-' if v is None else mb(v)} |")
lines.append("")

header = "| case | precision | " + " | ".join(f"{r / 1000:g} kHz / {blk}" for r, blk in shapes) + " |"
rule = "|---|---|" + "---|" * len(shapes)
for title, field in (("Real-time factor (seconds of audio per second of CPU)", "x"),
                     ("Nanoseconds per stereo sample", "ns")):
    lines += [f"## {title}", "", "Columns: sample rate / block size.", "", header, rule]
    for case, precision in cases:
        lines.append(f"| {case} | {precision} | " +
                     " | ".join(cell(case, precision, r, blk, field) for r, blk in shapes) + " |")
    lines.append("")

lines += ["## Memory of one instance", "",
          "Live heap bytes of every thread (allocator usable sizes, counted by the interposed allocator of "
          "`tests/support/Allocation_Counter.cpp`), taken after a throw-away instance has created the process-wide "
          "objects. Prepared: after `prepareToPlay` with 512-sample blocks and playing until the heap stops changing, "
          "so work finished by background threads is included. Thread stacks are mapped, not heap, and are not counted.", "",
          "| case | rate | after construction | after prepareToPlay |", "|---|---|---|---|"]
for case in ("Default", "Worst_Case"):
    for rate in (48000, 192000):
        b = runs.get(f"Memory/{case}/{rate}")
        if b:
            lines.append(f"| {case} | {rate / 1000:g} kHz | {mb(b['heap_constructed_bytes'])} | "
                         f"{mb(b['heap_prepared_bytes'])} |")
lines.append("")

lines += ["## Preparation and restore", "", "| operation | CPU time |", "|---|---|"]
for label, name in (("prepareToPlay of a new instance, Default, 48 kHz", "Prepare/Default/48000"),
                    ("prepareToPlay of a new instance, Default, 192 kHz", "Prepare/Default/192000"),
                    ("prepareToPlay of a new instance, Worst_Case, 48 kHz", "Prepare/Worst_Case/48000"),
                    ("prepareToPlay of a new instance, Worst_Case, 192 kHz", "Prepare/Worst_Case/192000"),
                    ("setStateInformation (host thread), alternating two different states", "State_Restore"),
                    ("the 512-sample block that takes a restore up (audio thread)", "State_Restore_Block")):
    b = runs.get(name)
    if b:
        lines.append(f"| {label} | {b['cpu_time']:.1f} {b['time_unit']} |")
lines.append("")

lines += ["## Where the time goes", ""]
if profiles:
    if profiler == "perf":
        lines += ["Share of sampled CPU time by function, self time (perf, same Release build; inlined helpers count in "
                  "their caller; the whole run of the case, whose set-up is a small part). 48 kHz, 512-sample blocks, "
                  "double.", ""]
    else:
        lines += ["Share of instructions executed inside `processBlock` by function, self cost (callgrind, same "
                  "Release build; inlined helpers count in their caller). Instructions are not time: a long chain of "
                  "dependent operations costs more time than its count says. 48 kHz, 512-sample blocks, double.", ""]
    for name, path in profiles:
        rows = []
        for line in open(path, errors="replace"):
            if profiler == "perf":
                m = re.match(r"\s*([\d.]+)%\s+\[([.k])\]\s+(.*?)\s*$", line)
                if not m or m.group(2) == "k":
                    continue
                # perf pads the symbol column and adds empty source columns ("-  -").
                rows.append((float(m.group(1)), re.sub(r"(\s+-)*\s*$", "", m.group(3))))
            else:
                m = re.match(r"\s*([\d,]+)\s+\(\s*([\d.]+)%\)\s+(.*)$", line)
                if not m or "PROGRAM TOTALS" in line:
                    continue
                where = re.sub(r"\s*\[[^\]]*\]\s*$", "", m.group(3))
                where = where.split(":", 1)[1] if ":" in where and not where.startswith("juce::") else where
                where = re.sub(r"^\?\?\?:", "", where)
                rows.append((float(m.group(2)), where))
        # A function whose cost is split over several source files or symbols appears once, with the sum.
        merged = {}
        for share, where in rows:
            where = re.sub(r"@.*$", "", where).replace("|", "\\|")
            merged[where] = merged.get(where, 0.0) + share
        rows = sorted(((share, where) for where, share in merged.items()), reverse=True)
        lines += [f"`{name}`:", "", "| share | function |", "|---|---|"]
        for share, where in rows[:12]:
            lines.append(f"| {share:.1f}% | `{where}` |")
        lines.append("")
else:
    lines += ["(No profile: neither perf nor valgrind is usable here, or `CORVANE_BENCH_PROFILE=0`.)", ""]

lines += ["## Real-time safety: how it is checked", "",
          "`tests/processor/Audio_Thread_Safety_Test.cpp` runs every case of the table above, at every rate and "
          "prepared block size of the benchmark, through `processBlock` in double and float and "
          "`processBlockBypassed`, on host blocks of the prepared size, longer than it, 37 samples and 1 sample; the "
          "case's settings are set after `prepareToPlay`, so the first block takes them up at its boundary. It runs "
          "in CTest with no privileges:", "",
          "- allocations: `malloc`, `calloc`, `realloc`, the aligned allocators and `operator new` are interposed "
          "and counted per thread (`tests/support/Allocation_Counter.cpp`); the count must be 0;",
          "- locks: `pthread_mutex_*lock`, `pthread_rwlock_*lock`, `pthread_spin_*lock` and `sem_*wait` are "
          "interposed and counted per thread (`tests/support/Lock_Counter.cpp`), uncontended ones included, and so are "
          "the C library's `rand`, `srand`, `random` and `srandom`, whose internal lock is no pthread one; the count "
          "must be 0 (locks built on atomics alone are not seen);",
          "- system calls: the callbacks run in a forked child under a seccomp filter that traps every system call "
          "but the child's exit; a trap reports the call and a backtrace and fails the test. Reads of the clock "
          "through the vDSO are not system calls and are not trapped.", "",
          "Each detector has a test showing it catches what it looks for. The sanitizer builds skip these "
          "checks: their runtimes own `malloc` and the pthread functions and make system calls of their own.", ""]

# Sections written by other means survive a rerun: the measured before/after of speed work (between the markers) goes
# after the targets, the editor images' section (corvane_image_memory) at the end.
previous = open(out_path).read() if os.path.exists(out_path) else ""
kept = re.search(r"<!-- kept by bench_report.py: begin -->.*?<!-- kept by bench_report.py: end -->\n?", previous,
                 re.S)
if kept:
    at = lines.index("## Real-time factor (seconds of audio per second of CPU)")
    lines[at:at] = kept.group(0).rstrip("\n").split("\n") + [""]
images = re.search(r"^## Editor images: decoded memory\n.*", previous, re.S | re.M)
if images:
    lines += images.group(0).rstrip("\n").split("\n") + [""]

open(out_path, "w").write("\n".join(lines))
