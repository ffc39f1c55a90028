#!/usr/bin/env bash
# Runs the benchmark and writes its figures as a table into bench/RESULTS.md, with the machine it ran on.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"

"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=ON
cmake --build "$build" --target corvane_bench --parallel "$(nproc)"

json="$(mktemp)"
home="$(mktemp -d)"
trap 'rm -rf "$json" "$home"' EXIT
HOME="$home" "$build/bench/corvane_bench" --benchmark_format=json --benchmark_out="$json" \
    --benchmark_out_format=json --benchmark_min_time="${CORVANE_BENCH_MIN_TIME:-0.2}" >/dev/null

python3 - "$json" "$root/bench/RESULTS.md" <<'PY'
import json, sys, platform, os
data = json.load(open(sys.argv[1]))
cpu = "unknown CPU"
try:
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
except OSError:
    pass
lines = ["# Benchmark results", "",
         f"Machine: {cpu}, {os.cpu_count()} cores; one instance on one core.", "",
         "| case | time per block (us) | ns per stereo sample | real-time factor |",
         "|---|---|---|---|"]
for b in data["benchmarks"]:
    if "ns_per_sample" in b:
        lines.append(f"| {b['name']} | {b['cpu_time']:.1f} | {b['ns_per_sample'] * 1e9:.1f} | {b['realtime_x']:.0f}x |")
lines += ["", "| operation | time |", "|---|---|"]
for b in data["benchmarks"]:
    if "ns_per_sample" not in b:
        lines.append(f"| {b['name']} | {b['cpu_time']:.3f} {b['time_unit']} |")
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PY
echo "Wrote $root/bench/RESULTS.md"
