#!/usr/bin/env bash
# Builds and runs the benchmark, profiles three cases by function, measures the decoded memory of the editor's images,
# and writes every figure into bench/RESULTS.md with the machine it ran on and how loaded that machine was. One
# command; a few minutes.
#
#   CORVANE_BENCH_MIN_TIME     seconds of CPU per timed case and repetition (default 0.1)
#   CORVANE_BENCH_REPETITIONS  repetitions per case; the table shows their median (default 3)
#   CORVANE_BENCH_FILTER       regular expression of the benchmarks to run (default all; a partial table)
#   CORVANE_BENCH_PROFILE      0 skips the profile (default 1; perf, or valgrind where perf may not sample)
#   CORVANE_BENCH_CPU          the core every timed run is pinned to (default: the last one)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"
min_time="${CORVANE_BENCH_MIN_TIME:-0.1}"
repetitions="${CORVANE_BENCH_REPETITIONS:-3}"
profile="${CORVANE_BENCH_PROFILE:-1}"
filter="${CORVANE_BENCH_FILTER:-.}"
cpu="${CORVANE_BENCH_CPU:-$(($(nproc) - 1))}"

"$root/scripts/install_deps.sh" --bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=ON
cmake --build "$build" --target corvane_bench corvane_image_memory corvane_editor_open corvane_editor_playing \
    corvane_vst3_automation corvane_gui_thread_hold --parallel "$(nproc)"
bench="$build/bench/corvane_bench"
# One instance on one core: pinning keeps the scheduler from moving the run between cores mid-measurement.
pin=()
if command -v taskset >/dev/null 2>&1 && taskset -c "$cpu" true 2>/dev/null; then
    pin=(taskset -c "$cpu")
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME="$work/home"

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
"${pin[@]}" "$bench" --benchmark_format=json --benchmark_out="$work/bench.json" --benchmark_out_format=json \
    --benchmark_filter="$filter" --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true >/dev/null
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# A profile by function of three cases: sampled CPU time with perf where the kernel lets this user sample, else
# instruction counts inside processBlock with callgrind (counted, so the machine's load does not move them).
profile_cases=(Default/double/48000/512 Oversampling_In/double/48000/512 Worst_Case/double/48000/512)
profiler=none
if [ "$profile" = "1" ]; then
    if command -v perf >/dev/null 2>&1 && perf record -q -o "$work/probe.data" -- true >/dev/null 2>&1; then
        profiler=perf
    elif command -v valgrind >/dev/null 2>&1; then
        profiler=callgrind
    fi
fi
profiled=()
for name in "${profile_cases[@]}"; do
    out="$work/profile.$(echo "$name" | tr '/' '_')"
    case "$profiler" in
    perf)
        perf record -q -F 2000 -o "$out.data" -- \
            "${pin[@]}" "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time=2 >/dev/null 2>&1
        perf report -i "$out.data" --no-children --sort symbol --stdio 2>/dev/null >"$out.txt"
        ;;
    callgrind)
        valgrind --tool=callgrind --callgrind-out-file="$out" \
            --toggle-collect='*Kavo_Plugin_Template::processBlock*' \
            "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time=0.5 >/dev/null 2>&1
        callgrind_annotate --inclusive=no "$out" >"$out.txt"
        ;;
    *) continue ;;
    esac
    profiled+=("$name=$out.txt")
done

python3 "$root/scripts/bench_report.py" "$work/bench.json" "$root/bench/RESULTS.md" "$load_before" "$load_after" "$profiler" \
    "${profiled[@]}"
# The editor's sections come after the report, which rewrites the whole file.
"$build/bench/corvane_image_memory" "$root/bench/RESULTS.md" >/dev/null
"${pin[@]}" "$build/bench/corvane_vst3_automation" "$root/bench/RESULTS.md" >/dev/null
xvfb-run -a -s "-screen 0 1920x1080x24" "${pin[@]}" "$build/bench/corvane_editor_open" "$root/bench/RESULTS.md" >/dev/null
# Not pinned: the host's message and audio threads and the Xvfb server each need a core, as in a real host.
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/corvane_editor_playing_artefacts/Release/corvane_editor_playing" \
    --vst3 "$build/Corvane_artefacts/Release/VST3/Corvane.vst3" --vst2 "$build/Corvane_artefacts/Release/VST/Corvane.so" \
    --results "$root/bench/RESULTS.md" >/dev/null
# Not pinned either: the host's GUI thread, the audio thread and the X server each need a core.
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/corvane_gui_thread_hold" "$root/bench/RESULTS.md" >/dev/null
echo "Wrote $root/bench/RESULTS.md"
