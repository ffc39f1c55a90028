#!/usr/bin/env bash
# Runs the fuzz targets of the readers of outside input (built by scripts/test.sh into build-address/, or by hand into
# another folder as the README says: CORVANE_FUZZ_BUILD_DIR), each from the committed seed corpus in
# tests/fuzz/corpus/<target>/ plus what earlier runs found, and
# with the dictionary tests/fuzz/<target>.dict when there is one.
#
#   scripts/fuzz.sh [seconds] [target...]
#
# seconds: how long each target runs (default 60). Targets: preset_document bank_archive options_file plugin_state
# update_reply vst3_state folder_listing utf8_text font_file (default: all, side by side). Any crash, leak, sanitizer
# report, input slower than 10 s or process above 2 GB fails the run; the input that did it is kept in
# <build folder>/artifacts/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
fbuild="${CORVANE_FUZZ_BUILD_DIR:-${CORVANE_BUILD_DIR:-$root/build}-address}"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
    targets=(preset_document bank_archive options_file plugin_state update_reply vst3_state folder_listing utf8_text font_file)
fi

mkdir -p "$fbuild/artifacts"
pids=()
for t in "${targets[@]}"; do
    exe="$fbuild/tests/fuzz/corvane_fuzz_$t"
    [ -x "$exe" ] || { echo "fuzz: $exe is not built" >&2; exit 1; }
    # The committed seeds are read only; new inputs go to the build tree's own corpus.
    work="$fbuild/corpus/$t"
    mkdir -p "$work"
    dict=()
    if [ -f "$root/tests/fuzz/$t.dict" ]; then
        dict=("-dict=$root/tests/fuzz/$t.dict")
    fi
    ASAN_OPTIONS="detect_leaks=1 abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
        "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$fbuild/artifacts/$t-" ${dict[@]+"${dict[@]}"} \
        "$work" "$root/tests/fuzz/corpus/$t" >"$fbuild/artifacts/$t.log" 2>&1 &
    pids+=("$!")
done

failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz: ${targets[$i]}: $(grep -E '^stat::number_of_executed_units' "$fbuild/artifacts/${targets[$i]}.log" | awk '{print $2}') inputs, nothing found"
    else
        echo "fuzz: ${targets[$i]} FAILED (log: $fbuild/artifacts/${targets[$i]}.log)" >&2
        tail -n 40 "$fbuild/artifacts/${targets[$i]}.log" >&2
        failed=1
    fi
done
exit "$failed"
